// What the window shows is what it computes and stores: the stored rows of a
// saved job, read back through the program's own retrieval, equal the entry
// row, the results, the job grid and the CLI the user saw. Also what Save,
// the new-job commands, opening a job and the task list do to keep it so.

#include "program_fixture.h"

#include "job.h"
#include "job_targets.h"
#include "worksheet_pane.h"

#include <QApplication>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A job as the program reads it back: its tasks through RetrieveOneJob and
// RetrieveOneTask, its CLI as the All Jobs tree shows it.
struct StoredJob {
    std::vector<CTask> tasks;
    QString cli;

    const CTask* task(const QString& name) const
    {
        for (const CTask& t : tasks) {
            if (t.Name() == name)
                return &t;
        }
        return nullptr;
    }
};

class ListOf : public TaskListTarget {
public:
    void clearItems() override { items.clear(); }
    void addItem(const QString& text, int32_t itemData) override { items.push_back({text, itemData}); }
    std::vector<std::pair<QString, int32_t>> items;
};

class JobNodes : public JobTreeTarget {
public:
    void clearNodes() override { texts.clear(); }
    void addNode(const QString&, const QString&, const QString& text, std::optional<int32_t> tag) override
    {
        if (tag)
            texts[*tag] = text;
    }
    std::map<int32_t, QString> texts;
};

StoredJob ReadBack(JobStore store, int32_t jobID)
{
    StoredJob stored;
    CJob reader;
    ListOf list;
    store.RetrieveOneJob(reader, jobID, list);
    for (const auto& [name, taskID] : list.items) {
        store.RetrieveOneTask(reader, taskID);
        stored.tasks.push_back(reader.Task());
    }
    JobNodes nodes;
    store.RetrieveJobs(reader, nodes);
    const QString text = nodes.texts[jobID];
    const qsizetype from = text.indexOf(QStringLiteral("CLI =  ")) + 7;
    stored.cli = text.mid(from, text.indexOf(QStringLiteral("    Analysis Date")) - from);
    return stored;
}

QString Sql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    QString value;
    if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

class ShownIsStored : public Program {
protected:
    void showWindow()
    {
        w().show();
        QApplication::setActiveWindow(&w());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    }

    void press(frmMain::Command command) { QTest::mouseClick(w().button(command), Qt::LeftButton); }

    void save()
    {
        cmd->menu->mnuFileSave->trigger();
    }

    int gridRowOf(const QString& name)
    {
        for (int row = 1; row < JobGrid::Rows; ++row) {
            if (w().work().grid().text(row, JobGrid::ColName) == name)
                return row;
        }
        return -1;
    }

    // The entry row shows the stored task, as ShowTaskInEntry would write it.
    void expectEntryShows(const CTask& t)
    {
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::NameBox)->text(), t.Name());
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::AvgWeightBox)->text(), SingleToText(t.AvgWgt()));
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::MaxWeightBox)->text(), SingleToText(t.MaxWgt()));
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::HorizOriginBox)->text(), IntegerToText(t.HorizonOrigin()));
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::VertOriginBox)->text(), IntegerToText(t.VertOrigin()));
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::HorizDestBox)->text(), IntegerToText(t.HorizonDest()));
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::VertDestBox)->text(), IntegerToText(t.VertDest()));
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::AngleOriginBox)->text(), IntegerToText(t.AngleOrigin()));
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::AngleDestBox)->text(), IntegerToText(t.AngleDest()));
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::FrequencyBox)->text(), CurrencyToText(t.Frequency()));
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::DurationBox)->text(), SingleToText(t.Duration()));
        EXPECT_EQ(w().worksheetPane()->cboTask->currentText(), t.Coupling());
        EXPECT_EQ(w().worksheetPane()->chkDestControl->isChecked(), t.DestControl());
        EXPECT_EQ(t.LC(), w().loadConstant());
    }

    void expectResultsShow(const CTask& t)
    {
        const std::array<Currency, 13> values = {t.HMO(), t.VMO(), t.HMD(),   t.VMD(),   t.AMO(),
                                                 t.AMD(), t.FM(),  t.DM(),    t.CM(),    t.FIRWL(),
                                                 t.STRWL(), t.FILI(), t.STLI()};
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(w().worksheetPane()->result(WorksheetPane::Result(i))->text(), CurrencyToText(values[i]))
                << "label " << i;
    }

    // Every row of the grid is a stored task with the indices shown, and
    // every stored task has its row; the CLI shown is the CLI stored.
    void expectGridAndCliShow(const StoredJob& stored)
    {
        int rows = 0;
        for (int row = 1; row < JobGrid::Rows; ++row) {
            const QString name = w().work().grid().text(row, JobGrid::ColName);
            if (name.isEmpty())
                continue;
            ++rows;
            SCOPED_TRACE(name.toStdString());
            const CTask* t = stored.task(name);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(w().work().grid().text(row, JobGrid::ColFILI), CurrencyToText(t->FILI()));
            EXPECT_EQ(w().work().grid().text(row, JobGrid::ColSTLI), CurrencyToText(t->STLI()));
        }
        EXPECT_EQ(rows, static_cast<int>(stored.tasks.size()));
        EXPECT_FALSE(w().jobGridPane()->lblCLI->text().isEmpty());
        EXPECT_EQ(w().jobGridPane()->lblCLI->text(), stored.cli);
    }
};

