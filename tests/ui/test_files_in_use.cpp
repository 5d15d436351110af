// The job database the window has open keeps its locks whatever the window
// shows or opens: its file dialogs list the folder without reading the
// files, and opening the file again, by another name or from the recent list
// leaves the locks where they are. So another program sees the window as a
// user of the file, and every job saved on either side is kept.

#include "window_fixture.h"

#include "other_process.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QThread>

#include <functional>

#include <unistd.h>

namespace {

// Shows the program's own file dialog on `folder` until it has listed every
// file there with its type, as a user sees it in the detail view.
void ShowFileDialog(const std::function<void(QFileDialog&)>& configure, const QString& folder)
{
    QFileDialog dialog;
    configure(dialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.selectNameFilter(QStringLiteral("All files (*)"));
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const int files = int(QDir(folder).entryList(QDir::Files).size());
    const auto listed = [&] {
        const QModelIndex root = model->index(folder);
        int typed = 0;
        for (int row = 0; row < model->rowCount(root); ++row)
            typed += !model->type(model->index(row, 0, root)).isEmpty();
        return typed >= files;
    };
    QElapsedTimer timer;
    timer.start();
    while (!listed() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    EXPECT_TRUE(listed()) << "the dialog listed the folder";
    dialog.grab();
    QCoreApplication::processEvents();
    dialog.close();
}

class FilesInUse : public WindowOnDatabase {
protected:
    void save(const QString& title)
    {
        addTask(MakeTask(title + QStringLiteral(" lift"), "22", "2"));
        fillHeader(title);
        ASSERT_TRUE(cmd->job->mnuFileSave_Click()) << prompts().join('\n').toStdString();
        cmd->job->mnuFileNewCreate_Click();
    }

    QStringList storedTitles()
    {
        QStringList titles;
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT JobTitle FROM Jobs ORDER BY ID", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            titles << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return titles;
    }
};

}  // namespace

// Each way the window comes to files in the job database's folder leaves the
// locks in place, as another process sees them.
TEST_F(FilesInUse, TheWindowKeepsTheLocksOfItsJobDatabase)
{
    save(QStringLiteral("First"));
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-shm")));
    ASSERT_TRUE(AnotherProcessSeesOurLock(path)) << "the window's job database holds a shared lock";
    const QString folder = dir.path();
    const QString hardLink = file(QStringLiteral("b.bjd"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);

    const QStringList pdf = {QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*)")};
    const struct {
        const char* what;
        std::function<void()> run;
    } paths[] = {
        {"File > Open Job Database...",
         [&] {
             ShowFileDialog([&](QFileDialog& d) {
                 QtDatabaseFileDialog::Configure(d, "Open Job Database", StartupDialogFilters(), folder);
             }, folder);
         }},
        {"File > New Job Database...",
         [&] {
             ShowFileDialog([&](QFileDialog& d) {
                 QtDatabaseFileDialog::ConfigureSave(d, "New Job Database", StartupDialogFilters(), folder);
             }, folder);
         }},
        {"File > Export PDF...",
         [&] {
             ShowFileDialog([&](QFileDialog& d) { QtDatabaseFileDialog::ConfigureSave(d, "Export PDF", pdf, folder); },
                            folder);
         }},
        {"the recent list, on the job database in use", [&] { cmd->database->OpenDatabase(path); }},
        {"File > Open Job Database... on a link to it", [&] { cmd->database->OpenDatabase(hardLink); }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.what);
        p.run();
        EXPECT_TRUE(AnotherProcessSeesOurLock(path));
        EXPECT_EQ(databaseName(), path);
    }
    EXPECT_TRUE(prompts().join('\n').contains(QStringLiteral("which is open already")))
        << prompts().join('\n').toStdString();
}

// The window saves, the companion imports into the same file, the window
// saves again: every job is there afterwards.
TEST_F(FilesInUse, SavesOfTheWindowAndTheCompanionAreAllKept)
{
    save(QStringLiteral("Window first"));
    ShowFileDialog([&](QFileDialog& d) {
        QtDatabaseFileDialog::Configure(d, "Open Job Database", StartupDialogFilters(), dir.path());
    }, dir.path());

    const QString csv = file(QStringLiteral("imported.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,"
            "Freq,Duration,Coupling,DestControl\n"
            "Sack,51,30,20,10,25,30,50,0,90,1,1.5,Good,0\n");
    f.close();
    const auto companion = [](const QStringList& arguments) {
        QProcess cli;
        cli.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brennock-cli")),
                  arguments);
        EXPECT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        return cli.readAllStandardOutput();
    };
    companion({QStringLiteral("db"), QStringLiteral("import"), path, csv, QStringLiteral("--title"),
               QStringLiteral("Imported")});
    save(QStringLiteral("Window again"));

    // What another program reads now holds every job.
    const QByteArray exported = companion({QStringLiteral("db"), QStringLiteral("export"), path});
    for (const char* title : {"Window first", "Imported", "Window again"})
        EXPECT_TRUE(exported.contains(title)) << title << "\n" << exported.toStdString();
    window.reset();
    EXPECT_EQ(storedTitles(), (QStringList{QStringLiteral("Window first"), QStringLiteral("Imported"),
                                           QStringLiteral("Window again")}));
}
