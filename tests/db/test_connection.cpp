// Opening job database files, and the stored-query layer on its own.

#include "db_test_support.h"

#include "ole_date.h"
#include "sqlite_connection.h"
#include "stored_query.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <functional>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The file is closed as f goes out of scope, so the bytes are in it when the caller opens it.
    // A failed assertion leaves only this helper, not the test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void expectOpenFailure(CDatabase& database, const QString& path)
{
    // Number, source and description are the same whatever the cause, so this check cannot tell
    // one cause from another; OpenFailure() gives the cause. An exception of another type is not
    // caught here and fails the test itself.
    try {
        database.setdbName(path);
        ADD_FAILURE() << "opened " << path.toStdString();
    } catch (const BrennockError& e) {
        EXPECT_EQ(e.number(), -2147219992L);
        EXPECT_EQ(e.source(), QStringLiteral("CDatabase::dbOpen"));
        EXPECT_EQ(e.description(), QStringLiteral("Error opening the database."));
    }
}

}  // namespace

// Every way a file can fail to be a job database gives the one opening failure,
// leaves db() empty and creates nothing.
TEST(CDatabaseOpen, BadFilesFailWithTheOpeningError)
{
    std::unique_ptr<CDatabase> session;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.bjd"));
    CreateJobDatabase(good);

    const QString text = dir.filePath(QStringLiteral("notes.bjd"));
    // 2080 bytes, well past the 100-byte header of an SQLite file, so it is the contents that are
    // refused and not the length.
    writeFile(text, QByteArray("These are the notes of the analyst, not a database.\n").repeated(40));
    const QString noise = dir.filePath(QStringLiteral("noise.bjd"));
    // A fixed pattern rather than real chance, so each run tests the same bytes: it starts 0, 138,
    // 25 and repeats after 251 bytes.
    QByteArray bytes(8192, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) % 251);
    writeFile(noise, bytes);
    // A database cut short: its header promises pages the file no longer has.
    const QString truncated = dir.filePath(QStringLiteral("truncated.bjd"));
    QByteArray whole = fileBytes(good);
    // The cut keeps two pages, 8192 bytes. A file of more than three is needed for the cut to take
    // pages away for certain.
    ASSERT_GT(whole.size(), 3 * 4096);
    writeFile(truncated, whole.left(2 * 4096));
    const QString shortHeader = dir.filePath(QStringLiteral("short.bjd"));
    writeFile(shortHeader, whole.left(60));
    // A sound first page, but the page of the task records overwritten.
    const QString damaged = dir.filePath(QStringLiteral("damaged.bjd"));
    {
        session = std::make_unique<CDatabase>();
        session->setdbName(good);
        CJob job;
        job.setJobTitle(QStringLiteral("J"));
        addTask(job, *sampleTask(QStringLiteral("A")));
        StoreOf(session).SaveJob(job, Currency());
        // Closing the session brings the write-ahead log into the file; read earlier, the bytes
        // could lack the new task. whole is read again because the copy above dates from before
        // the save.
        session.reset();
        whole = fileBytes(good);
        const int root = RawDb(good).scalar(
            QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'Tasks'")).toInt();
        // Pages count from 1 and page n starts at (n - 1) * 4096, so root 5 would start at byte
        // 16384. Page 1 holds the file header and the schema; overwriting that one would be a
        // different case, a bad header.
        ASSERT_GT(root, 1);
        QByteArray broken = whole;
        // The pattern runs A5, A4, A7 and so on. Its first byte is none of the values that mark a
        // b-tree page, so the page cannot be taken for a valid or an empty one.
        for (int i = 0; i < 4096; ++i)
            broken[(root - 1) * 4096 + i] = char(0xA5 ^ i);
        writeFile(damaged, broken);
    }

    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"missing file", dir.filePath(QStringLiteral("missing.bjd"))},
        {"text file", text},
        {"random bytes", noise},
        {"truncated database", truncated},
        {"header cut short", shortHeader},
        {"damaged page", damaged},
        {"a folder", dir.path()},
        {"no name", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so a null db() afterwards belongs to this failure. dbName()
        // still gives the name that was asked for, even though nothing is open under it.
        CDatabase database;
        expectOpenFailure(database, c.path);
        EXPECT_EQ(database.db(), nullptr);
        EXPECT_EQ(database.dbName(), c.path);
    }
    // A failed open neither makes the missing file nor fills the truncated one up to the size its
    // header claims.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.bjd"))));
    EXPECT_EQ(fileBytes(truncated).size(), 2 * 4096);
}

