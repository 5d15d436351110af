#include "combined_change.h"
#include "error.h"
#include "guide_test_support.h"
#include "message_sink.h"
#include "practical_step.h"
#include "redesign_guide.h"
#include "task.h"
#include "task_entries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

// Two changes together, for tasks that no single change brings to 1.0. Each
// combination is entered as the worksheet reads its texts and recalculated by
// CTask itself: both indices are then 1.0 or below, and one practical step
// back toward the present value on either factor leaves one above. That it is
// the smallest is checked against every pair of values the guide could offer
// that costs less, tried one by one.

namespace {

using F = GuideFactor;

struct Change {
    GuideFactor factor;
    const char* needed;
};

struct Case {
    TaskEntries task;
    std::vector<Change> expect;  // empty: none is found
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.task.name;
}

CTask make(const Case& c)
{
    return MakeTask(c.task);
}

const Case Cases[] = {
    {{"both weights", 8, 12, 17, 22, 13, 37, 5, 88, "6", 1.5f, "Poor", true, 23},
     {{F::AvgWgt, "5"}, {F::MaxWgt, "10.1"}}},
    {{"the least load and a closer reach", 6, 6, 22, 16, 20, 28, 120, 110, "6", 2, "Good", true, 23},
     {{F::AvgWgt, "3"}, {F::HorizonOrigin, "20"}}},
    {{"a lower maximum and a closer reach", 11, 21, 27, 26, 10, 36, 15, 88, "2", 1.5f, "Poor", true, 23},
     {{F::MaxWgt, "13.6"}, {F::HorizonOrigin, "14"}}},
    {{"closer and slower", 4, 7, 21, 5, 20, 36, 50, 66, "12", 1.5f, "Fair", true, 23},
     {{F::HorizonOrigin, "18"}, {F::Frequency, "5"}}},
    {{"both heights", 13, 16, 16, 72, 15, 61, 103, 121, "4", 2, "Poor", true},
     {{F::VertOrigin, "38"}, {F::VertDest, "34"}}},
    {{"slower with a better grip", 10, 14, 9, 11, 17, 39, 29, 132, "9", 1.5f, "Poor", true},
     {{F::Frequency, "4"}, {F::Coupling, "Fair"}}},
    {{"two factors just beyond their range", 6, 7, 9, 44, 8, 71, 56, 136, "2", 2, "Fair", true, 23},
     {{F::VertDest, "70"}, {F::AngleDest, "135"}}},
    {{"a height and a turn", 13, 21, 10, 58, 17, 31, 138, 29, "1", 8, "Fair", false, 23},
     {{F::VertOrigin, "35"}, {F::AngleOrigin, "16"}}},
    // Every factor far off and too heavy a load: two changes are not enough.
    {{"everything wrong", 50, 60, 25, 0, 25, 70, 135, 135, "15", 1, "Poor", true}, {}},
};

bool isWeight(GuideFactor f)
{
    return f == F::AvgWgt || f == F::MaxWgt;
}

const Currency One = Currency::fromInteger(1);

// Both indices of the task with the values entered, by CTask's own members;
// nullopt when the calculation fails on them.
std::optional<std::pair<Currency, Currency>> indices(const CTask& task,
                                                     const std::vector<std::pair<GuideFactor, QString>>& values)
{
    CTask t = task;
    for (const auto& [f, text] : values)
        EnterAsWorksheet(t, f, text);
    try {
        return std::make_pair(t.STLI(), t.FILI());
    } catch (const BrennockError&) {
        return std::nullopt;
    }
}

bool reaches(const CTask& task, const std::vector<std::pair<GuideFactor, QString>>& values)
{
    const auto i = indices(task, values);
    return i && i->first <= One && i->second <= One;
}

QString present(const CTask& t, GuideFactor f)
{
    switch (f) {
    case F::AvgWgt: return SingleToText(t.AvgWgt());
    case F::MaxWgt: return SingleToText(t.MaxWgt());
    case F::HorizonOrigin: return QString::number(t.HorizonOrigin());
    case F::VertOrigin: return QString::number(t.VertOrigin());
    case F::HorizonDest: return QString::number(t.HorizonDest());
    case F::VertDest: return QString::number(t.VertDest());
    case F::AngleOrigin: return QString::number(t.AngleOrigin());
    case F::AngleDest: return QString::number(t.AngleDest());
    case F::Frequency: return t.Frequency().toText();
    case F::Coupling: return t.Coupling();
    }
    return {};
}

// The rule of the smallest change, stated once more: the distance over the
// present value (over the step for a present value of 0), and for the
// coupling the relative change of CM.
double cost(const CTask& task, GuideFactor f, const QString& text)
{
    if (f == F::Coupling) {
        CTask t = task;
        t.setCoupling(text);
        return std::abs(t.CM().toDouble() - task.CM().toDouble()) / task.CM().toDouble();
    }
    const double now = Currency::fromText(present(task, f)).toDouble();
    const double v = Currency::fromText(text).toDouble();
    return std::abs(v - now) / (now == 0 ? PracticalStep(f).toDouble() : std::abs(now));
}

struct Value {
    QString text;
    double cost;
};

// Every value the guide may offer for a factor that costs less than
// `budget`: the lighter loads on their 0.1 step down to the least load, and
// for the other factors the values the guide tries.
std::vector<Value> valuesBelow(const CTask& task, GuideFactor f, double budget)
{
    std::vector<Value> values;
    if (isWeight(f)) {
        const Currency step = PracticalStep(f);
        for (Currency w = RoundTowardSafeSide(f, Currency::fromSingle(f == F::AvgWgt ? task.AvgWgt() : task.MaxWgt()));
             w >= LeastLoad(task); w = Currency::fromCount(w.count() - step.count())) {
            const double c = cost(task, f, w.toText());
            if (c <= 0)
                continue;
            if (c >= budget)
                break;
            values.push_back({w.toText(), c});
        }
        return values;
    }
    for (const QString& text : GuideValues(task, f)) {
        const double c = cost(task, f, text);
        if (c < budget)
            values.push_back({text, c});
    }
    return values;
}

// An average above the maximum, or a maximum below the average, is never
// offered.
bool weightsInOrder(const CTask& task, const std::vector<std::pair<GuideFactor, QString>>& values)
{
    CTask t = task;
    for (const auto& [f, text] : values)
        EnterAsWorksheet(t, f, text);
    return Currency::fromSingle(t.AvgWgt()) <= Currency::fromSingle(t.MaxWgt())
           || Currency::fromSingle(task.AvgWgt()) > Currency::fromSingle(task.MaxWgt());
}

// One practical step back toward the present value.
QString stepBack(const CTask& task, const GuideChange& c)
{
    if (c.factor == F::Coupling)
        return c.needed == QLatin1String("Good") && task.Coupling() == QLatin1String("Poor")
                   ? QStringLiteral("Fair")
                   : task.Coupling();
    const Currency now = Currency::fromText(c.now);
    const Currency needed = Currency::fromText(c.needed);
    const Currency step = PracticalStep(c.factor);
    return Currency::fromCount(needed.count() + (needed < now ? step.count() : -step.count())).toText();
}

class CombinedTest : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { EXPECT_TRUE(sink.messages.empty()); }
    RecordingMessageSink sink;
    ScopedMessageSink scope{&sink};
};

}  // namespace

