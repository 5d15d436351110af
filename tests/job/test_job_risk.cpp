// The bands of the job grid's index cells and of the job's CLI: read from the
// grid's texts, with the job's tasks telling an index from a zero weight
// limit apart. Reads the real FMMult.dat beside the test program.

#include "cli_band_cases.h"
#include "job_risk.h"
#include "job_test_support.h"
#include "message_sink.h"
#include "number_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using G = JobGrid;

// Hands 10 in out at knuckle height, no travel, no turn, Good coupling: the
// weight limit is the load constant, 51 lb.
CTask IdealTask(const QString& name, float weight, Currency frequency)
{
    CTask t;
    t.setName(name);
    t.setLC(51);
    t.setAvgWgt(weight);
    t.setMaxWgt(weight);
    t.setHorizonOrigin(10);
    t.setHorizonDest(10);
    t.setVertOrigin(30);
    t.setVertDest(30);
    t.setFrequency(frequency);
    t.setDuration(1);
    t.setCoupling(QStringLiteral("Good"));
    return t;
}

// As "Add Task to Job" does it.
void AddToJob(CJob& job, JobGrid& grid, const CTask& task)
{
    job.Task() = task;
    job.AddTask();
    ASSERT_FALSE(job.bIsError);
    grid.AddToGrid(job);
    job.Reset();
}

class JobRisk : public ::testing::Test {
protected:
    RecordingMessageSink sink;
    ScopedMessageSink guard{&sink};
    CJob job;
    JobGrid grid;
};

TEST_F(JobRisk, AnIndexCellTakesTheBandOfItsText)
{
    struct Case {
        std::string what;
        QString text;
        std::optional<RiskLevel> band;
    };
    const std::vector<Case> cases = {
        {"zero", QStringLiteral("0"), RiskLevel::Low},
        {"1.0", QStringLiteral("1"), RiskLevel::Low},
        {"just above 1.0", QStringLiteral("1.0001"), RiskLevel::Increased},
        {"3.0", QStringLiteral("3"), RiskLevel::Increased},
        {"just above 3.0", QStringLiteral("3.0001"), RiskLevel::High},
        {"a 30 lb weight over a zero limit", QStringLiteral("300000000"), RiskLevel::OutsideRange},
        {"empty", QString(), std::nullopt},
        {"not a number", QStringLiteral("1.2x"), std::nullopt},
    };
    // No task of the job is named "Row": only its text speaks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int col : {G::ColFILI, G::ColSTLI}) {
            WriteRow(grid, 1, {QStringLiteral("Row"), c.text, c.text, QStringLiteral("1"),
                               QStringLiteral("1"), QStringLiteral("30")});
            const std::optional<RiskBand> band = GridCellBand(grid, job, 1, col);
            ASSERT_EQ(band.has_value(), c.band.has_value()) << "column " << col;
            if (band) {
                EXPECT_EQ(band->level(), *c.band) << "column " << col;
            }
        }
    }
    // Only the two index columns of a task row have a band.
    EXPECT_EQ(GridCellBand(grid, job, 1, G::ColName), std::nullopt);
    EXPECT_EQ(GridCellBand(grid, job, 1, G::ColFreq), std::nullopt);
    EXPECT_EQ(GridCellBand(grid, job, 0, G::ColSTLI), std::nullopt);
    EXPECT_EQ(GridCellBand(grid, job, 2, G::ColSTLI), std::nullopt);
    WriteRow(grid, 2, {QString(), QStringLiteral("5"), QStringLiteral("5"), {}, {}, {}});
    EXPECT_EQ(GridCellBand(grid, job, 2, G::ColSTLI), std::nullopt) << "a row without a task";
}

// A weight below 0.01 over a zero limit gives an index that the text alone
// would call High; the row's task shows it is outside the equation's range.
TEST_F(JobRisk, TheRowsTaskTellsAZeroLimitThatTheTextCannot)
{
    CTask tiny = IdealTask(QStringLiteral("Out of reach"), 0.001f, Currency::fromInteger(1));
    tiny.setHorizonOrigin(26);
    AddToJob(job, grid, tiny);
    ASSERT_EQ(grid.text(1, G::ColSTLI), QStringLiteral("10000.0005"));
    EXPECT_EQ(RiskBand::forIndex(TextToCurrency(grid.text(1, G::ColSTLI))).level(), RiskLevel::High);
    for (int col : {G::ColFILI, G::ColSTLI})
        EXPECT_EQ(GridCellBand(grid, job, 1, col)->level(), RiskLevel::OutsideRange) << col;

    // A row that no longer shows its task's index is judged by its text.
    grid.setText(1, G::ColSTLI, QStringLiteral("2"));
    EXPECT_EQ(GridCellBand(grid, job, 1, G::ColSTLI)->level(), RiskLevel::Increased);
}

