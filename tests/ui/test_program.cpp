// The whole window at work on a real job database: jobs built, saved, listed,
// reopened and rebuilt from stored tasks, weight units, the close question,
// and what the user is told when a database command fails.

#include "program_fixture.h"
#include "sqlite_engine.h"
#include "worksheet_pane.h"

#include <QTreeWidget>

#include <QAction>
#include <QMenu>

namespace {

// Works the window through its menus, buttons and panes on a job database file, and checks the
// outcome in the controls, in the rows of the file and in the recorded messages. Most tests build
// a job with addTask and fillHeader, save it from the File menu and look at it again in the All
// Jobs tree. An answer to a question has to be set before the command that asks it, since the
// command runs to its end within trigger(). Failures are brought about by replacing a stored query
// with one the database refuses.
TEST_F(Program, JobSavedTwiceListedReopenedAndItsTaskLoaded)
{
    addTask(A);
    addTask(B);
    addTask(C);
    w().cmdTasks_Click(frmMain::CalculateJobCommand);
    // The CLI is part of the node text compared below; a zero here would hide a CLI that was never
    // stored.
    ASSERT_FALSE(w().work().cli().isZero());
    fillHeader("12/15/2026");

    cmd->menu->mnuFileSave->trigger();
    cmd->menu->mnuFileSave->trigger();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(CountRows(path, "Jobs"), 2);
    // Each save writes its own task records too: 2 saves × 3 tasks = 6.
    EXPECT_EQ(CountRows(path, "Tasks"), 6);

    // Both commands show the same tree, rebuilt without duplicates: the
    // job once, as its latest revision (the second save), with the first
    // in its History.
    cmd->menu->mnuFileOpen->trigger();
    EXPECT_EQ(view(), frmMain::AllJobsView);
    cmd->menu->mnuViewJobs->trigger();
    EXPECT_EQ(text(root()), "JOB DATA");
    // A single top row after two commands: the second listing replaced the first instead of adding
    // to it.
    ASSERT_EQ(tree().model()->rowCount(), 1);
    ASSERT_EQ(childCount(root()), 1);
    const QString jobText = "Palletiser    CLI =  " + CurrencyToText(w().work().cli()) + "    Analysis Date " +
                            OleDateToText(DateToOle(QDate(2026, 12, 15)));
    const QModelIndex job = child(root(), 0);
    // The node carries the ID of the latest revision, 2; the first save, 1, is found only in the
    // history list.
    EXPECT_EQ(AllJobsPane::nodeTag(job), 2);
    EXPECT_EQ(text(job), jobText);
    ASSERT_EQ(childCount(job), 3);
    // Stored in the order the tasks were added, not the grid's order.
    EXPECT_EQ(text(child(job, 0)), TaskNodeText(A, " Lb."));
    EXPECT_EQ(text(child(job, 1)), TaskNodeText(B, " Lb."));
    EXPECT_EQ(text(child(job, 2)), TaskNodeText(C, " Lb."));
    // Making the job current is what fills the history list, so this comes before the count.
    tree().setCurrentIndex(job);
    ASSERT_EQ(cmd->allJobs->lstJobHistory->topLevelItemCount(), 1);
    EXPECT_EQ(cmd->allJobs->lstJobHistory->topLevelItem(0)->text(AllJobsPane::ColRevisionID), "1");

    // Open the job while the window is in kilograms.
    cmd->menu->mnuWeightKg->trigger();
    // Opening a job does not change the view; the worksheet is shown only when it is asked for.
    cmd->allJobs->tvwJobs_NodeClick(job);
    EXPECT_EQ(view(), frmMain::AllJobsView);
    cmd->menu->mnuViewWorksheet->trigger();
    EXPECT_EQ(view(), frmMain::WorksheetView);
    EXPECT_EQ(header().txtInfo(0), "Shipping");
    EXPECT_EQ(header().txtInfo(1), "Palletiser");
    EXPECT_EQ(header().txtInfo(2), "R. Quill");
    EXPECT_EQ(header().txtInfo(3), "12/15/2026");
    EXPECT_EQ(header().txtInfo(4), "Cartons from the line\nto the pallet");
    EXPECT_EQ(listNames(), (QStringList{A.name, B.name, C.name}));
    // The click brings the header and puts the stored tasks in the list, but none into the job:
    // the grid stays empty until a task is loaded and added.
    EXPECT_EQ(w().job().TaskCount(), 0);
    EXPECT_TRUE(w().work().grid().text(1, JobGrid::ColName).isEmpty());
    EXPECT_FALSE(w().work().grid().text(0, JobGrid::ColName).isEmpty()) << "header row laid out again";
    EXPECT_TRUE(w().worksheetPane()->box(WorksheetPane::NameBox)->text().isEmpty());

    // The stored task comes with its own load constant, whatever the mode.
    list().setCurrentRow(1);
    // Row 1 is the second stored task, B. Choosing the row alone loads nothing here; the click
    // does.
    list().lstTasks_Click();
    EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::NameBox)->text(), B.name);
    EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::AvgWeightBox)->text(), B.boxes[0]);
    EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::FrequencyBox)->text(), B.boxes[9]);
    EXPECT_EQ(w().worksheetPane()->cboTask->currentText(), B.coupling);
    const CTask pounds = Computed(B, 51);
    // Guards the checks below: if 51 and 23 gave the same STLI, they could not tell which load
    // constant was used.
    ASSERT_NE(pounds.STLI(), Computed(B, 23).STLI());
    EXPECT_EQ(w().worksheetPane()->result(WorksheetPane::FIRWLResult)->text(), CurrencyToText(pounds.FIRWL()));
    EXPECT_EQ(w().worksheetPane()->result(WorksheetPane::STLIResult)->text(), CurrencyToText(pounds.STLI()));
    EXPECT_TRUE(w().button(frmMain::AddTaskToJob)->isEnabled());

    w().cmdTasks_Click(frmMain::AddTaskToJob);
    EXPECT_EQ(w().job().TaskCount(), 1);
    EXPECT_EQ(w().work().grid().text(1, JobGrid::ColName), B.name);
    // The task keeps 51 although the window is in kilograms, where a newly entered task gets 23.
    EXPECT_EQ(w().job().Tasks().item(1)->LC(), 51);

    // Saved again, the job whose header was loaded is a further job: a new
    // one, not a revision (it was not opened whole).
    cmd->menu->mnuFileSave->trigger();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(CountRows(path, "Jobs"), 3);
    cmd->menu->mnuViewJobs->trigger();
    // Three job records but two nodes: the two revisions share one, and the new job has its own.
    EXPECT_EQ(childCount(root()), 2);
}

