// A task in centimetres: the metric form of the equation, worked by hand.

#include "calc_test_support.h"
#include "error.h"
#include "frequency_multiplier.h"
#include "length_unit.h"
#include "message_sink.h"
#include "task.h"

#include <gtest/gtest.h>

namespace {

class MetricTaskTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(sink.messages.empty()); }
    RecordingMessageSink sink;
    ScopedMessageSink scope{&sink};
};

CTask metricTask()
{
    CTask t;
    t.setLengthUnit(LengthUnit::Centimetres);
    t.setLC(23);
    return t;
}

// The metric rules, each value worked out by hand and rounded to four
// decimals (halves to even; none of these is a half):
//
//   HM = 1 up to 25 cm; 25 / H from 26 to 63 cm; 0 above 63 cm
//     H 25: 1                        H 26: 25/26 = 0.961538.. -> 0.9615
//     H 63: 25/63 = 0.396825.. -> 0.3968   H 64: 0
//   VM = 1 - 0.003 x |V - 75| up to 175 cm; 0 above
//     V 0: 1 - 0.225 = 0.775         V 74: 1 - 0.003 = 0.997
//     V 75: 1                        V 175: 1 - 0.3 = 0.7      V 176: 0
//   CM, Fair coupling: 0.95 with the hands below 75 cm, 1 from 75 cm
//     V 0, 74: 0.95                  V 75, 175, 176: 1
//   FM column: V below 75 cm reads the column of V < 30 in, from 75 cm the
//   other. At 13 lifts/min for at most 1 hour the published table gives
//   0 for the low column and 0.34 for the high one:
//     V 0, 74: 0                     V 75, 175, 176: 0.34
//   DM = 1 below 25 cm; 0.82 + 4.5 / D from 25 to 175 cm; 0 above
//     D 24: 1                        D 25: 0.82 + 0.18 = 1
//     D 175: 0.82 + 0.025714.. = 0.845714.. -> 0.8457        D 176: 0
TEST_F(MetricTaskTest, HorizontalMultiplierAtTheEdges)
{
    const struct {
        int16_t h;
        int64_t hm;
    } cases[] = {{0, 10000}, {25, 10000}, {26, 9615}, {40, 6250}, {63, 3968}, {64, 0}};
    for (const auto& c : cases) {
        CTask t = metricTask();
        t.setHorizonOrigin(c.h);
        t.setHorizonDest(c.h);
        EXPECT_EQ(t.HMO().count(), c.hm) << "H " << c.h << " cm";
        EXPECT_EQ(t.HMD().count(), c.hm) << "H " << c.h << " cm";
    }
}

TEST_F(MetricTaskTest, VerticalLocationAtTheEdgesForVmFairCouplingAndTheTableColumn)
{
    const struct {
        int16_t v;
        int64_t vm, fairCm, fm;
    } cases[] = {{0, 7750, 9500, 0},       {74, 9970, 9500, 0},    {75, 10000, 10000, 3400},
                 {175, 7000, 10000, 3400}, {176, 0, 10000, 3400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "V " << c.v << " cm");
        CTask t = metricTask();
        t.setCoupling(QStringLiteral("Fair"));
        t.setFrequency(Currency::fromInteger(13));
        t.setDuration(1);
        t.setVertOrigin(c.v);
        t.setVertDest(c.v);
        EXPECT_EQ(t.VMO().count(), c.vm);
        EXPECT_EQ(t.VMD().count(), c.vm);
        EXPECT_EQ(t.CMO().count(), c.fairCm);
        EXPECT_EQ(t.CMD().count(), c.fairCm);
        EXPECT_EQ(t.CM().count(), c.fairCm);
        EXPECT_EQ(t.FM().count(), c.fm);
        EXPECT_EQ(FrequencyColumn(1, c.v, LengthUnit::Centimetres), c.v >= 75 ? 1 : 0);
    }
}

TEST_F(MetricTaskTest, DistanceMultiplierAtTheEdges)
{
    const struct {
        int16_t origin, dest;
        int64_t dm;
    } cases[] = {{50, 74, 10000}, {50, 75, 10000}, {0, 175, 8457}, {0, 176, 0},
                 {75, 75, 10000}, {0, 40, 9325}};
    for (const auto& c : cases) {
        CTask t = metricTask();
        t.setVertOrigin(c.origin);
        t.setVertDest(c.dest);
        EXPECT_EQ(t.DM().count(), c.dm) << c.origin << " -> " << c.dest << " cm";
        t.setVertOrigin(c.dest);
        t.setVertDest(c.origin);
        EXPECT_EQ(t.DM().count(), c.dm) << c.dest << " -> " << c.origin << " cm";
    }
}

