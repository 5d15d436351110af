// The window's commands on the job database in use (File > New Job
// Database..., Open Job Database..., Open Team Database..., Recent Job
// Databases).

#include "database_commands.h"

#include "command_failure.h"
#include "database.h"
#include "database_choice.h"
#include "error.h"
#include "job_commands.h"
#include "job_database.h"
#include "job_database_name.h"
#include "job_store.h"
#include "main_menu.h"
#include "main_window.h"
#include "mmain.h"
#include "program_settings.h"
#include "spreadsheet_export.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>

namespace {

// A file's path as the system writes it; a server's URI as it stands, never
// with a password.
QString Shown(const QString& path)
{
    // Only a file path gets the system's separators; a server's URI would be spoilt by them.
    return IsJobDatabaseFile(path) ? QDir::toNativeSeparators(path) : JobDatabaseDisplayName(path);
}

}  // namespace

DatabaseCommands::DatabaseCommands(frmMain& window, MainMenu& menu, JobCommands& jobs)
    : QObject(&window), w(window), menu(menu), jobs(jobs)
{
    setObjectName(QStringLiteral("databaseCommands"));
    spreadsheet = new SpreadsheetExport(w, *menu.mnuFile, menu.mnuFileSeparator2);
}

DatabaseCommands::~DatabaseCommands() = default;

// A dialog set in m_fileDialog takes precedence. Otherwise the window's own is made at first use
// and kept, so the reference returned stays valid after the call.
DatabaseFileDialog& DatabaseCommands::fileDialog()
{
    if (m_fileDialog)
        return *m_fileDialog;
    if (!m_ownFileDialog)
        m_ownFileDialog = std::make_unique<QtDatabaseFileDialog>();
    return *m_ownFileDialog;
}

// Tries the folder remembered for this kind of command, if it still exists, then the folder of the
// database in use. A team database on a server has no folder, so with nothing remembered the
// result is empty.
QString DatabaseCommands::StartFolder(ProgramSettings::Folder folder) const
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

void DatabaseCommands::mnuFileOpenDatabase_Click()
{
    QString path;
    try {
        path = fileDialog().ShowOpen(QStringLiteral("Open Job Database"), StartupDialogFilters(),
                                     StartFolder(ProgramSettings::Folder::OpenDatabase));
    } catch (const BrennockError&) {
        return;  // cancelled
    }
    // Remembered before the file is opened, so the folder is kept even when the open fails or the
    // user stops at the question of unsaved work.
    if (m_settings)
        m_settings->setLastFolder(ProgramSettings::Folder::OpenDatabase, QFileInfo(path).absolutePath());
    OpenDatabase(path);
}

