/*
 * Pins the results of CTask's multipliers, weight limits and lifting indices to the last
 * ten-thousandth, from single factors up to whole tasks. A test sets the inputs, then calls the
 * calculating methods, which work from the current inputs at each call. The multipliers feed
 * FIRWL, FIRWL and FM feed STRWL, and the two weights are divided by these limits to give FILI and
 * STLI. Expected values are Currency counts, so 8800 means 0.88. The fixture records messages
 * during a test and expects none at its end, even where a calculation fails with an overflow.
 */
#include "calc_test_support.h"
#include "error.h"
#include "message_sink.h"
#include "task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Table lookups go to the generated FMMult.dat beside the test program; any
// message from them would mean the table was not found.
class TaskTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(sink.messages.empty()); }
    // The order of these two members matters: scope takes the address of sink, so sink must be
    // built first and destroyed last.
    RecordingMessageSink sink;
    ScopedMessageSink scope{&sink};
};

// One input and the multiplier expected from it, as a count of ten-thousandths.
struct OneVariableCase {
    int16_t value;
    int64_t count;
};

TEST_F(TaskTest, HorizontalMultiplier)
{
    // The multiplier is 10 / H, rounded: 10 / 11 gives 0.9091. It stays at 1 for 10 or less,
    // negative values included, and drops to 0 above 25.
    const OneVariableCase cases[] = {{0, 10000},  {10, 10000}, {11, 9091}, {16, 6250},
                                     {25, 4000},  {26, 0},     {-5, 10000}, {32767, 0}};
    for (const auto& c : cases) {
        CTask t;
        // The same value goes to both ends, so one row checks the origin and the destination
        // method.
        t.setHorizonOrigin(c.value);
        t.setHorizonDest(c.value);
        EXPECT_EQ(t.HMO().count(), c.count) << c.value;
        EXPECT_EQ(t.HMD().count(), c.count) << c.value;
    }
}

TEST_F(TaskTest, VerticalMultiplier)
{
    // The multiplier is 1 - 0.0075 x |V - 30|, and 0 above 70. Nothing bounds it below: -100 gives
    // 0.025, and -32738 gives 1 - 245.76 = -244.76.
    const OneVariableCase cases[] = {{30, 10000}, {29, 9925}, {31, 9925},  {0, 7750},
                                     {70, 7000},  {71, 0},    {-100, 250}, {32767, 0},
                                     // V - 30 is -32768 exactly: still a 16-bit value
                                     {-32738, -2447600}};
    for (const auto& c : cases) {
        CTask t;
        t.setVertOrigin(c.value);
        t.setVertDest(c.value);
        EXPECT_EQ(t.VMO().count(), c.count) << c.value;
        EXPECT_EQ(t.VMD().count(), c.count) << c.value;
    }
}

TEST_F(TaskTest, VerticalDifferenceBeyondSixteenBitsOverflows)
{
    CTask t;
    t.setVertOrigin(-32739);  // V - 30 = -32769
    // The difference is worked out in 16 bits, so one step further down fails instead of wrapping.
    // The failure passes through FIRWL, while VMD, whose own height is still 0, gives its normal
    // 0.775.
    EXPECT_EQ(failureNumber([&] { t.VMO(); }), ErrorNumber::Overflow);
    EXPECT_EQ(failureNumber([&] { t.FIRWL(); }), ErrorNumber::Overflow);
    EXPECT_EQ(t.VMD().count(), 7750);
}

TEST_F(TaskTest, DistanceMultiplier)
{
    // The multiplier is 0.82 + 1.8 / D for a travel D, and 1 for 10 or less. A travel of 30 gives
    // 0.82 + 0.06 = 0.88; one of 32767 gives 0.820055, rounded to 0.8201.
    const struct {
        int16_t origin, dest;
        int64_t count;
    } cases[] = {{20, 29, 10000}, {20, 30, 10000}, {0, 30, 8800},
                 {0, 32, 8762},  // 0.87625 exactly halfway: to the even 8762
                 {0, 70, 8457},  {30, 30, 10000}, {-5, 4, 10000},
                 // no upper limit on the travel
                 {0, 100, 8380}, {0, 32767, 8201}, {-32768, -1, 8201}};
    for (const auto& c : cases) {
        CTask t;
        t.setVertOrigin(c.origin);
        t.setVertDest(c.dest);
        EXPECT_EQ(t.DM().count(), c.count) << c.origin << " -> " << c.dest;
        // Lowering must give the same value as lifting over the same distance. The task can be
        // reused because the new heights take effect at the next call.
        t.setVertOrigin(c.dest);
        t.setVertDest(c.origin);
        EXPECT_EQ(t.DM().count(), c.count) << c.dest << " -> " << c.origin;
    }
}

