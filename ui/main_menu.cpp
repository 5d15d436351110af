#include "main_menu.h"

#include "all_jobs_pane.h"
#include "calculate_on_enter.h"
#include "edit_commands.h"
#include "error.h"
#include "job.h"
#include "job_header_pane.h"
#include "job_tree_model.h"
#include "main_window.h"
#include "message_sink.h"
#include "mmain.h"
#include "program_settings.h"
#include "program_title.h"
#include "spreadsheet_export.h"
#include "stored_jobs.h"
#include "unsaved_work.h"
#include "worksheet_pane.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>

#include <optional>

namespace {
QAction* item(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    // The captions are the program's own words; no platform may move or rename
    // an item (Qt would otherwise treat "E&xit" as a quit role on some systems).
    action->setMenuRole(QAction::NoRole);
    return action;
}

QMenu* menu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    return m;
}

QAction* separator(QMenu* m, const char* name)
{
    QAction* s = m->addSeparator();
    s->setObjectName(QString::fromLatin1(name));
    return s;
}

void keys(QAction* action, QKeySequence::StandardKey key)
{
    action->setShortcuts(key);
}
}  // namespace

MainMenu::MainMenu(QMenuBar* bar) : QObject(bar)
{
    setObjectName(QStringLiteral("mainMenu"));

    mnuFile = menu(bar, "mnuFile", QStringLiteral("&File"));
    mnuFileNew = mnuFile->addMenu(QStringLiteral("&New Job..."));
    mnuFileNew->setObjectName(QStringLiteral("mnuFileNew"));
    mnuFileNewCreate = item(mnuFileNew, "mnuFileNewCreate", QStringLiteral("Create new job"));
    mnuFileNewConstruct =
        item(mnuFileNew, "mnuFileNewConstruct", QStringLiteral("Construct from existing tasks"));
    mnuFileOpen = item(mnuFile, "mnuFileOpen", QStringLiteral("&Open Job..."));
    mnuFileSave = item(mnuFile, "mnuFileSave", QStringLiteral("&Save"));
    mnuFileSeparatorDatabases = separator(mnuFile, "mnuFileSeparatorDatabases");
    mnuFileNewDatabase = item(mnuFile, "mnuFileNewDatabase", QStringLiteral("New Job Data&base..."));
    mnuFileOpenDatabase = item(mnuFile, "mnuFileOpenDatabase", QStringLiteral("Open Job &Database..."));
    mnuFileOpenTeamDatabase =
        item(mnuFile, "mnuFileOpenTeamDatabase", QStringLiteral("Open &Team Database..."));
    mnuFileRecent = mnuFile->addMenu(QStringLiteral("&Recent Job Databases"));
    mnuFileRecent->setObjectName(QStringLiteral("mnuFileRecent"));
    mnuFileRecent->menuAction()->setObjectName(QStringLiteral("mnuFileRecentAction"));
    mnuFileSeparator1 = separator(mnuFile, "mnuFileSeparator1");
    mnuFilePrint = item(mnuFile, "mnuFilePrint", QStringLiteral("&Print..."));
    mnuFileSeparator2 = separator(mnuFile, "mnuFileSeparator2");
    mnuFileExit = item(mnuFile, "mnuFileExit", QStringLiteral("E&xit"));

    mnuEdit = menu(bar, "mnuEdit", QStringLiteral("&Edit"));
    mnuEditCut = item(mnuEdit, "mnuEditCut", QStringLiteral("Cu&t"));
    mnuEditCopy = item(mnuEdit, "mnuEditCopy", QStringLiteral("&Copy"));
    mnuEditPaste = item(mnuEdit, "mnuEditPaste", QStringLiteral("&Paste"));

    mnuView = menu(bar, "mnuView", QStringLiteral("&View"));
    mnuViewWorksheet = item(mnuView, "mnuViewWorksheet", QStringLiteral("Worksheet"));
    mnuViewJobs = item(mnuView, "mnuViewJobs", QStringLiteral("All Jobs"));

    mnuWeight = menu(bar, "mnuWeight", QStringLiteral("&Weight"));
    mnuWeightLbs = item(mnuWeight, "mnuWeightLbs", QStringLiteral("&Lbs"));
    mnuWeightKg = item(mnuWeight, "mnuWeightKg", QStringLiteral("&Kg"));
    // Each weight item sets its own mark; the window's handlers keep exactly
    // one of the two marked, as choosing the mode already in force must keep it.
    mnuWeightLbs->setCheckable(true);
    mnuWeightKg->setCheckable(true);
    mnuWeightLbs->setChecked(true);

    mnuHelp = menu(bar, "mnuHelp", QStringLiteral("&Help"));
    mnuHelpUserGuide = item(mnuHelp, "mnuHelpUserGuide", QStringLiteral("User &Guide"));
    mnuHelpSeparator = separator(mnuHelp, "mnuHelpSeparator");
    mnuHelpAbout = item(mnuHelp, "mnuHelpAbout", QStringLiteral("&About Brennock II"));

    keys(mnuFileNewCreate, QKeySequence::New);
    keys(mnuFileOpen, QKeySequence::Open);
    keys(mnuFileSave, QKeySequence::Save);
    keys(mnuFilePrint, QKeySequence::Print);
    keys(mnuFileExit, QKeySequence::Quit);
    keys(mnuHelpUserGuide, QKeySequence::HelpContents);
    // All Jobs read afresh, as the key does in file managers and browsers.
    mnuViewJobs->setShortcut(QKeySequence(Qt::Key_F5));
}

