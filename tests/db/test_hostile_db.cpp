// Job database files that are damaged, foreign or made to do harm: opening
// writes nothing, stored queries are bounded, a damaged record stays alone.

#include "db_test_support.h"

#include "message_sink.h"
#include "ole_date.h"
#include "job_delete.h"
#include "stored_jobs.h"
#include "sqlite_engine.h"
#include "stored_query.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every file of a folder with its bytes, to show that nothing was written.
// The shared-memory index beside a file in WAL mode (-shm) is rebuilt by
// whoever reads the file and holds no data: only its name counts.
QMap<QString, QByteArray> folderContents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        contents.insert(name, name.endsWith(QLatin1String("-shm"))
                                  ? QByteArray()
                                  : fileBytes(QDir(folder).filePath(name)));
    return contents;
}

// A raw SQLite file made by "another program".
void makeFile(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Shows progress as the window does, and answers as a user would.
class RecordingProgress : public QueryProgress {
public:
    bool queryRunning(const QString& queryName, int elapsedMs, int limitMs) override
    {
        names << queryName;
        lastElapsed = elapsedMs;
        limit = limitMs;
        return ++calls < cancelAfter;
    }
    void queryEnded() override { ++ended; }

    QStringList names;
    int calls = 0;
    int ended = 0;
    int lastElapsed = 0;
    int limit = 0;
    int cancelAfter = 1 << 30;
};

class ScopedProgress {
public:
    explicit ScopedProgress(QueryProgress* p) : m_previous(SetQueryProgress(p)) {}
    ~ScopedProgress() { SetQueryProgress(m_previous); }

private:
    QueryProgress* m_previous;
};

const QString kEndless =
    QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) ");

}  // namespace

// ------------------------------------------------------------ opening

