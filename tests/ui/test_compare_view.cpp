// The Compare view: two jobs chosen in All Jobs side by side, its report
// with "Before and after", and the job guide in What to change.

#include "program_fixture.h"

#include "compare_commands.h"
#include "combined_change.h"
#include "compare_pane.h"
#include "mmain.h"
#include "job_guide.h"
#include "job_risk.h"
#include "report_commands.h"
#include "risk_guide_pane.h"
#include "task_entries.h"
#include "working_job.h"

#include <QItemSelectionModel>
#include <QProcess>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The tasks the tests build their jobs from. A test that needs a variation changes a copy through
// With, so these values stay the same for the others.
const TaskEntries Crate = {"Crate off the van", 35, 40, 20, 10, 12, 40, 0, 30, "2", 1, "Fair", false};
const TaskEntries Rack = {"Crate onto the rack", 18, 25, 12, 45, 12, 40, 0, 30, "1", 1, "Fair", false};
const TaskEntries Sack = {"Sack to the hopper", 28, 33, 16, 30, 12, 40, 0, 30, "1", 1, "Fair", false};

// The entries are taken by value, so the change touches a copy and the shared constant keeps its
// values.
CTask With(TaskEntries e, const std::function<void(TaskEntries&)>& change)
{
    change(e);
    return MakeTask(e);
}

// Stands in for the file dialog so that an export runs without a window. A save gets the path set
// in answer beforehand; an open counts as cancelled, by the exception.
class SaveFileDialog : public DatabaseFileDialog {
public:
    QString answer;
    QString ShowOpen(const QString&, const QStringList&, const QString&) override { throw CancelSelectedError(); }
    QString ShowSave(const QString&, const QStringList&, const QString&) override { return answer; }
};

// Reads a PDF back as text through pdftotext, which has to be on the PATH; "-" sends the text to
// standard output. The spacing is simplified so that a phrase broken over two lines is still
// found. If the tool does not start, the text is empty and the caller's contains checks fail.
QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

class CompareView : public Program {
protected:
    // Stores a job of these tasks as Save would, with the CLI they give.
    int32_t storeJob(const QString& title, const std::vector<CTask>& tasks, const QString& analyst = "R. Quill")
    {
        // The job is calculated before it is saved because SaveJob takes the CLI from the same
        // WorkingJob. The checks are EXPECT, not ASSERT, since ASSERT cannot be used in a function
        // that returns a value.
        WorkingJob work;
        work.job().setJobTitle(title);
        work.job().setDepartment("Warehouse");
        work.job().setAnalyst(analyst);
        work.job().setAnalysisDate(DateToOle(QDate(2026, 3, 2)));
        for (const CTask& t : tasks)
            EXPECT_TRUE(work.addTask(t).added);
        EXPECT_TRUE(work.calculate());
        return store().SaveJob(work.job(), work.cli());
    }

    ComparePane& pane() { return *cmd->comparePane; }

    // Chooses the two jobs in All Jobs and runs "Compare Jobs".
    void compareChosen(int32_t a, int32_t b)
    {
        cmd->job->mnuViewJobs_Click();
        // The later job is passed first on purpose: which job is "before" must not follow from the
        // order of choosing. An ASSERT that fails here leaves only this helper, so callers check
        // the view or the messages themselves.
        cmd->allJobs->selectJobs({b, a});
        ASSERT_TRUE(cmd->allJobs->mnuJobCompare->isEnabled());
        cmd->allJobs->mnuJobCompare->trigger();
    }