TEST_F(TaskTest, DistanceBeyondSixteenBitsOverflows)
{
    const struct {
        int16_t origin, dest;
    } cases[] = {{-32768, 1}, {1, -32768}, {32767, -2}, {-2, 32767}};
    // The heights in these pairs are 32769 apart, which fits in 16 bits with neither sign, so both
    // directions must fail.
    for (const auto& c : cases) {
        CTask t;
        t.setVertOrigin(c.origin);
        t.setVertDest(c.dest);
        EXPECT_EQ(failureNumber([&] { t.DM(); }), ErrorNumber::Overflow)
            << c.origin << " -> " << c.dest;
    }
}

TEST_F(TaskTest, AsymmetricMultiplier)
{
    // The multiplier is 1 - 0.0032 x A up to 135, then 0: 45 gives 1 - 0.144 = 0.856. A negative
    // angle is not clamped, so -10 gives more than 1.
    const OneVariableCase cases[] = {{0, 10000}, {45, 8560}, {90, 7120},
                                     {135, 5680}, {136, 0},  {-10, 10320}};
    for (const auto& c : cases) {
        CTask t;
        t.setAngleOrigin(c.value);
        t.setAngleDest(c.value);
        EXPECT_EQ(t.AMO().count(), c.count) << c.value;
        EXPECT_EQ(t.AMD().count(), c.count) << c.value;
    }
}

TEST_F(TaskTest, CouplingMultiplier)
{
    // "Fair" costs 0.05 only below a height of 30, "Poor" costs 0.10 on both sides of it, and CM
    // is the smaller of the two ends. The text must match exactly: another case or a trailing
    // space counts as no penalty.
    const struct {
        const char* coupling;
        int16_t origin, dest;
        int64_t cmo, cmd, cm;
    } cases[] = {{"Fair", 29, 30, 9500, 10000, 9500}, {"Fair", 30, 29, 10000, 9500, 9500},
                 {"Fair", 40, 50, 10000, 10000, 10000}, {"Poor", 29, 30, 9000, 9000, 9000},
                 {"Good", 10, 10, 10000, 10000, 10000}, {"fair", 29, 30, 10000, 10000, 10000},
                 {"", 29, 30, 10000, 10000, 10000},     {"Fair ", 10, 10, 10000, 10000, 10000},
                 {"POOR", 10, 10, 10000, 10000, 10000}};
    for (const auto& c : cases) {
        CTask t;
        t.setCoupling(QString::fromLatin1(c.coupling));
        t.setVertOrigin(c.origin);
        t.setVertDest(c.dest);
        EXPECT_EQ(t.Coupling(), QString::fromLatin1(c.coupling));
        EXPECT_EQ(t.CMO().count(), c.cmo) << c.coupling;
        EXPECT_EQ(t.CMD().count(), c.cmd) << c.coupling;
        EXPECT_EQ(t.CM().count(), c.cm) << c.coupling;
    }
}

// Each product is rounded before the next factor: one rounding of the exact
// product, or the factors in reverse order, would give 33.8784.
TEST_F(TaskTest, ProductsRoundInTheirOrder)
{
    CTask t;
    t.setLC(51);
    t.setHorizonOrigin(10);
    t.setVertOrigin(10);
    t.setVertDest(30);
    t.setAngleOrigin(30);
    t.setCoupling(QStringLiteral("Fair"));
    EXPECT_EQ(t.HMO().count(), 10000);
    EXPECT_EQ(t.VMO().count(), 8500);
    EXPECT_EQ(t.DM().count(), 9100);
    EXPECT_EQ(t.AMO().count(), 9040);
    EXPECT_EQ(t.CMO().count(), 9500);
    // Step by step: 51 x 1 x 0.85 = 43.35, x 0.91 = 39.4485, x 0.904 = 35.661444, kept as 35.6614,
    // and x 0.95 = 33.87833, kept as 33.8783. Without the rounding to 35.6614 the last digit would
    // be 4.
    EXPECT_EQ(t.FIRWL().count(), 338783);
    // Here LC comes last, so the rounding errors of the small factors are multiplied by 51.
    const Currency reversed =
        (((C(9500) * C(9040)) * C(9100)) * C(8500)) * C(10000) * int16_t{51};
    EXPECT_NE(reversed.count(), 338783);
}

