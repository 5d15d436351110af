// The window's commands as users of desktop programs expect them: nothing
// unsaved is dropped without asking, the title and status bar tell what is
// going on, Edit works on the box or table in focus, Help shows the guide and
// the About box, and the standard keys run their commands.

#include "window_fixture.h"

#include "about_box.h"
#include "all_jobs_pane.h"
#include "edit_commands.h"
#include "job.h"
#include "job_grid_pane.h"
#include "main_window.h"
#include "report_commands.h"
#include "number_text.h"
#include "task.h"
#include "user_guide.h"
#include "worksheet_pane.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QPrintPreviewDialog>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTreeView>

#include <functional>

namespace {

// The third argument is what the grid shows under Freq, 2 here, while the duration 1.5 and the
// height 20 come from MakeTask. The grid copy test writes all three out as text, so a change here
// or in MakeTask has to be followed there.
const TaskEntry Carton = MakeTask("Lift carton", "22", "2");
const TaskEntry Tray = MakeTask("Stack tray", "15.5", "4.5");

// Adds to the database fixture the two steps shared by the tests that open a job from the tree.
// The window, the command objects, the recorded messages and the database path come from the base.
class WindowCommands : public WindowOnDatabase {
public:
    // A stored job for the tree, and the tree shown.
    void storeOneJobAndShowTree()
    {
        // The order matters: the job is saved while it has a task and a header, then New empties
        // the window. A title of "Stored" seen later can then have come only from opening the tree
        // node.
        addTask(Carton);
        fillHeader("Stored");
        cmd->menu->mnuFileSave->trigger();
        cmd->menu->mnuFileNewCreate->trigger();
        cmd->menu->mnuViewJobs->trigger();
        // A failed ASSERT leaves this helper but not the test that called it, so the caller runs
        // on with the failure already recorded.
        ASSERT_FALSE(changed());
        // Whatever was asked during the set-up is dropped, so that a test can compare prompts()
        // with an exact list of its own.
        messages.messages.clear();
    }

