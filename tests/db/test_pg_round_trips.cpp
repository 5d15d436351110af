// What the job operations cost on a network, in round trips, and that the
// ways that save and read a job in one round trip store and read exactly
// what the stored queries one record at a time do. The round trips are
// counted by a relay on the loopback (bench/tcp_relay.h), which sees what
// the network would charge, and by the connection itself.

#include "db_test_support.h"
#include "pg_test_support.h"
#include "pg_catalogue.h"
#include "qstring_print.h"

#include "catalogue_upgrade.h"
#include "job_identity.h"
#include "stored_cli.h"
#include "pg_connection.h"
#include "stored_query.h"
#include "tcp_relay.h"

#include <QTemporaryDir>

#include <functional>

namespace {

class RoundTrips : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        createJobDatabase();
        relay = std::make_unique<TcpRelay>(qEnvironmentVariable("PGHOST").toStdString(),
                                           qEnvironmentVariable("PGPORT").toInt());
        connection = Connection::open(QString::fromStdString(relay->uri(database.toStdString())));
    }

    // The round trips of `operation`, as the relay counts them; the
    // connection's own count must agree.
    long roundTripsOf(const std::function<void()>& operation)
    {
        relay->resetCounts();
        const long before = connection->roundTrips();
        operation();
        const long counted = connection->roundTrips() - before;
        EXPECT_EQ(relay->counts().turns, counted) << "the relay and the connection disagree";
        return relay->counts().turns;
    }

    JobStore store() { return JobStore(*connection); }

    // db copy from one job database into another.
    static CopyCounts copy(Connection& from, Connection& to)
    {
        JobStore target(to);
        return JobStore(from).CopyTo(target);
    }

    // The catalogue as a job database made before the whole-job queries.
    void withoutWholeJobQueries()
    {
        ServerAdmin(database).exec(QStringLiteral(
            "DELETE FROM brennock.\"StoredQueries\" WHERE \"Name\" IN ('qrySaveWholeJob', "
            "'qryGetWholeJob')"));
    }

    std::unique_ptr<TcpRelay> relay;
    std::shared_ptr<Connection> connection;
};

// A job of 24 tasks with every kind of value, the limits of the types among
// them: what a full worksheet saves.
void fillFullJob(CJob& job, const QString& title)
{
    job.setJobTitle(title);
    job.setDepartment(QStringLiteral("Dock \"B\""));
    job.setAnalyst(QStringLiteral("R. Quill"));
    job.setJobDescription(QStringLiteral("Cartons\nto the pallet, ü"));
    job.setAnalysisDate(45000.5);
    for (int t = 0; t < 24; ++t) {
        auto task = sampleTask(QStringLiteral("Task %1 \\ \"%2\"").arg(t).arg(QChar(0x263A)));
        task->setAvgWgt(t == 0 ? 1e-45f : 20.1f + float(t) / 3);
        task->setMaxWgt(t == 1 ? 3.4028235e38f : 30.25f + float(t));
        task->setFrequency(Currency::fromCount(t == 2 ? INT64_MAX : 12345 + t));
        task->setAngleOrigin(int16_t(t == 3 ? -32768 : t));
        task->setDestControl(t % 2 == 0);
        addTask(job, *task);
    }
}

// Every stored row of the job, in the order of its links, as text.
QStringList storedRows(const QString& database, int32_t jobId)
{
    return ServerAdmin(database).column(QStringLiteral(
        "SELECT concat_ws('|', j.\"JobTitle\", j.\"Department\", j.\"Analyst\", "
        "j.\"JobDescription\", j.\"AnalysisDate\", j.\"CLI\", t.\"Taskname\", t.\"AngleDest\", "
        "t.\"AngleOrigin\", t.\"AvgWgt\"::float8, t.\"Coupling\", t.\"DestControl\", "
        "t.\"Duration\"::float8, t.\"Freq\", t.\"HorizDest\", t.\"HorizOrigin\", t.\"LC\", "
        "t.\"MaxWgt\"::float8, t.\"VertDest\", t.\"VertOrigin\") "
        "FROM brennock.\"Jobs\" AS j JOIN brennock.\"JobTasks\" AS l ON l.\"JobID\" = j.\"ID\" "
        "JOIN brennock.\"Tasks\" AS t ON t.\"ID\" = l.\"TaskID\" WHERE j.\"ID\" = %1 "
        "ORDER BY l.\"ID\"")
                                         .arg(jobId));
}

