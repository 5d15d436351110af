// Hand locations in centimetres in the window: the Length menu beside the
// Weight menu, a task entered, calculated, added, saved and opened again in
// its own unit, and saving into a job database of an earlier layout.

#include "window_fixture.h"

#include "catalogue_upgrade.h"
#include "heading_help.h"
#include "job_grid.h"
#include "layout1_files.h"
#include "number_text.h"
#include "stored_jobs.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>

namespace {

// A lift measured in centimetres: each number a whole centimetre, none of
// them a whole number of inches.
const TaskEntry Shelf = {"Shelf to bench", {"8.5", "12", "40", "75", "33", "120", "30", "0", {}, "2", "1"}, "Fair", true};
const TaskEntry Floor = {"Floor to shelf", {"9", "11", "28", "10", "45", "140", "0", "45", {}, "1", "2"}, "Poor", false};

// The task the entry describes, as the calculation takes it in kilograms
// and centimetres.
CTask metric(const TaskEntry& e)
{
    return TaskOf(e, 23, LengthUnit::Centimetres);
}

QStringList resultsOf(const CTask& t)
{
    QStringList values;
    for (const Currency c : {t.HMO(), t.VMO(), t.HMD(), t.VMD(), t.AMO(), t.AMD(), t.FM(), t.DM(), t.CM(),
                             t.FIRWL(), t.STRWL(), t.FILI(), t.STLI()})
        values << CurrencyToText(c);
    return values;
}

QString scalar(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QString value;
    while (st && sqlite3_step(st) == SQLITE_ROW)
        value += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + QLatin1Char(' ');
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value.trimmed();
}

class Centimetres : public WindowOnDatabase {
protected:
    MainMenu& menu() { return *cmd->menu; }
    WorksheetPane& pane() { return *w().worksheetPane(); }
    QStringList shownResults()
    {
        QStringList values;
        for (QLabel* label : pane().results())
            values << label->text();
        return values;
    }
    // The units of the entry row: what the menus mark and the labels say.
    void expectUnits(bool kilograms, LengthUnit unit)
    {
        const bool cm = unit == LengthUnit::Centimetres;
        EXPECT_EQ(menu().mnuWeightKg->isChecked(), kilograms);
        EXPECT_EQ(menu().mnuWeightLbs->isChecked(), !kilograms);
        EXPECT_EQ(menu().mnuUnitsCentimetres->isChecked(), cm);
        EXPECT_EQ(menu().mnuUnitsInches->isChecked(), !cm);
        EXPECT_EQ(menu().mnuUnitsCentimetres->isEnabled(), kilograms);
        EXPECT_EQ(pane().lblLength->text(), cm ? QStringLiteral("(cm)") : QStringLiteral("(in)"));
        EXPECT_EQ(w().lengthUnit(), unit);
        EXPECT_EQ(w().loadConstant(), kilograms ? 23 : 51);
    }
    void metricJob()
    {
        menu().mnuWeightKg->trigger();
        menu().mnuUnitsCentimetres->trigger();
        addTask(Shelf);
        addTask(Floor);
        fillHeader(QStringLiteral("Metric shelves"));
    }
};

}  // namespace

// Centimetres go with kilograms: in pounds the item is off and pounds take
// the hand locations back to inches. The choice shows in the menu, the unit
// label and the tooltips' rules, and the next start takes it up again.
TEST_F(Centimetres, TheLengthMenuGoesWithKilogramsAndIsRemembered)
{
    EXPECT_EQ(menu().mnuUnits->title(), QStringLiteral("&Length"));
    expectUnits(false, LengthUnit::Inches);
    // The Weight menu is as it was.
    EXPECT_EQ(menu().mnuWeight->actions(), (QList<QAction*>{menu().mnuWeightLbs, menu().mnuWeightKg}));
    EXPECT_EQ(menu().mnuUnits->actions(), (QList<QAction*>{menu().mnuUnitsInches, menu().mnuUnitsCentimetres}));

    cmd->job->mnuUnitsCentimetres_Click();  // reached in pounds all the same: nothing changes
    expectUnits(false, LengthUnit::Inches);

    menu().mnuWeightKg->trigger();
    expectUnits(true, LengthUnit::Inches);
    menu().mnuUnitsCentimetres->trigger();
    expectUnits(true, LengthUnit::Centimetres);
    EXPECT_EQ(settings->lengthUnit(), LengthUnit::Centimetres);
    const QLineEdit* hOrigin = pane().box(WorksheetPane::HorizOriginBox);
    EXPECT_EQ(hOrigin->accessibleDescription(), HelpFor(QStringLiteral("HOrigin"), LengthUnit::Centimetres).plain());
    EXPECT_TRUE(hOrigin->accessibleDescription().contains(QStringLiteral("25 ÷ H from 26 to 63 cm; 0 beyond 63 cm")))
        << hOrigin->accessibleDescription().toStdString();
    EXPECT_TRUE(pane().lblLength->toolTip().contains(QStringLiteral("centimetres")));

    // The next start in the same units.
    makeWindow();
    expectUnits(true, LengthUnit::Centimetres);

    menu().mnuWeightLbs->trigger();
    expectUnits(false, LengthUnit::Inches);
    EXPECT_EQ(settings->lengthUnit(), LengthUnit::Inches);
    EXPECT_TRUE(pane().box(WorksheetPane::HorizOriginBox)
                    ->accessibleDescription()
                    .contains(QStringLiteral("10 ÷ H from 11 to 25 in; 0 beyond 25 in")));
    makeWindow();
    expectUnits(false, LengthUnit::Inches);
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('\n').toStdString();
}

