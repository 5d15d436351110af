#include "calc/guide_test_support.h"
#include "combined_change.h"
#include "job_guide.h"
#include "message_sink.h"
#include "number_text.h"
#include "redesign_guide.h"
#include "task_entries.h"
#include "working_job.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// Every CLI the job guide quotes is checked against the window's own way to
// it: the tasks entered one by one and added as "Add Task to Job" adds them,
// the changed task with its guide's values typed in, then "Calculate Job".
// These tests read the real FMMult.dat beside the test program.

namespace {

CTask make(const TaskEntries& e)
{
    return MakeTask(e);
}

std::vector<CTask> tasks(std::initializer_list<TaskEntries> entries)
{
    std::vector<CTask> all;
    for (const TaskEntries& s : entries)
        all.push_back(make(s));
    return all;
}

// The mixing room of tools/examples: its durations differ, so its CLI is
// outside the equation's range, but a number all the same.
std::vector<CTask> mixingRoom()
{
    return tasks({{"Tote from shelf to cart", 12, 15, 10, 30, 10, 40, 0, 0, "1", 1, "Good", false},
                  {"Pallet to belt, bottom layer", 28, 33, 20, 6, 12, 32, 30, 30, "1", 1.5f, "Fair", false},
                  {"Sack from floor to hopper", 35, 40, 20, 5, 15, 60, 45, 30, "4", 2, "Poor", false}});
}

// A shift of lifting, one duration for the whole job, kilograms and pounds
// mixed, and a task ("Bins from the rack") that only two changes together
// bring to 1.0.
std::vector<CTask> packingLine()
{
    return tasks({{"Cartons to pallet", 28, 33, 16, 44, 12, 32, 0, 30, "1", 8, "Fair", false},
                  {"Sacks to shelf", 8, 12, 17, 22, 13, 37, 5, 88, "1", 8, "Poor", true, 23},
                  {"Crates off the belt", 20, 25, 12, 32, 18, 52, 0, 45, "0.5", 8, "Good", true},
                  {"Bins from the rack", 13, 21, 10, 58, 17, 31, 138, 29, "1", 8, "Fair", false, 23}});
}

// 24 tasks, as many as a job holds.
std::vector<CTask> fullJob()
{
    std::vector<CTask> all;
    for (int i = 0; i < 24; ++i) {
        CTask t = make({"", 22, 30, 10, 30, 12, 40, 0, 30, "0.5", 1, "Good", false});
        t.setName(QStringLiteral("Lift %1").arg(i + 1));
        t.setMaxWgt(20 + i % 7 * 3);
        t.setAvgWgt(15 + i % 5 * 2);
        t.setHorizonOrigin(static_cast<int16_t>(10 + i % 8));
        t.setVertOrigin(static_cast<int16_t>(10 + i % 6 * 8));
        t.setAngleOrigin(static_cast<int16_t>(i % 4 * 20));
        t.setCoupling(i % 3 == 0 ? QStringLiteral("Poor") : QStringLiteral("Good"));
        t.setFrequency(Currency::fromText(i % 2 ? QStringLiteral("0.2") : QStringLiteral("0.5")));
        all.push_back(t);
    }
    return all;
}

// The CLI as the window gives it: each task typed into the worksheet's
// current task, "Add Task to Job", then "Calculate Job". `changed` is typed
// over task `at` as the worksheet reads the texts.
QString windowCli(const std::vector<CTask>& all, std::optional<size_t> at = std::nullopt,
                  const std::vector<GuideChange>& changed = {}, bool leaveOut = false)
{
    WorkingJob work;
    for (size_t i = 0; i < all.size(); ++i) {
        if (leaveOut && at == i)
            continue;
        work.job().Task() = all[i];
        if (at == i) {
            for (const GuideChange& c : changed)
                EnterAsWorksheet(work.job().Task(), c.factor, c.needed);
        }
        EXPECT_TRUE(work.addCurrentTask());
        work.job().Reset();
    }
    EXPECT_TRUE(work.calculate());
    return work.cliText();
}

size_t positionOf(const std::vector<CTask>& all, const QString& name)
{
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].Name() == name)
            return i;
    }
    ADD_FAILURE() << "no task " << name.toStdString();
    return 0;
}

class JobGuideTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(sink.messages.empty()); }
    RecordingMessageSink sink;
    ScopedMessageSink scope{&sink};

    void checkEveryCli(const std::vector<CTask>& all)
    {
        const std::optional<JobGuide> guide = JobGuideFor(all);
        ASSERT_TRUE(guide.has_value());
        EXPECT_FALSE(guide->tableFailed);
        EXPECT_EQ(guide->cliText, windowCli(all));
        EXPECT_EQ(guide->cliText, CurrencyToText(guide->cli));
        ASSERT_EQ(guide->entries.size(), all.size());

        WorkingJob base;
        for (const CTask& t : all)
            base.addTask(t);
        ASSERT_TRUE(base.calculate());

        for (size_t r = 0; r < guide->entries.size(); ++r) {
            const JobGuideEntry& e = guide->entries[r];
            SCOPED_TRACE(e.task.toStdString());
            const size_t at = positionOf(all, e.task);
            EXPECT_EQ(e.position, int(at) + 1);
            EXPECT_EQ(e.cliText, CurrencyToText(e.cli));
            EXPECT_EQ(e.cliText, windowCli(all, at, e.changes)) << "with the change";
            ASSERT_TRUE(e.cliWithout.has_value());
            EXPECT_EQ(e.cliWithoutText, windowCli(all, at, {}, true)) << "without the task";
            if (r > 0) {
                const JobGuideEntry& above = guide->entries[r - 1];
                EXPECT_LE(above.cli, e.cli) << "ranked by the CLI with the change";
            }
            // Its share: the SubCLI of its row, as the sum adds it up.
            for (int row = 1; row <= int(all.size()); ++row) {
                if (base.grid().text(row, JobGrid::ColName) == e.task) {
                    EXPECT_EQ(CurrencyToText(e.share),
                              CurrencyToText(TextToCurrency(base.grid().text(row, JobGrid::ColSubCLI))));
                }
            }
            // No other proposal of the task's own guide does better.
            const RedesignGuide own = GuideFor(all[at]);
            EXPECT_EQ(e.overOne, !own.withinLimits());
            std::vector<std::vector<GuideChange>> proposals;
            for (const GuideLine& line : own.lines) {
                if (line.status == GuideStatus::Reached)
                    proposals.push_back(ChangesOf(own, line));
            }
            if (own.combined && own.combined->found)
                proposals.push_back(own.combined->changes);
            EXPECT_EQ(e.changes.empty(), proposals.empty());
            for (const std::vector<GuideChange>& p : proposals)
                EXPECT_GE(TextToCurrency(windowCli(all, at, p)), e.cli) << ChangesText(p).toStdString();
        }
    }
};

}  // namespace

TEST_F(JobGuideTest, EveryCliIsWhatCalculateJobGivesForTheChangedJob)
{
    for (const auto& job : {mixingRoom(), packingLine()}) {
        SCOPED_TRACE(job.front().Name().toStdString());
        checkEveryCli(job);
    }
}

TEST_F(JobGuideTest, AJobOfTwentyFourTasks)
{
    checkEveryCli(fullJob());
}

TEST_F(JobGuideTest, TheFirstOfTheRankingSaysWhatToChangeFirst)
{
    const std::optional<JobGuide> guide = JobGuideFor(mixingRoom());
    ASSERT_TRUE(guide.has_value());
    const JobGuideEntry& first = guide->entries.front();
    EXPECT_EQ(first.task, "Sack from floor to hopper");
    EXPECT_EQ(first.sentence, QStringLiteral("Change first: Sack from floor to hopper. %1 bring the CLI from "
                                             "4.0477 to %2.")
                                  .arg(ChangesText(first.changes), first.cliText));
    EXPECT_EQ(guide->summary, first.sentence);
    // Within its limits: no change, and what the CLI would be without it.
    const JobGuideEntry& tote = guide->entries.back();
    EXPECT_EQ(tote.task, "Tote from shelf to cart");
    EXPECT_TRUE(tote.changes.empty());
    EXPECT_EQ(tote.cli, guide->cli);
    EXPECT_EQ(tote.sentence, QStringLiteral("Tote from shelf to cart: its lifting indices are 1.0 or below; "
                                            "without it the CLI would be %1.")
                                 .arg(tote.cliWithoutText));
}