namespace {


// What the user is told of a failure: the failure's own description, in the
// words the failing part chose.
template <typename Fn>
bool Attempt(Fn&& fn, QString& why)
{
    try {
        fn();
        return true;
    } catch (const BrennockError& e) {
        why = e.description();
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    if (why.isEmpty())
        why = QStringLiteral("No reason was given.");
    return false;
}

}  // namespace

MainMenuCommands::MainMenuCommands(frmMain& window, MainMenu* menu, JobHeaderPane* header,
                                   AllJobsPane* allJobs)
    : QObject(&window), menu(menu), header(header), allJobs(allJobs), w(window)
{
    setObjectName(QStringLiteral("mainMenuCommands"));
    // A task's STLI is read from the job database as it comes into sight.
    allJobs->model->setRiskReader([this](const std::vector<int32_t>& taskIds) {
        return w.jobStore(QStringLiteral("All Jobs")).TaskRisks(taskIds);
    });
    // A job's marker judges its CLI by its stored tasks, as Calculate Job
    // works them out: the CLI's value alone cannot tell a CLI that the
    // method does not define.
    allJobs->model->setRiskSource([this](int32_t lJID, Currency cli) -> std::optional<CLIRisk> {
        try {
            const StoredJob stored = w.jobStore(QStringLiteral("All Jobs")).ReadJob(lJID);
            return StoredJobCLIRisk(stored.tasks, cli);
        } catch (const BrennockError&) {
            return std::nullopt;
        }
    });

    connect(menu->mnuFileNewCreate, &QAction::triggered, this, &MainMenuCommands::mnuFileNewCreate_Click);
    connect(menu->mnuFileNewConstruct, &QAction::triggered, this,
            &MainMenuCommands::mnuFileNewConstruct_Click);
    connect(menu->mnuFileOpen, &QAction::triggered, this, &MainMenuCommands::mnuFileOpen_Click);
    connect(menu->mnuFileSave, &QAction::triggered, this, &MainMenuCommands::mnuFileSave_Click);
    connect(menu->mnuFileExit, &QAction::triggered, this, &MainMenuCommands::mnuFileExit_Click);
    connect(menu->mnuViewWorksheet, &QAction::triggered, this, &MainMenuCommands::mnuViewWorksheet_Click);
    connect(menu->mnuViewJobs, &QAction::triggered, this, &MainMenuCommands::mnuViewJobs_Click);
    connect(menu->mnuWeightLbs, &QAction::triggered, this, &MainMenuCommands::mnuWeightLbs_Click);
    connect(menu->mnuWeightKg, &QAction::triggered, this, &MainMenuCommands::mnuWeightKg_Click);
    connect(allJobs, &AllJobsPane::jobNodeClicked, this, &MainMenuCommands::tvwJobs_NodeClick);
    connect(allJobs, &AllJobsPane::openJobRequested, this, &MainMenuCommands::OpenJobWhole);
    connect(allJobs, &AllJobsPane::deleteJobRequested, this, &MainMenuCommands::DeleteJob);
    connect(header->lstTasks, &TaskList::taskClicked, this, &MainMenuCommands::lstTasks_Click);

    unsaved = new UnsavedWork(w, *header);
    spreadsheet = new SpreadsheetExport(w, *menu->mnuFile, menu->mnuFileSeparator2);
    // Made now, so that the window does not grow a line at its first message.
    w.statusBar()->setObjectName(QStringLiteral("statusBar"));
    connect(menu->mnuFileOpenDatabase, &QAction::triggered, this, &MainMenuCommands::mnuFileOpenDatabase_Click);
    connect(menu->mnuFileOpenTeamDatabase, &QAction::triggered, this,
            &MainMenuCommands::mnuFileOpenTeamDatabase_Click);
    connect(menu->mnuFileNewDatabase, &QAction::triggered, this, &MainMenuCommands::mnuFileNewDatabase_Click);
    connect(menu->mnuFileRecent, &QMenu::aboutToShow, this, &MainMenuCommands::FillRecentMenu);
    connect(menu->mnuEditCut, &QAction::triggered, this, &MainMenuCommands::mnuEditCut_Click);
    connect(menu->mnuEditCopy, &QAction::triggered, this, &MainMenuCommands::mnuEditCopy_Click);
    connect(menu->mnuEditPaste, &QAction::triggered, this, &MainMenuCommands::mnuEditPaste_Click);
    connect(menu->mnuHelpUserGuide, &QAction::triggered, this, &MainMenuCommands::mnuHelpUserGuide_Click);
    connect(menu->mnuHelpAbout, &QAction::triggered, this, &MainMenuCommands::mnuHelpAbout_Click);
    FillRecentMenu();
    InstallCalculateOnEnter(w);
    InstallCopyMenus(w, *this);
}

MainMenuCommands::~MainMenuCommands() = default;

void MainMenuCommands::ReportFailure(const QString& what, const QString& why) const
{
    MsgBox(what + QStringLiteral("\n\n") + why, MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
}

void MainMenuCommands::ClearForNewJob()
{
    header->ClearJobInfo();
    header->lstTasks->clearItems();
    header->ShowNoTasks();
    w.work().grid().ClearAll();
    w.ClearTaskEntry();
    w.cmdTasks[frmMain::NewTask]->setEnabled(false);
    w.cmdTasks[frmMain::CalculateTask]->setEnabled(false);
    w.cmdTasks[frmMain::AddTaskToJob]->setEnabled(false);
    w.txtTask[WorksheetPane::NameBox]->setFocus();
    w.work().grid().InitJobGrid();
}

void MainMenuCommands::mnuFileNewCreate_Click()
{
    if (!SettleUnsavedWork())
        return;
    ClearForNewJob();
    w.setJob(std::make_unique<CJob>());
    w.JobReplaced();
    unsaved->MarkClean();
}

void MainMenuCommands::mnuFileNewConstruct_Click()
{
    if (!SettleUnsavedWork())
        return;
    ClearForNewJob();
    header->ShowAllStoredTasks();
    QString why;
    if (!Attempt([&] { w.jobStore().RetrieveAllTasks(w.job(), *header->lstTasks); }, why))
        ReportFailure(QStringLiteral("The stored tasks could not all be listed."), why);
    // The window is blank already: the job must be the new, empty one too,
    // whether or not the list could be filled.
    w.setJob(std::make_unique<CJob>());
    w.JobReplaced();
    unsaved->MarkClean();
}

void MainMenuCommands::ShowAllJobs()
{
    // Read again (F5), the view stays on the job it was on.
    const std::optional<int32_t> current =
        w.views->currentIndex() == AllJobsView ? allJobs->currentJob() : std::nullopt;
    QString why;
    if (!Attempt([&] { w.jobStore().RetrieveJobs(w.job(), *allJobs); }, why)) {
        ReportFailure(QStringLiteral("The stored jobs could not be listed."), why);
        return;
    }
    UpdateDeleteCommand();
    w.views->setCurrentIndex(AllJobsView);
    if (current)
        allJobs->showJob(*current);
    allJobs->tvwJobs->setFocus();
}

void MainMenuCommands::mnuFileOpen_Click()
{
    ShowAllJobs();
}

void MainMenuCommands::mnuViewJobs_Click()
{
    ShowAllJobs();
}

void MainMenuCommands::mnuViewWorksheet_Click()
{
    w.views->setCurrentIndex(WorksheetView);
}

bool MainMenuCommands::mnuFileSave_Click()
{
    return SaveWithEntryTask(false);
}

bool MainMenuCommands::SaveWithEntryTask(bool beforeLeavingTheJob)
{
    // A task taken out of the grid to be corrected is still the job's in the
    // user's eyes; one calculated and never added is lost too when the job
    // is left. Adding it is the answer that loses nothing.
    const frmMain::EntryTask pending = w.TaskNotInJob();
    if (pending == frmMain::EntryTask::TakenOut
        || (beforeLeavingTheJob && pending == frmMain::EntryTask::CalculatedNotAdded)) {
        const bool takenOut = pending == frmMain::EntryTask::TakenOut;
        const QString name = w.EntryTaskName();
        MsgAnswer answer = MsgAnswer::Cancel;
        try {
            answer = MsgBox(
                takenOut ? QStringLiteral("The task \"%1\" was taken out of the job to be corrected "
                                          "and has not been added back. Add it back to the job and "
                                          "save, or save the job without it?")
                               .arg(name)
                         : QStringLiteral("The task \"%1\" in the task entry was calculated but never "
                                          "added to the job. Add it to the job and save, or save the "
                                          "job without it?")
                               .arg(name),
                takenOut ? MsgButtons::AddBackSaveWithoutCancel : MsgButtons::AddSaveWithoutCancel,
                MsgIcon::Question, ProgramTitle());
        } catch (...) {
            return false;  // a question that cannot be asked saves nothing
        }
        if (answer == MsgAnswer::Cancel)
            return false;
        if (answer == MsgAnswer::AddTask && !w.AddEntryTaskToJob())
            return false;
    }
    if (!w.HasTasksToSave())
        return false;
    QString why;
    if (!Attempt([&] { header->ReadJobInfo(w.job()); }, why)) {
        ReportFailure(QStringLiteral("The job was not saved."), why);
        QWidget* dateBox = header->txtInfoBox(JobHeaderPane::Date);
        dateBox->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(dateBox))
            line->selectAll();
        return false;
    }
    // The CLI stored is that of the tasks stored; "Calculate Job" tells
    // itself when the grid holds figures it cannot use.
    if (!w.MakeCLICurrent())
        return false;
    if (!Attempt([&] { w.jobStore().SaveJob(w.job(), w.work().cli()); }, why)) {
        ReportFailure(QStringLiteral("The job was not saved; nothing of it was written to the job database."),
                      why);
        return false;
    }
    JobSaved();
    return true;
}

void MainMenuCommands::JobSaved()
{
    unsaved->MarkClean();
    w.statusBar()->showMessage(QStringLiteral("The job was saved as job number %1.").arg(w.job().JobID()),
                               6000);
}

void MainMenuCommands::mnuFileExit_Click()
{
    w.close();
}

void MainMenuCommands::mnuWeightLbs_Click()
{
    menu->mnuWeightLbs->setChecked(true);
    menu->mnuWeightKg->setChecked(false);
    SetWeightUnits(0);
    if (m_settings)
        m_settings->setWeightUnit(ProgramSettings::WeightUnit::Pounds);
}

void MainMenuCommands::mnuWeightKg_Click()
{
    menu->mnuWeightKg->setChecked(true);
    menu->mnuWeightLbs->setChecked(false);
    SetWeightUnits(1);
    if (m_settings)
        m_settings->setWeightUnit(ProgramSettings::WeightUnit::Kilograms);
}

void MainMenuCommands::SetWeightUnits(int16_t intUnits)
{
    if (intUnits == 0) {
        w.varLC = 51;
        w.lblWeight->setText(QStringLiteral("(Lbs.)"));
    } else if (intUnits == 1) {
        w.varLC = 23;
        w.lblWeight->setText(QStringLiteral("(Kg.)"));
    }
}

void MainMenuCommands::FollowTaskUnit(int16_t lc)
{
    const bool kilograms = lc == 23;
    menu->mnuWeightKg->setChecked(kilograms);
    menu->mnuWeightLbs->setChecked(!kilograms);
    SetWeightUnits(kilograms ? 1 : 0);
    w.varLC = lc;
}

void MainMenuCommands::tvwJobs_NodeClick(int32_t lJID)
{
    // Opening a job gives the job in the window a new header and no tasks.
    if (!SettleUnsavedWork())
        return;
    w.ClearTaskEntry();
    header->lstTasks->clearItems();
    header->ShowTasksOfJob(lJID, QString());
    QString why;
    const bool opened =
        Attempt([&] { w.jobStore().RetrieveOneJob(w.job(), lJID, *header->lstTasks); }, why);
    if (opened) {
        header->ShowJobInfo(w.job());
        header->ShowTasksOfJob(lJID, w.job().JobTitle());
        unsaved->MarkClean();
    }
    // The grid must not keep rows of tasks that the job no longer holds, also
    // when the opening stopped half-way after emptying the job.
    if (opened || w.job().TaskCount() == 0)
        w.work().grid().InitJobGrid();
    w.JobReplaced();
    if (!opened)
        ReportFailure(QStringLiteral("The job could not be opened."), why);
}

void MainMenuCommands::lstTasks_Click(int32_t lTaskID)
{
    LoadTaskFromList(lTaskID);
}

void MainMenuCommands::LoadTaskFromList(int32_t lTaskID)
{
    QString why;
    if (!Attempt([&] { w.jobStore().RetrieveOneTask(w.job(), lTaskID); }, why)) {
        ReportFailure(QStringLiteral("The task could not be loaded."), why);
        return;
    }
    w.ShowTaskInEntry();
    w.ShowTaskResults();
    w.cmdTasks[frmMain::AddTaskToJob]->setEnabled(true);
}

bool MainMenuCommands::Form_Unload()
{
    if (unsaved->HasChanges() || w.TaskNotInJob() != frmMain::EntryTask::None)
        return !SettleUnsavedWork();
    try {
        return MsgBox(QStringLiteral("Close Brennock II?"), MsgButtons::YesNo, MsgIcon::None, ProgramTitle()) !=
               MsgAnswer::Yes;
    } catch (...) {
        // A question that cannot be asked keeps the window open.
        return true;
    }
}