// FM 0.88 is record 5 (3 lifts/min), column 1 (at most 1 hour, V >= 30).
CTask destinationTask(bool destControl)
{
    // The destination is the harder end: farther out, higher and turned by 90 degrees. Its limit
    // is 11.2349 against 46.41 at the origin, so the flag alone decides which one a test sees.
    CTask t;
    t.setLC(51);
    t.setHorizonOrigin(10);
    t.setHorizonDest(25);
    t.setVertOrigin(30);
    t.setVertDest(50);
    t.setAngleOrigin(0);
    t.setAngleDest(90);
    t.setCoupling(QStringLiteral("Good"));
    t.setMaxWgt(30);
    t.setAvgWgt(20);
    t.setFrequency(Currency::fromInteger(3));
    t.setDuration(1);
    t.setDestControl(destControl);
    return t;
}

TEST_F(TaskTest, DestinationControlTakesTheSmallerLimit)
{
    const struct {
        bool destControl;
        // With control, STRWL is 11.2349 x 0.88 = 9.8867 and STLI is 20 / 9.8867 = 2.0229. FILI
        // uses the maximum weight and leaves FM out: 30 / 11.2349 = 2.6703.
        int64_t firwl, strwl, fili, stli;
    } cases[] = {{false, 464100, 408408, 6464, 4897}, {true, 112349, 98867, 26703, 20229}};
    for (const auto& c : cases) {
        const CTask t = destinationTask(c.destControl);
        EXPECT_EQ(t.FM().count(), 8800);
        EXPECT_EQ(t.FIRWL().count(), c.firwl) << c.destControl;
        EXPECT_EQ(t.STRWL().count(), c.strwl) << c.destControl;
        EXPECT_EQ(t.FILI().count(), c.fili) << c.destControl;
        EXPECT_EQ(t.STLI().count(), c.stli) << c.destControl;
    }
}

TEST_F(TaskTest, DestinationFailureFailsTheLimitEvenWithoutControl)
{
    CTask t = destinationTask(false);
    t.setVertDest(-32768);  // VertDest - 30 leaves the 16-bit range
    EXPECT_EQ(failureNumber([&] { t.FIRWL(); }), ErrorNumber::Overflow);
}

TEST_F(TaskTest, ZeroLimitGivesAVeryLargeIndex)
{
    CTask t;
    t.setLC(51);
    // One past the reach of 25 makes HMO 0, and both limits with it. The indices then divide by
    // 0.0000001, which gives the weight times 10,000,000.
    t.setHorizonOrigin(26);
    t.setMaxWgt(30);
    t.setAvgWgt(20);
    EXPECT_EQ(t.FIRWL(), Currency());
    EXPECT_EQ(t.STRWL(), Currency());
    EXPECT_EQ(t.FILI().count(), 300000000LL * 10000);
    EXPECT_EQ(t.STLI().count(), 200000000LL * 10000);

    // Beyond 92,233,720 the index leaves the Currency range.
    t.setMaxWgt(92233728.0f);  // the float after 92233720
    // 92233728 x 10,000,000 is 922,337,280,000,000, above the Currency maximum of about
    // 922,337,203,685,477.58.
    EXPECT_EQ(failureNumber([&] { t.FILI(); }), ErrorNumber::Overflow);
}

TEST_F(TaskTest, ZeroFrequencyMultiplierGivesAVeryLargeSingleTaskIndex)
{
    CTask t = destinationTask(false);
    t.setFrequency(Currency::fromInteger(16));  // above 15 lifts/min: 0 everywhere
    EXPECT_EQ(t.FM(), Currency());
    EXPECT_EQ(t.STRWL(), Currency());
    EXPECT_EQ(t.STLI().count(), 200000000LL * 10000);
    // FIRWL has no frequency factor, so FILI keeps its ordinary value of 30 / 46.41.
    EXPECT_EQ(t.FILI().count(), 6464);
}

TEST_F(TaskTest, NewTask)
{
    const CTask t;
    EXPECT_EQ(t.Name(), QString());
    EXPECT_EQ(t.Coupling(), QString());
    EXPECT_EQ(t.LC(), 0);
    EXPECT_EQ(t.MaxWgt(), 0.0f);
    EXPECT_EQ(t.AvgWgt(), 0.0f);
    EXPECT_EQ(t.Frequency(), Currency());
    EXPECT_EQ(t.Duration(), 0.0f);
    EXPECT_FALSE(t.DestControl());

    // The distances start at 0, which is within reach horizontally but 30 below the best height: 1
    // - 0.0075 x 30 = 0.775.
    EXPECT_EQ(t.HMO().count(), 10000);
    EXPECT_EQ(t.VMO().count(), 7750);
    EXPECT_EQ(t.DM().count(), 10000);
    EXPECT_EQ(t.AMO().count(), 10000);
    EXPECT_EQ(t.CM().count(), 10000);
    EXPECT_EQ(t.FM().count(), 10000);  // record 1, column 0
    EXPECT_EQ(t.FIRWL(), Currency());
    EXPECT_EQ(t.STRWL(), Currency());
    // LC is 0, so the limits are 0 too, but so are the weights: 0 over the tiny divisor stays 0
    // and does not fail.
    EXPECT_EQ(t.FILI(), Currency());
    EXPECT_EQ(t.STLI(), Currency());
}

