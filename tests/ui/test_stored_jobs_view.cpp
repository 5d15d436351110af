// The All Jobs view's commands on stored jobs: opening a job whole into the
// worksheet, finding jobs as one types, and deleting a job.

#include "program_fixture.h"

#include "job_tree_model.h"
#include "unsaved_work.h"

#include <QStatusBar>
#include <QTest>

namespace {

class StoredJobs : public Program {
protected:
    // The grid's rows as the user sees them, name to CumF.
    QStringList gridRows()
    {
        QStringList rows;
        for (int row = 1; row < JobGrid::Rows; ++row) {
            QStringList cells;
            for (int col = JobGrid::ColName; col <= JobGrid::ColCumF; ++col)
                cells << w().work().grid().text(row, col);
            if (!cells.first().isEmpty())
                rows << cells.join('|');
        }
        return rows;
    }

    // Saves a job of these tasks under a title; gives the CLI shown.
    QString saveJob(const QString& title, const std::vector<TaskEntry>& tasks)
    {
        cmd->job->mnuFileNewCreate_Click();
        for (const TaskEntry& t : tasks)
            addTask(t);
        w().cmdTasks_Click(frmMain::CalculateJobCommand);
        fillHeader("12/15/2026");
        header().setTxtInfo(1, title);
        EXPECT_TRUE(cmd->job->mnuFileSave_Click());
        return w().jobGridPane()->lblCLI->text();
    }

    QModelIndex jobNode(int row) { return child(root(), row); }
    int32_t jobId(int row) { return *AllJobsPane::nodeTag(jobNode(row)); }

    void keyOnJob(int row, Qt::Key key)
    {
        tree().setCurrentIndex(jobNode(row));
        QTest::keyClick(&tree(), key);
    }

    QString status() { return w().statusBar()->currentMessage(); }

    void rawExec(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
};

TEST_F(StoredJobs, EnterOpensAStoredJobWholeAsItWasBuilt)
{
    cmd->job->mnuFileNewCreate_Click();
    addTask(A);
    addTask(B);
    addTask(C);
    w().cmdTasks_Click(frmMain::CalculateJobCommand);
    const QStringList builtRows = gridRows();
    ASSERT_EQ(builtRows.size(), 3);
    fillHeader("12/15/2026");
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    const QString cli = w().jobGridPane()->lblCLI->text();
    ASSERT_FALSE(cli.isEmpty());

    cmd->job->mnuFileNewCreate_Click();
    cmd->job->mnuViewJobs_Click();
    keyOnJob(0, Qt::Key_Return);

    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(view(), frmMain::WorksheetView);
    EXPECT_EQ(header().txtInfo(0), "Shipping");
    EXPECT_EQ(header().txtInfo(1), "Palletiser");
    EXPECT_EQ(header().txtInfo(2), "R. Quill");
    EXPECT_EQ(header().txtInfo(3), "12/15/2026");
    EXPECT_EQ(header().txtInfo(4), "Cartons from the line\nto the pallet");
    EXPECT_EQ(w().job().TaskCount(), 3);
    EXPECT_EQ(gridRows(), builtRows);
    // Opened after a new, empty job: its tasks may be calculated again.
    EXPECT_TRUE(w().button(frmMain::CalculateJobCommand)->isEnabled());
    EXPECT_EQ(w().jobGridPane()->lblCLI->text(), cli);
    EXPECT_TRUE(w().CLIIsCurrent());
    EXPECT_EQ(listNames(), (QStringList{A.name, B.name, C.name}));
    EXPECT_FALSE(cmd->unsaved->HasChanges());
    EXPECT_TRUE(status().startsWith("Opened job ")) << status().toStdString();
    EXPECT_FALSE(status().contains("stored CLI"));

    // Saving it again stores the same job once more.
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    EXPECT_EQ(CountRows(path, "Jobs"), 2);
    EXPECT_EQ(CountRows(path, "Tasks"), 6);
}

TEST_F(StoredJobs, TheStatusBarSaysWhenTheRecomputedCliDiffersFromTheStoredOne)
{
    const QString cli = saveJob("Palletiser", {A, B});
    close();
    rawExec("UPDATE Jobs SET CLI = 12345");  // 1.2345
    open();
    cmd->job->mnuViewJobs_Click();
    ASSERT_TRUE(cmd->job->OpenJobWhole(jobId(0)));
    EXPECT_EQ(w().jobGridPane()->lblCLI->text(), cli);
    EXPECT_TRUE(status().contains("Its CLI recomputed is " + cli + "; the stored CLI is 1.2345."))
        << status().toStdString();
}

TEST_F(StoredJobs, AJobWithAMissingTaskRecordLeavesTheWorksheetAsItWas)
{
    saveJob("Broken", {A, B});
    saveJob("Sound", {C});
    close();
    rawExec("DELETE FROM Tasks WHERE ID = 2");
    open();
    cmd->job->mnuViewJobs_Click();
    ASSERT_EQ(text(jobNode(0)).left(6), "Broken");
    ASSERT_TRUE(cmd->job->OpenJobWhole(jobId(1)));
    const QStringList rows = gridRows();
    const QString title = header().txtInfo(1);
    const QString cli = w().jobGridPane()->lblCLI->text();

    cmd->job->mnuViewJobs_Click();
    EXPECT_FALSE(cmd->job->OpenJobWhole(jobId(0)));
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString said = messages.messages[0].prompt;
    EXPECT_TRUE(said.contains("job 1 \"Broken\" could not be opened")) << said.toStdString();
    EXPECT_TRUE(said.contains("Its task 2 is not stored.")) << said.toStdString();
    EXPECT_EQ(gridRows(), rows);
    EXPECT_EQ(header().txtInfo(1), title);
    EXPECT_EQ(w().jobGridPane()->lblCLI->text(), cli);
    EXPECT_EQ(listNames(), QStringList{C.name});
    EXPECT_EQ(view(), frmMain::AllJobsView);
}

TEST_F(StoredJobs, OpeningSettlesUnsavedWorkFirst)
{
    saveJob("Palletiser", {A});
    cmd->job->mnuFileNewCreate_Click();
    addTask(B);
    cmd->job->mnuViewJobs_Click();
    messages.answers = {MsgAnswer::Cancel};
    EXPECT_FALSE(cmd->job->OpenJobWhole(jobId(0)));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].prompt, "Save the changes to this job?");
    EXPECT_EQ(w().job().TaskCount(), 1);
    EXPECT_EQ(w().work().grid().text(1, JobGrid::ColName), B.name);

