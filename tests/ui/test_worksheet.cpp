// The worksheet of the main window: its buttons' states after each event, and
// the flows of typing, calculating, adding and taking tasks out of the job.

#include "worksheet_fixture.h"

#include "job_header_pane.h"
#include "main_menu.h"
#include "message_box_sink.h"
#include "number_text.h"
#include "task.h"
#include "worksheet_pane.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The five buttons and the grid's enabled flag.
struct Switches {
    // The table below fills these fields by position, so their order is part of the test: {on, on,
    // off, off, off, on} reads as New Task and Calculate Task on, the other three buttons off, the
    // grid on. A field moved here silently changes the meaning of the rows.
    bool newTask;
    bool calculateTask;
    bool addTask;
    bool removeTask;
    bool calculateJob;
    bool grid;

    // EXPECT_EQ needs this. Written as defaulted, it takes in a field added later without being
    // touched.
    bool operator==(const Switches&) const = default;
};

// GoogleTest finds this by argument lookup and prints both sides of a failed comparison with it;
// without it a failure would show raw bytes. The flags print as 0 and 1.
std::ostream& operator<<(std::ostream& os, const Switches& s)
{
    return os << "New " << s.newTask << ", Calculate Task " << s.calculateTask << ", Add "
              << s.addTask << ", Remove " << s.removeTask << ", Calculate Job " << s.calculateJob
              << ", grid " << s.grid;
}

// Takes the snapshot in the field order of Switches. The grid's flag comes from the grid object of
// the work, not from a button as the other five do.
Switches SwitchesOf(const WorksheetWindow& w)
{
    return {w.enabled(frmMain::NewTask),      w.enabled(frmMain::CalculateTask),
            w.enabled(frmMain::AddTaskToJob), w.enabled(frmMain::RemoveTask),
            w.enabled(frmMain::CalculateJobCommand), w.window.work().grid().Enabled()};
}

// One row of the table: what happened, how to bring it about in a new window, and the state
// expected once it is over.
struct EnablingCase {
    std::string event;
    std::function<void(WorksheetWindow&)> steps;  // ends with the event itself
    Switches after;
};

// Short names keep the six columns of the table aligned and readable.
constexpr bool on = true;
constexpr bool off = false;

}  // namespace

// The buttons' states depend on the events before them, so a case spells out its whole history
// from an empty window, and the state is read once at the end.
TEST(WorksheetEnabling, EachEventLeavesTheButtonsAndGridAsTheTableSays)
{
    // The lambdas below hold a and b by reference, so both must outlive the table. They differ in
    // name, which lets both into one job, and in weights.
    const TaskEntry a = SampleTask(QStringLiteral("Lift A"));
    TaskEntry b = SampleTask(QStringLiteral("Lift B"));
    b.boxes[0] = QStringLiteral("40");
    b.boxes[1] = QStringLiteral("45");

    const std::vector<EnablingCase> cases = {
        {"window opens", [](WorksheetWindow&) {}, {off, off, off, off, off, on}},
        {"name box text changes",
         [](WorksheetWindow& w) { QTest::keyClicks(w.window.worksheetPane()->box(WorksheetPane::NameBox), "Lift"); },
         {on, on, off, off, off, on}},
        {"a number box changes",
         [](WorksheetWindow& w) { QTest::keyClicks(w.window.worksheetPane()->box(WorksheetPane::AvgWeightBox), "12"); },
         {off, off, off, off, off, on}},
        {"Calculate Task",
         [&](WorksheetWindow& w) {
             // Entering the values is not enough: Add Task to Job goes on with the calculation,
             // which gives it something to add.
             w.enter(a);
             w.click(frmMain::CalculateTask);
         },
         {on, on, on, off, off, on}},
        {"New Task",
         [&](WorksheetWindow& w) {
             // The calculation switches three buttons on first, so the all-off result shows that
             // New Task takes back Add Task to Job as well.
             w.enter(a);
             w.click(frmMain::CalculateTask);
             w.click(frmMain::NewTask);
         },
         {off, off, off, off, off, on}},
        {"Add Task to Job, accepted (counter: 1 task)",
         [&](WorksheetWindow& w) { w.addTask(a); },
         {on, on, off, off, on, on}},
        {"Add Task to Job, accepted (counter: 2 tasks)",
         [&](WorksheetWindow& w) {
             // The second task changes no switch compared with the case before: Calculate Job
             // needs one task in the job, and more make no difference.
             w.addTask(a);
             w.addTask(b);
         },
         {on, on, off, off, on, on}},
        {"Add Task to Job, refused",
         [&](WorksheetWindow& w) {
             // The entry row still shows Lift A after it was added, so calculating and adding once
             // more offers the same name again. The refusal switches Add Task to Job off, while
             // Calculate Job stays on for the one task that is in the job.
             w.addTask(a);
             w.click(frmMain::CalculateTask);
             w.click(frmMain::AddTaskToJob);
         },
         {on, on, off, off, on, on}},
        {"Add Task to Job, refused while a task is out of the grid",
         [&](WorksheetWindow& w) {
             w.addTask(a);
             w.addTask(b);
             // Lift A is out and Lift B is still in the job, so renaming the first to Lift B
             // provokes the refusal. Remove Task has to stay on, as the task taken out is still
             // waiting in the entry row, and here it is on together with the grid.
             w.window.grdJob_Click(1);
             w.window.worksheetPane()->box(WorksheetPane::NameBox)->setText(QStringLiteral("Lift B"));
             w.click(frmMain::CalculateTask);
             w.click(frmMain::AddTaskToJob);
         },
         {on, on, off, on, on, on}},
        {"click on a task row, name unchanged (counter: 0 tasks)",
         [&](WorksheetWindow& w) {
             // The name box already holds Lift A from the adding, so the click writes the same
             // text and QLineEdit reports no change. The states must therefore come from the click
             // itself, not from the handler of the name box. The job falls from one task to none,
             // which switches Calculate Job off.
             w.addTask(a);
             w.window.grdJob_Click(1);
         },
         {on, on, off, on, off, off}},
        {"click on a task row after New Task, name changes",
         [&](WorksheetWindow& w) {
             w.addTask(a);
             w.addTask(b);
             // New Task empties the name box first, so this time the click does change its text,
             // and the handler of that change runs as well. The outcome must be the same, apart
             // from Calculate Job, which stays on for the one task left.
             w.click(frmMain::NewTask);
             w.window.grdJob_Click(1);
         },
         {on, on, off, on, on, off}},
        {"Remove Task, the name box held text",
         [&](WorksheetWindow& w) {
             w.addTask(a);
             // Emptying the name box and then taking the row out makes the name go from blank to
             // Lift A and back to blank. New Task ends on here, unlike the case further down where
             // Remove Task finds the box empty from the start.
             w.click(frmMain::NewTask);
             w.window.grdJob_Click(1);
             w.click(frmMain::RemoveTask);
         },
         {on, off, off, off, off, on}},
        {"Remove Task while Add Task to Job was on",
         [&](WorksheetWindow& w) {
             w.addTask(a);
             w.addTask(b);
             // Calculating again switches Add Task to Job on before the row is taken out. Neither
             // the click nor Remove Task may leave it on, since the entry row is blank afterwards
             // and one task remains for Calculate Job.
             w.click(frmMain::CalculateTask);
             w.window.grdJob_Click(1);
             w.click(frmMain::RemoveTask);
         },
         {on, off, off, off, on, on}},
        {"a number box edited after Calculate Task",
         [&](WorksheetWindow& w) {
             // The edit takes back Add Task to Job alone. New Task and Calculate Task stay on
             // because the name is filled in; the same edit with a blank name, near the top of the
             // table, leaves them off.
             w.enter(a);
             w.click(frmMain::CalculateTask);
             QTest::keyClicks(w.window.worksheetPane()->box(WorksheetPane::AvgWeightBox), "1");
         },
         {on, on, off, off, off, on}},
        {"Remove Task, the name box empty",
         [](WorksheetWindow& w) { w.click(frmMain::RemoveTask); },
         {off, off, off, off, off, on}},
        {"Calculate Job",
         [&](WorksheetWindow& w) {
             // Calculate Job changes no switch: the states are those that adding the second task
             // left.
             w.addTask(a);
             w.addTask(b);
             w.click(frmMain::CalculateJobCommand);
         },
         {on, on, off, off, on, on}},
        {"click on an empty grid row",
         [&](WorksheetWindow& w) {
             // Row 5 is empty in a job of one task. Add Task to Job was on before the click and
             // must survive it, or the calculated task could not be added.
             w.addTask(a);
             w.click(frmMain::CalculateTask);
             w.window.grdJob_Click(5);
         },
         {on, on, on, off, on, on}},
        {"click on a task row while the grid is off",
         [&](WorksheetWindow& w) {
             w.addTask(a);
             w.addTask(b);
             w.window.grdJob_Click(1);
             // New Task blanks the name but does not put Lift A back, so the grid stays off and
             // Remove Task on. Had the second click been obeyed, Lift B would fill the name box
             // and New Task and Calculate Task would be on.
             w.click(frmMain::NewTask);
             w.window.grdJob_Click(1);
         },
         {off, off, off, on, on, off}},
    };

    for (const EnablingCase& c : cases) {
        SCOPED_TRACE(c.event);
        // A new window for each case, so that no state of one leaks into the next and the rows can
        // be reordered freely.
        WorksheetWindow w;
        c.steps(w);
        EXPECT_EQ(SwitchesOf(w), c.after);
    }
}

