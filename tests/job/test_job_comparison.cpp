/*
 * Starts from one three-task job, changes a second copy of it in one way per table entry, and
 * checks that CompareJobs reports that change and nothing more. The expected names, statuses and
 * field texts are written out in the table, while indices and CLI are worked out again at run time
 * through CTask and WorkingJob. Two further tests cover numbers whose unit alone changes and jobs
 * for which no difference can be given. The fixture records messages throughout, and a test fails
 * if one was sent.
 */
#include "job_comparison.h"
#include "length_unit.h"
#include "message_sink.h"
#include "number_text.h"
#include "ole_date.h"
#include "working_job.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Two jobs compared: each pair below changes one thing, and the comparison
// must name exactly that. Indices are checked against CTask, each CLI
// against the window's Calculate Job on that job's tasks. These tests read
// the real FMMult.dat beside the test program.

namespace {

// Takes the figures that vary and fixes the rest: H 12, V 40 and angle 30 at the destination,
// angle 0 at the origin, Coupling Fair. Expected texts such as "12 in -> 30 cm" rest on these
// constants.
CTask task(const char* name, int16_t lc, float max, float avg, int16_t ho, int16_t vo, const char* freq,
           float dur = 1)
{
    CTask t;
    t.setName(QString::fromUtf8(name));
    t.setLC(lc);
    t.setMaxWgt(max);
    t.setAvgWgt(avg);
    t.setHorizonOrigin(ho);
    t.setHorizonDest(12);
    t.setVertOrigin(vo);
    t.setVertDest(40);
    t.setAngleOrigin(0);
    t.setAngleDest(30);
    t.setFrequency(Currency::fromText(QString::fromLatin1(freq)));
    t.setDuration(dur);
    t.setCoupling(QStringLiteral("Fair"));
    return t;
}

// Returns a new job by value on each call, so one side of a pair can be changed without touching
// the other. The before values in the table repeat these figures, so a change here must be carried
// over there.
JobContents packing()
{
    JobContents j;
    j.department = QStringLiteral("Warehouse");
    j.jobTitle = QStringLiteral("Goods in");
    j.analyst = QStringLiteral("T. Byrne");
    j.analysisDate = DateToOle(QDate(2026, 3, 2));
    j.tasks = {task("Crate off the van", 51, 40, 35, 20, 10, "2"),
               task("Crate onto the rack", 51, 25, 18, 12, 45, "1"),
               task("Sack to the hopper", 51, 33, 28, 16, 30, "1")};
    return j;
}

// The CLI as the window gives it for these tasks.
QString windowCli(const std::vector<CTask>& tasks)
{
    // The tasks go through the same steps as in the window: fill the current task, add it, reset
    // for the next. A failed calculation gives a null string, which Qt compares as equal to an
    // empty one, so it would match a CLI text left blank.
    WorkingJob work;
    for (const CTask& t : tasks) {
        work.job().Task() = t;
        EXPECT_TRUE(work.addCurrentTask());
        work.job().Reset();
    }
    return work.calculate() ? work.cliText() : QString();
}

// before and after are bare values, while text adds label and unit or rewords them: DestControl
// goes from false to true, but its text says No -> Yes.
struct Field {
    const char* key;
    const char* before;
    const char* after;
    const char* text;  // as FieldChangeText writes it
};

// task is the name the comparison reports: the new name for a task found on both sides, the old
// one for a removed task. fields is filled just for status Changed.
struct Expected {
    const char* task;
    TaskStatus status;
    std::vector<Field> fields;
};

// An empty header list demands that no header field is reported. The expected tasks stand in
// result order: those of the job before come first, added ones after them.
struct Pair {
    const char* what;
    std::function<void(JobContents&)> change;  // turns the job before into the job after
    std::vector<Field> header;
    std::vector<Expected> tasks;
};

const std::vector<Pair>& Pairs()
{
    using S = TaskStatus;
    // Built once, on the first call. The change functions capture nothing and work on the job
    // handed to them, so no entry depends on another having run.
    static const std::vector<Pair> pairs = {
        {"the same job", [](JobContents&) {}, {},
         {{"Crate off the van", S::Same, {}}, {"Crate onto the rack", S::Same, {}},
          {"Sack to the hopper", S::Same, {}}}},
        {"a task brought closer and made lighter",
         [](JobContents& j) {
             // The distance is set before the weight, yet MaxWgt is expected first: changed fields
             // come in a fixed order, not in the order they were set.
             j.tasks[0].setHorizonOrigin(12);
             j.tasks[0].setMaxWgt(30.5f);
         },
         {},
         {{"Crate off the van", S::Changed,
           {{"MaxWgt", "40", "30.5", "Maximum weight: 40 -> 30.5 lb"},
            {"HorizOrigin", "20", "12", "H at origin: 20 -> 12 in"}}},
          {"Crate onto the rack", S::Same, {}},
          {"Sack to the hopper", S::Same, {}}}},
        {"a task added", [](JobContents& j) { j.tasks.push_back(task("Tote to the bench", 51, 15, 12, 10, 30, "1")); },
         {},
         {{"Crate off the van", S::Same, {}}, {"Crate onto the rack", S::Same, {}},
          {"Sack to the hopper", S::Same, {}}, {"Tote to the bench", S::Added, {}}}},
        {"a task removed", [](JobContents& j) { j.tasks.erase(j.tasks.begin() + 1); }, {},
         {{"Crate off the van", S::Same, {}}, {"Crate onto the rack", S::Removed, {}},
          {"Sack to the hopper", S::Same, {}}}},
        {"a task weighed in kilograms",
         [](JobContents& j) {
             // The load constant decides the weight unit, so 23 turns both weights into kilograms
             // without a unit field of its own. 33 lb is 14.97 kg, entered as 15, and 28 lb is
             // 12.70 kg. 12.7 has no exact float value, so the expected text also needs the number
             // written in its short form.
             j.tasks[2].setLC(23);
             j.tasks[2].setMaxWgt(15);
             j.tasks[2].setAvgWgt(12.7f);
         },
         {},
         {{"Crate off the van", S::Same, {}},
          {"Crate onto the rack", S::Same, {}},
          {"Sack to the hopper", S::Changed,
           {{"LC", "51", "23", "Load constant: 51 -> 23"},
            {"MaxWgt", "33", "15", "Maximum weight: 33 lb -> 15 kg"},
            {"AvgWgt", "28", "12.7", "Average weight: 28 lb -> 12.7 kg"}}}}},
        {"a task measured in centimetres",
         [](JobContents& j) {
             // The lengths are the old ones converted and rounded to whole centimetres: 16 in =
             // 40.64 -> 41, 12 in = 30.48 -> 30, 30 in = 76.2 -> 76, 40 in = 101.6 -> 102. The
             // unit is itself a field and is reported last.
             CTask& t = j.tasks[2];
             t.setLC(23);
             t.setMaxWgt(15);
             t.setAvgWgt(12.7f);
             t.setLengthUnit(LengthUnit::Centimetres);
             t.setHorizonOrigin(41);
             t.setHorizonDest(30);
             t.setVertOrigin(76);
             t.setVertDest(102);
         },
         {},
         {{"Crate off the van", S::Same, {}},
          {"Crate onto the rack", S::Same, {}},
          {"Sack to the hopper", S::Changed,
           {{"LC", "51", "23", "Load constant: 51 -> 23"},
            {"MaxWgt", "33", "15", "Maximum weight: 33 lb -> 15 kg"},
            {"AvgWgt", "28", "12.7", "Average weight: 28 lb -> 12.7 kg"},
            {"HorizOrigin", "16", "41", "H at origin: 16 in -> 41 cm"},
            {"HorizDest", "12", "30", "H at destination: 12 in -> 30 cm"},
            {"VertOrigin", "30", "76", "V at origin: 30 in -> 76 cm"},
            {"VertDest", "40", "102", "V at destination: 40 in -> 102 cm"},
            {"LengthUnit", "in", "cm", "Length unit: in -> cm"}}}}},
        {"a task renamed in other letter case, and one under a new name",
         [](JobContents& j) {
             // Tasks are matched by name without regard to letter case, so the first stays one
             // task with a changed name. The second finds no partner and splits into a removed and
             // an added task; the added one is listed last although it stands second in the job
             // after.
             j.tasks[0].setName(QStringLiteral("CRATE OFF THE VAN"));
             j.tasks[1].setName(QStringLiteral("Crate onto the top rack"));
         },
         {},
         {{"CRATE OFF THE VAN", S::Changed,
           {{"Taskname", "Crate off the van", "CRATE OFF THE VAN", "Task name: Crate off the van -> CRATE OFF THE VAN"}}},
          {"Crate onto the rack", S::Removed, {}},
          {"Sack to the hopper", S::Same, {}},
          {"Crate onto the top rack", S::Added, {}}}},
        {"the header, the coupling and the control",
         [](JobContents& j) {
             // Clearing the analyst shows how an empty value is reported: an empty string in
             // after, but "(empty)" in the text. Dates are compared here in their written form,
             // year first.
             j.jobTitle = QStringLiteral("Goods in, line 2");
             j.analyst.clear();
             j.analysisDate = DateToOle(QDate(2026, 4, 20));
             j.tasks[1].setCoupling(QStringLiteral("Good"));
             j.tasks[1].setDestControl(true);
         },
         {{"JobTitle", "Goods in", "Goods in, line 2", "Job Title: Goods in -> Goods in, line 2"},
          {"Analyst", "T. Byrne", "", "Analyst: T. Byrne -> (empty)"},
          {"AnalysisDate", "2026-03-02", "2026-04-20", "Analysis Date: 2026-03-02 -> 2026-04-20"}},
         {{"Crate off the van", S::Same, {}},
          {"Crate onto the rack", S::Changed,
           {{"Coupling", "Fair", "Good", "Coupling: Fair -> Good"},
            {"DestControl", "false", "true", "Control at destination: No -> Yes"}}},
          {"Sack to the hopper", S::Same, {}}}},
        {"every task replaced", [](JobContents& j) { j.tasks = {task("Bag to trolley", 23, 10, 8, 14, 20, "3")}; },
         {},
         {{"Crate off the van", S::Removed, {}}, {"Crate onto the rack", S::Removed, {}},
          {"Sack to the hopper", S::Removed, {}}, {"Bag to trolley", S::Added, {}}}},
    };
    return pairs;
}

class JobComparisonTest : public ::testing::Test {
protected:
    // Runs after each test body, so even a comparison whose calculation fails has to do so without
    // sending a message.
    void TearDown() override { EXPECT_TRUE(sink.messages.empty()); }
    RecordingMessageSink sink;
    // Takes the address of sink, so it must stay declared below it: members are built in order and
    // destroyed in reverse, and the sink then outlives its registration.
    ScopedMessageSink scope{&sink};
};

// The name must match exactly, letter case included. The pointer leads into job.tasks and holds
// while that vector is left alone; nullptr means no such task.
const CTask* named(const JobContents& job, const QString& name)
{
    for (const CTask& t : job.tasks) {
        if (t.Name() == name)
            return &t;
    }
    return nullptr;
}

void expectIndices(const std::optional<ComparedIndices>& side, const CTask* t)
{
    // A null t stands for a task missing on this side, and then the comparison must hold no
    // indices there either. The check comes first because the lines below dereference both.
    ASSERT_EQ(side.has_value(), t != nullptr);
    if (!t)
        return;
    ASSERT_TRUE(side->computed);
    EXPECT_EQ(side->fili, CurrencyToText(t->FILI()));
    EXPECT_EQ(side->stli, CurrencyToText(t->STLI()));
    EXPECT_EQ(side->filiBand.key(), RiskBand::forFILI(*t).key());
    EXPECT_EQ(side->stliBand.key(), RiskBand::forSTLI(*t).key());
}

}  // namespace

