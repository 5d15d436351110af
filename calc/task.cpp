#include "task.h"

#include "error.h"
#include "frequency_multiplier.h"

#include <cstdlib>

namespace {

[[noreturn]] void overflow()
{
    throw BrennockError(ErrorNumber::Overflow, QStringLiteral("CTask"),
                        QStringLiteral("Overflow"));
}

// The hand locations are 16-bit quantities and so are their differences: a
// difference that leaves the 16-bit range is an overflow, not a wrapped value.
int checked16(int value)
{
    if (value < -32768 || value > 32767)
        overflow();
    return value;
}

constexpr Currency One = Currency::fromInteger(1);

// The rules below are those of the task's form (length_unit.h); with the
// inch constants they are the inch form exactly, formula for formula.
Currency horizontalMultiplier(int16_t h, const LengthRules& rules)
{
    if (h <= rules.nearHorizontal)
        return One;
    if (h <= rules.farHorizontal)
        return Currency::fromDouble(double(rules.nearHorizontal) / h);
    return Currency();
}

Currency verticalMultiplier(int16_t v, const LengthRules& rules)
{
    if (v > rules.highestVertical)
        return Currency();
    const int d = checked16(int{v} - rules.knuckleHeight);
    return Currency::fromDouble(1.0 - rules.verticalSlope * std::abs(d));
}

Currency asymmetricMultiplier(int16_t a)
{
    if (a >= 136)
        return Currency();
    return Currency::fromDouble(1.0 - 0.0032 * a);
}

Currency couplingMultiplier(const QString& coupling, int16_t v, const LengthRules& rules)
{
    if (coupling == QLatin1String("Good"))
        return One;
    if (coupling == QLatin1String("Poor"))
        return Currency::fromCount(9000);
    if (coupling == QLatin1String("Fair") && v < rules.knuckleHeight)
        return Currency::fromCount(9500);
    return One;
}

// The weight limit at one end of the lift. Each product is rounded before the
// next factor comes in, so the order of the factors is part of the result.
Currency limit(int16_t lc, Currency hm, Currency vm, Currency dm, Currency am, Currency cm)
{
    return ((((lc * hm) * vm) * dm) * am) * cm;
}

// The lifting index: a zero limit gives the weight over a tiny divisor (a very
// large index) instead of a division by zero.
Currency liftingIndex(float weight, Currency zeroTest, Currency (*limitAgain)(const CTask&),
                      const CTask& task)
{
    if (zeroTest.isZero())
        return Currency::fromDouble(static_cast<double>(weight) / 0.0000001);
    return Currency::fromDouble(static_cast<double>(weight) / limitAgain(task).toDouble());
}

}  // namespace

Currency CTask::HMO() const
{
    return horizontalMultiplier(m_horizonOrigin, RulesOf(m_lengthUnit));
}

Currency CTask::HMD() const
{
    return horizontalMultiplier(m_horizonDest, RulesOf(m_lengthUnit));
}

Currency CTask::VMO() const
{
    return verticalMultiplier(m_vertOrigin, RulesOf(m_lengthUnit));
}

Currency CTask::VMD() const
{
    return verticalMultiplier(m_vertDest, RulesOf(m_lengthUnit));
}

Currency CTask::DM() const
{
    const LengthRules& rules = RulesOf(m_lengthUnit);
    const int d = std::abs(checked16(int{m_vertDest} - int{m_vertOrigin}));
    if (d < rules.shortTravel)
        return One;
    // The inch form sets no upper limit on the travel: beyond 70 inches its
    // formula still applies. The centimetre form gives 0 above 175 cm.
    if (rules.longestTravel && d > *rules.longestTravel)
        return Currency();
    return Currency::fromDouble(0.82 + rules.travelConstant / d);
}

Currency CTask::AMO() const
{
    return asymmetricMultiplier(m_angleOrigin);
}

Currency CTask::AMD() const
{
    return asymmetricMultiplier(m_angleDest);
}

Currency CTask::CMO() const
{
    return couplingMultiplier(m_coupling, m_vertOrigin, RulesOf(m_lengthUnit));
}

Currency CTask::CMD() const
{
    return couplingMultiplier(m_coupling, m_vertDest, RulesOf(m_lengthUnit));
}

Currency CTask::CM() const
{
    const Currency o = CMO();
    const Currency d = CMD();
    return o < d ? o : d;
}

Currency CTask::FM() const
{
    return GetFrequencyMultiplier(m_duration, m_vertOrigin, m_frequency, m_lengthUnit);
}

Currency CTask::FIRWL() const
{
    // Pounds with centimetres is no form of the equation: its limit would
    // mean nothing, so it is a failure rather than a figure.
    if (!UnitsAgree(m_lengthUnit, m_lc))
        throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("CTask"),
                            UnitsDisagreement(m_lengthUnit, m_lc));
    const Currency dm = DM();
    const Currency origin = limit(m_lc, HMO(), VMO(), dm, AMO(), CMO());
    // Computed whatever DestControl holds, so a failure among the destination's
    // factors is a failure of the limit either way.
    const Currency dest = limit(m_lc, HMD(), VMD(), dm, AMD(), CMD());
    if (m_destControl)
        return origin < dest ? origin : dest;
    return origin;
}

Currency CTask::STRWL() const
{
    const Currency fm = FM();
    return FIRWL() * fm;
}

Currency CTask::FILI() const
{
    return liftingIndex(m_maxWgt, FIRWL(), [](const CTask& t) { return t.FIRWL(); }, *this);
}

Currency CTask::STLI() const
{
    return liftingIndex(m_avgWgt, STRWL(), [](const CTask& t) { return t.STRWL(); }, *this);
}
