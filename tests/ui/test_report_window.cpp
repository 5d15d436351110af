// The job report from the window: File > "&Print..." and "&Export PDF...",
// and the Chart tab beside the job grid.

#include "job_chart_pane.h"
#include "job_header_pane.h"
#include "main_menu.h"
#include "mmain.h"
#include "ole_date.h"
#include "report_commands.h"
#include "worksheet_fixture.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Answers the save dialog with a path (or cancels when it is empty) and
// remembers what it was asked.
class AnsweringDialog : public DatabaseFileDialog {
public:
    // The path given to the next save request; while it is empty, the request counts as cancelled.
    QString answer;
    QString title;
    QString suggested;
    // Counts save requests only, including the cancelled ones.
    int asked = 0;

    QString ShowOpen(const QString&, const QStringList&, const QString&) override
    {
        throw CancelSelectedError();
    }
    // Notes the request before it decides to cancel, so a test can read the suggested name without
    // having a file written.
    QString ShowSave(const QString& t, const QStringList&, const QString& s) override
    {
        ++asked;
        title = t;
        suggested = s;
        if (answer.isEmpty())
            throw CancelSelectedError();
        return answer;
    }
};

// Reads a PDF's text through the pdftotext tool, where "-" sends it to standard output.
// Compatibility normalization turns ligatures into plain letters, and simplified makes each run of
// blanks and line breaks one space, so a phrase is found even if the page wraps it. If the tool
// cannot be started the text is empty, and the searches of the tests fail.
QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}

class ReportWindow : public ::testing::Test, public WorksheetWindow {
protected:
    QTemporaryDir dir;
    AnsweringDialog dialog;
    int previews = 0;
    // Both references are taken from the window, which exists by then: base classes are
    // constructed before the members.
    ReportCommands& reports = *window.commands()->report;
    JobHeaderPane& header = *window.commands()->header;

    ReportWindow()
    {
        reports.setFileDialog(&dialog);
        reports.showPreview = [this](QPrintPreviewDialog&) { ++previews; };
    }

    // Leaves a job of two tasks whose CLI is up to date, because Calculate Job comes after the
    // last task. The colon in the title matters to the export, which has to suggest a file name
    // without it.
    void twoTasksCalculated()
    {
        header.setTxtInfo(JobHeaderPane::JobTitle, QStringLiteral("Bottling: case packing"));
        header.setTxtInfo(JobHeaderPane::Date, QStringLiteral("2026-12-15"));
        addTask(SampleTask(QStringLiteral("Case onto pallet")));
        TaskEntry second = SampleTask(QStringLiteral("Case from belt"));
        // One box differs, so the second task is not a plain copy of the first under another name.
        second.boxes[0] = QStringLiteral("12");
        addTask(second);
        click(frmMain::CalculateJobCommand);
    }
};

TEST_F(ReportWindow, ExportPdfComesRightAfterPrint)
{
    const QList<QAction*> items = window.commands()->menu->mnuFile->actions();
    const qsizetype print = items.indexOf(window.commands()->menu->mnuFilePrint);
    ASSERT_GE(print, 0);
    // value gives a null pointer when Print is the last item, so a missing item is a failed
    // comparison and not an index out of range.
    EXPECT_EQ(items.value(print + 1), reports.mnuFileExportPdf);
    EXPECT_EQ(reports.mnuFileExportPdf->text(), QStringLiteral("&Export PDF..."));
    EXPECT_EQ(reports.mnuFileExportPdf->objectName(), QStringLiteral("mnuFileExportPdf"));
    // Its access key is one no other item of the menu has.
    QStringList keys;
    for (QAction* a : items) {
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        // A caption without "&", or with nothing after it, has no key to add.
        if (amp >= 0 && amp + 1 < a->text().size())
            keys << a->text().mid(amp + 1, 1).toLower();
    }
    EXPECT_EQ(keys.count(QStringLiteral("e")), 1) << keys.join(QLatin1Char(' ')).toStdString();
    // A set drops repeats: keys n, o, s, p, p make a list of 5 but a set of 4, so equal sizes mean
    // that no key is shared.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size())
        << keys.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ReportWindow, AnEmptyJobHasNothingToPrintOrExport)
{
    const struct {
        QAction* item;
        const char* verb;
    } cases[] = {{window.commands()->menu->mnuFilePrint, "print"}, {reports.mnuFileExportPdf, "export"}};
    for (const auto& c : cases) {
        // Cleared on each pass, so the one message counted below belongs to this item.
        messages.messages.clear();
        c.item->trigger();
        ASSERT_EQ(messages.messages.size(), 1u) << c.verb;
        EXPECT_EQ(messages.messages[0].prompt,
                  QStringLiteral("The job has no tasks: there is nothing to %1. Add the job's tasks first.")
                      .arg(QLatin1String(c.verb)));
        EXPECT_EQ(messages.messages[0].title, QStringLiteral("Brennock II"));
        EXPECT_EQ(messages.messages[0].icon, MsgIcon::Information);
    }
    // The refusal comes first: neither the preview nor the save dialog was opened for the empty
    // job.
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(dialog.asked, 0);
}