// A zero weight limit makes the CLI the weight times 10,000,000: no
// sentence quotes such a number. Only two changes together bring that task
// to 1.0, and they are its best.
TEST_F(JobGuideTest, ACliFromAZeroLimitIsNamedNotQuoted)
{
    const std::optional<JobGuide> guide = JobGuideFor(packingLine());
    ASSERT_TRUE(guide.has_value());
    EXPECT_TRUE(guide->cliOutside);
    EXPECT_EQ(guide->cliText, "130000001.0999");
    const JobGuideEntry& first = guide->entries.front();
    EXPECT_EQ(first.task, "Bins from the rack");
    ASSERT_EQ(first.changes.size(), 2u);
    EXPECT_FALSE(first.cliOutside);
    EXPECT_EQ(first.sentence, "Change first: Bins from the rack. V at the origin 58 -> 35 in and angle at the "
                              "origin 138 -> 16° bring the CLI from outside the equation's range to 2.3609.");
    const JobGuideEntry& second = guide->entries[1];
    EXPECT_TRUE(second.cliOutside);
    EXPECT_EQ(second.sentence, "Cartons to pallet: H at the origin 16 -> 11 in leaves the CLI outside the "
                               "equation's range.");
    for (const JobGuideEntry& e : guide->entries)
        EXPECT_FALSE(e.sentence.contains(QStringLiteral("13000000"))) << e.sentence.toStdString();
}

TEST_F(JobGuideTest, SmallJobsAndJobsWithNothingToChange)
{
    // No tasks: Calculate Job gives 0.
    std::optional<JobGuide> guide = JobGuideFor({});
    ASSERT_TRUE(guide.has_value());
    EXPECT_EQ(guide->cliText, "0");
    EXPECT_EQ(guide->summary, "The job has no tasks.");

    // One task: without it the job has none.
    const std::vector<CTask> one = {mixingRoom()[2]};
    guide = JobGuideFor(one);
    ASSERT_TRUE(guide.has_value());
    ASSERT_EQ(guide->entries.size(), 1u);
    EXPECT_EQ(guide->entries[0].cliWithoutText, "0");
    EXPECT_EQ(guide->entries[0].cliText, windowCli(one, 0, guide->entries[0].changes));

    // Every task within its limits, and the CLI too.
    guide = JobGuideFor({mixingRoom()[0]});
    ASSERT_TRUE(guide.has_value());
    EXPECT_EQ(guide->summary, "The CLI is 1.0 or below: nothing needs to change.");

    // Every task within its limits, but not the CLI: leaving a task out is
    // the only way down.
    const std::vector<CTask> busy =
        tasks({{"Left", 30, 33, 10, 30, 10, 30, 0, 0, "5", 1, "Good", false},
               {"Right", 30, 33, 10, 30, 10, 30, 0, 0, "5", 1, "Good", false}});
    guide = JobGuideFor(busy);
    ASSERT_TRUE(guide.has_value());
    ASSERT_GT(guide->cli, Currency::fromInteger(1));
    for (const JobGuideEntry& e : guide->entries)
        EXPECT_TRUE(e.changes.empty());
    EXPECT_EQ(guide->summary, QStringLiteral("No change in the tasks' guides lowers the CLI. It falls most "
                                             "without Left: to %1.")
                                  .arg(guide->entries.front().cliWithoutText));

    // Tasks that cannot make one job: no guide.
    EXPECT_FALSE(JobGuideFor({mixingRoom()[0], mixingRoom()[0]}).has_value());
}