    // The task rows of the view: name|status|FILI before|STLI before|FILI after|STLI after,
    // then each changed entry.
    QStringList shownTasks()
    {
        QStringList rows;
        QTreeWidget* list = pane().lstCompareTasks;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            QStringList cells;
            for (int col = 0; col < ComparePane::TaskColumns; ++col)
                cells << item->text(col);
            rows << cells.join('|');
            // A changed entry is a child row with its text in the first column. The two leading
            // spaces keep it apart from a task row and must match those in expectedTasks.
            for (int c = 0; c < item->childCount(); ++c)
                rows << "  " + item->child(c)->text(0);
        }
        return rows;
    }

    // The same rows from the comparison itself.
    static QStringList expectedTasks(const JobComparison& c)
    {
        QStringList rows;
        for (const ComparedTask& t : c.tasks) {
            // The six cells stand in the order of the view's columns, since shownTasks joins its
            // cells by column number. The flag of ComparedIndexText picks FILI when true and STLI
            // when false.
            rows << QStringList{t.name,
                                TaskStatusKey(t.status),
                                ComparedIndexText(t.before, true),
                                ComparedIndexText(t.before, false),
                                ComparedIndexText(t.after, true),
                                ComparedIndexText(t.after, false)}
                        .join('|');
            for (const FieldChange& f : t.fields)
                rows << "  " + FieldChangeText(f);
        }
        return rows;
    }

    // Builds in memory what storeJob saves. Department and date must stay equal to those in
    // storeJob, or the expected comparison would have header differences that the stored jobs do
    // not have.
    static JobContents contents(const QString& title, const std::vector<CTask>& tasks, const QString& analyst)
    {
        JobContents j;
        j.department = "Warehouse";
        j.jobTitle = title;
        j.analyst = analyst;
        j.analysisDate = DateToOle(QDate(2026, 3, 2));
        j.tasks = tasks;
        return j;
    }
};

// One case of the table: the tasks of both jobs, the analyst of the second one, and the status
// expected in each row. The first job is stored with storeJob's default analyst.
struct JobPair {
    const char* what;
    std::vector<CTask> before;
    std::vector<CTask> after;
    const char* analystAfter;
    std::vector<QString> statuses;  // of the rows, in order
};

TEST_F(CompareView, ShowsEachPairAsTheComparisonHasIt)
{
    // The crate of 35 and 40 lb in kilograms: 35 lb is 15.88 kg and 40 lb is 18.14 kg, entered as
    // 15.9 and 18.1. The row is still expected to be "Changed".
    const CTask crateInKg = With(Crate, [](TaskEntries& e) {
        e.lc = 23;
        e.avg = 15.9f;
        e.max = 18.1f;
    });
    const std::vector<JobPair> pairs = {
        {"a task changed", {MakeTask(Crate), MakeTask(Rack)},
         {With(Crate, [](TaskEntries& e) { e.hOrigin = 14; }), MakeTask(Rack)}, "R. Quill", {"Changed", "Same"}},
        {"a task added", {MakeTask(Crate)}, {MakeTask(Crate), MakeTask(Sack)}, "R. Quill", {"Same", "Added"}},
        {"a task removed, the analyst changed", {MakeTask(Crate), MakeTask(Rack), MakeTask(Sack)},
         {MakeTask(Crate), MakeTask(Sack)}, "T. Byrne", {"Same", "Removed", "Same"}},
        {"pounds before, kilograms after", {MakeTask(Crate), MakeTask(Rack)}, {crateInKg, MakeTask(Rack)},
         "R. Quill", {"Changed", "Same"}},
    };
    for (const JobPair& p : pairs) {
        SCOPED_TRACE(p.what);
        // Both jobs have the same title, and those of earlier pairs are still stored, so the job
        // numbers are what tells them apart.
        const int32_t a = storeJob("Goods in", p.before);
        const int32_t b = storeJob("Goods in", p.after, p.analystAfter);
        messages.messages.clear();
        compareChosen(a, b);
        ASSERT_TRUE(messages.messages.empty()) << messages.messages.front().prompt.toStdString();
        ASSERT_EQ(view(), frmMain::CompareView);
        EXPECT_TRUE(cmd->compare->mnuViewCompare->isEnabled());

        // The expected result comes from CompareJobs on jobs that were not stored, so a value lost
        // in saving, loading or showing makes the rows differ.
        const JobComparison expected =
            CompareJobs(contents("Goods in", p.before, "R. Quill"), contents("Goods in", p.after, p.analystAfter));
        EXPECT_EQ(shownTasks(), expectedTasks(expected));
        // The statuses are also checked against the table's own list, because the check above
        // would pass if CompareJobs itself were wrong. With Rack removed from Crate, Rack and
        // Sack, the rows read Same, Removed, Same: a removed task keeps its place.
        QStringList statuses;
        for (int i = 0; i < pane().lstCompareTasks->topLevelItemCount(); ++i)
            statuses << pane().lstCompareTasks->topLevelItem(i)->text(ComparePane::ColStatus);
        EXPECT_EQ(statuses, QStringList(p.statuses.begin(), p.statuses.end()));

        // The one saved first is before.
        EXPECT_EQ(pane().lblCompareJobs->text(),
                  QStringLiteral("Before: job %1 \"Goods in\"\nAfter: job %2 \"Goods in\"").arg(a).arg(b));
        EXPECT_EQ(pane().lblCompareCliBefore->text(),
                  "CLI before: " + expected.before.text + "  " + expected.before.risk.band.name());
        EXPECT_EQ(pane().lblCompareCliAfter->text(),
                  "CLI after: " + expected.after.text + "  " + expected.after.risk.band.name());
        // The difference is optional, so its presence is asserted before its text is compared.
        ASSERT_TRUE(expected.difference.has_value());
        EXPECT_EQ(pane().lblCompareDifference->text(), "Difference: " + expected.differenceText);

        // One side is made a QString so that the texts are compared; two char pointers would be
        // compared by address.
        const bool analystDiffers = QString(p.analystAfter) != "R. Quill";
        // isVisibleTo asks whether the widget would show if the pane did, so the window need not
        // be on screen. Either the list of differences or the line saying there are none is shown,
        // not both.
        EXPECT_EQ(pane().lstCompareHeader->isVisibleTo(&pane()), analystDiffers);
        EXPECT_EQ(pane().lblCompareHeaderSame->isVisibleTo(&pane()), !analystDiffers);
        if (analystDiffers) {
            // Only the analyst differs, so there is one row, with the value before in column 1 and
            // the value after in column 2.
            ASSERT_EQ(pane().lstCompareHeader->topLevelItemCount(), 1);
            const QTreeWidgetItem* row = pane().lstCompareHeader->topLevelItem(0);
            EXPECT_EQ(row->text(1), "R. Quill");
            EXPECT_EQ(row->text(2), "T. Byrne");
        }
    }
}

