#include "mmain.h"

#include "job_database_name.h"
#include "program_title.h"
#include "team_database_dialog.h"

#include "database.h"
#include "database_choice.h"
#include "error.h"
#include "job_database.h"
#include "main_menu.h"
#include "main_window.h"
#include "message_sink.h"
#include "program_settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

#include <exception>

namespace {

// The type and icon of each file a file dialog lists, told by its name alone.
// Qt's own provider reads a file whose name it does not know (*.bjd among
// them) to guess its type, and closing that read drops the locks that SQLite
// holds on the job database in use: another program would then take the
// file for unused and remove its log. Called on the dialog's own thread for
// listing files, so it keeps no state.
class FileTypeByName : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info);
        if (isJobDatabase(info))
            return QStringLiteral("Job database");
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        if (mime.isDefault())
            return QStringLiteral("File");
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(QAbstractFileIconProvider::Folder);
        const QIcon file = QFileIconProvider::icon(QAbstractFileIconProvider::File);
        if (isJobDatabase(info))
            return QIcon::fromTheme(QStringLiteral("brennock"), file);
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return mime.isDefault() ? file : QIcon::fromTheme(mime.iconName(), file);
    }
    using QFileIconProvider::icon;

private:
    static bool isJobDatabase(const QFileInfo& info)
    {
        return info.suffix().compare(QLatin1String(JobDatabaseExtension), Qt::CaseInsensitive) == 0;
    }
};

}  // namespace

void QtDatabaseFileDialog::Configure(QFileDialog& dialog, const QString& title,
                                     const QStringList& filters, const QString& initialFile)
{
    // Qt's own dialog, whatever the desktop: a dialog of the desktop's own
    // running inside the program reads the files it lists to guess their
    // types, and that is not to be changed from here.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    static FileTypeByName types;
    dialog.setIconProvider(&types);
    dialog.setWindowTitle(title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (!initialFile.isEmpty()) {
        const QFileInfo info(initialFile);
        if (info.isDir()) {
            dialog.setDirectory(info.absoluteFilePath());
        } else {
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
    }
}

void QtDatabaseFileDialog::ConfigureSave(QFileDialog& dialog, const QString& title,
                                         const QStringList& filters, const QString& initialFile)
{
    Configure(dialog, title, filters, initialFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromLatin1(JobDatabaseExtension));
    // A job database is never replaced: the caller refuses an existing file
    // with a message, so the dialog must not first ask "replace it?".
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
}

QString QtDatabaseFileDialog::ShowOpen(const QString& title, const QStringList& filters,
                                       const QString& initialFile)
{
    QFileDialog dialog;
    Configure(dialog, title, filters, initialFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        throw CancelSelectedError();
    return dialog.selectedFiles().constFirst();
}

QString QtDatabaseFileDialog::ShowSave(const QString& title, const QStringList& filters,
                                       const QString& initialFile)
{
    QFileDialog dialog;
    ConfigureSave(dialog, title, filters, initialFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        throw CancelSelectedError();
    return dialog.selectedFiles().constFirst();
}

QString DatabaseFileDialog::ShowTeamDatabase(const QString&)
{
    throw CancelSelectedError();
}

QString QtDatabaseFileDialog::ShowTeamDatabase(const QString& initialUri)
{
    TeamDatabaseDialog dialog(QApplication::activeWindow());
    dialog.setUri(initialUri);
    if (dialog.exec() != QDialog::Accepted)
        throw CancelSelectedError();
    return dialog.uri();
}

BrennockError CancelSelectedError()
{
    return BrennockError(StartupError::CancelSelected, QStringLiteral("CommonDialog1"),
                         QStringLiteral("Cancel was selected."));
}

QString StartupDialogTitle()
{
    return ProgramTitle() + QStringLiteral(" by Quenderby");
}

QStringList StartupDialogFilters()
{
    const QString ext = QString::fromLatin1(JobDatabaseExtension);
    return {QStringLiteral("Database files(*.%1)").arg(ext), QStringLiteral("All files (*)")};
}

void SetApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quenderby"));
    QCoreApplication::setApplicationName(ProgramTitle());
}

QString DefaultJobDatabasePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("jobs.") + QString::fromLatin1(JobDatabaseExtension));
}

namespace {

// A first run finds no job database of the user's own: make one, so that
// pressing Open is all it takes to start. When it cannot be made the dialog
// simply opens without a file selected; the user may still pick any other.
QString EnsureDefaultJobDatabase(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (QFileInfo::exists(path))
        return path;
    try {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return {};
        CreateJobDatabase(path);
        return path;
    } catch (const std::exception&) {
        return {};
    }
}

// The file the start-up dialog selects at first: the job database opened
// last while it is still there, else the user's own.
QString OfferedDatabase(const QString& defaultDatabase, const ProgramSettings* settings)
{
    if (settings) {
        const QString last = settings->lastDatabase();
        if (!last.isEmpty() && QFileInfo(last).isFile())
            return last;
    }
    return defaultDatabase;
}

void ShowStartupError(const QString& description)
{
    MsgBox(QStringLiteral("This application has an error: ") + description, MsgButtons::OK,
           MsgIcon::None, QStringLiteral("BrennockII"));
}

}  // namespace

QString DatabaseFileArgument(const QString& argument)
{
    if (!IsJobDatabaseFile(argument))
        return argument;
    QString path = argument;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(argument).toLocalFile();
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::unique_ptr<frmMain> Main(DatabaseFileDialog& dialog, const QString& defaultDatabasePath)
{
    StartOptions options;
    options.defaultDatabasePath = defaultDatabasePath;
    return Main(dialog, options);
}

std::unique_ptr<frmMain> Main(DatabaseFileDialog& dialog, const StartOptions& options)
{
    try {
        const QString initialFile = EnsureDefaultJobDatabase(options.defaultDatabasePath);
        std::unique_ptr<CDatabase> database;
        if (!options.databaseFile.isEmpty()) {
            try {
                database = OpenJobDatabaseFile(options.databaseFile, options.settings, options.passwords);
            } catch (const BrennockError& e) {
                // The file asked for is reported, then the program starts as
                // it always does.
                MsgBox(QStringLiteral("The job database %1 could not be opened.\n\n%2")
                           .arg(QDir::toNativeSeparators(options.databaseFile), e.description()),
                       MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
            }
        }
        if (!database) {
            const QString chosen = dialog.ShowOpen(StartupDialogTitle(), StartupDialogFilters(),
                                                   OfferedDatabase(initialFile, options.settings));
            database = OpenJobDatabaseFile(chosen, options.settings, options.passwords);
        }
        auto window = std::make_unique<frmMain>(std::move(database));
        window->commands()->UseFileDialog(&dialog);
        window->commands()->database->UsePasswords(options.passwords);
        window->commands()->UseSettings(options.settings);
        window->show();
        return window;
    } catch (const BrennockError& e) {
        ShowStartupError(e.description());
    } catch (const std::exception& e) {
        ShowStartupError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowStartupError(QStringLiteral("An unexpected failure stopped the program."));
    }
    return nullptr;
}
