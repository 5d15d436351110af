// brennock-cli on a team's job database on a PostgreSQL server: the same
// commands with a URI where a file would go, and db copy between the two.

#include "cli_harness.h"
#include "job_notes.h"
#include "job_revisions.h"
#include "test_photos.h"
#include "database.h"
#include "test_session.h"
#include "job.h"
#include "working_job.h"
#include "job_database.h"
#include "ole_date.h"
#include "pg_catalogue.h"
#include "pg_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

const QString Cli = QStringLiteral(BRENNOCK_CLI);

// A revision record copied into a server names who copied it where that is
// another login than the one that saved it: "root (copied by ann)".
QString withoutCopier(QString savedBy)
{
    return savedBy.remove(QRegularExpression(QStringLiteral(" \\(copied by [^)]*\\)")));
}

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
        if (job.contains(QStringLiteral("SavedBy")))
            job.insert(QStringLiteral("SavedBy"), withoutCopier(job.value(QStringLiteral("SavedBy")).toString()));
        jobs[i] = job;
    }
    return jobs;
}

QByteArray exportJson(const QString& name)
{
    const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("export"), QStringLiteral("--json"), name});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out;
}

CTask task(const QString& name, int16_t lc, float avg, float max, int64_t freq, bool control,
          LengthUnit unit = LengthUnit::Inches)
{
    CTask t;
    t.setLengthUnit(unit);
    t.setName(name);
    t.setLC(lc);
    t.setAvgWgt(avg);
    t.setMaxWgt(max);
    t.setHorizonOrigin(10);
    t.setHorizonDest(25);
    t.setVertOrigin(30);
    t.setVertDest(50);
    t.setAngleOrigin(0);
    t.setAngleDest(135);
    t.setFrequency(Currency::fromCount(freq));
    t.setDuration(1.5f);
    t.setCoupling(QStringLiteral("Fair"));
    t.setDestControl(control);
    return t;
}

// A job database file filled as the window fills one: titles that sort by
// letter case alone, texts beyond ASCII, a job without tasks and one without
// a date, weights that are not exact in binary, the largest CLI, a task in
// centimetres.
QString makeFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("site.bjd"));
    CreateJobDatabase(path);
    std::unique_ptr<CDatabase> session = OpenSession(path);
    const struct {
        const char* title;
        int64_t cli;
        bool dated;
        std::vector<CTask> tasks;
    } jobs[] = {
        {"Palletising", 20579, true,
         {task(QStringLiteral("Belt to pallet"), 51, 20.1f, 30.25f, 12345, true),
          task(QStringLiteral("Caisse é"), 23, 8, 1e10f, 20000, false, LengthUnit::Centimetres)}},
        {"palletising", 0, false, {}},
        {"Ölfässer", INT64_MAX, true, {task(QStringLiteral("Fass"), 23, 0.1f, 0.2f, 150001, true)}},
    };
    for (const auto& j : jobs) {
        CJob job;
        job.setJobTitle(QString::fromUtf8(j.title));
        job.setDepartment(QStringLiteral("Dock 2"));
        job.setAnalyst(QStringLiteral("Aoife Ní Bhriain"));
        job.setJobDescription(QStringLiteral("Line one\nline \"two\""));
        if (j.dated)
            job.setAnalysisDate(DateTimeToOle(QDateTime(QDate(2026, 12, 15), QTime(14, 30, 0, 250))));
        else
            job.setAnalysisDate(job.NoDate());
        for (const CTask& t : j.tasks) {
            job.Task() = t;
            job.AddTask();
            job.Reset();
        }
        StoreOf(session).SaveJob(job, Currency::fromCount(j.cli));
    }
    session.reset();
    return path;
}

}  // namespace

