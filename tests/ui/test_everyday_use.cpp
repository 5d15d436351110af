// The window in everyday use: the Date box read and shown back as the user
// leaves it, whatever the locale; the worksheet's keys; the PDF's name.

#include "window_fixture.h"

#include "all_jobs_pane.h"
#include "edit_commands.h"
#include "export_file_dialog.h"
#include "job.h"
#include "job_tree_model.h"
#include "jobs_workbook.h"
#include "report_commands.h"
#include "spreadsheet_export.h"
#include "stored_jobs.h"
#include "stored_query.h"
#include "number_text.h"
#include "ole_date.h"
#include "worksheet_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QStatusBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

namespace {

class EverydayUse : public WindowOnDatabase {
protected:
    // Starts the window afresh in `locale`, as a program started under that
    // LANG would show it.
    void useLocale(const QLocale& locale)
    {
        window.reset();
        QLocale::setDefault(locale);
        makeWindow();
    }

    QLineEdit* dateBox() { return qobject_cast<QLineEdit*>(header().txtInfoBox(JobHeaderPane::Date)); }

    // Types into the Date box and leaves it with Return, as a user would.
    QString typeDate(const QString& text)
    {
        QLineEdit* box = dateBox();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
        EXPECT_TRUE(header().lblDateRead->text().isEmpty()) << "nothing is said while typing";
        QTest::keyClick(box, Qt::Key_Return);
        return header().lblDateRead->text();
    }
};

// Under LANG=C.UTF-8 the program's locale is C, which shows dates as
// "16 Dec 2026"; the forms the user guide shows are read there as in any
// other locale, when the box is left, and saved as read.
TEST_F(EverydayUse, TheDateBoxReadsTheGuidesFormsWhenItIsLeft)
{
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        useLocale(locale);
        SCOPED_TRACE(locale.name().toStdString());
        const QString full = OleDateToFullText(DateToOle(QDate(2026, 12, 16)), locale);
        for (const char* text : {"12/16/2026", "2026-12-16", "16.12.2026", "16 Dec 2026"})
            EXPECT_EQ(typeDate(QString::fromLatin1(text)), full) << text;

        // Saved as read.
        typeDate(QStringLiteral("12/16/2026"));
        addTask(MakeTask("Lift carton", "22", "2"));
        ASSERT_TRUE(cmd->job->mnuFileSave_Click()) << prompts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(OleToDate(w().job().AnalysisDate()), QDate(2026, 12, 16));
        cmd->job->mnuFileNewCreate_Click();
    }
}

TEST_F(EverydayUse, AnAmbiguousDateIsShownBackInFull)
{
    const struct {
        QLocale locale;
        const char* shown;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "4 Mar 2026"},
                 {QLocale(QLocale::German, QLocale::Germany), "3 Apr. 2026"},
                 {QLocale::c(), "3 Apr 2026"}};
    for (const auto& c : cases) {
        useLocale(c.locale);
        EXPECT_EQ(typeDate(QStringLiteral("3/4/2026")), QString::fromUtf8(c.shown))
            << c.locale.name().toStdString();
    }
}

// A text that is no date is said so as the box is left, with the forms to
// use in the tooltip; Save still refuses it with its message.
TEST_F(EverydayUse, ADateThatIsNoDateIsSaidSoWhenTheBoxIsLeft)
{
    EXPECT_EQ(typeDate(QStringLiteral("16/16/2026")), QStringLiteral("Not a date"));
    EXPECT_TRUE(header().lblDateRead->accessibleDescription().startsWith(
        QStringLiteral("\"16/16/2026\" is not a date. Type the date of the analysis, for example ")))
        << header().lblDateRead->accessibleDescription().toStdString();
    // What was typed is shown as it stands, never as markup.
    typeDate(QStringLiteral("<b>soon</b>"));
    EXPECT_TRUE(header().lblDateRead->toolTip().contains(QStringLiteral("&lt;b&gt;soon&lt;/b&gt;")))
        << header().lblDateRead->toolTip().toStdString();
    EXPECT_TRUE(messages.messages.empty()) << "no message while typing";

    // An emptied box says nothing; the program's own dates are shown in full.
    EXPECT_EQ(typeDate(QString()), QString());
    header().setTxtInfo(JobHeaderPane::Date, QStringLiteral("12/15/2026"));
    EXPECT_EQ(header().lblDateRead->text(), QStringLiteral("15 Dec 2026"));
    header().ClearJobInfo();
    EXPECT_EQ(header().lblDateRead->text(), QString());
}

