#pragma once

#include "currency.h"
#include "program_settings.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class CJob;
class DatabaseFileDialog;
class JobCommands;
class MainMenu;
class PasswordSource;
class SpreadsheetExport;
class frmMain;

// The commands that act on the job database in use: New Job Database...,
// Open Job Database..., Open Team Database..., Recent Job Databases, and
// Export Jobs to Spreadsheet (every job of it, as a workbook). Made by the
// window's commands (main_menu.h).
//
// Opening another job database opens it as a new session first and only
// then puts it in place of the window's (frmMain::setDatabase): a database
// that fails to open is reported, and the one in use, the job and the window
// stay as they were.
class DatabaseCommands : public QObject {
    Q_OBJECT
public:
    DatabaseCommands(frmMain& window, MainMenu& menu, JobCommands& jobs);
    ~DatabaseCommands() override;

    // File > Export Jobs to Spreadsheet...
    SpreadsheetExport* spreadsheet = nullptr;

    // The dialogs of Open Job Database... and New Job Database...; without
    // one the real file dialogs are shown. The dialog must outlive the window.
    void UseFileDialog(DatabaseFileDialog* dialog) { m_fileDialog = dialog; }
    // From now on the databases opened and the dialogs' folders are
    // remembered in `settings` (null: nowhere).
    void UseSettings(ProgramSettings* settings) { m_settings = settings; }
    // Where a password that a team's server wants, and libpq does not have,
    // is asked for (null: nowhere). The caller keeps it.
    void UsePasswords(PasswordSource* passwords) { m_passwords = passwords; }

    void mnuFileOpenDatabase_Click();
    // Asks where the team's job database is (TeamDatabaseDialog) and opens
    // it, as Open Job Database... opens a file.
    void mnuFileOpenTeamDatabase_Click();
    void mnuFileNewDatabase_Click();
    // Settles unsaved work, then opens the job database at path in place of
    // the one in use and starts an empty job on it; the All Jobs tree and the
    // task list follow. A file that fails to open is reported, and the
    // database in use, the job and the window stay as they were. True when
    // the database was opened.
    bool OpenDatabase(const QString& path);
    // Saves `job` (with `cli` as its CLI, under `identity`) to a job
    // database file the user chooses, an existing one or a new one, which
    // the window does not open: where the team database cannot be reached.
    // A file of an earlier layout, which keeps no identities, is refused: a
    // copy from it could store the job twice. Failures are reported; true,
    // with the file and the job's number there, when it was saved. The job's
    // JobID() is then that number.
    bool SaveJobToFile(CJob& job, Currency cli, const QString& identity, QString& file, int32_t& savedAs);
    // Refills File > Recent Job Databases from the settings: the last ones
    // opened, most recent first; a file that is no longer there is shown
    // disabled.
    void FillRecentMenu();

signals:
    // Another job database is in use: what belonged to the one given up
    // starts afresh (after the job commands' own JobDatabaseReplaced).
    void jobDatabaseReplaced();

private:
    // The dialog of the database commands' questions.
    DatabaseFileDialog& fileDialog();
    // OpenDatabase without settling first.
    bool SwitchDatabase(const QString& path);
    // A folder for a file dialog to start in: the one it showed last, else
    // the folder of the database in use.
    QString StartFolder(ProgramSettings::Folder folder) const;

    frmMain& w;
    MainMenu& menu;
    JobCommands& jobs;
    DatabaseFileDialog* m_fileDialog = nullptr;
    std::unique_ptr<DatabaseFileDialog> m_ownFileDialog;
    ProgramSettings* m_settings = nullptr;
    PasswordSource* m_passwords = nullptr;
};
