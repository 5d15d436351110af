// A job database file that the program holds open keeps its locks whatever
// else the program does with files, and a user who may only read a job
// database leaves nothing behind that stops its owner from saving.

#include "db_test_support.h"

#include "held_files.h"
#include "other_process.h"
#include "stored_query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::shared_ptr<CTask> task(const QString& name)
{
    return sampleTask(name);
}

void saveJob(JobStore store, const QString& title)
{
    CJob job;
    job.setJobTitle(title);
    addTask(job, *task(QStringLiteral("Lift")));
    store.SaveJob(job, Currency::fromCount(10000));
}

// The same through a session of its own on the file at `path`.
void saveJob(const QString& path, const QString& title)
{
    CDatabase database;
    database.setdbName(path);
    saveJob(JobStore(database.db(), QStringLiteral("test")), title);
}

QStringList storedTitles(const QString& path)
{
    QStringList titles;
    RawDb raw(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw.handle(), "SELECT JobTitle FROM Jobs ORDER BY ID", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        titles << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return titles;
}

}  // namespace

// Every way the program may come to a file that it holds open leaves the
// locks in place: the same file opened again (by its name, through a link),
// its side files named, checked, backed up, or named as a new job database.
// One named under another name is refused, so that it never gets a second
// log.
TEST_F(JobDbTest, NothingInTheProgramDropsTheLocksOfTheFileItHolds)
{
    saveJob(store(), QStringLiteral("First"));
    ASSERT_TRUE(AnotherProcessSeesOurLock(path)) << "an open job database holds a shared lock";
    const QString hardLink = file(QStringLiteral("hard.bjd"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString symbolicLink = file(QStringLiteral("symbolic.bjd"));
    ASSERT_TRUE(QFile::link(path, symbolicLink));
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-shm")));

    const auto openAndClose = [](const QString& name) {
        return [name] { Connection::open(name, Connection::Mode::ReadOnly); };
    };
    const struct {
        const char* what;
        std::function<void()> run;
        const char* refusal;  // nullptr: it succeeds
    } paths[] = {
        {"opened again by its name", openAndClose(path), nullptr},
        {"opened through a symbolic link", openAndClose(symbolicLink), nullptr},
        {"opened through a hard link", openAndClose(hardLink), "which is open already"},
        {"its -wal file opened", openAndClose(path + QStringLiteral("-wal")), "which is open already"},
        {"its -shm file opened", openAndClose(path + QStringLiteral("-shm")), "which is open already"},
        {"checked", [this] { CheckJobDatabase(path); }, nullptr},
        {"backed up", [this] { BackupJobDatabase(path, file(QStringLiteral("copy.bjd"))); }, nullptr},
        {"named as a new job database", [this] { CreateJobDatabase(path); }, "could not be created"},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.what);
        if (p.refusal)
            expectFailure(p.run, QString::fromLatin1(p.refusal));
        else
            EXPECT_NO_THROW(p.run());
        EXPECT_TRUE(AnotherProcessSeesOurLock(path));
    }
    saveJob(store(), QStringLiteral("Second"));
    database.reset();
    EXPECT_EQ(storedTitles(path), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
    EXPECT_FALSE(QFileInfo::exists(hardLink + QStringLiteral("-wal")));
}

// The files SQLite keeps beside a job database belong to whoever made them:
// a user who may only read the file (db check, the window) makes none, so
// the owner's next save succeeds. Both users run in child processes of their
// own; only root can become them.
TEST(TwoUsers, AReaderLeavesNothingThatStopsTheOwnerFromSaving)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the owner and a reader as two other users";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder both may write, as a shared folder of a team is.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("team.bjd"));
    const TestUser owner = Nobody();
    const TestUser reader = Stranger();

    const auto ownerSaves = [&](const QString& title) {
        return RunAsUser(owner, [&] {
            saveJob(path, title);
            return QByteArray("saved");
        });
    };
    ChildOutcome made = RunAsUser(owner, [&] {
        ::umask(022);
        CreateJobDatabase(path);
        return QByteArray("made");
    });
    ASSERT_EQ(made.status, 0) << made.output.toStdString();
    made = ownerSaves(QStringLiteral("Owner's first"));
    ASSERT_EQ(made.status, 0) << made.output.toStdString();

    const struct {
        const char* what;
        std::function<QByteArray()> read;
    } readers[] = {
        {"db check", [&] { return CheckJobDatabase(path).join(QLatin1Char('\n')).toUtf8(); }},
        {"the window",
         [&] {
             CDatabase database;
             database.setdbName(path);
             CJob job;
             RecordingTreeTarget tree;
             JobStore(database.db(), QStringLiteral("test")).RetrieveJobs(job, tree);
             return QByteArray::number(qlonglong(tree.nodes.size()));
         }},
    };
    int saves = 1;
    for (const auto& r : readers) {
        SCOPED_TRACE(r.what);
        const ChildOutcome read = RunAsUser(reader, r.read);
        EXPECT_EQ(read.status, 0) << read.output.toStdString();
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(name)).constData(), &st), 0);
            EXPECT_NE(st.st_uid, reader.uid) << name.toStdString() << " belongs to the reader";
        }
        const ChildOutcome saved = ownerSaves(QStringLiteral("Owner's next"));
        EXPECT_EQ(saved.status, 0) << saved.output.toStdString();
        saves += saved.status == 0;
    }
    EXPECT_EQ(storedTitles(path).size(), saves);
}

// Files beside the job database that another user's program left (an
// earlier version did so for a user who could only read it) stop a save;
// the message names them and their user instead of calling a writable file
// read-only.
TEST(TwoUsers, ASaveStoppedByAnotherUsersFilesSaysWhose)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the owner and another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("team.bjd"));
    const TestUser owner = Nobody();
    ChildOutcome made = RunAsUser(owner, [&] {
        ::umask(022);
        CreateJobDatabase(path);
        return QByteArray("made");
    });
    ASSERT_EQ(made.status, 0) << made.output.toStdString();
    made = RunAsUser(Stranger(), [&] {
        ::umask(022);
        for (const char* side : {"-wal", "-shm"})
            QFile(path + QLatin1String(side)).open(QIODevice::WriteOnly);
        return QByteArray("left");
    });
    ASSERT_EQ(made.status, 0);

    const ChildOutcome saved = RunAsUser(owner, [&] {
        try {
            saveJob(path, QStringLiteral("Stopped"));
        } catch (const BrennockError& e) {
            return e.description().toUtf8();
        }
        return QByteArray("saved");
    });
    EXPECT_TRUE(saved.output.contains("is writable, but")) << saved.output.toStdString();
    EXPECT_TRUE(saved.output.contains("team.bjd-wal")) << saved.output.toStdString();
    EXPECT_TRUE(saved.output.contains(QByteArray::number(Stranger().uid))) << saved.output.toStdString();
    EXPECT_FALSE(saved.output.contains("the file (or its folder) is read-only")) << saved.output.toStdString();
}
