/*
 * Checks what LimitingFactors says about a lifting task: which multipliers count, which of them
 * hold the weight limit down, and the value and sentence given for each. A test describes a task
 * as a Layout, make turns it into a CTask, and the notes that come back are compared with
 * hand-written lists and texts or with CTask's own members. The notes have a fixed order, on which
 * both the list comparisons and the lookup by Multiplier depend. The fixture also requires that no
 * test leaves a message in the sink.
 */
#include "calc_test_support.h"
#include "limiting_factor.h"
#include "message_sink.h"
#include "task.h"

#include <QStringList>

#include <gtest/gtest.h>


namespace {

// Filled by position, so a swap among the six int16_t values still compiles. {10, 30, 25, 50, 0,
// 90, ...} is a load 10 out and 30 high at the origin, 25 out and 50 high at the destination,
// turned 0° and then 90°. No length unit is held here: the numbers mean inches unless the test
// sets centimetres on the task.
struct Layout {
    int16_t ho, vo, hd, vd, ao, ad;
    const char* coupling;
    const char* freq;
    // In hours, while freq is lifts per minute: "3" with 8 reads as 3 lifts/min for 8 h.
    float dur;
    bool dest;
};

CTask make(const Layout& s)
{
    CTask t;
    t.setLC(51);
    // The weights are divided by the limits to give FILI and STLI and change no multiplier, so one
    // pair serves all layouts.
    t.setMaxWgt(30);
    t.setAvgWgt(20);
    t.setHorizonOrigin(s.ho);
    t.setVertOrigin(s.vo);
    t.setHorizonDest(s.hd);
    t.setVertDest(s.vd);
    t.setAngleOrigin(s.ao);
    t.setAngleDest(s.ad);
    t.setCoupling(QString::fromLatin1(s.coupling));
    // Passed as text because 0.2 has no exact binary form, whereas Currency counts in
    // ten-thousandths.
    t.setFrequency(Currency::fromText(QString::fromLatin1(s.freq)));
    t.setDuration(s.dur);
    t.setDestControl(s.dest);
    return t;
}

// The flag is a pointer to member, so one function collects either the counting or the limiting
// headings. They keep the order of the notes, and the result is empty when no note has the flag
// set.
QStringList headings(const std::vector<MultiplierNote>& notes, bool MultiplierNote::*flag)
{
    QStringList out;
    for (const MultiplierNote& n : notes) {
        if (n.*flag)
            out << n.heading;
    }
    return out;
}

class LimitingFactorTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(sink.messages.empty()); }
    RecordingMessageSink sink;
    // Must stay below sink: members are built in declaration order and destroyed in reverse, so
    // the sink exists before its address is taken and outlives the scope.
    ScopedMessageSink scope{&sink};
};