// Add Task to Job, Remove Task and Calculate Job have keys of their own,
// named in their tooltips, that work from anywhere in the worksheet.
TEST_F(EverydayUse, TheWorksheetButtonsHaveKeysNamedInTheirTooltips)
{
    const struct {
        frmMain::Command button;
        QKeyCombination key;
    } keys[] = {{frmMain::AddTaskToJob, Qt::ALT | Qt::Key_A},
                {frmMain::RemoveTask, Qt::ALT | Qt::Key_R},
                {frmMain::CalculateJobCommand, Qt::ALT | Qt::Key_J}};
    for (const auto& k : keys) {
        QPushButton* button = w().button(k.button);
        EXPECT_TRUE(button->toolTip().endsWith(
            QStringLiteral("(%1).").arg(QKeySequence(k.key).toString(QKeySequence::NativeText))))
            << button->toolTip().toStdString();
    }
    EXPECT_TRUE(w().button(frmMain::CalculateTask)->toolTip().contains(QStringLiteral("Enter")));

    w().show();
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    enter(MakeTask("Lift carton", "22", "2"));
    w().worksheetPane()->box(WorksheetPane::AvgWeightBox)->setFocus();
    QTest::keyClick(w().worksheetPane()->box(WorksheetPane::AvgWeightBox), Qt::Key_Return);  // Calculate Task
    ASSERT_TRUE(w().button(frmMain::AddTaskToJob)->isEnabled()) << prompts().join(QLatin1Char('\n')).toStdString();
    QTest::keyClick(w().worksheetPane()->box(WorksheetPane::AvgWeightBox), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(w().job().TaskCount(), 1);
    QTest::keyClick(w().worksheetPane()->box(WorksheetPane::AvgWeightBox), Qt::Key_J, Qt::AltModifier);
    EXPECT_FALSE(w().jobGridPane()->lblCLI->text().isEmpty());
    w().grdJob_Click(1);
    QTest::keyClick(w().worksheetPane()->box(WorksheetPane::AvgWeightBox), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(w().job().TaskCount(), 0);
    EXPECT_TRUE(w().worksheetPane()->box(WorksheetPane::NameBox)->text().isEmpty()) << "the task taken out was dropped";
    EXPECT_TRUE(messages.messages.empty()) << prompts().join(QLatin1Char('\n')).toStdString();
}

// F5 reads All Jobs again and stays on the job it was on.
TEST_F(EverydayUse, F5ReadsAllJobsAgain)
{
    unsavedJob();
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    w().show();
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    QTest::keyClick(&w(), Qt::Key_F5);
    ASSERT_EQ(w().currentView(), frmMain::AllJobsView);
    EXPECT_EQ(cmd->allJobs->model()->jobCount(), 1);
    cmd->allJobs->showJob(1);

    // Another program saves a job meanwhile.
    {
        CJob other;
        other.setJobTitle(QStringLiteral("Saved elsewhere"));
        other.setAnalysisDate(DateToOle(QDate(2026, 12, 16)));
        CTask task;
        task.setName(QStringLiteral("Lift"));
        task.setLC(51);
        task.setCoupling(QStringLiteral("Good"));
        other.Task() = task;
        other.AddTask();
        store().SaveJob(other, Currency());
    }
    QTest::keyClick(cmd->allJobs->tvwJobs, Qt::Key_F5);
    EXPECT_EQ(cmd->allJobs->model()->jobCount(), 2);
    EXPECT_EQ(cmd->allJobs->currentJob(), 1);
}

// Export PDF's dialog adds ".pdf" to a name typed without it, not the job
// database's extension.
TEST_F(EverydayUse, ThePdfDialogAddsPdfToABareName)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ConfigureExportDialog(dialog, QStringLiteral("Export PDF"), {QStringLiteral("PDF files (*.pdf)")},
                          QStringLiteral("pdf"), file("Job report.pdf"));
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("pdf"));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite)) << "a PDF there is replaced only when asked";
    dialog.selectFile(QStringLiteral("report"));
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(dialog.selectedFiles()[0]).fileName(), QStringLiteral("report.pdf"));
}

// The task list says what it holds, and its entries of one name differ by
// what they are: their values and STLI, and in a list of every stored task
// the job they come from.
TEST_F(EverydayUse, TheTaskListHasAHeadingAndTellsTasksOfOneNameApart)
{
    TaskList& list = *header().lstTasks;
    EXPECT_EQ(header().lblTasks->text(), QStringLiteral("Stored tasks"));
    // One job saved, then saved as a new job: its tasks are stored twice,
    // under two job numbers.
    unsavedJob();
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    ASSERT_TRUE(cmd->job->mnuFileSaveAsNew_Click());

    cmd->job->mnuFileNewConstruct_Click();
    EXPECT_EQ(header().lblTasks->text(), QStringLiteral("All stored tasks"));
    ASSERT_EQ(list.count(), 4);
    QStringList names, details;
    for (int row = 0; row < list.count(); ++row) {
        names << list.item(row)->text();
        details << list.item(row)->data(TaskList::DetailRole).toString();
    }
    EXPECT_EQ(names, QStringList({"Lift carton", "Lift carton", "Stack tray", "Stack tray"}));
    EXPECT_EQ(details[0].left(19), QStringLiteral("job 1 Palletiser \u00b7 "));
    EXPECT_EQ(details[1].left(19), QStringLiteral("job 2 Palletiser \u00b7 "));
    EXPECT_TRUE(details[0].endsWith(QStringLiteral("22/30 lb \u00b7 2 lifts/min \u00b7 STLI 0.8816 Low")))
        << details[0].toStdString();
    EXPECT_TRUE(list.item(0)->toolTip().contains(QStringLiteral("job 1 Palletiser")));

    // The list of one job's tasks names the job in its heading instead.
    cmd->job->mnuViewJobs_Click();
    cmd->job->tvwJobs_NodeClick(2);
    EXPECT_EQ(header().lblTasks->text(), QStringLiteral("Tasks of job 2: Palletiser"));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1)->data(TaskList::DetailRole).toString(),
              QStringLiteral("15.5/30 lb \u00b7 4.5 lifts/min \u00b7 STLI 0.8695 Low"));
    cmd->job->mnuFileNewCreate_Click();
    EXPECT_EQ(header().lblTasks->text(), QStringLiteral("Stored tasks"));
}

