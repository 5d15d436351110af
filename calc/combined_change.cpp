/*
 * Looks for the cheapest pair of changes to a lifting task that brings both its STLI and its FILI
 * to 1.0 or below, for use when no single line of the redesign guide does. CombinedChangeFor hands
 * the pairs of factors to a Search, which tries the guide's values or a computed load, has each
 * candidate task's indices worked out through the shared memo, and keeps the cheapest success.
 * That cost then bounds the pairs still to come, so dearer candidates are left untried. Costs come
 * from RelativeChange as fractions of the present value, which lets weights, distances and angles
 * be added and compared.
 */
#include "combined_change.h"

#include "frequency_memo.h"
#include "number_text.h"
#include "practical_step.h"
#include "task.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr Currency One = Currency::fromInteger(1);

bool isWeight(GuideFactor factor)
{
    return factor == GuideFactor::AvgWgt || factor == GuideFactor::MaxWgt;
}

// The heights stand apart because the lifting equation's vertical multiplier is greatest at one
// height and falls off to both sides, and because the two heights together set the travel
// distance. Moving a height further one way can therefore first lower an index and then raise it.
bool isHeight(GuideFactor factor)
{
    return factor == GuideFactor::VertOrigin || factor == GuideFactor::VertDest;
}

// How a change is named in a sentence: at its start, and after "and".
struct ChangeWords {
    const char* first;
    const char* after;
};

// Indexed by the number of the GuideFactor, so the rows must stay in the enum's order. The symbols
// H and V keep their capital in both columns.
const ChangeWords Words[] = {
    {"Average weight", "average weight"},
    {"Maximum weight", "maximum weight"},
    {"H at the origin", "H at the origin"},
    {"V at the origin", "V at the origin"},
    {"H at the destination", "H at the destination"},
    {"V at the destination", "V at the destination"},
    {"Angle at the origin", "angle at the origin"},
    {"Angle at the destination", "angle at the destination"},
    {"Frequency", "frequency"},
    {"Coupling", "coupling"},
};

// A change of the factor to `needed`, worded as the guide's line for it.
GuideChange change(const RedesignGuide& guide, GuideFactor factor, const QString& needed)
{
    // The guide's lines are also found by the factor's number; the present value and the unit are
    // copied from there as text.
    const GuideLine& line = guide.lines[static_cast<size_t>(factor)];
    return {factor, line.key, line.unit, line.now, needed};
}

CTask withChange(const CTask& task, GuideFactor factor, const QString& needed)
{
    // Coupling is a word and is set as text; every other factor is parsed as a number. The task
    // passed in stays as it is, since a copy is changed.
    if (factor == GuideFactor::Coupling) {
        CTask t = task;
        t.setCoupling(needed);
        return t;
    }
    return WithFactorValue(task, factor, Currency::fromText(needed));
}

// One value a factor may take, with what it costs.
struct Option {
    QString text;
    double cost;
};

// The values of a factor the guide would offer, the cheapest first.
std::vector<Option> optionsOf(const CTask& task, const RedesignGuide& guide, GuideFactor factor)
{
    std::vector<Option> options;
    for (const QString& text : GuideValues(task, factor))
        options.push_back({text, RelativeChange(task, change(guide, factor, text))});
    // The guide lists them nearest the present value first, which is the
    // cheapest first; a stable sort keeps its order between equals.
    std::stable_sort(options.begin(), options.end(),
                     [](const Option& a, const Option& b) { return a.cost < b.cost; });
    return options;
}

struct Found {
    std::vector<GuideChange> changes;
    TaskIndices indices;
    double cost = std::numeric_limits<double>::infinity();
};

// Holds references to the task, the guide and the memo, which must outlive it. The best result is
// kept across calls of pair(), so the order of the pairs decides only how much is skipped and
// which of two equally cheap results stays.
class Search {
public:
    Search(const CTask& task, const RedesignGuide& guide, FrequencyMemo& memo)
        : m_task(task), m_guide(guide), m_memo(memo)
    {
    }