    messages.answers = {MsgAnswer::Discard};
    EXPECT_TRUE(cmd->job->OpenJobWhole(jobId(0)));
    EXPECT_EQ(w().work().grid().text(1, JobGrid::ColName), A.name);
}

TEST_F(StoredJobs, TheFindBoxFiltersJobsByTitleDepartmentAnalystOrTaskName)
{
    // Three jobs: titles, departments, analysts and tasks of their own.
    const struct {
        const char* title;
        const char* department;
        const char* analyst;
        TaskEntry task;
    } jobs[] = {
        {"Palletiser", "Shipping", "R. Quill", A},
        {"Depalletiser", "Receiving", "M. Oduya", B},
        {"Tray stacker", "Bakery", "J. Brandt", C},
    };
    for (const auto& j : jobs) {
        cmd->job->mnuFileNewCreate_Click();
        addTask(j.task);
        fillHeader("12/15/2026");
        header().setTxtInfo(0, j.department);
        header().setTxtInfo(1, j.title);
        header().setTxtInfo(2, j.analyst);
        ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    }
    cmd->job->mnuViewJobs_Click();
    QLineEdit* find = cmd->allJobs->txtFindJobs;
    QLabel* shown = cmd->allJobs->lblJobsShown;
    EXPECT_EQ(shown->text(), "3 jobs");

    const struct {
        const char* typed;
        QStringList titles;
        const char* line;
    } cases[] = {
        {"palletiser", {"Depalletiser", "Palletiser"}, "2 of 3 jobs shown"},
        {"TRAY", {"Depalletiser", "Tray stacker"}, "2 of 3 jobs shown"},  // a title, and task B's name
        {"receiv", {"Depalletiser"}, "1 of 3 jobs shown"},
        {"quill", {"Palletiser"}, "1 of 3 jobs shown"},
        {"brandt", {"Tray stacker"}, "1 of 3 jobs shown"},
        {"stack TRAY", {"Depalletiser"}, "1 of 3 jobs shown"},  // task B's name
        {"load pal", {"Tray stacker"}, "1 of 3 jobs shown"},   // task C's name
        {"nothing like it", {}, "0 of 3 jobs shown"},
        {"", {"Depalletiser", "Palletiser", "Tray stacker"}, "3 jobs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        find->setText(c.typed);
        QStringList titles;
        for (int row = 0; row < childCount(root()); ++row)
            titles << text(jobNode(row)).section("    ", 0, 0);
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(shown->text(), QString(c.line));
        if (!c.titles.isEmpty()) {
            EXPECT_EQ(childCount(jobNode(0)), 1) << "a job shows with its task";
            EXPECT_TRUE(tree().isExpanded(root()));
        }
    }

    // Typing on narrows what is shown; the filter holds when the tree is read again.
    for (const char* typed : {"p", "pa", "pal", "palletis"}) {
        find->setText(typed);
    }
    EXPECT_EQ(shown->text(), "2 of 3 jobs shown");
    cmd->job->mnuViewJobs_Click();
    EXPECT_EQ(childCount(root()), 2);
    EXPECT_EQ(shown->text(), "2 of 3 jobs shown");
}

TEST_F(StoredJobs, DeleteAsksNamingTheJobAndRemovesOnlyItsRows)
{
    saveJob("Keep", {A, B});
    saveJob("Remove me", {C, A});
    cmd->job->mnuViewJobs_Click();
    ASSERT_EQ(childCount(root()), 2);
    ASSERT_TRUE(cmd->allJobs->mnuJobDelete->isEnabled());

    // Cancel: nothing goes.
    messages.answers = {MsgAnswer::No};
    keyOnJob(1, Qt::Key_Delete);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].prompt,
              "Delete the job \"Remove me\" (job 2) with its 2 tasks from the job database?\n\n"
              "This cannot be undone.");
    EXPECT_EQ(CountRows(path, "Jobs"), 2);
    EXPECT_EQ(CountRows(path, "Tasks"), 4);
    EXPECT_EQ(CountRows(path, "JobTasks"), 4);

    messages.answers = {MsgAnswer::Yes};
    keyOnJob(1, Qt::Key_Delete);
    ASSERT_EQ(messages.messages.size(), 2u) << messages.messages.back().prompt.toStdString();
    EXPECT_EQ(CountRows(path, "Jobs"), 1);
    EXPECT_EQ(CountRows(path, "Tasks"), 2);
    EXPECT_EQ(CountRows(path, "JobTasks"), 2);
    ASSERT_EQ(childCount(root()), 1);
    EXPECT_TRUE(text(jobNode(0)).startsWith("Keep"));
    EXPECT_EQ(tree().currentIndex(), jobNode(0));
    EXPECT_EQ(status(), "The job \"Remove me\" (job 2) was deleted.");
}

