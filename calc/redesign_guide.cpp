#include "redesign_guide.h"

#include "combined_change.h"
#include "error.h"
#include "frequency_memo.h"
#include "frequency_multiplier.h"
#include "number_text.h"
#include "practical_step.h"
#include "task.h"
#include "task_checks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

constexpr Currency One = Currency::fromInteger(1);

// One value of a factor: how to put it into a task, how the worksheet writes
// it, and how favourable it is in itself (lower is better: the H nearer 10 in
// or 25 cm, the V nearer knuckle height, the smaller angle, the lower table
// row, the better coupling). The rank only settles which value a line names when no value is
// enough and several come equally close.
struct Candidate {
    std::function<void(CTask&)> apply;
    QString text;
    int rank;
};

struct Candidates {
    std::vector<Candidate> values;  // nearest the present value first
    int presentRank;
};

// The indices of the task with one value changed; nullopt when the
// calculation fails for that value.
std::optional<TaskIndices> judge(const CTask& task, FrequencyMemo& memo,
                                 const std::function<void(CTask&)>& apply)
{
    CTask t = task;
    apply(t);
    return ProposalIndices(t, memo);
}

struct FactorWords {
    const char* key;
    const char* name;
    // Reached: %1 the value needed, %2 the value now, both with their unit.
    const char* change;
    // NotReachable: %1 the best value with its unit.
    const char* evenAt;
};

const FactorWords Words[] = {
    {"AvgWgt", "Average weight", "Lift at most %1 on average (now %2)", ""},
    {"MaxWgt", "Maximum weight", "Lift at most %1 at the heaviest (now %2)", ""},
    {"HorizonOrigin", "H at origin", "Bring the load to %1 out at the origin (now %2)",
     "Even at H = %1 at the origin"},
    {"VertOrigin", "V at origin", "Start the lift with the hands %1 high (now %2)",
     "Even at V = %1 at the origin"},
    {"HorizonDest", "H at destination", "Bring the load to %1 out at the destination (now %2)",
     "Even at H = %1 at the destination"},
    {"VertDest", "V at destination", "End the lift with the hands %1 high (now %2)",
     "Even at V = %1 at the destination"},
    {"AngleOrigin", "Angle at origin", "Cut the turn at the origin to %1 (now %2)",
     "Even at an angle of %1 at the origin"},
    {"AngleDest", "Angle at destination", "Cut the turn at the destination to %1 (now %2)",
     "Even at an angle of %1 at the destination"},
    {"Frequency", "Frequency", "Lift at most %1, for the same duration (now %2)", "Even at %1"},
    {"Coupling", "Coupling", "Give the load %1 coupling (now %2)", "Even with %1 coupling"},
};

const FactorWords& words(GuideFactor factor)
{
    return Words[static_cast<int>(factor)];
}

QString withUnit(const QString& value, const QString& unit)
{
    if (unit.isEmpty())
        return value;
    if (unit == QStringLiteral("°"))
        return value + unit;
    return value + QLatin1Char(' ') + unit;
}

// The line's indices at the value it names.
void setIndices(GuideLine& line, const TaskIndices& at)
{
    line.stli = at.stli;
    line.fili = at.fili;
    line.stliOutside = at.strwl <= Currency();
    line.filiOutside = at.firwl <= Currency();
}

// "the STLI becomes 0.98", "the STLI stays 1.35 and the FILI 1.1". An index
// from a zero weight limit is the weight times 10,000,000, no measure: it is
// named as outside the equation's range, never as a number.
QString outcome(const QString& verb, const GuideLine& line, bool stli, bool fili)
{
    const QString outside = QStringLiteral("outside the equation's range");
    const auto value = [&](Currency index, bool isOutside) {
        return isOutside ? outside : index.toText();
    };
    if (stli && fili && line.stliOutside && line.filiOutside) {
        const QString plural = verb == QLatin1String("stays")     ? QStringLiteral("stay")
                               : verb == QLatin1String("becomes") ? QStringLiteral("become")
                                                                  : QStringLiteral("are then");
        return QStringLiteral("the STLI and the FILI %1 %2").arg(plural, outside);
    }
    QString s;
    if (stli)
        s = QStringLiteral("the STLI %1 %2").arg(verb, value(line.stli, line.stliOutside));
    if (fili) {
        const QString v = value(line.fili, line.filiOutside);
        s = s.isEmpty() ? QStringLiteral("the FILI %1 %2").arg(verb, v)
                        : s + QStringLiteral(" and the FILI %1").arg(v);
    }
    return s;
}