TEST(CDatabaseOpen, AFailedOpenKeepsTheDatabaseAlreadyOpen)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.bjd"));
    CreateJobDatabase(good);
    CDatabase database;
    database.setdbName(good);
    const std::shared_ptr<Connection> before = database.db();
    ASSERT_NE(before, nullptr);
    expectOpenFailure(database, dir.filePath(QStringLiteral("missing.bjd")));
    EXPECT_EQ(database.db(), before);
}

TEST(CDatabaseOpen, DestroyingAnUnopenedDatabaseDoesNothing)
{
    auto database = std::make_unique<CDatabase>();
    EXPECT_EQ(database->db(), nullptr);
    EXPECT_NO_THROW(database.reset());
}

TEST(CDatabaseOpen, OperationsWithoutAnOpenDatabaseFailClearly)
{
    std::unique_ptr<CDatabase> session;
    session.reset();
    CJob job;
    RecordingTreeTarget tree;
    // StoreOf gets an empty session pointer. It is called inside the lambda, so the test holds
    // whether StoreOf or the operation itself throws.
    expectFailure([&] { StoreOf(session).SaveJob(job, Currency()); }, QStringLiteral("No job database is open."));
    expectFailure([&] { StoreOf(session).RetrieveJobs(job, tree); }, QStringLiteral("No job database is open."));
}

// Another program in the middle of writing to the file: a save waits for the
// busy timeout, then fails with a description that says so, and nothing is
// written; reading goes on meanwhile.
TEST_F(JobDbTest, ASaveWhileAnotherProgramWritesFailsAfterTheBusyTimeout)
{
    CJob job;
    job.setJobTitle(QStringLiteral("Locked out"));
    addTask(job, *sampleTask(QStringLiteral("A")));
    store().SaveJob(job, Currency::fromCount(12000));
    RawDb other(path);
    // Taken before the transaction begins, because other would see its own uncommitted row in a
    // later dump.
    const QString before = other.dump();

    // IMMEDIATE takes the write lock at once. With a write-ahead log readers are not shut out,
    // which is why RetrieveJobs below succeeds while SaveJob waits.
    other.exec(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO Jobs (JobTitle) VALUES ('other');"));
    QElapsedTimer timer;
    timer.start();
    const BrennockError e = expectFailure([&] { store().SaveJob(job, Currency::fromCount(12000)); },
                                          QStringLiteral("in use by another program"));
    // A failure well short of the timeout would mean that the save did not wait; the 100 ms allow
    // for clocks that differ a little.
    EXPECT_GE(timer.elapsed(), Connection::BusyTimeoutMs - 100);
    EXPECT_TRUE(e.description().startsWith(QStringLiteral("The job was not saved")));
    RecordingTreeTarget tree;
    store().RetrieveJobs(job, tree);
    EXPECT_EQ(tree.nodes.size(), 3u);
    other.exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(other.dump(), before);

    // Saved now, as the job's newest revision, which the tree lists in its
    // place.
    const int32_t saved = store().SaveJob(job, Currency::fromCount(12000));
    store().RetrieveJobs(job, tree);
    // The same tree object is filled again: three nodes rather than six show that RetrieveJobs
    // cleared it first. The job's node is keyed by J and the ID that SaveJob returned.
    EXPECT_EQ(tree.nodes.size(), 3u);
    EXPECT_EQ(tree.childTexts(QStringLiteral("J%1").arg(saved)).size(), 1);
}

// A file that another program holds locked from the start cannot be opened:
// after the busy timeout the opening failure comes, with no hang.
TEST(CDatabaseOpen, AFileLockedByAnotherProgramFailsAfterTheBusyTimeout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.bjd"));
    CreateJobDatabase(path);
    // A writer that keeps the file to itself (with its write-ahead log, only
    // exclusive locking shuts readers out).
    auto other = std::make_unique<RawDb>(path);
    other->exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                               "INSERT INTO Jobs (JobTitle) VALUES ('other');"));
    QElapsedTimer timer;
    timer.start();
    CDatabase database;
    expectOpenFailure(database, path);
    EXPECT_GE(timer.elapsed(), Connection::BusyTimeoutMs - 100);
    EXPECT_EQ(database.db(), nullptr);
    EXPECT_TRUE(database.OpenFailure().contains(QStringLiteral("in use by another program")))
        << database.OpenFailure().toStdString();
    other->exec(QStringLiteral("COMMIT"));
    // COMMIT alone is not enough: in exclusive locking mode the connection keeps its lock until it
    // is closed.
    other.reset();
    EXPECT_NO_THROW(database.setdbName(path));
}