    // Looks the node up anew at each call, because a QModelIndex must not be kept across changes
    // of its model. The JOBS node has to be there already: an invalid index has a null model, and
    // the next step would go through it.
    QModelIndex firstJobNode()
    {
        const QModelIndex root = cmd->allJobs->node("JOBS");
        return root.model()->index(0, 0, root);
    }
};

// --- Unsaved work --------------------------------------------------------

TEST_F(WindowCommands, WhatCountsAsAChange)
{
    // Typing and calculating a task is not yet a change to the job; adding it is. The weight unit
    // is not part of what would be lost either. The actions take the fixture as an argument, so
    // they reach the window made for their own round.
    const struct {
        const char* what;
        std::function<void(WindowCommands&)> act;
        bool changes;
    } cases[] = {
        {"nothing", [](WindowCommands&) {}, false},
        {"a task typed and calculated, not added",
         [](WindowCommands& t) {
             t.enter(Carton);
             t.w().cmdTasks_Click(frmMain::CalculateTask);
         },
         false},
        {"weight unit", [](WindowCommands& t) { t.cmd->menu->mnuWeightKg->trigger(); }, false},
        {"a task added", [](WindowCommands& t) { t.addTask(Carton); }, true},
        {"each header box",
         [](WindowCommands& t) { t.header().setTxtInfo(JobHeaderPane::JobDescription, "x"); }, true},
        {"the date box", [](WindowCommands& t) { t.header().setTxtInfo(JobHeaderPane::Date, "1/2/2026"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, or the change made by one case would still be counted in the
        // next.
        window.reset();
        makeWindow();
        c.act(*this);
        // The job's own state and Qt's modified flag are checked side by side, since the first
        // decides about the save question and the second about the mark in the title.
        EXPECT_EQ(changed(), c.changes);
        EXPECT_EQ(w().isWindowModified(), c.changes);
    }

    // A task taken out of a saved job through its grid row.
    window.reset();
    // The last case left an unsaved date behind, so this part starts again from a new window.
    makeWindow();
    addTask(Carton);
    fillHeader();
    cmd->menu->mnuFileSave->trigger();
    // Without this starting point the last check proves nothing: the change could be left over
    // from before the click.
    ASSERT_FALSE(changed());
    // Rows of this call count from 1, so this takes out the one task, and TaskCount goes from 1 to
    // 0.
    w().grdJob_Click(1);
    EXPECT_EQ(w().job().TaskCount(), 0);
    EXPECT_TRUE(changed());
}

TEST_F(WindowCommands, EachCommandAsksOnlyWhenThereAreChanges)
{
    // Pairs a command with its own sign of having gone ahead, because closing leaves the job as it
    // is and merely hides the window.
    struct Command {
        const char* what;
        std::function<void(WindowCommands&)> run;
        // Whether the command went ahead: the job in the window was replaced.
        std::function<bool(WindowCommands&)> wentAhead;
    };
    // Zero tasks is a usable sign because the unsaved job always holds one, the tray. New and
    // Construct start empty, and a single click on a node brings in the header without the tasks.
    const auto jobReplaced = [](WindowCommands& t) { return t.w().job().TaskCount() == 0; };
    const Command commands[] = {
        {"Create new job", [](WindowCommands& t) { t.cmd->menu->mnuFileNewCreate->trigger(); }, jobReplaced},
        {"Construct from existing tasks",
         [](WindowCommands& t) { t.cmd->menu->mnuFileNewConstruct->trigger(); }, jobReplaced},
        {"a job node", [](WindowCommands& t) { t.cmd->allJobs->tvwJobs_NodeClick(t.firstJobNode()); },
         jobReplaced},
        {"closing", [](WindowCommands& t) { t.w().close(); },
         [](WindowCommands& t) { return !t.w().isVisible(); }},
    };
    for (const Command& c : commands) {
        // Four commands by three answers give twelve rounds, each in a window of its own, as an
        // answer may have closed the last one.
        for (const MsgAnswer answer : {MsgAnswer::Cancel, MsgAnswer::Discard, MsgAnswer::Save}) {
            SCOPED_TRACE(std::string(c.what) + " answered " + std::to_string(static_cast<int>(answer)));
            window.reset();
            makeWindow();
            w().show();
            storeOneJobAndShowTree();
            // Counted after the set-up has stored its job, so that an answer of Save must add
            // exactly one row to this number.
            const int64_t jobsBefore = CountRows(path, "Jobs");

            // No changes: no save question (closing asks its own question).
            messages.answer = MsgAnswer::No;
            // First run, with nothing unsaved. The answer No keeps the window open when the
            // command is closing, and the second half of the round needs that window.
            c.run(*this);
            EXPECT_FALSE(prompts().contains(SaveQuestion)) << prompts().join("; ").toStdString();
            if (QString(c.what) == "closing") {
                EXPECT_EQ(prompts(), QStringList{"Close Brennock II?"});
                EXPECT_TRUE(w().isVisible());
            }

            // With changes: the question, and the command follows the answer.
            addTask(Tray);
            // The job node's first run has just put the stored header in the boxes. The title is
            // written over, so "Unsaved" can be told from "Stored" after a Cancel.
            fillHeader("Unsaved");
            messages.messages.clear();
            // The queued answer goes to the save question and Yes stands ready for a further one.
            // If closing still asked its own question after the save question, Yes would let it
            // pass, but the exact list below would show it.
            messages.answers = {answer};
            messages.answer = MsgAnswer::Yes;
            c.run(*this);
            // Has to be an ASSERT, as the next lines read messages[0].
            ASSERT_EQ(prompts(), QStringList{SaveQuestion});
            EXPECT_EQ(messages.messages[0].buttons, MsgButtons::SaveDiscardCancel);
            EXPECT_EQ(messages.messages[0].title, "Brennock II");
            EXPECT_EQ(CountRows(path, "Jobs"), jobsBefore + (answer == MsgAnswer::Save ? 1 : 0));
            // Discard and Save both let the command go on; Cancel alone holds it back.
            EXPECT_EQ(c.wentAhead(*this), answer != MsgAnswer::Cancel);
            if (answer == MsgAnswer::Cancel) {
                // After Cancel the job must be untouched: still its one task, its typed title and
                // its unsaved state.
                EXPECT_EQ(w().job().TaskCount(), 1);
                EXPECT_EQ(header().txtInfo(JobHeaderPane::JobTitle), "Unsaved");
                EXPECT_TRUE(changed());
            }
        }
    }
}

// With unsaved work, the question of a click on a job node would take the
// second click of a double click, and the job would not be opened whole: a
// click of the mouse then waits for the double-click time, and a double
// click in it asks once and opens the job whole. Without unsaved work a
// click opens the job's header at once.
TEST_F(WindowCommands, ADoubleClickOnAJobWithUnsavedWorkAsksOnceAndOpensItWhole)
{
    // The clicks below are real mouse events at places taken from visualRect, so the tree must be
    // on show and laid out.
    w().show();
    storeOneJobAndShowTree();
    QTreeView* tree = cmd->allJobs->tvwJobs;
    // Works out the place at the moment of the click, as the tree may have been filled again since
    // the last one.
    const auto clickAt = [&](const QModelIndex& node) { return tree->visualRect(node).center(); };

    // Nothing unsaved: the click is a click at once.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, clickAt(firstJobNode()));
    // Read straight after the click with no wait between, which is what shows that the click was
    // not held back.
    EXPECT_EQ(header().txtInfo(JobHeaderPane::JobTitle), "Stored");
    EXPECT_TRUE(prompts().isEmpty());

    // Both rounds end with the title "Stored", so the title cannot tell them apart. The task count
    // does: 0 after the header alone, 1 after the whole job.
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "double click" : "lone click");
        // Puts the window back to an empty job, since the step before, or the first round, has
        // left the stored one open.
        cmd->menu->mnuFileNewCreate->trigger();
        cmd->menu->mnuViewJobs->trigger();
        addTask(Tray);
        fillHeader("Unsaved");
        messages.messages.clear();
        // One answer is queued for the one question expected. A second question would lengthen the
        // list of prompts and fail the check below.
        messages.answers = {MsgAnswer::Discard};
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, clickAt(firstJobNode()));
        // Checked between the two clicks: a question opened here would take the second click, and
        // no double click could follow.
        EXPECT_TRUE(prompts().isEmpty()) << "no question while a second click may come";
        if (twice)
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, clickAt(firstJobNode()));
        // Waits 100 ms longer than the double-click time, so that a held-back click has run. After
        // a double click the same wait shows that the first click was dropped, as it would
        // otherwise ask a second time.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        EXPECT_EQ(prompts(), QStringList{SaveQuestion});
        EXPECT_EQ(header().txtInfo(JobHeaderPane::JobTitle), "Stored");
        // Opened whole, its task in the job; a lone click opens the header.
        EXPECT_EQ(w().job().TaskCount(), twice ? 1 : 0);
    }
}

