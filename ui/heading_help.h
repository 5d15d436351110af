#pragma once

#include "length_unit.h"

#include <QString>

// Words for every number: what a heading of the worksheet, the job grid or
// the CLI box stands for, its unit and its rule in one line, for tooltips
// and for the accessible descriptions of the boxes beneath the headings.
struct HeadingHelp {
    QString name;  // "HMO", "Avg", "H at the origin"
    QString what;  // "horizontal multiplier at the origin"
    QString unit;  // "no unit, 0 to 1", "inches"
    QString rule;  // "1 up to H = 10 in; 10 ÷ H from 11 to 25 in; 0 beyond 25 in."

    // For a tooltip: rich text, so that it wraps.
    QString toolTip() const;
    // For assistive technology: one plain sentence.
    QString plain() const;
};

// By key: the result and grid headings as they are written ("HMO" ...
// "STLI", "FIRWL", "STRWL", "CLI", "TASK NAME", "Freq", "Dur", "Vert",
// "CumF", "CumFM", "SubCLI"), and for the entry table "Weight", "Avg",
// "Max", "Hand Location", "HOrigin", "VOrigin", "HDest", "VDest",
// "Asymmetry", "AngleOrigin", "AngleDest", "Frequency", "Duration",
// "Coupling", "TaskName", "DestControl". An unknown key gives an empty help.
// The rules that hold lengths are those of `unit`'s form of the equation:
// the task being entered is in inches or in centimetres.
HeadingHelp HelpFor(const QString& key, LengthUnit unit = LengthUnit::Inches);