// What a reading found, as text.
QString readingLines(const JobReading& r, const QStringList& handedOver)
{
    QStringList out{QStringLiteral("found %1: %2 %3 %4 %5 %6")
                        .arg(r.found)
                        .arg(r.job.jobTitle, r.job.department, r.job.analyst, r.job.jobDescription)
                        .arg(r.job.analysisDate ? *r.job.analysisDate : -1.0)};
    for (size_t i = 0; i < r.job.tasks.size(); ++i)
        out << QStringLiteral("task %1 %2 %3 %4")
                   .arg(r.job.taskIds[i])
                   .arg(r.job.tasks[i].Name(), r.job.tasks[i].Coupling())
                   .arg(r.job.tasks[i].AvgWgt(), 0, 'g', 9);
    // The reason names the stored query that gave the record, which is the
    // one difference between the two ways.
    for (const LeftOutTask& t : r.leftOut)
        out << QStringLiteral("left out %1 %2: %3")
                   .arg(int(t.kind))
                   .arg(t.taskId)
                   .arg(QString(t.why).replace(QLatin1String("qryGetWholeJob"), QLatin1String("qryGetTasks")));
    return (out + handedOver).join(QLatin1Char('\n'));
}

}  // namespace

// Once a session has prepared its queries (the first save and opening of
// a session look them up), opening a job whole is one round trip and saving
// one of 24 tasks two: BEGIN, the trigger check and the save go together,
// and so do COMMIT and the notice to the colleagues. A job database made
// before the whole-job queries works as before, a query a record.
TEST_F(RoundTrips, OpeningAJobIsOneAndSavingOneOf24TasksTwo)
{
    CJob job;
    fillFullJob(job, QStringLiteral("Full"));
    store().SaveJob(job, Currency::fromCount(23500));
    store().ReadJob(job.JobID());

    EXPECT_EQ(roundTripsOf([&] { store().SaveJob(job, Currency::fromCount(23500)); }), 2);
    int32_t id = job.JobID();
    EXPECT_EQ(roundTripsOf([&] { EXPECT_EQ(store().ReadJob(id).tasks.size(), 24u); }), 1);
    EXPECT_EQ(roundTripsOf([&] {
                  CJob opened;
                  RecordingListTarget list;
                  store().RetrieveOneJob(opened, id, list);
                  EXPECT_EQ(list.items.size(), 24u);
              }),
              1);

    // With its findings, notes and revision record: the same, saved as a
    // revision of the one before and opened whole; photos cost the opening
    // a few more and the save a query a record.
    job.setFindings(QStringLiteral("Lower the shelf."));
    job.Tasks().item(3)->setNote(QStringLiteral("Reaches up"));
    EXPECT_EQ(roundTripsOf([&] { store().SaveJob(job, Currency::fromCount(23500)); }), 2);
    id = job.JobID();
    EXPECT_EQ(roundTripsOf([&] {
                  const StoredJob read = store().ReadJob(id, JobParts::Everything);
                  EXPECT_EQ(read.findings, QStringLiteral("Lower the shelf."));
                  EXPECT_EQ(read.tasks.at(2).note(), QStringLiteral("Reaches up"));
                  ASSERT_TRUE(read.revision.has_value());
                  EXPECT_TRUE(read.revision->previous.has_value());
              }),
              1);
    job.Tasks().item(3)->setPhotos({{QByteArray(1000, 'p'), "png"}});
    EXPECT_GT(roundTripsOf([&] { store().SaveJob(job, Currency::fromCount(23500)); }), 24);
    id = job.JobID();
    // The photos come in a result of their own, a batch at a time: a few
    // round trips more, however many tasks.
    const long withPhotos = roundTripsOf(
        [&] { EXPECT_EQ(store().ReadJob(id, JobParts::Everything).tasks.at(2).photos().size(), 1); });
    EXPECT_GT(withPhotos, 1);
    EXPECT_LE(withPhotos, 6);

    withoutWholeJobQueries();
    auto older = Connection::open(QString::fromStdString(relay->uri(database.toStdString())));
    connection = older;
    store().SaveJob(job, Currency::fromCount(23500));
    store().ReadJob(job.JobID());
    const long save = roundTripsOf([&] { store().SaveJob(job, Currency::fromCount(23500)); });
    EXPECT_GT(save, 24) << "a query a record";
    id = job.JobID();
    EXPECT_GT(roundTripsOf([&] { EXPECT_EQ(store().ReadJob(id).tasks.size(), 24u); }), 24);
}