TEST_F(ReportWindow, ExportPdfWritesTheReportToTheChosenFile)
{
    twoTasksCalculated();
    // With an empty label, the search for "CLI = " and its text would pass without any number in
    // the report.
    ASSERT_FALSE(window.jobGridPane()->lblCLI->text().isEmpty());
    // ".pdf" is added when the name has none.
    dialog.answer = dir.filePath(QStringLiteral("case packing"));
    reports.mnuFileExportPdf->trigger();
    EXPECT_EQ(dialog.title, QStringLiteral("Export PDF"));
    // Only the end is compared, as the folder offered for a first export is not set by this test.
    // The colon of "Bottling: case packing" is gone from the name.
    EXPECT_TRUE(dialog.suggested.endsWith(QStringLiteral("/Bottling case packing.pdf")))
        << dialog.suggested.toStdString();
    const QString pdf = dir.filePath(QStringLiteral("case packing.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PdfText(pdf);
    const QString cli = window.jobGridPane()->lblCLI->text();
    for (const QString& expected : {QStringLiteral("Bottling: case packing"), QStringLiteral("Case onto pallet"),
                                    QStringLiteral("Case from belt"), QStringLiteral("CLI = ") + cli})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    EXPECT_TRUE(messages.messages.empty());

    // The next export offers the folder of the last one.
    dialog.answer.clear();
    // The answer is empty now, so this export is cancelled after the dialog has noted its
    // suggestion.
    reports.mnuFileExportPdf->trigger();
    EXPECT_EQ(dialog.suggested, dir.filePath(QStringLiteral("Bottling case packing.pdf")));
    // The cancelled export left nothing behind; the only file is that of the first one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("case packing.pdf")});
}

TEST_F(ReportWindow, ExportToAFolderThatIsGoneSaysSo)
{
    twoTasksCalculated();
    // The folder "gone" is never created, so the file cannot be opened for writing.
    dialog.answer = dir.filePath(QStringLiteral("gone/report.pdf"));
    reports.mnuFileExportPdf->trigger();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.startsWith(QStringLiteral("The PDF was not written.")));
    EXPECT_TRUE(messages.messages[0].prompt.contains(QStringLiteral("report.pdf")));
    // The failed export neither makes the missing folder nor leaves part of a file.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(ReportWindow, PrintPreviewPaintsTheReportOfTheWindowsJob)
{
    twoTasksCalculated();
    QString painted;
    // This takes the place of the fixture's counting function, so it has to count the preview
    // itself.
    reports.showPreview = [&](QPrintPreviewDialog& preview) {
        ++previews;
        // What the preview asks for, painted into a PDF printer instead.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("preview.pdf")));
        // The preview is never shown, so its request to paint is emitted by hand. The printer is
        // local to this function and is gone before the file is read below, when the PDF is
        // complete.
        emit preview.paintRequested(&printer);
        painted = printer.outputFileName();
    };
    window.commands()->menu->mnuFilePrint->trigger();
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(messages.messages.empty());
    const QString text = PdfText(painted);
    EXPECT_TRUE(text.contains(QStringLiteral("Case onto pallet")));
    EXPECT_TRUE(text.contains(QStringLiteral("CLI = ") + window.jobGridPane()->lblCLI->text()));
    // The date typed in the box, in its four-digit-year form.
    EXPECT_TRUE(text.contains(OleDateToText(DateToOle(QDate(2026, 12, 15)))));
}

TEST_F(ReportWindow, ReportKnowsWhenCalculateJobIsOutOfDate)
{
    twoTasksCalculated();
    EXPECT_EQ(reports.CurrentReport().cliState, CliState::Current);
    // A task added after Calculate Job makes the CLI out of date, and calculating again makes it
    // current. The test asks only for a state other than Current in between.
    addTask(SampleTask(QStringLiteral("Lid onto case")));
    EXPECT_NE(reports.CurrentReport().cliState, CliState::Current);
    // The report never shows the working of other tasks than its own.
    EXPECT_TRUE(reports.CurrentReport().working.empty());
    click(frmMain::CalculateJobCommand);
    EXPECT_EQ(reports.CurrentReport().cliState, CliState::Current);
}

TEST_F(ReportWindow, ChartTabShowsEachTaskAndTheCli)
{
    ASSERT_NE(window.jobTabs(), nullptr);
    // The grid, the chart, then the notes and photos.
    EXPECT_EQ(window.jobTabs()->count(), 3);
    EXPECT_EQ(window.jobTabs()->tabText(1), QStringLiteral("Chart"));
    EXPECT_EQ(window.jobTabs()->tabText(2), QStringLiteral("Notes and Photos"));
    // isVisible is true only for a widget whose window is shown and whose tab is in front, so both
    // steps have to come before the checks.
    window.show();
    window.jobTabs()->setCurrentWidget(window.chartPane());
    EXPECT_EQ(window.chartPane()->layout()->count(), 2);
    EXPECT_TRUE(window.chartPane()->lblEmpty->isVisible());

    twoTasksCalculated();
    // The chart is brought up to date explicitly, so the checks do not depend on when it would
    // redraw by itself.
    window.chartPane()->refresh();
    ASSERT_TRUE(window.chartPane()->chartView->isVisible());
    const auto axes = window.chartPane()->chartView->chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    // The cast relies on the only vertical axis being the one with the names, as in a chart of
    // horizontal bars.
    const QStringList categories = static_cast<QBarCategoryAxis*>(axes[0])->categories();
    ASSERT_EQ(categories.size(), 3);  // the CLI and the two tasks
    EXPECT_TRUE(
        categories.last().startsWith(QStringLiteral("CLI of the job   ") + window.jobGridPane()->lblCLI->text()));

    // Set BRENNOCK_SCREENSHOTS to a folder to look at the tab.
    const QString shots = qEnvironmentVariable("BRENNOCK_SCREENSHOTS");
    if (!shots.isEmpty()) {
        window.resize(1000, 760);
        // Lets the new size reach the layout and the chart before the picture is taken.
        QCoreApplication::processEvents();
        window.grab().save(QDir(shots).filePath(QStringLiteral("chart-tab.png")));
    }
}

}  // namespace
