// The window's job database commands (File > New Job Database..., Open Job
// Database..., Recent Job Databases) and what the window remembers.

#include "main_menu.h"

#include "about_box.h"
#include "all_jobs_pane.h"
#include "database.h"
#include "database_choice.h"
#include "error.h"
#include "job.h"
#include "job_database.h"
#include "job_header_pane.h"
#include "main_window.h"
#include "message_sink.h"
#include "mmain.h"
#include "program_settings.h"
#include "job_database_name.h"
#include "unsaved_work.h"
#include "user_guide.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>

namespace {

// A file's path as the system writes it; a server's URI as it stands, never
// with a password.
QString Shown(const QString& path)
{
    return IsJobDatabaseFile(path) ? QDir::toNativeSeparators(path) : JobDatabaseDisplayName(path);
}

}  // namespace

DatabaseFileDialog& MainMenuCommands::fileDialog()
{
    if (m_fileDialog)
        return *m_fileDialog;
    if (!m_ownFileDialog)
        m_ownFileDialog = std::make_unique<QtDatabaseFileDialog>();
    return *m_ownFileDialog;
}

QString MainMenuCommands::StartFolder(ProgramSettings::Folder folder) const
{
    if (m_settings) {
        const QString last = m_settings->lastFolder(folder);
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    }
    const CDatabase* database = w.database();
    if (database && !database->dbName().isEmpty() && IsJobDatabaseFile(database->dbName()))
        return QFileInfo(database->dbName()).absolutePath();
    return {};
}

void MainMenuCommands::UseSettings(ProgramSettings* settings)
{
    m_settings = settings;
    if (settings) {
        const QByteArray geometry = settings->windowGeometry();
        if (!geometry.isEmpty())
            w.RestorePlacement(geometry);
        if (settings->weightUnit() == ProgramSettings::WeightUnit::Kilograms)
            mnuWeightKg_Click();
        else
            mnuWeightLbs_Click();
    }
    FillRecentMenu();
}

void MainMenuCommands::WindowClosing()
{
    if (m_settings) {
        m_settings->setWindowGeometry(w.saveGeometry());
        m_settings->sync();
    }
    if (userGuide)
        userGuide->close();
    if (about)
        about->close();
}

void MainMenuCommands::mnuFileOpenDatabase_Click()
{
    QString path;
    try {
        path = fileDialog().ShowOpen(QStringLiteral("Open Job Database"), StartupDialogFilters(),
                                     StartFolder(ProgramSettings::Folder::OpenDatabase));
    } catch (const BrennockError&) {
        return;  // cancelled
    }
    if (m_settings)
        m_settings->setLastFolder(ProgramSettings::Folder::OpenDatabase, QFileInfo(path).absolutePath());
    OpenDatabase(path);
}

void MainMenuCommands::mnuFileOpenTeamDatabase_Click()
{
    // The fields come filled with the team database opened last.
    QString initial;
    if (m_settings)
        for (const QString& recent : m_settings->recentDatabases())
            if (!IsJobDatabaseFile(recent)) {
                initial = recent;
                break;
            }
    QString uri;
    try {
        uri = fileDialog().ShowTeamDatabase(initial);
    } catch (const BrennockError&) {
        return;  // cancelled
    }
    OpenDatabase(uri);
}

void MainMenuCommands::mnuFileNewDatabase_Click()
{
    QString path;
    try {
        path = fileDialog().ShowSave(QStringLiteral("New Job Database"), StartupDialogFilters(),
                                     StartFolder(ProgramSettings::Folder::NewDatabase));
    } catch (const BrennockError&) {
        return;  // cancelled
    }
    path = WithJobDatabaseExtension(path);
    if (m_settings)
        m_settings->setLastFolder(ProgramSettings::Folder::NewDatabase, QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path)) {
        ReportFailure(QStringLiteral("No job database was made."),
                      QStringLiteral("%1 exists already, and a file is never replaced by a new job "
                                     "database. Choose another name.")
                          .arg(Shown(path)));
        return;
    }
    if (!SettleUnsavedWork())
        return;
    try {
        CreateJobDatabase(path);
    } catch (const BrennockError& e) {
        ReportFailure(QStringLiteral("The job database %1 could not be made.").arg(Shown(path)), e.description());
        return;
    }
    SwitchDatabase(path);
}

bool MainMenuCommands::OpenDatabase(const QString& path)
{
    if (!SettleUnsavedWork())
        return false;
    return SwitchDatabase(path);
}

bool MainMenuCommands::SwitchDatabase(const QString& path)
{
    try {
        // Opened first: a file that fails to open leaves the one in use open.
        w.setDatabase(OpenJobDatabaseFile(path, m_settings));
    } catch (const BrennockError& e) {
        const CDatabase* database = w.database();
        const QString inUse = database && database->db()
                                  ? QStringLiteral(" %1 is still open.").arg(Shown(database->dbName()))
                                  : QString();
        ReportFailure(QStringLiteral("The job database %1 could not be opened.%2").arg(Shown(path), inUse),
                      e.description());
        FillRecentMenu();
        return false;
    }
    // The job, the task list and the tree belonged to the database given up.
    ClearForNewJob();
    w.setJob(std::make_unique<CJob>());
    w.JobReplaced();
    allJobs->clearNodes();
    allJobs->nodesComplete();
    if (w.views->currentIndex() == AllJobsView)
        ShowAllJobs();
    unsaved->MarkClean();
    FillRecentMenu();
    w.statusBar()->showMessage(QStringLiteral("Job database %1 opened.").arg(Shown(path)), 6000);
    return true;
}

void MainMenuCommands::FillRecentMenu()
{
    QMenu* recent = menu->mnuFileRecent;
    recent->clear();
    const QStringList paths = m_settings ? m_settings->recentDatabases() : QStringList();
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        QString caption = Shown(path);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = recent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
        action->setObjectName(QStringLiteral("mnuFileRecent_%1").arg(i + 1));
        action->setMenuRole(QAction::NoRole);
        action->setData(path);
        action->setStatusTip(Shown(path));
        if (IsJobDatabaseFile(path) && !QFileInfo(path).isFile()) {
            action->setEnabled(false);
            action->setText(action->text() + QStringLiteral(" (not found)"));
        }
        connect(action, &QAction::triggered, this, [this, path] { OpenDatabase(path); });
    }
    if (paths.isEmpty()) {
        QAction* none = recent->addAction(QStringLiteral("No job databases opened yet"));
        none->setObjectName(QStringLiteral("mnuFileRecentNone"));
        none->setEnabled(false);
    }
}