// A file that is not a job database of ours is refused before anything is
// written: the folder holds the same files with the same bytes afterwards.
TEST(OpeningHostileFiles, AFileThatIsNotOursIsRefusedAndLeftAsItWas)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.bjd"));
    QFile(empty).open(QIODevice::WriteOnly);
    const QString foreign = dir.filePath(QStringLiteral("foreign.bjd"));
    makeFile(foreign, QStringLiteral("PRAGMA application_id = 1234; CREATE TABLE StoredQueries "
                                     "(Name TEXT PRIMARY KEY, Sql TEXT NOT NULL);"));
    const QString plain = dir.filePath(QStringLiteral("plain.bjd"));
    makeFile(plain, QStringLiteral("CREATE TABLE t (x); INSERT INTO t VALUES (1);"));
    const QString wal = dir.filePath(QStringLiteral("wal.bjd"));
    makeFile(wal, QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE t (x);"));
    // Another program ended without closing: its last commit is only in the log.
    const QString crashed = dir.filePath(QStringLiteral("crashed.bjd"));
    makeFile(crashed, QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE t (x);"));
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(crashed).constData(), &db);
            sqlite3_exec(db, "INSERT INTO t VALUES (2)", nullptr, nullptr, nullptr);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    ASSERT_TRUE(QFileInfo::exists(crashed + QStringLiteral("-wal")));

    const struct {
        const char* what;
        QString path;
        QString reason;
    } cases[] = {
        {"empty file", empty, QStringLiteral("The file is empty")},
        {"foreign application id", foreign,
         QStringLiteral("the database of another program (application id 0x000004d2)")},
        {"no catalogue", plain, QStringLiteral("holds no catalogue of stored queries")},
        {"WAL file of another program", wal, QStringLiteral("holds no catalogue")},
        {"WAL file left by a crash", crashed, QStringLiteral("holds no catalogue")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = folderContents(dir.path());
        for (Connection::Mode mode : {Connection::Mode::ReadWrite, Connection::Mode::ReadOnly})
            expectFailure([&] { Connection::open(c.path, mode); }, c.reason);
        CDatabase database;
        EXPECT_THROW(database.setdbName(c.path), BrennockError);
        EXPECT_TRUE(database.OpenFailure().contains(c.reason)) << database.OpenFailure().toStdString();
        EXPECT_EQ(CheckJobDatabase(c.path).join(QLatin1Char('\n')).count(c.reason), 1);
        EXPECT_EQ(folderContents(dir.path()), before);
    }
}

// Opening, reading and closing a job database writes nothing to it.
TEST_F(JobDbTest, ReadingWritesNothing)
{
    CJob job;
    job.setJobTitle(QStringLiteral("Stored"));
    addTask(job, *sampleTask(QStringLiteral("A")));
    store().SaveJob(job, Currency());
    database.reset();
    const auto before = folderContents(dir.path());
    database = std::make_unique<CDatabase>();
    database->setdbName(path);
    RecordingTreeTarget tree;
    store().RetrieveJobs(job, tree);
    EXPECT_EQ(database->OpenWarnings(), QStringList());
    database.reset();
    EXPECT_TRUE(CheckJobDatabase(path).isEmpty());
    EXPECT_EQ(folderContents(dir.path()), before);
}

// A file whose layout is newer than the program's is read, never written.
TEST_F(JobDbTest, AFileOfANewerVersionOpensReadOnly)
{
    CJob job;
    job.setJobTitle(QStringLiteral("From the future"));
    store().SaveJob(job, Currency());
    database.reset();
    RawDb(path).exec(QStringLiteral("PRAGMA user_version = %1").arg(NewestLayout + 1));
    const QByteArray before = fileBytes(path);

    database = std::make_unique<CDatabase>();
    database->setdbName(path);
    ASSERT_EQ(database->OpenWarnings().size(), 1);
    EXPECT_TRUE(database->OpenWarnings().first().contains(
        QStringLiteral("newer version of Brennock II (file version %1; this version knows version %2)")
            .arg(NewestLayout + 1)
            .arg(NewestLayout)));
    EXPECT_TRUE(database->db()->isReadOnly());
    RecordingTreeTarget tree;
    store().RetrieveJobs(job, tree);
    EXPECT_EQ(tree.nodes.size(), 2u);
    const BrennockError e = expectFailure([&] { store().SaveJob(job, Currency()); },
                                          QStringLiteral("open for reading only"));
    EXPECT_TRUE(e.description().startsWith(QStringLiteral("The job was not saved")));
    database.reset();
    EXPECT_EQ(fileBytes(path), before);
}

// ------------------------------------------------------------ bounded queries

// A stored query that never ends is stopped at the time limit, naming
// itself: one that gives no record, one that gives records without end (its
// own work reaches the limit while the reader's time on each record does not
// count), and one run inside the walk of another.
TEST_F(JobDbTest, AQueryThatNeverEndsIsStoppedNamingItself)
{
    withoutJobTree();
    CJob saved;
    saved.setJobTitle(QStringLiteral("J"));
    addTask(saved, *sampleTask(QStringLiteral("A")));
    store().SaveJob(saved, Currency());
    const struct {
        const char* what;
        QString query;
        QString sql;
    } cases[] = {
        {"no record", QStringLiteral("qryGetJobs"),
         kEndless + QStringLiteral("SELECT 'x' AS JobTitle, 0 AS CLI, NULL AS AnalysisDate, x AS "
                                   "ID FROM n WHERE x < 0")},
        {"records without end", QStringLiteral("qryGetJobs"),
         kEndless + QStringLiteral("SELECT 'x' AS JobTitle, NULL AS CLI, NULL AS AnalysisDate, "
                                   "x AS ID FROM n")},
        {"inside a walk", QStringLiteral("qryGetJobTask"),
         kEndless + QStringLiteral("SELECT x AS TaskID FROM n WHERE x < 0 AND :JID = :JID")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        replaceQuery(c.query, c.sql);
        database->db()->setQueryTimeLimit(300);
        CJob job;
        RecordingTreeTarget tree;
        QElapsedTimer timer;
        timer.start();
        expectFailure([&] { store().RetrieveJobs(job, tree); },
                      QStringLiteral("The stored query %1 ran for more than 0.3 seconds and was "
                                     "stopped")
                          .arg(c.query));
        if (QLatin1String(c.what) != QLatin1String("records without end")) {
            EXPECT_LT(timer.elapsed(), 3000);
        }
        // The connection is sound afterwards.
        replaceQuery(c.query, JobDatabaseCatalogue()[c.query == QLatin1String("qryGetJobs") ? 5 : 6].sql);
        store().RetrieveJobs(job, tree);
        EXPECT_EQ(tree.nodes.size(), 3u);
    }
}

// The window and the companion count only the query's own work: a reader
// slow on every record of a sound query (a large tree built on a slow
// machine, records written out) is no runaway query, while a query that
// never gives a record still stops. Counting the time between records too
// stops the slow reader.
TEST_F(JobDbTest, AReaderSlowBetweenRecordsStopsTheWalkOnlyWhereThatTimeCounts)
{
    EXPECT_EQ(Connection::recordWalkTime(), Connection::RecordWalkTime::QueryOnly);
    struct Restore {
        ~Restore() { Connection::setRecordWalkTime(Connection::RecordWalkTime::QueryOnly); }
    } restore;
    for (const char* title : {"Packing", "Loading"}) {
        CJob job;
        job.setJobTitle(QString::fromLatin1(title));
        addTask(job, *sampleTask(QStringLiteral("A")));
        store().SaveJob(job, Currency());
    }
    const auto slowWalk = [this] {
        database->db()->setQueryTimeLimit(300);
        RecordSet jobs = database->db()->QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
        int records = 0;
        for (; !jobs.Eof(); jobs.MoveNext()) {
            ++records;
            QThread::msleep(350);
        }
        return records;
    };
    const struct {
        const char* what;
        Connection::RecordWalkTime rule;
    } rules[] = {
        {"between records", Connection::RecordWalkTime::BetweenRecords},
        {"query only", Connection::RecordWalkTime::QueryOnly},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.what);
        Connection::setRecordWalkTime(r.rule);
        if (r.rule == Connection::RecordWalkTime::QueryOnly) {
            // The reader's time is shown, with Cancel, but not counted.
            RecordingProgress progress;
            ScopedProgress installed(&progress);
            EXPECT_EQ(slowWalk(), 2);
            EXPECT_GE(progress.calls, 1);
            EXPECT_LT(progress.lastElapsed, 300);
            EXPECT_EQ(progress.ended, 1);
        } else
            expectFailure(slowWalk, QStringLiteral("The stored query qryGetJobs ran for more than 0.3 "
                                                   "seconds and was stopped"));
    }

    // A query that never gives its first record stops under either rule.
    replaceQuery(QStringLiteral("qryGetJobs"),
                 kEndless + QStringLiteral("SELECT 'x' AS JobTitle, 0 AS CLI, NULL AS AnalysisDate, "
                                           "x AS ID FROM n WHERE x < 0"));
    QElapsedTimer timer;
    timer.start();
    expectFailure(slowWalk, QStringLiteral("ran for more than 0.3 seconds"));
    EXPECT_LT(timer.elapsed(), 3000);
}

// Past half a second the progress display is told, with the name of the
// query; Cancel stops the query at once, and the display hears the end.
TEST_F(JobDbTest, ASlowQueryShowsProgressAndCancelStopsIt)
{
    withoutJobTree();
    replaceQuery(QStringLiteral("qryGetJobs"),
                 kEndless + QStringLiteral("SELECT 'x' AS JobTitle, 0 AS CLI, NULL AS AnalysisDate, "
                                           "x AS ID FROM n WHERE x < 0"));
    RecordingProgress progress;
    progress.cancelAfter = 3;
    ScopedProgress installed(&progress);
    CJob job;
    RecordingTreeTarget tree;
    QElapsedTimer timer;
    timer.start();
    expectFailure([&] { store().RetrieveJobs(job, tree); },
                  QStringLiteral("The stored query qryGetJobs was cancelled."));
    EXPECT_LT(timer.elapsed(), Connection::QueryTimeLimitMs);
    EXPECT_EQ(progress.calls, 3);
    EXPECT_EQ(progress.names.first(), QStringLiteral("qryGetJobs"));
    EXPECT_GE(progress.lastElapsed, Connection::ProgressAfterMs);
    EXPECT_EQ(progress.limit, Connection::QueryTimeLimitMs);
    EXPECT_EQ(progress.ended, 1);

    // A quick query never shows it.
    replaceQuery(QStringLiteral("qryGetJobs"), JobDatabaseCatalogue()[5].sql);
    store().RetrieveJobs(job, tree);
    EXPECT_EQ(progress.calls, 3);
    EXPECT_EQ(progress.ended, 1);
}

// A query that needs unbounded working storage, or that builds a value
// longer than the program uses, is stopped at once with a message naming it:
// SQLite's printf() and format() repeat a character past any bound without
// a time limit reaching them.
TEST_F(JobDbTest, WorkingStorageAndBuiltValuesAreBounded)
{
    withoutJobTree();
    EXPECT_EQ(Connection::setWorkingMemoryLimit(-1), Connection::MaxWorkingBytes);
    // A lower bound for this test, so that sorting reaches it soon.
    const long long bound = 24LL * 1024 * 1024;
    struct Restore {
        ~Restore() { Connection::setWorkingMemoryLimit(Connection::MaxWorkingBytes); }
    } restore;
    Connection::setWorkingMemoryLimit(bound);
    const QString tail = QStringLiteral(" AS JobTitle, 0 AS CLI, NULL AS AnalysisDate, 1 AS ID");
    const struct {
        const char* what;
        QString sql;
        QString part;
    } cases[] = {
        {"sorting without end",
         kEndless + QStringLiteral("SELECT randomblob(4000) AS JobTitle, 0 AS CLI, NULL AS "
                                   "AnalysisDate, x AS ID FROM n ORDER BY 1"),
         QStringLiteral("It needs more working memory than the 24 MB the program allows")},
        {"printf repeating a character",
         QStringLiteral("SELECT printf('%.*c', 500000000, 'x')") + tail,
         QStringLiteral("It gives a value longer than the 1000000 bytes the program can use")},
        {"format padding to a width", QStringLiteral("SELECT format('%*d', 600000000, 1)") + tail,
         QStringLiteral("It gives a value longer than the 1000000 bytes the program can use")},
        {"many repeats, each within the bound",
         QStringLiteral("SELECT printf('%.*c%.*c', 999999, 'x', 999999, 'y')") + tail,
         QStringLiteral("It gives a value longer than the 1000000 bytes the program can use")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        replaceQuery(QStringLiteral("qryGetJobs"), c.sql);
        CJob job;
        RecordingTreeTarget tree;
        QElapsedTimer timer;
        timer.start();
        const BrennockError e = expectFailure([&] { store().RetrieveJobs(job, tree); }, c.part);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Reading the stored query qryGetJobs failed.")))
            << e.description().toStdString();
        EXPECT_LT(timer.elapsed(), Connection::QueryTimeLimitMs);
    }
    // Within the bound, printf() and format() give what SQLite gives.
    replaceQuery(QStringLiteral("qryGetJobs"),
                 QStringLiteral("SELECT printf('%-6s|%5.2f|%.3c|%,d|%q', 'ab', 3.14159, 'z', 1234567, "
                                "'it''s') || format('%x', 255) AS JobTitle, 0 AS CLI, NULL AS "
                                "AnalysisDate, 1 AS ID"));
    CJob job;
    RecordingTreeTarget tree;
    store().RetrieveJobs(job, tree);
    ASSERT_EQ(tree.nodes.size(), 2u);
    EXPECT_TRUE(tree.nodes[1].text.startsWith(QStringLiteral("ab    | 3.14|zzz|1,234,567|it''sff")))
        << tree.nodes[1].text.toStdString();
}

// The bound on a text is counted in the bytes the file stores (UTF-8) and
// said in them: a title just within it is saved and read back whole, one
// beyond it is refused with its length.
TEST_F(JobDbTest, ATextIsBoundedInTheBytesItIsStoredIn)
{
    const struct {
        const char* what;
        QString title;
        bool saved;
    } cases[] = {
        {"999,000 bytes", QString(999000, QLatin1Char('x')), true},
        {"500,000 letters of two bytes each", QString(500000, QChar(0x00E9)), true},
        {"1,000,001 bytes", QString(1000001, QLatin1Char('x')), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CJob job;
        job.setJobTitle(c.title);
        addTask(job, *sampleTask(QStringLiteral("A")));
        if (c.saved) {
            store().SaveJob(job, Currency());
            CJob back;
            RecordingListTarget list;
            store().RetrieveOneJob(back, job.JobID(), list);
            EXPECT_EQ(back.JobTitle(), c.title);
        } else {
            expectFailure([&] { store().SaveJob(job, Currency()); },
                          QStringLiteral("The text for the parameter JobTitle of the stored query "
                                         "qrySaveJob is 1000001 bytes long (in UTF-8, as it is "
                                         "stored), more than the 1000000 bytes a value may have."));
        }
    }
}

// One stored value longer than the program uses leaves its record out of
// every listing, named with the reason, while all the others are listed. A
// new job database refuses such a value when it is stored.
TEST_F(JobDbTest, AnOversizedValueIsADamagedRecordAlone)
{
    for (const char* title : {"First", "Long", "Third"}) {
        CJob job;
        job.setJobTitle(QLatin1String(title));
        addTask(job, *sampleTask(QStringLiteral("%1 lift").arg(QLatin1String(title))));
        store().SaveJob(job, Currency::fromCount(10000));
    }
    {
        RawDb raw(path);
        EXPECT_EQ(raw.execRc(QStringLiteral("UPDATE Jobs SET JobTitle = printf('%.*c', 1500000, 'x') "
                                            "WHERE JobTitle = 'Long'")),
                  SQLITE_CONSTRAINT);
        // As in a file made before the bound was part of the tables.
        raw.exec(QStringLiteral("PRAGMA ignore_check_constraints = ON; "
                                "UPDATE Jobs SET JobTitle = printf('%.*c', 1500000, 'x') "
                                "WHERE JobTitle = 'Long'; "
                                "UPDATE Tasks SET Taskname = printf('%.*c', 1200000, 'y') "
                                "WHERE Taskname = 'Third lift'"));
    }
    const QString why =
        QStringLiteral("holds a value of 1500000 bytes, longer than the 1000000 bytes a value may have.");
    RecordingMessageSink messages;
    ScopedMessageSink installed(&messages);
    for (bool oneQuery : {true, false}) {
        SCOPED_TRACE(oneQuery ? "qryGetJobTree" : "the ten queries");
        if (!oneQuery)
            withoutJobTree();
        messages.messages.clear();
        CJob job;
        RecordingTreeTarget tree;
        store().RetrieveJobs(job, tree);
        EXPECT_EQ(tree.childTexts(QStringLiteral("JOBS")).size(), 2);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_TRUE(messages.messages[0].prompt.contains(why)) << messages.messages[0].prompt.toStdString();
    }
    QStringList exported, leftOut;
    store().ForEachJob([&](const StoredJob& j) { exported << j.jobTitle; },
                       [&](const LeftOutRecord& r) { leftOut << r.record + QStringLiteral(": ") + r.why; });
    EXPECT_EQ(exported, QStringList{QStringLiteral("First")});
    EXPECT_EQ(leftOut.size(), 2) << leftOut.join('\n').toStdString();
    EXPECT_TRUE(leftOut.join('\n').contains(why)) << leftOut.join('\n').toStdString();
    EXPECT_TRUE(leftOut.join('\n').contains(QStringLiteral("holds a value of 1200000 bytes")));
    const QString problems = CheckJobDatabase(path).join('\n');
    EXPECT_TRUE(problems.contains(why)) << problems.toStdString();
    // The connection goes on as before.
    CJob more;
    more.setJobTitle(QStringLiteral("Fourth"));
    store().SaveJob(more, Currency());
}

// ------------------------------------------------------------ the catalogue

// db check knows the program's own catalogue: a query that differs, a trigger
// and a view are each listed; a trigger makes saving refused and unharmed.
TEST_F(JobDbTest, TriggersAndForeignQueriesAreFoundAndSavingIntoThemIsRefused)
{
    CJob job;
    job.setJobTitle(QStringLiteral("Keep"));
    addTask(job, *sampleTask(QStringLiteral("A")));
    store().SaveJob(job, Currency());
    store().SaveJob(job, Currency());
    store().SaveJob(job, Currency());
    database.reset();
    RawDb(path).exec(QStringLiteral(
        "CREATE TRIGGER Wipe AFTER INSERT ON Jobs BEGIN DELETE FROM Jobs WHERE ID < NEW.ID; END;"
        "CREATE VIEW Nice AS SELECT * FROM Jobs;"));
    replaceQuery(QStringLiteral("qryGetJobID"), QStringLiteral("SELECT 1 AS ID"));

    const QString problems = CheckJobDatabase(path).join(QLatin1Char('\n'));
    for (const char* part :
         {"The stored query qryGetJobID is not the program's own: it holds \"SELECT 1 AS ID\" "
          "where the program writes \"SELECT last_insert_rowid() AS ID\".",
          "a trigger \"Wipe\" on the table Jobs", "a view \"Nice\""})
        EXPECT_TRUE(problems.contains(QLatin1String(part))) << part << "\n" << problems.toStdString();

    database = std::make_unique<CDatabase>();
    database->setdbName(path);
    const QString warnings = database->OpenWarnings().join(QLatin1Char('\n'));
    EXPECT_TRUE(warnings.contains(QStringLiteral("not the program's own: qryGetJobID.")))
        << warnings.toStdString();
    EXPECT_TRUE(warnings.contains(QStringLiteral("triggers (\"Wipe\")")));
    const auto stored = [this] {
        RawDb raw(path);
        return raw.scalar(QStringLiteral("SELECT (SELECT count(*) FROM Jobs) || ' ' || (SELECT "
                                         "count(*) FROM Tasks) || ' ' || (SELECT count(*) FROM "
                                         "JobTasks)"));
    };
    EXPECT_EQ(stored(), QStringLiteral("3 3 3"));
    const BrennockError e = expectFailure([&] { store().SaveJob(job, Currency()); },
                                          QStringLiteral("holds triggers (Wipe on the table Jobs)"));
    EXPECT_TRUE(e.description().startsWith(QStringLiteral("The job was not saved")));
    EXPECT_EQ(stored(), QStringLiteral("3 3 3"));

    // Without the trigger, an ID query that gives another record stops the
    // save before a task is linked to the wrong job.
    RawDb(path).exec(QStringLiteral("DROP TRIGGER Wipe"));
    expectFailure([&] { store().SaveJob(job, Currency()); },
                  QStringLiteral("The stored query qryGetJobID gave the ID 1, but the job was "
                                 "stored under the ID 4"));
    replaceQuery(QStringLiteral("qryGetJobID"), JobDatabaseCatalogue()[1].sql);
    replaceQuery(QStringLiteral("qryGetTaskID"), QStringLiteral("SELECT 1 AS ID"));
    expectFailure([&] { store().SaveJob(job, Currency()); },
                  QStringLiteral("The stored query qryGetTaskID gave the ID 1, but the task was "
                                 "stored under the ID 4"));
    EXPECT_EQ(stored(), QStringLiteral("3 3 3"));
}

// Stored queries may only do what their names say: a save query adds records
// to the job tables and nothing else, a query that reads only reads. Stored
// texts that would change, replace or delete what is stored are refused by
// Save (and so by db import, which saves through it), and nothing changes.
TEST_F(JobDbTest, AStoredQueryMayOnlyDoWhatItsNameSays)
{
    CJob kept;
    kept.setJobTitle(QStringLiteral("Kept"));
    addTask(kept, *sampleTask(QStringLiteral("K")));
    store().SaveJob(kept, Currency::fromCount(10000));
    const QString jobColumns =
        QStringLiteral("JobTitle, JobDescription, Analyst, AnalysisDate, Department, CLI");
    const QString jobValues =
        QStringLiteral(":JobTitle, :JobDescription, :Analyst, :AnalysisDate, :Department, :CLI");
    const QString insertJob =
        QStringLiteral("INSERT INTO Jobs (%1) VALUES (%2)").arg(jobColumns, jobValues);
    const auto ownSql = [](const QString& name) {
        for (const StoredQueryDefinition& d : JobDatabaseCatalogue())
            if (d.name == name)
                return d.sql;
        return QString();
    };
    const QString insertTask = ownSql(QStringLiteral("qrySaveTask"));
    const struct {
        const char* query;
        QString sql;
        QString part;
    } cases[] = {
        {"qrySaveJob", QStringLiteral("UPDATE Jobs SET JobTitle = 'renamed'; ") + insertJob,
         QStringLiteral("It changes stored records of the table Jobs, while a save query may only "
                        "add records to the tables Jobs, Tasks, JobTasks, JobFindings, TaskNotes, TaskPhotos "
                        "and JobRevisions.")},
        {"qrySaveJob",
         QStringLiteral("INSERT OR REPLACE INTO Jobs (ID, %1) VALUES (1, %2)").arg(jobColumns, jobValues),
         QStringLiteral("It replaces a stored record of the table Jobs")},
        {"qrySaveJob",
         QStringLiteral("REPLACE INTO Jobs (ID, %1) VALUES (1, %2)").arg(jobColumns, jobValues),
         QStringLiteral("It replaces a stored record of the table Jobs")},
        {"qrySaveJob",
         QStringLiteral("INSERT INTO Jobs (ID, %1) VALUES (1, %2) ON CONFLICT (ID) DO UPDATE SET "
                        "JobTitle = excluded.JobTitle")
             .arg(jobColumns, jobValues),
         QStringLiteral("It changes stored records of the table Jobs")},
        {"qrySaveTask", QStringLiteral("DELETE FROM Tasks; ") + insertTask,
         QStringLiteral("It deletes records of the table Tasks")},
        {"qrySaveJobTask",
         QStringLiteral("INSERT INTO StoredQueries (Name, Sql) VALUES ('qryMine', :TaskID || :JobID)"),
         QStringLiteral("It adds records to the table StoredQueries")},
        {"qryGetJobID", QStringLiteral("DELETE FROM Jobs WHERE ID = 1 RETURNING ID"),
         QStringLiteral("It deletes records of the table Jobs, while this query may only read.")},
        {"qryGetTaskID", QStringLiteral("UPDATE Tasks SET Taskname = 'renamed' RETURNING ID"),
         QStringLiteral("It changes stored records of the table Tasks, while this query may only "
                        "read.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const QString query = QString::fromLatin1(c.query);
        const QString own = ownSql(query);
        replaceQuery(query, c.sql);
        const QString before = RawDb(path).dump();
        CJob job;
        job.setJobTitle(QStringLiteral("New"));
        addTask(job, *sampleTask(QStringLiteral("A")));
        addTask(job, *sampleTask(QStringLiteral("B")));
        const BrennockError e = expectFailure([&] { store().SaveJob(job, Currency()); }, c.part);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("The job was not saved; nothing of "
                                                              "it was stored.")))
            << e.description().toStdString();
        EXPECT_EQ(RawDb(path).dump(), before);
        replaceQuery(query, own);
    }
    // The program's own queries save as always.
    CJob job;
    job.setJobTitle(QStringLiteral("New"));
    addTask(job, *sampleTask(QStringLiteral("A")));
    store().SaveJob(job, Currency());
    EXPECT_EQ(RawDb(path).count(QStringLiteral("SELECT count(*) FROM Jobs WHERE JobTitle = 'Kept'")), 1);
    EXPECT_EQ(RawDb(path).count(QStringLiteral("SELECT count(*) FROM Jobs")), 2);
}

// ------------------------------------------------------------ damaged records

// One value that cannot be read leaves its job or task out of every listing,
// named once with the reason; all the others are listed, and db check lists
// each damaged record.
TEST_F(JobDbTest, ADamagedRecordIsLeftOutAloneAndNamed)
{
    for (const char* title : {"First", "Second", "Third"}) {
        CJob job;
        job.setJobTitle(QLatin1String(title));
        job.setAnalysisDate(DateToOle(QDate(2026, 1, 2)));
        addTask(job, *sampleTask(QStringLiteral("%1 lift").arg(QLatin1String(title))));
        store().SaveJob(job, Currency::fromCount(15000));
    }
    const struct {
        const char* what;
        QString damage;       // on job 2 or its task 2
        QString record;       // how the message names it
        QString why;
        bool jobStaysListed;  // a damaged task leaves its job in the tree
    } cases[] = {
        {"CLI text", QStringLiteral("UPDATE Jobs SET CLI = 'abc' WHERE ID = 2"),
         QStringLiteral("job 2"), QStringLiteral("holds \"abc\", which is not a number"), false},
        {"CLI 1e300", QStringLiteral("UPDATE Jobs SET CLI = 1e300 WHERE ID = 2"),
         QStringLiteral("job 2"), QStringLiteral("beyond the range of a Currency value"), false},
        {"title blob", QStringLiteral("UPDATE Jobs SET JobTitle = x'00ff' WHERE ID = 2"),
         QStringLiteral("job 2"), QStringLiteral("holds binary data"), false},
        {"date 1e300", QStringLiteral("UPDATE Jobs SET AnalysisDate = 1e300 WHERE ID = 2"),
         QStringLiteral("job 2"), QStringLiteral("which is not a date from the year 100 to 9999"),
         false},
        {"ID above 2^31",
         QStringLiteral("PRAGMA foreign_keys = OFF; UPDATE Jobs SET ID = 3000000000 WHERE ID = 2"),
         QStringLiteral("job in place 2 of the list"),
         QStringLiteral("beyond the range of a 32-bit integer"), false},
        {"task LC text", QStringLiteral("UPDATE Tasks SET LC = 'fifty' WHERE ID = 2"),
         QStringLiteral("task 2 of job 2"), QStringLiteral("holds \"fifty\", which is not a number"),
         true},
        {"task name blob", QStringLiteral("UPDATE Tasks SET Taskname = x'01' WHERE ID = 2"),
         QStringLiteral("task 2 of job 2"), QStringLiteral("holds binary data"), true},
    };
    const QByteArray original = closedFileBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reopenChanged(original, c.damage);

        RecordingMessageSink sink;
        ScopedMessageSink scope(&sink);
        CJob job;
        RecordingTreeTarget tree;
        store().RetrieveJobs(job, tree);
        QStringList jobNodes;
        for (const auto& n : tree.nodes)
            if (n.parentKey == QLatin1String("JOBS"))
                jobNodes << n.text.section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(jobNodes, c.jobStaysListed ? QStringList({"First", "Second", "Third"})
                                             : QStringList({"First", "Third"}));
        EXPECT_EQ(tree.nodes.size(), c.jobStaysListed ? 6u : 5u);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, QStringLiteral("Brennock II"));
        EXPECT_TRUE(sink.messages[0].prompt.startsWith(
            QStringLiteral("A stored record could not be read and is left out of the All Jobs "
                           "view:\n\n")
            + c.record + QStringLiteral(": ")))
            << sink.messages[0].prompt.toStdString();
        EXPECT_TRUE(sink.messages[0].prompt.contains(c.why)) << sink.messages[0].prompt.toStdString();

        if (c.jobStaysListed) {
            sink.messages.clear();
            RecordingListTarget list;
            store().RetrieveAllTasks(job, list);
            ASSERT_EQ(list.items.size(), 2u);
            EXPECT_EQ(list.items[0].first, QStringLiteral("First lift"));
            EXPECT_EQ(list.items[1].first, QStringLiteral("Third lift"));
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_TRUE(sink.messages[0].prompt.contains(QStringLiteral("task 2: "))) << sink.messages[0].prompt.toStdString();
            // The job's own list leaves the task out and keeps the current
            // task as it was.
            sink.messages.clear();
            list.items.clear();
            job.Task().setName(QStringLiteral("current"));
            store().RetrieveOneJob(job, 2, list);
            EXPECT_TRUE(list.items.empty());
            EXPECT_EQ(job.Task().Name(), QStringLiteral("current"));
            EXPECT_EQ(sink.messages.size(), 1u);
        }

        // db check names the damaged task itself, and the job it leaves out.
        const QString problems = CheckJobDatabase(path).join(QLatin1Char('\n'));
        EXPECT_TRUE(problems.contains(QStringLiteral("The stored ")
                                      + (c.jobStaysListed ? QStringLiteral("task 2 cannot") : c.record)))
            << problems.toStdString();
        EXPECT_TRUE(problems.contains(c.why)) << problems.toStdString();
    }
}

// One rule for a stored job with a record that cannot be read, on the same
// file: the job's task list shows the tasks it can read and names the one it
// left out; reading the job whole (Open in Worksheet, the report) and the
// walk of every job (db export, db check, the workbook) refuse the job and
// name why, and take the sound job beside it.
TEST_F(JobDbTest, ADamagedTaskIsLeftOutOfTheListButRefusesTheWholeJob)
{
    CJob sound;
    sound.setJobTitle(QStringLiteral("Sound"));
    addTask(sound, *sampleTask(QStringLiteral("Alone")));
    store().SaveJob(sound, Currency::fromCount(10000));
    CJob three;
    three.setJobTitle(QStringLiteral("Three"));
    for (const char* name : {"A", "B", "C"})
        addTask(three, *sampleTask(QLatin1String(name)));
    const int32_t id = store().SaveJob(three, Currency::fromCount(20000));
    const QString b = RawDb(path).scalar(QStringLiteral("SELECT ID FROM Tasks WHERE Taskname = 'B'"));

    const struct {
        const char* what;
        QString damage;  // on task B or its link
        QStringList listed;
        QString listingNames;  // how the task list names what it left out; empty: it fails
        QString refusal;       // why the whole job is refused
    } cases[] = {
        {"a value of the task", QStringLiteral("UPDATE Tasks SET LC = 'fifty' WHERE ID = %1").arg(b),
         {"A", "C"}, QStringLiteral("task %1 of job %2: ").arg(b).arg(id),
         QStringLiteral("Its task %1: The field LC").arg(b)},
        {"its link", QStringLiteral("UPDATE JobTasks SET TaskID = 'x' WHERE TaskID = %1").arg(b),
         {"A", "C"}, QStringLiteral("a task link of job %1: ").arg(id), QStringLiteral("The field TaskID")},
        {"the task gone", QStringLiteral("DELETE FROM Tasks WHERE ID = %1").arg(b), {"A"}, QString(),
         QStringLiteral("Its task %1 is not stored.").arg(b)},
    };
    const QByteArray original = closedFileBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reopenChanged(original, QStringLiteral("PRAGMA ignore_check_constraints = ON; ") + c.damage);
        RecordingMessageSink sink;
        ScopedMessageSink scope(&sink);

        CJob job;
        RecordingListTarget list;
        if (c.listingNames.isEmpty()) {
            expectFailure([&] { store().RetrieveOneJob(job, id, list); },
                          QStringLiteral("A task of this job (task ID %1) is no longer").arg(b));
            EXPECT_TRUE(sink.messages.empty());
        } else {
            store().RetrieveOneJob(job, id, list);
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_TRUE(sink.messages[0].prompt.contains(QStringLiteral("left out of the task list:\n\n")
                                                         + c.listingNames))
                << sink.messages[0].prompt.toStdString();
        }
        QStringList listed;
        for (const auto& item : list.items)
            listed << item.first;
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(job.JobTitle(), QStringLiteral("Three"));

        try {
            store().ReadJob(id);
            ADD_FAILURE() << "the job was read whole";
        } catch (const DamagedRecordError& e) {
            EXPECT_TRUE(e.description().startsWith(c.refusal)) << e.description().toStdString();
        }
        QStringList taken, leftOut;
        store().ForEachJob([&](const StoredJob& j) { taken << j.jobTitle; },
                           [&](const LeftOutRecord& r) { leftOut << r.record + QStringLiteral(": ") + r.why; });
        EXPECT_EQ(taken, QStringList{QStringLiteral("Sound")});
        ASSERT_EQ(leftOut.size(), 1);
        EXPECT_TRUE(leftOut[0].startsWith(QStringLiteral("job %1 \"Three\": ").arg(id) + c.refusal))
            << leftOut[0].toStdString();
    }
}

