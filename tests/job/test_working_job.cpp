#include "message_sink.h"
#include "number_text.h"
#include "working_job.h"

#include <gtest/gtest.h>

// These tests read the real FMMult.dat beside the test program.

namespace {

CTask Lift(const QString& name, float average)
{
    CTask t;
    t.setName(name);
    t.setLC(51);
    t.setMaxWgt(30);
    t.setAvgWgt(average);
    t.setHorizonOrigin(10);
    t.setHorizonDest(25);
    t.setVertOrigin(30);
    t.setVertDest(50);
    t.setAngleOrigin(0);
    t.setAngleDest(90);
    t.setFrequency(Currency::fromInteger(1));
    t.setDuration(1.5f);
    t.setCoupling(QStringLiteral("Good"));
    return t;
}

class WorkingJobTest : public ::testing::Test {
protected:
    RecordingMessageSink sink;
    ScopedMessageSink guard{&sink};
    WorkingJob work;

    void addBoth()
    {
        ASSERT_TRUE(work.addTask(Lift(QStringLiteral("Belt"), 20)).added);
        ASSERT_TRUE(work.addTask(Lift(QStringLiteral("Shelf"), 10)).added);
    }
    void expectCliForgotten()
    {
        EXPECT_FALSE(work.cliCurrent());
        EXPECT_TRUE(work.cli().isZero());
        EXPECT_EQ(work.cliText(), QString());
    }
};

// A task taken out of the grid becomes the job's current task, its row goes
// and the rows below move up; the CLI computed before it went is forgotten,
// with the grid's working columns.
TEST_F(WorkingJobTest, TakingATaskOutKeepsJobAndGridInStepAndForgetsTheCli)
{
    addBoth();
    ASSERT_TRUE(work.calculate());
    ASSERT_TRUE(work.cliCurrent());
    EXPECT_FALSE(work.cli().isZero());
    EXPECT_EQ(work.cliText(), CurrencyToText(work.cli()));
    const int belt = work.grid().text(1, JobGrid::ColName) == QLatin1String("Belt") ? 1 : 2;

    EXPECT_EQ(work.takeOut(belt), QStringLiteral("Belt"));
    EXPECT_EQ(work.job().TaskCount(), 1);
    EXPECT_FALSE(work.job().Tasks().contains(QStringLiteral("Belt")));
    EXPECT_EQ(work.job().Task().Name(), QStringLiteral("Belt"));
    EXPECT_EQ(work.grid().text(1, JobGrid::ColName), QStringLiteral("Shelf"));
    EXPECT_EQ(work.grid().text(2, JobGrid::ColName), QString());
    EXPECT_EQ(work.grid().text(1, JobGrid::ColSubCLI), QString());
    expectCliForgotten();
    EXPECT_TRUE(sink.messages.empty());
}

// What leaves the job's tasks as they were leaves the CLI as it was.
TEST_F(WorkingJobTest, AnEmptyRowOrARefusedTaskKeepsTheCli)
{
    addBoth();
    ASSERT_TRUE(work.calculate());
    const Currency cli = work.cli();

    EXPECT_EQ(work.takeOut(3), QString());
    EXPECT_FALSE(work.addTask(Lift(QStringLiteral("Shelf"), 12)).added);  // a name already in the job
    work.job().Task() = Lift(QStringLiteral("Belt"), 5);
    EXPECT_FALSE(work.addCurrentTask());
    EXPECT_FALSE(work.job().bIsError);

    EXPECT_EQ(work.job().TaskCount(), 2);
    EXPECT_EQ(work.grid().text(3, JobGrid::ColName), QString());
    EXPECT_TRUE(work.cliCurrent());
    EXPECT_EQ(work.cli(), cli);
    EXPECT_EQ(work.cliText(), CurrencyToText(cli));
}

// The worksheet's "Add Task to Job" puts the current task on the next row
// and forgets the CLI; a stale CLI is kept (Save stores it) but no longer
// shown as the job's.
TEST_F(WorkingJobTest, AddingTheCurrentTaskForgetsTheCliAndAStaleCliIsKeptUnshown)
{
    addBoth();
    ASSERT_TRUE(work.calculate());
    const Currency cli = work.cli();
    work.markCliStale();
    EXPECT_FALSE(work.cliCurrent());
    EXPECT_EQ(work.cli(), cli);
    EXPECT_EQ(work.cliText(), QString());
    EXPECT_EQ(work.grid().text(1, JobGrid::ColSubCLI), QString());

    ASSERT_TRUE(work.calculate());
    work.job().Task() = Lift(QStringLiteral("Floor"), 25);
    EXPECT_TRUE(work.addCurrentTask());
    EXPECT_EQ(work.job().TaskCount(), 3);
    EXPECT_EQ(work.grid().text(3, JobGrid::ColName), QStringLiteral("Floor"));
    expectCliForgotten();
}

}  // namespace