TEST_F(Program, RootAndTaskNodesOpenNothing)
{
    addTask(A);
    fillHeader("2026-12-15");
    cmd->menu->mnuFileSave->trigger();
    // Typed after the save, so that opening the job by mistake would put "Palletiser" back and be
    // noticed.
    header().setTxtInfo(1, "Typed since");
    cmd->menu->mnuViewJobs->trigger();
    ASSERT_EQ(childCount(root()), 1);
    cmd->allJobs->tvwJobs_NodeClick(root());
    // The first task under the first job.
    cmd->allJobs->tvwJobs_NodeClick(child(child(root(), 0), 0));
    EXPECT_EQ(header().txtInfo(1), "Typed since");
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(w().job().TaskCount(), 1);
    EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::NameBox)->text(), A.name);
}

TEST_F(Program, ConstructListsEveryStoredTask)
{
    addTask(A);
    addTask(B);
    fillHeader("12/1/2000");
    cmd->menu->mnuFileSave->trigger();
    // The first job has just been saved, so no question comes up here; the check for an empty
    // message list below relies on it.
    cmd->menu->mnuFileNewCreate->trigger();
    addTask(C);
    addTask(A);  // a second job may reuse a name
    fillHeader("12/2/2000");
    cmd->menu->mnuFileSave->trigger();
    ASSERT_TRUE(messages.messages.empty());

    cmd->menu->mnuFileNewConstruct->trigger();
    QStringList names = listNames();
    names.sort();
    // The names are sorted before they are compared, so the test does not depend on the order of
    // the list. A.name is there twice, once from each job.
    EXPECT_EQ(names, (QStringList{A.name, A.name, C.name, B.name}));
    // The two tasks of one name are told apart by their item data.
    const QList<QListWidgetItem*> same = list().findItems(A.name, Qt::MatchExactly);
    ASSERT_EQ(same.size(), 2);
    EXPECT_NE(same[0]->data(Qt::UserRole), same[1]->data(Qt::UserRole));
    EXPECT_EQ(w().job().TaskCount(), 0);
    EXPECT_TRUE(w().work().grid().text(1, JobGrid::ColName).isEmpty());
    EXPECT_FALSE(w().work().grid().text(0, JobGrid::ColName).isEmpty());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(header().txtInfo(i).isEmpty()) << i;
    // Nothing has been entered or loaded yet, so there is nothing to clear, calculate or add.
    for (frmMain::Command b : {frmMain::NewTask, frmMain::CalculateTask, frmMain::AddTaskToJob})
        EXPECT_FALSE(w().button(frmMain::Command(b))->isEnabled()) << b;
    EXPECT_EQ(view(), frmMain::WorksheetView);

    // Build the new job from the list.
    list().setCurrentItem(list().findItems(C.name, Qt::MatchExactly).value(0));
    list().lstTasks_Click();
    w().cmdTasks_Click(frmMain::AddTaskToJob);
    EXPECT_EQ(w().job().TaskCount(), 1);
    EXPECT_EQ(w().work().grid().text(1, JobGrid::ColName), C.name);
}

