/*
 * Converts length units to and from their short text keys and checks a unit against a load
 * constant; the explanation of a mismatch relies on the same test as the yes-or-no answer.
 */
#include "length_unit.h"

QString LengthUnitKey(LengthUnit unit)
{
    return unit == LengthUnit::Centimetres ? QStringLiteral("cm") : QStringLiteral("in");
}

std::optional<LengthUnit> LengthUnitFromKey(const QString& text)
{
    const QString key = text.trimmed();
    if (key.compare(QLatin1String("in"), Qt::CaseInsensitive) == 0)
        return LengthUnit::Inches;
    if (key.compare(QLatin1String("cm"), Qt::CaseInsensitive) == 0)
        return LengthUnit::Centimetres;
    return std::nullopt;
}

QString LengthText(int value, LengthUnit unit)
{
    return QStringLiteral("%1 %2").arg(value).arg(LengthUnitKey(unit));
}

bool UnitsAgree(LengthUnit unit, int16_t lc)
{
    return unit != LengthUnit::Centimetres || lc == KilogramLoadConstant;
}

QString UnitsDisagreement(LengthUnit unit, int16_t lc)
{
    if (UnitsAgree(unit, lc))
        return {};
    // Only 51 gets the pounds note; a constant such as 40 appears as its bare number, since %2 is
    // then filled with nothing.
    return QStringLiteral("hand locations in centimetres go with kilograms (load constant 23), "
                          "not with load constant %1%2")
        .arg(lc)
        .arg(lc == 51 ? QStringLiteral(" (pounds)") : QString());
}