// A German spreadsheet reads "1,5" as a number and "1.5" as a date: what is
// copied from the grid and the results row carries the locale's decimal
// separator, and what such a spreadsheet copies is read in every number box.
TEST_F(EverydayUse, CopyAndPasteSpeakTheLocalesDecimalSeparator)
{
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::French, QLocale::France),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        useLocale(locale);
        const QString point = locale.decimalPoint();
        addTask(MakeTask("=SUM(A1)", "15.5", "4.5"));
        w().cmdTasks_Click(frmMain::CalculateJobCommand);
        const QStringList rows = JobGridCopyText(w()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(rows.size(), 2);
        const QStringList cells = rows[1].split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 9);
        EXPECT_EQ(cells[0], QStringLiteral("'=SUM(A1)")) << "still no formula";
        EXPECT_EQ(cells[3], QStringLiteral("4") + point + QStringLiteral("5"));  // Freq
        EXPECT_EQ(cells[4], QStringLiteral("1") + point + QStringLiteral("5"));  // Dur
        EXPECT_EQ(cells[2], w().work().grid().text(1, JobGrid::ColSTLI).replace(QLatin1Char('.'), point));
        for (const QString& cell : cells.mid(1))
            EXPECT_TRUE(point == QLatin1String(".") || !cell.contains(QLatin1Char('.'))) << cell.toStdString();

        const QStringList results = TaskResultsText(*w().resultsTask(), locale).split(QLatin1Char('\n'));
        EXPECT_EQ(results[1].split(QLatin1Char('\t')).last(),
                  CurrencyToText(w().resultsTask()->STLI()).replace(QLatin1Char('.'), point));
    }

    useLocale(QLocale(QLocale::German, QLocale::Germany));
    for (QLineEdit* box : w().worksheetPane()->boxes()) {
        if (!box || box == w().worksheetPane()->box(WorksheetPane::NameBox))
            continue;
        SCOPED_TRACE(box->objectName().toStdString());
        box->clear();
        QApplication::clipboard()->setText(QStringLiteral("1,5"));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), QStringLiteral("1.5"));
    }
    EXPECT_TRUE(messages.messages.empty()) << prompts().join(QLatin1Char('\n')).toStdString();
}

// File > Export Jobs to Spreadsheet... writes every job of the job database
// to the workbook chosen (.xlsx added to a bare name) and says so; stopped
// half-way, it leaves no file.
TEST_F(EverydayUse, TheJobsGoToASpreadsheetWorkbook)
{
    unsavedJob();
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    QAction* item = w().findChild<QAction*>(QStringLiteral("mnuFileExportSpreadsheet"));
    ASSERT_NE(item, nullptr);
    const QList<QAction*> fileMenu = cmd->menu->mnuFile->actions();
    EXPECT_EQ(fileMenu.indexOf(item), fileMenu.indexOf(w().commands()->report->mnuFileExportPdf) + 1);

    cmd->database->spreadsheet->setFileDialog(&dialog);
    dialog.answers = {file("all jobs")};
    item->trigger();
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(dialog.asked[0].title, QStringLiteral("Export Jobs to Spreadsheet"));
    EXPECT_TRUE(dialog.asked[0].initialFile.endsWith(QStringLiteral("/a.xlsx"))) << dialog.asked[0].initialFile.toStdString();
    QFile book(file("all jobs.xlsx"));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_EQ(book.read(2), QByteArray("PK")) << "a zip package, as an .xlsx file is";
    EXPECT_EQ(w().statusBar()->currentMessage(),
              QStringLiteral("1 jobs with 2 tasks written to %1.").arg(QDir::toNativeSeparators(file("all jobs.xlsx"))));
    EXPECT_TRUE(messages.messages.empty()) << prompts().join(QLatin1Char('\n')).toStdString();

    // Cancel (the progress dialog's) stops the export, and nothing is left.
    JobStore jobs = store();
    const std::unique_ptr<JobsWorkbook> stopped = ExportJobsWorkbook(
        jobs, file("stopped.xlsx"), [](const LeftOutRecord&) {}, [](int) { return false; });
    EXPECT_EQ(stopped, nullptr);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*stopped*")}, QDir::Files | QDir::Hidden), QStringList());

    // A folder that is not there is named in a message; nothing is written.
    dialog.answers = {file("gone/jobs.xlsx")};
    item->trigger();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.startsWith(QStringLiteral("The workbook was not written.")))
        << messages.messages[0].prompt.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file("gone")));
}

}  // namespace