GuideLine startLine(GuideFactor factor, const QString& unit, const QString& now, bool aimsAtSTLI,
                    bool aimsAtFILI, const TaskIndices& indices)
{
    GuideLine line;
    line.factor = factor;
    line.status = GuideStatus::NoChangeNeeded;
    line.key = QString::fromLatin1(words(factor).key);
    line.name = QString::fromLatin1(words(factor).name);
    line.unit = unit;
    line.now = now;
    setIndices(line, indices);
    line.aimsAtSTLI = aimsAtSTLI;
    line.aimsAtFILI = aimsAtFILI;
    return line;
}

// A factor that enters both indices: the first candidate (the nearest) that
// leaves neither index above 1.0 is the suggestion; when none does, the line
// names the one that comes closest.
GuideLine searchLine(const CTask& task, FrequencyMemo& memo, const TaskIndices& indices,
                     GuideFactor factor, const QString& unit, const QString& now,
                     const Candidates& candidates)
{
    GuideLine line = startLine(factor, unit, now, true, true, indices);
    const bool stliOver = indices.stli > One;
    const bool filiOver = indices.fili > One;
    if (!stliOver && !filiOver) {
        line.sentence = QStringLiteral("No change needed: the STLI and the FILI are 1.0 or below.");
        return line;
    }

    // How far a value leaves the task from 1.0: the larger index.
    auto shortfall = [](const TaskIndices& t) { return std::max(t.stli, t.fili); };
    TaskIndices best = indices;
    QString bestText = now;
    int bestRank = candidates.presentRank;
    for (const Candidate& c : candidates.values) {
        const std::optional<TaskIndices> t = judge(task, memo, c.apply);
        if (!t)
            continue;
        if (ReachesOne(*t, true, true)) {
            line.status = GuideStatus::Reached;
            line.needed = c.text;
            setIndices(line, *t);
            line.sentence = QString::fromUtf8(words(factor).change)
                                .arg(withUnit(c.text, unit), withUnit(now, unit)) +
                            QStringLiteral(": ") +
                            outcome(QStringLiteral("becomes"), line, stliOver, filiOver) +
                            QLatin1Char('.');
            return line;
        }
        const Currency s = shortfall(*t);
        if (s < shortfall(best) || (s == shortfall(best) && c.rank < bestRank)) {
            best = *t;
            bestText = c.text;
            bestRank = c.rank;
        }
    }
    line.status = GuideStatus::NotReachable;
    line.needed = bestText;
    setIndices(line, best);
    QString sentence = QString::fromUtf8(words(factor).evenAt).arg(withUnit(bestText, unit));
    if (bestText == now)
        sentence += QStringLiteral(" (as now)");
    line.sentence = sentence + QLatin1Char(' ') +
                    outcome(QStringLiteral("stays"), line, line.stli > One, line.fili > One) +
                    QLatin1Char('.');
    return line;
}