// ------------------------------------------------ the three scenarios

// The weight is changed after "Calculate Task": the old results go, the task
// cannot be added until calculated again, and what is stored is what the
// entry row, the results, the grid and the CLI box then show.
TEST_F(ShownIsStored, EditAfterCalculateTask)
{
    showWindow();
    enter(A);
    press(frmMain::CalculateTask);
    ASSERT_TRUE(w().button(frmMain::AddTaskToJob)->isEnabled());
    QTest::keyClicks(w().worksheetPane()->box(WorksheetPane::MaxWeightBox), "5");  // the maximum weight 30 becomes 305
    EXPECT_TRUE(w().worksheetPane()->result(WorksheetPane::STLIResult)->text().isEmpty());
    press(frmMain::AddTaskToJob);
    EXPECT_EQ(w().job().TaskCount(), 0);

    press(frmMain::CalculateTask);
    press(frmMain::AddTaskToJob);
    fillHeader("12/15/2026");
    save();
    ASSERT_TRUE(messages.messages.empty());

    const StoredJob stored = ReadBack(store(), w().job().JobID());
    ASSERT_EQ(stored.tasks.size(), 1u);
    EXPECT_EQ(stored.tasks[0].MaxWgt(), 305.0f);
    expectEntryShows(stored.tasks[0]);
    expectResultsShow(stored.tasks[0]);
    expectGridAndCliShow(stored);
}

// A task taken out of the grid after "Calculate Job", then Save: the CLI
// stored is that of the task left, computed by the save and shown.
TEST_F(ShownIsStored, GridRowTakenOutThenSave)
{
    showWindow();
    addTask(A);
    addTask(B);
    press(frmMain::CalculateJobCommand);
    const QString twoTaskCli = w().jobGridPane()->lblCLI->text();
    const QString stliOfB = w().work().grid().text(gridRowOf(B.name), JobGrid::ColSTLI);
    ASSERT_NE(twoTaskCli, stliOfB);

    w().grdJob_Click(gridRowOf(A.name));
    EXPECT_TRUE(w().jobGridPane()->lblCLI->text().isEmpty());
    fillHeader("12/15/2026");
    // Save asks about the task taken out; here the job is saved without it.
    messages.answers = {MsgAnswer::SaveWithout};
    save();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].buttons, MsgButtons::AddBackSaveWithoutCancel);
    messages.messages.clear();
    EXPECT_EQ(w().jobGridPane()->lblCLI->text(), stliOfB);

    const StoredJob stored = ReadBack(store(), w().job().JobID());
    ASSERT_EQ(stored.tasks.size(), 1u);
    EXPECT_EQ(stored.tasks[0].Name(), B.name);
    expectGridAndCliShow(stored);
    // The task taken out is still in the entry row, and still the current
    // task: it goes back into the job as it stands.
    EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::NameBox)->text(), A.name);
    EXPECT_EQ(w().job().Task().Name(), A.name);
    press(frmMain::CalculateTask);
    press(frmMain::AddTaskToJob);
    EXPECT_EQ(w().job().TaskCount(), 2);
    EXPECT_TRUE(messages.messages.empty());
}

