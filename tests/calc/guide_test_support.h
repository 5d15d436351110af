#pragma once

#include "number_text.h"
#include "redesign_guide.h"
#include "task.h"

#include <QString>

// The worksheet's reading of an entry box: the leading number, then the
// member's type; the coupling as the word typed.
inline void EnterAsWorksheet(CTask& t, GuideFactor f, const QString& text)
{
    const double x = LeadingNumber(text);
    switch (f) {
    case GuideFactor::AvgWgt: t.setAvgWgt(DoubleToSingle(x)); break;
    case GuideFactor::MaxWgt: t.setMaxWgt(DoubleToSingle(x)); break;
    case GuideFactor::HorizonOrigin: t.setHorizonOrigin(DoubleToInteger(x)); break;
    case GuideFactor::VertOrigin: t.setVertOrigin(DoubleToInteger(x)); break;
    case GuideFactor::HorizonDest: t.setHorizonDest(DoubleToInteger(x)); break;
    case GuideFactor::VertDest: t.setVertDest(DoubleToInteger(x)); break;
    case GuideFactor::AngleOrigin: t.setAngleOrigin(DoubleToInteger(x)); break;
    case GuideFactor::AngleDest: t.setAngleDest(DoubleToInteger(x)); break;
    case GuideFactor::Frequency: t.setFrequency(Currency::fromDouble(x)); break;
    case GuideFactor::Coupling: t.setCoupling(text); break;
    }
}
