// Takes the screenshots of the user guide: the worksheet with a job of four
// tasks in three risk bands and the guide "What to change" beside it, the
// grid\'s CLI working, the Chart tab, All Jobs in its columns, and a CLI
// outside the equation\'s range with its reason. Run by
// scripts/screenshots.sh under Xvfb; writes PNG files into the folder given
// (with --checks also the window at its smallest and at its former size, and
// every place that must fit the screen or keep its labels whole: an
// out-of-range task, the chart with 1 to 24 tasks, the Date box, the task
// list, All Jobs sorted, the user guide). With BRENNOCK_DARK set the window
// is shown in a dark palette.

#include "all_jobs_pane.h"
#include "compare_commands.h"
#include "report_document.h"
#include "notes_pane.h"

#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include "job_tree_model.h"
#include "database.h"
#include "test_session.h"
#include "job_database.h"
#include "job_grid_pane.h"
#include "job_header_pane.h"
#include "main_menu.h"
#include "main_window.h"
#include "message_sink.h"
#include "risk_guide_pane.h"
#include "unsaved_work.h"
#include "worksheet_pane.h"
#include "job_chart_pane.h"
#include "user_guide.h"

#include <QChartView>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QStyleFactory>
#include <QMenu>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>

#include <array>
#include <cstdio>
#include <memory>