TEST_F(WindowCommands, AFailedSaveStopsTheCommand)
{
    w().show();
    addTask(Carton);
    fillHeader();
    // This text is not a date, so the save asked for in the answer fails after the user has
    // already chosen it.
    header().setTxtInfo(JobHeaderPane::Date, "next week");
    messages.answer = MsgAnswer::Save;
    // Both commands run in the same window on the same job. The second round can work only because
    // the first left the task, the header and the unsaved state in place.
    for (QAction* command : {cmd->menu->mnuFileNewCreate, cmd->menu->mnuFileExit}) {
        SCOPED_TRACE(command->text().toStdString());
        messages.messages.clear();
        command->trigger();
        // Exactly two messages: the save question, then the reason for the failure. A third would
        // mean that the command went on, for instance to the close question.
        ASSERT_EQ(messages.messages.size(), 2u);
        EXPECT_EQ(messages.messages[0].prompt, SaveQuestion);
        EXPECT_TRUE(messages.messages[1].prompt.startsWith("The job was not saved.")) << messages.messages[1].prompt.toStdString();
        EXPECT_TRUE(w().isVisible());
        EXPECT_EQ(w().job().TaskCount(), 1);
        EXPECT_TRUE(changed());
        // Nothing half written may stay behind: a failed save leaves the Jobs table empty.
        EXPECT_EQ(CountRows(path, "Jobs"), 0);
    }
}

TEST_F(WindowCommands, TitleFollowsTheJobAndTheStatusBarTellsOfTheSave)
{
    // In a Qt title [*] marks the place of the modified sign. windowTitle() gives it back as
    // written, whether or not the window is modified, so it stands in every expected title here.
    EXPECT_EQ(w().windowTitle(), "Untitled job[*] - a.bjd - Brennock II - - NIOSH Lifting Equation for Multitask Jobs");
    EXPECT_FALSE(w().isWindowModified());
    header().setTxtInfo(JobHeaderPane::JobTitle, "Palletiser");
    EXPECT_EQ(w().windowTitle(), "Palletiser[*] - a.bjd - Brennock II - - NIOSH Lifting Equation for Multitask Jobs");
    EXPECT_TRUE(w().isWindowModified());

    addTask(Carton);
    fillHeader();
    cmd->menu->mnuFileSave->trigger();
    // A save that works opens no message box; the status bar carries the news instead.
    ASSERT_TRUE(messages.messages.empty());
    EXPECT_FALSE(w().isWindowModified());
    EXPECT_EQ(w().statusBar()->currentMessage(),
              QStringLiteral("The job was saved as job number %1.").arg(w().job().JobID()));
    // Needed beside the check above, which builds its text from the same JobID and would also pass
    // with 0.
    EXPECT_GT(w().job().JobID(), 0);

    // Blank titles get a name, and runs of spaces shrink to one with the ends trimmed. A typed [*]
    // is doubled because Qt shows [*][*] as a plain [*]; left single it would be taken for the
    // place of the modified sign.
    const struct {
        QString typed;
        QString shown;
    } titles[] = {{"", "Untitled job"}, {"  two   words ", "two words"}, {"odd [*] title", "odd [*][*] title"}};
    for (const auto& t : titles) {
        header().setTxtInfo(JobHeaderPane::JobTitle, t.typed);
        EXPECT_EQ(MainWindowTitle("a.bjd", t.typed), t.shown + "[*] - a.bjd - Brennock II - - NIOSH Lifting Equation for Multitask Jobs");
        // The window must use the same function as its title, so the cases hold for both.
        EXPECT_EQ(w().windowTitle(), MainWindowTitle("a.bjd", t.typed));
    }
}

