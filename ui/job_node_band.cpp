/*
 * Finds the last CLI marker in a node's text, takes what follows up to the next space and turns it
 * into a risk band.
 */
#include "job_node_band.h"

#include "error.h"
#include "number_text.h"

std::optional<JobNodeRisk> JobNodeBand(const QString& nodeText)
{
    // The last one: a job title may hold the same words.
    static const QString marker = QStringLiteral("    CLI =  ");
    const qsizetype at = nodeText.lastIndexOf(marker);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + marker.size();
    qsizetype to = nodeText.indexOf(QLatin1Char(' '), from);
    if (to < 0)
        to = nodeText.size();
    const QString cli = nodeText.mid(from, to - from);
    try {
        const Currency value = TextToCurrency(cli);
        if (value.isZero())
            return std::nullopt;
        return JobNodeRisk{cli, RiskBand::forIndex(value)};
    } catch (const BrennockError&) {
        // A figure that TextToCurrency refuses counts as no CLI, as a missing marker does.
        return std::nullopt;
    }
}