TEST_F(CompareView, SwapPutsTheOtherJobBefore)
{
    const int32_t a = storeJob("Goods in", {MakeTask(Crate)});
    const int32_t b = storeJob("Goods in", {MakeTask(Crate), MakeTask(Sack)});
    compareChosen(a, b);
    // Row 1 is the sack, which only job b has. It is added while a is before, and removed once the
    // swap puts b there.
    ASSERT_EQ(pane().lstCompareTasks->topLevelItem(1)->text(ComparePane::ColStatus), "Added");
    pane().cmdCompareSwap->click();
    EXPECT_EQ(pane().lstCompareTasks->topLevelItem(1)->text(ComparePane::ColStatus), "Removed");
    EXPECT_TRUE(pane().lblCompareJobs->text().startsWith(QStringLiteral("Before: job %1").arg(b)));
    pane().cmdCompareBack->click();
    EXPECT_EQ(view(), frmMain::AllJobsView);
    // Going back does not drop the comparison: the menu command opens it again without choosing
    // the jobs anew.
    cmd->compare->mnuViewCompare->trigger();
    EXPECT_EQ(view(), frmMain::CompareView);
}

TEST_F(CompareView, CompareJobsWantsExactlyTwoJobs)
{
    const int32_t a = storeJob("Goods in", {MakeTask(Crate)});
    const int32_t b = storeJob("Goods out", {MakeTask(Rack)});
    const int32_t c = storeJob("Returns", {MakeTask(Sack)});
    cmd->job->mnuViewJobs_Click();
    // One job, three jobs and none. Triggering a disabled action does nothing in Qt, so the view
    // has to stay on All Jobs.
    for (const std::vector<int32_t>& chosen : std::vector<std::vector<int32_t>>{{a}, {a, b, c}, {}}) {
        cmd->allJobs->selectJobs(chosen);
        EXPECT_FALSE(cmd->allJobs->mnuJobCompare->isEnabled()) << chosen.size();
        cmd->allJobs->mnuJobCompare->trigger();
        EXPECT_EQ(view(), frmMain::AllJobsView);
    }
    // No comparison has been made yet, so the Compare view has nothing to show and its menu
    // command stays off.
    EXPECT_FALSE(cmd->compare->mnuViewCompare->isEnabled());
}

