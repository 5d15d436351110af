#include "calc_test_support.h"
#include "error.h"
#include "guide_test_support.h"
#include "message_sink.h"
#include "number_text.h"
#include "practical_step.h"
#include "redesign_guide.h"
#include "task.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

// Every promise of the guide is checked against CTask itself, with the real
// FMMult.dat beside the test program: a suggested value, entered as the
// worksheet reads its text, gives exactly the indices the guide names, and
// they are 1.0 or below; one practical step further the other way they are
// not. Every value offered lies on its factor's practical step, no average
// is offered above the maximum weight nor a maximum below the average, and
// no load below 3 kg (6.6 lb) is offered.

namespace {

struct Expect {
    GuideFactor factor;
    GuideStatus status;
    const char* needed;
    const char* average = "";  // the average a maximum comes with
};

struct TaskCase {
    const char* what;
    int16_t lc;
    float avg, max;
    int16_t ho, vo, hd, vd, ao, ad;
    const char* freq;
    float dur;
    const char* coupling;
    bool dest;
    std::vector<Expect> expect;
    LengthUnit unit = LengthUnit::Inches;
};

void PrintTo(const TaskCase& c, std::ostream* os)
{
    *os << c.what;
}

CTask make(const TaskCase& s)
{
    CTask t;
    t.setName(QString::fromLatin1(s.what));
    t.setLC(s.lc);
    t.setAvgWgt(s.avg);
    t.setMaxWgt(s.max);
    t.setHorizonOrigin(s.ho);
    t.setVertOrigin(s.vo);
    t.setHorizonDest(s.hd);
    t.setVertDest(s.vd);
    t.setAngleOrigin(s.ao);
    t.setAngleDest(s.ad);
    t.setFrequency(Currency::fromText(QString::fromLatin1(s.freq)));
    t.setDuration(s.dur);
    t.setCoupling(QString::fromLatin1(s.coupling));
    t.setDestControl(s.dest);
    t.setLengthUnit(s.unit);
    return t;
}

using F = GuideFactor;
using S = GuideStatus;

// The first two are the worked destination-control task of the calculation's
// own tests, the third its rounding-order task with loads and a frequency, the
// fourth a far reach (a zero limit). The rest each show one way out, or none.
const TaskCase Cases[] = {
    {"destination, no control", 51, 20, 30, 10, 30, 25, 50, 0, 90, "3", 1, "Good", false,
     // FIRWL 46.41, STRWL 40.8408: the average may rise to the maximum weight.
     {{F::AvgWgt, S::NoChangeNeeded, "30"},
      {F::MaxWgt, S::NoChangeNeeded, "46.4"},
      {F::HorizonOrigin, S::NoChangeNeeded, ""},
      {F::HorizonDest, S::NoEffect, ""},
      {F::AngleDest, S::NoEffect, ""}}},
    {"destination under control", 51, 20, 30, 10, 30, 25, 50, 0, 90, "3", 1, "Good", true,
     // The destination sets the limit: nothing at the origin helps, and even
     // H = 10 in at the destination leaves the FILI at 1.0681.
     // STRWL 9.8867, FIRWL 11.2349: a maximum of 11.2 lb would fall below the
     // average of 20 lb, so the average comes down with it.
     {{F::AvgWgt, S::Reached, "9.8"},
      {F::MaxWgt, S::Reached, "11.2", "9.8"},
      {F::HorizonOrigin, S::NotReachable, "10"},
      {F::HorizonDest, S::NotReachable, "10"},
      {F::AngleDest, S::NotReachable, "0"},
      {F::Frequency, S::NotReachable, "0.2"},
      {F::Coupling, S::NotReachable, "Good"}}},
    {"rounding order", 51, 35, 40, 10, 10, 0, 30, 30, 0, "4", 1, "Fair", false,
     {{F::VertOrigin, S::Reached, "24"},
      {F::AngleOrigin, S::NotReachable, "0"},
      {F::Coupling, S::NotReachable, "Good"}}},
    {"far reach", 51, 20, 30, 26, 30, 25, 50, 0, 90, "1", 1.5f, "Good", false,
     {{F::AvgWgt, S::NotReachable, ""},
      {F::MaxWgt, S::NotReachable, ""},
      {F::HorizonOrigin, S::Reached, "15"},
      {F::VertOrigin, S::NotReachable, "30"}}},
    {"high frequency", 51, 30, 30, 10, 30, 10, 30, 0, 0, "12", 1, "Good", false,
     // FM 0.37 now; 8 lifts/min gives 0.60 (STLI 0.9804), 9 gives 0.52.
     {{F::Frequency, S::Reached, "8"},
      {F::AvgWgt, S::Reached, "18.8"},
      {F::MaxWgt, S::NoChangeNeeded, "51"}}},
    {"beyond the table", 51, 20, 30, 10, 30, 25, 50, 0, 90, "16", 1, "Good", false,
     {{F::Frequency, S::Reached, "10"}, {F::AvgWgt, S::NotReachable, ""}}},
    {"poor coupling", 51, 45, 50, 10, 29, 10, 29, 0, 0, "0.2", 1, "Poor", false,
     // Fair below 30 in gives 0.95, not enough; Good gives 1.
     {{F::Coupling, S::Reached, "Good"}, {F::Frequency, S::NotReachable, "0.2"}}},
    {"poor to fair", 51, 45, 47, 10, 30, 10, 30, 0, 0, "0.2", 1, "Poor", false,
     {{F::Coupling, S::Reached, "Fair"}}},
    {"twisted", 51, 30, 35, 12, 30, 10, 30, 90, 0, "1", 1, "Good", false,
     {{F::AngleOrigin, S::Reached, "55"}, {F::HorizonOrigin, S::Reached, "10"}}},
    {"low origin", 51, 32, 38, 10, 5, 10, 30, 0, 0, "1", 1, "Good", false,
     {{F::VertOrigin, S::Reached, "8"}}},
    {"high destination", 51, 30, 33, 10, 30, 10, 70, 0, 0, "1", 1, "Good", true,
     {{F::VertDest, S::Reached, "64"}}},
    {"fast lifts from low down", 51, 10, 20, 10, 25, 10, 30, 0, 0, "13", 1, "Good", false,
     // 13 lifts/min for an hour: FM 0 below 30 in, 0.34 from 30 in up.
     {{F::VertOrigin, S::Reached, "30"}, {F::Frequency, S::Reached, "12"}}},
    {"kilograms", 23, 15, 18, 15, 20, 20, 40, 30, 60, "5", 2, "Fair", true,
     {{F::AvgWgt, S::Reached, "4.6"}, {F::HorizonDest, S::NotReachable, "10"}}},
    {"too heavy for one change", 51, 60, 70, 20, 30, 20, 30, 0, 0, "1", 1, "Good", false,
     {{F::HorizonOrigin, S::NotReachable, "10"},
      {F::VertOrigin, S::NotReachable, "30"},
      {F::Frequency, S::NotReachable, "0.2"}}},
    {"only the FILI over", 51, 20, 45, 15, 30, 15, 30, 0, 0, "1", 1, "Good", false,
     // The frequency never enters the FILI.
     {{F::HorizonOrigin, S::Reached, "11"},
      {F::Frequency, S::NotReachable, "0.2"},
      {F::AvgWgt, S::NoChangeNeeded, "31.9"}}},
    {"the maximum alone passes the average", 51, 28, 30, 20, 30, 10, 30, 0, 0, "1", 1, "Good", false,
     // FIRWL 25.5, STRWL 23.97: a maximum of 25.5 lb needs an average below it.
     {{F::MaxWgt, S::Reached, "25.5", "23.9"}, {F::AvgWgt, S::Reached, "23.9"}}},
    {"lighter than 3 kg", 23, 5, 6, 25, 0, 10, 30, 90, 0, "5", 2, "Good", false,
     // STRWL about 2.7 kg: no load the standards cover keeps the STLI at 1.0.
     {{F::AvgWgt, S::NotReachable, "3"}, {F::MaxWgt, S::NotReachable, "4.4"}}},
    {"lighter than 6.6 lb", 51, 10, 12, 25, 0, 10, 30, 90, 0, "5", 2, "Good", false,
     {{F::AvgWgt, S::NotReachable, "6.6"}, {F::MaxWgt, S::NotReachable, "9.9"}}},
    // Stored before averages above the maximum were refused: the average
    // offered is no heavier than the maximum.
    // STRWL 40.29: 40.2 lb would keep the STLI at 1.0, but not below 30 lb.
    {"an average above the maximum, as stored", 51, 45, 30, 10, 30, 10, 30, 0, 0, "3", 2, "Good", false,
     {{F::AvgWgt, S::Reached, "30"}}},
    {"two factors beyond the range", 51, 20, 30, 30, 30, 10, 30, 150, 0, "1", 1, "Good", false,
     {{F::HorizonOrigin, S::NotReachable, "10"}, {F::AngleOrigin, S::NotReachable, "0"}}},
    // In centimetres, by the metric rules, in whole centimetres.
    // H 70 cm is beyond the 63 cm the equation covers (HM 0). The FILI
    // needs 23 x 25/H >= 10: H 57 gives HM 0.4386, FIRWL 10.0878, FILI
    // 0.9913; H 58 gives HM 0.431, FILI 1.0088.
    {"far reach in centimetres", 23, 8, 10, 70, 75, 25, 75, 0, 0, "1", 1, "Good", false,
     {{F::HorizonOrigin, S::Reached, "57"}, {F::VertOrigin, S::NotReachable, "75"}},
     LengthUnit::Centimetres},
    // From 20 cm up to the destination at 75 cm: VM 0.835, D 55 cm. At V 44:
    // VM 0.907, D 31 gives DM 0.9652, FIRWL 20.861 x 0.9652 = 20.1351, FILI
    // 0.9933; at V 43: VM 0.904, DM 0.9606 (9606.25, to even), FIRWL
    // 19.9728, FILI 1.0014.
    {"low origin in centimetres", 23, 18, 20, 25, 20, 25, 75, 0, 0, "1", 1, "Good", false,
     {{F::VertOrigin, S::Reached, "44"}, {F::HorizonOrigin, S::NotReachable, "25"}},
     LengthUnit::Centimetres},
    // 13 lifts/min for an hour: FM 0 below 75 cm, 0.34 from 75 cm up, so
    // the origin goes up to 75 cm.
    {"fast lifts from low down in centimetres", 23, 5, 10, 25, 60, 25, 75, 0, 0, "13", 1, "Good",
     false, {{F::VertOrigin, S::Reached, "75"}, {F::Frequency, S::Reached, "12"}},
     LengthUnit::Centimetres},
    // Under control the destination at 170 cm sets the limit (VMD 0.715, D 95
    // cm). The origin raised to 141 cm: D 29 gives DM 0.9752, the destination
    // limit 23 x 0.715 x 0.9752 = 16.0372, the FILI 16 / 16.0372 = 0.9977.
    {"high destination in centimetres", 23, 14, 16, 25, 75, 25, 170, 0, 0, "1", 1, "Fair", true,
     {{F::VertOrigin, S::Reached, "141"}, {F::VertDest, S::Reached, "145"}},
     LengthUnit::Centimetres},
};

CTask named(const char* what)
{
    for (const TaskCase& c : Cases) {
        if (std::string(c.what) == what)
            return make(c);
    }
    ADD_FAILURE() << "no case " << what;
    return {};
}

void enter(CTask& t, GuideFactor f, const QString& text)
{
    EnterAsWorksheet(t, f, text);
}

bool isWeight(GuideFactor f)
{
    return f == F::AvgWgt || f == F::MaxWgt;
}

bool isWhole(GuideFactor f)
{
    return f != F::Coupling && f != F::Frequency && !isWeight(f);
}

struct Result {
    bool computed;
    Currency stli, fili;
};

// The indices after entering `text` (and, for a maximum that comes with an
// average, that average too), by CTask's own members.
Result with(const CTask& task, GuideFactor f, const QString& text,
            const QString& average = QString())
{
    CTask t = task;
    enter(t, f, text);
    if (!average.isEmpty())
        enter(t, F::AvgWgt, average);
    try {
        return {true, t.STLI(), t.FILI()};
    } catch (const BrennockError&) {
        return {false, {}, {}};
    }
}

const Currency One = Currency::fromInteger(1);

bool enough(const GuideLine& line, const Result& r)
{
    return r.computed && (!line.aimsAtSTLI || r.stli <= One) && (!line.aimsAtFILI || r.fili <= One);
}

// The line's own proposal entered.
Result proposed(const CTask& task, const GuideLine& line)
{
    return with(task, line.factor, line.needed, line.neededAverage);
}

// One practical step past the suggestion, away from the present value.
QString stepBack(const GuideLine& line)
{
    if (isWeight(line.factor) || line.factor == F::Frequency)
        return (Currency::fromText(line.needed) + PracticalStep(line.factor)).toText();
    if (line.factor == F::Coupling)
        return line.needed == "Good" ? QStringLiteral("Fair") : QStringLiteral("Poor");
    const int needed = line.needed.toInt();
    const int step = line.factor == F::VertOrigin || line.factor == F::VertDest
                         ? (line.now.toInt() > needed ? 1 : -1)
                         : 1;
    return QString::number(needed + step);
}

// Every value worth trying for a factor, as the worksheet would hold it.
QStringList everyValue(GuideFactor f, LengthUnit unit = LengthUnit::Inches)
{
    QStringList values;
    if (f == F::Coupling)
        return {"Good", "Fair", "Poor"};
    if (f == F::Frequency) {
        values << "0" << "0.2" << "0.5";
        for (int n = 1; n <= 16; ++n)
            values << QString::number(n);
        return values;
    }
    if (isWeight(f))
        return {"0.0001", "0.5", "1", "5"};
    const int top = f == F::AngleOrigin || f == F::AngleDest ? 140
                    : unit == LengthUnit::Centimetres       ? 180
                                                            : 75;
    for (int v = 0; v <= top; ++v)
        values << QString::number(v);
    return values;
}

class GuideTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(sink.messages.empty()); }
    RecordingMessageSink sink;
    ScopedMessageSink scope{&sink};
};