    void pair(GuideFactor x, GuideFactor y);
    const std::optional<Found>& best() const { return m_best; }

private:
    std::optional<TaskIndices> reaching(const CTask& t)
    {
        // No indices at all counts the same as indices above the limit: the candidate is passed
        // over.
        const std::optional<TaskIndices> i = ProposalIndices(t, m_memo);
        if (i && ReachesOne(*i, true, true))
            return i;
        return std::nullopt;
    }
    // Infinity while nothing is found, so no candidate is cut off before the first success.
    double bestCost() const { return m_best ? m_best->cost : std::numeric_limits<double>::infinity(); }
    void offer(std::vector<GuideChange> changes, const TaskIndices& indices, double cost)
    {
        // Strictly cheaper: on a tie the pair found first stays.
        if (cost < bestCost())
            m_best = Found{std::move(changes), indices, cost};
    }
    void twoFactors(GuideFactor x, GuideFactor y);
    void weightAndFactor(GuideFactor weight, GuideFactor x);
    void twoWeights();
    // The load of `weight` that, with `t`'s other values, keeps its index at
    // 1.0 or below: lighter than now, no lighter than the least load, an
    // average no heavier than `maximum`; nullopt when there is none.
    std::optional<Currency> load(const CTask& t, GuideFactor weight, Currency maximum);

    GuideChange change(GuideFactor factor, const QString& needed) const
    {
        return ::change(m_guide, factor, needed);
    }
    std::vector<Option> options(GuideFactor factor) const { return optionsOf(m_task, m_guide, factor); }

    const CTask& m_task;
    const RedesignGuide& m_guide;
    FrequencyMemo& m_memo;
    std::optional<Found> m_best;
};

std::optional<Currency> Search::load(const CTask& t, GuideFactor weight, Currency maximum)
{
    std::optional<Currency> l = HeaviestLoad(t, weight, m_memo);
    if (!l)
        return std::nullopt;
    const bool average = weight == GuideFactor::AvgWgt;
    if (average && *l > maximum)
        l = RoundTowardSafeSide(weight, maximum);
    const Currency now = Currency::fromSingle(average ? m_task.AvgWgt() : m_task.MaxWgt());
    if (*l >= now || *l < LeastLoad(m_task))
        return std::nullopt;
    // A lower maximum never passes the average (that would be a third change).
    if (!average && *l < Currency::fromSingle(t.AvgWgt()))
        return std::nullopt;
    return l;
}

void Search::twoFactors(GuideFactor x, GuideFactor y)
{
    const std::vector<Option> xs = options(x);
    const std::vector<Option> ys = options(y);
    if (xs.empty() || ys.empty())
        return;
    // The indices fall steadily along every factor's values but the heights'.
    const bool steady = !isHeight(y);
    // Both lists run from cheap to dear. With a best of 0.30 and a cheapest y of 0.05, an x
    // costing 0.25 ends the walk, since no later sum can be lower.
    for (const Option& vx : xs) {
        // The values of x only cost more from here on.
        if (vx.cost + ys.front().cost >= bestCost())
            break;
        const CTask tx = withChange(m_task, x, vx.text);
        if (steady) {
            // The most favourable value first: when even it is not enough,
            // no value of y is.
            std::optional<TaskIndices> at = reaching(withChange(tx, y, ys.back().text));
            // Only this value of x is given up; a dearer one may still leave y enough to do.
            if (!at)
                continue;
            size_t lo = 0;
            size_t hi = ys.size() - 1;  // enough
            // The cheapest y is tested by itself because the halving below relies on lo being a
            // value that is not enough.
            if (std::optional<TaskIndices> first = reaching(withChange(tx, y, ys.front().text))) {
                hi = 0;
                at = first;
            } else {
                // Throughout, ys[hi] is enough, ys[lo] is not, and `at` holds the indices for hi.
                // With nine values and the fourth the first that is enough, (lo, hi) goes (0, 8),
                // (0, 4), (2, 4), (2, 3), and ys[3] is taken after three tests.
                while (hi - lo > 1) {
                    const size_t mid = lo + (hi - lo) / 2;
                    if (std::optional<TaskIndices> m = reaching(withChange(tx, y, ys[mid].text))) {
                        hi = mid;
                        at = m;
                    } else {
                        lo = mid;
                    }
                }
            }
            offer({change(x, vx.text), change(y, ys[hi].text)}, *at,
                  vx.cost + ys[hi].cost);
            continue;
        }
        // Reached only when both factors are heights, as pair() puts a single height outside. Each
        // value is tried in turn, because a failure at one says nothing about the next.
        for (const Option& vy : ys) {
            if (vx.cost + vy.cost >= bestCost())
                break;
            if (const std::optional<TaskIndices> at = reaching(withChange(tx, y, vy.text))) {
                offer({change(x, vx.text), change(y, vy.text)}, *at,
                      vx.cost + vy.cost);
                // For this x any further y costs at least as much.
                break;
            }
        }
    }
}

