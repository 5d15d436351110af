// Start-up: the database question, its one failure message, the first run.

#include "database.h"
#include "job_database.h"
#include "job_header_pane.h"
#include "main_menu.h"
#include "main_window.h"
#include "message_box_sink.h"
#include "message_sink.h"
#include "mmain.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

namespace {

// Answers the open dialog as a user would: a file, or Cancel.
class AnsweringDialog : public DatabaseFileDialog {
public:
    // File hands back the path given to the constructor, Cancel throws, and InitialFile echoes the
    // path the program proposes, so the returned window depends on that proposal being usable.
    enum class Answer { File, Cancel, InitialFile };
    explicit AnsweringDialog(Answer a, QString file = {}) : answer(a), file(std::move(file)) {}

    // The arguments are recorded before the switch, so a test can check what was asked even when
    // the answer is Cancel and the call leaves by an exception.
    QString ShowOpen(const QString& t, const QStringList& f, const QString& initial) override
    {
        ++shown;
        title = t;
        filters = f;
        initialFile = initial;
        // The program's window must not be up while the question is asked.
        windowsVisibleWhileAsked = visibleWindows();
        switch (answer) {
        case Answer::Cancel:
            // Cancel travels as an exception, not as an empty path; the "cancel" case below
            // expects it to end as the message "Cancel was selected."
            throw CancelSelectedError();
        case Answer::InitialFile:
            return initial;
        case Answer::File:
            break;
        }
        return file;
    }

    QString ShowSave(const QString&, const QStringList&, const QString&) override
    {
        // ADD_FAILURE marks the test failed but does not leave the function, so the throw is still
        // needed in place of a return value.
        ADD_FAILURE() << "start-up never asks where to make a job database";
        throw CancelSelectedError();
    }

    // Hidden top-level widgets are in Qt's list too, hence the visibility test. Static, so it can
    // also be called after the dialog has answered.
    static int visibleWindows()
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() ? 1 : 0;
        return n;
    }

    Answer answer;
    QString file;
    int shown = 0;
    QString title;
    QStringList filters;
    QString initialFile;
    // Stays -1 until the dialog is asked, so an expected 0 also proves that the question was put.
    int windowsVisibleWhileAsked = -1;
};

class Startup : public ::testing::Test {
protected:
    // The window goes while the message sink is still installed and the temporary folder with its
    // database still exists.
    void TearDown() override { window.reset(); }

    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    RecordingMessageSink messages;
    // Points at messages, so it must be declared after it: members are destroyed in reverse order,
    // and the sink is uninstalled before the recorder goes.
    ScopedMessageSink installed{&messages};
    std::unique_ptr<frmMain> window;
};