TEST_F(Program, CreateNewJobAfterTwoTasksStartsClean)
{
    addTask(A);
    addTask(B);
    w().cmdTasks_Click(frmMain::CalculateJobCommand);
    ASSERT_FALSE(w().work().cli().isZero());
    fillHeader("12/15/2026");
    // Put in by hand so that the list has something to lose; otherwise its count of 0 below would
    // be true from the start.
    list().addItem("left over", 99);

    // The job was never saved: its tasks go only once the user says so.
    messages.answer = MsgAnswer::Discard;
    cmd->menu->mnuFileNewCreate->trigger();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].prompt, "Save the changes to this job?");
    messages.messages.clear();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(header().txtInfo(i).isEmpty()) << i;
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(w().worksheetPane()->box(WorksheetPane::NameBox)->text().isEmpty());
    EXPECT_TRUE(w().worksheetPane()->result(WorksheetPane::STLIResult)->text().isEmpty());
    EXPECT_TRUE(w().jobGridPane()->lblCLI->text().isEmpty());
    EXPECT_TRUE(w().work().grid().text(1, JobGrid::ColName).isEmpty());
    EXPECT_EQ(w().job().TaskCount(), 0);
    // The counter, the buttons and the CLI are those of the new, empty job.
    EXPECT_EQ(w().counterLabel()->text(), "There are no tasks in this job.");
    EXPECT_FALSE(w().button(frmMain::CalculateJobCommand)->isEnabled());
    EXPECT_FALSE(w().button(frmMain::RemoveTask)->isEnabled());
    EXPECT_TRUE(w().work().cli().isZero());
    // A zero CLI must not pass for a calculated one: the new job has no current CLI.
    EXPECT_FALSE(w().CLIIsCurrent());

    // The same name as in the discarded job: if that job's names were still held, adding it would
    // bring up a message.
    addTask(A);
    EXPECT_TRUE(messages.messages.empty()) << "the old job's names are gone";
    EXPECT_EQ(w().job().TaskCount(), 1);
    EXPECT_EQ(w().work().grid().text(1, JobGrid::ColName), A.name);
    // Row 2 held a task of the old job; it must be empty and not show a leftover.
    EXPECT_TRUE(w().work().grid().text(2, JobGrid::ColName).isEmpty());
}

TEST_F(Program, KilogramsChosenTwiceIsStoredAndListedInKg)
{
    cmd->menu->mnuWeightKg->trigger();
    // The second choice must leave the item checked; a plain toggle would clear it and leave no
    // unit chosen.
    cmd->menu->mnuWeightKg->trigger();
    EXPECT_TRUE(cmd->menu->mnuWeightKg->isChecked());
    EXPECT_FALSE(cmd->menu->mnuWeightLbs->isChecked());
    EXPECT_EQ(w().worksheetPane()->lblWeight->text(), "(Kg.)");
    // The load constant goes with the unit: 23 in kilograms, 51 in pounds.
    EXPECT_EQ(w().loadConstant(), 23);

    addTask(A);
    EXPECT_EQ(w().job().Tasks().item(1)->LC(), 23);
    fillHeader("12/15/2026");
    cmd->menu->mnuFileSave->trigger();
    cmd->menu->mnuViewJobs->trigger();
    ASSERT_EQ(childCount(root()), 1);
    ASSERT_EQ(childCount(child(root(), 0)), 1);
    // The unit in the node is that of the stored task, so it has to survive the save and the
    // listing.
    EXPECT_EQ(text(child(child(root(), 0), 0)), TaskNodeText(A, " Kg."));

    cmd->menu->mnuWeightLbs->trigger();
    cmd->menu->mnuWeightLbs->trigger();
    EXPECT_TRUE(cmd->menu->mnuWeightLbs->isChecked());
    EXPECT_FALSE(cmd->menu->mnuWeightKg->isChecked());
    EXPECT_EQ(w().worksheetPane()->lblWeight->text(), "(Lbs.)");
    EXPECT_EQ(w().loadConstant(), 51);

    // Switching converts nothing already there.
    cmd->job->SetWeightUnits(7);
    EXPECT_EQ(w().loadConstant(), 51);
    // The box holds the figure typed in kilograms, unchanged, although its label now says pounds.
    EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::AvgWeightBox)->text(), A.boxes[0]);
}