// A task entered in centimetres is calculated by the metric form, added,
// saved with its unit, and opened again (whole in the worksheet, or from the
// task list) with every value the same, whatever the menus said meanwhile.
TEST_F(Centimetres, ATaskInCentimetresComesBackWithEveryValueTheSame)
{
    menu().mnuWeightKg->trigger();
    menu().mnuUnitsCentimetres->trigger();
    enter(Shelf);
    w().cmdTasks_Click(frmMain::CalculateTask);
    const QStringList expected = resultsOf(metric(Shelf));
    EXPECT_EQ(shownResults(), expected);
    // The same numbers in inches give other results.
    CTask inches = metric(Shelf);
    inches.setLengthUnit(LengthUnit::Inches);
    EXPECT_NE(resultsOf(inches), expected);
    w().cmdTasks_Click(frmMain::AddTaskToJob);
    addTask(Floor);
    fillHeader(QStringLiteral("Metric shelves"));
    w().cmdTasks_Click(frmMain::CalculateJobCommand);
    const Currency cli = w().work().cli();
    ASSERT_TRUE(cmd->job->mnuFileSave_Click()) << prompts().join('\n').toStdString();
    const int32_t id = w().job().JobID();
    EXPECT_EQ(scalar(path, "SELECT LengthUnit FROM Tasks ORDER BY ID"), QStringLiteral("cm cm"));

    const auto expectShelf = [&](const char* how) {
        SCOPED_TRACE(how);
        expectUnits(true, LengthUnit::Centimetres);
        EXPECT_EQ(pane().box(WorksheetPane::HorizOriginBox)->text(), QStringLiteral("40"));
        EXPECT_EQ(shownResults(), expected);
        w().cmdTasks_Click(frmMain::CalculateTask);
        EXPECT_EQ(w().job().Task().lengthUnit(), LengthUnit::Centimetres);
        EXPECT_EQ(shownResults(), expected);
    };

    // Opened whole, in a window whose menus say pounds and inches.
    menu().mnuWeightLbs->trigger();
    cmd->unsaved->MarkClean();
    ASSERT_TRUE(cmd->job->OpenJobWhole(id)) << prompts().join('\n').toStdString();
    EXPECT_EQ(w().work().cli(), cli);
    const QAbstractItemModel* grid = w().jobGridPane()->grdJob->model();
    int row = 0;
    while (row < 2 && w().work().grid().text(row + 1, JobGrid::ColName) != Shelf.name)
        ++row;
    ASSERT_LT(row, 2);
    EXPECT_TRUE(grid->index(row, JobGrid::ColVert).data().toString().endsWith(QStringLiteral(" cm")));
    w().grdJob_Click(row + 1);
    expectShelf("a row of the job opened whole");
    w().cmdTasks_Click(frmMain::AddTaskToJob);

    // From the task list of the job.
    menu().mnuWeightLbs->trigger();
    cmd->unsaved->MarkClean();
    cmd->job->tvwJobs_NodeClick(id);
    ASSERT_EQ(header().lstTasks->count(), 2);
    int listed = 0;
    while (listed < 2 && header().lstTasks->item(listed)->text() != Shelf.name)
        ++listed;
    ASSERT_LT(listed, 2);
    // The list's STLI, and the one the All Jobs view reads, are those of the
    // metric form too.
    EXPECT_TRUE(header().lstTasks->item(listed)->data(TaskList::DetailRole).toString().contains(
        QStringLiteral("STLI ") + expected[WorksheetPane::STLIResult]))
        << header().lstTasks->item(listed)->data(TaskList::DetailRole).toString().toStdString();
    const std::vector<std::optional<TaskRisk>> risks = store().TaskRisks({header().lstTasks->itemData(listed)});
    ASSERT_TRUE(risks.at(0).has_value());
    EXPECT_EQ(CurrencyToText(risks[0]->stli), expected[WorksheetPane::STLIResult]);
    cmd->job->LoadTaskFromList(header().lstTasks->itemData(listed));
    expectShelf("a task from the task list");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('\n').toStdString();
}