// The end with the smaller limit supplies the H, V and A multipliers that count; without control
// that is the origin. A counting multiplier is marked when it is the smallest and below 1, and
// equals are marked together: 20 in out at both ends gives 10/20 = 0.5 twice, hence HMO and HMD.
TEST_F(LimitingFactorTest, MarksTheSmallestOfThoseThatCount)
{
    const struct {
        const char* what;
        Layout layout;
        // Both lists must follow the order of the notes, since QStringList equality compares
        // position by position.
        QStringList counting, limiting;
    } cases[] = {
        // The worked destination task: without control the origin alone counts
        // and FM 0.88 is below DM 0.91; with control the destination's limit
        // (11.2349) is the smaller, and its HM 0.4 is the smallest.
        {"destination, no control",
         {10, 30, 25, 50, 0, 90, "Good", "3", 1, false},
         {"HMO", "VMO", "AMO", "FM", "DM", "CM"},
         {"FM"}},
        {"destination under control",
         {10, 30, 25, 50, 0, 90, "Good", "3", 1, true},
         {"HMD", "VMD", "AMD", "FM", "DM", "CM"},
         {"HMD"}},
        // Both ends alike under control: both count, and the tie marks both.
        {"both ends alike", {20, 30, 20, 30, 0, 0, "Good", "0.2", 1, true},
         {"HMO", "VMO", "HMD", "VMD", "AMO", "AMD", "FM", "DM", "CM"}, {"HMO", "HMD"}},
        // The rounding-order task: VM 0.85 at the origin is the smallest.
        {"rounding order", {10, 10, 0, 30, 30, 0, "Fair", "0", 0, false},
         {"HMO", "VMO", "AMO", "FM", "DM", "CM"}, {"VMO"}},
        // Every multiplier that counts is 1: nothing to mark.
        {"nothing holds it down", {10, 30, 30, 30, 0, 150, "Good", "0.2", 1, false},
         {"HMO", "VMO", "AMO", "FM", "DM", "CM"}, {}},
        {"far reach", {26, 30, 10, 30, 0, 0, "Good", "1", 1, false},
         {"HMO", "VMO", "AMO", "FM", "DM", "CM"}, {"HMO"}},
        // Fair coupling below 30 in only at the destination, which does not
        // count without control: CM shows 0.95 but holds nothing down.
        {"fair at the destination only", {10, 30, 10, 20, 0, 0, "Fair", "0.2", 1, false},
         {"HMO", "VMO", "AMO", "FM", "DM"}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<MultiplierNote> notes = LimitingFactors(make(c.layout));
        // Fatal, unlike the checks below it: a wrong count ends the test at this case.
        ASSERT_EQ(notes.size(), 9u) << c.what;
        QStringList all;
        for (const MultiplierNote& n : notes)
            all << n.heading;
        EXPECT_EQ(all.join(' '), "HMO VMO HMD VMD AMO AMD FM DM CM") << c.what;
        EXPECT_EQ(headings(notes, &MultiplierNote::limiting), c.limiting) << c.what;
        EXPECT_EQ(headings(notes, &MultiplierNote::counts), c.counting) << c.what;
    }
}

TEST_F(LimitingFactorTest, ValuesAreThoseTheWorksheetShows)
{
    // HMO is 10/20 = 0.5 and HMD 10/25 = 0.4, so mixing up these two ends would show.
    const CTask t = make({20, 10, 25, 50, 45, 90, "Fair", "3", 1, true});
    const std::vector<MultiplierNote> notes = LimitingFactors(t);
    // Listed in the order of the notes, because the loop pairs the two by index.
    const Currency shown[] = {t.HMO(), t.VMO(), t.HMD(), t.VMD(), t.AMO(),
                              t.AMD(), t.FM(),  t.DM(),  t.CM()};
    for (std::size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(notes[i].value, shown[i]) << notes[i].heading.toStdString();
}

TEST_F(LimitingFactorTest, ExplainsEachMultiplierInOneLine)
{
    const struct {
        Layout layout;
        Multiplier m;
        const char* text;
    } cases[] = {
        {{20, 30, 10, 30, 0, 0, "Good", "1", 1, false}, Multiplier::HMO,
         "HM at origin 0.5: the load is 20 in out; the rule gives 1 at 10 in or closer"},
        {{30, 30, 10, 30, 0, 0, "Good", "1", 1, false}, Multiplier::HMO,
         "HM at origin 0: the load is 30 in out, beyond the 25 in the equation covers; the rule "
         "gives 1 at 10 in or closer"},
        {{10, 30, 25, 50, 0, 90, "Good", "3", 1, false}, Multiplier::HMD,
         "HM at destination 0.4: the load is 25 in out; the rule gives 1 at 10 in or closer "
         "(the destination counts only with control at the destination)"},
        {{10, 10, 10, 30, 0, 0, "Good", "1", 1, false}, Multiplier::VMO,
         "VM at origin 0.85: the hands are 10 in high; the rule gives 1 at 30 in, knuckle height"},
        {{10, 30, 10, 75, 0, 0, "Good", "1", 1, true}, Multiplier::VMD,
         "VM at destination 0: the hands are 75 in high, above the 70 in the equation covers; "
         "the rule gives 1 at 30 in, knuckle height"},
        {{10, 10, 10, 30, 0, 0, "Good", "1", 1, false}, Multiplier::DM,
         "DM 0.91: the load travels 20 in up or down; the rule gives 1 at 10 in or less"},
        {{10, 30, 10, 30, 45, 0, "Good", "1", 1, false}, Multiplier::AMO,
         "AM at origin 0.856: the body turns 45°; the rule gives 1 with no turn"},
        {{10, 30, 10, 30, 0, 0, "Poor", "1", 1, false}, Multiplier::CM,
         "CM 0.9: Poor coupling; the rule gives 1 with Good coupling. CM is the smaller of CMO 0.9 "
         "and CMD 0.9; the limit at the origin uses CMO, the limit at the destination CMD"},
        {{10, 20, 10, 30, 0, 0, "Fair", "1", 1, false}, Multiplier::CM,
         "CM 0.95: Fair coupling with the hands below 30 in at the origin; the rule gives 1 with "
         "Good coupling, or Fair at 30 in or higher. CM is the smaller of CMO 0.95 and CMD 1; the "
         "limit at the origin uses CMO, the limit at the destination CMD"},
        {{10, 30, 10, 30, 0, 0, "Good", "3", 8, false}, Multiplier::FM,
         "FM 0.55: 3 lifts/min for 8 h with the hands starting at 30 in or higher; fewer lifts or "
         "a shorter work period raise it"},
        {{10, 20, 10, 30, 0, 0, "Good", "9", 8, false}, Multiplier::FM,
         "FM 0: 9 lifts/min for 8 h with the hands starting below 30 in is beyond what the "
         "table allows; fewer lifts or a shorter work period raise it"},
    };
    for (const auto& c : cases) {
        const std::vector<MultiplierNote> notes = LimitingFactors(make(c.layout));
        // The enumerator serves as the index, so Multiplier has to keep the order of the notes.
        // The expected text is read as UTF-8 because of the degree sign in "45°", which Latin-1
        // would turn into two characters.
        EXPECT_EQ(notes[static_cast<std::size_t>(c.m)].text, QString::fromUtf8(c.text));
    }
}

// A task in centimetres is explained in centimetres, with the metric rules.
TEST_F(LimitingFactorTest, ExplainsAMetricTaskInCentimetres)
{
    // Several cases sit on or just past an edge of the metric rules: 64 cm out is past 63 and
    // gives 0, and 74 cm high takes the low side of the 75 cm split for Fair coupling and the FM
    // column. A travel of exactly 25 cm gives 0.82 + 4.5/25 = 1, and a multiplier of 1 gets a
    // shorter sentence without "the rule gives 1 at".
    const struct {
        Layout layout;
        Multiplier m;
        const char* text;
    } cases[] = {
        {{50, 75, 25, 75, 0, 0, "Good", "1", 1, false}, Multiplier::HMO,
         "HM at origin 0.5: the load is 50 cm out; the rule gives 1 at 25 cm or closer"},
        {{25, 75, 25, 75, 0, 0, "Good", "1", 1, false}, Multiplier::HMO,
         "HM at origin 1: the load is 25 cm out, within 25 cm"},
        {{64, 75, 25, 75, 0, 0, "Good", "1", 1, false}, Multiplier::HMO,
         "HM at origin 0: the load is 64 cm out, beyond the 63 cm the equation covers; the rule "
         "gives 1 at 25 cm or closer"},
        {{25, 75, 25, 75, 0, 0, "Good", "1", 1, false}, Multiplier::VMO,
         "VM at origin 1: the hands are at 75 cm, knuckle height"},
        {{25, 25, 25, 75, 0, 0, "Good", "1", 1, false}, Multiplier::VMO,
         "VM at origin 0.85: the hands are 25 cm high; the rule gives 1 at 75 cm, knuckle height"},
        {{25, 75, 25, 176, 0, 0, "Good", "1", 1, true}, Multiplier::VMD,
         "VM at destination 0: the hands are 176 cm high, above the 175 cm the equation covers; "
         "the rule gives 1 at 75 cm, knuckle height"},
        {{25, 75, 25, 100, 0, 0, "Good", "1", 1, false}, Multiplier::DM,
         "DM 1: the load travels 25 cm up or down, 25 cm or less"},
        {{25, 25, 25, 75, 0, 0, "Good", "1", 1, false}, Multiplier::DM,
         "DM 0.91: the load travels 50 cm up or down; the rule gives 1 at 25 cm or less"},
        {{25, 0, 25, 176, 0, 0, "Good", "1", 1, false}, Multiplier::DM,
         "DM 0: the load travels 176 cm up or down, beyond the 175 cm the equation covers; the "
         "rule gives 1 at 25 cm or less"},
        {{25, 74, 25, 75, 0, 0, "Fair", "1", 1, false}, Multiplier::CM,
         "CM 0.95: Fair coupling with the hands below 75 cm at the origin; the rule gives 1 with "
         "Good coupling, or Fair at 75 cm or higher. CM is the smaller of CMO 0.95 and CMD 1; the "
         "limit at the origin uses CMO, the limit at the destination CMD"},
        {{25, 75, 25, 100, 0, 0, "Fair", "1", 1, false}, Multiplier::CM,
         "CM 1: Fair coupling with the hands at 75 cm or higher. CM is the smaller of CMO 1 and "
         "CMD 1; the limit at the origin uses CMO, the limit at the destination CMD"},
        {{25, 75, 25, 75, 0, 0, "Good", "3", 8, false}, Multiplier::FM,
         "FM 0.55: 3 lifts/min for 8 h with the hands starting at 75 cm or higher; fewer lifts or "
         "a shorter work period raise it"},
        {{25, 74, 25, 75, 0, 0, "Good", "9", 8, false}, Multiplier::FM,
         "FM 0: 9 lifts/min for 8 h with the hands starting below 75 cm is beyond what the "
         "table allows; fewer lifts or a shorter work period raise it"},
    };
    for (const auto& c : cases) {
        CTask t = make(c.layout);
        // Replaces the 51 that make sets: with centimetres, that constant makes the weight limits
        // fail with InvalidArgument.
        t.setLC(23);
        // The unit selects the rules and leaves the numbers as they are: 25 out gives HM 0.4 in
        // inches and 1 in centimetres.
        t.setLengthUnit(LengthUnit::Centimetres);
        const std::vector<MultiplierNote> notes = LimitingFactors(t);
        EXPECT_EQ(notes[static_cast<std::size_t>(c.m)].text, QString::fromUtf8(c.text));
    }
}

}  // namespace
