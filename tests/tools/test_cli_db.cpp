// brennock-cli's job database commands, on real job database files made and
// filled by the program's own saving code.

#include "cli_harness.h"
#include "job_notes.h"
#include "layout_steps.h"
#include "job_revisions.h"
#include "database.h"
#include "test_session.h"
#include "held_files.h"
#include "other_process.h"
#include "job.h"
#include "job_database.h"
#include "ole_date.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString Cli = QStringLiteral(BRENNOCK_CLI);

void execSql(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

class RecordingTasks : public TaskListTarget {
public:
    void clearItems() override {}
    void addItem(const QString&, int32_t itemData) override { ids.push_back(itemData); }
    std::vector<int32_t> ids;
};

class CliDbTest : public ::testing::Test {
protected:
    void TearDown() override { session.reset(); }

    // A job database with two jobs saved as the window saves them: one of two
    // tasks, one without tasks.
    QString makeDatabase()
    {
        const QString path = dir.filePath(QStringLiteral("jobs.bjd"));
        const CliResult init = RunCli({QStringLiteral("db"), QStringLiteral("init"), path});
        EXPECT_EQ(init.exitCode, 0) << init.err.toStdString();

        session = std::make_unique<CDatabase>();
        session->setdbName(path);
        {
            CJob job;
            job.setDepartment(QStringLiteral("Shipping"));
            job.setJobTitle(QStringLiteral("Palletising"));
            job.setAnalyst(QStringLiteral("Aoife Ní Bhriain"));
            job.setJobDescription(QStringLiteral("Cartons \"A\" and B\nfrom the belt to the pallet"));
            job.setAnalysisDate(DateToOle(QDate(2026, 12, 15)));
            CTask& t = job.Task();
            t.setName(QStringLiteral("Belt to pallet"));
            t.setLC(51);
            t.setMaxWgt(30.5f);
            t.setAvgWgt(20.25f);
            t.setHorizonOrigin(10);
            t.setHorizonDest(25);
            t.setVertOrigin(30);
            t.setVertDest(50);
            t.setAngleOrigin(0);
            t.setAngleDest(90);
            t.setFrequency(Currency::fromCount(12345));  // 1.2345
            t.setDuration(1.5f);
            t.setCoupling(QStringLiteral("Fair"));
            t.setDestControl(true);
            job.AddTask();
            job.Reset();
            CTask& u = job.Task();
            u.setName(QStringLiteral("Caisse é"));
            u.setLC(23);
            u.setMaxWgt(12);
            u.setAvgWgt(8);
            u.setHorizonOrigin(20);
            u.setHorizonDest(20);
            u.setVertOrigin(10);
            u.setVertDest(40);
            u.setAngleOrigin(30);
            u.setAngleDest(0);
            u.setFrequency(Currency::fromInteger(2));
            u.setDuration(8);
            u.setCoupling(QStringLiteral("Poor"));
            u.setDestControl(false);
            job.AddTask();
            job.Reset();
            StoreOf(session).SaveJob(job, Currency::fromCount(20579));
        }
        {
            CJob empty;
            empty.setJobTitle(QStringLiteral("Archive boxes"));
            empty.setAnalysisDate(DateToOle(QDate(2025, 1, 2)));
            StoreOf(session).SaveJob(empty, Currency());
        }
        session.reset();
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<CDatabase> session;
};

TEST_F(CliDbTest, InitRefusesAnExistingFileAndCheckPassesANewOne)
{
    const QString path = dir.filePath(QStringLiteral("new.bjd"));
    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("init"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(CheckJobDatabase(path).isEmpty());

    r = RunCli({QStringLiteral("db"), QStringLiteral("check"), path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, (path + QStringLiteral(": ok\n")).toUtf8());

    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    r = RunCli({QStringLiteral("db"), QStringLiteral("init"), path});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("the file exists already")) << r.err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(CliDbTest, CheckListsProblems)
{
    const QString path = makeDatabase();
    execSql(path, "DELETE FROM StoredQueries WHERE Name = 'qryGetTasks';");
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database at all\n");
    }
    struct Case {
        QString path;
        int exitCode;
        const char* stream;
        const char* message;
    };
    const Case cases[] = {
        {path, 1, "out", "qryGetTasks"},
        {text, 1, "out", "notes.txt"},
        {dir.filePath(QStringLiteral("missing.bjd")), 2, "err", "missing.bjd: no such file"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("check"), c.path});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.path.toStdString();
        const QByteArray& stream = QByteArray(c.stream) == "out" ? r.out : r.err;
        EXPECT_TRUE(stream.contains(c.message)) << stream.toStdString();
    }
}

TEST_F(CliDbTest, ExportJsonGivesEveryJobWithHeaderCliAndTasks)
{
    const QString path = makeDatabase();
    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("export"), QStringLiteral("--json"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QByteArray());
    // Each job's identity, which its save gave it at random.
    const QRegularExpression identity(QStringLiteral("\"JobUUID\": \"[0-9a-f-]{36}\""));
    EXPECT_EQ(QString::fromUtf8(r.out).count(identity), 2);
    r.out = QString::fromUtf8(r.out).replace(identity, QStringLiteral("\"JobUUID\": \"<identity>\"")).toUtf8();
    // The jobs come in the order of qryGetJobs (by title); keys in this order.
    const QByteArray expected = R"([
    {
        "ID": "2",
        "JobUUID": "<identity>",
        "Department": "",
        "JobTitle": "Archive boxes",
        "Analyst": "",
        "JobDescription": "",
        "AnalysisDate": "2025-01-02",
        "CLI": "0",
        "PreviousJobID": "",
        "SavedAt": "<when>",
        "SavedBy": "<who>",
        "Findings": "",
        "Tasks": []
    },
    {
        "ID": "1",
        "JobUUID": "<identity>",
        "Department": "Shipping",
        "JobTitle": "Palletising",
        "Analyst": "Aoife Ní Bhriain",
        "JobDescription": "Cartons \"A\" and B\nfrom the belt to the pallet",
        "AnalysisDate": "2026-12-15",
        "CLI": "2.0579",
        "PreviousJobID": "",
        "SavedAt": "<when>",
        "SavedBy": "<who>",
        "Findings": "",
        "Tasks": [
            {
                "Taskname": "Belt to pallet",
                "LC": "51",
                "MaxWgt": "30.5",
                "AvgWgt": "20.25",
                "HorizOrigin": "10",
                "HorizDest": "25",
                "VertOrigin": "30",
                "VertDest": "50",
                "AngleOrigin": "0",
                "AngleDest": "90",
                "Freq": "1.2345",
                "Duration": "1.5",
                "Coupling": "Fair",
                "DestControl": "true",
                "LengthUnit": "in",
                "Note": ""
            },
            {
                "Taskname": "Caisse é",
                "LC": "23",
                "MaxWgt": "12",
                "AvgWgt": "8",
                "HorizOrigin": "20",
                "HorizDest": "20",
                "VertOrigin": "10",
                "VertDest": "40",
                "AngleOrigin": "30",
                "AngleDest": "0",
                "Freq": "2",
                "Duration": "8",
                "Coupling": "Poor",
                "DestControl": "false",
                "LengthUnit": "in",
                "Note": ""
            }
        ]
    }
]
)";
    // When each job was saved, and by whom: the moment of the test and the
    // user it runs as.
    QString out = QString::fromUtf8(r.out);
    out.replace(QRegularExpression(QStringLiteral("\"SavedAt\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\"")),
                QStringLiteral("\"SavedAt\": \"<when>\""));
    out.replace(QStringLiteral("\"SavedBy\": \"%1\"").arg(SystemUserName()), QStringLiteral("\"SavedBy\": \"<who>\""));
    EXPECT_EQ(out.toStdString(), expected.toStdString());
}