TEST_F(Program, CloseQuestionNoKeepsEverythingYesCloses)
{
    // The window has to be shown first, or the isVisible checks could not tell a refused close
    // from a completed one.
    w().show();
    addTask(A);
    fillHeader("12/15/2026");
    // Saved: nothing to settle, so the close question is the one asked.
    cmd->menu->mnuFileSave->trigger();
    ASSERT_TRUE(messages.messages.empty());
    // This answer serves both attempts that follow, close() and File > Exit; each must ask once,
    // which makes the two messages.
    messages.answer = MsgAnswer::No;
    EXPECT_FALSE(w().close());
    cmd->menu->mnuFileExit->trigger();
    EXPECT_TRUE(w().isVisible());
    ASSERT_EQ(messages.messages.size(), 2u);
    for (const auto& m : messages.messages) {
        EXPECT_EQ(m.prompt, "Close Brennock II?");
        EXPECT_EQ(m.buttons, MsgButtons::YesNo);
        EXPECT_EQ(m.title, "Brennock II");
    }
    EXPECT_EQ(w().job().TaskCount(), 1);
    EXPECT_EQ(header().txtInfo(1), "Palletiser");
    EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::NameBox)->text(), A.name);
    // A refused close must leave the database open as well, or the next save would have nowhere to
    // go.
    ASSERT_NE(w().database(), nullptr);
    ASSERT_NE(w().database()->db(), nullptr);

    messages.answer = MsgAnswer::Yes;
    cmd->menu->mnuFileExit->trigger();
    EXPECT_FALSE(w().isVisible());
    // Two questions from before and one more: Exit asks once, not again when the window itself
    // closes.
    EXPECT_EQ(messages.messages.size(), 3u);
}

TEST_F(Program, InertItemsChangeNothing)
{
    addTask(A);
    fillHeader("12/15/2026");
    // Gathers what the user could see change: the five header boxes, the worksheet boxes, the
    // view, the task count and the unit label. Comparing two such lists shows any difference at
    // once.
    const auto snapshot = [&] {
        QStringList s;
        for (int i = 0; i < 5; ++i)
            s << header().txtInfo(i);
        // An entry of boxes() may be null; an empty string holds its place so that both lists stay
        // aligned.
        for (QLineEdit* box : w().worksheetPane()->boxes())
            s << (box ? box->text() : QString());
        s << QString::number(view()) << QString::number(w().job().TaskCount())
          << w().worksheetPane()->lblWeight->text();
        return s;
    };
    const QStringList before = snapshot();
    // The menu's own action is triggered as well, since Help is a menu and not a single item.
    for (QAction* a : {cmd->menu->mnuEditCut, cmd->menu->mnuEditCopy, cmd->menu->mnuEditPaste,
                       cmd->menu->mnuHelp->menuAction()})
        a->trigger();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(CountRows(path, "Jobs"), 0);
}

TEST_F(Program, DateBoxWithoutDateStopsTheSave)
{
    addTask(A);
    // An empty box, a day that does not exist and plain words: each must stop the save with one
    // message.
    for (const char* bad : {"", "12/32/2026", "next week"}) {
        SCOPED_TRACE(bad);
        messages.messages.clear();
        fillHeader(bad);
        // The header box says otherwise, so a title still "as before" shows that the date is
        // checked before the header is copied into the job.
        w().job().setJobTitle("as before");
        cmd->menu->mnuFileSave->trigger();
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].title, "Brennock II");
        EXPECT_TRUE(messages.messages[0].prompt.contains("The Date box")) << messages.messages[0].prompt.toStdString();
        EXPECT_EQ(w().job().JobTitle(), "as before");
        EXPECT_EQ(CountRows(path, "Jobs"), 0);
    }
    // Saving from the All Jobs view stops the same way and leaves the view.
    cmd->menu->mnuViewJobs->trigger();
    // The last bad date, "next week", is still in the box.
    cmd->menu->mnuFileSave->trigger();
    EXPECT_EQ(view(), frmMain::AllJobsView);
    EXPECT_EQ(CountRows(path, "Jobs"), 0);
}