// The same job saved by the whole-job query and a query a record is stored
// alike to the last digit, and read back alike by either way, under either
// rule for a damaged record: a task that cannot be read is left out of the
// task list and refuses the whole job.
TEST_F(RoundTrips, TheWholeJobWayStoresAndReadsWhatTheQueryByQueryWayDoes)
{
    CJob job;
    fillFullJob(job, QStringLiteral("Alike"));
    const int32_t whole = store().SaveJob(job, Currency::fromCount(-23500));
    withoutWholeJobQueries();
    auto older = Connection::open(uri);
    const int32_t oneByOne = JobStore(*older).SaveJob(job, Currency::fromCount(-23500));
    ASSERT_NE(whole, oneByOne);
    EXPECT_EQ(storedRows(database, whole).join(QLatin1Char('\n')),
              storedRows(database, oneByOne).join(QLatin1Char('\n')));
    EXPECT_EQ(storedRows(database, whole).size(), 24);

    // The eleventh task of the first job becomes one that cannot be read.
    ServerAdmin(database).exec(QStringLiteral(
        "UPDATE brennock.\"Tasks\" SET \"Coupling\" = NULL WHERE \"ID\" = (SELECT \"TaskID\" FROM "
        "brennock.\"JobTasks\" WHERE \"JobID\" = %1 ORDER BY \"ID\" OFFSET 10 LIMIT 1)")
                                 .arg(whole));
    // db upgrade gives the catalogue its whole-job queries again.
    EXPECT_EQ(UpgradeJobDatabase(uri).addedQueries, (QStringList{QStringLiteral("qrySaveWholeJob"),
                                                    QStringLiteral("qryGetWholeJob")}));
    auto current = Connection::open(uri);
    for (const DamagedRecords rule : {DamagedRecords::LeaveOut, DamagedRecords::RefuseJob}) {
        for (const int32_t id : {whole, oneByOne, 999}) {
            SCOPED_TRACE(QStringLiteral("rule %1, job %2").arg(int(rule)).arg(id).toStdString());
            QStringList handedOver[2];
            const JobReading readings[2] = {
                current->engine().jobAccess().readJob(*current, id, rule,
                                                      [&](const StoredJob&, int32_t taskId, const CTask&) {
                                                          handedOver[0] << QString::number(taskId);
                                                      }),
                JobAccess().readJob(*older, id, rule, [&](const StoredJob&, int32_t taskId, const CTask&) {
                    handedOver[1] << QString::number(taskId);
                }),
            };
            EXPECT_EQ(readingLines(readings[0], handedOver[0]).toStdString(),
                      readingLines(readings[1], handedOver[1]).toStdString());
        }
    }
}