TEST_F(ServerTest, TheCommandsTakeAServerAndCopyEveryValueBothWays)
{
    QTemporaryDir dir;
    const QString file = makeFile(dir);

    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("init"), uri});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, (uri + QStringLiteral(": new job database created\n")).toUtf8());
    r = RunCli({QStringLiteral("db"), QStringLiteral("init"), uri});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("already holds a job database")) << r.err.toStdString();

    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), file, uri});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(": 3 jobs, 3 tasks and 3 links copied from " + file.toUtf8()
                               + ", with 3 revision records\n"))
        << r.out.toStdString();
    const QJsonArray expected = withoutIds(exportJson(file));
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(withoutIds(exportJson(uri)), expected);
    // The plain export reads alike too, IDs and all: both were filled in the
    // same order.
    const CliResult plainFile = RunCli({QStringLiteral("db"), QStringLiteral("export"), file});
    const CliResult plainServer = RunCli({QStringLiteral("db"), QStringLiteral("export"), uri});
    EXPECT_EQ(withoutCopier(QString::fromUtf8(plainServer.out)), QString::fromUtf8(plainFile.out));
    {
        // The server gave them in one result (qryExportJobs); without it, a
        // query a job and a task gives the same.
        ServerAdmin admin(database);
        admin.exec(QStringLiteral("DELETE FROM brennock.\"StoredQueries\" WHERE \"Name\" = 'qryExportJobs'"));
        EXPECT_EQ(withoutCopier(QString::fromUtf8(RunCli({QStringLiteral("db"), QStringLiteral("export"), uri}).out)),
                  QString::fromUtf8(plainFile.out));
        EXPECT_EQ(withoutIds(exportJson(uri)), expected);
        r = RunCli({QStringLiteral("db"), QStringLiteral("upgrade"), uri});
        EXPECT_TRUE(r.out.endsWith(": added the stored query qryExportJobs\n")) << r.out.toStdString();
    }

    // The report of a stored job, from the server as from the file; a CLI
    // stored without Calculate Job is pointed out alike, each naming its own.
    const QString jobId = QJsonDocument::fromJson(exportJson(file)).array()[0].toObject()[QStringLiteral("ID")].toString();
    CliResult reports[2];
    const QString sources[2] = {file, uri};
    for (int i = 0; i < 2; ++i) {
        const QString pdf = dir.filePath(QStringLiteral("report%1.pdf").arg(i));
        reports[i] = RunCli({QStringLiteral("report"), sources[i], QStringLiteral("--job"), jobId,
                            QStringLiteral("-o"), pdf});
        QFile written(pdf);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << reports[i].err.toStdString();
        EXPECT_TRUE(written.read(5) == "%PDF-");
    }
    EXPECT_EQ(reports[1].exitCode, reports[0].exitCode) << reports[1].err.toStdString();
    EXPECT_EQ(QString::fromUtf8(reports[1].err).replace(uri, QStringLiteral("DB")),
              QString::fromUtf8(reports[0].err).replace(file, QStringLiteral("DB")));

    const QString back = dir.filePath(QStringLiteral("back.bjd"));
    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), uri, back});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(withoutIds(exportJson(back)), expected);

    // Sound, but for the CLIs the fixture stored without Calculate Job, which
    // the check recomputes from the stored tasks.
    r = RunCli({QStringLiteral("db"), QStringLiteral("check"), uri});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    EXPECT_EQ(lines.size(), 2) << r.out.toStdString();
    for (const QByteArray& line : lines)
        EXPECT_TRUE(line.contains("\" has the CLI ") && line.contains(", but its stored tasks give "))
            << line.toStdString();
    EXPECT_TRUE(r.out.contains("\"Palletising\" has the CLI 2.0579, but")) << r.out.toStdString();
    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), uri, uri});
    EXPECT_EQ(r.exitCode, 2);
    r = RunCli({QStringLiteral("db"), QStringLiteral("backup"), uri, dir.filePath(QStringLiteral("b.bjd"))});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("pg_dump")) << r.err.toStdString();
}