TEST_F(WindowCommands, ClosingWithChangesAsksOnlyTheSaveQuestion)
{
    for (const MsgAnswer answer : {MsgAnswer::Cancel, MsgAnswer::Discard, MsgAnswer::Save}) {
        SCOPED_TRACE(static_cast<int>(answer));
        window.reset();
        makeWindow();
        w().show();
        unsavedJob();
        messages.messages.clear();
        // A standing answer, given to any question that comes, so the exact list of prompts below
        // is what proves that there was just one.
        messages.answer = answer;
        // Counted in each round, so the check does not depend on what an earlier Save may have
        // stored.
        const int64_t before = CountRows(path, "Jobs");
        cmd->menu->mnuFileExit->trigger();
        EXPECT_EQ(prompts(), QStringList{SaveQuestion});
        EXPECT_EQ(w().isVisible(), answer == MsgAnswer::Cancel);
        EXPECT_EQ(CountRows(path, "Jobs"), before + (answer == MsgAnswer::Save ? 1 : 0));
    }
}

// --- Edit ----------------------------------------------------------------

TEST(SpreadsheetText, CellsReadBackAsTheSameText)
{
    // Two rules are at work. A text that begins with =, +, - or @ gets an apostrophe, or a
    // spreadsheet would read it as a formula. A text with a tab, a line break or a quote is put in
    // quotes with its own quotes doubled. The HYPERLINK case needs both: the apostrophe goes in
    // first, inside the quotes. An = further along changes nothing.
    const struct {
        QString text;
        QString cell;
    } cases[] = {
        {"Lift carton", "Lift carton"},
        {"", ""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "'+1"},
        {"-5 kg box", "'-5 kg box"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"a\tb", "\"a\tb\""},
        {"two\nlines", "\"two\nlines\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"mid-word = fine", "mid-word = fine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SpreadsheetTextCell(c.text), c.cell);
    }
}

TEST_F(WindowCommands, CopyFromTheGridGivesTheJobRowsTabSeparated)
{
    w().show();
    addTask(Carton);
    // A name that starts like a formula shows that the grid copy passes names through the
    // spreadsheet rule: it comes out with an apostrophe in front, and the quote marks inside it
    // stay as they are.
    addTask(MakeTask("=cmd|' /C calc'!A0", "15.5", "4.5"));
    // Edit, Copy goes by the focus, so the grid must have it before the command runs.
    w().jobGridPane()->grdJob->setFocus();
    // Emptied first, so that text left from before cannot pass for a copy.
    QApplication::clipboard()->clear();

    cmd->menu->mnuEditCopy->trigger();
    const QString rows = QApplication::clipboard()->text();
    // The expected rows are built from this same grid, and two empty texts would match, so the
    // column must be known to be filled.
    ASSERT_FALSE(w().work().grid().text(1, JobGrid::ColFILI).isEmpty());
    // Before Calculate Job the copy has six columns. Each line, the last one too, ends in a line
    // break.
    QString expected = "TASK NAME\tFILI\tSTLI\tFreq\tDur\tVert\n";
    expected += "Lift carton\t" + w().work().grid().text(1, JobGrid::ColFILI) + "\t" + w().work().grid().text(1, JobGrid::ColSTLI) +
                "\t2\t1.5\t20\n";
    expected += "'=cmd|' /C calc'!A0\t" + w().work().grid().text(2, JobGrid::ColFILI) + "\t" +
                w().work().grid().text(2, JobGrid::ColSTLI) + "\t4.5\t1.5\t20\n";
    EXPECT_EQ(rows, expected);

    // After Calculate Job the cumulative columns and each share of the CLI.
    w().cmdTasks_Click(frmMain::CalculateJobCommand);
    // A CLI on show means that the calculation ran; without it the three added columns would have
    // nothing to compare.
    ASSERT_FALSE(w().jobGridPane()->lblCLI->text().isEmpty());
    cmd->menu->mnuEditCopy->trigger();
    // The copy ends in a line break, which would give an empty fourth part. With empty parts
    // skipped, three lines remain: the headings and two tasks.
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "TASK NAME\tFILI\tSTLI\tFreq\tDur\tVert\tCumF\tCumFM\tSubCLI");
    for (int row = 1; row <= 2; ++row) {
        const QStringList cells = lines[row].split('\t');
        ASSERT_EQ(cells.size(), 9);
        // The name is cell 0 and FILI is cell 1, so a grid column stands at its number less one in
        // the copied line.
        for (int col = JobGrid::ColFILI; col <= JobGrid::ColSubCLI; ++col)
            EXPECT_EQ(cells[col - 1], w().work().grid().text(row, col)) << row << "," << col;
    }
    // The first row's share is its STLI: the CLI starts from it.
    EXPECT_EQ(lines[1].split('\t').last(), w().work().grid().text(1, JobGrid::ColSTLI));

    // The copy key in the grid gives the same rows, not the one cell in focus.
    const QString copied = QApplication::clipboard()->text();
    QApplication::clipboard()->clear();
    // index() counts rows from 0 where text() counts from 1, so this is a cell of the first task.
    // A single current cell is what a table's own copy key would take.
    w().jobGridPane()->grdJob->setCurrentIndex(w().work().grid().index(0, JobGrid::ColFILI));
    QTest::keyClick(w().jobGridPane()->grdJob, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), copied);
}

