#include "mmain.h"

#include "database.h"
#include "error.h"
#include "job_database.h"
#include "main_window.h"
#include "message_sink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <exception>

void QtDatabaseFileDialog::Configure(QFileDialog& dialog, const QString& title,
                                     const QStringList& filters, const QString& initialFile)
{
    dialog.setWindowTitle(title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (!initialFile.isEmpty()) {
        const QFileInfo info(initialFile);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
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

BrennockError CancelSelectedError()
{
    return BrennockError(StartupError::CancelSelected, QStringLiteral("CommonDialog1"),
                         QStringLiteral("Cancel was selected."));
}

QString StartupDialogTitle()
{
    return QStringLiteral("Brennock II") + QStringLiteral(" by Quenderby");
}

QStringList StartupDialogFilters()
{
    const QString ext = QString::fromLatin1(JobDatabaseExtension);
    return {QStringLiteral("Database files(*.%1)").arg(ext), QStringLiteral("All files (*)")};
}

void SetApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quenderby"));
    QCoreApplication::setApplicationName(QStringLiteral("Brennock II"));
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

void ShowStartupError(const QString& description)
{
    MsgBox(QStringLiteral("This application has an error: ") + description, MsgButtons::OK,
           MsgIcon::None, QStringLiteral("BrennockII"));
}

}  // namespace

std::unique_ptr<frmMain> Main(DatabaseFileDialog& dialog, const QString& defaultDatabasePath)
{
    try {
        gDatabase = std::make_unique<CDatabase>();
        const QString initialFile = EnsureDefaultJobDatabase(defaultDatabasePath);
        const QString chosen = dialog.ShowOpen(StartupDialogTitle(), StartupDialogFilters(), initialFile);
        gDatabase->setdbName(chosen);
        auto window = std::make_unique<frmMain>();
        window->show();
        return window;
    } catch (const BrennockError& e) {
        ShowStartupError(e.description());
    } catch (const std::exception& e) {
        ShowStartupError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowStartupError(QStringLiteral("An unexpected failure stopped the program."));
    }
    gDatabase.reset();
    return nullptr;
}
