#include "brennock_version.h"
#include "database.h"
#include "database_choice.h"
#include "main_window.h"
#include "message_box_sink.h"
#include "mmain.h"
#include "program_settings.h"
#include "program_title.h"
#include "query_progress_dialog.h"
#include "server_name.h"
#include "team_database_dialog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <csignal>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetApplicationIdentity();
    QApplication::setApplicationVersion(QStringLiteral(BRENNOCK_VERSION));
    // Ties the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("brennock"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("brennock")));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Brennock II: the Revised NIOSH Lifting Equation for multitask jobs."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("A job database (*.bjd), or a team's job database on a PostgreSQL server "
                       "(postgresql://[user@]host[:port]/database), to open instead of asking "
                       "for one."),
        QStringLiteral("[file]"));
    // A password in a server's URI is for libpq alone, not for every user
    // who lists the processes: it is wiped from the arguments at once.
    const QStringList arguments = QCoreApplication::arguments();
    const bool passwordGiven = HidePasswordsInArguments(argc, argv);
    parser.process(arguments);

    // A save beyond the file size limit (ulimit -f) fails with a message
    // instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    MessageBoxSink boxes;
    ScopedMessageSink installed(&boxes);
    if (passwordGiven)
        MsgBox(PasswordOnCommandLineWarning(), MsgButtons::OK, MsgIcon::Exclamation,
               ProgramTitle());
    QueryProgressDialog progress;
    ScopedQueryProgress progressInstalled(&progress);

    // A password that a team's server wants is asked for, and kept nowhere.
    PasswordDialogSource passwords;

    ProgramSettings settings;
    StartOptions options;
    options.settings = &settings;
    options.passwords = &passwords;
    options.databaseFile = DatabaseFileArgument(parser.positionalArguments().value(0));

    QtDatabaseFileDialog dialog;
    std::unique_ptr<frmMain> window = Main(dialog, options);
    if (!window)
        return 1;
    boxes.setParentWidget(window.get());
    progress.setParentWidget(window.get());

    const int status = app.exec();
    // The window closes its job database as it goes.
    window.reset();
    return status;
}
