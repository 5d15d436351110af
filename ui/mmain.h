#pragma once

#include "error.h"

#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class frmMain;

// The start-up question "which job database?". The program shows a real
// file dialog; tests answer it themselves.
class DatabaseFileDialog {
public:
    virtual ~DatabaseFileDialog() = default;
    // Shows a modal open-file dialog and returns the full path of the file
    // chosen. initialFile, when not empty, is the file selected at first (its
    // folder is the folder shown). Cancelling is an error: throws
    // CancelSelectedError().
    virtual QString ShowOpen(const QString& title, const QStringList& filters,
                             const QString& initialFile) = 0;
};

// The real dialog.
class QtDatabaseFileDialog : public DatabaseFileDialog {
public:
    QString ShowOpen(const QString& title, const QStringList& filters,
                     const QString& initialFile) override;

    // Sets a dialog up as ShowOpen shows it.
    static void Configure(QFileDialog& dialog, const QString& title, const QStringList& filters,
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

// Start-up. Creates gDatabase, makes sure the user's default job database
// exists (a first run creates it), asks for the database file with the
// dialog, opens it and shows the main window. Any failure (cancel included)
// shows one message, "This application has an error: " and the description,
// OK only, titled "BrennockII", releases gDatabase and gives nullptr: the
// caller then ends the program without showing a window.
std::unique_ptr<frmMain> Main(DatabaseFileDialog& dialog,
                              const QString& defaultDatabasePath = DefaultJobDatabasePath());