TEST_F(JobComparisonTest, EachPairNamesWhatChangedAndNothingElse)
{
    for (const Pair& p : Pairs()) {
        SCOPED_TRACE(p.what);
        const JobContents before = packing();
        JobContents after = packing();
        p.change(after);
        const JobComparison c = CompareJobs(before, after);

        // The sizes are asserted before the loops, since a shorter result would otherwise be read
        // past its end.
        ASSERT_EQ(c.header.size(), p.header.size());
        for (size_t i = 0; i < p.header.size(); ++i) {
            EXPECT_EQ(c.header[i].key, p.header[i].key);
            EXPECT_EQ(c.header[i].before, p.header[i].before);
            EXPECT_EQ(c.header[i].after, p.header[i].after);
            EXPECT_EQ(FieldChangeText(c.header[i]), p.header[i].text);
        }
        ASSERT_EQ(c.tasks.size(), p.tasks.size());
        for (size_t i = 0; i < p.tasks.size(); ++i) {
            const ComparedTask& t = c.tasks[i];
            const Expected& e = p.tasks[i];
            SCOPED_TRACE(e.task);
            EXPECT_EQ(t.name, QString::fromUtf8(e.task));
            EXPECT_EQ(TaskStatusKey(t.status), TaskStatusKey(e.status));
            ASSERT_EQ(t.fields.size(), e.fields.size());
            for (size_t f = 0; f < e.fields.size(); ++f) {
                EXPECT_EQ(t.fields[f].key, e.fields[f].key);
                EXPECT_EQ(t.fields[f].before, e.fields[f].before);
                EXPECT_EQ(t.fields[f].after, e.fields[f].after);
                EXPECT_EQ(FieldChangeText(t.fields[f]), QString::fromUtf8(e.fields[f].text));
            }
            // The before side under its old name, the after side under its new one.
            const CTask* old = nullptr;
            // A renamed task is reported under its new name, so an exact search in the job before
            // would miss "CRATE OFF THE VAN". Folding the case on both sides finds it.
            for (const CTask& b : before.tasks) {
                if (b.Name().toCaseFolded() == t.name.toCaseFolded())
                    old = &b;
            }
            expectIndices(t.before, t.status == TaskStatus::Added ? nullptr : old);
            expectIndices(t.after, t.status == TaskStatus::Removed ? nullptr : named(after, t.name));
        }

        EXPECT_TRUE(c.before.calculated && c.after.calculated);
        EXPECT_EQ(c.before.text, windowCli(before.tasks));
        EXPECT_EQ(c.after.text, windowCli(after.tasks));
        ASSERT_TRUE(c.difference.has_value());
        // Subtracting the integer counts of the two Currency values checks the difference exactly,
        // with no rounding in between.
        EXPECT_EQ(c.difference->count(), c.after.cli.count() - c.before.cli.count());
        // The plus sign belongs to a rise alone; an unchanged CLI is written without a sign.
        EXPECT_EQ(c.differenceText.startsWith(QLatin1Char('+')), c.after.cli > c.before.cli);
        // The plus is cut off before the text is read back, while a minus stays part of the
        // number.
        EXPECT_EQ(TextToCurrency(c.differenceText.startsWith(QLatin1Char('+')) ? c.differenceText.mid(1)
                                                                               : c.differenceText),
                  *c.difference);
    }
}