// The products in the order and with the roundings of the inch form:
//   HMO 25/40 = 0.625, VMO 1 - 0.003 x 25 = 0.925, DM 0.82 + 4.5/50 = 0.91,
//   AMO 1 - 0.0032 x 30 = 0.904, CMO Fair below 75 cm = 0.95
//   23 x 0.625 = 14.375; x 0.925 = 13.296875 -> 13.2969; x 0.91 = 12.100179
//   -> 12.1002; x 0.904 = 10.9385808 -> 10.9386; x 0.95 = 10.39167 -> 10.3917
//   FILI 12 / 10.3917 = 1.15476.. -> 1.1548
//   FM 1 lift/min, 1 hour, V 50 < 75: 0.94; STRWL 10.3917 x 0.94 = 9.768198
//   -> 9.7682; STLI 10 / 9.7682 = 1.02373.. -> 1.0237
TEST_F(MetricTaskTest, ProductsRoundInTheirOrder)
{
    CTask t = metricTask();
    t.setHorizonOrigin(40);
    t.setHorizonDest(40);
    t.setVertOrigin(50);
    t.setVertDest(100);
    t.setAngleOrigin(30);
    t.setCoupling(QStringLiteral("Fair"));
    t.setMaxWgt(12);
    t.setAvgWgt(10);
    t.setFrequency(Currency::fromInteger(1));
    t.setDuration(1);
    EXPECT_EQ(t.HMO().count(), 6250);
    EXPECT_EQ(t.VMO().count(), 9250);
    EXPECT_EQ(t.VMD().count(), 9250);
    EXPECT_EQ(t.DM().count(), 9100);
    EXPECT_EQ(t.AMO().count(), 9040);
    EXPECT_EQ(t.CMO().count(), 9500);
    EXPECT_EQ(t.CMD().count(), 10000);
    EXPECT_EQ(t.FM().count(), 9400);
    EXPECT_EQ(t.FIRWL().count(), 103917);
    EXPECT_EQ(t.FILI().count(), 11548);
    EXPECT_EQ(t.STRWL().count(), 97682);
    EXPECT_EQ(t.STLI().count(), 10237);
}

// The same numbers in inches are another lift: each form is its own, and a
// task keeps the form it is given.
TEST_F(MetricTaskTest, TheUnitChoosesTheForm)
{
    CTask t;
    t.setLC(23);
    t.setHorizonOrigin(25);
    t.setVertOrigin(30);
    t.setVertDest(30);
    t.setCoupling(QStringLiteral("Fair"));
    EXPECT_EQ(t.lengthUnit(), LengthUnit::Inches);  // a new task is in inches
    EXPECT_EQ(t.HMO().count(), 4000);
    EXPECT_EQ(t.VMO().count(), 10000);
    EXPECT_EQ(t.CMO().count(), 10000);
    t.setLengthUnit(LengthUnit::Centimetres);
    EXPECT_EQ(t.HMO().count(), 10000);
    EXPECT_EQ(t.VMO().count(), 8650);  // 1 - 0.003 x 45
    EXPECT_EQ(t.CMO().count(), 9500);
    t.setLengthUnit(LengthUnit::Inches);
    EXPECT_EQ(t.HMO().count(), 4000);
}

// Pounds with centimetres is no form of the equation: the multipliers are
// the metric ones, but no weight limit or index is made up from them.
TEST_F(MetricTaskTest, CentimetresWithoutTheKilogramConstantFailRatherThanCompute)
{
    for (int16_t lc : {int16_t{51}, int16_t{0}}) {
        SCOPED_TRACE(testing::Message() << "LC " << lc);
        CTask t = metricTask();
        t.setLC(lc);
        t.setMaxWgt(20);
        t.setAvgWgt(10);
        EXPECT_EQ(t.HMO().count(), 10000);
        EXPECT_EQ(t.VMO().count(), 7750);
        for (Currency (CTask::*member)() const :
             {&CTask::FIRWL, &CTask::STRWL, &CTask::FILI, &CTask::STLI})
            EXPECT_EQ(failureNumber([&] { (t.*member)(); }), ErrorNumber::InvalidArgument);
    }
    CTask pounds;
    pounds.setLC(51);
    EXPECT_EQ(failureNumber([&] { pounds.STLI(); }), 0);
    try {
        CTask t = metricTask();
        t.setLC(51);
        t.FIRWL();
        ADD_FAILURE() << "no failure";
    } catch (const BrennockError& e) {
        EXPECT_EQ(e.description(), "hand locations in centimetres go with kilograms (load "
                                   "constant 23), not with load constant 51 (pounds)");
    }
}

TEST(LengthUnit, KeysReadInAnyLetterCaseAndNothingElse)
{
    EXPECT_EQ(LengthUnitKey(LengthUnit::Inches), "in");
    EXPECT_EQ(LengthUnitKey(LengthUnit::Centimetres), "cm");
    EXPECT_EQ(LengthUnitFromKey(" CM "), LengthUnit::Centimetres);
    EXPECT_EQ(LengthUnitFromKey("In"), LengthUnit::Inches);
    for (const char* other : {"", "mm", "inch", "centimetres", "c m"})
        EXPECT_EQ(LengthUnitFromKey(QString::fromLatin1(other)), std::nullopt) << other;
    EXPECT_EQ(LengthText(50, LengthUnit::Centimetres), "50 cm");
}

}  // namespace