TEST_F(CliDbTest, ExportedTasksComputeAsTheSavedOnes)
{
    // The export's task columns are the CSV columns: written back as CSV they
    // give the same results as the tasks that were saved.
    const QString path = makeDatabase();
    const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("export"), QStringLiteral("--json"), path});
    ASSERT_EQ(r.exitCode, 0);
    const QJsonArray jobs = QJsonDocument::fromJson(r.out).array();
    const QJsonArray tasks = jobs.at(1).toObject().value(QStringLiteral("Tasks")).toArray();
    ASSERT_EQ(tasks.size(), 2);
    const QStringList columns = tasks.at(0).toObject().keys();
    QByteArray csv = columns.join(QLatin1Char(',')).toUtf8() + '\n';
    for (const QJsonValue& t : tasks) {
        QStringList cells;
        for (const QString& c : columns)
            cells << QLatin1Char('"') + t.toObject().value(c).toString() + QLatin1Char('"');
        csv += cells.join(QLatin1Char(',')).toUtf8() + '\n';
    }
    const QString csvPath = dir.filePath(QStringLiteral("export.csv"));
    {
        QFile f(csvPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
    }
    const CliResult calc = RunCli({QStringLiteral("calc"), QStringLiteral("--json"), csvPath});
    EXPECT_EQ(calc.exitCode, 0) << calc.err.toStdString();

    session = std::make_unique<CDatabase>();
    session->setdbName(path);
    CJob job;
    RecordingTasks list;
    StoreOf(session).RetrieveOneJob(job, 1, list);
    const QJsonArray results = QJsonDocument::fromJson(calc.out).array();
    ASSERT_EQ(results.size(), qsizetype(list.ids.size()));
    for (size_t i = 0; i < list.ids.size(); ++i) {
        StoreOf(session).RetrieveOneTask(job, list.ids[i]);
        const CTask& saved = job.Task();
        const QJsonObject got = results.at(qsizetype(i)).toObject();
        EXPECT_EQ(got.value(QStringLiteral("Taskname")).toString(), saved.Name());
        EXPECT_EQ(got.value(QStringLiteral("CM")).toString(), saved.CM().toText()) << i;
        EXPECT_EQ(got.value(QStringLiteral("FIRWL")).toString(), saved.FIRWL().toText()) << i;
        EXPECT_EQ(got.value(QStringLiteral("STRWL")).toString(), saved.STRWL().toText()) << i;
        EXPECT_EQ(got.value(QStringLiteral("FILI")).toString(), saved.FILI().toText()) << i;
        EXPECT_EQ(got.value(QStringLiteral("STLI")).toString(), saved.STLI().toText()) << i;
    }
}