TEST_F(StoredJobs, DeleteIsDisabledWithTheReasonWhenTheCatalogueLacksItsQuery)
{
    saveJob("Keep", {A});
    close();
    rawExec("DELETE FROM StoredQueries WHERE Name = 'qryDeleteJob'");
    open();
    cmd->job->mnuViewJobs_Click();
    QAction* remove = cmd->allJobs->mnuJobDelete;
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(remove->toolTip().contains("lacks the stored query qryDeleteJob")) << remove->toolTip().toStdString();
    EXPECT_TRUE(remove->toolTip().contains("brennock-cli db upgrade \"" + path + "\""));
    EXPECT_TRUE(cmd->allJobs->mnuJobOpen->isEnabled());

    keyOnJob(0, Qt::Key_Delete);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(status().contains("qryDeleteJob"));
    EXPECT_EQ(CountRows(path, "Jobs"), 1);
}

TEST_F(StoredJobs, AFailedDeleteSaysSoAndTheViewKeepsTheJob)
{
    saveJob("Keep", {A});
    breakQuery("qryDeleteJob", "DELETE FROM JobTasks WHERE JobID = :JID;\n"
                               "DELETE FROM Jobs WHERE ID = :JID AND abs(-9223372036854775807 - 1)");
    cmd->job->mnuViewJobs_Click();
    messages.answers = {MsgAnswer::Yes};
    EXPECT_FALSE(cmd->job->DeleteJob(jobId(0)));
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_TRUE(messages.messages[1].prompt.startsWith("The job \"Keep\" (job 1) was not deleted; the job database is unchanged."))
        << messages.messages[1].prompt.toStdString();
    EXPECT_EQ(CountRows(path, "JobTasks"), 1);
    EXPECT_EQ(childCount(root()), 1);
}

}  // namespace