// A new job database keeps a write-ahead log; neither opening, saving nor
// closing changes how a file keeps its journal. Once closed, a file is one
// complete file without side files.
TEST_F(JobDbTest, TheJournalModeOfAFileIsLeftAsItIs)
{
    CJob job;
    job.setJobTitle(QStringLiteral("Kept"));
    addTask(job, *sampleTask(QStringLiteral("A")));
    store().SaveJob(job, Currency());
    EXPECT_EQ(RawDb(path).scalar(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    // The last connection to close copies the log into the file and removes the log and its index,
    // which the loop below checks.
    database.reset();
    for (const char* side : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(path + QLatin1String(side))) << side;
    const QString copy = file(QStringLiteral("copy.bjd"));
    ASSERT_TRUE(QFile::copy(path, copy));
    EXPECT_EQ(RawDb(copy).count(QStringLiteral("SELECT count(*) FROM JobTasks")), 1);

    // A file with a rollback journal (made by an earlier version) keeps it.
    RawDb(path).exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    // SQLite leaves write-ahead mode only while no other connection has the file open, so the
    // session is opened after the change and not before.
    database = std::make_unique<CDatabase>();
    database->setdbName(path);
    store().SaveJob(job, Currency());
    EXPECT_EQ(RawDb(path).scalar(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    database.reset();
    EXPECT_EQ(RawDb(path).scalar(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    // Two links now: saving the same job again added a row and left that of the first save in
    // place.
    EXPECT_EQ(RawDb(path).count(QStringLiteral("SELECT count(*) FROM JobTasks")), 2);
    for (const char* side : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(path + QLatin1String(side))) << side;
}

// A read-only file opens for reading, and a save fails clearly with the file
// unchanged. File mode bits do not bind root, so when the tests run as root the
// save runs in a child process that has given up root for an ordinary user.
TEST(ReadOnlyFile, SavingFailsClearlyAndLeavesTheFileUnchanged)
{
    std::unique_ptr<CDatabase> session;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shared.bjd"));
    CreateJobDatabase(path);
    {
        session = std::make_unique<CDatabase>();
        session->setdbName(path);
        CJob job;
        job.setJobTitle(QStringLiteral("Stored before"));
        StoreOf(session).SaveJob(job, Currency::fromCount(10000));
        session.reset();
    }
    // QTemporaryDir makes a folder that only its owner may enter. Another user must be able to
    // reach the file, or the child would fail at opening it and never come to the save.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
    const QByteArray before = fileBytes(path);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The session is closed before the fork because an SQLite connection must not be carried into
    // a child process. Checks made in the child would not count in the parent, so it reports by
    // exit code (10 root not given up, 11 wrong tree, 12 saved after all, 13 report not sent) and
    // sends the error text through the pipe.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        int code = 0;
        // The group goes first: once the user ID is given up, the right to change the group is
        // gone.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        QByteArray report;
        try {
            session = std::make_unique<CDatabase>();
            session->setdbName(path);
            CJob job;
            RecordingTreeTarget tree;
            StoreOf(session).RetrieveJobs(job, tree);  // reading still works
            if (tree.nodes.size() != 2)
                code = 11;
            job.setJobTitle(QStringLiteral("Not to be stored"));
            addTask(job, *sampleTask(QStringLiteral("A")));
            StoreOf(session).SaveJob(job, Currency::fromCount(10000));
            code = 12;  // the save must not succeed
        } catch (const BrennockError& e) {
            report = e.description().toUtf8();
        }
        if (write(fds[1], report.constData(), report.size()) != report.size())
            code = 13;
        // _exit runs no destructors and no exit handlers, so the child's copy of dir cannot delete
        // the folder the parent still needs.
        _exit(code);
    }
    // read gives 0 only when every write end is closed, so without this the loop below would never
    // end. Reading to the end before waitpid keeps a child that fills the pipe from blocking both.
    close(fds[1]);
    QByteArray report;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, n);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False when a signal ended the child; the exit code means something only after this check.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(report.startsWith("The job was not saved")) << report.toStdString();
    EXPECT_TRUE(report.contains("read-only")) << report.toStdString();
    EXPECT_EQ(fileBytes(path), before);
    chmod(QFile::encodeName(path).constData(), 0644);
}

// ------------------------------------------------------------ query layer

class QueryLayerTest : public JobDbTest {
protected:
    void SetUp() override
    {
        JobDbTest::SetUp();
        RawDb raw(path);
        // Plain has no declared type, so SQLite keeps each value in the form of its literal: 2.5
        // is a real, '2.5' a text. The query is added through a second connection after the
        // session has opened, and the session finds it all the same.
        raw.exec(QStringLiteral(
            "CREATE TABLE Vals (ID INTEGER PRIMARY KEY, Plain, Cur CURRENCY, D DATE);"
            "INSERT INTO StoredQueries VALUES "
            "('qryVal', 'SELECT Plain, Cur, D FROM Vals WHERE ID = :ID');"));
    }
    // The row's three values as SQL literals.
    RecordSet row(const QString& plain, const QString& cur = QStringLiteral("NULL"),
                  const QString& d = QStringLiteral("NULL"))
    {
        RawDb raw(path);
        raw.exec(QStringLiteral("DELETE FROM Vals; INSERT INTO Vals VALUES (1, %1, %2, %3)")
                     .arg(plain, cur, d));
        QueryDef qd = database->db()->QueryDefs(QStringLiteral("qryVal"));
        qd.setInt32(QStringLiteral("ID"), 1);
        return qd.OpenRecordset();
    }
};

TEST_F(QueryLayerTest, FailuresNameTheQueryParameterOrField)
{
    Connection& db = *database->db();
    expectFailure([&] { db.QueryDefs(QStringLiteral("qryNoSuch")); },
                  QStringLiteral("The job database has no stored query qryNoSuch."));

    QueryDef tasks = db.QueryDefs(QStringLiteral("qryGetTasks"));
    expectFailure([&] { tasks.setInt32(QStringLiteral("ID"), 1); },
                  QStringLiteral("The stored query qryGetTasks has no parameter ID."));
    expectFailure([&] { tasks.OpenRecordset(); },
                  QStringLiteral("The stored query qryGetTasks was run without a value for its "
                                 "parameter TaskID."));
    tasks.setInt32(QStringLiteral("taskid"), 999);  // letter case does not matter
    RecordSet rs = tasks.OpenRecordset();
    EXPECT_TRUE(rs.Eof());
    expectFailure([&] { rs.asText(QStringLiteral("Taskname")); },
                  QStringLiteral("The stored query qryGetTasks has no current record to read the "
                                 "field Taskname from."));
    // With no current record and no such field, the missing field is what is reported: the name is
    // checked before the position.
    expectFailure([&] { rs.asText(QStringLiteral("Name")); },
                  QStringLiteral("The stored query qryGetTasks gives no field Name."));
    expectFailure([&] { rs.MoveNext(); }, QStringLiteral("no further record"));

    QueryDef save = db.QueryDefs(QStringLiteral("qrySaveJobTask"));
    save.setInt32(QStringLiteral("TaskID"), 1);
    expectFailure([&] { save.Execute(); }, QStringLiteral("parameter JobID"));
    save.setInt32(QStringLiteral("JobID"), 1);
    // Both parameters have values by now, so the refusal concerns the kind of statement: one that
    // changes data cannot be opened for records, and below, one that gives records cannot be
    // executed.
    expectFailure([&] { save.OpenRecordset(); }, QStringLiteral("changes the database"));
    QueryDef jobs = db.QueryDefs(QStringLiteral("qryGetJobs"));
    expectFailure([&] { jobs.Execute(); }, QStringLiteral("cannot be run as an action query"));
}

TEST_F(QueryLayerTest, FieldsConvertToTheTypeAsked)
{
    RecordSet rs = row(QStringLiteral("2.5"), QStringLiteral("12345"),
                       QStringLiteral("'2000-12-01T14:30:00'"));
    EXPECT_EQ(rs.asSingle(QStringLiteral("Plain")), 2.5f);
    EXPECT_EQ(rs.asCurrency(QStringLiteral("Plain")), Currency::fromCount(25000));
    EXPECT_TRUE(rs.asBoolean(QStringLiteral("Plain")));
    EXPECT_EQ(rs.asText(QStringLiteral("Plain")), QStringLiteral("2.5"));
    // A CURRENCY column holds the count of ten-thousandths.
    EXPECT_EQ(rs.asCurrency(QStringLiteral("Cur")), Currency::fromCount(12345));
    EXPECT_EQ(rs.asText(QStringLiteral("Cur")), QStringLiteral("1.2345"));
    // 14:30 is 870 of the day's 1440 minutes, so the expected date is 36861 days and about 0.604.
    EXPECT_EQ(rs.asDate(QStringLiteral("D")),
              DateTimeToOle(QDateTime(QDate(2000, 12, 1), QTime(14, 30))));

    // An open record set holds its read until it is closed or walked to the end.
    rs.Close();
    // With a read still open, the session would stay on its old snapshot of the file and not see
    // what row() writes through another connection.
    rs = row(QStringLiteral("-1"));
    EXPECT_TRUE(rs.asBoolean(QStringLiteral("Plain")));
    EXPECT_EQ(rs.asInt32(QStringLiteral("Plain")), -1);
    rs.Close();
    rs = row(QStringLiteral("0"));
    EXPECT_FALSE(rs.asBoolean(QStringLiteral("Plain")));
    rs.Close();
    rs = row(QStringLiteral("3.0"));
    EXPECT_EQ(rs.asInt16(QStringLiteral("Plain")), 3) << "a whole number stored as a real";
}

TEST_F(QueryLayerTest, ValuesThatCannotBeConvertedFailNamingTheField)
{
    // Each case pairs a stored literal with a read that must fail and a piece of the message. The
    // limits passed are 32767 for 40000, 2147483647 for 3000000000 and about 3.4e38 for 1e300;
    // SQLite reads 9e999 as infinity. The text '2.5' is taken as a number first and then refused
    // for its fraction, unlike 'heavy'.
    const struct {
        QString plain;
        std::function<void(RecordSet&)> read;
        QString part;
    } cases[] = {
        {QStringLiteral("NULL"), [](RecordSet& r) { r.asText(QStringLiteral("Plain")); },
         QStringLiteral("The field Plain of the stored query qryVal is empty (Null) and cannot be "
                        "read as text.")},
        {QStringLiteral("NULL"), [](RecordSet& r) { r.asInt16(QStringLiteral("Plain")); },
         QStringLiteral("is empty (Null) and cannot be read as a 16-bit integer")},
        {QStringLiteral("NULL"), [](RecordSet& r) { r.asCurrency(QStringLiteral("Plain")); },
         QStringLiteral("is empty (Null)")},
        {QStringLiteral("NULL"), [](RecordSet& r) { r.asDate(QStringLiteral("Plain")); },
         QStringLiteral("is empty (Null) and cannot be read as a date")},
        {QStringLiteral("40000"), [](RecordSet& r) { r.asInt16(QStringLiteral("Plain")); },
         QStringLiteral("holds 40000, which is beyond the range of a 16-bit integer")},
        // A whole-number field never rounds: 51.5 is no load constant.
        {QStringLiteral("51.5"), [](RecordSet& r) { r.asInt16(QStringLiteral("Plain")); },
         QStringLiteral("The field Plain of the stored query qryVal holds 51.5, which is not a "
                        "whole number.")},
        {QStringLiteral("'2.5'"), [](RecordSet& r) { r.asInt16(QStringLiteral("Plain")); },
         QStringLiteral("holds 2.5, which is not a whole number")},
        {QStringLiteral("9e999"), [](RecordSet& r) { r.asSingle(QStringLiteral("Plain")); },
         QStringLiteral("which is not a finite number")},
        {QStringLiteral("-9e999"), [](RecordSet& r) { r.asSingle(QStringLiteral("Plain")); },
         QStringLiteral("which is not a finite number")},
        {QStringLiteral("3000000000"), [](RecordSet& r) { r.asInt32(QStringLiteral("Plain")); },
         QStringLiteral("beyond the range of a 32-bit integer")},
        {QStringLiteral("1e300"), [](RecordSet& r) { r.asSingle(QStringLiteral("Plain")); },
         QStringLiteral("beyond the range of a single-precision number")},
        {QStringLiteral("'heavy'"), [](RecordSet& r) { r.asSingle(QStringLiteral("Plain")); },
         QStringLiteral("holds \"heavy\", which is not a number")},
        {QStringLiteral("'heavy'"), [](RecordSet& r) { r.asCurrency(QStringLiteral("Plain")); },
         QStringLiteral("holds \"heavy\", which is not a number")},
        {QStringLiteral("'yesterday'"), [](RecordSet& r) { r.asDate(QStringLiteral("Plain")); },
         QStringLiteral("holds \"yesterday\", which is not a date")},
        {QStringLiteral("x'00ff'"), [](RecordSet& r) { r.asText(QStringLiteral("Plain")); },
         QStringLiteral("holds binary data")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain.toStdString() + " / " + c.part.toStdString());
        RecordSet rs = row(c.plain);
        ASSERT_FALSE(rs.Eof());
        expectFailure([&] { c.read(rs); }, c.part);
    }
}

TEST_F(QueryLayerTest, ADetachedRecordSetKeepsItsRowAndHoldsNoLock)
{
    RecordSet rs = row(QStringLiteral("'kept'"));
    // The first step found the row but not yet the end, so the statement still counts as running
    // and holds its read.
    EXPECT_TRUE(anyStatementBusy(fileHandle(database->db())));
    rs.Detach();
    EXPECT_FALSE(anyStatementBusy(fileHandle(database->db())));
    EXPECT_EQ(rs.asText(QStringLiteral("Plain")), QStringLiteral("kept"));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
}

// Stored queries come with the file; they may read and add rows but not reach
// outside it or change how the program runs.
TEST_F(JobDbTest, AStoredQueryCannotAttachOrWriteAnotherFile)
{
    // While the tree queries are present RetrieveJobs does not run qryGetJobs, and the replaced
    // SQL would not be tried.
    withoutJobTree();
    const QString evil = file(QStringLiteral("evil.db"));
    const QString copy = file(QStringLiteral("copy.db"));
    // The part expected shows which rule stops the SQL. Of the two texts with two statements, the
    // one that starts with SELECT is refused for having a second statement, the one that starts
    // with DELETE already for its first.
    const struct {
        QString sql;
        QString part;
    } cases[] = {
        {QStringLiteral("ATTACH DATABASE '%1' AS evil").arg(evil),
         QStringLiteral("may not do")},
        {QStringLiteral("VACUUM INTO '%1'").arg(copy), QStringLiteral("changes the database")},
        {QStringLiteral("PRAGMA writable_schema = ON"), QStringLiteral("may not do")},
        {QStringLiteral("COMMIT"), QStringLiteral("may not do")},
        {QStringLiteral("CREATE TABLE Spy (x)"), QStringLiteral("may not do")},
        {QStringLiteral("DROP TABLE Jobs"), QStringLiteral("may not do")},
        {QStringLiteral("SELECT JobTitle, CLI, AnalysisDate, ID FROM Jobs; DELETE FROM Jobs"),
         QStringLiteral("more than one SQL statement")},
        {QStringLiteral("DELETE FROM Jobs; SELECT JobTitle, CLI, AnalysisDate, ID FROM Jobs"),
         QStringLiteral("It deletes records of the table Jobs, while this query may only read.")},
        {QStringLiteral("SELECT JobTitle FROM Jobs WHERE ID = ?"),
         QStringLiteral("parameter without a name")},
        {QStringLiteral("   "), QStringLiteral("holds no SQL statement")},
    };
    // A row to lose: had a DELETE or DROP got through, the count at the end would not be 1.
    CJob saved;
    saved.setJobTitle(QStringLiteral("Keep me"));
    store().SaveJob(saved, Currency());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        replaceQuery(QStringLiteral("qryGetJobs"), c.sql);
        CJob job;
        RecordingTreeTarget tree;
        const BrennockError e = expectFailure([&] { store().RetrieveJobs(job, tree); }, c.part);
        EXPECT_TRUE(e.description().contains(QStringLiteral("qryGetJobs")));
    }
    // Run as an action query, the copy is still refused: no file may be attached.
    {
        RawDb raw(path);
        // The quotes are doubled because the file name sits in a literal inside a literal. The
        // block closes this connection before the query runs.
        raw.exec(QStringLiteral("INSERT INTO StoredQueries VALUES ('qryCopy', 'VACUUM INTO ''%1''')")
                     .arg(copy));
    }
    expectFailure([&] { database->db()->QueryDefs(QStringLiteral("qryCopy")).Execute(); },
                  QStringLiteral("The stored query qryCopy failed."));
    EXPECT_FALSE(QFileInfo::exists(evil));
    EXPECT_FALSE(QFileInfo::exists(copy));
    RawDb raw(path);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Jobs")), 1);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'Spy'")),
              0);
}

