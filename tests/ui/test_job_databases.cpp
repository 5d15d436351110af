// Job databases from inside the program and from outside it: switching to
// another database, making a new one, the recent list, a file named on the
// command line, and what the program remembers from one run to the next.

#include "window_fixture.h"

#include "all_jobs_pane.h"
#include "job.h"
#include "worksheet_pane.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTreeView>
#include <QUrl>

namespace {

// Qt gives an empty string for a path that does not exist, so a comparison of two canonical paths
// says something only while the files are there. The tests compare this way because a temporary
// folder can be reached through a link, which makes two spellings of one file.
QString Canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The assertion leaves only this helper when the file cannot be opened; the calling test runs on
// with the failure recorded. The text is flushed when f goes out of scope, so the file is complete
// once the call returns.
void WriteText(const QString& path, const char* text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

class JobDatabases : public WindowOnDatabase {
protected:
    // A second job database holding one stored job, "Stored in B".
    QString databaseWithOneJob(const QString& name)
    {
        // The session opened here is separate from the window's, so the window stays on its own
        // database until a test switches it.
        const QString other = file(name);
        CreateJobDatabase(other);
        CJob job;
        job.setJobTitle("Stored in B");
        StoreOf(OpenSession(other)).SaveJob(job, Currency());
        return other;
    }

    // Titles of the jobs under the root of the All Jobs tree, in the order shown. The list is
    // empty both when there is no root and when the root has no jobs.
    QStringList treeJobs()
    {
        QStringList jobs;
        const QModelIndex root = cmd->allJobs->node("JOBS");
        if (!root.isValid())
            return jobs;
        const QAbstractItemModel* model = root.model();
        for (int i = 0; i < model->rowCount(root); ++i)
        {
            const QString text = AllJobsPane::nodeText(model->index(i, 0, root));
            // A node's text goes on after the title with the CLI and the date, so "Stored in B
            // CLI = ..." is cut to "Stored in B". Without that mark indexOf gives -1, and left(-1)
            // keeps the whole text.
            jobs << text.left(text.indexOf("    CLI"));
        }
        return jobs;
    }
};

TEST_F(JobDatabases, SwitchingSettlesUnsavedWorkFirst)
{
    const QString other = databaseWithOneJob("b.bjd");
    const struct {
        const char* what;
        bool changes;
        // What the user answers to the question about unsaved work. The case without changes has
        // Cancel here, so a question wrongly asked there would also stop the switch and show up in
        // the checks.
        MsgAnswer answer;
        bool switched;
        int64_t jobsSavedInA;
    } cases[] = {
        {"no changes", false, MsgAnswer::Cancel, true, 0},
        {"save", true, MsgAnswer::Save, true, 1},
        {"discard", true, MsgAnswer::Discard, true, 0},
        {"cancel", true, MsgAnswer::Cancel, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts on a.bjd, emptied, with the All Jobs view up.
        window.reset();
        // The window has to be gone before its file is removed. A fresh file is needed because the
        // save case stores a job, which the later cases would otherwise count as theirs.
        QFile::remove(path);
        CreateJobDatabase(path);
        makeWindow(OpenJobDatabaseFile(path, settings.get()));
        // The tree has to be in sight before the switch, as the checks below want it refilled
        // without the view being chosen again.
        cmd->menu->mnuViewJobs->trigger();
        if (c.changes) {
            unsavedJob();
            w().grdJob_Click(1);  // one task out of its row, back in the entry
            // While a task is out of its row the grid is disabled. This proves the starting state,
            // so that finding the grid enabled after the switch means something.
            ASSERT_FALSE(w().work().grid().Enabled());
        }
        messages.messages.clear();
        messages.answer = c.answer;
        // Saving asks first about the task taken out: it goes back in.
        if (c.answer == MsgAnswer::Save)
            messages.answers = {MsgAnswer::Save, MsgAnswer::AddTask};
        dialog.answers = {other};

        cmd->menu->mnuFileOpenDatabase->trigger();

        QStringList asked = c.changes ? QStringList{SaveQuestion} : QStringList{};
        if (c.answer == MsgAnswer::Save)
            asked << QStringLiteral("The task \"Lift carton\" was taken out of the job to be corrected "
                                    "and has not been added back. Add it back to the job and save, or "
                                    "save the job without it?");
        // The whole list is compared, so an extra question, a missing one or a changed order fails
        // the case.
        EXPECT_EQ(prompts(), asked);
        if (c.answer == MsgAnswer::Save) {
            // The job began with two tasks and one was taken out. Two stored rows show that the
            // one in the entry was put back before the job was written.
            EXPECT_EQ(CountRows(path, "Tasks"), 2);
        }
        EXPECT_EQ(CountRows(path, "Jobs"), c.jobsSavedInA);
        // The file is asked for exactly once in each case, the cancelled one included: choosing a
        // file comes first, and only then is the unsaved work settled.
        ASSERT_EQ(dialog.asked.size(), 1u);
        dialog.asked.clear();
        if (c.switched) {
            EXPECT_EQ(Canonical(databaseName()), Canonical(other));
            // The job on screen belonged to the old database, so after the switch the job, the
            // grid, the worksheet and the header all start empty, and nothing counts as changed.
            EXPECT_EQ(w().job().TaskCount(), 0);
            EXPECT_TRUE(w().work().grid().text(1, JobGrid::ColName).isEmpty());
            EXPECT_TRUE(w().work().grid().Enabled());
            EXPECT_TRUE(w().worksheetPane()->box(WorksheetPane::NameBox)->text().isEmpty());
            EXPECT_TRUE(header().txtInfo(JobHeaderPane::JobTitle).isEmpty());
            EXPECT_FALSE(changed());
            EXPECT_TRUE(w().windowTitle().contains("b.bjd")) << w().windowTitle().toStdString();
            // The tree in sight follows the new database.
            EXPECT_EQ(w().currentView(), frmMain::AllJobsView);
            EXPECT_EQ(treeJobs(), QStringList{"Stored in B"});
            EXPECT_EQ(Canonical(settings->lastDatabase()), Canonical(other));
        } else {
            EXPECT_EQ(Canonical(databaseName()), Canonical(path));
            // Cancelling leaves the work exactly as it stood: of the two tasks one is still in the
            // job, and the other is still in the entry, which is why the name box has text.
            EXPECT_EQ(w().job().TaskCount(), 1);
            EXPECT_FALSE(w().worksheetPane()->box(WorksheetPane::NameBox)->text().isEmpty());
            EXPECT_EQ(header().txtInfo(JobHeaderPane::JobTitle), "Palletiser");
            EXPECT_TRUE(changed());
            EXPECT_TRUE(w().windowTitle().contains("a.bjd")) << w().windowTitle().toStdString();
        }
    }
}

TEST_F(JobDatabases, AFileThatIsNotADatabaseLeavesTheOldOneOpenAndWorking)
{
    const QString notes = file("notes.bjd");
    WriteText(notes, "These are not the jobs you are looking for.\n");
    unsavedJob();
    messages.answer = MsgAnswer::Discard;
    // Three ways for a file to fail: one with other contents, one that does not exist, and a
    // folder. The job stays unsaved after each, so every round asks the save question again.
    for (const QString& bad : {notes, file("missing.bjd"), dir.path()}) {
        SCOPED_TRACE(bad.toStdString());
        messages.messages.clear();
        dialog.answers = {bad};
        cmd->menu->mnuFileOpenDatabase->trigger();
        // First the question about the unsaved job, answered with Discard, then the report of the
        // failure.
        ASSERT_EQ(messages.messages.size(), 2u);
        EXPECT_EQ(messages.messages[0].prompt, SaveQuestion);
        const QString report = messages.messages[1].prompt;
        EXPECT_TRUE(report.startsWith("The job database " + QDir::toNativeSeparators(bad) + " could not be opened."))
            << report.toStdString();
        EXPECT_TRUE(report.contains("Error opening the database.")) << report.toStdString();
        EXPECT_EQ(messages.messages[1].title, "Brennock II");
        EXPECT_EQ(Canonical(databaseName()), Canonical(path));
        // Nothing of the job was lost: discarding only counts once the other
        // database is open.
        EXPECT_EQ(w().job().TaskCount(), 2);
        EXPECT_TRUE(changed());
    }
    EXPECT_FALSE(QFileInfo::exists(file("missing.bjd"))) << "a missing file must not be made";
    EXPECT_NE(settings->lastDatabase(), file("missing.bjd"));

    // The database in use still works.
    messages.messages.clear();
    // The earlier reports are cleared first, so a message found after this can only come from the
    // save itself.
    cmd->menu->mnuFileSave->trigger();
    EXPECT_TRUE(messages.messages.empty()) << prompts().join("; ").toStdString();
    EXPECT_EQ(CountRows(path, "Jobs"), 1);
    EXPECT_EQ(CountRows(path, "Tasks"), 2);
    cmd->menu->mnuViewJobs->trigger();
    EXPECT_EQ(treeJobs(), QStringList{"Palletiser"});
}

TEST_F(JobDatabases, NewJobDatabaseIsMadeWithItsExtensionAndOpened)
{
    // A filled header without a task is already unsaved work, which is why the save question is
    // expected.
    fillHeader();
    messages.answer = MsgAnswer::Discard;
    dialog.answers = {file("site")};
    cmd->menu->mnuFileNewDatabase->trigger();
    const QString made = file("site.bjd");
    EXPECT_EQ(prompts(), QStringList{SaveQuestion});
    ASSERT_TRUE(QFileInfo::exists(made));
    // CheckJobDatabase returns a list of complaints; an empty one means that the new file has the
    // form of a job database.
    EXPECT_TRUE(CheckJobDatabase(made).isEmpty()) << CheckJobDatabase(made).join("; ").toStdString();
    EXPECT_EQ(Canonical(databaseName()), Canonical(made));
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_TRUE(dialog.asked[0].save);
    EXPECT_EQ(dialog.asked[0].title, "New Job Database");

    // Saving goes to the new database.
    addTask(MakeTask("Lift carton", "22", "2"));
    // The new database began with an empty job, so the header is filled again for the save. The
    // zero count for the old database also shows that the discarded header was not written there.
    fillHeader();
    cmd->menu->mnuFileSave->trigger();
    EXPECT_EQ(CountRows(made, "Jobs"), 1);
    EXPECT_EQ(CountRows(path, "Jobs"), 0);

    // The next New starts where the last one went.
    messages.messages.clear();
    dialog.asked.clear();
    // A null string stands for a dialog that the user cancels.
    dialog.answers = {QString()};
    cmd->menu->mnuFileNewDatabase->trigger();
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(Canonical(dialog.asked[0].initialFile), Canonical(dir.path()));
    EXPECT_TRUE(messages.messages.empty()) << "cancelled before anything was asked";
}

TEST_F(JobDatabases, NewJobDatabaseNeverReplacesAFile)
{
    const QString existing = file("site.bjd");
    WriteText(existing, "precious");
    const QString before = databaseName();
    // The same file named in full and without its extension. The second becomes site.bjd, so the
    // check for an existing file has to look at the finished name, not at the one typed.
    for (const QString& answer : {existing, file("site")}) {
        SCOPED_TRACE(answer.toStdString());
        messages.messages.clear();
        dialog.answers = {answer};
        cmd->menu->mnuFileNewDatabase->trigger();
        // There is no unsaved work here, so the refusal is the only message.
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_TRUE(messages.messages[0].prompt.contains("exists already")) << messages.messages[0].prompt.toStdString();
        EXPECT_EQ(databaseName(), before);
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "precious");
    }
}

TEST_F(JobDatabases, RecentListMostRecentFirstGoneFilesDisabled)
{
    // Kept in the order the menu should show: each file opened goes to the front, which ends as
    // c.bjd, b.bjd and then the starting database.
    QStringList opened{path};
    for (const char* name : {"b.bjd", "c.bjd"}) {
        CreateJobDatabase(file(name));
        dialog.answers = {file(name)};
        cmd->menu->mnuFileOpenDatabase->trigger();
        opened.prepend(file(name));
    }
    QFile::remove(file("b.bjd"));
    // Whether a file still exists is looked up when the menu is filled, so it is filled again
    // after the removal.
    cmd->database->FillRecentMenu();
    const QList<QAction*> items = cmd->menu->mnuFileRecent->actions();
    ASSERT_EQ(items.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Canonical(items[i]->data().toString()), Canonical(opened[i]));
        // The entries are numbered from 1 with the digit as the shortcut key, as in "&1 " for the
        // first.
        EXPECT_TRUE(items[i]->text().startsWith(QStringLiteral("&%1 ").arg(i + 1))) << items[i]->text().toStdString();
        // Index 1 is b.bjd, the file just removed. It keeps its place in the list but cannot be
        // chosen.
        EXPECT_EQ(items[i]->isEnabled(), i != 1);
    }

    // Choosing an entry opens it.
    items[2]->trigger();
    EXPECT_EQ(Canonical(databaseName()), Canonical(path));
    // The entries are fetched again, because opening a database changes the list and the earlier
    // items no longer give its order.
    EXPECT_EQ(Canonical(cmd->menu->mnuFileRecent->actions().first()->data().toString()), Canonical(path));
}

TEST(ProgramSettingsFile, RecentListKeepsEightDistinctFiles)
{
    QTemporaryDir dir;
    ProgramSettings settings(dir.filePath("settings.ini"));
    EXPECT_TRUE(settings.recentDatabases().isEmpty());
    EXPECT_EQ(settings.weightUnit(), ProgramSettings::WeightUnit::Pounds);
    // Adding 0 to 9 leaves 9 down to 2, as the two oldest drop off. Adding 5 again then gives 5,
    // 9, 8, 7, 6, 4, 3, 2: still eight, with nothing lost for the repeat.
    for (int i = 0; i < 10; ++i)
        settings.addRecentDatabase(dir.filePath(QStringLiteral("%1.bjd").arg(i)));
    // The same file again, by another name of it, moves to the head once.
    settings.addRecentDatabase(dir.filePath("sub/../5.bjd"));
    // Neither the folder "sub" nor the files exist, so the two names of 5.bjd have to be matched
    // by tidying the path and not by asking the disk.
    const QStringList recent = settings.recentDatabases();
    ASSERT_EQ(recent.size(), ProgramSettings::MaxRecentDatabases);
    EXPECT_EQ(recent.first(), dir.filePath("5.bjd"));
    EXPECT_EQ(recent.count(dir.filePath("5.bjd")), 1);
    EXPECT_EQ(recent.at(1), dir.filePath("9.bjd"));
    EXPECT_FALSE(recent.contains(dir.filePath("1.bjd")));
}

TEST(StartArguments, DatabaseFileArgumentIsMadeAbsolute)
{
    // An empty argument stays empty and does not turn into the current folder. A file URL is
    // recognised in either letter case and its escapes are decoded, so "site%20two.bjd" gives
    // "site two.bjd".
    const struct {
        QString argument;
        QString expected;
    } cases[] = {
        {"", ""},
        {"jobs.bjd", QDir(QDir::currentPath()).filePath("jobs.bjd")},
        {"/data/../data/site.bjd", "/data/site.bjd"},
        {"file:///data/site%20two.bjd", "/data/site two.bjd"},
        {"FILE:///data/site.bjd", "/data/site.bjd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        EXPECT_EQ(DatabaseFileArgument(c.argument), c.expected);
    }
}

TEST(StartArguments, RealSaveDialogAddsTheExtensionAndNeverOffersToReplace)
{
    QTemporaryDir dir;
    QFileDialog dialog;
    // Keeps the test on Qt's own dialog, whose settings can be read back without showing it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QtDatabaseFileDialog::ConfigureSave(dialog, "New Job Database", StartupDialogFilters(), dir.path());
    EXPECT_EQ(dialog.windowTitle(), "New Job Database");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(dialog.defaultSuffix(), "bjd");
    // The dialog does not offer to replace a file, since the program itself refuses a name that
    // exists already.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(Canonical(dialog.directory().absolutePath()), Canonical(dir.path()));
    EXPECT_EQ(WithJobDatabaseExtension("/x/site"), "/x/site.bjd");
    EXPECT_EQ(WithJobDatabaseExtension("/x/site.BJD"), "/x/site.BJD");
    // Only .bjd counts as the extension, in either letter case. Another ending is taken as part of
    // the name, so .bjd is added after it.
    EXPECT_EQ(WithJobDatabaseExtension("/x/site.db"), "/x/site.db.bjd");
}

// Start-up as main() runs it: the command line, the dialog and the settings.
class StartingUp : public ::testing::Test {
protected:
    // The window goes first, while the settings, the message sink and the folder it was started
    // with still exist.
    void TearDown() override
    {
        window.reset();
    }

    // Gives null when the start ends without a window. The options carry a plain pointer to the
    // settings, so a test must destroy the window before it replaces them.
    std::unique_ptr<frmMain> start(ScriptedFileDialog& dialog, const QString& named = {})
    {
        StartOptions options;
        options.defaultDatabasePath = dir.filePath("data/jobs.bjd");
        options.databaseFile = named;
        options.settings = settings.get();
        return Main(dialog, options);
    }

    QTemporaryDir dir;
    RecordingMessageSink messages;
    // Declared after messages, which it points to, so that it is destroyed before them.
    ScopedMessageSink installed{&messages};
    std::unique_ptr<ProgramSettings> settings = std::make_unique<ProgramSettings>(dir.filePath("settings.ini"));
    std::unique_ptr<frmMain> window;
};

TEST_F(StartingUp, NamedGoodFileOpensWithoutTheDialog)
{
    const QString good = dir.filePath("good.bjd");
    CreateJobDatabase(good);
    ScriptedFileDialog dialog;
    window = start(dialog, good);
    ASSERT_NE(window, nullptr);
    // A good file on the command line takes the place of the dialog altogether.
    EXPECT_TRUE(dialog.asked.empty());
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(Canonical(window->database()->dbName()), Canonical(good));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().contains("good.bjd"));
}

TEST_F(StartingUp, NamedBadFileIsReportedThenTheDialogAsks)
{
    const QString bad = dir.filePath("bad.bjd");
    WriteText(bad, "not a database");
    const QString chosen = dir.filePath("chosen.bjd");
    CreateJobDatabase(chosen);
    ScriptedFileDialog dialog;
    dialog.answers = {chosen};
    window = start(dialog, bad);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(messages.messages.size(), 1u);
    // The documented failure, then its cause.
    EXPECT_EQ(messages.messages[0].prompt,
              "The job database " + QDir::toNativeSeparators(bad)
                  + " could not be opened.\n\nError opening the database.\n\nThe file \"" + bad
                  + "\" could not be opened as a job database. The job database file is damaged or "
                    "is not a job database.");
    EXPECT_EQ(messages.messages[0].title, "Brennock II");
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(dialog.asked[0].title, "Brennock II by Quenderby");
    EXPECT_EQ(Canonical(window->database()->dbName()), Canonical(chosen));

    // Cancelling the dialog then ends the start as it always did.
    window.reset();
    messages.messages.clear();
    // With no answers set, this dialog behaves as if cancelled.
    ScriptedFileDialog cancelling;
    window = start(cancelling, bad);
    EXPECT_EQ(window, nullptr);
    // The bad file is reported again, and then the cancelled dialog adds its own message.
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1].prompt, "This application has an error: Cancel was selected.");
}