// The weight is not walked through the guide's values: for each value of x the heaviest load that
// will do is computed, which is the smallest change of the weight.
void Search::weightAndFactor(GuideFactor weight, GuideFactor x)
{
    const Currency maximum = Currency::fromSingle(m_task.MaxWgt());
    for (const Option& vx : options(x)) {
        if (vx.cost >= bestCost())
            break;
        const CTask tx = withChange(m_task, x, vx.text);
        const std::optional<Currency> l = load(tx, weight, maximum);
        if (!l)
            continue;
        // The load is tested as parsed back from its text, so the indices belong to the very value
        // the change shows. The test is needed because load() answers for this weight's own index
        // only.
        const QString text = l->toText();
        const std::optional<TaskIndices> at = reaching(withChange(tx, weight, text));
        if (!at)
            continue;
        // The walk goes on after a success, since a dearer x may allow a heavier load: 0.10 + 0.30
        // loses to 0.20 + 0.10.
        offer({change(weight, text), change(x, vx.text)}, *at,
              vx.cost + RelativeChange(m_task, change(weight, text)));
    }
}

// The maximum is settled first, because it is the ceiling for the average computed after it. Both
// costs are measured from the original task, not from the lightened one.
void Search::twoWeights()
{
    const std::optional<Currency> maximum =
        load(m_task, GuideFactor::MaxWgt, Currency::fromSingle(m_task.MaxWgt()));
    if (!maximum)
        return;
    const QString maxText = maximum->toText();
    const CTask lighter = withChange(m_task, GuideFactor::MaxWgt, maxText);
    const std::optional<Currency> average = load(lighter, GuideFactor::AvgWgt, *maximum);
    if (!average)
        return;
    const QString avgText = average->toText();
    const std::optional<TaskIndices> at = reaching(withChange(lighter, GuideFactor::AvgWgt, avgText));
    if (!at)
        return;
    offer({change(GuideFactor::AvgWgt, avgText), change(GuideFactor::MaxWgt, maxText)},
          *at,
          RelativeChange(m_task, change(GuideFactor::AvgWgt, avgText))
              + RelativeChange(m_task, change(GuideFactor::MaxWgt, maxText)));
}

void Search::pair(GuideFactor x, GuideFactor y)
{
    if (isWeight(x) && isWeight(y))
        twoWeights();
    else if (isWeight(x))
        weightAndFactor(x, y);
    else if (isWeight(y))
        weightAndFactor(y, x);
    else if (!isHeight(x) && isHeight(y))
        twoFactors(y, x);  // the height walked value by value outside, halving inside
    else
        twoFactors(x, y);
}

}  // namespace

bool LineReachesOne(const GuideLine& line)
{
    return line.status == GuideStatus::Reached && line.stli <= One && line.fili <= One;
}