TEST_F(JobRisk, TheCLIIsOutsideTheRangeWhenATaskOrTheSummedFrequencyIs)
{
    struct Case {
        std::string what;
        std::vector<CTask> tasks;
        RiskLevel band;
        bool zeroLimitTask;
        bool beyondFrequencyTable;
    };
    const Currency one = Currency::fromInteger(1);
    const Currency ten = Currency::fromInteger(10);
    const std::vector<Case> cases = {
        {"one light task", {IdealTask(QStringLiteral("A"), 20, one)}, RiskLevel::Low, false, false},
        {"one heavier task", {IdealTask(QStringLiteral("A"), 60, one)}, RiskLevel::Increased, false,
         false},
        {"a task beyond the frequency table",
         {IdealTask(QStringLiteral("A"), 20, one),
          IdealTask(QStringLiteral("B"), 20, Currency::fromInteger(16))},
         RiskLevel::OutsideRange, true, true},
        {"two tasks whose frequencies add up beyond the table",
         {IdealTask(QStringLiteral("A"), 10, ten), IdealTask(QStringLiteral("B"), 10, ten)},
         RiskLevel::OutsideRange, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CJob caseJob;
        JobGrid caseGrid;
        for (const CTask& t : c.tasks)
            AddToJob(caseJob, caseGrid, t);
        Currency cli;
        QString caption;
        ASSERT_TRUE(CalculateJob(caseGrid, caseJob, cli, caption));
        const CLIRisk risk = JobCLIRisk(caseGrid, caseJob, cli);
        EXPECT_EQ(risk.band.level(), c.band);
        EXPECT_EQ(risk.zeroLimitTask, c.zeroLimitTask);
        EXPECT_EQ(risk.beyondFrequencyTable, c.beyondFrequencyTable);
    }
}

// The one rule for the band of a CLI, on the shared table of jobs: the CLI
// stays what Calculate Job gives, the band and the reason follow the working.
TEST_F(JobRisk, TheBandAndReasonOfEachCli)
{
    for (const cli_band::Case& c : cli_band::Cases()) {
        SCOPED_TRACE(c.what);
        CJob caseJob;
        JobGrid caseGrid;
        for (const CTask& t : cli_band::Tasks(c))
            AddToJob(caseJob, caseGrid, t);
        Currency cli;
        QString caption;
        ASSERT_TRUE(CalculateJob(caseGrid, caseJob, cli, caption));
        EXPECT_EQ(caption, QString::fromLatin1(c.cli));
        const CLIRisk risk = JobCLIRisk(caseGrid, caseJob, cli);
        EXPECT_EQ(risk.band.key(), QString::fromLatin1(c.bandKey));
        EXPECT_TRUE(risk.reason.contains(QString::fromUtf8(c.reason))) << risk.reason.toStdString();
        EXPECT_EQ(risk.reason.isEmpty(), QByteArray(c.reason).isEmpty()) << risk.reason.toStdString();

        // The same for the tasks alone, as a stored job is judged, and for
        // the report's copy of the working.
        const std::optional<CLIRisk> stored = StoredJobCLIRisk(cli_band::Tasks(c), cli);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->band, risk.band);
        EXPECT_EQ(stored->reason, risk.reason);
        EXPECT_EQ(CLIBandAndReason(WorkingRows(caseGrid, caseJob.TaskCount()), TasksOf(caseJob), cli).reason,
                  risk.reason);
    }
}

// A share below zero is judged from the working whatever made it; with the
// shares of another duration band the reason names both tasks.
TEST_F(JobRisk, ASharesSignDecidesNotItsSize)
{
    const CTask a = IdealTask(QStringLiteral("A"), 40, Currency::fromInteger(1));
    WorkingRow first = {QStringLiteral("A"), QStringLiteral("0.8"), QStringLiteral("1.051"),
                        QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("30"),
                        QStringLiteral("1"), QStringLiteral("0.75"), QStringLiteral("1.051")};
    WorkingRow second = {QStringLiteral("B"), QStringLiteral("0.8"), QStringLiteral("0.9574"),
                         QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("30"),
                         QStringLiteral("2"), QStringLiteral("0.91"), QStringLiteral("-0.0001")};
    CTask b = a;
    b.setName(QStringLiteral("B"));
    CLIRisk risk = CLIBandAndReason({first, second}, {a, b}, Currency::fromText(QStringLiteral("1.0509")));
    EXPECT_EQ(risk.band.level(), RiskLevel::OutsideRange);
    EXPECT_TRUE(risk.shareBelowZero);
    EXPECT_TRUE(risk.reason.startsWith(QStringLiteral("The tasks \"A\" (8 hours) and \"B\" (1 hour)")))
        << risk.reason.toStdString();

    second[8] = QStringLiteral("0");
    risk = CLIBandAndReason({first, second}, {a, b}, Currency::fromText(QStringLiteral("1.051")));
    EXPECT_EQ(risk.band.level(), RiskLevel::Increased);
    EXPECT_TRUE(risk.reason.isEmpty());
    EXPECT_FALSE(risk.shareBelowZero);
}

}  // namespace

// The reasons name each row's band of the frequency table in its own unit:
// below 75 cm the table ends at 12 lifts/min for an hour, from 75 cm at 15.
TEST_F(JobRisk, ReasonsNameTheSplitOfTheRowsOwnUnit)
{
    const struct {
        int16_t v;
        const char* words;
    } cases[] = {
        {75, "For 1 hour of lifting with the hands at 75 cm or higher at the origin, the table "
             "goes up to 15 lifts/min"},
        {50, "For 1 hour of lifting with the hands below 75 cm at the origin, the table goes up "
             "to 12 lifts/min"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        std::vector<CTask> tasks;
        for (const char* name : {"First", "Second"}) {
            CTask t = IdealTask(QString::fromLatin1(name), 10, Currency::fromInteger(10));
            t.setLengthUnit(LengthUnit::Centimetres);
            t.setLC(23);
            t.setHorizonOrigin(25);
            t.setHorizonDest(25);
            t.setVertOrigin(c.v);
            t.setVertDest(c.v);
            tasks.push_back(t);
        }
        const std::optional<CLIRisk> risk = StoredJobCLIRisk(tasks, Currency::fromInteger(1));
        ASSERT_TRUE(risk.has_value());
        EXPECT_TRUE(risk->beyondFrequencyTable);
        EXPECT_TRUE(risk->reason.contains(QString::fromLatin1(c.words))) << risk->reason.toStdString();
    }
}