// The heaviest load, in steps of 0.0001, whose index over `limit` is 1.0 or
// below (as a count of 0.0001); nullopt when the limit is 0 or below.
std::optional<int64_t> largestWeight(Currency limit)
{
    if (limit <= Currency())
        return std::nullopt;
    auto fits = [&](int64_t k) {
        return LiftingIndex(static_cast<float>(static_cast<double>(k) / 10000.0), limit) <= One;
    };
    // The index rises with the load (the load over the limit, rounded), so
    // bisect between a load that fits (none) and one that does not (twice the
    // limit).
    int64_t lo = 0;
    int64_t hi = 2 * limit.count() + 2;
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

// The heaviest load on the weights' practical step whose index over `limit`
// is 1.0 or below, judged by the calculation; nullopt when the limit is 0
// or below, or when no load of a step does.
std::optional<Currency> heaviestLoad(const CTask& task, FrequencyMemo& memo, GuideFactor factor,
                                     Currency limit)
{
    const std::optional<int64_t> k = largestWeight(limit);
    if (!k)
        return std::nullopt;
    // Never above the limit itself, even where the index rounds to 1.0: a
    // load on a step at or below the limit keeps the index at 1.0 or below,
    // which the calculation confirms (a step lower should it not).
    Currency load = RoundTowardSafeSide(factor, Currency::fromCount(std::min(*k, limit.count())));
    const bool average = factor == GuideFactor::AvgWgt;
    for (int tries = 0; tries < 2 && load > Currency(); ++tries) {
        const std::optional<TaskIndices> at = ProposalIndices(WithFactorValue(task, factor, load), memo);
        if (at && ReachesOne(*at, average, !average))
            return load;
        load = Currency::fromCount(load.count() - PracticalStep(factor).count());
    }
    return std::nullopt;
}

// A weight enters one index only: the average weight the STLI, the maximum
// weight the FILI.
GuideLine weightLine(const CTask& task, FrequencyMemo& memo, const TaskIndices& indices,
                     bool average)
{
    const GuideFactor factor = average ? GuideFactor::AvgWgt : GuideFactor::MaxWgt;
    const Currency limit = average ? indices.strwl : indices.firwl;
    const Currency index = average ? indices.stli : indices.fili;
    const QString unit = WeightUnitOf(task);
    const QString now = SingleToText(average ? task.AvgWgt() : task.MaxWgt());
    const QString indexName = average ? QStringLiteral("STLI") : QStringLiteral("FILI");
    const QString where = average ? QStringLiteral("on average") : QStringLiteral("at the heaviest");

    GuideLine line = startLine(factor, unit, now, average, !average, indices);
    std::optional<Currency> heaviest = heaviestLoad(task, memo, factor, limit);
    // A limit below a step: no load of a step fits it.
    if (!heaviest && limit > Currency())
        heaviest = Currency();
    if (!heaviest) {
        if (index > One) {
            line.status = GuideStatus::NotReachable;
            line.sentence = QStringLiteral("No %1 weight keeps the %2 at 1.0 or below while the %3 "
                                           "is %4.")
                                .arg(average ? QStringLiteral("average") : QStringLiteral("maximum"),
                                     indexName,
                                     average ? QStringLiteral("STRWL") : QStringLiteral("FIRWL"),
                                     limit.toText());
        } else {
            line.sentence = QStringLiteral("The %1 is 1.0 or below.").arg(indexName);
        }
        return line;
    }
    // The indices at the weights the line names; nullopt where the
    // calculation fails on them.
    const auto at = [&](Currency weight, std::optional<Currency> alsoAverage = std::nullopt) {
        CTask t = WithFactorValue(task, factor, weight);
        if (alsoAverage)
            t = WithFactorValue(t, GuideFactor::AvgWgt, *alsoAverage);
        return ProposalIndices(t, memo);
    };
    const Currency presentAverage = Currency::fromSingle(task.AvgWgt());
    const Currency presentMaximum = Currency::fromSingle(task.MaxWgt());

    if (index <= One) {
        // The headroom: the heaviest load that still keeps the index at 1.0
        // or below, never an average above the maximum weight and never less
        // than the load lifted now, which is within the limit already.
        Currency room = *heaviest;
        QString text = room.toText();
        bool capped = false;
        if (average && room > presentMaximum) {
            room = presentMaximum;
            text = SingleToText(task.MaxWgt());
            capped = true;
        }
        const Currency present = average ? presentAverage : presentMaximum;
        if (room < present) {
            room = present;
            text = now;
        }
        line.needed = text;
        if (const auto indicesThen = at(room))
            setIndices(line, *indicesThen);
        line.sentence = QStringLiteral("Up to %1 %2%3 keeps the %4 at 1.0 or below (now %5): "
                                       "%6.")
                            .arg(withUnit(text, unit), where,
                                 capped ? QStringLiteral(", the maximum weight,") : QString(),
                                 indexName, withUnit(now, unit),
                                 outcome(QStringLiteral("is then"), line, average, !average));
        return line;
    }

    // A stored task may hold an average above its maximum: the average
    // offered never passes the maximum all the same.
    if (average && *heaviest > presentMaximum)
        heaviest = RoundTowardSafeSide(factor, presentMaximum);

    const Currency least = LeastLoad(task);
    const auto notBelowLeast = [&](const QString& sentence) {
        line.status = GuideStatus::NotReachable;
        line.needed = least.toText();
        if (const auto indicesThen = at(least))
            setIndices(line, *indicesThen);
        line.sentence = sentence.arg(withUnit(line.needed, unit), where,
                                     outcome(QStringLiteral("stays"), line, average, !average));
        return line;
    };
    if (*heaviest < least)
        return notBelowLeast(QStringLiteral("Even at %1 %2, the least load the lifting standards "
                                            "cover, %3: a lighter load is not offered."));

    if (!average && *heaviest < presentAverage) {
        // The maximum alone would fall below the average weight: the
        // average must come down with it, to the maximum or to what keeps
        // the STLI at 1.0 or below, whichever is lighter.
        Currency averageThen = *heaviest;
        std::optional<Currency> averageLoad = averageThen;
        if (indices.stli > One) {
            averageLoad = heaviestLoad(task, memo, GuideFactor::AvgWgt, indices.strwl);
            if (averageLoad)
                averageThen = std::min(averageThen, *averageLoad);
        }
        const std::optional<TaskIndices> both =
            averageLoad && averageThen >= least ? at(*heaviest, averageThen) : std::nullopt;
        if (!both || !ReachesOne(*both, true, true)) {
            line.status = GuideStatus::NotReachable;
            line.needed = heaviest->toText();
            if (const auto indicesThen = at(*heaviest))
                setIndices(line, *indicesThen);
            line.sentence = QStringLiteral("Not enough alone: a maximum of %1 would be below the "
                                           "average weight (now %2), and no average of %3 or more "
                                           "keeps the STLI at 1.0 or below.")
                                .arg(withUnit(line.needed, unit),
                                     withUnit(SingleToText(task.AvgWgt()), unit),
                                     withUnit(least.toText(), unit));
            return line;
        }
        {
            line.status = GuideStatus::Reached;
            line.needed = heaviest->toText();
            line.neededAverage = averageThen.toText();
            // Both weights change: the line answers for both indices.
            line.aimsAtSTLI = true;
            setIndices(line, *both);
            line.sentence = QStringLiteral("Lift at most %1 on average and %2 at the heaviest "
                                           "(now %3 and %4): %5.")
                                .arg(withUnit(line.neededAverage, unit), withUnit(line.needed, unit),
                                     withUnit(SingleToText(task.AvgWgt()), unit),
                                     withUnit(now, unit),
                                     outcome(QStringLiteral("becomes"), line, true, true));
            return line;
        }
    }

    line.status = GuideStatus::Reached;
    line.needed = heaviest->toText();
    if (const auto indicesThen = at(*heaviest))
        setIndices(line, *indicesThen);
    line.sentence = QString::fromUtf8(words(factor).change)
                        .arg(withUnit(line.needed, unit), withUnit(now, unit)) +
                    QStringLiteral(": ") + outcome(QStringLiteral("becomes"), line, average, !average) +
                    QLatin1Char('.');
    return line;
}

using IntegerSetter = void (CTask::*)(int16_t);

Candidate integerCandidate(IntegerSetter set, int value, int rank)
{
    const auto v = static_cast<int16_t>(value);
    return {[set, v](CTask& t) { (t.*set)(v); }, IntegerToText(v), rank};
}

// A distance: HM is 1 up to 10 in and 0 beyond 25 in (25 cm and 63 cm), so
// only 10 to 25 in can differ, and only those below the present value can
// help.
Candidates horizontalCandidates(IntegerSetter set, int h, const LengthRules& rules)
{
    const int nearest = rules.nearHorizontal;
    const int farthest = rules.farHorizontal;
    Candidates c{{}, std::clamp(h, nearest, farthest + 1)};
    for (int v = std::min(h - 1, farthest); v >= nearest; --v)
        c.values.push_back(integerCandidate(set, v, v));
    return c;
}

// An angle: AM falls as the angle grows and is 0 beyond 135°.
Candidates angleCandidates(IntegerSetter set, int a)
{
    Candidates c{{}, std::clamp(a, 0, 136)};
    for (int v = std::min(a - 1, 135); v >= 0; --v)
        c.values.push_back(integerCandidate(set, v, v));
    return c;
}

// A height: VM is highest at knuckle height (30 in, 75 cm), DM when both
// ends are level, and FM may change there, so every height from 0 to the
// highest the equation covers (70 in, 175 cm) is tried, nearest the present
// one first and on a tie the one nearer knuckle height.
Candidates verticalCandidates(IntegerSetter set, int v, const LengthRules& rules)
{
    const int knuckle = rules.knuckleHeight;
    const int highest = rules.highestVertical;
    Candidates c{{}, std::abs(v - knuckle)};
    for (int d = 1; d <= highest + std::abs(v); ++d) {
        const int down = v - d;
        const int up = v + d;
        const bool downFirst = std::abs(down - knuckle) <= std::abs(up - knuckle);
        for (int h : downFirst ? std::array{down, up} : std::array{up, down}) {
            if (h >= 0 && h <= highest)
                c.values.push_back(integerCandidate(set, h, std::abs(h - knuckle)));
        }
    }
    return c;
}

// The upper limit of each table row below the present one, highest first:
// FM does not change within a row, so its upper limit is the largest frequency
// that row allows.
Candidates frequencyCandidates(Currency frequency)
{
    const int present = FrequencyRecord(frequency);
    Candidates c{{}, present};
    for (int record = present - 1; record >= 1; --record) {
        const Currency f = record == 1   ? Currency::fromCount(2000)
                           : record == 2 ? Currency::fromCount(5000)
                                         : Currency::fromInteger(static_cast<int16_t>(record - 2));
        c.values.push_back({[f](CTask& t) { t.setFrequency(f); }, f.toText(), record});
    }
    return c;
}

// Poor goes to Fair before Good. Good, and any text that is none of the three
// words, already give CM 1.
Candidates couplingCandidates(const QString& coupling)
{
    auto word = [](const char* w, int rank) {
        const QString c = QString::fromLatin1(w);
        return Candidate{[c](CTask& t) { t.setCoupling(c); }, c, rank};
    };
    if (coupling == QLatin1String("Poor"))
        return {{word("Fair", 1), word("Good", 0)}, 2};
    if (coupling == QLatin1String("Fair"))
        return {{word("Good", 0)}, 1};
    return {{}, 0};
}

// The destination's H and angle without control at the destination.
GuideLine noEffectLine(GuideFactor factor, const QString& unit, const QString& now,
                       const TaskIndices& indices)
{
    GuideLine line = startLine(factor, unit, now, true, true, indices);
    line.status = GuideStatus::NoEffect;
    line.sentence = factor == GuideFactor::HorizonDest
                        ? QStringLiteral("Without control at the destination, the horizontal "
                                         "distance there enters neither index.")
                        : QStringLiteral("Without control at the destination, the angle there "
                                         "enters neither index.");
    return line;
}

}  // namespace