TEST_F(WindowCommands, CopyFromTheResultsRowGivesTheTasksFifteenValues)
{
    w().show();
    enter(Carton);
    w().cmdTasks_Click(frmMain::CalculateTask);
    // Taken after the calculation, so it holds the values that the result row shows.
    const CTask task = w().job().Task();
    // One line of headings and one of values, sixteen cells each: the name, then the fifteen
    // results in the order of the headings. A column moved in one must be moved in the other.
    const QString expected =
        "Taskname\tHMO\tHMD\tVMO\tVMD\tDM\tAMO\tAMD\tCMO\tCMD\tCM\tFM\tFIRWL\tSTRWL\tFILI\tSTLI\n"
        "Lift carton\t" +
        QStringList{CurrencyToText(task.HMO()),   CurrencyToText(task.HMD()),   CurrencyToText(task.VMO()),
                    CurrencyToText(task.VMD()),   CurrencyToText(task.DM()),    CurrencyToText(task.AMO()),
                    CurrencyToText(task.AMD()),   CurrencyToText(task.CMO()),   CurrencyToText(task.CMD()),
                    CurrencyToText(task.CM()),    CurrencyToText(task.FM()),    CurrencyToText(task.FIRWL()),
                    CurrencyToText(task.STRWL()), CurrencyToText(task.FILI()),  CurrencyToText(task.STLI())}
            .join('\t') +
        "\n";
    // A click on any one result must bring the focus into the results area, for both the menu and
    // the copy key act on the widget in focus.
    QTest::mouseClick(w().worksheetPane()->result(WorksheetPane::AMOResult), Qt::LeftButton);
    ASSERT_TRUE(ResultsArea(w())->isAncestorOf(w().focusWidget()));
    cmd->menu->mnuEditCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    QApplication::clipboard()->clear();
    // Sent to whatever holds the focus, as the keyboard would, and after the clipboard is emptied,
    // so the menu's copy cannot stand in for it.
    QTest::keyClick(w().focusWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // Added to the job, the task is still the one on show.
    w().cmdTasks_Click(frmMain::AddTaskToJob);
    QApplication::clipboard()->clear();
    cmd->menu->mnuEditCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // A blank result row copies nothing.
    w().cmdTasks_Click(frmMain::NewTask);
    ResultsArea(w())->setFocus();
    // A marker text: if Copy put an empty line or bare headings on the clipboard, this would be
    // gone.
    QApplication::clipboard()->setText("kept");
    cmd->menu->mnuEditCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

TEST_F(WindowCommands, GridContextMenuCopiesWithoutTakingTheTaskOut)
{
    w().show();
    addTask(Carton);
    // A click on a row takes its task out of the job, so a right click for the menu must never be
    // reported as a row click.
    QSignalSpy clicks(w().jobGridPane(), &JobGridPane::rowClicked);
    const QRect cell = w().jobGridPane()->grdJob->visualRect(w().work().grid().index(0, JobGrid::ColName));
    QTest::mouseClick(w().jobGridPane()->grdJob->viewport(), Qt::RightButton, {}, cell.center());
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(w().job().TaskCount(), 1);
    // With this policy Qt signals the request instead of showing a menu itself. The test looks at
    // the policy and opens no menu.
    EXPECT_EQ(w().jobGridPane()->grdJob->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(ResultsArea(w())->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(WindowCommands, CutCopyPasteActOnTheFocusedBox)
{
    w().show();
    // The title is a one-line box and the description a box of several lines, two unrelated Qt
    // classes, so both kinds are tried. A box of another type gives a null pointer, which the
    // ASSERT stops.
    auto* title = qobject_cast<QLineEdit*>(header().txtInfoBox(JobHeaderPane::JobTitle));
    auto* description = qobject_cast<QPlainTextEdit*>(header().txtInfoBox(JobHeaderPane::JobDescription));
    ASSERT_TRUE(title && description);
    title->setText("Palletiser line 2");
    title->setFocus();
    title->setSelection(11, 6);
    cmd->menu->mnuEditCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "line 2");
    // Copy must leave the selection standing, since Cut works on it without selecting again.
    cmd->menu->mnuEditCut->trigger();
    EXPECT_EQ(title->text(), "Palletiser ");
    EXPECT_EQ(QApplication::clipboard()->text(), "line 2");

    description->setFocus();
    cmd->menu->mnuEditPaste->trigger();
    EXPECT_EQ(description->toPlainText(), "line 2");

    // A number box takes a paste as its own paste key would.
    w().worksheetPane()->box(WorksheetPane::FrequencyBox)->setFocus();
    QApplication::clipboard()->setText("4.5");
    cmd->menu->mnuEditPaste->trigger();
    EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::FrequencyBox)->text(), "4.5");

    // Where nothing takes text, Paste changes nothing.
    w().worksheetPane()->cboTask->setFocus();
    // Kept to compare, as a list box could take pasted or typed text as a choice of item.
    const int coupling = w().worksheetPane()->cboTask->currentIndex();
    cmd->menu->mnuEditPaste->trigger();
    EXPECT_EQ(w().worksheetPane()->cboTask->currentIndex(), coupling);
}

// --- Help ----------------------------------------------------------------

TEST(UserGuide, FoundBesideTheProgramOrInItsShareFolder)
{
    // From a program folder lib/brennock the guide is looked for first in docs below it, then in
    // share/brennock beside lib. The order is part of the check.
    const QStringList candidates = UserGuideCandidates("/opt/brennock/lib/brennock");
    ASSERT_GE(candidates.size(), 2);
    EXPECT_EQ(candidates[0], "/opt/brennock/lib/brennock/docs/user-guide.md");
    EXPECT_EQ(candidates[1], "/opt/brennock/share/brennock/docs/user-guide.md");
    // The test programs run from the build tree's bin folder, as the program
    // does.
    EXPECT_EQ(UserGuidePath(), QDir(QCoreApplication::applicationDirPath()).filePath("docs/user-guide.md"));

    // Anchors are the heading in lower case with spaces as hyphens. The colon is dropped, while
    // digits and hyphens already there stay, as in brennock-cli. Links inside the guide have to be
    // written by the same rule to find their heading.
    const struct {
        const char* heading;
        const char* anchor;
    } anchors[] = {
        {"Using the window", "using-the-window"},
        {"The job database file", "the-job-database-file"},
        {"Set-up on a fresh Debian 12 machine", "set-up-on-a-fresh-debian-12-machine"},
        {"The command-line companion: brennock-cli", "the-command-line-companion-brennock-cli"},
        {"Keys", "keys"},
    };
    for (const auto& a : anchors)
        EXPECT_EQ(HeadingAnchor(a.heading), a.anchor);
}

TEST_F(WindowCommands, UserGuideShowsTheGuideWithItsPicturesAndLinks)
{
    w().show();
    cmd->menu->mnuHelpUserGuide->trigger();
    // Must stop the test when it fails, as the next line goes through the pointer.
    ASSERT_TRUE(cmd->help->userGuide);
    UserGuideWindow& guide = *cmd->help->userGuide;
    EXPECT_TRUE(guide.isVisible());
    // Everything further down reads the document, so nothing after this makes sense if the guide
    // did not load.
    ASSERT_TRUE(guide.loaded());
    // It opens within the screen (the test platform's is 800 x 600).
    EXPECT_LE(guide.width(), guide.screen()->availableGeometry().width());
    EXPECT_LE(guide.height(), guide.screen()->availableGeometry().height());
    EXPECT_TRUE(messages.messages.empty());
    QTextDocument* doc = guide.browser->document();
    EXPECT_TRUE(doc->toPlainText().contains("Composite Lifting Index"));
    // It opens with using the program and its contents, not with building it.
    EXPECT_TRUE(doc->toPlainText().startsWith("Brennock II user guide")) << doc->toPlainText().left(80).toStdString();
    EXPECT_FALSE(doc->toPlainText().contains("scripts/test.sh"));
    EXPECT_LT(doc->toPlainText().indexOf("Contents"), doc->toPlainText().indexOf("Using the window"));

    // Every picture is found, every in-page link has its heading.
    int pictures = 0;
    QStringList links;
    // The document keeps no list of its pictures and links. They show only in the character format
    // of each piece of text, so the walk goes through every block and every fragment in it.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                ++pictures;
                const QString name = format.toImageFormat().name();
                // Asks the document for the picture by the name used in the text. A missing file
                // gives no value, and one that cannot be read gives a null image, so both are
                // checked.
                const QVariant image = doc->resource(QTextDocument::ImageResource, QUrl(name));
                EXPECT_TRUE(image.isValid() && !image.value<QImage>().isNull()) << name.toStdString();
            }
            if (format.isAnchor() && format.anchorHref().startsWith('#'))
                links << format.anchorHref().mid(1);
        }
    }
    // Lower limits for the walk above: had it found no pictures or links, its checks inside the
    // loops would have passed without running.
    EXPECT_GE(pictures, 2);
    ASSERT_FALSE(links.isEmpty());
    for (const QString& link : links)
        EXPECT_TRUE(guide.anchors().contains(link)) << link.toStdString();

    // Following one moves down to its heading, and Back returns.
    guide.resize(700, 500);
    // The new size takes effect on the layout and the scroll range through events, so they are let
    // through before any position is read.
    QApplication::processEvents();
    QScrollBar* scroll = guide.browser->verticalScrollBar();
    scroll->setValue(0);
    EXPECT_FALSE(guide.backButton->isEnabled());
    guide.followLink(QUrl("#keys"));
    // Kept so that Forward can be held to the very place the link went to, as Back is held to 0.
    const int installing = scroll->value();
    EXPECT_GT(installing, 0);
    EXPECT_TRUE(guide.backButton->isEnabled());
    guide.backButton->click();
    EXPECT_EQ(scroll->value(), 0);
    guide.forwardButton->click();
    EXPECT_EQ(scroll->value(), installing);
    guide.contentsButton->click();
    EXPECT_EQ(scroll->value(), 0);

    // A link that leaves the guide goes to the desktop, not into the window.
    QList<QUrl> opened;
    // Takes the place of the call to the desktop, so the test starts no browser and can read what
    // would have been opened.
    guide.openExternal = [&](const QUrl& u) { opened << u; };
    const QUrl source = guide.browser->source();
    guide.followLink(QUrl("https://www.cdc.gov/niosh/"));
    // A relative link is made whole against the guide's own address before it is handed over,
    // since the desktop does not know which folder it is relative to. The full web address above
    // goes out unchanged.
    guide.followLink(QUrl("tools/examples/depalletising.csv"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl("https://www.cdc.gov/niosh/"));
    EXPECT_EQ(opened[1], source.resolved(QUrl("tools/examples/depalletising.csv")));
    EXPECT_EQ(guide.browser->source(), source);

    // The find box finds a word, the next place on Enter, and round again.
    scroll->setValue(0);
    QTest::keyClicks(guide.txtFind, "Alt+J");
    QTest::keyClick(guide.txtFind, Qt::Key_Return);
    EXPECT_EQ(guide.browser->textCursor().selectedText(), QStringLiteral("Alt+J"));
    // The place of the first find. The next Enter must move away from it, and Shift with Enter
    // must come back to exactly here.
    const int first = guide.browser->textCursor().position();
    QTest::keyClick(guide.txtFind, Qt::Key_Return);
    EXPECT_NE(guide.browser->textCursor().position(), first);
    QTest::keyClick(guide.txtFind, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(guide.browser->textCursor().position(), first);
    EXPECT_TRUE(guide.find(QStringLiteral("Alt+J")) && guide.find(QStringLiteral("Alt+J"))) << "round again";
    guide.txtFind->clear();
    QTest::keyClicks(guide.txtFind, "no such words here");
    QTest::keyClick(guide.txtFind, Qt::Key_Return);
    // A failed search shows in two ways, by the colour of the box and by its tool tip. The colour
    // is compared with the default palette, so the test holds under any theme.
    EXPECT_NE(guide.txtFind->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
    EXPECT_TRUE(guide.txtFind->toolTip().contains("is nowhere in the guide"));

    // Asked again, the same window comes forward.
    UserGuideWindow* shown = cmd->help->userGuide;
    cmd->menu->mnuHelpUserGuide->trigger();
    EXPECT_EQ(cmd->help->userGuide, shown);

    // It goes when the window closes.
    w().close();
    EXPECT_FALSE(shown->isVisible());
}

TEST_F(WindowCommands, AboutNamesThePublicationAndTheLibrariesInUse)
{
    w().show();
    cmd->menu->mnuHelpAbout->trigger();
    // The command has to come back while the box is still open. A box run in a loop of its own
    // would hold the test at the trigger.
    ASSERT_TRUE(cmd->help->about);
    EXPECT_TRUE(cmd->help->about->isVisible());
    EXPECT_TRUE(cmd->help->about->isModal() || cmd->help->about->windowModality() != Qt::NonModal);
    // The two labels are joined, so a part may stand in either of them. The Qt and SQLite numbers
    // are asked of the libraries at run time and need no change here after an upgrade.
    const QString text = cmd->help->about->lblAbout->text() + cmd->help->about->lblVersions->text();
    for (const QString& part :
         {QStringLiteral("Brennock II"), QStringLiteral("Version ") + ProgramVersion(),
          QStringLiteral("Applications Manual for the Revised NIOSH Lifting Equation"),
          QStringLiteral("DHHS (NIOSH) Publication No. 94-110"), QStringLiteral("1994"),
          QStringLiteral("frequency multiplier table"), QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
          QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion())})
        EXPECT_TRUE(text.contains(part)) << part.toStdString();
    // With an empty version the search above would be for "Version " alone and would still pass.
    EXPECT_FALSE(ProgramVersion().isEmpty());
    cmd->help->about->reject();
}

// --- Keys ----------------------------------------------------------------

TEST_F(WindowCommands, StandardKeysRunTheirCommands)
{
    w().show();
    w().activateWindow();
    // Qt runs a window's shortcuts only while that window is active, so nothing below can work
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    w().worksheetPane()->box(WorksheetPane::NameBox)->setFocus();
    // The order counts. New comes first and is cancelled, so there is still a job to save and
    // print. The guide opens late because it takes the active state from the window, and Quit
    // comes last.
    const struct {
        QAction* action;
        QKeySequence::StandardKey key;
    } keys[] = {
        {cmd->menu->mnuFileNewCreate, QKeySequence::New}, {cmd->menu->mnuFileOpen, QKeySequence::Open},
        {cmd->menu->mnuFileSave, QKeySequence::Save},     {cmd->menu->mnuFilePrint, QKeySequence::Print},
        {cmd->menu->mnuHelpUserGuide, QKeySequence::HelpContents},
        {cmd->menu->mnuFileExit, QKeySequence::Quit},
    };
    addTask(Carton);
    fillHeader();
    w().worksheetPane()->box(WorksheetPane::NameBox)->setFocus();
    // Print opens its preview, which no test shows: it is counted instead.
    int previews = 0;
    w().commands()->report->showPreview = [&previews](QPrintPreviewDialog&) { ++previews; };
    messages.answers = {MsgAnswer::Cancel};  // keep the job at New
    messages.answer = MsgAnswer::No;         // keep the window at Quit
    bool quitHasAKey = false;
    for (const auto& k : keys) {
        SCOPED_TRACE(k.action->objectName().toStdString());
        // A platform may leave a standard key unbound (Quit, where the window
        // manager closes windows); the item then has no key there.
        if (QKeySequence::keyBindings(k.key).isEmpty()) {
            EXPECT_TRUE(k.action->shortcuts().isEmpty());
            continue;
        }
        quitHasAKey = quitHasAKey || k.key == QKeySequence::Quit;
        QSignalSpy triggered(k.action, &QAction::triggered);
        // A platform may bind several keys to one command. The sequence built from the standard
        // key gives the main one, and [0] its first key press with its modifiers.
        const QKeyCombination combination = QKeySequence(k.key)[0];
        // The guide opened by the Help key may now be the active window, and Quit would then not
        // reach this one.
        if (!w().isActiveWindow()) {
            w().activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        }
        QTest::sendKeyEvent(QTest::Click, &w(), combination.key(), QString(), combination.keyboardModifiers());
        // Also catches a key given to two actions: Qt then finds it ambiguous and triggers
        // neither, so the count stays 0.
        EXPECT_EQ(triggered.count(), 1);
    }
    // What they ran: the save question, the save, the tree, the preview, the
    // guide, the close question.
    EXPECT_EQ(prompts().first(), SaveQuestion);
    EXPECT_EQ(previews, 1);
    // One row from the Save key alone, as the save question at New was answered with Cancel.
    EXPECT_EQ(CountRows(path, "Jobs"), 1);
    EXPECT_EQ(w().currentView(), frmMain::AllJobsView);
    EXPECT_TRUE(cmd->help->userGuide && cmd->help->userGuide->isVisible());
    EXPECT_EQ(prompts().contains("Close Brennock II?"), quitHasAKey);
    EXPECT_TRUE(w().isVisible());
}

TEST_F(WindowCommands, EnterInTheEntryRowCalculatesTheTask)
{
    w().show();
    enter(Carton);
    ASSERT_TRUE(w().button(frmMain::CalculateTask)->isEnabled());
    // The boxes in tab of the entry row are of different classes, so they are gathered as plain
    // widgets. The list from boxes() may hold empty places, which are left out.
    QList<QWidget*> boxes;
    for (QLineEdit* box : w().worksheetPane()->boxes()) {
        if (box)
            boxes << box;
    }
    boxes << w().worksheetPane()->cboTask << w().worksheetPane()->chkDestControl;
    for (QWidget* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        // The results are blanked before each key press, or the values from the box before would
        // pass for a new calculation.
        for (QLabel* label : w().worksheetPane()->results())
            label->clear();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_FALSE(w().worksheetPane()->result(WorksheetPane::STLIResult)->text().isEmpty());
        EXPECT_TRUE(w().button(frmMain::AddTaskToJob)->isEnabled());
    }
    for (QLabel* label : w().worksheetPane()->results())
        label->clear();
    // The Enter of the number pad has a key code of its own in Qt, apart from Return, and needs
    // its own check.
    QTest::keyClick(w().worksheetPane()->box(WorksheetPane::VertOriginBox), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(w().worksheetPane()->result(WorksheetPane::STLIResult)->text().isEmpty());

    // While Calculate Task is off, Enter calculates nothing.
    w().cmdTasks_Click(frmMain::NewTask);
    ASSERT_FALSE(w().button(frmMain::CalculateTask)->isEnabled());
    // Puts a value in the very box where Enter is pressed, to show that the key follows the state
    // of the button and not whether its box is filled.
    w().worksheetPane()->box(WorksheetPane::AvgWeightBox)->setText("22");
    QTest::keyClick(w().worksheetPane()->box(WorksheetPane::AvgWeightBox), Qt::Key_Return);
    EXPECT_TRUE(w().worksheetPane()->result(WorksheetPane::STLIResult)->text().isEmpty());
}

}  // namespace
