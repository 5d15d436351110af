/*
 * Exercises a job through its current task and its collection of stored tasks: adding, copying
 * out, removing, and what a refusal leaves behind. Properties are set on the current task, AddTask
 * puts that same object into the collection, and Reset then puts a fresh one in its place. The
 * fixture records messages instead of showing them. A refused add raises bIsError and leaves one
 * message, a copy-out that finds nothing only leaves a message, and a removal that finds nothing
 * throws.
 */
#include "error.h"
#include "job.h"
#include "job_test_support.h"
#include "message_sink.h"

#include <gtest/gtest.h>

namespace {

const QString kDuplicate = QStringLiteral(
    "There is already a task of this name in the job; change the name of this task and "
    "re-calculate before adding to job.");
const QString kFull =
    QStringLiteral("The job grid holds at most 24 tasks: this task was not added to the job.");

class JobTest : public ::testing::Test {
protected:
    RecordingMessageSink sink;
    // Declared after sink because it takes its address; members go in reverse order, so the guard
    // is gone before the sink it points to.
    ScopedMessageSink guard{&sink};
    CJob job;

    // "Add Task to Job" as the worksheet runs it.
    bool AddNamed(const QString& name)
    {
        job.Task().setName(name);
        job.AddTask();
        // A refused task stays current, without a Reset, so a test can still look at it.
        if (job.bIsError) {
            return false;
        }
        // Without this the next setName would rename the entry just stored, since both are one
        // object.
        job.Reset();
        return true;
    }

    QStringList Names() const
    {
        QStringList names;
        // The collection counts from 1, so the loop includes count() itself.
        for (int i = 1; i <= job.Tasks().count(); ++i) {
            names << job.Tasks().item(i)->Name();
        }
        return names;
    }
};

}  // namespace

TEST_F(JobTest, NewJobIsEmpty)
{
    EXPECT_EQ(job.TaskCount(), 0);
    EXPECT_EQ(job.Tasks().count(), 0);
    EXPECT_FALSE(job.bIsError);
    EXPECT_EQ(job.AnalysisDate(), 0.0);
    EXPECT_EQ(job.JobID(), 0);
    for (const QString& s : {job.Department(), job.JobTitle(), job.Analyst(),
                             job.JobDescription(), job.Task().Name(), job.Task().Coupling()}) {
        EXPECT_TRUE(s.isEmpty());
    }
    EXPECT_EQ(job.Task().Frequency(), Currency());
    EXPECT_EQ(job.Task().LC(), 0);
}

// AddTask stores the object, not a copy: the weight 30 set through the job shows up in the entry.
// After Reset the 12 goes to a new object and the entry keeps 30.
TEST_F(JobTest, AddedTaskIsSharedUntilReset)
{
    job.Task().setName("Lift A");
    job.Task().setLC(51);
    job.AddTask();
    ASSERT_FALSE(job.bIsError);
    EXPECT_EQ(job.TaskCount(), 1);
    EXPECT_TRUE(sink.messages.empty());

    auto stored = job.Tasks().item(1);
    EXPECT_EQ(&job.Task(), stored.get());
    job.Task().setMaxWgt(30);
    EXPECT_EQ(stored->MaxWgt(), 30.0f);

    job.Reset();
    EXPECT_NE(&job.Task(), stored.get());
    EXPECT_TRUE(job.Task().Name().isEmpty());
    job.Task().setMaxWgt(12);
    EXPECT_EQ(stored->MaxWgt(), 30.0f);
    EXPECT_EQ(job.TaskCount(), 1);
}