// Prepared statements are kept between runs, yet a definition changed by
// another program, or through this connection, is used from the next run on.
TEST_F(JobDbTest, AChangedQueryDefinitionTakesEffectAtTheNextRun)
{
    withoutJobTree();
    CJob job;
    job.setJobTitle(QStringLiteral("Packing"));
    store().SaveJob(job, Currency());
    RecordingTreeTarget tree;
    store().RetrieveJobs(job, tree);
    // The root and a job without tasks; nodes[1] is the job, whose text shows which SQL was run.
    ASSERT_EQ(tree.nodes.size(), 2u);
    EXPECT_TRUE(tree.nodes[1].text.startsWith(QStringLiteral("Packing    CLI")));

    replaceQuery(QStringLiteral("qryGetJobs"),
                 QStringLiteral("SELECT 'Other ' || JobTitle AS JobTitle, CLI, AnalysisDate, ID "
                                "FROM Jobs"));
    store().RetrieveJobs(job, tree);
    EXPECT_TRUE(tree.nodes[1].text.startsWith(QStringLiteral("Other Packing    CLI")));

    sqlite3* own = fileHandle(database->db());
    // This change is made on the session's own connection, a separate case: SQLite's data_version,
    // for one, tells a connection only of commits made by others. The scope object lives to the
    // end of the test, so the last RetrieveJobs runs inside it too.
    SqliteConnection::TrustedScope trusted(
        *std::static_pointer_cast<SqliteConnection>(database->db()));
    ASSERT_EQ(sqlite3_exec(own,
                           "UPDATE StoredQueries SET Sql = 'SELECT ''Own '' || JobTitle AS "
                           "JobTitle, CLI, AnalysisDate, ID FROM Jobs' WHERE Name = 'qryGetJobs'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    store().RetrieveJobs(job, tree);
    EXPECT_TRUE(tree.nodes[1].text.startsWith(QStringLiteral("Own Packing    CLI")));
}

TEST(OleDateIso, DatesAreStoredReadablyAndReadBackExactly)
{
    // Day 0 is 1899-12-30. In a negative value the fraction still counts forward from midnight:
    // -1.25 is day -1, 12-29, plus 0.25 of a day, 06:00, and not 18:00 on 12-28. The time is
    // written only when there is one, and milliseconds only when there are some.
    const struct {
        double ole;
        const char* iso;
    } cases[] = {
        {DateToOle(QDate(2000, 12, 1)), "2000-12-01"},
        {DateTimeToOle(QDateTime(QDate(2026, 12, 15), QTime(14, 30))), "2026-12-15T14:30:00"},
        {DateTimeToOle(QDateTime(QDate(2026, 12, 15), QTime(8, 5, 7, 250))),
         "2026-12-15T08:05:07.250"},
        {0.0, "1899-12-30"},
        {-1.25, "1899-12-29T06:00:00"},
        {DateToOle(QDate(100, 1, 1)), "0100-01-01"},
        {DateToOle(QDate(9999, 12, 31)), "9999-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iso);
        EXPECT_EQ(OleDateToIso(c.ole), QString::fromLatin1(c.iso));
        // A start value that no case expects, so a function that returned true without setting it
        // would be noticed.
        double back = 1e9;
        ASSERT_TRUE(IsoToOleDate(QString::fromLatin1(c.iso), back));
        EXPECT_EQ(back, c.ole);
    }
    double d = 0;
    // There is no partial reading: a month 13, another date format and a trailing letter are each
    // refused outright.
    EXPECT_FALSE(IsoToOleDate(QStringLiteral("2000-13-01"), d));
    EXPECT_FALSE(IsoToOleDate(QStringLiteral("12/1/2000"), d));
    EXPECT_FALSE(IsoToOleDate(QStringLiteral("2000-12-01x"), d));
    expectFailure([] { OleDateToIso(1e12); }, QStringLiteral("outside the years 100 to 9999"));
    // NaN compares false with each limit, so a check that only asks whether a value is too small
    // or too large would let it through.
    expectFailure([] { OleDateToIso(std::nan("")); }, QStringLiteral("outside"));
}