// Nothing is cached: changing the vertical origin changes exactly the values
// that depend on it, at their next evaluation.
TEST_F(TaskTest, ChangingTheVerticalOriginChangesOnlyItsDependants)
{
    CTask t;
    t.setLC(51);
    t.setHorizonOrigin(15);
    t.setHorizonDest(20);
    t.setVertOrigin(10);
    // The destination stays at 30, where "Fair" has no penalty, so CM follows the origin alone:
    // 0.95 before the change, 1 after it.
    t.setVertDest(30);
    t.setAngleOrigin(20);
    t.setAngleDest(40);
    t.setCoupling(QStringLiteral("Fair"));
    // FM depends on whether the origin is below 30. This frequency and duration need a table
    // record whose two columns differ; with equal columns FM would not change and its row below
    // would fail.
    t.setFrequency(Currency::fromInteger(11));
    t.setDuration(2);
    t.setMaxWgt(25);
    t.setAvgWgt(15);

    using Member = Currency (CTask::*)() const;
    // Pointers to members let one loop call the methods by name. The flag works both ways: a value
    // that should change must differ, and the others must stay identical.
    const struct {
        const char* name;
        Member member;
        bool changes;
    } members[] = {{"HMO", &CTask::HMO, false},  {"HMD", &CTask::HMD, false},
                   {"VMO", &CTask::VMO, true},   {"VMD", &CTask::VMD, false},
                   {"DM", &CTask::DM, true},     {"AMO", &CTask::AMO, false},
                   {"AMD", &CTask::AMD, false},  {"CMO", &CTask::CMO, true},
                   {"CMD", &CTask::CMD, false},  {"CM", &CTask::CM, true},
                   {"FM", &CTask::FM, true},     {"FIRWL", &CTask::FIRWL, true},
                   {"STRWL", &CTask::STRWL, true}, {"FILI", &CTask::FILI, true},
                   {"STLI", &CTask::STLI, true}};
    // Filled in the order of members, so index i below pairs a method with its own earlier result.
    std::vector<Currency> before;
    for (const auto& m : members)
        before.push_back((t.*m.member)());
    // Crossing 30 matters here: VMO goes from 0.85 to 0.8875, and DM from 0.91 to 0.94 as the
    // travel shrinks from 20 to 15.
    t.setVertOrigin(45);
    for (std::size_t i = 0; i < std::size(members); ++i)
        EXPECT_EQ((t.*members[i].member)() != before[i], members[i].changes) << members[i].name;
}

TEST_F(TaskTest, SettersStoreWhatTheyAreGiven)
{
    // Setters neither check nor clamp. Several of these values are of no use to a calculation,
    // such as a weight of 1e30 or a negative duration, so the test only reads them back and
    // calculates nothing.
    CTask t;
    t.setName(QStringLiteral("Lift boxes"));
    t.setLC(23);
    t.setMaxWgt(-1.5f);
    t.setAvgWgt(1e30f);
    t.setHorizonOrigin(-32768);
    t.setHorizonDest(32767);
    t.setFrequency(Currency::max());
    t.setDuration(-2.0f);
    t.setCoupling(QStringLiteral("fair"));
    t.setDestControl(true);
    EXPECT_EQ(t.Name(), QStringLiteral("Lift boxes"));
    EXPECT_EQ(t.LC(), 23);
    EXPECT_EQ(t.MaxWgt(), -1.5f);
    EXPECT_EQ(t.AvgWgt(), 1e30f);
    EXPECT_EQ(t.HorizonOrigin(), -32768);
    EXPECT_EQ(t.HorizonDest(), 32767);
    EXPECT_EQ(t.Frequency(), Currency::max());
    EXPECT_EQ(t.Duration(), -2.0f);
    EXPECT_EQ(t.Coupling(), QStringLiteral("fair"));
    EXPECT_TRUE(t.DestControl());
}

}  // namespace
