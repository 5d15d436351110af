#pragma once

#include "error.h"

#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class frmMain;

class PasswordSource;
class ProgramSettings;

// The questions "which job database?" (at start-up and File > Open Job
// Database...) and "where should the new job database go?" (File > New Job
// Database...). The program shows real file dialogs; tests answer them
// themselves.
class DatabaseFileDialog {
public:
    virtual ~DatabaseFileDialog() = default;
    // Shows a modal open-file dialog and returns the full path of the file
    // chosen. initialFile, when not empty, is the file selected at first (its
    // folder is the folder shown), or a folder to show. Cancelling is an
    // error: throws CancelSelectedError().
    virtual QString ShowOpen(const QString& title, const QStringList& filters,
                             const QString& initialFile) = 0;
    // Shows a modal save-file dialog for a file that does not exist yet and
    // returns the full path typed or chosen; initialFile and cancelling as
    // for ShowOpen.
    virtual QString ShowSave(const QString& title, const QStringList& filters,
                             const QString& initialFile) = 0;
    // Asks where a team's job database is (server, port, database, user) and
    // returns its URI, without any password; initialUri fills the fields.
    // Cancelling throws CancelSelectedError(), as every dialog here does
    // unless it shows the question.
    virtual QString ShowTeamDatabase(const QString& initialUri);
};

// The real dialogs.
class QtDatabaseFileDialog : public DatabaseFileDialog {
public:
    QString ShowOpen(const QString& title, const QStringList& filters,
                     const QString& initialFile) override;
    QString ShowSave(const QString& title, const QStringList& filters,
                     const QString& initialFile) override;
    QString ShowTeamDatabase(const QString& initialUri) override;

    // Sets a dialog up as ShowOpen shows it.
    static void Configure(QFileDialog& dialog, const QString& title, const QStringList& filters,
                          const QString& initialFile);
    // Sets a dialog up as ShowSave shows it: the job database extension is
    // added to a name typed without one, and an existing file is not offered
    // for replacing (the caller refuses it).
    static void ConfigureSave(QFileDialog& dialog, const QString& title, const QStringList& filters,
                              const QString& initialFile);
};

namespace StartupError {
// The number a common dialog gives its cancellation.
constexpr long CancelSelected = 32755;
}

// What a dialog throws when the user cancels it.
BrennockError CancelSelectedError();

// The open dialog's title and file filters.
QString StartupDialogTitle();
QStringList StartupDialogFilters();

// The name the program goes by in the user's folders, so that the job
// database lands in the right data folder.
void SetApplicationIdentity();

// Where the user's own job database lives: jobs.bjd in the application's
// data folder (QStandardPaths::AppDataLocation).
QString DefaultJobDatabasePath();

// How the program was started.
struct StartOptions {
    // The user's own job database, made at the first start.
    QString defaultDatabasePath = DefaultJobDatabasePath();
    // A job database named on the command line: opened without the dialog.
    QString databaseFile;
    // What the program remembers; null remembers nothing. Must outlive the
    // window.
    ProgramSettings* settings = nullptr;
    // Where a password that a team's server wants is asked for, at start-up
    // and by the window's database commands; null: nowhere (libpq's own
    // sources still apply). Must outlive the window.
    PasswordSource* passwords = nullptr;
};

// The job database named on the command line, as an absolute path; a file:
// URL (as some file managers hand over) gives its local file, and a team's
// postgresql:// URI stays as it is. Empty for an empty argument.
QString DatabaseFileArgument(const QString& argument);

// Start-up. Makes sure the user's default job database exists (a first run
// creates it), then opens the database named on the command line, or else
// asks for the database file with the dialog (the last database opened is
// offered, else the default one), opens it and shows the main window on it,
// which uses the dialog for its own database commands and remembers through
// options.settings. A named file that fails to open is
// reported in a message box titled "Brennock II", and the dialog follows as
// usual. Any other failure (cancel included) shows one message, "This
// application has an error: " and the description, OK only, titled
// "BrennockII", closes what it opened and gives nullptr: the caller then ends the
// program without showing a window.
std::unique_ptr<frmMain> Main(DatabaseFileDialog& dialog, const StartOptions& options);
std::unique_ptr<frmMain> Main(DatabaseFileDialog& dialog,
                              const QString& defaultDatabasePath = DefaultJobDatabasePath());
