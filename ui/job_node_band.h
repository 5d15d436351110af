#pragma once

#include "risk_band.h"

#include <QString>

#include <optional>

// The risk band of a job node of the All Jobs tree, read from the CLI that
// the node's text shows ("Palletiser    CLI =  2.7024    Analysis Date ...").
// Kept apart from the tree itself so that any view of the stored jobs can
// mark its job rows the same way.
struct JobNodeRisk {
    QString cli;  // the CLI as the text shows it
    RiskBand band;
};

// nullopt when the text shows no CLI, or a CLI of 0, which is what a job
// saved before "Calculate Job" ever ran holds: no measure to judge. A CLI
// alone cannot tell whether a task lay outside the equation's range, so the
// band is that of its value (RiskBand::forIndex).
std::optional<JobNodeRisk> JobNodeBand(const QString& nodeText);