// Names are compared without regard to case, so "lift a" collides with "Lift A". The message asks
// for another name, so the current task has to survive the refusal as the same object.
TEST_F(JobTest, DuplicateNameIsRefusedWithItsMessage)
{
    ASSERT_TRUE(AddNamed("Lift A"));
    job.Task().setName("lift a");
    CTask* current = &job.Task();
    job.AddTask();

    EXPECT_TRUE(job.bIsError);
    EXPECT_EQ(job.TaskCount(), 1);
    EXPECT_EQ(Names(), QStringList{"Lift A"});
    EXPECT_EQ(&job.Task(), current);
    // ASSERT rather than EXPECT, because the next lines index messages[0].
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].prompt, kDuplicate);
    EXPECT_EQ(sink.messages[0].buttons, MsgButtons::OK);
    EXPECT_EQ(sink.messages[0].icon, MsgIcon::None);
    EXPECT_EQ(sink.messages[0].title, "Brennock II");
}

// The flag stays up through a Reset and a successful add: B is stored, the count is 2, and
// bIsError still reads true. A caller that takes the flag as the result of one add must lower it
// first.
TEST_F(JobTest, AddTaskNeverClearsTheErrorFlag)
{
    ASSERT_TRUE(AddNamed("A"));
    job.Task().setName("a");
    job.AddTask();
    ASSERT_TRUE(job.bIsError);

    job.Reset();
    job.Task().setName("B");
    job.AddTask();
    EXPECT_EQ(job.TaskCount(), 2);
    EXPECT_TRUE(job.bIsError);
}

// The grid has no row for a 25th task: it is refused before it enters the job.
TEST_F(JobTest, TwentyFifthTaskIsRefused)
{
    for (int i = 1; i <= 24; ++i) {
        // The names must differ, or the duplicate check would refuse a task before the job is
        // full.
        ASSERT_TRUE(AddNamed(QStringLiteral("Task %1").arg(i)));
    }
    const QStringList before = Names();
    job.Task().setName("Task 25");
    CTask* current = &job.Task();
    job.AddTask();

    EXPECT_TRUE(job.bIsError);
    EXPECT_EQ(job.TaskCount(), 24);
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(&job.Task(), current);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].prompt, kFull);
    EXPECT_EQ(sink.messages[0].buttons, MsgButtons::OK);
    EXPECT_EQ(sink.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(sink.messages[0].title, "Brennock II");

    // Room again once a task has been taken out.
    job.bIsError = false;
    // Removal leaves 23 tasks. "Task 25" is still current after its refusal, so it is added
    // without being set up again and lands in place 24.
    job.RemoveTaskFromCollection("task 3");
    job.AddTask();
    EXPECT_FALSE(job.bIsError);
    EXPECT_EQ(job.TaskCount(), 24);
    EXPECT_EQ(job.Tasks().key(24), "Task 25");
}