TEST_P(CombinedTest, TheSmallestPairIsEnoughAndHasNoStepToSpare)
{
    const Case& c = GetParam();
    const CTask task = make(c);
    const RedesignGuide guide = GuideFor(task);
    ASSERT_FALSE(guide.withinLimits());
    for (const GuideLine& line : guide.lines)
        ASSERT_FALSE(LineReachesOne(line)) << line.key.toStdString() << ": a single change is enough";
    ASSERT_TRUE(guide.combined.has_value());
    const CombinedChange& combined = *guide.combined;

    if (c.expect.empty()) {
        EXPECT_FALSE(combined.found);
        EXPECT_TRUE(combined.changes.empty());
        EXPECT_EQ(combined.stli, task.STLI());
        EXPECT_EQ(combined.fili, task.FILI());
        EXPECT_EQ(combined.sentence, "No two changes together bring the STLI and the FILI to 1.0 or below.");
        return;
    }
    ASSERT_TRUE(combined.found) << combined.sentence.toStdString();
    ASSERT_EQ(combined.changes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const GuideChange& change = combined.changes[i];
        EXPECT_EQ(change.factor, c.expect[i].factor);
        EXPECT_EQ(change.needed, QString::fromLatin1(c.expect[i].needed));
        EXPECT_EQ(change.now, present(task, change.factor));
        EXPECT_EQ(change.key, guide.lines[size_t(change.factor)].key);
        if (change.factor != F::Coupling) {
            const Currency v = Currency::fromText(change.needed);
            EXPECT_EQ(RoundTowardSafeSide(change.factor, v), v) << "off its practical step";
        }
        if (isWeight(change.factor)) {
            EXPECT_GE(Currency::fromText(change.needed), LeastLoad(task));
        }
    }

    // Entered and recalculated: 1.0 or below, the indices promised.
    std::vector<std::pair<GuideFactor, QString>> entered;
    for (const GuideChange& change : combined.changes)
        entered.emplace_back(change.factor, change.needed);
    const auto then = indices(task, entered);
    ASSERT_TRUE(then.has_value());
    EXPECT_EQ(then->first, combined.stli);
    EXPECT_EQ(then->second, combined.fili);
    EXPECT_LE(combined.stli, One);
    EXPECT_LE(combined.fili, One);
    EXPECT_TRUE(weightsInOrder(task, entered));
    EXPECT_EQ(WithChanges(task, combined.changes).STLI(), combined.stli);

    // One step back on either factor is too little.
    for (size_t i = 0; i < 2; ++i) {
        auto back = entered;
        back[i].second = stepBack(task, combined.changes[i]);
        EXPECT_FALSE(reaches(task, back)) << "one step back: " << back[i].second.toStdString();
    }

    // Nothing cheaper is enough.
    const double found = cost(task, entered[0].first, entered[0].second) + cost(task, entered[1].first, entered[1].second);
    EXPECT_NEAR(combined.relativeChange, found, 1e-12);
    constexpr int Factors = int(F::Coupling) + 1;
    for (int x = 0; x < Factors; ++x) {
        for (const Value& vx : valuesBelow(task, F(x), found)) {
            for (int y = x + 1; y < Factors; ++y) {
                for (const Value& vy : valuesBelow(task, F(y), found - vx.cost - 1e-12)) {
                    const std::vector<std::pair<GuideFactor, QString>> pair = {{F(x), vx.text}, {F(y), vy.text}};
                    if (weightsInOrder(task, pair)) {
                        EXPECT_FALSE(reaches(task, pair)) << "cheaper: " << vx.text.toStdString() << " and "
                                                          << vy.text.toStdString();
                    }
                }
            }
        }
    }

    EXPECT_TRUE(combined.sentence.startsWith("Two changes together: ")) << combined.sentence.toStdString();
    EXPECT_TRUE(combined.sentence.contains(combined.stli.toText())) << combined.sentence.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tasks, CombinedTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string s = info.param.task.name;
                             for (char& ch : s) {
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return s;
                         });

