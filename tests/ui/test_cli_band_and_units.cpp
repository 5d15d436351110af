// The band of a CLI as the window shows it (the CLI box, its tooltip, the
// status bar, the All Jobs tree) for the jobs every view must agree on, and
// the weight unit that a task keeps when it is shown in the entry row.

#include "program_fixture.h"

#include "cli_band_cases.h"
#include "job_grid_pane.h"
#include "job_tree_model.h"
#include "unsaved_work.h"
#include "whole_text.h"
#include "worksheet_pane.h"

#include <QApplication>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

namespace {

class BandAndUnit : public Program {
protected:
    // Enters a task as the analyst would: the unit of its load constant
    // chosen in the Weight menu, every box typed, the coupling picked.
    void enterTask(const CTask& t)
    {
        (t.LC() == 23 ? cmd->menu->mnuWeightKg : cmd->menu->mnuWeightLbs)->trigger();
        WorksheetDriver(w()).enter({t.Name(),
                                    {SingleToText(t.AvgWgt()), SingleToText(t.MaxWgt()),
                                     IntegerToText(t.HorizonOrigin()), IntegerToText(t.VertOrigin()),
                                     IntegerToText(t.HorizonDest()), IntegerToText(t.VertDest()),
                                     IntegerToText(t.AngleOrigin()), IntegerToText(t.AngleDest()), QString(),
                                     CurrencyToText(t.Frequency()), SingleToText(t.Duration())},
                                    t.Coupling(),
                                    t.DestControl()});
    }

    void addTaskOf(const CTask& t)
    {
        enterTask(t);
        w().cmdTasks_Click(frmMain::CalculateTask);
        ASSERT_TRUE(w().button(frmMain::AddTaskToJob)->isEnabled()) << t.Name().toStdString();
        w().cmdTasks_Click(frmMain::AddTaskToJob);
    }

    // The tooltip of the CLI box, around the band's word.
    QString cliBoxTip()
    {
        for (QWidget* p = w().jobGridPane()->lblCLIBand->parentWidget(); p; p = p->parentWidget()) {
            if (!p->toolTip().isEmpty())
                return p->toolTip();
        }
        return {};
    }

    // The job node's tooltip once its job has been judged.
    QString judgedNodeTip(const QModelIndex& node)
    {
        const QModelIndex cli = node.siblingAtColumn(JobTreeModel::ColCLI);
        EXPECT_TRUE(QTest::qWaitFor([&] { return cli.data(Qt::DecorationRole).isValid(); }, 2000));
        return cli.data(Qt::ToolTipRole).toString();
    }
};

}  // namespace

// The CLI box, its tooltip, the status bar after Calculate Job and the job's
// marker in All Jobs all follow the one rule; the CLI shown and stored stays
// what Calculate Job gives.
TEST_F(BandAndUnit, EachCliIsJudgedAlikeWhereverTheWindowShowsIt)
{
    // The tree judges the jobs in sight.
    w().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
    for (const cli_band::Case& c : cli_band::Cases()) {
        SCOPED_TRACE(c.what);
        cmd->job->mnuFileNewCreate_Click();
        for (const CTask& t : cli_band::Tasks(c))
            addTaskOf(t);
        w().cmdTasks_Click(frmMain::CalculateJobCommand);
        EXPECT_EQ(w().jobGridPane()->lblCLI->text(), QString::fromLatin1(c.cli));
        ASSERT_TRUE(w().jobGridPane()->cliBand().has_value());
        const RiskBand band = *w().jobGridPane()->cliBand();
        EXPECT_EQ(band.key(), QString::fromLatin1(c.bandKey));
        EXPECT_EQ(w().jobGridPane()->lblCLIBand->text().simplified(), band.name());
        const QString reason = QString::fromUtf8(c.reason);
        EXPECT_TRUE(w().statusBar()->currentMessage().contains(reason))
            << w().statusBar()->currentMessage().toStdString();
        EXPECT_TRUE(w().statusBar()->currentMessage().startsWith(
            QStringLiteral("CLI %1: %2.").arg(QString::fromLatin1(c.cli), band.name())));
        EXPECT_TRUE(cliBoxTip().contains(reason.toHtmlEscaped())) << cliBoxTip().toStdString();

        fillHeader("12/15/2026");
        header().setTxtInfo(1, QString::fromLatin1(c.what));
        ASSERT_TRUE(cmd->job->mnuFileSave_Click());
        const int32_t id = w().job().JobID();
        cmd->job->mnuViewJobs_Click();
        const QModelIndex node = cmd->allJobs->node(JobNodeKey(id));
        ASSERT_TRUE(node.isValid());
        const QString tip = judgedNodeTip(node);
        EXPECT_TRUE(tip.contains(QStringLiteral("CLI %1: %2.").arg(QString::fromLatin1(c.cli), band.name())))
            << tip.toStdString();
        EXPECT_TRUE(tip.contains(reason.toHtmlEscaped())) << tip.toStdString();
        const std::optional<CLIRisk> judged = cmd->allJobs->model()->jobRisk(id);
        ASSERT_TRUE(judged.has_value());
        EXPECT_EQ(judged->band, band);
        cmd->job->mnuViewWorksheet_Click();
    }
    for (const auto& m : messages.messages)
        ADD_FAILURE() << m.prompt.toStdString();
}