// Runs start-up once for each row of a table. Every row must give a null window, one question, one
// message and nothing visible on screen.
TEST_F(Startup, FailuresGiveOneMessageAndNoWindow)
{
    ASSERT_TRUE(dir.isValid());
    {
        // The inner block closes the file, so its text is on disk before start-up reads it.
        QFile text(file("notes.bjd"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("These are not the jobs you are looking for.\n");
    }
    // A file that another program holds locked is in use, not damaged.
    const QString locked = file("locked.bjd");
    CreateJobDatabase(locked);
    // This second connection keeps its transaction open through the whole loop, so the lock is
    // still held when the "locked" row runs last. It is released only by the ROLLBACK at the end.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(locked).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "INSERT INTO Jobs (JobTitle) VALUES ('x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // An empty cause means the message is the documented text and nothing more; otherwise the
    // cause is a fragment to look for in the paragraph that follows it.
    const struct {
        const char* what;
        AnsweringDialog::Answer answer;
        QString file;
        QString description;
        QString cause;  // the paragraph after the documented text
    } cases[] = {
        {"cancel", AnsweringDialog::Answer::Cancel, {}, "Cancel was selected.", {}},
        {"not a database", AnsweringDialog::Answer::File, file("notes.bjd"),
         "Error opening the database.", "is damaged or is not a job database"},
        {"missing file", AnsweringDialog::Answer::File, file("absent.bjd"),
         "Error opening the database.", "No such file"},
        {"folder", AnsweringDialog::Answer::File, dir.path(), "Error opening the database.",
         "It is a folder"},
        {"locked", AnsweringDialog::Answer::File, locked, "Error opening the database.",
         "in use by another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder outlives each pass, so without this the second row would find two messages
        // and fail the count of one.
        messages.messages.clear();
        AnsweringDialog dialog(c.answer, c.file);
        window = Main(dialog, QString());
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(dialog.shown, 1);
        // ASSERT, not EXPECT: front() on an empty vector is undefined, so the test must stop here
        // if no message came.
        ASSERT_EQ(messages.messages.size(), 1u);
        const auto& m = messages.messages.front();
        const QString documented = QStringLiteral("This application has an error: ") + c.description;
        if (c.cause.isEmpty()) {
            EXPECT_EQ(m.prompt, documented);
        } else {
            // Only the fixed start and the cause are compared. For the folder row that is "This
            // application has an error: Error opening the database.", a blank line, "The file ",
            // and somewhere after it "It is a folder".
            EXPECT_TRUE(m.prompt.startsWith(documented + QStringLiteral("\n\nThe file ")))
                << m.prompt.toStdString();
            EXPECT_TRUE(m.prompt.contains(c.cause)) << m.prompt.toStdString();
        }
        EXPECT_EQ(m.buttons, MsgButtons::OK);
        EXPECT_EQ(m.icon, MsgIcon::None);
        EXPECT_EQ(m.title, "BrennockII");
        // A null return alone would not show that no window was left on the screen.
        EXPECT_EQ(AnsweringDialog::visibleWindows(), 0);
    }
    // SQLite's plain open creates a file that is absent, so the program has to open in a way that
    // does not.
    EXPECT_FALSE(QFileInfo::exists(file("absent.bjd"))) << "a missing file must not be created";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// A file that is not quite as the program makes it opens, with one message
// that names what differs; a file of a newer version opens read-only.
TEST_F(Startup, AFileNotAsTheProgramMakesItIsOpenedWithOneWarning)
{
    const QString path = file("odd.bjd");
    // Starting from a complete job database leaves the three changes below as the only differences
    // to report.
    CreateJobDatabase(path);
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        // Each statement gives one difference: a stored query with other text, a trigger the
        // program does not make, and a file version of 7. All three must end up in a single
        // message.
        ASSERT_EQ(sqlite3_exec(raw,
                               "UPDATE StoredQueries SET Sql = 'SELECT 1 AS ID' WHERE Name = 'qryGetJobID';"
                               "CREATE TRIGGER Wipe AFTER INSERT ON Jobs BEGIN DELETE FROM Jobs; END;"
                               "PRAGMA user_version = 7;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    AnsweringDialog dialog(AnsweringDialog::Answer::File, path);
    window = Main(dialog, QString());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(messages.messages.size(), 1u);
    const auto& m = messages.messages.front();
    EXPECT_EQ(m.title, QStringLiteral("Brennock II"));
    EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    // The parts are looked for separately, so the wording between them may change. Version 7
    // accounts for the first two, the altered query for the third and the trigger for the fourth.
    for (const char* part : {"newer version of Brennock II (file version 7", "reading only",
                             "not the program's own: qryGetJobID.", "triggers (\"Wipe\")",
                             "brennock-cli db check"})
        EXPECT_TRUE(m.prompt.contains(QLatin1String(part))) << part << "\n" << m.prompt.toStdString();
    // The message only says that the file is read-only; this checks the connection itself.
    EXPECT_TRUE(window->database()->db()->isReadOnly());

    // A picture of the box as the program shows it, for whoever looks at the build.
    const QString shots = qEnvironmentVariable("BRENNOCK_SCREENSHOTS");
    // An unset variable reads as empty, so an ordinary run skips the picture. No expectation
    // depends on it, and the result of save is ignored.
    if (!shots.isEmpty()) {
        QMessageBox box;
        PrepareMessageBox(box, m.prompt, m.buttons, m.icon, m.title);
        // show returns at once, where exec would wait for a click.
        box.show();
        box.grab().save(QDir(shots).filePath(QStringLiteral("open-warnings.png")));
    }
}

TEST_F(Startup, ValidDatabaseShowsWorksheetInPounds)
{
    const QString path = file("jobs.bjd");
    CreateJobDatabase(path);
    AnsweringDialog dialog(AnsweringDialog::Answer::File, path);
    window = Main(dialog, QString());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(dialog.windowsVisibleWhileAsked, 0);
    EXPECT_EQ(dialog.title, "Brennock II by Quenderby");
    EXPECT_EQ(dialog.filters, (QStringList{"Database files(*.bjd)", "All files (*)"}));
    ASSERT_NE(window->database(), nullptr);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would make equal files differ as text.
    EXPECT_EQ(QFileInfo(window->database()->dbName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());

    EXPECT_TRUE(window->isVisible());
    // windowTitle returns the [*] placeholder as it was set; Qt draws an asterisk there only while
    // the window is marked modified.
    EXPECT_EQ(window->windowTitle(), "Untitled job[*] - jobs.bjd - Brennock II - - NIOSH Lifting Equation for Multitask Jobs");
    EXPECT_FALSE(window->isWindowModified());
    MainMenuCommands* commands = window->commands();
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(window->currentView(), frmMain::WorksheetView);
    EXPECT_TRUE(commands->menu->mnuWeightLbs->isChecked());
    EXPECT_FALSE(commands->menu->mnuWeightKg->isChecked());
    EXPECT_EQ(window->worksheetPane()->lblWeight->text(), "(Lbs.)");
    EXPECT_EQ(window->loadConstant(), 51);
    EXPECT_EQ(commands->header->lstTasks->count(), 0);
}

TEST_F(Startup, FirstRunCreatesTheDefaultDatabaseAndOffersIt)
{
    // None of these folders exists yet, so start-up has to make the whole chain before it can
    // create the file.
    const QString defaultPath = file("data/Quenderby/Brennock II/jobs.bjd");
    AnsweringDialog first(AnsweringDialog::Answer::InitialFile);
    window = Main(first, defaultPath);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(first.initialFile, defaultPath);
    // An empty list means the check found no problem; otherwise its findings are joined into the
    // failure text.
    EXPECT_TRUE(CheckJobDatabase(defaultPath).isEmpty()) << CheckJobDatabase(defaultPath).join("; ").toStdString();

    // The next start finds it and offers it again, as it is.
    window.reset();
    // Read after the first window has gone, so closing it cannot move the time that is compared
    // below.
    const QDateTime made = QFileInfo(defaultPath).lastModified();
    // With Cancel the file is never chosen, so a changed time could come only from what start-up
    // does before it asks.
    AnsweringDialog second(AnsweringDialog::Answer::Cancel);
    window = Main(second, defaultPath);
    EXPECT_EQ(second.initialFile, defaultPath);
    EXPECT_EQ(QFileInfo(defaultPath).lastModified(), made);
}

TEST_F(Startup, UnusableDataFolderStillLetsTheUserChoose)
{
    // A folder that cannot be made (its parent is a file): no default, no
    // message, and the chosen database opens.
    {
        // Opening for writing creates an empty regular file, and no folder can be made beneath it.
        QFile blocker(file("blocker"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString path = file("chosen.bjd");
    CreateJobDatabase(path);
    AnsweringDialog dialog(AnsweringDialog::Answer::File, path);
    window = Main(dialog, file("blocker/Brennock II/jobs.bjd"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(dialog.initialFile.isEmpty());
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Startup, RealDialogOffersTheJobDatabaseSelected)
{
    const QString path = file("jobs.bjd");
    CreateJobDatabase(path);
    QFileDialog dialog;
    // Qt's own dialog keeps its filter, folder and selection in widgets, so they can be read back
    // without showing anything.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QtDatabaseFileDialog::Configure(dialog, StartupDialogTitle(), StartupDialogFilters(), path);
    EXPECT_EQ(dialog.windowTitle(), "Brennock II by Quenderby");
    EXPECT_EQ(dialog.nameFilters(), (QStringList{"Database files(*.bjd)", "All files (*)"}));
    EXPECT_EQ(dialog.selectedNameFilter(), "Database files(*.bjd)");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()).canonicalFilePath(),
              QFileInfo(dir.path()).canonicalFilePath());
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(dialog.selectedFiles().first()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(Startup, DefaultDatabaseLivesInTheUsersDataFolder)
{
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The isNull test below keeps the two apart when restoring.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    // Must come before the path is asked for: Qt builds per-application data folders from the
    // organisation and application names.
    SetApplicationIdentity();
    const QString path = DefaultJobDatabasePath();
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
    // Checked after the environment is restored, since the variable belongs to the whole process
    // and later tests would see it.
    EXPECT_EQ(path, dir.path() + "/Quenderby/Brennock II/jobs.bjd");
}

}  // namespace