// Whatever goes wrong in reaching the server is said plainly, and the
// password, in the URI or not, is never part of it.
TEST_F(ServerTest, ServerFailuresAreClearAndNeverShowThePassword)
{
    TeamRoles::setUp(database);
    const QString secret = QStringLiteral("Wr0ngSecret");
    QProcessEnvironment noPassword = QProcessEnvironment::systemEnvironment();
    noPassword.remove(QStringLiteral("PGPASSWORD"));
    noPassword.insert(QStringLiteral("PGPASSFILE"), QStringLiteral("/nonexistent"));
    const struct {
        const char* what;
        QString uri;
        const char* message;
    } cases[] = {
        {"a wrong password", ServerUri(database, QStringLiteral("ann"), secret),
         "password authentication failed for user \"ann\""},
        {"an unknown host", QStringLiteral("postgresql://ann:%1@no-such-host.invalid/%2").arg(secret, database),
         "could not translate host name \"no-such-host.invalid\""},
        {"no password and no terminal to ask on", ServerUri(database, QStringLiteral("ann")),
         "The server wants a password: give it in ~/.pgpass"},
        {"a database without a job database",
         ServerUri(QStringLiteral("postgres"), QStringLiteral("ann"), TeamRoles::password(TeamRoles::Ann)),
         "holds no job database (it has no schema brennock)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& action : {QStringLiteral("check"), QStringLiteral("export")}) {
            const CliResult r = RunCli({QStringLiteral("db"), action, c.uri}, {.workDir = {}, .input = {}, .env = noPassword});
            EXPECT_EQ(r.exitCode, action == QLatin1String("check") ? 1 : 2);
            const QByteArray all = r.out + r.err;
            EXPECT_TRUE(all.contains(c.message)) << all.toStdString();
            EXPECT_FALSE(all.contains(secret.toUtf8())) << all.toStdString();
            EXPECT_FALSE(all.contains(TeamRoles::password(TeamRoles::Ann).toUtf8()));
        }
        const CliResult r = RunCli({QStringLiteral("report"), c.uri, QStringLiteral("--job"), QStringLiteral("1"),
                                   QStringLiteral("-o"), QDir::temp().filePath(QStringLiteral("never.pdf"))},
                                  {.workDir = {}, .input = {}, .env = noPassword});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE((r.out + r.err).contains(secret.toUtf8())) << r.err.toStdString();
    }
    // The right password in the URI works, and is not shown either.
    const QString right = ServerUri(database, QStringLiteral("ann"), TeamRoles::password(TeamRoles::Ann));
    const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("check"), right}, {.workDir = {}, .input = {}, .env = noPassword});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(TeamRoles::password(TeamRoles::Ann).toUtf8())) << r.out.toStdString();
}

// db upgrade, db export --csv and db import take a server as they take a file.
TEST_F(ServerTest, UpgradeAndCsvImportOnAServer)
{
    QTemporaryDir dir;
    const QString file = makeFile(dir);
    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("init"), uri});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    r = RunCli({QStringLiteral("db"), QStringLiteral("upgrade"), uri});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(": up to date")) << r.out.toStdString();

    // Every server job database has had qryGetJobTree, so one without it is
    // not sound; an upgrade puts it back all the same.
    ServerAdmin admin(database);
    admin.exec(QStringLiteral("DELETE FROM brennock.\"StoredQueries\" WHERE \"Name\" = 'qryGetJobTree'"));
    r = RunCli({QStringLiteral("db"), QStringLiteral("check"), uri});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("qryGetJobTree")) << r.out.toStdString();
    r = RunCli({QStringLiteral("db"), QStringLiteral("upgrade"), uri});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(": added the stored query qryGetJobTree\n")) << r.out.toStdString();
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"StoredQueries\"")),
              QString::number(ServerJobDatabaseCatalogue().size()));
    r = RunCli({QStringLiteral("db"), QStringLiteral("check"), uri});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("note:")) << r.out.toStdString();

    // The file's jobs through CSV into the server; each job is saved with the
    // CLI its tasks give, so the export differs from the file's only there.
    r = RunCli({QStringLiteral("db"), QStringLiteral("export"), file, QStringLiteral("--csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString csv = dir.filePath(QStringLiteral("jobs.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r.out);
    }
    r = RunCli({QStringLiteral("db"), QStringLiteral("import"), uri, csv});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count('\n'), 2) << r.out.toStdString();
    r = RunCli({QStringLiteral("db"), QStringLiteral("check"), uri});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Tasks\"")), QStringLiteral("3"));
}