void DatabaseCommands::mnuFileOpenTeamDatabase_Click()
{
    // The fields come filled with the team database opened last.
    QString initial;
    if (m_settings)
        for (const QString& recent : m_settings->recentDatabases())
            if (!IsJobDatabaseFile(recent)) {
                // An opened database goes to the head of the list, so the first entry that is not
                // a file is the latest team database. With a file, server A and server B in that
                // order, A is taken.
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

void DatabaseCommands::mnuFileNewDatabase_Click()
{
    QString path;
    try {
        path = fileDialog().ShowSave(QStringLiteral("New Job Database"), StartupDialogFilters(),
                                     StartFolder(ProgramSettings::Folder::NewDatabase));
    } catch (const BrennockError&) {
        return;  // cancelled
    }
    // Added before the test for an existing file, so that typing "Jobs" is checked against
    // "Jobs.bjd", the name that would really be made.
    path = WithJobDatabaseExtension(path);
    if (m_settings)
        m_settings->setLastFolder(ProgramSettings::Folder::NewDatabase, QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path)) {
        ReportCommandFailure(QStringLiteral("No job database was made."),
                      QStringLiteral("%1 exists already, and a file is never replaced by a new job "
                                     "database. Choose another name.")
                          .arg(Shown(path)));
        return;
    }
    // Asked before the file is made, so that a user who cancels here leaves no empty database
    // behind.
    if (!jobs.SettleUnsavedWork())
        return;
    try {
        CreateJobDatabase(path);
    } catch (const BrennockError& e) {
        ReportCommandFailure(QStringLiteral("The job database %1 could not be made.").arg(Shown(path)),
                             e.description());
        return;
    }
    // Not OpenDatabase, which would ask about the unsaved work a second time.
    SwitchDatabase(path);
}

// Saves the job through a session of its own, while the database in use stays open in the window.
// Unlike New Job Database it accepts an existing file and adds the job to it. `file` and `savedAs`
// are set only when it returns true; a cancel returns false without a message, a failure after
// one.
bool DatabaseCommands::SaveJobToFile(CJob& job, Currency cli, const QString& identity, QString& file,
                                     int32_t& savedAs)
{
    QString path;
    try {
        path = fileDialog().ShowSave(QStringLiteral("Save Job to a Job Database File"), StartupDialogFilters(),
                                     StartFolder(ProgramSettings::Folder::NewDatabase));
    } catch (const BrennockError&) {
        return false;  // cancelled
    }
    path = WithJobDatabaseExtension(path);
    if (m_settings)
        m_settings->setLastFolder(ProgramSettings::Folder::NewDatabase, QFileInfo(path).absolutePath());
    const QString what = QStringLiteral("The job was not saved to %1.").arg(Shown(path));
    try {
        if (!QFileInfo::exists(path))
            CreateJobDatabase(path);
        // Without settings the file is not put in the recent list.
        const std::unique_ptr<CDatabase> session = OpenJobDatabaseFile(path, nullptr);
        // Declared after the session whose connection it is given, so that it is destroyed before
        // that session closes.
        JobStore store(session->db(), QStringLiteral("CJob::SaveJob"));
        // Tested before SaveJob, so that nothing is written to a file that is turned down.
        if (!store.connection().findQuery(QStringLiteral("qryFindJobs"))) {
            ReportCommandFailure(what, QStringLiteral("It is a job database of an earlier layout, which keeps no "
                                                      "identities of its jobs, so that a copy of it into the team "
                                                      "database could store the job there twice. Choose a new "
                                                      "file, or upgrade this one first (brennock-cli db upgrade)."));
            return false;
        }
        savedAs = store.SaveJob(job, cli, nullptr, identity);
    } catch (const BrennockError& e) {
        ReportCommandFailure(what, e.description());
        return false;
    }
    file = path;
    return true;
}

// The way in for the Open, Team and Recent commands: false when the user keeps the unsaved work or
// when the open fails.
bool DatabaseCommands::OpenDatabase(const QString& path)
{
    if (!jobs.SettleUnsavedWork())
        return false;
    return SwitchDatabase(path);
}

// Callers must have settled unsaved work first, because on success the window's job is given up
// without a question.
bool DatabaseCommands::SwitchDatabase(const QString& path)
{
    try {
        // Opened first: a file that fails to open leaves the one in use open.
        w.setDatabase(OpenJobDatabaseFile(path, m_settings, m_passwords));
    } catch (const BrennockError& e) {
        // The failure is thrown before setDatabase is entered, so this is still the earlier
        // database, or none at start.
        const CDatabase* database = w.database();
        const QString inUse = database && database->db()
                                  ? QStringLiteral(" %1 is still open.").arg(Shown(database->dbName()))
                                  : QString();
        ReportCommandFailure(QStringLiteral("The job database %1 could not be opened.%2").arg(Shown(path), inUse),
                      e.description());
        // The file may have vanished since the menu was filled; this marks it as not found.
        FillRecentMenu();
        return false;
    }
    // The job, the task list and the tree belonged to the database given up.
    jobs.JobDatabaseReplaced();
    // Sent after the window has its new database and the job commands have let go of the old one,
    // so listeners already meet the new state.
    emit jobDatabaseReplaced();
    FillRecentMenu();
    w.statusBar()->showMessage(QStringLiteral("Job database %1 opened.").arg(Shown(path)), 6000);
    return true;
}

void DatabaseCommands::FillRecentMenu()
{
    QMenu* recent = menu.mnuFileRecent;
    recent->clear();
    const QStringList paths = m_settings ? m_settings->recentDatabases() : QStringList();
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        QString caption = Shown(path);
        // A single ampersand in a menu marks a shortcut letter: a folder "R&D" would lose its
        // ampersand and underline the D. Doubled, it is shown as one.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The number is put in first and the path last, so a percent sign in the path is not taken
        // for a place to fill. The first entry starts with "&1" and can be chosen with the key 1.
        QAction* action = recent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
        action->setObjectName(QStringLiteral("mnuFileRecent_%1").arg(i + 1));
        action->setMenuRole(QAction::NoRole);
        // The real path is kept here because the caption has been altered for display.
        action->setData(path);
        action->setStatusTip(Shown(path));
        // Only files are looked up on the disk; a server entry stays enabled whether or not the
        // server can be reached.
        if (IsJobDatabaseFile(path) && !QFileInfo(path).isFile()) {
            action->setEnabled(false);
            action->setText(action->text() + QStringLiteral(" (not found)"));
        }
        // The path is captured as a copy, since the list it comes from is gone by the time the
        // user clicks.
        connect(action, &QAction::triggered, this, [this, path] { OpenDatabase(path); });
    }
    if (paths.isEmpty()) {
        // A disabled line keeps the submenu from being empty, also when there are no settings to
        // read from.
        QAction* none = recent->addAction(QStringLiteral("No job databases opened yet"));
        none->setObjectName(QStringLiteral("mnuFileRecentNone"));
        none->setEnabled(false);
    }
}