TEST_F(StartingUp, WeightUnitLastDatabaseAndWindowSurviveARestart)
{
    const QString site = dir.filePath("site.bjd");
    CreateJobDatabase(site);
    {
        // First start: pounds, and the user's own database offered.
        ScriptedFileDialog dialog;
        // Nothing in this test makes this file, so the start has to make it, folder included, for
        // a window to come up.
        dialog.answers = {dir.filePath("data/jobs.bjd")};
        window = start(dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(dialog.asked.at(0).initialFile, dir.filePath("data/jobs.bjd"));
        // The load constant follows the weight unit: 51 in pounds here, and 23 after the restart
        // in kilograms.
        EXPECT_EQ(window->loadConstant(), 51);
        window->commands()->menu->mnuWeightKg->trigger();
        // The window goes on using the dialog it was started with, so the next answer is set on
        // the same object.
        dialog.answers = {site};
        window->commands()->menu->mnuFileOpenDatabase->trigger();
        // Moved away from where it first opened, so that finding it there after the restart can
        // only come from the stored position.
        window->setGeometry(window->geometry().translated(15, 25));
        const QRect placed = window->geometry();
        messages.answer = MsgAnswer::Yes;
        // The answer Yes is set beforehand for the question that closing may ask; the position is
        // compared with the one noted just before.
        ASSERT_TRUE(window->close());
        window.reset();

        // The settings file is read afresh, as a new run would.
        settings = std::make_unique<ProgramSettings>(dir.filePath("settings.ini"));
        ScriptedFileDialog again;
        again.answers = {site};
        window = start(again);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(again.asked.size(), 1u);
        EXPECT_EQ(Canonical(again.asked[0].initialFile), Canonical(site));
        EXPECT_EQ(window->loadConstant(), 23);
        EXPECT_EQ(window->worksheetPane()->lblWeight->text(), "(Kg.)");
        EXPECT_TRUE(window->commands()->menu->mnuWeightKg->isChecked());
        EXPECT_FALSE(window->commands()->menu->mnuWeightLbs->isChecked());
        EXPECT_EQ(window->geometry(), placed);
    }
    // A last database that has gone: the user's own is offered again.
    window.reset();
    // Removed only after the window that had it open is gone. The stored last database now names a
    // missing file.
    QFile::remove(site);
    ScriptedFileDialog third;
    window = start(third);
    // This dialog has no answer, so only what it was offered is checked and not whether a window
    // came.
    ASSERT_EQ(third.asked.size(), 1u);
    EXPECT_EQ(third.asked[0].initialFile, dir.filePath("data/jobs.bjd"));
}

}  // namespace