double RelativeChange(const CTask& task, const GuideChange& change)
{
    // Coupling has no size of its own, so its multiplier stands in: from 0.90 to 1.00 costs about
    // 0.11.
    if (change.factor == GuideFactor::Coupling) {
        const double now = task.CM().toDouble();
        const double then = withChange(task, change.factor, change.needed).CM().toDouble();
        return now > 0 ? std::abs(then - now) / now : 0.0;
    }
    const Currency now = Currency::fromText(change.now);
    const Currency value = Currency::fromText(change.needed);
    // A present value of zero, such as an untwisted angle, cannot be divided by, so the change is
    // counted in practical steps: three steps away from 0 costs 3. Otherwise 20 to 15 costs 0.25.
    const double scale = now.isZero() ? PracticalStep(change.factor).toDouble() : std::abs(now.toDouble());
    return std::abs(value.toDouble() - now.toDouble()) / scale;
}

std::vector<GuideChange> ChangesOf(const RedesignGuide& guide, const GuideLine& line)
{
    if (line.status != GuideStatus::Reached || line.needed.isEmpty())
        return {};
    // Gives two changes when the line also needs a lower average, with the average first, and none
    // for a line that reached nothing.
    std::vector<GuideChange> changes;
    if (!line.neededAverage.isEmpty())
        changes.push_back(change(guide, GuideFactor::AvgWgt, line.neededAverage));
    changes.push_back(change(guide, line.factor, line.needed));
    return changes;
}

CTask WithChanges(const CTask& task, const std::vector<GuideChange>& changes)
{
    CTask t = task;
    for (const GuideChange& c : changes)
        t = withChange(t, c.factor, c.needed);
    return t;
}

QString ChangesText(const std::vector<GuideChange>& changes, bool startsSentence)
{
    QStringList parts;
    for (const GuideChange& c : changes) {
        // Only the first part can take the capitalised form, and only at the start of a sentence.
        const ChangeWords& w = Words[static_cast<int>(c.factor)];
        const bool first = parts.isEmpty() && startsSentence;
        parts << QStringLiteral("%1 %2 -> %3")
                     .arg(QString::fromLatin1(first ? w.first : w.after), c.now, ValueWithUnit(c.needed, c.unit));
    }
    return parts.join(QStringLiteral(" and "));
}

std::optional<CombinedChange> CombinedChangeFor(const CTask& task, const RedesignGuide& guide,
                                                FrequencyMemo& memo)
{
    // nullopt means no pair is called for: the task is within limits or one change is enough. A
    // search that fails still returns a result, with found unset and a sentence saying so.
    if (guide.withinLimits())
        return std::nullopt;
    for (const GuideLine& line : guide.lines) {
        if (LineReachesOne(line))
            return std::nullopt;
    }

    Search search(task, guide, memo);
    // Relies on Coupling being the last factor of the enum. Starting y after x takes each pair
    // once, 45 for ten factors.
    constexpr int Factors = static_cast<int>(GuideFactor::Coupling) + 1;
    for (int x = 0; x < Factors; ++x) {
        for (int y = x + 1; y < Factors; ++y)
            search.pair(static_cast<GuideFactor>(x), static_cast<GuideFactor>(y));
    }

    CombinedChange combined;
    // The present indices stand unless a pair is found.
    combined.stli = guide.stli;
    combined.fili = guide.fili;
    const std::optional<Found>& best = search.best();
    if (!best) {
        const QString over = guide.stli > One && guide.fili > One ? QStringLiteral("the STLI and the FILI")
                             : guide.stli > One                   ? QStringLiteral("the STLI")
                                                                  : QStringLiteral("the FILI");
        combined.sentence = QStringLiteral("No two changes together bring %1 to 1.0 or below.").arg(over);
        return combined;
    }
    combined.found = true;
    combined.changes = best->changes;
    // The search may have put a height ahead of the factor it was paired with, so the guide's
    // order is restored before the sentence is built.
    std::sort(combined.changes.begin(), combined.changes.end(),
              [](const GuideChange& a, const GuideChange& b) { return a.factor < b.factor; });
    combined.stli = best->indices.stli;
    combined.fili = best->indices.fili;
    combined.relativeChange = best->cost;
    combined.sentence = QStringLiteral("Two changes together: %1; the STLI becomes %2 and the FILI %3.")
                            .arg(ChangesText(combined.changes, false), combined.stli.toText(),
                                 combined.fili.toText());
    return combined;
}