// Being both the test fixture and the window helper, it lets test bodies use window, messages,
// enter() and click() directly. GoogleTest builds a new object for each test, so each starts with
// an empty job.
class WorksheetFlow : public ::testing::Test, public WorksheetWindow {
protected:
    // The values the calculation gives for the task now in the job's current
    // task, in label order.
    static std::array<QString, 13> Results(const CTask& t)
    {
        // The order must match the numbering of WorksheetPane::Result, because shownResults()
        // reads the labels by number and the two arrays are compared whole. Tests also pick single
        // entries: 11 is FILI and 12 is STLI.
        return {CurrencyToText(t.HMO()),   CurrencyToText(t.VMO()),  CurrencyToText(t.HMD()),
                CurrencyToText(t.VMD()),   CurrencyToText(t.AMO()),  CurrencyToText(t.AMD()),
                CurrencyToText(t.FM()),    CurrencyToText(t.DM()),   CurrencyToText(t.CM()),
                CurrencyToText(t.FIRWL()), CurrencyToText(t.STRWL()), CurrencyToText(t.FILI()),
                CurrencyToText(t.STLI())};
    }

    // The texts of the result labels as they stand. Blank labels give empty strings, so a cleared
    // pane equals a default-made array of thirteen.
    std::array<QString, 13> shownResults() const
    {
        std::array<QString, 13> shown;
        for (int i = 0; i < 13; ++i)
            shown[i] = window.worksheetPane()->result(WorksheetPane::Result(i))->text();
        return shown;
    }

    // The texts of the entry row, for comparing it before and after an event. Each text goes to
    // the index of its box; an index without a box keeps its empty string.
    std::array<QString, 12> entryTexts() const
    {
        std::array<QString, 12> texts;
        for (const WorksheetPane::Box box : WorksheetPane::Boxes)
            texts[box] = window.worksheetPane()->box(box)->text();
        return texts;
    }

    QString counter() const { return window.counterLabel()->text(); }
};