TEST(CombinedChange, OnlyWhereNoSingleChangeBringsBothIndicesToOne)
{
    RecordingMessageSink sink;
    ScopedMessageSink scope(&sink);
    // Within the limits, and a task whose lighter maximum and average (one
    // line of the guide) bring both indices to 1.0.
    const Case within = {{"within", 12, 15, 10, 30, 10, 40, 0, 0, "1", 1, "Good", false}, {}};
    const Case sack = {{"sack", 35, 40, 20, 5, 15, 60, 45, 30, "4", 2, "Poor", false}, {}};
    EXPECT_FALSE(GuideFor(make(within)).combined.has_value());
    const RedesignGuide guide = GuideFor(make(sack));
    EXPECT_FALSE(guide.withinLimits());
    EXPECT_FALSE(guide.combined.has_value());
    EXPECT_TRUE(LineReachesOne(guide.lines[size_t(F::MaxWgt)]));
}

TEST(CombinedChange, SentenceNamesEachChangeWithItsUnit)
{
    RecordingMessageSink sink;
    ScopedMessageSink scope(&sink);
    const RedesignGuide guide = GuideFor(make(Cases[3]));
    ASSERT_TRUE(guide.combined && guide.combined->found);
    EXPECT_EQ(guide.combined->sentence,
              "Two changes together: H at the origin 21 -> 18 in and frequency 12 -> 5 lifts/min; the STLI "
              "becomes 0.9163 and the FILI 0.9621.");
    EXPECT_EQ(ChangesText(guide.combined->changes), "H at the origin 21 -> 18 in and frequency 12 -> 5 lifts/min");
    const RedesignGuide weights = GuideFor(make(Cases[0]));
    ASSERT_TRUE(weights.combined && weights.combined->found);
    EXPECT_EQ(ChangesText(weights.combined->changes), "Average weight 8 -> 5 kg and maximum weight 12 -> 10.1 kg");
}