// A trigger on the job tables refuses the save before anything of it is
// done, although the check goes to the server with the save itself: the
// trigger never runs (its sequence never moves), and nothing is stored.
TEST_F(RoundTrips, ASaveRefusedForATriggerRunsNoTriggerAndStoresNothing)
{
    ServerAdmin(database).exec(QStringLiteral(
        "CREATE SEQUENCE brennock.fired;"
        "CREATE FUNCTION brennock.note() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM nextval('brennock.fired'); RETURN NEW; END $$;"
        "CREATE TRIGGER \"Note\" AFTER INSERT ON brennock.\"Tasks\" FOR EACH ROW "
        "EXECUTE FUNCTION brennock.note();"));
    CJob job;
    fillFullJob(job, QStringLiteral("Refused"));
    long trips = 0;
    const BrennockError e = expectFailure(
        [&] { trips = roundTripsOf([&] { store().SaveJob(job, Currency::fromCount(1)); }); },
        QStringLiteral("The job was not saved; nothing of it was stored. The job database holds "
                       "triggers (Note on the table Tasks), which the program never makes"));
    EXPECT_EQ(e.source(), QStringLiteral("CJob::SaveJob"));
    ServerAdmin admin(database);
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT is_called FROM brennock.fired")), QStringLiteral("f"));
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")), QStringLiteral("0"));
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Tasks\"")), QStringLiteral("0"));

    // Gone again, the next save goes through on the same session.
    admin.exec(QStringLiteral("DROP TRIGGER \"Note\" ON brennock.\"Tasks\""));
    EXPECT_NO_THROW(store().SaveJob(job, Currency::fromCount(1)));
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Tasks\"")), QStringLiteral("24"));
}

// db check reads the stored jobs once, in batches, and recomputes each CLI
// as the job comes: its round trips are the catalogue's and a few batches,
// the same for five jobs as for three hundred.
TEST_F(RoundTrips, ACheckCostsTheSameRoundTripsForFewJobsAsForMany)
{
    const std::shared_ptr<Connection> saving = connection;
    const auto saveJobs = [&](int count) {
        connection = saving;
        for (int n = 0; n < count; ++n) {
            CJob job;
            job.setJobTitle(QStringLiteral("Job %1").arg(n));
            addTask(job, *sampleTask(QStringLiteral("Lift %1").arg(n)));
            addTask(job, *sampleTask(QStringLiteral("Carry %1").arg(n)));
            store().SaveJob(job, Currency::fromCount(n));
        }
    };
    const auto check = [&](int expectedJobs) {
        // As brennock-cli db check opens it: a session of its own.
        connection = Connection::open(QString::fromStdString(relay->uri(database.toStdString())),
                                      Connection::Mode::ReadOnly);
        int jobs = 0;
        StoredCliCheck clis;
        QStringList problems;
        const long trips = roundTripsOf([&] {
            problems = CheckJobDatabase(*connection, [&](const StoredJob& job) {
                ++jobs;
                clis.check(job);
            });
        });
        EXPECT_EQ(problems, QStringList());
        EXPECT_EQ(jobs, expectedJobs);
        EXPECT_EQ(int(clis.result().differences.size()), expectedJobs) << "made-up CLIs";
        return trips;
    };
    saveJobs(5);
    const long few = check(5);
    saveJobs(295);
    EXPECT_EQ(check(300), few);
    // About one a stored query of the catalogue (each prepared and described
    // in one) and the reads of all texts, revisions and tasks with photos.
    EXPECT_LE(size_t(few), ServerJobDatabaseCatalogue(NewestLayout).size() + 30);
}