// An angle of 40000 does not fit its box: the box is named, nothing of the
// task before looks current, and Add and Save store only what is shown.
TEST_F(ShownIsStored, AngleOutOfRangeThenAddAndSave)
{
    showWindow();
    addTask(A);
    TaskEntry wide = MakeTask("Twisted lift", "25", "35", "3");
    wide.boxes[6].clear();
    enter(wide);
    QTest::keyClicks(w().worksheetPane()->box(WorksheetPane::AngleOriginBox), "40000");
    press(frmMain::CalculateTask);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.startsWith("The Asymmetry Angle, Origin box cannot take \"40000\""))
        << messages.messages[0].prompt.toStdString();
    EXPECT_EQ(QApplication::focusWidget(), w().worksheetPane()->box(WorksheetPane::AngleOriginBox));
    for (QLabel* label : w().worksheetPane()->results())
        EXPECT_TRUE(label->text().isEmpty());
    EXPECT_FALSE(w().button(frmMain::AddTaskToJob)->isEnabled());
    press(frmMain::AddTaskToJob);
    EXPECT_EQ(w().job().TaskCount(), 1);

    press(frmMain::CalculateJobCommand);
    fillHeader("12/15/2026");
    save();
    ASSERT_EQ(messages.messages.size(), 1u);

    const StoredJob stored = ReadBack(store(), w().job().JobID());
    ASSERT_EQ(stored.tasks.size(), 1u);
    EXPECT_EQ(stored.tasks[0].Name(), A.name);
    EXPECT_EQ(stored.tasks[0].AngleOrigin(), 30);
    expectGridAndCliShow(stored);
}

// ----------------------------------------------------------------- Save

TEST_F(ShownIsStored, SaveOfAJobWithNoTaskWritesNothing)
{
    fillHeader("12/15/2026");
    save();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.startsWith("There is nothing to save"));
    EXPECT_EQ(CountRows(path, "Jobs"), 0);

    // Nor does an opened job before its tasks are brought in again.
    addTask(A);
    save();
    ASSERT_EQ(CountRows(path, "Jobs"), 1);
    cmd->menu->mnuViewJobs->trigger();
    cmd->allJobs->tvwJobs_NodeClick(child(root(), 0));
    messages.messages.clear();
    save();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.startsWith("There is nothing to save"));
    EXPECT_EQ(CountRows(path, "Jobs"), 1);
}

// Save computes the CLI it stores when it is not current, as "Calculate
// Job" does (grid sorted, CLI shown); when it is current it is shown again.
TEST_F(ShownIsStored, SaveCalculatesTheJobWhenItsCliIsNotCurrent)
{
    addTask(A);
    addTask(C);  // the larger STLI
    ASSERT_EQ(gridRowOf(C.name), 2);
    fillHeader("12/15/2026");
    save();
    ASSERT_TRUE(messages.messages.empty());
    EXPECT_TRUE(w().CLIIsCurrent());
    EXPECT_EQ(gridRowOf(C.name), 1) << "sorted by STLI";
    expectGridAndCliShow(ReadBack(store(), w().job().JobID()));

    // Current, but blanked by New Task: shown again by the save.
    w().cmdTasks_Click(frmMain::NewTask);
    ASSERT_TRUE(w().jobGridPane()->lblCLI->text().isEmpty());
    save();
    expectGridAndCliShow(ReadBack(store(), w().job().JobID()));
    EXPECT_EQ(CountRows(path, "Jobs"), 2);
}

// When the grid holds figures "Calculate Job" cannot use, its own message
// shows and nothing is saved.
TEST_F(ShownIsStored, SaveStopsWhenTheJobCannotBeCalculated)
{
    addTask(A);
    // Outside the equation (H 30: FIRWL 0) with a huge maximum weight and a
    // frequency beyond the table: its share of the CLI is too large to hold.
    TaskEntry extreme = MakeTask("Out of range", "0", "10000000", "20");
    extreme.boxes[2] = "30";
    addTask(extreme);
    ASSERT_EQ(w().job().TaskCount(), 2);
    fillHeader("12/15/2026");
    save();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].prompt, "There is an error in the data in Job Grid: check your figures.");
    EXPECT_EQ(CountRows(path, "Jobs"), 0);
    EXPECT_FALSE(w().CLIIsCurrent());
}