// A copy into the same job database under another name (localhost for
// 127.0.0.1, an option added) would copy every job into itself, and a target
// with a trigger could delete stored jobs: both are refused, and nothing
// changes.
TEST_F(ServerTest, CopyRefusesTheSourceUnderAnotherNameAndATargetWithATrigger)
{
    createJobDatabase();
    QTemporaryDir dir;
    const QString file = makeFile(dir);
    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), file, uri});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray stored = withoutIds(exportJson(uri));

    const QString host = qEnvironmentVariable("PGHOST");
    const QString otherHost = host == QLatin1String("127.0.0.1") ? QStringLiteral("localhost")
                                                                 : QStringLiteral("127.0.0.1");
    const QString sameByAddress = QStringLiteral("postgresql://%1:%2/%3")
                                      .arg(otherHost, qEnvironmentVariable("PGPORT"), database);
    const QString withTrigger = database + QStringLiteral("_trigger");
    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1").arg(withTrigger));
    struct Drop {
        QString name;
        ~Drop() { ServerAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)); }
    } drop{withTrigger};
    const QString triggerUri = ServerUri(withTrigger);
    CreateJobDatabase(triggerUri);
    ServerAdmin(withTrigger)
        .exec(QStringLiteral(
            "INSERT INTO brennock.\"Jobs\" (\"JobTitle\") VALUES ('Theirs');"
            "CREATE FUNCTION brennock.wipe() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "DELETE FROM brennock.\"Jobs\" WHERE \"ID\" < NEW.\"ID\"; RETURN NEW; END $$;"
            "CREATE TRIGGER \"Wipe\" AFTER INSERT ON brennock.\"Jobs\" FOR EACH ROW "
            "EXECUTE FUNCTION brennock.wipe();"));
    const QJsonArray theirs = withoutIds(exportJson(triggerUri));

    const struct {
        const char* what;
        QString source, target;
        const char* message;
    } cases[] = {
        {"the other address of the same server", uri, sameByAddress,
         "the source and the target are the same job database"},
        {"an option added", uri, uri + QStringLiteral("?application_name=copy"),
         "the source and the target are the same job database"},
        {"a file into a target with a trigger", file, triggerUri, "holds triggers (Wipe on the table Jobs)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), c.source, c.target});
        EXPECT_EQ(r.exitCode, 2) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("nothing was copied")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    EXPECT_EQ(withoutIds(exportJson(uri)), stored);
    EXPECT_EQ(withoutIds(exportJson(triggerUri)), theirs);
}

// What the analyst wrote and saw goes with the job: a job with findings and a
// task with a note and photos, saved twice (a revision), copied to a server
// and back, exported, checked and reported from the server with its photos.
TEST_F(ServerTest, NotesPhotosAndRevisionsGoToTheServerAndBackAndIntoTheReport)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("noted.bjd"));
    CreateJobDatabase(file);
    const QList<TaskPhoto> photos = {TestPhoto(1600, 1200, "jpeg", 1), TestPhoto(1200, 1600, "png", 2, true)};
    ASSERT_GT(photos[1].bytes.size(), PhotoPartBytes) << "a photo in more than one part";
    {
        auto session = OpenSession(file);
        CJob job;
        job.setJobTitle(QStringLiteral("Mixing room"));
        job.setFindings(QStringLiteral("Raise the hopper.\nSacks of 20 kg."));
        CTask noted = task(QStringLiteral("Sack to hopper"), 23, 20, 25, 10000, false);
        noted.setNote(QStringLiteral("From the floor, twisting"));
        noted.setPhotos(photos);
        WorkingJob work;
        work.job().setJobTitle(QStringLiteral("Mixing room"));
        work.job().setFindings(job.findings());
        for (const CTask& t : {noted, task(QStringLiteral("Tote"), 51, 10, 12, 20000, true)})
            ASSERT_TRUE(work.addTask(t).added);
        ASSERT_TRUE(work.calculate());
        StoreOf(session).SaveJob(work.job(), work.cli());
        work.job().setJobTitle(QStringLiteral("Mixing room, after the review"));
        StoreOf(session).SaveJob(work.job(), work.cli());
    }

    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("init"), uri});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), file, uri});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(", with 2 jobs' findings, 2 task notes, 4 photos, 2 revision records\n"))
        << r.out.toStdString();

    const QJsonArray jobs = QJsonDocument::fromJson(exportJson(uri)).array();
    ASSERT_EQ(jobs.size(), 2);
    const QJsonObject latest = jobs[1].toObject();
    EXPECT_EQ(latest.value(QStringLiteral("JobTitle")).toString(), QStringLiteral("Mixing room, after the review"));
    EXPECT_EQ(latest.value(QStringLiteral("PreviousJobID")).toString(), jobs[0].toObject().value(QStringLiteral("ID")).toString());
    EXPECT_EQ(latest.value(QStringLiteral("Findings")).toString(), QStringLiteral("Raise the hopper.\nSacks of 20 kg."));
    EXPECT_EQ(latest.value(QStringLiteral("Tasks")).toArray()[0].toObject().value(QStringLiteral("Note")).toString(),
              QStringLiteral("From the floor, twisting"));
    // Saved by the user of the file; copied by the server's login, which the
    // server adds where it is another.
    const QString savedBy = latest.value(QStringLiteral("SavedBy")).toString();
    EXPECT_EQ(withoutCopier(savedBy), SystemUserName());
    const QString login = ServerAdmin(database).scalar(QStringLiteral("SELECT session_user"));
    EXPECT_EQ(savedBy == SystemUserName(), login == SystemUserName()) << savedBy.toStdString();
    r = RunCli({QStringLiteral("db"), QStringLiteral("check"), uri});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();

    // The report of the latest revision, from the server, with both photos.
    const QString pdf = dir.filePath(QStringLiteral("mixing.pdf"));
    r = RunCli({QStringLiteral("report"), uri, QStringLiteral("--job"), latest.value(QStringLiteral("ID")).toString(),
                QStringLiteral("-o"), pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(images.waitForFinished(60000));
    const QStringList listed = QString::fromUtf8(images.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(listed.size(), 2 + 2) << listed.join(QLatin1Char('\n')).toStdString();  // the heading lines and two images

    // And back into a file: the same photos, byte for byte, and the line of
    // revisions.
    const QString back = dir.filePath(QStringLiteral("back.bjd"));
    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), uri, back});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto session = OpenSession(back);
    const QJsonArray again = QJsonDocument::fromJson(exportJson(back)).array();
    ASSERT_EQ(again.size(), 2);
    const int32_t id = again[1].toObject().value(QStringLiteral("ID")).toString().toInt();
    const StoredJob read = StoreOf(session).ReadJob(id, JobParts::Everything);
    EXPECT_EQ(read.findings, QStringLiteral("Raise the hopper.\nSacks of 20 kg."));
    EXPECT_EQ(read.tasks.at(0).photos(), photos);
    EXPECT_TRUE(read.tasks.at(1).photos().isEmpty());
    ASSERT_EQ(JobHistory(*session->db(), id).size(), 1u);
    EXPECT_EQ(StoreOf(session).ReadJob(JobHistory(*session->db(), id)[0].revision.jobId, JobParts::Everything)
                  .tasks.at(0)
                  .photos(),
              photos);
}