// A save whose COMMIT reached the server but whose answer never came back
// is settled by the job's identity on a new connection: stored once when the
// server holds it; a save cut off before its COMMIT is said to have stored
// nothing; and when the server cannot be asked, the user is told that it is
// not known, and the next save of the same job asks first and does not
// store it twice.
TEST_F(RoundTrips, ASaveWhoseConfirmationIsLostIsSettledByTheJobsIdentity)
{
    connection = Connection::open(
        QString::fromStdString(relay->uri(database.toStdString())) + QStringLiteral("?connect_timeout=1"));
    const auto stored = [&](const QString& title) {
        return ServerAdmin(database)
            .scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\" WHERE \"JobTitle\" = '%1'").arg(title))
            .toInt();
    };
    const Currency cli = Currency::fromCount(23500);
    {
        CJob first;
        fillFullJob(first, QStringLiteral("First"));
        store().SaveJob(first, cli);
    }

    CJob confirmed;
    fillFullJob(confirmed, QStringLiteral("Answer lost"));
    relay->cutAfterAnswerTo("COMMIT");
    JobStore::SaveOutcome outcome;
    const int32_t id = store().SaveJob(confirmed, cli, &outcome);
    EXPECT_EQ(stored(QStringLiteral("Answer lost")), 1);
    EXPECT_EQ(ServerAdmin(database).scalar(QStringLiteral("SELECT \"ID\" FROM brennock.\"Jobs\" WHERE \"JobUUID\" = '%1'")
                                               .arg(outcome.identity)),
              QString::number(id));
    EXPECT_EQ(confirmed.JobID(), id);

    CJob cutOff;
    fillFullJob(cutOff, QStringLiteral("Cut off"));
    relay->cutAfterAnswerTo("BEGIN");
    const BrennockError nothing = expectFailure([&] { store().SaveJob(cutOff, cli); },
                                                QStringLiteral("The job was not saved; nothing of it was stored."));
    EXPECT_EQ(nothing.number(), ErrorNumber::ConnectionLost);
    EXPECT_EQ(stored(QStringLiteral("Cut off")), 0);

    CJob unknown;
    fillFullJob(unknown, QStringLiteral("Not known"));
    relay->cutAfterAnswerTo("COMMIT", true);
    const BrennockError notKnown = expectFailure([&] { store().SaveJob(unknown, cli); },
                                                 QStringLiteral("Whether the job was saved is not known"));
    EXPECT_FALSE(notKnown.description().contains(QStringLiteral("nothing of it was stored")))
        << notKnown.description().toStdString();
    EXPECT_FALSE(unknown.unconfirmedSave().identity.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("Not known")), 1) << "the server did commit it";
    relay->setSilent(false);
    const int32_t found = store().SaveJob(unknown, cli, &outcome);
    EXPECT_EQ(unknown.JobID(), found);
    EXPECT_TRUE(outcome.storedBefore);
    EXPECT_EQ(stored(QStringLiteral("Not known")), 1) << "never stored twice";
    EXPECT_TRUE(unknown.unconfirmedSave().identity.isEmpty());
    // Saved again once settled, it is a job of its own, as every Save is.
    store().SaveJob(unknown, cli, &outcome);
    EXPECT_FALSE(outcome.storedBefore);
    EXPECT_EQ(stored(QStringLiteral("Not known")), 2);
}