// Saving centimetres into a file of the first layout asks first: No saves
// nothing and changes nothing; Yes upgrades the file and saves the job.
TEST_F(Centimetres, SavingIntoAnOlderFileAsksToUpgradeItFirst)
{
    const QString old = file("old.bjd");
    MakeLayout1File(old);
    makeWindow(OpenJobDatabaseFile(old, settings.get()));
    ASSERT_EQ(w().database()->db()->layout(), 1);
    metricJob();
    const QString jobs = scalar(old, "SELECT count(*) FROM Jobs");

    messages.answers = {MsgAnswer::No};
    EXPECT_FALSE(cmd->job->mnuFileSave_Click());
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts()[0].startsWith(QStringLiteral("This job has tasks in centimetres, and the job database %1 "
                                                       "cannot store them yet: it was made by an earlier version "
                                                       "of Brennock II (layout 1)")
                                            .arg(old)))
        << prompts()[0].toStdString();
    EXPECT_TRUE(prompts()[0].contains(
        QStringLiteral("Upgrade the job database to layout %1 now and save the job?").arg(NewestLayout)));
    EXPECT_EQ(messages.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(w().statusBar()->currentMessage(), QStringLiteral("The job was not saved."));
    EXPECT_EQ(scalar(old, "SELECT count(*) FROM Jobs"), jobs);
    EXPECT_EQ(scalar(old, "PRAGMA user_version"), QStringLiteral("1"));
    EXPECT_TRUE(cmd->unsaved->HasChanges());

    messages.answers = {MsgAnswer::Yes};
    ASSERT_TRUE(cmd->job->mnuFileSave_Click()) << prompts().join('\n').toStdString();
    EXPECT_EQ(prompts().size(), 2);
    EXPECT_EQ(scalar(old, "PRAGMA user_version"), QString::number(NewestLayout));
    EXPECT_EQ(w().database()->db()->layout(), NewestLayout);
    const StoredJob stored = store().ReadJob(w().job().JobID());
    ASSERT_EQ(stored.tasks.size(), 2u);
    EXPECT_EQ(stored.tasks[0].lengthUnit(), LengthUnit::Centimetres);
    EXPECT_EQ(CheckJobDatabase(old), QStringList());

    // An inch job into an older file saves as ever, and asks nothing.
    const QString other = file("other.bjd");
    MakeLayout1File(other);
    makeWindow(OpenJobDatabaseFile(other, settings.get()));
    menu().mnuWeightLbs->trigger();
    addTask(MakeTask("Lift carton", "22", "2"));
    fillHeader();
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    EXPECT_EQ(prompts().size(), 2);
    EXPECT_EQ(scalar(other, "PRAGMA user_version"), QStringLiteral("1"));
}

// The tooltips of the headings give the rules of the task's own form of the
// equation, with its numbers; the headings without lengths are the same in
// both.
TEST(CentimetreHelp, TheTooltipsGiveTheRulesOfTheTasksUnit)
{
    const struct {
        const char* key;
        const char* inches;
        const char* centimetres;
    } cases[] = {
        {"HMO", "1 up to H = 10 in; 10 ÷ H from 11 to 25 in; 0 beyond 25 in.",
         "1 up to H = 25 cm; 25 ÷ H from 26 to 63 cm; 0 beyond 63 cm."},
        {"VMO", "1 − 0.0075 × |V − 30| up to V = 70 in; 0 above.",
         "1 − 0.003 × |V − 75| up to V = 175 cm; 0 above."},
        {"DM", "D = |V at destination − V at origin|: 1 below 10 in; 0.82 + 1.8 ÷ D from 10 in.",
         "D = |V at destination − V at origin|: 1 below 25 cm; 0.82 + 4.5 ÷ D from 25 cm to 175 cm; 0 "
         "beyond 175 cm."},
        {"Coupling", "Fair gives 0.95 with the hands below 30 in and 1 at 30 in or above.",
         "Fair gives 0.95 with the hands below 75 cm and 1 at 75 cm or above."},
        {"FM", "whether V at the origin is below 30 in;", "whether V at the origin is below 75 cm;"},
        {"Frequency", "whether V at the origin is below 30 in;", "whether V at the origin is below 75 cm;"},
        {"HDest", "HMD = 1 up to H = 10 in;", "HMD = 1 up to H = 25 cm;"},
        {"VDest", "VMD = 1 − 0.0075 × |V − 30| up to V = 70 in;", "VMD = 1 − 0.003 × |V − 75| up to V = 175 cm;"},
    };
    for (const auto& c : cases) {
        const QString key = QLatin1String(c.key);
        EXPECT_TRUE(HelpFor(key, LengthUnit::Inches).rule.contains(QString::fromUtf8(c.inches)))
            << c.key << ": " << HelpFor(key, LengthUnit::Inches).rule.toStdString();
        EXPECT_TRUE(HelpFor(key, LengthUnit::Centimetres).rule.contains(QString::fromUtf8(c.centimetres)))
            << c.key << ": " << HelpFor(key, LengthUnit::Centimetres).rule.toStdString();
        EXPECT_EQ(HelpFor(key).rule, HelpFor(key, LengthUnit::Inches).rule);
    }
    EXPECT_EQ(HelpFor(QStringLiteral("HOrigin"), LengthUnit::Centimetres).unit, QStringLiteral("centimetres"));
    for (const char* key : {"AMO", "STLI", "Duration", "CLI"})
        EXPECT_EQ(HelpFor(QLatin1String(key), LengthUnit::Centimetres).toolTip(), HelpFor(QLatin1String(key)).toolTip())
            << key;
}