// After a save the worksheet is as it was: the task picked from the list is
// still the current task, so adding it is not refused as a duplicate of the
// last task saved.
TEST_F(ShownIsStored, SaveLeavesTheWorksheetAsItWas)
{
    addTask(A);
    addTask(B);
    fillHeader("12/15/2026");
    save();
    cmd->menu->mnuFileNewConstruct->trigger();
    list().setCurrentItem(list().findItems(A.name, Qt::MatchExactly).value(0));
    list().lstTasks_Click();
    w().cmdTasks_Click(frmMain::AddTaskToJob);
    list().setCurrentItem(list().findItems(B.name, Qt::MatchExactly).value(0));
    list().lstTasks_Click();
    const QStringList entryBefore = [&] {
        QStringList texts;
        for (QLineEdit* box : w().worksheetPane()->boxes())
            texts << (box ? box->text() : QString());
        return texts << w().worksheetPane()->cboTask->currentText()
                     << w().worksheetPane()->result(WorksheetPane::STLIResult)->text();
    }();
    fillHeader("12/16/2026");

    save();
    ASSERT_TRUE(messages.messages.empty());
    QStringList entryAfter;
    for (QLineEdit* box : w().worksheetPane()->boxes())
        entryAfter << (box ? box->text() : QString());
    entryAfter << w().worksheetPane()->cboTask->currentText()
               << w().worksheetPane()->result(WorksheetPane::STLIResult)->text();
    EXPECT_EQ(entryAfter, entryBefore);
    EXPECT_EQ(w().job().Task().Name(), B.name);
    EXPECT_TRUE(w().button(frmMain::AddTaskToJob)->isEnabled());

    w().cmdTasks_Click(frmMain::AddTaskToJob);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(w().job().TaskCount(), 2);
    EXPECT_EQ(w().work().grid().text(2, JobGrid::ColName), B.name);
}

// ------------------------------------------- new and opened jobs

// After each command that gives the window another job, with a task of the
// old job taken out into the entry row, the counter, the buttons, the grid
// and the CLI are those of the job now held, also when the command fails.
TEST_F(ShownIsStored, CounterButtonsAndCliFollowANewOrOpenedJob)
{
    struct Case {
        std::string command;
        bool brokenOpen;
        std::function<void()> run;
    };
    const auto openFirstJob = [this] {
        cmd->menu->mnuViewJobs->trigger();
        cmd->allJobs->tvwJobs_NodeClick(child(root(), 0));
    };
    const std::vector<Case> cases = {
        {"Create new job", false, [this] { cmd->menu->mnuFileNewCreate->trigger(); }},
        {"Construct from existing tasks", false, [this] { cmd->menu->mnuFileNewConstruct->trigger(); }},
        {"a job node click", false, openFirstJob},
        {"a job node click that fails", true, openFirstJob},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        close();
        ReplaceQuery(path, "qryGetOneJob",
                     c.brokenOpen ? "SELECT * FROM NoSuchTable WHERE ID = :JID"
                                  : "SELECT Department, JobTitle, Analyst, JobDescription, AnalysisDate\n"
                                    "FROM Jobs WHERE ID = :JID");
        open();
        addTask(A);
        addTask(B);
        fillHeader("12/15/2026");
        save();
        w().grdJob_Click(1);
        ASSERT_TRUE(w().button(frmMain::RemoveTask)->isEnabled());
        ASSERT_FALSE(w().work().grid().Enabled());
        w().cmdTasks_Click(frmMain::CalculateJobCommand);
        ASSERT_TRUE(w().CLIIsCurrent());
        messages.messages.clear();
        // A task was taken out since the save: the job is given up on purpose.
        messages.answer = MsgAnswer::Discard;

        c.run();
        ASSERT_EQ(messages.messages.size(), c.brokenOpen ? 2u : 1u);
        EXPECT_EQ(messages.messages[0].prompt, "Save the changes to this job?");
        EXPECT_EQ(w().job().TaskCount(), 0);
        EXPECT_EQ(w().counterLabel()->text(), "There are no tasks in this job.");
        EXPECT_FALSE(w().button(frmMain::CalculateJobCommand)->isEnabled());
        EXPECT_FALSE(w().button(frmMain::RemoveTask)->isEnabled());
        EXPECT_FALSE(w().button(frmMain::AddTaskToJob)->isEnabled());
        EXPECT_TRUE(w().work().grid().Enabled());
        EXPECT_FALSE(w().CLIIsCurrent());
        EXPECT_TRUE(w().work().cli().isZero());
        EXPECT_TRUE(w().jobGridPane()->lblCLI->text().isEmpty());
    }
}

// A job whose Department, Analyst, Job Description or date another SQLite
// tool left empty (Null) opens with those boxes empty; saved again, it asks
// for the date.
TEST_F(ShownIsStored, EmptyHeaderFieldsOpenAsEmptyBoxes)
{
    addTask(A);
    fillHeader("12/15/2026");
    save();
    close();
    Sql(path, "UPDATE Jobs SET Department = NULL, Analyst = NULL, JobDescription = NULL, "
              "AnalysisDate = NULL");
    open();
    cmd->menu->mnuViewJobs->trigger();
    cmd->allJobs->tvwJobs_NodeClick(child(root(), 0));
    EXPECT_TRUE(messages.messages.empty());
    for (int box : {0, 2, 3, 4})
        EXPECT_TRUE(header().txtInfo(box).isEmpty()) << box;
    EXPECT_EQ(header().txtInfo(1), "Palletiser");
    EXPECT_EQ(listNames(), QStringList{A.name});

    list().setCurrentRow(0);
    list().lstTasks_Click();
    w().cmdTasks_Click(frmMain::AddTaskToJob);
    save();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.contains("The Date box is empty.")) << messages.messages[0].prompt.toStdString();
    EXPECT_EQ(CountRows(path, "Jobs"), 1);
}