TEST_F(CliDbTest, ExportTableForPeople)
{
    const QString path = makeDatabase();
    const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("export"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* text : {"Job 2: Archive boxes", "(no tasks)", "Job 1: Palletising",
                             "  Analyst:         Aoife Ní Bhriain", "  Analysis date:   2026-12-15",
                             "  CLI:             2.0579", "Belt to pallet", "Caisse é"})
        EXPECT_TRUE(r.out.contains(text)) << text << "\n" << r.out.toStdString();
}

TEST_F(CliDbTest, ExportLeavesOutADamagedJobAndSaysSo)
{
    const QString path = makeDatabase();
    // A link to a task that is not stored.
    execSql(path, "INSERT INTO JobTasks (JobID, TaskID) VALUES (2, 999);");
    const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("export"), QStringLiteral("--json"), path});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("jobs.bjd: job 2 \"Archive boxes\" left out: Its task 999 is not stored."))
        << r.err.toStdString();
    const QJsonArray jobs = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.at(0).toObject().value(QStringLiteral("JobTitle")).toString(), QStringLiteral("Palletising"));
}

// Empty header fields and an empty CLI, as another SQLite tool may leave
// them, are exported empty: the job is not damaged.
TEST_F(CliDbTest, ExportGivesEmptyFieldsAsEmpty)
{
    const QString path = makeDatabase();
    execSql(path, "UPDATE Jobs SET AnalysisDate = NULL, CLI = NULL, Analyst = NULL WHERE ID = 2;");
    const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("export"), QStringLiteral("--json"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject job = QJsonDocument::fromJson(r.out).array().at(0).toObject();
    EXPECT_EQ(job.value(QStringLiteral("JobTitle")).toString(), QStringLiteral("Archive boxes"));
    for (const char* field : {"AnalysisDate", "CLI", "Analyst"})
        EXPECT_EQ(job.value(QLatin1String(field)).toString(), QString()) << field;
}

TEST_F(CliDbTest, ExportRefusesWhatIsNotAJobDatabase)
{
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database\n");
    }
    for (const QString& path : {text, dir.filePath(QStringLiteral("missing.bjd"))}) {
        const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("export"), path});
        EXPECT_EQ(r.exitCode, 2) << path.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_EQ(r.out, QByteArray());
    }
}

}  // namespace