namespace {

// Jobs with shared tasks and a task of no job, into a new file.
void fillFile(const QString& path, int jobs)
{
    CreateJobDatabase(path);
    auto db = Connection::open(path);
    Connection::Transaction all(*db);
    JobStore store(*db);
    for (int n = 0; n < jobs; ++n) {
        CJob job;
        job.setJobTitle(QStringLiteral("Job %1").arg(n));
        job.setDepartment(n % 3 ? QStringLiteral("Dock") : QString());
        for (int t = 0; t < 1 + n % 4; ++t)
            addTask(job, *sampleTask(QStringLiteral("Lift %1-%2").arg(n).arg(t)));
        store.SaveJob(job, Currency::fromCount(1000 + n));
    }
    // The second job also uses the first job's first task; one task is no
    // job's.
    RawDb raw(path);
    all.Commit();
    raw.exec(QStringLiteral("INSERT INTO JobTasks (JobID, TaskID) VALUES (2, 1)"));
    raw.exec(QStringLiteral("INSERT INTO Tasks (Taskname, AngleDest, AngleOrigin, AvgWgt, Coupling, DestControl, "
                            "Duration, Freq, HorizDest, HorizOrigin, LC, MaxWgt, VertDest, VertOrigin) SELECT "
                            "'Spare', AngleDest, AngleOrigin, AvgWgt, Coupling, DestControl, Duration, Freq, "
                            "HorizDest, HorizOrigin, LC, MaxWgt, VertDest, VertOrigin FROM Tasks WHERE ID = 1"));
}

// Every job with its tasks and every task, as text, for two job databases
// to be compared whatever IDs they gave.
QStringList contents(Connection& db)
{
    QStringList out;
    JobStore(db).ForEachJob(
        [&](const StoredJob& j) {
            QStringList tasks;
            for (const CTask& t : j.tasks)
                tasks << t.Name();
            out << QStringLiteral("%1|%2|%3|%4|%5").arg(j.jobTitle, j.department, j.cli, JobIdentity(j),
                                                          tasks.join(QLatin1Char(',')));
        },
        [](const LeftOutRecord& r) { ADD_FAILURE() << r.record.toStdString(); });
    JobStore(db).ForEachTask([&](int32_t, const CTask& t) { out << QStringLiteral("task %1").arg(t.Name()); },
                             [](const LeftOutRecord&) {});
    out.sort();
    return out;
}

}  // namespace

// db copy both ways in batches: a file of a few hundred jobs to the server
// and back costs a few round trips whatever the number of jobs, gives the
// same jobs with the same identities, a task shared stays shared, and a
// second copy stores nothing twice.
TEST_F(RoundTrips, ACopyGoesInBatchesBothWaysAndASecondCopyStoresNothingTwice)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("source.bjd"));
    fillFile(file, 400);
    auto source = Connection::open(file, Connection::Mode::ReadOnly);
    const QStringList expected = contents(*source);

    CopyCounts counts;
    const long into = roundTripsOf([&] { counts = copy(*source, *connection); });
    EXPECT_EQ(counts.jobs, 400);
    EXPECT_EQ(counts.links, 1 + 400 + 400 * 3 / 2);
    EXPECT_EQ(counts.tasks, counts.links - 1 + 1) << "the shared task once, the spare one too";
    EXPECT_EQ(counts.skipped, 0);
    EXPECT_LE(into, 20) << "a batch of jobs a round trip, not a record";
    EXPECT_EQ(contents(*connection), expected);

    const long again = roundTripsOf([&] { counts = copy(*source, *connection); });
    EXPECT_EQ(counts.jobs, 0);
    EXPECT_EQ(counts.tasks, 0);
    EXPECT_EQ(counts.skipped, 400);
    EXPECT_LE(again, 10);
    EXPECT_EQ(contents(*connection), expected);

    const QString back = dir.filePath(QStringLiteral("back.bjd"));
    CreateJobDatabase(back);
    auto target = Connection::open(back);
    const long out = roundTripsOf([&] { counts = copy(*connection, *target); });
    EXPECT_EQ(counts.jobs, 400);
    EXPECT_LE(out, 20);
    EXPECT_EQ(contents(*target), expected);
}

// Batches as full as a copy makes them, a thousand jobs and more each,
// every link matched with its new task by the task's key (the benchmark
// bench/bench_team_database.sh shows what a full batch costs).
TEST_F(RoundTrips, ACopyOfThousandsOfJobsGoesThroughInFullBatches)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("source.bjd"));
    fillFile(file, 3000);
    auto source = Connection::open(file, Connection::Mode::ReadOnly);
    const QStringList expected = contents(*source);

    CopyCounts counts;
    const long into = roundTripsOf([&] { counts = copy(*source, *connection); });
    EXPECT_EQ(counts.jobs, 3000);
    EXPECT_EQ(counts.skipped, 0);
    EXPECT_GE(into, 3) << "more than one batch";
    EXPECT_EQ(contents(*connection), expected);
}
