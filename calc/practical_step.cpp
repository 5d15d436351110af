/*
 * Turns a computed factor value into one a person can set, then tests it on a copy of the task. A
 * caller rounds with RoundTowardSafeSide, which takes its grid from PracticalStep, puts the result
 * in through WithFactorValue, and hands that copy to ProposalIndices and then ReachesOne. Rounding
 * comes first because WithFactorValue cuts off the fraction of a distance or angle.
 */
#include "practical_step.h"

#include "error.h"
#include "task.h"

namespace {

constexpr Currency One = Currency::fromInteger(1);
constexpr Currency Tenth = Currency::fromCount(1000);

// Down to the step below (or at) `value`, for any sign.
int64_t floorTo(int64_t count, int64_t step)
{
    int64_t q = count / step;
    // Division truncates toward zero, so a negative count off the step needs one more step down:
    // -1500 on step 1000 gives q = -1, then -2, hence -2000.
    if (count % step != 0 && count < 0)
        --q;
    return q * step;
}

int64_t ceilTo(int64_t count, int64_t step)
{
    return -floorTo(-count, step);
}

bool isHeight(GuideFactor factor)
{
    return factor == GuideFactor::VertOrigin || factor == GuideFactor::VertDest;
}

}  // namespace

Currency PracticalStep(GuideFactor factor)
{
    switch (factor) {
    case GuideFactor::AvgWgt:
    case GuideFactor::MaxWgt:
    case GuideFactor::Frequency:
        return Tenth;
    case GuideFactor::HorizonOrigin:
    case GuideFactor::HorizonDest:
    case GuideFactor::VertOrigin:
    case GuideFactor::VertDest:
    case GuideFactor::AngleOrigin:
    case GuideFactor::AngleDest:
        return One;
    case GuideFactor::Coupling:
        break;
    }
    return Currency();
}

Currency RoundTowardSafeSide(GuideFactor factor, Currency value, LengthUnit unit)
{
    const int64_t step = PracticalStep(factor).count();
    // The coupling's zero step must leave here, before floorTo or ceilTo divides by it.
    if (step == 0)
        return value;
    // Knuckle height is a whole number, so rounding up from below cannot pass it: with 30 in, 27.3
    // becomes 28 and 33.7 becomes 33.
    if (isHeight(factor) && value < Currency::fromInteger(RulesOf(unit).knuckleHeight))
        return Currency::fromCount(ceilTo(value.count(), step));
    return Currency::fromCount(floorTo(value.count(), step));
}

Currency LeastLoad(const CTask& task)
{
    return task.LC() == 23 ? Currency::fromInteger(3) : Currency::fromCount(66000);
}

CTask WithFactorValue(const CTask& task, GuideFactor factor, Currency value)
{
    CTask t = task;
    const auto whole = [&] {
        // Truncates toward zero; the result must fit 16 bits.
        return static_cast<int16_t>(value.count() / Currency::Scale);
    };
    switch (factor) {
    case GuideFactor::AvgWgt:
        t.setAvgWgt(static_cast<float>(value.toDouble()));
        break;
    case GuideFactor::MaxWgt:
        t.setMaxWgt(static_cast<float>(value.toDouble()));
        break;
    case GuideFactor::HorizonOrigin:
        t.setHorizonOrigin(whole());
        break;
    case GuideFactor::VertOrigin:
        t.setVertOrigin(whole());
        break;
    case GuideFactor::HorizonDest:
        t.setHorizonDest(whole());
        break;
    case GuideFactor::VertDest:
        t.setVertDest(whole());
        break;
    case GuideFactor::AngleOrigin:
        t.setAngleOrigin(whole());
        break;
    case GuideFactor::AngleDest:
        t.setAngleDest(whole());
        break;
    case GuideFactor::Frequency:
        t.setFrequency(value);
        break;
    case GuideFactor::Coupling:
        break;
    }
    return t;
}

std::optional<TaskIndices> ProposalIndices(const CTask& task, FrequencyMemo& memo)
{
    try {
        return IndicesOf(task, memo);
    } catch (const BrennockError&) {
        // Only a BrennockError becomes nullopt; other exceptions reach the caller.
        return std::nullopt;
    }
}

bool ReachesOne(const TaskIndices& indices, bool aimsAtSTLI, bool aimsAtFILI)
{
    // An index not aimed at passes whatever its value, so with both flags false the result is
    // true.
    return (!aimsAtSTLI || indices.stli <= One) && (!aimsAtFILI || indices.fili <= One);
}
