#pragma once

#include "currency.h"
#include "job_risk.h"
#include "risk_band.h"

#include <QColor>
#include <QIcon>
#include <QString>

// How a risk band looks in the window. The band's word always goes with its
// colour: in the cell, beside the marker, or in the tooltip of a marker that
// has no room for text.

inline QColor ToQColor(Rgb rgb)
{
    return QColor(rgb.r, rgb.g, rgb.b);
}

// A marker for a place without room for the word (the All Jobs tree): a
// shape of its own for each band (a circle for Low, a triangle for
// Increased, a diamond for High, a hollow square for outside the range),
// filled with the band's colour and outlined in its dark shade, so that the
// bands differ without colour too.
QIcon BandMarker(RiskBand band);

// "STLI 3.4215: High. Redesign first: many workers are at increased risk."
// `what` names the index ("STLI", "FILI", "CLI"); an empty `value` leaves
// the number out.
QString BandSentence(const QString& what, const QString& value, RiskBand band);

// The sentence of a CLI: BandSentence, or for a CLI that is no measure its
// band's word followed by why (in place of the band's general guidance):
// "CLI 0.84: Outside the equation's range. The tasks "A" (8 hours) and ...".
// `lineBreak` puts the reason on a line of its own.
QString CLISentence(const QString& value, const CLIRisk& risk, bool lineBreak = false);

// The band's word split into at most two lines of nearly equal length, so
// that a long word ("Outside the equation's range") takes little width.
QString BandWordLines(RiskBand band);