TEST_F(WorksheetFlow, WindowOpensWithAnEmptyJobInPounds)
{
    // The [*] is Qt's placeholder for the mark of unsaved changes. windowTitle() returns it as it
    // was set, and isWindowModified() tells whether the mark is shown.
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("Untitled job[*] - Brennock II - - NIOSH Lifting Equation for Multitask Jobs"));
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_EQ(window.loadConstant(), 51);
    EXPECT_EQ(window.work().cli(), Currency());
    EXPECT_EQ(window.worksheetPane()->lblWeight->text(), QStringLiteral("(Lbs.)"));
    EXPECT_EQ(window.job().TaskCount(), 0);
    EXPECT_EQ(counter(), QString());
    ASSERT_EQ(window.worksheetPane()->cboTask->count(), 3);
    EXPECT_EQ(window.worksheetPane()->cboTask->itemText(0), QStringLiteral("Good"));
    EXPECT_EQ(window.worksheetPane()->cboTask->itemText(1), QStringLiteral("Fair"));
    EXPECT_EQ(window.worksheetPane()->cboTask->itemText(2), QStringLiteral("Poor"));
    // The list has three couplings but none is chosen at the start, so the user has to pick one.
    EXPECT_EQ(window.worksheetPane()->cboTask->currentText(), QString());
    // The numbering of the boxes has a gap at 8. Code that walks the box numbers must allow for
    // it, as the loop over Box(i) in ClickOnOnlyTaskThenRemoveTask does with its null test.
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("txtTask_8")), nullptr);
    // Row 0 of the grid holds the headings, so tasks start at row 1.
    EXPECT_EQ(window.work().grid().text(0, JobGrid::ColName), QStringLiteral("TASK NAME"));
    const QStringList captions = {"New Task", "Calculate Task", "Add Task to Job", "Remove Task",
                                  "Calculate Job"};
    // The captions are listed in the order of the Command values, which serve as the index here.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(window.button(frmMain::Command(i))->text(), captions[i]);
    }
    // Only the task name, FILI and STLI are in sight.
    for (int col = 0; col < JobGrid::Cols; ++col) {
        // A column of width 0 in the grid object must be hidden in the view; this ties the two
        // together column by column.
        EXPECT_EQ(window.jobGridPane()->grdJob->isColumnHidden(col), window.work().grid().columnWidth(col) == 0)
            << "column " << col;
    }
    EXPECT_FALSE(window.jobGridPane()->grdJob->isColumnHidden(JobGrid::ColName));
}

// Follows one task from the keyboard to the grid: typed text to the values of the current task,
// its results to the labels, and FILI and STLI on to the grid row.
TEST_F(WorksheetFlow, TypeCalculateAndAdd)
{
    TaskEntry t = SampleTask(QStringLiteral("Pallet to shelf"));
    t.destControl = true;
    enter(t);
    click(frmMain::CalculateTask);

    // This refers to the job's current task, which adding replaces with a fresh one. What is
    // needed later is therefore copied into expected before Add Task to Job is clicked.
    const CTask& task = window.job().Task();
    EXPECT_EQ(task.Name(), QStringLiteral("Pallet to shelf"));
    EXPECT_EQ(task.LC(), 51);
    // Exact comparison works for these floats because 22, 30 and 1.5 have exact binary forms; a
    // value such as 22.1 would need more care.
    EXPECT_EQ(task.AvgWgt(), 22.0f);
    EXPECT_EQ(task.MaxWgt(), 30.0f);
    EXPECT_EQ(task.HorizonOrigin(), 12);
    EXPECT_EQ(task.VertOrigin(), 20);
    EXPECT_EQ(task.HorizonDest(), 16);
    EXPECT_EQ(task.VertDest(), 50);
    EXPECT_EQ(task.AngleOrigin(), 30);
    EXPECT_EQ(task.AngleDest(), 60);
    EXPECT_EQ(task.Frequency(), Currency::fromInteger(2));
    EXPECT_EQ(task.Duration(), 1.5f);
    EXPECT_EQ(task.Coupling(), QStringLiteral("Fair"));
    EXPECT_TRUE(task.DestControl());
    const std::array<QString, 13> expected = Results(task);
    EXPECT_EQ(shownResults(), expected);
    // Without this, a calculation that produced nothing would still pass, with zeros on both sides
    // of the comparison above.
    EXPECT_NE(expected[12], QStringLiteral("0"));

    click(frmMain::AddTaskToJob);
    EXPECT_EQ(window.job().TaskCount(), 1);
    EXPECT_EQ(gridName(1), QStringLiteral("Pallet to shelf"));
    // Entries 11 and 12 of the results are FILI and STLI, the two the grid row repeats.
    EXPECT_EQ(window.work().grid().text(1, JobGrid::ColFILI), expected[11]);
    EXPECT_EQ(window.work().grid().text(1, JobGrid::ColSTLI), expected[12]);
    EXPECT_EQ(gridName(2), QString());
    EXPECT_EQ(counter(), QStringLiteral("There is 1 task in this job."));
    // The job has a fresh current task; the entry still shows the added one.
    EXPECT_EQ(window.job().Task().Name(), QString());
    EXPECT_EQ(window.worksheetPane()->box(WorksheetPane::NameBox)->text(), QStringLiteral("Pallet to shelf"));
    EXPECT_EQ(shownResults(), expected);
    EXPECT_TRUE(messages.messages.empty());
}

// Names are compared without regard to case: "lift a" collides with "Lift A".
TEST_F(WorksheetFlow, DuplicateNameIsRefused)
{
    addTask(SampleTask(QStringLiteral("Lift A")));
    // The rest of the entry row still holds the values of the added task. The edit of the name
    // makes a new calculation necessary before Add Task to Job can be tried.
    window.worksheetPane()->box(WorksheetPane::NameBox)->setText(QStringLiteral("lift a"));
    click(frmMain::CalculateTask);
    click(frmMain::AddTaskToJob);

    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].prompt,
              QStringLiteral("There is already a task of this name in the job; change the name "
                             "of this task and re-calculate before adding to job."));
    EXPECT_EQ(messages.messages[0].title, QStringLiteral("Brennock II"));
    // The refusal is told to the user in the message and leaves no error standing on the job.
    EXPECT_FALSE(window.job().bIsError);
    EXPECT_FALSE(enabled(frmMain::AddTaskToJob));
    EXPECT_EQ(window.job().TaskCount(), 1);
    EXPECT_EQ(gridName(2), QString());
    EXPECT_EQ(counter(), QStringLiteral("There is 1 task in this job."));
}