TEST_F(CompareView, AJobThatCannotBeReadWholeIsNamedAndTheViewStays)
{
    const int32_t a = storeJob("Goods in", {MakeTask(Crate)});
    const int32_t b = storeJob("Broken", {MakeTask(Rack), MakeTask(Sack)});
    cmd->job->mnuViewJobs_Click();
    // The program lets go of the file before it is changed directly through SQLite, and opens it
    // again afterwards.
    close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Takes away the task with the highest number in job b but leaves its JobTasks row, so the job
    // refers to a task that is gone. This relies on SQLite not enforcing foreign keys unless a
    // connection turns them on.
    const QByteArray sql = QStringLiteral("DELETE FROM Tasks WHERE ID = (SELECT max(TaskID) FROM JobTasks WHERE JobID = %1)")
                               .arg(b)
                               .toUtf8();
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    open();
    compareChosen(a, b);
    ASSERT_EQ(messages.messages.size(), 1u);
    // Only the start of the message is compared, up to the job's number and title; the wording
    // after it is free to change.
    EXPECT_TRUE(messages.messages[0].prompt.startsWith(
        QStringLiteral("The jobs could not be compared: the job %1 \"Broken\" cannot be read completely.").arg(b)))
        << messages.messages[0].prompt.toStdString();
    EXPECT_EQ(view(), frmMain::AllJobsView);
    EXPECT_FALSE(cmd->compare->mnuViewCompare->isEnabled());
}

TEST_F(CompareView, ExportPdfWhileComparingWritesTheJobAfterWithBeforeAndAfter)
{
    const int32_t a = storeJob("Goods in", {MakeTask(Crate), MakeTask(Rack)});
    // Against the first job, the crate is changed, the rack removed and the sack added, so the
    // section has a task of each kind to report.
    const int32_t b = storeJob("Goods in, line 2",
                               {With(Crate, [](TaskEntries& e) { e.hOrigin = 12; }), MakeTask(Sack)});
    compareChosen(a, b);
    SaveFileDialog dialog;
    dialog.answer = dir.filePath("compared.pdf");
    cmd->report->setFileDialog(&dialog);
    pane().cmdCompareExport->click();
    ASSERT_TRUE(messages.messages.empty()) << messages.messages.front().prompt.toStdString();
    const QString text = PdfText(dialog.answer);
    EXPECT_TRUE(text.contains("Before and after")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("compared with job %1 \"Goods in\" (before)").arg(a))) << text.toStdString();
    EXPECT_TRUE(text.contains("Goods in, line 2"));
    EXPECT_TRUE(text.contains("Sack to the hopper"));
    EXPECT_TRUE(text.contains("Crate onto the rack"));  // removed, in the section

    // On the worksheet again, the report is the worksheet's job: here none.
    cmd->job->mnuViewWorksheet_Click();
    messages.messages.clear();
    // The same command as before, now from the worksheet: the view on screen decides which job is
    // reported. The message shows that the comparison is not exported from here.
    cmd->report->mnuFileExportPdf->trigger();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.startsWith("The job has no tasks"));
}