bool RedesignGuide::withinLimits() const
{
    return stli <= One && fili <= One;
}

QString GuideStatusKey(GuideStatus status)
{
    switch (status) {
    case GuideStatus::Reached:
        return QStringLiteral("Reached");
    case GuideStatus::NotReachable:
        return QStringLiteral("NotReachable");
    case GuideStatus::NoChangeNeeded:
        return QStringLiteral("NoChangeNeeded");
    case GuideStatus::NoEffect:
        return QStringLiteral("NoEffect");
    }
    return QString();
}

QString ValueWithUnit(const QString& value, const QString& unit)
{
    return withUnit(value, unit);
}

std::vector<QString> GuideValues(const CTask& task, GuideFactor factor)
{
    const LengthRules& rules = RulesOf(task.lengthUnit());
    Candidates c{{}, 0};
    switch (factor) {
    case GuideFactor::AvgWgt:
    case GuideFactor::MaxWgt:
        break;
    case GuideFactor::HorizonOrigin:
        c = horizontalCandidates(&CTask::setHorizonOrigin, task.HorizonOrigin(), rules);
        break;
    case GuideFactor::VertOrigin:
        c = verticalCandidates(&CTask::setVertOrigin, task.VertOrigin(), rules);
        break;
    case GuideFactor::HorizonDest:
        if (task.DestControl())
            c = horizontalCandidates(&CTask::setHorizonDest, task.HorizonDest(), rules);
        break;
    case GuideFactor::VertDest:
        c = verticalCandidates(&CTask::setVertDest, task.VertDest(), rules);
        break;
    case GuideFactor::AngleOrigin:
        c = angleCandidates(&CTask::setAngleOrigin, task.AngleOrigin());
        break;
    case GuideFactor::AngleDest:
        if (task.DestControl())
            c = angleCandidates(&CTask::setAngleDest, task.AngleDest());
        break;
    case GuideFactor::Frequency:
        c = frequencyCandidates(task.Frequency());
        break;
    case GuideFactor::Coupling:
        c = couplingCandidates(task.Coupling());
        break;
    }
    std::vector<QString> values;
    values.reserve(c.values.size());
    for (const Candidate& v : c.values)
        values.push_back(v.text);
    return values;
}