// A number that stays while its unit changes is another quantity: 12 in and
// 12 cm are not the same distance, nor 28 lb and 28 kg.
TEST_F(JobComparisonTest, TheSameNumberInAnotherUnitIsAChange)
{
    const JobContents before = packing();
    JobContents after = packing();
    // Two settings change and no measured number does, yet eight fields are expected: the load
    // constant, two weights that go from lb to kg, four lengths that go from in to cm, and the
    // length unit.
    after.tasks[2].setLC(23);
    after.tasks[2].setLengthUnit(LengthUnit::Centimetres);
    const JobComparison c = CompareJobs(before, after);
    ASSERT_EQ(c.tasks.size(), 3u);
    EXPECT_EQ(c.tasks[2].status, TaskStatus::Changed);
    QStringList texts;
    for (const FieldChange& f : c.tasks[2].fields)
        texts << FieldChangeText(f);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Load constant: 51 -> 23"), QStringLiteral("Maximum weight: 33 lb -> 33 kg"),
                                  QStringLiteral("Average weight: 28 lb -> 28 kg"), QStringLiteral("H at origin: 16 in -> 16 cm"),
                                  QStringLiteral("H at destination: 12 in -> 12 cm"), QStringLiteral("V at origin: 30 in -> 30 cm"),
                                  QStringLiteral("V at destination: 40 in -> 40 cm"), QStringLiteral("Length unit: in -> cm")}))
        << texts.join(QStringLiteral("; ")).toStdString();
}