TEST_F(CompareView, WhatToChangeShowsTheJobGuideWhileNoTaskIsCalculated)
{
    RiskGuidePane& guide = *w().worksheetPane()->guidePane;
    EXPECT_FALSE(guide.showsJobGuide());  // no tasks: how to get a guide
    addTask(A);
    addTask(C);
    // The results row still shows the task just added, with its guide.
    EXPECT_TRUE(guide.hasGuide());
    EXPECT_FALSE(guide.showsJobGuide());
    // New Task clears the calculated task, so the pane falls back to the guide for the whole job.
    // With no task guide to turn to, the switch button is hidden.
    w().cmdTasks_Click(frmMain::NewTask);
    EXPECT_TRUE(guide.showsJobGuide());
    EXPECT_FALSE(guide.cmdSwitchGuide->isVisibleTo(&guide));

    const std::optional<JobGuide> expected = JobGuideFor(TasksOf(w().job()));
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(guide.lblJobGuideSummary->text(), expected->summary);
    ASSERT_EQ(guide.lstJobGuide->topLevelItemCount(), static_cast<int>(expected->entries.size()));
    for (size_t i = 0; i < expected->entries.size(); ++i) {
        const JobGuideEntry& e = expected->entries[i];
        const QTreeWidgetItem* row = guide.lstJobGuide->topLevelItem(static_cast<int>(i));
        EXPECT_EQ(row->text(RiskGuidePane::ColJobTask), e.task);
        EXPECT_EQ(row->text(RiskGuidePane::ColJobShare), CurrencyToText(e.share));
        // The CLI text is compared only for a task that has changes to propose.
        if (!e.changes.empty()) {
            EXPECT_EQ(row->text(RiskGuidePane::ColJobCli), e.cliText);
        }
    }
    // Under each task its best change; a task picked gives its sentence.
    EXPECT_EQ(guide.lstJobGuide->topLevelItem(0)->child(0)->text(0), ChangesText(expected->entries[0].changes));
    EXPECT_TRUE(guide.lblJobGuideSentence->text().isEmpty());
    // The row picked is the change under the second task, not the task itself, so this also checks
    // that a child row leads to its task's sentence.
    guide.lstJobGuide->setCurrentItem(guide.lstJobGuide->topLevelItem(1)->child(0));
    EXPECT_EQ(guide.lblJobGuideSentence->text(), expected->entries[1].sentence);

    // A task calculated has its own guide; Calculate Job brings the job's
    // forward, and the title row's button turns between the two.
    enter(B);
    w().cmdTasks_Click(frmMain::CalculateTask);
    EXPECT_TRUE(guide.hasGuide());
    EXPECT_FALSE(guide.showsJobGuide());
    w().cmdTasks_Click(frmMain::CalculateJobCommand);
    EXPECT_TRUE(guide.showsJobGuide());
    ASSERT_TRUE(guide.cmdSwitchGuide->isVisibleTo(&guide));
    guide.cmdSwitchGuide->click();
    EXPECT_FALSE(guide.showsJobGuide());
    guide.cmdSwitchGuide->click();
    EXPECT_TRUE(guide.showsJobGuide());

    // The job has unsaved tasks, so the answer to the question about them is set before New is
    // chosen. Without tasks the job guide goes away as well.
    messages.answers = {MsgAnswer::Discard};
    cmd->job->mnuFileNewCreate_Click();
    EXPECT_EQ(w().job().TaskCount(), 0);
    EXPECT_FALSE(guide.showsJobGuide());
}

TEST_F(CompareView, TwoChangesTogetherAreEnteredAsTheGuideProposesThem)
{
    RiskGuidePane& guide = *w().worksheetPane()->guidePane;
    // Kilograms are chosen before the entries are made, so that the weights are read in that unit.
    cmd->job->mnuWeightKg_Click();
    enter({"Closer and slower", {"4", "7", "21", "5", "20", "36", "50", "66", {}, "12", "1.5"}, "Fair", true});
    w().cmdTasks_Click(frmMain::CalculateTask);
    // Each part is tested before the next is used: there may be no guide, no combined change in
    // it, or one that was looked for and not found.
    ASSERT_TRUE(guide.guide() && guide.guide()->combined && guide.guide()->combined->found);
    EXPECT_TRUE(guide.lblCombined->isVisibleTo(&guide));
    EXPECT_EQ(guide.lblCombined->text(), guide.guide()->combined->sentence);
    ASSERT_TRUE(guide.cmdUseCombined->isVisibleTo(&guide));
    // The button only fills in the boxes, here 18 for the horizontal origin and 5 for the
    // frequency. The task has to be calculated again before the results below can be read.
    guide.cmdUseCombined->click();
    EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::HorizOriginBox)->text(), "18");
    EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::FrequencyBox)->text(), "5");
    w().cmdTasks_Click(frmMain::CalculateTask);
    // Both indexes have to come down to 1 or less with the two changes made together. They are
    // read from the results row, so the figures checked are those the user sees.
    EXPECT_LE(TextToCurrency(w().worksheetPane()->result(WorksheetPane::STLIResult)->text()), Currency::fromInteger(1));
    EXPECT_LE(TextToCurrency(w().worksheetPane()->result(WorksheetPane::FILIResult)->text()), Currency::fromInteger(1));
}

}  // namespace