TEST_F(JobTest, CopyOutFindsTheTaskInAnyCaseAndIsSeparate)
{
    CTask& t = job.Task();
    t.setName("Lift A");
    // Neighbouring properties get different values, so a copy that mixed up origin and destination
    // would show. The fractions are exact in binary, which lets the floats be compared with
    // EXPECT_EQ.
    t.setLC(23);
    t.setMaxWgt(12.5f);
    t.setAvgWgt(10.25f);
    t.setHorizonOrigin(11);
    t.setHorizonDest(12);
    t.setVertOrigin(13);
    t.setVertDest(14);
    t.setAngleOrigin(15);
    t.setAngleDest(16);
    t.setFrequency(Currency::fromText("2.5"));
    t.setDuration(1.5f);
    t.setCoupling("Fair");
    t.setDestControl(true);
    job.AddTask();
    job.Reset();
    auto stored = job.Tasks().item(1);

    job.UpdateTaskObjectFromCollection("LIFT a");
    const CTask& c = job.Task();
    EXPECT_NE(&c, stored.get());
    // The name comes back as it was stored, not as it was asked for.
    EXPECT_EQ(c.Name(), "Lift A");
    EXPECT_EQ(c.LC(), 23);
    EXPECT_EQ(c.MaxWgt(), 12.5f);
    EXPECT_EQ(c.AvgWgt(), 10.25f);
    EXPECT_EQ(c.HorizonOrigin(), 11);
    EXPECT_EQ(c.HorizonDest(), 12);
    EXPECT_EQ(c.VertOrigin(), 13);
    EXPECT_EQ(c.VertDest(), 14);
    EXPECT_EQ(c.AngleOrigin(), 15);
    EXPECT_EQ(c.AngleDest(), 16);
    EXPECT_EQ(c.Frequency(), Currency::fromText("2.5"));
    EXPECT_EQ(c.Duration(), 1.5f);
    EXPECT_EQ(c.Coupling(), "Fair");
    EXPECT_TRUE(c.DestControl());

    // Edits to the copy must not reach the entry in the collection.
    job.Task().setMaxWgt(99);
    job.Task().setName("Changed");
    EXPECT_EQ(stored->MaxWgt(), 12.5f);
    EXPECT_EQ(stored->Name(), "Lift A");
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(JobTest, CopyOutOfAMissingNameSaysTryAgain)
{
    ASSERT_TRUE(AddNamed("Lift A"));
    job.Task().setName("Half typed");
    job.UpdateTaskObjectFromCollection("Lift B");

    // The half typed task is lost: a failed copy-out still leaves a blank current task.
    EXPECT_TRUE(job.Task().Name().isEmpty());
    EXPECT_EQ(job.TaskCount(), 1);
    EXPECT_FALSE(job.bIsError);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].prompt, "Try Again");
    EXPECT_EQ(sink.messages[0].buttons, MsgButtons::OK);
    EXPECT_EQ(sink.messages[0].icon, MsgIcon::Exclamation);
    // This title has no space, unlike the one AddTask uses.
    EXPECT_EQ(sink.messages[0].title, "BrennockII");
}

TEST_F(JobTest, CopyOutKeepsTheOldCurrentTaskInTheCollection)
{
    job.Task().setName("Lift A");
    job.AddTask();  // no Reset: current task and entry are one object
    auto stored = job.Tasks().item(1);
    // Copy-out has to replace the current object, not write into it. Were it reused, the rename
    // below would also rename the entry.
    job.UpdateTaskObjectFromCollection("Lift A");
    job.Task().setName("Other");
    EXPECT_EQ(stored->Name(), "Lift A");
    EXPECT_EQ(job.Tasks().item(1), stored);
}

TEST_F(JobTest, RemoveAndReAddGoesToTheEnd)
{
    for (const char* n : {"A", "B", "C"}) {
        ASSERT_TRUE(AddNamed(n));
    }
    job.RemoveTaskFromCollection("b");
    EXPECT_EQ(job.TaskCount(), 2);
    ASSERT_TRUE(AddNamed("B"));
    // Order is order of adding: A, B, C becomes A, C and then A, C, B, so a removed task does not
    // get its old place back.
    EXPECT_EQ(Names(), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(job.TaskCount(), 3);
}

TEST_F(JobTest, RemovingTheOnlyTaskLeavesTheCurrentTaskAlone)
{
    job.Task().setName("A");
    job.AddTask();
    CTask* current = &job.Task();
    // Entry and current task are one object here, so dropping the entry must leave the object
    // alive for the reads below.
    job.RemoveTaskFromCollection("A");
    EXPECT_EQ(job.TaskCount(), 0);
    EXPECT_EQ(&job.Task(), current);
    EXPECT_EQ(job.Task().Name(), "A");
}

TEST_F(JobTest, RemovingAMissingNameFailsToTheCaller)
{
    ASSERT_TRUE(AddNamed("A"));
    try {
        job.RemoveTaskFromCollection("B");
        FAIL() << "no failure";
    } catch (const BrennockError& e) {
        // Unlike copy-out, removal shows no message and leaves the failure for its caller to
        // handle.
        EXPECT_EQ(e.number(), ErrorNumber::InvalidArgument);
    }
    EXPECT_EQ(job.TaskCount(), 1);
    EXPECT_TRUE(sink.messages.empty());
}