TEST_F(JobComparisonTest, NoDifferenceWhereACliIsNoMeasureOrCannotBeCalculated)
{
    const JobContents before = packing();
    // A far reach: a weight limit of 0, so the CLI is outside the range.
    JobContents far = packing();
    // This CLI is still calculated and has a text equal to the window's. It is the band
    // OutsideRange on one side that withholds the difference.
    far.tasks[1].setHorizonOrigin(30);
    JobComparison c = CompareJobs(before, far);
    EXPECT_TRUE(c.after.calculated);
    EXPECT_EQ(c.after.risk.band.level(), RiskLevel::OutsideRange);
    EXPECT_EQ(c.after.text, windowCli(far.tasks));
    EXPECT_FALSE(c.difference.has_value());
    EXPECT_TRUE(c.differenceText.isEmpty());

    // Figures the calculation fails on: no CLI, and no indices for that task.
    JobContents broken = packing();
    // -32739 - 30 = -32769, one below the smallest 16-bit value; -32738 would still fit. The
    // failing job is on the before side here, where the previous case had its odd one after.
    broken.tasks[0].setVertOrigin(-32739);
    c = CompareJobs(broken, before);
    EXPECT_FALSE(c.before.calculated);
    EXPECT_TRUE(c.before.text.isEmpty());
    // The indices are present but not computed, which keeps a task that failed apart from one that
    // does not exist on this side.
    ASSERT_TRUE(c.tasks[0].before.has_value());
    EXPECT_FALSE(c.tasks[0].before->computed);
    EXPECT_FALSE(c.difference.has_value());

    // Two empty jobs: Calculate Job gives 0 for both.
    c = CompareJobs(JobContents(), JobContents());
    EXPECT_TRUE(c.tasks.empty());
    EXPECT_EQ(c.before.text, "0");
    EXPECT_EQ(c.differenceText, "0");
}