TEST_F(Program, FailedSaveWritesNothingAndTheWindowGoesOn)
{
    // The job and its tasks are written before the links; a link that the
    // database refuses must take them back with it.
    breakQuery("qrySaveJobTask", "INSERT INTO JobTasks (TaskID, JobID) VALUES (:TaskID, :JobID + NULL)");
    addTask(A);
    addTask(B);
    fillHeader("12/15/2026");
    cmd->menu->mnuFileSave->trigger();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].title, "Brennock II");
    EXPECT_TRUE(messages.messages[0].prompt.startsWith("The job was not saved")) << messages.messages[0].prompt.toStdString();
    // All three tables must be empty: the save is one transaction, so the failure at the last step
    // undoes the earlier ones.
    EXPECT_EQ(CountRows(path, "Jobs"), 0);
    EXPECT_EQ(CountRows(path, "Tasks"), 0);
    EXPECT_EQ(CountRows(path, "JobTasks"), 0);
    // Nothing lost in the window either.
    EXPECT_EQ(w().job().TaskCount(), 2);
    EXPECT_EQ(header().txtInfo(1), "Palletiser");
    cmd->menu->mnuViewJobs->trigger();
    EXPECT_EQ(view(), frmMain::AllJobsView);
    // The tree can still be read after the failure, and it lists no half-saved job.
    EXPECT_EQ(childCount(root()), 0);
}

// Breaks the retrievals one after another: the list, one job, one task, all tasks. Each must give
// a message with its own opening words and leave the window usable for the next step.
TEST_F(Program, FailedRetrievalsAreReportedAndTheWindowGoesOn)
{
    addTask(A);
    fillHeader("12/15/2026");
    cmd->menu->mnuFileSave->trigger();
    ASSERT_TRUE(messages.messages.empty());

    // Gives an empty text when there is no message, so that a missing report fails the comparison
    // instead of reading the end of an empty list.
    const auto lastPrompt = [&] {
        return messages.messages.empty() ? QString() : messages.messages.back().prompt;
    };

    // The list cannot be read: the view stays.
    breakQuery("qryGetJobPage", "SELECT ID, JobTitle, CLI, AnalysisDate FROM NoSuchTable");
    cmd->menu->mnuViewJobs->trigger();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(lastPrompt().startsWith("The stored jobs could not be listed.")) << lastPrompt().toStdString();
    EXPECT_EQ(messages.messages.back().title, "Brennock II");
    // The view changes only once the list has been read, so a failed reading leaves the user on
    // the worksheet.
    EXPECT_EQ(view(), frmMain::WorksheetView);

    // A job that cannot be opened, a task that cannot be loaded.
    close();
    // Puts the listing query back as the catalogue has it, because the tree is needed to click a
    // job; only then is the query for one job broken.
    for (const StoredQueryDefinition& d : JobDatabaseCatalogue())
        if (d.name == QLatin1String("qryGetJobPage"))
            ReplaceQuery(path, d.name, d.sql);
    ReplaceQuery(path, "qryGetOneJob", "SELECT * FROM NoSuchTable WHERE ID = :JID");
    open();
    cmd->menu->mnuViewJobs->trigger();
    ASSERT_EQ(childCount(root()), 1);
    messages.messages.clear();
    cmd->allJobs->tvwJobs_NodeClick(child(root(), 0));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(lastPrompt().startsWith("The job could not be opened.")) << lastPrompt().toStdString();

    breakQuery("qryGetTasks", "SELECT * FROM NoSuchTable WHERE ID = :TaskID");
    // Added by hand, as no job could be opened to fill the list.
    list().addItem(A.name, 1);
    list().setCurrentRow(0);
    messages.messages.clear();
    list().lstTasks_Click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(lastPrompt().startsWith("The task could not be loaded.")) << lastPrompt().toStdString();
    // With nothing loaded there must be nothing to add to the job.
    EXPECT_FALSE(w().button(frmMain::AddTaskToJob)->isEnabled());

    breakQuery("qryGetAllTasks", "SELECT * FROM NoSuchTable");
    // Gives the job an unsaved task, so that the next command has to ask before it reads the
    // stored tasks.
    addTask(B);
    messages.messages.clear();
    messages.answer = MsgAnswer::Discard;  // B was never saved
    cmd->menu->mnuFileNewConstruct->trigger();
    // The question first, then the failed reading: front() is the one and lastPrompt() the other.
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages.front().prompt, "Save the changes to this job?");
    EXPECT_TRUE(lastPrompt().startsWith("The stored tasks could not all be listed.")) << lastPrompt().toStdString();
    EXPECT_EQ(w().job().TaskCount(), 0) << "the new job is begun all the same";
}

}  // namespace