// A job in centimetres goes from a task file into a file (db import), out
// of it (db export --csv), to a server and back (db copy) with every value
// the same; a job database whose layout lacks the unit, on a server or in a
// file, refuses it and says what to run, and an inch job goes into it as
// before.
TEST_F(ServerTest, AJobInCentimetresGoesToAServerAndBackWithEveryValueTheSame)
{
    QTemporaryDir dir;
    const auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray header = "JobID,Department,JobTitle,Analyst,AnalysisDate,JobDescription,CLI,Taskname,LC,"
                              "MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,"
                              "Freq,Duration,Coupling,DestControl,LengthUnit\n";
    const QString tasks = writeFile(QStringLiteral("metric.csv"),
                                    header + "1,Stores,Metric shelves,Aoife,2026-12-15,,,Floor to shelf,23,12.5,"
                                             "9.25,30,40,10,140,45,0,2.5,1,Fair,-1,cm\n"
                                             "1,Stores,Metric shelves,Aoife,2026-12-15,,,Shelf to bench,23,8,"
                                             "7.1,25,26,175,74,0,30,0.3333,8,Good,0,cm\n"
                                             "2,Stores,Inch shelves,Aoife,2026-12-15,,,Old lift,51,30,20,10,25,"
                                             "30,50,0,90,1,1.5,Good,0,\n");
    const QString file = dir.filePath(QStringLiteral("metric.bjd"));
    ASSERT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("init"), file}).exitCode, 0);
    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("import"), file, tasks});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Without the JobID column: a copy numbers the jobs in the order it
    // reads them, by title.
    const auto csvOf = [](const QString& name) {
        const CliResult e = RunCli({QStringLiteral("db"), QStringLiteral("export"), name, QStringLiteral("--csv")});
        EXPECT_EQ(e.exitCode, 0) << e.err.toStdString();
        QByteArray rows;
        for (const QByteArray& line : e.out.split('\n'))
            if (!line.isEmpty())
                rows += line.mid(line.indexOf(',') + 1) + '\n';
        return rows.toStdString();
    };
    const std::string exported = csvOf(file);
    EXPECT_NE(exported.find(",Floor to shelf,23,12.5,9.25,30,40,10,140,45,0,2.5,1,Fair,true,cm\n"), std::string::npos)
        << exported;
    EXPECT_NE(exported.find(",Old lift,51,30,20,10,25,30,50,0,90,1,1.5,Good,false,in\n"), std::string::npos);

    ASSERT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("init"), uri}).exitCode, 0);
    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), file, uri});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString back = dir.filePath(QStringLiteral("back.bjd"));
    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), uri, back});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The IDs too: each copy stored the jobs in the order of the source.
    EXPECT_EQ(csvOf(uri), exported);
    EXPECT_EQ(csvOf(back), exported);
    for (const QString& name : {uri, back}) {
        r = RunCli({QStringLiteral("db"), QStringLiteral("check"), name});
        EXPECT_EQ(r.out, (name + QStringLiteral(": ok\n")).toUtf8()) << r.out.toStdString();
    }
    // The CSV exported feeds back as the same tasks.
    const QString again = dir.filePath(QStringLiteral("again.bjd"));
    ASSERT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("init"), again}).exitCode, 0);
    const CliResult full = RunCli({QStringLiteral("db"), QStringLiteral("export"), file, QStringLiteral("--csv")});
    r = RunCli({QStringLiteral("db"), QStringLiteral("import"), again, writeFile(QStringLiteral("exported.csv"), full.out)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(csvOf(again), exported);

    // Into a layout without the unit: refused, naming what to run.
    const QString oldServer = database + QStringLiteral("_old");
    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1").arg(oldServer));
    struct Drop {
        QString name;
        ~Drop() { ServerAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)); }
    } drop{oldServer};
    const QString oldUri = ServerUri(oldServer);
    CreateJobDatabase(oldUri, nullptr, 1);
    const QString oldFile = dir.filePath(QStringLiteral("old.bjd"));
    CreateJobDatabase(oldFile, nullptr, 1);
    const struct {
        QString target;
        QString advice;
    } olds[] = {
        {oldUri, QStringLiteral("Its administrator brings it to layout %1 with the command brennock-cli db upgrade")
                     .arg(NewestLayout)},
        {oldFile, QStringLiteral("The command brennock-cli db upgrade \"")},
    };
    for (const auto& o : olds) {
        r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), file, o.target});
        EXPECT_EQ(r.exitCode, 2) << o.target.toStdString();
        EXPECT_TRUE(r.err.contains("nothing was copied")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("The task \"Floor to shelf\" is in centimetres, which the job database"))
            << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(o.advice)) << r.err.toStdString();
        const std::string left = csvOf(o.target);
        EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), 1) << "nothing but the header: " << left;
    }
    // An inch job goes in as ever, into a layout that lacks the unit.
    const QString inch = dir.filePath(QStringLiteral("inch.bjd"));
    ASSERT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("init"), inch}).exitCode, 0);
    r = RunCli({QStringLiteral("db"), QStringLiteral("import"), inch,
                writeFile(QStringLiteral("inch.csv"), header + "2,Stores,Inch shelves,Aoife,2026-12-15,,,Old lift,"
                                                               "51,30,20,10,25,30,50,0,90,1,1.5,Good,0,\n")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = RunCli({QStringLiteral("db"), QStringLiteral("copy"), inch, oldUri});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::string old = csvOf(oldUri);
    const std::string lastRow = ",Old lift,51,30,20,10,25,30,50,0,90,1,1.5,Good,false\n";
    EXPECT_TRUE(old.size() > lastRow.size() && old.substr(old.size() - lastRow.size()) == lastRow) << old;
}