class GuideCaseTest : public GuideTest, public ::testing::WithParamInterface<TaskCase> {};

}  // namespace

TEST_P(GuideCaseTest, EveryLineKeepsItsPromise)
{
    const CTask task = make(GetParam());
    const RedesignGuide guide = GuideFor(task);
    EXPECT_EQ(guide.stli, task.STLI());
    EXPECT_EQ(guide.fili, task.FILI());
    EXPECT_FALSE(guide.tableFailed);
    ASSERT_EQ(guide.lines.size(), 10u);

    for (std::size_t i = 0; i < guide.lines.size(); ++i) {
        const GuideLine& line = guide.lines[i];
        SCOPED_TRACE(line.key.toStdString() + " " + GuideStatusKey(line.status).toStdString() +
                     " now " + line.now.toStdString() + " needed " + line.needed.toStdString());
        EXPECT_EQ(static_cast<std::size_t>(line.factor), i);
        EXPECT_FALSE(line.sentence.isEmpty());
        const Result present = with(task, line.factor, line.now);
        EXPECT_EQ(present.stli, guide.stli) << "the present value reads back as it is";

        if (line.factor != F::Coupling && !line.needed.isEmpty() && line.needed != line.now) {
            const Currency v = Currency::fromText(line.needed);
            EXPECT_EQ(RoundTowardSafeSide(line.factor, v, task.lengthUnit()), v)
                << "off its practical step";
        }
        if (!line.neededAverage.isEmpty()) {
            EXPECT_EQ(line.factor, F::MaxWgt);
            EXPECT_LE(Currency::fromText(line.neededAverage), Currency::fromText(line.needed));
            EXPECT_GT(Currency::fromSingle(task.AvgWgt()), Currency::fromText(line.needed))
                << "an average only where the maximum alone would pass it";
        }
        if (isWeight(line.factor) && !line.needed.isEmpty()) {
            const Currency v = Currency::fromText(line.needed);
            if (line.factor == F::AvgWgt) {
                EXPECT_LE(v, Currency::fromSingle(task.MaxWgt())) << "an average above the maximum";
            } else if (line.neededAverage.isEmpty() && line.status != S::NotReachable) {
                EXPECT_GE(v, Currency::fromSingle(task.AvgWgt())) << "a maximum below the average";
            }
            if (line.status == S::Reached) {
                EXPECT_GE(v, LeastLoad(task)) << "a load the standards do not cover";
            }
            const Result r = proposed(task, line);
            EXPECT_EQ(r.stli, line.stli) << "the indices at the value named";
            EXPECT_EQ(r.fili, line.fili) << "the indices at the value named";
        }

        switch (line.status) {
        case S::Reached: {
            const Result r = proposed(task, line);
            EXPECT_EQ(r.stli, line.stli);
            EXPECT_EQ(r.fili, line.fili);
            EXPECT_TRUE(enough(line, r));
            // One step further is too much, unless the maximum weight bounds
            // the average.
            if (!(line.factor == F::AvgWgt
                  && Currency::fromText(line.needed)
                         == RoundTowardSafeSide(F::AvgWgt, Currency::fromSingle(task.MaxWgt())))) {
                EXPECT_FALSE(enough(line, with(task, line.factor, stepBack(line), line.neededAverage)))
                    << "one step further: " << stepBack(line).toStdString();
            }
            if (isWhole(line.factor)) {
                // Nothing nearer the present value is enough.
                const int now = line.now.toInt();
                const int distance = std::abs(line.needed.toInt() - now);
                for (const QString& v : everyValue(line.factor, task.lengthUnit())) {
                    if (std::abs(v.toInt() - now) < distance) {
                        EXPECT_FALSE(enough(line, with(task, line.factor, v))) << v.toStdString();
                    }
                }
            }
            EXPECT_TRUE(line.sentence.contains(line.needed + " " + line.unit) ||
                        line.sentence.contains(line.needed + line.unit))
                << line.sentence.toStdString();
            EXPECT_TRUE(line.sentence.contains((line.aimsAtSTLI && guide.stli > One ? line.stli
                                                                                    : line.fili)
                                                   .toText()))
                << line.sentence.toStdString();
            break;
        }
        case S::NotReachable:
            if (!line.needed.isEmpty()) {
                const Result r = with(task, line.factor, line.needed);
                EXPECT_EQ(r.stli, line.stli);
                EXPECT_EQ(r.fili, line.fili);
            }
            if (isWeight(line.factor)) {
                // Not alone: no load from the least the standards cover up is
                // enough, or the maximum that is would fall below the average.
                if (line.factor == F::MaxWgt && !line.needed.isEmpty()
                    && Currency::fromText(line.needed) < Currency::fromSingle(task.AvgWgt())) {
                    EXPECT_TRUE(enough(line, with(task, line.factor, line.needed)));
                    break;
                }
                for (const QString& v : {LeastLoad(task).toText(), line.now}) {
                    EXPECT_FALSE(enough(line, with(task, line.factor, v))) << v.toStdString();
                }
                break;
            }
            for (const QString& v : everyValue(line.factor, task.lengthUnit())) {
                EXPECT_FALSE(enough(line, with(task, line.factor, v))) << v.toStdString();
            }
            break;
        case S::NoChangeNeeded:
            EXPECT_TRUE(enough(line, present));
            if (isWeight(line.factor) && !line.needed.isEmpty()) {
                // The headroom is exact too, unless the maximum weight, or
                // the load lifted now, sets it.
                EXPECT_TRUE(enough(line, proposed(task, line)));
                const bool bounded = line.needed == line.now
                                     || (line.factor == F::AvgWgt
                                         && line.needed == SingleToText(task.MaxWgt()));
                if (!bounded) {
                    EXPECT_FALSE(enough(line, with(task, line.factor, stepBack(line))));
                }
            }
            break;
        case S::NoEffect:
            EXPECT_FALSE(task.DestControl());
            for (const char* v : {"0", "40", "150"}) {
                const Result r = with(task, line.factor, QString::fromLatin1(v));
                EXPECT_EQ(r.stli, guide.stli) << v;
                EXPECT_EQ(r.fili, guide.fili) << v;
            }
            break;
        }
    }

    for (const Expect& e : GetParam().expect) {
        const GuideLine& line = guide.lines[static_cast<std::size_t>(e.factor)];
        EXPECT_EQ(GuideStatusKey(line.status), GuideStatusKey(e.status)) << line.key.toStdString();
        EXPECT_EQ(line.needed, QString::fromLatin1(e.needed)) << line.key.toStdString();
        EXPECT_EQ(line.neededAverage, QString::fromLatin1(e.average)) << line.key.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Tasks, GuideCaseTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TaskCase>& info) {
                             std::string s = info.param.what;
                             for (char& c : s) {
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return s;
                         });

TEST_F(GuideTest, SentencesNameTheValuesAndTheIndex)
{
    const RedesignGuide destination = GuideFor(named("destination under control"));
    EXPECT_EQ(destination.lines[static_cast<int>(F::HorizonDest)].sentence,
              "Even at H = 10 in at the destination the FILI stays 1.0681.");
    EXPECT_EQ(destination.lines[static_cast<int>(F::HorizonOrigin)].sentence,
              "Even at H = 10 in at the origin (as now) the STLI stays 2.0229 and the FILI 2.6703.");
    const RedesignGuide twisted = GuideFor(named("twisted"));
    EXPECT_EQ(twisted.lines[static_cast<int>(F::AngleOrigin)].sentence,
              "Cut the turn at the origin to 55° (now 90°): the STLI becomes 0.9114 and the FILI "
              "0.9995.");
    const RedesignGuide kg = GuideFor(named("kilograms"));
    EXPECT_EQ(kg.lines[static_cast<int>(F::AvgWgt)].sentence,
              "Lift at most 4.6 kg on average (now 15 kg): the STLI becomes 0.9802.");
    EXPECT_EQ(kg.lines[static_cast<int>(F::AvgWgt)].unit, "kg");
}

// An index from a zero weight limit is no measure: no sentence quotes it.
TEST_F(GuideTest, AZeroLimitIndexIsNeverQuoted)
{
    const CTask far = named("far reach");
    ASSERT_EQ(far.STLI(), Currency::fromInteger(20) * Currency::fromCount(10000000LL * 10000));
    const RedesignGuide guide = GuideFor(far);
    for (const GuideLine& line : guide.lines) {
        EXPECT_FALSE(line.sentence.contains(QStringLiteral("200000000"))) << line.sentence.toStdString();
        EXPECT_FALSE(line.sentence.contains(QStringLiteral("300000000"))) << line.sentence.toStdString();
    }
    const GuideLine& v = guide.lines[static_cast<int>(F::VertOrigin)];
    EXPECT_TRUE(v.stliOutside && v.filiOutside);
    EXPECT_EQ(v.sentence, "Even at V = 30 in at the origin (as now) the STLI and the FILI stay "
                          "outside the equation's range.");
    EXPECT_FALSE(guide.lines[static_cast<int>(F::HorizonOrigin)].stliOutside);
}

// A task in centimetres is told in centimetres, with the metric rules' values.
TEST_F(GuideTest, MetricSentencesNameCentimetres)
{
    const RedesignGuide far = GuideFor(named("far reach in centimetres"));
    const GuideLine& h = far.lines[static_cast<int>(F::HorizonOrigin)];
    EXPECT_EQ(h.unit, "cm");
    EXPECT_EQ(h.sentence, "Bring the load to 57 cm out at the origin (now 70 cm): the STLI becomes "
                          "0.8437 and the FILI 0.9913.");
    EXPECT_EQ(far.lines[static_cast<int>(F::VertOrigin)].sentence,
              "Even at V = 75 cm at the origin (as now) the STLI and the FILI stay outside the "
              "equation's range.");
    EXPECT_EQ(far.lines[static_cast<int>(F::AvgWgt)].unit, "kg");
}

// Heights go toward knuckle height: 30 in, or 75 cm for a task in centimetres.
TEST(PracticalStep, HeightsInCentimetresRoundTowardSeventyFive)
{
    const struct {
        GuideFactor factor;
        const char* value;
        const char* inches;
        const char* centimetres;
    } cases[] = {
        {F::VertOrigin, "31.5", "31", "32"},   {F::VertDest, "74.5", "74", "75"},
        {F::VertOrigin, "75.5", "75", "75"},   {F::VertDest, "100.7", "100", "100"},
        {F::VertOrigin, "29.5", "30", "30"},   {F::HorizonOrigin, "30.9", "30", "30"},
    };
    for (const auto& c : cases) {
        const Currency v = Currency::fromText(QString::fromLatin1(c.value));
        EXPECT_EQ(RoundTowardSafeSide(c.factor, v, LengthUnit::Inches).toText(), c.inches) << c.value;
        EXPECT_EQ(RoundTowardSafeSide(c.factor, v, LengthUnit::Centimetres).toText(), c.centimetres)
            << c.value;
    }
}

TEST(PracticalStep, RoundsTowardTheSafeSide)
{
    const struct {
        GuideFactor factor;
        const char* value;
        const char* rounded;
    } cases[] = {
        {F::AvgWgt, "17.4369", "17.4"},     {F::MaxWgt, "25.3999", "25.3"},
        {F::MaxWgt, "25.3", "25.3"},        {F::AvgWgt, "0.0999", "0"},
        {F::HorizonOrigin, "14.9", "14"},   {F::HorizonDest, "10", "10"},
        {F::VertOrigin, "24.2", "25"},      {F::VertDest, "41.7", "41"},
        {F::VertOrigin, "29.5", "30"},      {F::VertDest, "30.5", "30"},
        {F::AngleOrigin, "44.9", "44"},     {F::AngleDest, "0.5", "0"},
        {F::Frequency, "2.1999", "2.1"},    {F::Frequency, "0.2", "0.2"},
        {F::Coupling, "1.5", "1.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundTowardSafeSide(c.factor, Currency::fromText(QString::fromLatin1(c.value))).toText(),
                  QString::fromLatin1(c.rounded))
            << static_cast<int>(c.factor) << " " << c.value;
    }
}

TEST_F(GuideTest, WithinLimits)
{
    EXPECT_TRUE(GuideFor(named("destination, no control")).withinLimits());
    EXPECT_FALSE(GuideFor(named("destination under control")).withinLimits());
    EXPECT_FALSE(GuideFor(named("only the FILI over")).withinLimits());  // the FILI alone is over
}

// The guide fails where "Calculate Task" fails, and nowhere else: a value
// tried that overflows the calculation only counts as not enough.
TEST_F(GuideTest, FailsOnlyWhereTheTaskItselfFails)
{
    CTask broken = named("destination under control");
    broken.setVertOrigin(-32739);  // V - 30 leaves the 16-bit range
    EXPECT_EQ(failureNumber([&] { GuideFor(broken); }), ErrorNumber::Overflow);

    // The vertical travel overflows for every origin height above 30 in.
    CTask edge = named("too heavy for one change");
    edge.setVertOrigin(0);
    edge.setVertDest(-32738);
    ASSERT_EQ(failureNumber([&] { edge.STLI(); }), 0);
    RedesignGuide guide;
    ASSERT_EQ(failureNumber([&] { guide = GuideFor(edge); }), 0);
    const GuideLine& v = guide.lines[static_cast<int>(F::VertOrigin)];
    EXPECT_EQ(GuideStatusKey(v.status), "NotReachable");
    EXPECT_LE(v.needed.toInt(), 30);
}