namespace {

long long countRows(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // Read-write: a read-only connection would leave a log index beside a
    // file in WAL mode.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* st = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// A backup is one complete job database file, made while the window holds
// the source open and while another program is in the middle of writing to
// it; it never overwrites a file.
TEST_F(CliDbTest, BackupCopiesAFileInUseAndNeverOverwrites)
{
    const QString path = makeDatabase();
    session = std::make_unique<CDatabase>();
    session->setdbName(path);
    CJob job;
    job.setJobTitle(QStringLiteral("Saved in the window"));
    StoreOf(session).SaveJob(job, Currency());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO Jobs (JobTitle) VALUES ('not yet');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString copy = dir.filePath(QStringLiteral("copy.bjd"));
    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("backup"), path, copy});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, (copy + QStringLiteral(": backup of ") + path + QStringLiteral(" written (3 jobs)\n")).toUtf8());
    EXPECT_EQ(countRows(copy, "SELECT count(*) FROM Jobs"), 3);
    EXPECT_EQ(countRows(copy, "SELECT count(*) FROM Jobs WHERE JobTitle = 'Saved in the window'"), 1);
    EXPECT_TRUE(CheckJobDatabase(copy).isEmpty()) << CheckJobDatabase(copy).join('\n').toStdString();
    for (const char* side : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(copy + QLatin1String(side))) << side;

    const QByteArray before = [&] { QFile f(copy); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    r = RunCli({QStringLiteral("db"), QStringLiteral("backup"), path, copy});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("exists already; a backup never overwrites a file")) << r.err.toStdString();
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // Where no copy can be made, the message says why.
    const struct {
        const char* what;
        QString copy;
        QString message;
    } refused[] = {
        {"a folder", dir.path(),
         QStringLiteral("%1 is a folder. Name the file of the copy in it, such as %2")
             .arg(dir.path(), QDir(dir.path()).filePath(QStringLiteral("jobs-copy.bjd")))},
        {"a missing folder", dir.filePath(QStringLiteral("gone/copy.bjd")),
         QStringLiteral("The folder %1 does not exist.").arg(dir.filePath(QStringLiteral("gone")))},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        r = RunCli({QStringLiteral("db"), QStringLiteral("backup"), path, c.copy});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.message.toUtf8())) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("exists already")) << r.err.toStdString();
    }
}

// A program killed in the middle of a save leaves a journal beside a file
// with a rollback journal (as earlier versions made them): the backup holds
// the jobs saved before, not the half-made one. (A log left by a crash is in
// the table of hostile files.)
TEST_F(CliDbTest, BackupAfterACrashMidSaveHoldsTheCommittedJobs)
{
    const QString path = makeDatabase();
    execSql(path, "PRAGMA journal_mode = DELETE;");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // A cache too small for the transaction makes it write to the file
        // before its commit.
        sqlite3_exec(db,
                     "PRAGMA cache_size = 1; BEGIN; "
                     "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
                     "INSERT INTO Jobs (JobTitle) SELECT printf('half %d', x) FROM n;",
                     nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(QFileInfo(path + QStringLiteral("-journal")).size() > 0);

    const QString copy = dir.filePath(QStringLiteral("copy.bjd"));
    const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("backup"), path, copy});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(countRows(copy, "SELECT count(*) FROM Jobs"), 2);
    EXPECT_TRUE(CheckJobDatabase(copy).isEmpty());
}

}  // namespace

namespace {

// An export's jobs without their IDs, which a copy gives anew.
QJsonArray withoutIds(const QByteArray& json)
{
    QJsonArray jobs = QJsonDocument::fromJson(json).array();
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        QJsonObject job = jobs[i].toObject();
        job.remove(QStringLiteral("ID"));
        // The job a revision revises is named by its ID, which a copy gives
        // anew; whether it has one stays.
        if (job.contains(QStringLiteral("PreviousJobID")))
            job.insert(QStringLiteral("PreviousJobID"), !job.value(QStringLiteral("PreviousJobID")).toString().isEmpty());
        jobs[i] = job;
    }
    return jobs;
}

QByteArray exportJson(const QString& path)
{
    const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("export"), QStringLiteral("--json"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out;
}

}  // namespace