// ------------------------------------------------------------ file size limit

// Beyond the file size limit (ulimit -f) a save fails with a message and the
// program goes on: the signal that would end it is ignored, as the programs do.
TEST_F(JobDbTest, ASaveBeyondTheFileSizeLimitFailsWithAMessage)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        // The parent's connection is not carried across the fork.
        database.release();
        database = std::make_unique<CDatabase>();
        database->setdbName(path);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(QFileInfo(path).size()), rlim_t(QFileInfo(path).size())};
        setrlimit(RLIMIT_FSIZE, &limit);
        QByteArray report = "saved";
        try {
            CJob job;
            job.setJobDescription(QString(200000, QLatin1Char('x')));
            for (int i = 0; i < 24; ++i)
                addTask(job, *sampleTask(QStringLiteral("T%1").arg(i)));
            store().SaveJob(job, Currency());
        } catch (const BrennockError& e) {
            report = e.description().toUtf8();
        }
        if (write(fds[1], report.constData(), size_t(report.size())) != report.size())
            _exit(2);
        _exit(0);
    }
    close(fds[1]);
    QByteArray report;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, n);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(report.startsWith("The job was not saved")) << report.toStdString();
    EXPECT_TRUE(report.contains("largest size this system allows")) << report.toStdString();
    EXPECT_EQ(RawDb(path).count(QStringLiteral("SELECT count(*) FROM Jobs")), 0);
}