// A task keeps the unit it was entered in: shown in the entry row (taken out
// of the grid, loaded from the task list, or from a job opened whole), it
// brings its load constant into the Weight menu, and Calculate TaskEntry computes
// it as it was stored. Only a choice in the menu changes the unit.
TEST_F(BandAndUnit, AKilogramTaskStaysInKilogramsWhileTheMenuSaysLbs)
{
    cmd->menu->mnuWeightKg->trigger();
    addTask(A);
    addTask(B);
    const CTask stored = *w().job().Tasks().item(1);
    ASSERT_EQ(stored.LC(), 23);
    const QString stli = CurrencyToText(stored.STLI());
    fillHeader("12/15/2026");
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    const int32_t id = w().job().JobID();

    const auto expectKilograms = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_TRUE(cmd->menu->mnuWeightKg->isChecked());
        EXPECT_FALSE(cmd->menu->mnuWeightLbs->isChecked());
        EXPECT_EQ(w().worksheetPane()->lblWeight->text(), QStringLiteral("(Kg.)"));
        EXPECT_EQ(w().loadConstant(), 23);
        w().cmdTasks_Click(frmMain::CalculateTask);
        EXPECT_EQ(w().job().Task().LC(), 23);
        EXPECT_EQ(w().worksheetPane()->result(WorksheetPane::STLIResult)->text(), stli);
    };

    cmd->menu->mnuWeightLbs->trigger();
    w().grdJob_Click(1);
    expectKilograms("a row of the grid");
    w().cmdTasks_Click(frmMain::AddTaskToJob);

    cmd->menu->mnuWeightLbs->trigger();
    cmd->unsaved->MarkClean();
    ASSERT_TRUE(cmd->job->OpenJobWhole(id));
    EXPECT_EQ(w().job().Tasks().item(1)->LC(), 23);
    w().grdJob_Click(1);
    expectKilograms("a row of a job opened whole");

    cmd->menu->mnuWeightLbs->trigger();
    cmd->job->tvwJobs_NodeClick(id);
    ASSERT_GT(list().count(), 0);
    cmd->job->LoadTaskFromList(list().itemData(0));
    expectKilograms("a task from the task list");

    // The menu is the user's to choose: then the task is computed in pounds.
    cmd->menu->mnuWeightLbs->trigger();
    EXPECT_EQ(w().loadConstant(), 51);
    w().cmdTasks_Click(frmMain::CalculateTask);
    EXPECT_EQ(w().job().Task().LC(), 51);
    EXPECT_NE(w().worksheetPane()->result(WorksheetPane::STLIResult)->text(), stli);
}

// A job of pounds and kilograms names each task's unit in the grid; a job of
// one unit shows the names alone.
TEST_F(BandAndUnit, AMixedJobShowsEachTasksUnitInTheGrid)
{
    const QAbstractItemModel* shown = w().jobGridPane()->grdJob->model();
    cmd->menu->mnuWeightKg->trigger();
    addTask(A);
    EXPECT_EQ(shown->index(0, JobGrid::ColName).data().toString(), A.name);
    cmd->menu->mnuWeightLbs->trigger();
    addTask(B);
    EXPECT_EQ(shown->index(0, JobGrid::ColName).data().toString(), A.name + QStringLiteral(" (kg)"));
    EXPECT_EQ(shown->index(1, JobGrid::ColName).data().toString(), B.name + QStringLiteral(" (lb)"));
    EXPECT_EQ(w().work().grid().text(1, JobGrid::ColName), A.name) << "the grid's own text is the name";

    // Taking the only kilogram task out leaves a job of one unit.
    w().grdJob_Click(1);
    EXPECT_EQ(shown->index(0, JobGrid::ColName).data().toString(), B.name);
}