TEST_F(CliDbTest, CopyGivesANewFileEveryJobWithItsTasks)
{
    const QString path = makeDatabase();
    const QString copy = dir.filePath(QStringLiteral("copy.bjd"));
    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), path, copy});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Each job saved into a job database that keeps revisions has its
    // revision record, which goes with it.
    EXPECT_EQ(r.out, (copy + QStringLiteral(": 2 jobs, 2 tasks and 2 links copied from ") + path
                      + QStringLiteral(", with 2 revision records\n"))
                         .toUtf8());
    const QJsonArray source = withoutIds(exportJson(path));
    ASSERT_EQ(source.size(), 2);
    EXPECT_EQ(withoutIds(exportJson(copy)), source);
    EXPECT_TRUE(CheckJobDatabase(copy).isEmpty());

    // Copied again, nothing is stored twice: every job is known by its
    // identity and passed over.
    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), path, copy});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, (copy + QStringLiteral(": 0 jobs, 0 tasks and 0 links copied from ") + path
                      + QStringLiteral("; 2 jobs it holds already were passed over\n"))
                         .toUtf8());
    EXPECT_EQ(withoutIds(exportJson(copy)).size(), 2);

    const struct {
        const char* what;
        QString source, target;
        const char* message;
    } refused[] = {
        {"into itself", path, path, "the source and the target are the same job database"},
        {"from a missing file", dir.filePath(QStringLiteral("missing.bjd")),
         dir.filePath(QStringLiteral("never.bjd")), "no such file"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), c.source, c.target});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never.bjd"))));
    EXPECT_EQ(withoutIds(exportJson(path)), source);

    // A task that cannot be read stops the copy with nothing stored, and a
    // file made for it goes again.
    execSql(path, "UPDATE Tasks SET LC = 'heavy' WHERE Taskname = 'Caisse é';");
    const QString failed = dir.filePath(QStringLiteral("failed.bjd"));
    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), path, failed});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("nothing was copied")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("field LC")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(failed));
    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), path, copy});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(withoutIds(exportJson(copy)).size(), 2);
}

// A copy is a save into the target: it refuses what Save and db import
// refuse, through the same checks, and it refuses the source under any other
// name (a hard or a symbolic link, another spelling), which would copy every
// job into itself. Nothing changes on either side.
TEST_F(CliDbTest, CopyRefusesWhatSaveRefusesAndTheSourceUnderAnotherName)
{
    const QString path = makeDatabase();
    const QJsonArray source = withoutIds(exportJson(path));
    const QString hardLink = dir.filePath(QStringLiteral("hard.bjd"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString symbolicLink = dir.filePath(QStringLiteral("symbolic.bjd"));
    ASSERT_TRUE(QFile::link(path, symbolicLink));
    // A target that holds a job already, changed as another program could.
    const auto target = [this](const char* name, const char* sql) {
        const QString t = dir.filePath(QString::fromLatin1(name));
        EXPECT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("init"), t}).exitCode, 0);
        execSql(t, "INSERT INTO Jobs (JobTitle) VALUES ('Theirs');");
        execSql(t, sql);
        return t;
    };
    const struct {
        const char* what;
        QString target;
        const char* message;
    } cases[] = {
        {"a target with a trigger",
         target("trigger.bjd", "CREATE TRIGGER Wipe AFTER INSERT ON Jobs BEGIN DELETE FROM Jobs "
                               "WHERE ID < NEW.ID; END;"),
         "holds triggers (Wipe on the table Jobs)"},
        {"a target whose qryGetJobID gives another job",
         target("id.bjd", "UPDATE StoredQueries SET Sql = 'SELECT 1 AS ID' WHERE Name = 'qryGetJobID';"),
         "The stored query qryGetJobID gave the ID 1, but the job was stored under the ID 2"},
        {"a target whose qryGetTaskID gives another task",
         target("task.bjd", "INSERT INTO Tasks (Taskname) VALUES ('Theirs');"
                            "UPDATE StoredQueries SET Sql = 'SELECT 1 AS ID' WHERE Name = 'qryGetTaskID';"),
         "The stored query qryGetTaskID gave the ID 1, but the task was stored under the ID 2"},
        {"a target whose save query renames every job",
         target("update.bjd", "UPDATE StoredQueries SET Sql = 'UPDATE Jobs SET JobTitle = ''x''; ' || "
                              "Sql WHERE Name = 'qrySaveJob';"),
         "while a save query may only add records"},
        {"the source through a hard link", hardLink, "the source and the target are the same job database"},
        {"the source through a symbolic link", symbolicLink, "the source and the target are the same job database"},
        {"the source by another spelling", dir.filePath(QStringLiteral("./x/../jobs.bjd")),
         "the source and the target are the same job database"},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = SameFile(c.target, path)
                                   ? QString()
                                   : QString::fromUtf8(exportJson(c.target));
        const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), path, c.target});
        EXPECT_EQ(r.exitCode, 2) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("nothing was copied")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(withoutIds(exportJson(path)), source);
        if (!before.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(exportJson(c.target)), before);
        }
    }
    // Opening the file under its other name left no log beside that name.
    EXPECT_FALSE(QFileInfo::exists(hardLink + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(hardLink + QStringLiteral("-shm")));
}