namespace {

struct Task {
    const char* name;
    // Boxes 0..7, 9, 10 (8 unused).
    std::array<const char*, 11> boxes;
    const char* coupling;
};

// One task of high risk, two of little, and last the one of increased risk
// that stays in the entry row with its guide.
const Task Tasks[] = {
    {"Unload trailer floor", {"40", "48", "20", "6", "14", "40", "45", "30", "", "3", "1.5"}, "Poor"},
    {"Stack tray", {"15.5", "18", "10", "30", "14", "45", "0", "45", "", "1.5", "1.5"}, "Fair"},
    {"Lift carton", {"22", "30", "12", "28", "16", "50", "15", "60", "", "2", "1.5"}, "Fair"},
    {"Load pallet", {"30", "41", "16", "20", "18", "30", "30", "30", "", "1", "1.5"}, "Fair"},
};

void Enter(frmMain& w, const Task& t)
{
    WorksheetPane& pane = *w.worksheetPane();
    pane.box(WorksheetPane::NameBox)->setText(QString::fromUtf8(t.name));
    for (const WorksheetPane::Box box : WorksheetPane::Boxes) {
        if (box != WorksheetPane::NameBox)
            pane.box(box)->setText(QString::fromUtf8(t.boxes[box]));
    }
    pane.cboTask->setCurrentIndex(pane.cboTask->findText(QString::fromUtf8(t.coupling)));
}

void Add(frmMain& w, const Task& t)
{
    Enter(w, t);
    w.cmdTasks_Click(frmMain::CalculateTask);
    w.cmdTasks_Click(frmMain::AddTaskToJob);
}

bool Shoot(QWidget& widget, const QString& path)
{
    QApplication::processEvents();
    QTest::qWait(200);
    const bool saved = widget.grab().save(path);
    std::fprintf(stderr, "%s %s (%dx%d)\n", saved ? "wrote" : "could not write", qPrintable(path),
                 widget.width(), widget.height());
    return saved;
}

// Whether a top-level window fits the screen it is on; said on standard
// error with both sizes.
void ReportFit(const QWidget& window, const char* what)
{
    const QRect screen = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    const bool fits = screen.contains(frame);
    std::fprintf(stderr, "%s: %s %dx%d at %d,%d on a screen of %dx%d\n", what,
                 fits ? "fits" : "DOES NOT FIT", frame.width(), frame.height(), frame.x(), frame.y(),
                 screen.width(), screen.height());
}

void Header(MainMenuCommands& cmd, const char* title, const char* date, const char* description)
{
    cmd.header->setTxtInfo(0, QStringLiteral("Shipping"));
    cmd.header->setTxtInfo(1, QString::fromUtf8(title));
    cmd.header->setTxtInfo(2, QStringLiteral("R. Quill"));
    cmd.header->setTxtInfo(3, QString::fromUtf8(date));
    cmd.header->setTxtInfo(4, QString::fromUtf8(description));
}

// Every place the window may outgrow the screen or cut a text, each in a
// window as it opens on the job database `path`: at the screen size and the
// scale of the run.
bool Checks(const QDir& out, const QString& path)
{
    bool ok = true;
    const auto shot = [&](QWidget& widget, const char* name) {
        ok = Shoot(widget, out.filePath(QString::fromLatin1(name))) && ok;
    };
    {
        // A task whose weight limit is 0 in the results row, with its guide.
        frmMain w(OpenSession(path));
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);
        w.worksheetPane()->setGuideShown(true);
        QTest::qWait(300);
        ReportFit(w, "worksheet, guide opened");
        Enter(w, {"Reach far over the conveyor to the back of the pallet",
                  {"40", "48", "30", "6", "26", "75", "140", "150", "", "16", "8"}, "Poor"});
        w.cmdTasks_Click(frmMain::CalculateTask);
        QTest::qWait(300);
        ReportFit(w, "worksheet, out-of-range task");
        shot(w, "check-out-of-range.png");
    }
    for (const int count : {1, 4, 12, 24}) {
        frmMain w(OpenSession(path));
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);
        for (int i = 0; i < count; ++i) {
            Task t = Tasks[i % 4];
            const QByteArray name = QByteArray(t.name) + (i % 3 == 1 ? " from the far end of the line, "
                                                                       "then onto the cart"
                                                                     : "")
                                    + " " + QByteArray::number(i + 1);
            t.name = name.constData();
            Add(w, t);
        }
        w.cmdTasks_Click(frmMain::CalculateJobCommand);
        w.jobTabs()->setCurrentWidget(w.chartPane());
        QTest::qWait(300);
        ReportFit(w, "worksheet, chart");
        const QByteArray name = "check-chart-" + QByteArray::number(count) + ".png";
        shot(w, name.constData());
    }
    {
        // The Date box as it is left: an ambiguous date shown in full, and a
        // text that is no date; the task list of every stored task.
        frmMain w(OpenSession(path));
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);
        auto* date = qobject_cast<QLineEdit*>(w.commands()->header->txtInfoBox(JobHeaderPane::Date));
        date->setText(QStringLiteral("3/4/2026"));
        w.commands()->header->CheckDate();
        ok = Shoot(*w.commands()->header, out.filePath(QStringLiteral("check-date-read.png"))) && ok;
        date->setText(QStringLiteral("31/31/2026"));
        w.commands()->header->CheckDate();
        ok = Shoot(*w.commands()->header, out.filePath(QStringLiteral("check-date-wrong.png"))) && ok;
        w.commands()->header->ClearJobInfo();
        w.commands()->unsaved->MarkClean();
        w.commands()->job->mnuFileNewConstruct_Click();
        ReportFit(w, "worksheet, every stored task listed");
        shot(w, "check-task-list.png");
    }
    {
        frmMain w(OpenSession(path));
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);
        w.commands()->help->mnuHelpUserGuide_Click();
        if (QWidget* guide = w.commands()->help->userGuide) {
            (void)QTest::qWaitForWindowExposed(guide);
            QTest::qWait(300);
            ReportFit(*guide, "user guide");
            shot(*guide, "check-user-guide.png");
            guide->close();
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("BRENNOCK_DARK")) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
        dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
        dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
        dark.setColor(QPalette::ToolTipBase, QColor(0x40, 0x40, 0x40));
        dark.setColor(QPalette::ToolTipText, QColor(0xe6, 0xe6, 0xe6));
        dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
        dark.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xca));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
        dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
        dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        QApplication::setPalette(dark);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER [--checks]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const bool checks = argc > 2 && QByteArray(argv[2]) == "--checks";
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    RecordingMessageSink messages;
    ScopedMessageSink installed(&messages);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("jobs.bjd"));
    CreateJobDatabase(path);

    bool ok = true;
    {
        auto window = std::make_unique<frmMain>(OpenSession(path));
        frmMain& w = *window;
        MainMenuCommands& cmd = *w.commands();

        // Two earlier jobs, so that the tree shows more than one band.
        Header(cmd, "Shelf restocking", "12/14/2026", "Cartons onto the low and high shelves.");
        Add(w, {"Low shelf", {"18", "22", "14", "12", "14", "24", "30", "0", "", "3", "2"}, "Fair"});
        Add(w, {"High shelf", {"18", "22", "16", "40", "18", "60", "0", "30", "", "3", "2"}, "Fair"});
        cmd.job->mnuFileSave_Click();
        cmd.job->mnuFileNewCreate_Click();
        Header(cmd, "Mail sorting", "12/10/2026", "Trays from the trolley to the sorting table.");
        Add(w, {"Trolley to table", {"6", "9", "10", "32", "10", "36", "0", "0", "", "2", "1"}, "Good"});
        cmd.job->mnuFileSave_Click();
        cmd.job->mnuFileNewCreate_Click();

        Header(cmd, "Palletiser, line 3", "12/15/2026", "Cartons from the end of line 3 onto pallets.");
        for (const Task& t : Tasks)
            Add(w, t);
        w.cmdTasks_Click(frmMain::CalculateJobCommand);
        cmd.job->mnuFileSave_Click();
        const int32_t palletiser = w.job().JobID();
        // Opened again from All Jobs, with its last task picked from the task
        // list: the list names its job and tells its tasks apart, the entry
        // row shows the task with its results and its guide.
        cmd.job->OpenJobWhole(w.job().JobID());
        cmd.header->lstTasks->setCurrentRow(3);
        cmd.header->lstTasks->lstTasks_Click();
        w.worksheetPane()->setGuideShown(true);
        // The note of the save is gone after a few seconds anyway.
        if (w.statusBar())
            w.statusBar()->clearMessage();
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            std::fprintf(stderr, "the window was not shown\n");
        // The last task added stays in the entry row with its results and
        // its guide, the first change that is enough on its own picked.
        ok = Shoot(w, out.filePath(QStringLiteral("worksheet.png"))) && ok;

        w.jobGridPane()->chkShowWorking->setChecked(true);
        ok = Shoot(*w.jobGridPane(), out.filePath(QStringLiteral("cli-working.png"))) && ok;
        w.jobGridPane()->chkShowWorking->setChecked(false);
        w.jobTabs()->setCurrentWidget(w.chartPane());
        ok = Shoot(*w.chartPane()->chartView, out.filePath(QStringLiteral("chart.png"))) && ok;
        w.jobTabs()->setCurrentWidget(w.jobGridPane());

        // To check by eye: the window at its smallest with the guide open,
        // and at its former size with the guide folded away.
        if (checks) {
            w.resize(w.minimumSizeHint());
            ok = Shoot(w, out.filePath(QStringLiteral("check-smallest.png"))) && ok;
        }
        w.worksheetPane()->setGuideShown(false);
        QTest::qWait(200);
        w.resize(875, 594);
        if (checks)
            ok = Shoot(w, out.filePath(QStringLiteral("check-folded.png"))) && ok;

        // All Jobs at the window's usual size.
        w.resize(w.sizeHint().boundedTo(w.screen()->availableGeometry().size() - QSize(8, 32)));
        cmd.job->mnuViewJobs_Click();
        cmd.allJobs->tvwJobs->expandAll();
        ok = Shoot(w, out.filePath(QStringLiteral("all-jobs.png"))) && ok;
        if (checks) {
            cmd.allJobs->tvwJobs->header()->setSortIndicator(JobTreeModel::ColCLI, Qt::DescendingOrder);
            ok = Shoot(w, out.filePath(QStringLiteral("check-all-jobs-by-cli.png"))) && ok;
            cmd.allJobs->tvwJobs->header()->setSortIndicator(JobTreeModel::ColJob, Qt::AscendingOrder);
        }

        // The find box narrowed to one job, and the context menu of its node,
        // as the screen shows them (the menu is a window of its own).
        cmd.allJobs->txtFindJobs->setText(QStringLiteral("shelf"));
        cmd.allJobs->tvwJobs->expandAll();
        const QModelIndex root = cmd.allJobs->node(QStringLiteral("JOBS"));
        const QModelIndex job = cmd.allJobs->model()->index(0, 0, root);
        cmd.allJobs->tvwJobs->setCurrentIndex(job);
        const QRect node = cmd.allJobs->tvwJobs->visualRect(job);
        cmd.allJobs->mnuJobNode->popup(
            cmd.allJobs->tvwJobs->viewport()->mapToGlobal(node.center() + QPoint(40, 0)));
        QApplication::processEvents();
        QTest::qWait(300);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        const QRect frame = w.frameGeometry();
        const QString menuShot = out.filePath(QStringLiteral("all-jobs-find.png"));
        const bool saved = screen.copy(QRect(frame.topLeft(), w.size())).save(menuShot);
        std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(menuShot));
        ok = saved && ok;
        cmd.allJobs->mnuJobNode->hide();

        // The job redesigned and saved beside the original: the trailer
        // unloaded from a raised floor and closer in, the tray stacked at
        // waist height, the carton lifted less often; the two compared.
        cmd.allJobs->txtFindJobs->clear();
        cmd.job->mnuViewWorksheet_Click();
        cmd.job->mnuFileNewCreate_Click();
        Header(cmd, "Palletiser, line 3", "1/20/2027", "Cartons from the end of line 3 onto pallets, with "
                                                       "the trailer floor raised and a lift table.");
        Add(w, {"Unload trailer floor", {"40", "48", "14", "24", "14", "40", "45", "30", "", "3", "1.5"}, "Poor"});
        Add(w, {"Lift carton", {"22", "30", "12", "28", "16", "50", "15", "60", "", "1", "1.5"}, "Fair"});
        Add(w, {"Load pallet", {"30", "41", "16", "20", "18", "30", "30", "30", "", "1", "1.5"}, "Fair"});
        Add(w, {"Cart to lift table", {"12", "15", "10", "30", "12", "32", "0", "0", "", "1", "1.5"}, "Good"});
        w.cmdTasks_Click(frmMain::CalculateJobCommand);
        cmd.job->mnuFileSave_Click();
        const int32_t redesigned = w.job().JobID();
        if (w.statusBar())
            w.statusBar()->clearMessage();
        cmd.compare->CompareStoredJobs(palletiser, redesigned);
        ok = Shoot(w, out.filePath(QStringLiteral("compare.png"))) && ok;
        // Its report, to look at its Before and after pages.
        if (checks) {
            if (const std::optional<JobReport> report = cmd.compare->ComparisonReport())
                ok = WriteJobReportPdf(*report, out.filePath(QStringLiteral("check-compare-report.pdf")),
                                       QPageSize::A4, nullptr, ReportPrintOptions())
                     && ok;
        }

        // The redesign opened again, its description corrected and saved: its
        // newest revision, with the first in its History under All Jobs.
        cmd.job->mnuViewJobs_Click();
        cmd.job->OpenJobWhole(redesigned);
        cmd.header->setTxtInfo(JobHeaderPane::JobDescription,
                               QStringLiteral("Cartons from the end of line 3 onto pallets, with the trailer "
                                              "floor raised by a dock leveller and a lift table at the pallet."));
        cmd.job->mnuFileSave_Click();
        const int32_t corrected = w.job().JobID();
        cmd.job->mnuViewJobs_Click();
        cmd.allJobs->showJob(corrected);
        if (w.statusBar())
            w.statusBar()->clearMessage();
        ok = Shoot(w, out.filePath(QStringLiteral("history.png"))) && ok;
        // The earlier revision opened from the History, to be read.
        cmd.allJobs->cmdOpenRevision->click();
        ok = Shoot(w, out.filePath(QStringLiteral("revision-read-only.png"))) && ok;

        // The original opened whole: no task in the results row, so What to
        // change shows which task to change first.
        cmd.job->mnuViewJobs_Click();
        cmd.job->OpenJobWhole(palletiser);
        w.worksheetPane()->setGuideShown(true);
        if (w.statusBar())
            w.statusBar()->clearMessage();
        ok = Shoot(w, out.filePath(QStringLiteral("job-guide.png"))) && ok;

        // The findings, and a task's note and photos, in their tab.
        NotesPane& notes = *w.notesPane();
        notes.txtFindings->setPlainText(QStringLiteral(
            "Unloading the trailer floor is the task to change first.\n"
            "Raise the trailer floor with a dock leveller, and bring the cartons within 14 in."));
        notes.cboNotesTask->setCurrentIndex(0);
        notes.txtTaskNote->setPlainText(QStringLiteral("The operator kneels for the bottom layer and "
                                                       "twists to the pallet on the left."));
        const QTemporaryDir pictures;
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            QImage photo(1600, 1200, QImage::Format_RGB32);
            photo.fill(QColor::fromHsv(30 + 90 * i, 60, 200));
            QPainter p(&photo);
            p.setPen(QPen(QColor(60, 60, 60), 24));
            p.setBrush(QColor::fromHsv(30 + 90 * i, 160, 150));
            p.drawRect(300 + 100 * i, 500, 700, 500);
            p.end();
            files << pictures.filePath(QStringLiteral("photo%1.jpg").arg(i));
            photo.save(files.back(), "jpeg", 90);
        }
        notes.addPhotoFiles(files);
        w.jobTabs()->setCurrentWidget(&notes);
        ok = Shoot(w, out.filePath(QStringLiteral("notes.png"))) && ok;
        w.jobTabs()->setCurrentWidget(w.jobGridPane());
        w.commands()->unsaved->MarkClean();

        // A CLI that the method does not define: two tasks of different
        // duration bands, one of them in kilograms. The CLI box, its reason in
        // the status bar and the unit of each task in the grid.
        cmd.allJobs->txtFindJobs->clear();
        cmd.job->mnuViewWorksheet_Click();
        cmd.job->mnuFileNewCreate_Click();
        Header(cmd, "Goods in", "12/16/2026", "Cartons off the van for a whole shift, sacks for an hour.");
        Add(w, {"Cartons off the van", {"40", "45", "10", "30", "10", "30", "0", "0", "", "1", "8"}, "Good"});
        cmd.job->mnuWeightKg_Click();
        Add(w, {"Sacks to the mixer", {"18", "20", "10", "30", "10", "30", "0", "0", "", "4", "1"}, "Fair"});
        w.cmdTasks_Click(frmMain::CalculateJobCommand);
        ok = Shoot(w, out.filePath(QStringLiteral("cli-outside.png"))) && ok;
        cmd.job->mnuWeightLbs_Click();
    }
    if (checks)
        ok = Checks(out, path) && ok;
    for (const auto& m : messages.messages)
        std::fprintf(stderr, "message: %s\n", qPrintable(m.prompt));
    return ok ? 0 : 1;
}