TEST_F(WorksheetFlow, SecondTaskByRenaming)
{
    addTask(SampleTask(QStringLiteral("Lift A")));
    window.worksheetPane()->box(WorksheetPane::NameBox)->setText(QStringLiteral("Lift B"));
    click(frmMain::CalculateTask);
    click(frmMain::AddTaskToJob);

    EXPECT_EQ(window.job().TaskCount(), 2);
    EXPECT_EQ(gridName(1), QStringLiteral("Lift A"));
    EXPECT_EQ(gridName(2), QStringLiteral("Lift B"));
    // The two tasks differ in name alone, so their indices must be equal.
    EXPECT_EQ(window.work().grid().text(2, JobGrid::ColSTLI), window.work().grid().text(1, JobGrid::ColSTLI));
    EXPECT_EQ(counter(), QStringLiteral("There are 2 tasks in this job."));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(WorksheetFlow, ClickOnTaskRowTakesTheTaskOut)
{
    // B differs from the sample in weights, an angle, coupling and check box. C is entered last,
    // so the values checked below can have come from the stored B and not from what was left in
    // the entry row.
    TaskEntry a = SampleTask(QStringLiteral("A"));
    TaskEntry b = SampleTask(QStringLiteral("B"));
    b.boxes[0] = QStringLiteral("35.5");
    b.boxes[1] = QStringLiteral("40");
    b.boxes[6] = QStringLiteral("45");
    b.coupling = QStringLiteral("Poor");
    b.destControl = true;
    TaskEntry c = SampleTask(QStringLiteral("C"));
    c.boxes[9] = QStringLiteral("4");
    addTask(a);
    addTask(b);
    // Taken while B is still in the job, since the click removes it. The collection counts from 1,
    // so the second task added is item 2. These strings are the reference for what the labels must
    // show again.
    const std::array<QString, 13> resultsOfB = Results(*window.job().Tasks().item(2));
    addTask(c);

    window.grdJob_Click(2);

    // The row of the task taken out closes up: C moves from row 3 to row 2, and row 3 becomes
    // empty.
    EXPECT_EQ(gridName(1), QStringLiteral("A"));
    EXPECT_EQ(gridName(2), QStringLiteral("C"));
    EXPECT_EQ(gridName(3), QString());
    EXPECT_EQ(window.job().TaskCount(), 2);
    EXPECT_FALSE(window.job().Tasks().contains(QStringLiteral("B")));
    EXPECT_EQ(counter(), QStringLiteral("There are 2 tasks in this job."));
    EXPECT_EQ(window.worksheetPane()->box(WorksheetPane::NameBox)->text(), QStringLiteral("B"));
    EXPECT_EQ(window.worksheetPane()->box(WorksheetPane::AvgWeightBox)->text(), QStringLiteral("35.5"));
    EXPECT_EQ(window.worksheetPane()->box(WorksheetPane::AngleOriginBox)->text(), QStringLiteral("45"));
    EXPECT_EQ(window.worksheetPane()->cboTask->currentText(), QStringLiteral("Poor"));
    EXPECT_TRUE(window.worksheetPane()->chkDestControl->isChecked());
    EXPECT_EQ(shownResults(), resultsOfB);
    // The task is both shown in the entry row and made current again, so the two agree.
    EXPECT_EQ(window.job().Task().Name(), QStringLiteral("B"));
    EXPECT_FALSE(window.work().grid().Enabled());

    // While B is out, the grid ignores clicks.
    window.grdJob_Click(1);
    // Had the click been obeyed, A would have left too, with one task remaining and B's entry
    // overwritten before it was added back.
    EXPECT_EQ(gridName(1), QStringLiteral("A"));
    EXPECT_EQ(window.job().TaskCount(), 2);
}

TEST_F(WorksheetFlow, TaskTakenOutAndAddedAgainGoesLast)
{
    addTask(SampleTask(QStringLiteral("A")));
    addTask(SampleTask(QStringLiteral("B")));
    // Kept as text to show that the way out through the entry boxes and back through a new
    // calculation does not alter the index.
    const QString stliOfA = window.work().grid().text(1, JobGrid::ColSTLI);

    window.grdJob_Click(1);
    // A task just taken out cannot be added as it is: Add Task to Job is off until it has been
    // calculated again.
    click(frmMain::CalculateTask);
    click(frmMain::AddTaskToJob);

    EXPECT_EQ(window.job().TaskCount(), 2);
    // Taking A out moved B up to row 1, and adding appends, so the old place of A is not restored.
    EXPECT_EQ(gridName(1), QStringLiteral("B"));
    EXPECT_EQ(gridName(2), QStringLiteral("A"));
    EXPECT_EQ(window.work().grid().text(2, JobGrid::ColSTLI), stliOfA);
    EXPECT_TRUE(window.work().grid().Enabled());
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(WorksheetFlow, ClickOnOnlyTaskThenRemoveTask)
{
    addTask(SampleTask(QStringLiteral("Only")));
    click(frmMain::CalculateJobCommand);
    ASSERT_FALSE(window.jobGridPane()->lblCLI->text().isEmpty());
    // A copy of the value before the click. The check below that it is not zero makes the later
    // comparison with Currency() mean something: the CLI was really reset, not blank all along.
    const Currency cli = window.work().cli();

    window.grdJob_Click(1);
    EXPECT_EQ(counter(), QStringLiteral("There are no tasks in this job."));
    EXPECT_FALSE(enabled(frmMain::CalculateJobCommand));
    EXPECT_TRUE(enabled(frmMain::RemoveTask));
    // The task left the job, and with it the CLI that counted it.
    ASSERT_FALSE(cli.isZero());
    EXPECT_EQ(window.work().cli(), Currency());
    EXPECT_FALSE(window.CLIIsCurrent());
    EXPECT_EQ(window.jobGridPane()->lblCLI->text(), QString());

    click(frmMain::RemoveTask);
    for (int i = 0; i < 12; ++i) {
        // Walks the raw numbers 0 to 11, one of which has no box, hence the null test.
        if (window.worksheetPane()->box(WorksheetPane::Box(i))) {
            EXPECT_EQ(window.worksheetPane()->box(WorksheetPane::Box(i))->text(), QString()) << "box " << i;
        }
    }
    for (QLabel* label : window.worksheetPane()->results())
        EXPECT_EQ(label->text(), QString());
    EXPECT_EQ(window.worksheetPane()->cboTask->currentText(), QString());
    EXPECT_FALSE(window.worksheetPane()->chkDestControl->isChecked());
    EXPECT_EQ(window.jobGridPane()->lblCLI->text(), QString());
    EXPECT_EQ(window.work().cli(), Currency());
    // Removing the task ends the wait for it, so the grid takes clicks again although the job is
    // now empty.
    EXPECT_TRUE(window.work().grid().Enabled());
    EXPECT_EQ(window.job().TaskCount(), 0);
    EXPECT_EQ(gridName(1), QString());
}

// The task being entered stays the current task: "Add Task to Job" still
// adds what the entry row and the results show.
TEST_F(WorksheetFlow, ClickOnEmptyRowChangesNothing)
{
    addTask(SampleTask(QStringLiteral("A")));
    window.worksheetPane()->box(WorksheetPane::NameBox)->setText(QStringLiteral("Draft"));
    click(frmMain::CalculateTask);
    // Makes sure the draft is current before the click; otherwise the same check afterwards would
    // prove nothing.
    ASSERT_EQ(window.job().Task().Name(), QStringLiteral("Draft"));
    const auto entry = entryTexts();
    const auto results = shownResults();

    // With one task in the job, row 2 is the first empty row.
    window.grdJob_Click(2);

    EXPECT_EQ(window.job().Task().Name(), QStringLiteral("Draft"));
    // The name alone could survive while the rest was reset; the weight shows that it is still the
    // whole calculated task.
    EXPECT_EQ(window.job().Task().AvgWgt(), 22.0f);
    EXPECT_TRUE(enabled(frmMain::AddTaskToJob));
    EXPECT_EQ(entryTexts(), entry);
    EXPECT_EQ(shownResults(), results);
    EXPECT_EQ(window.job().TaskCount(), 1);
    EXPECT_EQ(gridName(1), QStringLiteral("A"));
    EXPECT_TRUE(window.work().grid().Enabled());
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(WorksheetFlow, CalculateJobShowsTheCli)
{
    // One task: the CLI is its STLI.
    addTask(SampleTask(QStringLiteral("A")));
    click(frmMain::CalculateJobCommand);
    // Compared as text, so the label and the grid must also format the value alike.
    EXPECT_EQ(window.jobGridPane()->lblCLI->text(), window.work().grid().text(1, JobGrid::ColSTLI));
    // The shown text converts back to exactly the value kept, so nothing is lost in the display.
    EXPECT_EQ(window.work().cli(), TextToCurrency(window.jobGridPane()->lblCLI->text()));

    // Two tasks: sorted by STLI, the CLI is at least the larger STLI.
    TaskEntry heavy = SampleTask(QStringLiteral("B"));
    // More weight with the other values unchanged gives B the larger STLI. Added second, it must
    // still come first in the grid once the job is calculated.
    heavy.boxes[0] = QStringLiteral("45");
    heavy.boxes[1] = QStringLiteral("50");
    addTask(heavy);
    click(frmMain::CalculateJobCommand);
    EXPECT_EQ(gridName(1), QStringLiteral("B"));
    EXPECT_EQ(window.work().cli(), TextToCurrency(window.jobGridPane()->lblCLI->text()));
    // The comparison is strict: the second task adds a share of its own to the larger index.
    EXPECT_GT(window.work().cli(), TextToCurrency(window.work().grid().text(1, JobGrid::ColSTLI)));
    // The lower row carries its share of the CLI too, not just the first.
    EXPECT_FALSE(window.work().grid().text(2, JobGrid::ColSubCLI).isEmpty());
    EXPECT_TRUE(messages.messages.empty());
}

// Any edit of the entry row after "Calculate Task" makes the results stale:
// they are blanked and "Add Task to Job" waits for the next calculation, so
// that the task added is always the one the entry row shows.
TEST_F(WorksheetFlow, AnEditAfterCalculateTaskClearsTheResults)
{
    // One way of changing the entry row, with the words that name it in a failure.
    struct Edit {
        std::string what;
        std::function<void(frmMain&)> edit;
    };
    // The edits go through key strokes and the clipboard rather than setText, so that they take
    // the user's path. In the coupling list, "p" picks Poor by its first letter, a change from the
    // sample's Fair.
    const std::vector<Edit> edits = {
        {"a digit typed in a number box",
         [](frmMain& w) { QTest::keyClicks(w.worksheetPane()->box(WorksheetPane::MaxWeightBox), "5"); }},
        {"a digit erased",
         [](frmMain& w) {
             // Puts the cursor after the last character without selecting anything, so that
             // Backspace erases exactly one digit.
             w.worksheetPane()->box(WorksheetPane::FrequencyBox)->end(false);
             QTest::keyClick(w.worksheetPane()->box(WorksheetPane::FrequencyBox), Qt::Key_Backspace);
         }},
        {"the name changed",
         [](frmMain& w) { QTest::keyClicks(w.worksheetPane()->box(WorksheetPane::NameBox), " 2"); }},
        {"another coupling", [](frmMain& w) { QTest::keyClicks(w.worksheetPane()->cboTask, "p"); }},
        {"the check box", [](frmMain& w) { QTest::keyClick(w.worksheetPane()->chkDestControl, Qt::Key_Space); }},
        {"a number pasted",
         [](frmMain& w) {
             QApplication::clipboard()->setText(QStringLiteral("4"));
             // The box needs the focus before Ctrl+V, as it would have when a user pastes into it.
             w.worksheetPane()->box(WorksheetPane::VertOriginBox)->setFocus();
             QTest::keyClick(w.worksheetPane()->box(WorksheetPane::VertOriginBox), Qt::Key_V, Qt::ControlModifier);
         }},
    };
    // Focus and mouse clicks need a window that is really on the screen.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        // Enters the whole sample again, so that an edit made in one round does not carry over
        // into the next.
        enter(SampleTask(QStringLiteral("Lift")));
        click(frmMain::CalculateTask);
        ASSERT_TRUE(enabled(frmMain::AddTaskToJob));

        e.edit(window);
        // A default-made array holds thirteen empty strings. The extra parentheses keep the comma
        // inside the template arguments from splitting the macro's arguments.
        EXPECT_EQ(shownResults(), (std::array<QString, 13>{}));
        EXPECT_FALSE(enabled(frmMain::AddTaskToJob));
        // The button cannot be pressed: the job stays without the task.
        QTest::mouseClick(window.button(frmMain::AddTaskToJob), Qt::LeftButton);
        EXPECT_EQ(window.job().TaskCount(), 0);

        // The edited values are calculated as they now stand, so the results and the name of the
        // current task must follow the edit, not the sample.
        click(frmMain::CalculateTask);
        EXPECT_TRUE(enabled(frmMain::AddTaskToJob));
        EXPECT_EQ(shownResults(), Results(window.job().Task()));
        EXPECT_EQ(window.job().Task().Name(), window.worksheetPane()->box(WorksheetPane::NameBox)->text());
    }
    EXPECT_TRUE(messages.messages.empty());
}

// The CLI belongs to the tasks it was computed from: adding a task, taking
// one out of the grid or removing it forgets it until "Calculate Job" runs.
TEST_F(WorksheetFlow, TheCliIsForgottenWhenTheJobsTasksChange)
{
    // The change receives the fixture as a parameter, so the table can be written with lambdas
    // that capture nothing.
    struct Change {
        std::string what;
        std::function<void(WorksheetFlow&)> change;
    };
    const std::vector<Change> changes = {
        {"a task added", [](WorksheetFlow& f) { f.addTask(SampleTask(QStringLiteral("C"))); }},
        {"a grid row taken out", [](WorksheetFlow& f) { f.window.grdJob_Click(1); }},
        {"the task taken out removed",
         [](WorksheetFlow& f) {
             f.window.grdJob_Click(2);
             f.click(frmMain::RemoveTask);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        WorksheetFlow& f = *this;
        // The rounds share one window, so the job and the grid are both emptied here; each round
        // then starts from the same two tasks and a current CLI.
        f.window.setJob(std::make_unique<CJob>());
        f.window.work().grid().InitJobGrid();
        f.addTask(SampleTask(QStringLiteral("A")));
        TaskEntry b = SampleTask(QStringLiteral("B"));
        b.boxes[9] = QStringLiteral("5");
        f.addTask(b);
        f.click(frmMain::CalculateJobCommand);
        ASSERT_TRUE(f.window.CLIIsCurrent());
        ASSERT_FALSE(f.window.jobGridPane()->lblCLI->text().isEmpty());

        // The share must be there before the change, or finding it blank afterwards would say
        // nothing.
        ASSERT_FALSE(f.window.work().grid().text(1, JobGrid::ColSubCLI).isEmpty());

        c.change(f);
        EXPECT_FALSE(f.window.CLIIsCurrent());
        EXPECT_EQ(f.window.work().cli(), Currency());
        EXPECT_EQ(f.window.jobGridPane()->lblCLI->text(), QString());
        // "Show CLI working" shows no shares of the job as it was.
        for (int row = 1; row < JobGrid::Rows; ++row)
            for (int col : {JobGrid::ColCumF, JobGrid::ColCumFM, JobGrid::ColSubCLI})
                EXPECT_EQ(f.window.work().grid().text(row, col), QString()) << row << ", " << col;
    }
    // "New Task" blanks the CLI box and with it the working; the tasks and the
    // CLI's value stay, and Save works the CLI out again before it stores it.
    window.setJob(std::make_unique<CJob>());
    window.work().grid().InitJobGrid();
    addTask(SampleTask(QStringLiteral("A")));
    click(frmMain::CalculateJobCommand);
    // Kept to compare with the value after New Task and again after the CLI has been worked out
    // anew.
    const Currency cli = window.work().cli();
    click(frmMain::NewTask);
    EXPECT_EQ(window.jobGridPane()->lblCLI->text(), QString());
    EXPECT_EQ(window.work().grid().text(1, JobGrid::ColSubCLI), QString());
    EXPECT_FALSE(window.CLIIsCurrent());
    // The value outlives the blank label, so cli() alone does not tell whether the CLI may be
    // used; CLIIsCurrent() does.
    EXPECT_EQ(window.work().cli(), cli);
    // Returns true when the CLI is current at the end. As the tasks have not changed, the value
    // must come out the same and the label must show it again.
    EXPECT_TRUE(window.MakeCLICurrent());
    EXPECT_EQ(window.work().cli(), cli);
    EXPECT_EQ(window.jobGridPane()->lblCLI->text(), CurrencyToText(cli));
}

// A task without a name could be added, but never taken out of the grid
// again: an empty name cell is an empty row. It is refused with a message.
TEST_F(WorksheetFlow, ATaskNeedsAName)
{
    // Covers both an empty name and one of nothing but blanks, which looks empty in the grid.
    for (const QString& name : {QString(), QStringLiteral("   ")}) {
        SCOPED_TRACE(name.toStdString());
        messages.messages.clear();
        // Both rounds use the same window, so the entry left by the refused task is cleared first.
        window.ClearTaskEntry();
        TaskEntry t = SampleTask(QStringLiteral("x"));
        enter(t);
        // Replaces the valid name from the sample, so the name is the one thing wrong with this
        // task.
        window.worksheetPane()->box(WorksheetPane::NameBox)->setText(name);
        click(frmMain::CalculateTask);
        // The calculation does not object to a missing name; the refusal comes when the task is
        // added.
        ASSERT_TRUE(enabled(frmMain::AddTaskToJob));
        click(frmMain::AddTaskToJob);

        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].prompt,
                  QStringLiteral("This task has no name. Type a name for it in the Task name box "
                                 "and calculate it again before adding it to the job."));
        EXPECT_EQ(messages.messages[0].title, QStringLiteral("Brennock II"));
        EXPECT_EQ(window.job().TaskCount(), 0);
        EXPECT_EQ(gridName(1), QString());
        EXPECT_FALSE(enabled(frmMain::AddTaskToJob));
        EXPECT_TRUE(window.work().grid().Enabled());
    }
    // A name with blanks around it is a name.
    window.worksheetPane()->box(WorksheetPane::NameBox)->setText(QStringLiteral(" Lift "));
    click(frmMain::CalculateTask);
    click(frmMain::AddTaskToJob);
    EXPECT_EQ(window.job().TaskCount(), 1);
    // The blanks around the name are kept, not trimmed: the grid shows it as typed.
    EXPECT_EQ(gridName(1), QStringLiteral(" Lift "));
}

TEST_F(WorksheetFlow, CounterTexts)
{
    // Singular, plural and a number of two digits. The entries must be in ascending order, because
    // the loop below goes through them once.
    const std::vector<std::pair<int, QString>> expected = {
        {1, QStringLiteral("There is 1 task in this job.")},
        {2, QStringLiteral("There are 2 tasks in this job.")},
        {10, QStringLiteral("There are 10 tasks in this job.")},
    };
    size_t next = 0;
    for (int n = 1; n <= 10; ++n) {
        addTask(SampleTask(QStringLiteral("Task %1").arg(n)));
        // Moves to the next entry when n reaches its number: 1 and 2 match at once, then 3 to 9
        // pass unchecked until 10 matches the last one.
        if (next < expected.size() && expected[next].first == n) {
            EXPECT_EQ(counter(), expected[next++].second);
        }
    }
    // Taking every task out again counts down to none.
    for (int n = 10; n >= 1; --n) {
        // Row 1 is right in all ten rounds because the rows below move up. Remove Task has to
        // follow each click: while a task is out the grid ignores clicks, and the next one would
        // do nothing.
        window.grdJob_Click(1);
        click(frmMain::RemoveTask);
    }
    EXPECT_EQ(counter(), QStringLiteral("There are no tasks in this job."));
    EXPECT_EQ(window.job().TaskCount(), 0);
}

TEST_F(WorksheetFlow, NewTaskLeavesTheFocusInTheBlankNameBox)
{
    window.show();
    // focusWidget() answers for the active window, so the window must be active before the focus
    // can be checked.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    enter(SampleTask(QStringLiteral("A")));
    // Puts the focus somewhere else first, so that finding it in the name box at the end is the
    // work of New Task.
    window.worksheetPane()->box(WorksheetPane::VertOriginBox)->setFocus();
    click(frmMain::CalculateTask);

    // A real mouse click, since pressing a button can move the focus to the button itself; New
    // Task has to have the last word.
    QTest::mouseClick(window.button(frmMain::NewTask), Qt::LeftButton);

    EXPECT_EQ(window.worksheetPane()->box(WorksheetPane::NameBox)->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), window.worksheetPane()->box(WorksheetPane::NameBox));
    EXPECT_FALSE(enabled(frmMain::NewTask));
    EXPECT_FALSE(enabled(frmMain::CalculateTask));
    EXPECT_FALSE(enabled(frmMain::AddTaskToJob));
    // New Task leaves the job's current task for the next calculation.
    EXPECT_EQ(window.job().Task().Name(), QStringLiteral("A"));
}

TEST_F(WorksheetFlow, MouseClickOnGridRowTakesTheTaskOut)
{
    addTask(SampleTask(QStringLiteral("A")));
    addTask(SampleTask(QStringLiteral("B")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView* view = window.jobGridPane()->grdJob;
    // The rows of the view's model start at 0 with the first task, as the headings are not among
    // them: model row 1 is grid row 2, which holds B.
    const QRect cell = view->visualRect(view->model()->index(1, JobGrid::ColName));
    ASSERT_TRUE(cell.isValid());

    // The rectangle of the cell is in the coordinates of the viewport, so the click has to go
    // there and not to the view, whose headers would shift it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());

    EXPECT_EQ(window.worksheetPane()->box(WorksheetPane::NameBox)->text(), QStringLiteral("B"));
    EXPECT_EQ(gridName(2), QString());
    EXPECT_EQ(window.job().TaskCount(), 1);
}

TEST_F(WorksheetFlow, ButtonsRunTheirActionsWhenClicked)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    enter(SampleTask(QStringLiteral("A")));
    // The three clicks depend on one another: a disabled button ignores the mouse, so each must
    // have been switched on by the step before it. The grid row and the CLI at the end show that
    // all three ran.
    QTest::mouseClick(window.button(frmMain::CalculateTask), Qt::LeftButton);
    QTest::mouseClick(window.button(frmMain::AddTaskToJob), Qt::LeftButton);
    QTest::mouseClick(window.button(frmMain::CalculateJobCommand), Qt::LeftButton);
    EXPECT_EQ(gridName(1), QStringLiteral("A"));
    EXPECT_EQ(window.jobGridPane()->lblCLI->text(), window.work().grid().text(1, JobGrid::ColSTLI));
}

TEST_F(WorksheetFlow, ReturnOnTheCurrentGridRowTakesTheTaskOut)
{
    addTask(SampleTask(QStringLiteral("A")));
    addTask(SampleTask(QStringLiteral("B")));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTableView* view = window.jobGridPane()->grdJob;
    view->setFocus();
    // Model row 0 is grid row 1, the row of A. Return acts on the current cell, so it is set
    // explicitly.
    view->setCurrentIndex(view->model()->index(0, JobGrid::ColName));

    QTest::keyClick(view, Qt::Key_Return);

    EXPECT_EQ(window.worksheetPane()->box(WorksheetPane::NameBox)->text(), QStringLiteral("A"));
    // B has moved up into the row that A left.
    EXPECT_EQ(gridName(1), QStringLiteral("B"));
    EXPECT_EQ(window.job().TaskCount(), 1);
}

// At the size the window asks for (the one it opens at on a screen with the
// room for it) every control is in sight whole.
TEST_F(WorksheetFlow, EveryControlIsWhollyInSightAtTheOpeningSize)
{
    // A long name and a calculated CLI put real content in the grid and the labels, which could
    // otherwise fit just because they are empty.
    addTask(SampleTask(QStringLiteral("A task with a rather long name for the grid")));
    click(frmMain::CalculateJobCommand);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Asked for explicitly, because a small screen may have held the window to less when it
    // opened.
    window.resize(window.sizeHint());
    // Lets the layouts finish placing the controls before their positions are read.
    QApplication::processEvents();

    const WorksheetPane& pane = *window.worksheetPane();
    // Whatever is not reached by the loops over boxes, results and commands is listed by hand, so
    // a new control of another kind has to be added here.
    std::vector<QWidget*> controls = {pane.cboTask, pane.chkDestControl, pane.lblWeight, window.jobGridPane()->lblCLI,
                                      window.counterLabel(), window.jobGridPane()->grdJob};
    for (QLineEdit* box : pane.boxes())
        controls.push_back(box);
    controls.insert(controls.end(), pane.results().begin(), pane.results().end());
    for (int command = 0; command < frmMain::CommandCount; ++command)
        controls.push_back(window.button(frmMain::Command(command)));
    const QRect client = window.rect();
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        // The controls sit in panes inside the window, so their corner is translated to the
        // window's coordinates before it is compared with the window's area.
        const QRect placed(control->mapTo(&window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(client.contains(placed));
        // Lying inside the window is not enough: a control squeezed below its minimum hint would
        // have its text cut off.
        EXPECT_GE(control->width(), control->minimumSizeHint().width());
        EXPECT_GE(control->height(), control->minimumSizeHint().height());
    }
}

// On a screen too small for the worksheet (the test platform's screen is
// 800 x 600) the window opens within the screen and the worksheet scrolls;
// what makes the worksheet want more room later (the guide opened, an index
// from a weight limit of 0 in the results) scrolls too, and never makes the
// window larger than the screen.
TEST_F(WorksheetFlow, TheWindowNeverOutgrowsTheScreen)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    // Waits a little as well as handling the events at hand, since a window may be resized some
    // time after its contents ask for more room. The size compared is without the window's frame.
    const auto fits = [&] {
        QApplication::processEvents();
        QTest::qWait(50);
        return window.width() <= screen.width() && window.height() <= screen.height();
    };
    // On a screen wide enough for the whole worksheet nothing would have to scroll and the test
    // would pass without testing anything, so it stops here.
    ASSERT_LT(screen.width(), window.worksheetPane()->minimumSizeHint().width()) << "the test needs a small screen";
    EXPECT_TRUE(fits()) << window.width() << "x" << window.height();
    auto* area = window.findChild<QScrollArea*>(QStringLiteral("worksheetArea"));
    ASSERT_NE(area, nullptr);
    // Shows that the part that does not fit can be reached by scrolling and is not just cut off.
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());

    window.worksheetPane()->setGuideShown(true);
    EXPECT_TRUE(fits()) << window.width() << "x" << window.height();
    TaskEntry far = SampleTask(QStringLiteral("Reach far over the conveyor"));
    far.boxes[2] = QStringLiteral("30");  // H beyond 25 in: a weight limit of 0
    enter(far);
    click(frmMain::CalculateTask);
    // Makes sure the index really has come out long, nine characters, so that the results ask for
    // more room than usual. With a short one the last check would be idle.
    ASSERT_EQ(window.worksheetPane()->result(WorksheetPane::STLIResult)->text().size(), 9)
        << window.worksheetPane()->result(WorksheetPane::STLIResult)->text().toStdString();
    EXPECT_TRUE(fits()) << window.width() << "x" << window.height();
}

TEST_F(WorksheetFlow, TabRunsFromTheHeaderThroughTheWorksheetInReadingOrder)
{
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The first header box is the starting point and is therefore not among the expected stops.
    QWidget* department = window.commands()->header->txtInfoBox(0);
    department->setFocus();

    // Each step: where Tab must land next. Buttons that are off take no focus.
    std::vector<QWidget*> expected;
    for (int i : {1, 2, 3, 4})
        expected.push_back(window.commands()->header->txtInfoBox(i));
    expected.push_back(window.commands()->header->lstTasks);
    expected.push_back(window.worksheetPane()->box(WorksheetPane::NameBox));
    expected.push_back(window.worksheetPane()->chkDestControl);
    // The number boxes in order. There is no box 8, and the name box has its own place before the
    // check box.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10})
        expected.push_back(window.worksheetPane()->box(WorksheetPane::Box(i)));
    expected.push_back(window.worksheetPane()->cboTask);
    for (size_t step = 0; step < expected.size(); ++step) {
        SCOPED_TRACE(step);
        // Tab goes to whatever has the focus now, so one wrong stop also puts the later steps out.
        // The first failure is the one to look at.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected[step]);
    }
}

TEST(MessageBoxSink, BoxesCarryTheTitleIconAndButtonsAsked)
{
    // What is asked for in the program's own terms, followed by what the Qt box must then have.
    struct Case {
        MsgButtons buttons;
        MsgIcon icon;
        QMessageBox::Icon boxIcon;
        QMessageBox::StandardButtons boxButtons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton escapeButton;
    };
    const std::vector<Case> cases = {
        {MsgButtons::OK, MsgIcon::None, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok,
         QMessageBox::Ok},
        {MsgButtons::OK, MsgIcon::Exclamation, QMessageBox::Warning, QMessageBox::Ok,
         QMessageBox::Ok, QMessageBox::Ok},
        {MsgButtons::OK, MsgIcon::Critical, QMessageBox::Critical, QMessageBox::Ok,
         QMessageBox::Ok, QMessageBox::Ok},
        {MsgButtons::OK, MsgIcon::Information, QMessageBox::Information, QMessageBox::Ok,
         QMessageBox::Ok, QMessageBox::Ok},
        {MsgButtons::YesNo, MsgIcon::Question, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No},
        {MsgButtons::SaveDiscardCancel, MsgIcon::Exclamation, QMessageBox::Warning,
         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save,
         QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.icon));
        QMessageBox box;
        // The box is prepared but not run, so no modal loop waits for an answer.
        PrepareMessageBox(box, QStringLiteral("Close Brennock II?"), c.buttons, c.icon,
                          QStringLiteral("Brennock II"));
        EXPECT_EQ(box.text(), QStringLiteral("Close Brennock II?"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Brennock II"));
        EXPECT_EQ(box.icon(), c.boxIcon);
        EXPECT_EQ(box.standardButtons(), c.boxButtons);
        // Turns the button object back into its standard value; a box without a default button
        // would give NoButton and fail here.
        EXPECT_EQ(box.standardButton(box.defaultButton()), c.defaultButton);
        // Escape must pick the answer that does nothing: No where there is one, Cancel where there
        // is unsaved work, and OK where that is the sole button.
        EXPECT_EQ(box.standardButton(box.escapeButton()), c.escapeButton);
    }
    EXPECT_EQ(MessageBoxAnswer(QMessageBox::Yes, MsgButtons::YesNo), MsgAnswer::Yes);
    EXPECT_EQ(MessageBoxAnswer(QMessageBox::No, MsgButtons::YesNo), MsgAnswer::No);
    // A box with just Yes and No can still be dismissed, and that counts as No, so an action is
    // not taken without a clear Yes.
    EXPECT_EQ(MessageBoxAnswer(QMessageBox::Cancel, MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(MessageBoxAnswer(QMessageBox::Ok, MsgButtons::OK), MsgAnswer::OK);
    EXPECT_EQ(MessageBoxAnswer(QMessageBox::Save, MsgButtons::SaveDiscardCancel), MsgAnswer::Save);
    EXPECT_EQ(MessageBoxAnswer(QMessageBox::Discard, MsgButtons::SaveDiscardCancel), MsgAnswer::Discard);
    EXPECT_EQ(MessageBoxAnswer(QMessageBox::Cancel, MsgButtons::SaveDiscardCancel), MsgAnswer::Cancel);
    // Closing the box by its title bar is Cancel: nothing is lost.
    EXPECT_EQ(MessageBoxAnswer(QMessageBox::NoButton, MsgButtons::SaveDiscardCancel), MsgAnswer::Cancel);
}