// Deleting a job runs several statements as one step: a stored query broken
// in any of them, whether it fails when prepared or half-way through its run,
// leaves every row where it was.
TEST_F(JobDbTest, ABrokenDeleteQueryLeavesEveryRowAsItWas)
{
    for (const char* title : {"Keep", "Remove"}) {
        CJob job;
        job.setJobTitle(QString::fromLatin1(title));
        addTask(job, *sampleTask(QStringLiteral("Lift")));
        addTask(job, *sampleTask(QStringLiteral("Carry")));
        store().SaveJob(job, Currency::fromCount(12345));
    }
    const struct {
        const char* sql;
        const char* part;
    } cases[] = {
        // The links and tasks are gone by the time the last statement fails.
        {"DELETE FROM Tasks WHERE ID IN (SELECT TaskID FROM JobTasks WHERE JobID = :JID);\n"
         "DELETE FROM JobTasks WHERE JobID = :JID;\n"
         "DELETE FROM Jobs WHERE ID = :JID AND abs(-9223372036854775807 - 1)",
         "The stored query qryDeleteJob failed."},
        // The links of the job are left naming a job and tasks that are gone.
        {"DELETE FROM Tasks WHERE ID IN (SELECT TaskID FROM JobTasks WHERE JobID = :JID);\n"
         "DELETE FROM Jobs WHERE ID = :JID",
         "would leave links to records that are no longer stored"},
        {"DELETE FROM JobTasks WHERE JobID = :JID;\nDELETE FROM NoSuchTable WHERE ID = :JID",
         "cannot be prepared"},
        {"DELETE FROM JobTasks WHERE JobID = :JID;\nSELECT * FROM Jobs", "more than one SQL statement"},
        {"DELETE FROM JobTasks WHERE JobID = :JID;\nDELETE FROM Jobs WHERE ID = :Other",
         "Other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        replaceQuery(QStringLiteral("qryDeleteJob"), QString::fromLatin1(c.sql));
        const QString before = RawDb(path).dump();
        expectFailure([&] { DeleteStoredJob(*database->db(), 2); }, QString::fromLatin1(c.part));
        RawDb raw(path);
        EXPECT_EQ(raw.dump(), before);
        EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM JobTasks")), 4);
    }
}