// A team database's address is never echoed as written: one that libpq
// cannot read (a bad %-escape, an unencoded / or @ in the password, an
// option mistyped) is said to be unreadable without its text, so the
// password in it never reaches a message.
TEST_F(CliDbTest, AServerAddressThatCannotBeReadIsNeverEchoed)
{
    const struct {
        const char* what;
        QString uri;
        QStringList secrets;
    } cases[] = {
        {"a bad %-escape", QStringLiteral("postgresql://ann:Xq7%zzZp9@127.0.0.1:1/jobs"),
         {QStringLiteral("Xq7"), QStringLiteral("Zp9")}},
        {"an unencoded / in the password", QStringLiteral("postgresql://ann:Xq7/Zp9@127.0.0.1:1/jobs"),
         {QStringLiteral("Xq7"), QStringLiteral("Zp9")}},
        {"an unencoded @ in the password", QStringLiteral("postgresql://ann:Xq7@Zp9@127.0.0.1:1/jobs"),
         {QStringLiteral("Xq7"), QStringLiteral("Zp9")}},
        {"a mistyped password option", QStringLiteral("postgresql://ann@127.0.0.1:1/jobs?passwrd=Xq7Zp9"),
         {QStringLiteral("Xq7Zp9")}},
        {"an option without its =", QStringLiteral("postgresql://ann@127.0.0.1:1/jobs?Xq7Zp9"),
         {QStringLiteral("Xq7Zp9")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& action : {QStringLiteral("check"), QStringLiteral("export")}) {
            const CliResult r = RunCli({QStringLiteral("db"), action, c.uri});
            EXPECT_NE(r.exitCode, 0);
            const QByteArray all = r.out + r.err;
            EXPECT_TRUE(all.contains("could not be read")) << all.toStdString();
            for (const QString& secret : c.secrets)
                EXPECT_FALSE(all.contains(secret.toUtf8())) << all.toStdString();
        }
    }
}

// A password given on the command line is wiped from what the process list
// shows as soon as the program has read it, with a warning once.
TEST_F(CliDbTest, APasswordOnTheCommandLineIsWipedFromTheProcessList)
{
    QProcess p;
    // db import reads its CSV file (here standard input, kept open) before it
    // opens the job database: the program waits there.
    p.start(Cli, {QStringLiteral("db"), QStringLiteral("import"),
                  QStringLiteral("postgresql://ann:Xq7Zp9secret@127.0.0.1:1/jobs"), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForStarted());
    const QByteArray shown = ShownCommandLine(p.processId(), "Xq7Zp9secret");
    EXPECT_TRUE(shown.contains("postgresql://ann:")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Xq7Zp9secret")) << shown.toStdString();
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(err.count("can be read by the other users of this computer"), 1) << err.toStdString();
    EXPECT_FALSE(err.contains("Xq7Zp9secret")) << err.toStdString();
}

// A stored text with escape sequences (one retitles the terminal, one clears
// it) never reaches a terminal: db export --csv shows its control characters
// as U+FFFD there. Written to a file or a pipe, every byte stays, and the
// export imported again gives the same text.
TEST_F(CliDbTest, ExportCsvKeepsEscapeSequencesFromTheTerminalAndExactElsewhere)
{
    const QString path = makeDatabase();
    execSql(path, "UPDATE Jobs SET JobTitle = 'Palletising' || char(27) || ']0;owned' || char(7) || "
                  "char(27) || '[2J' WHERE JobTitle = 'Palletising';");
    const QByteArray escapes = "Palletising\x1b]0;owned\x07\x1b[2J";

    const CliResult piped = RunCli({QStringLiteral("db"), QStringLiteral("export"), QStringLiteral("--csv"), path});
    EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    EXPECT_TRUE(piped.out.contains(escapes)) << piped.out.toStdString();
    const QString csv = dir.filePath(QStringLiteral("export.csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(piped.out);
    file.close();
    const QString again = dir.filePath(QStringLiteral("again.bjd"));
    EXPECT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("init"), again}).exitCode, 0);
    const CliResult imported = RunCli({QStringLiteral("db"), QStringLiteral("import"), again, csv});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_TRUE(RunCli({QStringLiteral("db"), QStringLiteral("export"), QStringLiteral("--csv"), again})
                    .out.contains(escapes));

    // On a terminal (script runs the command on a pseudo-terminal of its own).
    QProcess terminal;
    terminal.start(QStringLiteral("script"),
                   {QStringLiteral("-qec"), QStringLiteral("'%1' db export --csv '%2'").arg(Cli, path),
                    QStringLiteral("/dev/null")});
    ASSERT_TRUE(terminal.waitForFinished(60000));
    const QByteArray shown = terminal.readAllStandardOutput();
    EXPECT_TRUE(shown.contains("Palletising\xEF\xBF\xBD]0;owned\xEF\xBF\xBD\xEF\xBF\xBD[2J")) << shown.toStdString();
    EXPECT_FALSE(shown.contains('\x1b')) << shown.toStdString();
    EXPECT_FALSE(shown.contains('\x07')) << shown.toStdString();
}

// A job database whose jobs have notes, photos and revisions: db copy into
// one whose layout cannot hold them refuses with what to run and stores
// nothing, and db check names a line of revisions that loops and a photo
// with a part missing.
TEST_F(CliDbTest, NotesAndRevisionsAreCopiedOnlyWhereTheyCanBeHeldAndChecked)
{
    const QString path = makeDatabase();
    session = std::make_unique<CDatabase>();
    session->setdbName(path);
    StoredJob stored = StoreOf(session).ReadJob(1, JobParts::Everything);
    CJob job;
    SetJobHeader(job, stored);
    for (CTask t : stored.tasks) {
        t.setNote(QStringLiteral("Seen on Monday"));
        QByteArray bytes(PhotoPartBytes * 2 + 1, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + (i >> 11));
        t.setPhotos({{bytes, "png"}});
        job.Task() = t;
        job.AddTask();
        job.Reset();
    }
    job.setRevisionOf(CJob::StoredAs{1, session->db()->path()});
    const int32_t revised = StoreOf(session).SaveJob(job, Currency::fromCount(20579));
    session.reset();
    {
        // Sound but for the CLI the fixture stores without Calculate Job.
        const CliResult check = RunCli({QStringLiteral("db"), QStringLiteral("check"), path});
        EXPECT_FALSE(check.out.contains("revision")) << check.out.toStdString();
        EXPECT_FALSE(check.out.contains("hoto")) << check.out.toStdString();
    }

    const QString older = dir.filePath(QStringLiteral("older.bjd"));
    CreateJobDatabase(older, nullptr, 2);
    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), path, older});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("nothing was copied")));
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("it has layout 2, and they are kept from layout %1 on. The command "
                                              "brennock-cli db upgrade")
                                   .arg(NotesLayout)))
        << r.err.toStdString();
    EXPECT_TRUE(withoutIds(exportJson(older)).isEmpty());

    // Upgraded, it takes them all.
    EXPECT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("upgrade"), older}).exitCode, 0);
    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), path, older});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(", with 2 task notes, 2 photos, 3 revision records\n")) << r.out.toStdString();
    EXPECT_EQ(withoutIds(exportJson(older)), withoutIds(exportJson(path)));

    execSql(path, QStringLiteral("UPDATE JobRevisions SET PreviousJobID = %1 WHERE JobID = 1;").arg(revised).toUtf8());
    execSql(path, "DELETE FROM TaskPhotos WHERE Part = 2 AND TaskID = (SELECT min(TaskID) FROM TaskPhotos);");
    r = RunCli({QStringLiteral("db"), QStringLiteral("check"), path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("The revisions of job 1 go round in a loop")));
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("Photo 1 is stored in parts that do not follow each other")))
        << r.out.toStdString();
}