// A date with seconds, shown by the program and saved unchanged, is stored
// to the same second.
TEST_F(ShownIsStored, ADateShownAndSavedUnchangedKeepsItsSeconds)
{
    addTask(A);
    fillHeader("12/15/2026");
    save();
    close();
    Sql(path, "UPDATE Jobs SET AnalysisDate = '2026-12-15T14:30:15'");
    open();
    cmd->menu->mnuViewJobs->trigger();
    cmd->allJobs->tvwJobs_NodeClick(child(root(), 0));
    EXPECT_EQ(header().txtInfo(3), "12/15/2026 2:30:15 PM");
    list().setCurrentRow(0);
    list().lstTasks_Click();
    w().cmdTasks_Click(frmMain::AddTaskToJob);
    save();
    ASSERT_TRUE(messages.messages.empty());
    EXPECT_EQ(Sql(path, QStringLiteral("SELECT AnalysisDate FROM Jobs WHERE ID = %1").arg(w().job().JobID())),
              "2026-12-15T14:30:15");
}

// A coupling stored in another letter case is shown as stored and computed
// as shown, before and after "Calculate Task", and stored again unchanged.
TEST_F(ShownIsStored, AStoredCouplingIsShownAsStored)
{
    addTask(A);  // Fair, with the hands below 30 in at the origin: CM 0.95
    fillHeader("12/15/2026");
    save();
    close();
    Sql(path, "UPDATE Tasks SET Coupling = 'fair'");
    open();
    cmd->menu->mnuFileNewConstruct->trigger();
    list().setCurrentRow(0);
    list().lstTasks_Click();
    EXPECT_EQ(w().worksheetPane()->cboTask->currentText(), "fair");
    EXPECT_EQ(w().worksheetPane()->result(WorksheetPane::CMResult)->text(), "1");
    w().cmdTasks_Click(frmMain::CalculateTask);
    EXPECT_EQ(w().job().Task().Coupling(), "fair");
    EXPECT_EQ(w().worksheetPane()->result(WorksheetPane::CMResult)->text(), "1");
    w().cmdTasks_Click(frmMain::AddTaskToJob);
    fillHeader("12/15/2026");
    save();
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].prompt.toStdString();
    const StoredJob stored = ReadBack(store(), w().job().JobID());
    ASSERT_EQ(stored.tasks.size(), 1u);
    EXPECT_EQ(stored.tasks[0].Coupling(), "fair");
    expectResultsShow(stored.tasks[0]);

    // Choosing one of the three again computes with it.
    QTest::keyClicks(w().worksheetPane()->cboTask, "f");
    w().cmdTasks_Click(frmMain::CalculateTask);
    EXPECT_EQ(w().worksheetPane()->result(WorksheetPane::CMResult)->text(), "0.95");
}

// ------------------------------------------------------------ task list

// Moving through the task list with the keyboard loads each task as a click
// does.
TEST_F(ShownIsStored, ArrowKeysInTheTaskListLoadTheTask)
{
    addTask(A);
    addTask(B);
    addTask(C);
    fillHeader("12/15/2026");
    save();
    cmd->menu->mnuFileNewConstruct->trigger();
    const QStringList names = listNames();
    ASSERT_EQ(names.size(), 3);
    list().setCurrentRow(0);
    list().lstTasks_Click();
    ASSERT_EQ(w().worksheetPane()->box(WorksheetPane::NameBox)->text(), names[0]);

    const struct {
        Qt::Key key;
        int loaded;  // list row
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2},
                 {Qt::Key_Home, 0}, {Qt::Key_End, 2},  {Qt::Key_Up, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.loaded);
        QTest::keyClick(&list(), step.key);
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::NameBox)->text(), names[step.loaded]);
        EXPECT_EQ(w().job().Task().Name(), names[step.loaded]);
        EXPECT_TRUE(w().button(frmMain::AddTaskToJob)->isEnabled());
    }
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