std::optional<Currency> HeaviestLoad(const CTask& task, GuideFactor weight, FrequencyMemo& memo)
{
    const std::optional<TaskIndices> now = ProposalIndices(task, memo);
    if (!now)
        return std::nullopt;
    return heaviestLoad(task, memo, weight,
                        weight == GuideFactor::AvgWgt ? now->strwl : now->firwl);
}

RedesignGuide GuideFor(const CTask& task)
{
    FrequencyMemo memo;
    const TaskIndices now = IndicesOf(task, memo);

    RedesignGuide guide;
    guide.stli = now.stli;
    guide.fili = now.fili;

    // Hand locations in the task's own unit, by its own form's rules.
    const QString in = LengthUnitKey(task.lengthUnit());
    const LengthRules& rules = RulesOf(task.lengthUnit());
    const QString deg = QStringLiteral("°");
    auto search = [&](GuideFactor factor, const QString& unit, const QString& present,
                      const Candidates& candidates) {
        return searchLine(task, memo, now, factor, unit, present, candidates);
    };
    auto integer = [](int16_t v) { return IntegerToText(v); };

    auto& lines = guide.lines;
    lines.push_back(weightLine(task, memo, now, true));
    lines.push_back(weightLine(task, memo, now, false));
    lines.push_back(search(GuideFactor::HorizonOrigin, in, integer(task.HorizonOrigin()),
                           horizontalCandidates(&CTask::setHorizonOrigin, task.HorizonOrigin(),
                                                rules)));
    lines.push_back(search(GuideFactor::VertOrigin, in, integer(task.VertOrigin()),
                           verticalCandidates(&CTask::setVertOrigin, task.VertOrigin(), rules)));
    lines.push_back(task.DestControl()
                        ? search(GuideFactor::HorizonDest, in, integer(task.HorizonDest()),
                                 horizontalCandidates(&CTask::setHorizonDest, task.HorizonDest(),
                                                      rules))
                        : noEffectLine(GuideFactor::HorizonDest, in, integer(task.HorizonDest()),
                                       now));
    // The destination's height enters DM, so it counts without control too.
    lines.push_back(search(GuideFactor::VertDest, in, integer(task.VertDest()),
                           verticalCandidates(&CTask::setVertDest, task.VertDest(), rules)));
    lines.push_back(search(GuideFactor::AngleOrigin, deg, integer(task.AngleOrigin()),
                           angleCandidates(&CTask::setAngleOrigin, task.AngleOrigin())));
    lines.push_back(task.DestControl()
                        ? search(GuideFactor::AngleDest, deg, integer(task.AngleDest()),
                                 angleCandidates(&CTask::setAngleDest, task.AngleDest()))
                        : noEffectLine(GuideFactor::AngleDest, deg, integer(task.AngleDest()), now));
    lines.push_back(search(GuideFactor::Frequency, QStringLiteral("lifts/min"),
                           task.Frequency().toText(), frequencyCandidates(task.Frequency())));
    lines.push_back(search(GuideFactor::Coupling, QString(), task.Coupling(),
                           couplingCandidates(task.Coupling())));

    guide.combined = CombinedChangeFor(task, guide, memo);
    guide.tableFailed = memo.failed();
    return guide;
}
