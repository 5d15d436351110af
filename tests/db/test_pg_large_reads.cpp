// A result too large to hold whole (every job with its tasks, for an export)
// comes from the server a batch at a time: the walk gives what one result
// would, other queries still run meanwhile, and the session is left as it
// was, whether the walk ends, is left early or loses its connection.

#include "db_test_support.h"
#include "pg_test_support.h"
#include "qstring_print.h"

#include "database.h"
#include "job.h"
#include "pg_catalogue.h"
#include "pg_connection.h"
#include "stored_jobs.h"
#include "stored_query.h"

#include <QThread>

namespace {

class LargeReads : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        createJobDatabase();
        session = std::make_unique<CDatabase>();
        session->setdbName(uri);
    }

    void TearDown() override
    {
        PgConnection::setFetchBatchRows(0);
        session.reset();
        ServerTest::TearDown();
    }

    // Jobs of 0 to 3 tasks (a job without tasks is one row of the result):
    // 1 + 3 + 1 + 2 + 1 = 8 rows.
    void saveJobs()
    {
        const int taskCounts[] = {0, 3, 1, 2, 0};
        int n = 0;
        for (int tasks : taskCounts) {
            CJob job;
            job.setJobTitle(QStringLiteral("Job %1").arg(++n));
            for (int t = 0; t < tasks; ++t)
                addTask(job, *sampleTask(QStringLiteral("Task %1.%2").arg(n).arg(t)));
            StoreOf(session).SaveJob(job, Currency::fromCount(10000 + n));
            ids.push_back(job.JobID());
        }
    }

    // Every job as JobStore::ForEachJob gives it, a line a job and a line a
    // task.
    QStringList exported() const
    {
        QStringList out;
        StoreOf(session).ForEachJob(
            [&out](const StoredJob& j) {
                out << QStringLiteral("job %1 %2 %3").arg(j.id).arg(j.jobTitle, j.cli);
                for (size_t i = 0; i < j.tasks.size(); ++i)
                    out << QStringLiteral("  task %1 %2").arg(j.taskIds[i]).arg(j.tasks[i].Name());
            },
            [](const LeftOutRecord& r) { ADD_FAILURE() << r.record.toStdString(); });
        return out;
    }

    PGTransactionStatusType sessionState() const
    {
        return PQtransactionStatus(
            std::static_pointer_cast<PgConnection>(session->db())->handle());
    }

    std::vector<int32_t> ids;
    std::unique_ptr<CDatabase> session;
};

constexpr int ExportRows = 8;

}  // namespace

// Batches of one row, of a size that ends exactly with the result (the last
// FETCH then gives nothing), of one more, and the program's own: the jobs are
// the ones a query a job and a task gives.
TEST_F(LargeReads, AResultInBatchesIsTheWholeResult)
{
    saveJobs();
    ServerAdmin admin(database);
    const QStringList whole = [&] {
        PgConnection::setFetchBatchRows(0);
        return exported();
    }();
    ASSERT_EQ(whole.size(), 5 + 6);
    for (int batch : {1, 2, ExportRows / 2, ExportRows, ExportRows + 1, 0}) {
        PgConnection::setFetchBatchRows(batch);
        EXPECT_EQ(exported(), whole) << "batches of " << batch;
        EXPECT_EQ(sessionState(), PQTRANS_IDLE) << "batches of " << batch;
    }

    admin.exec(QStringLiteral("DELETE FROM brennock.\"StoredQueries\" WHERE \"Name\" = 'qryExportJobs'"));
    // The catalogue change reaches the session with its next query.
    session = std::make_unique<CDatabase>();
    session->setdbName(uri);
    EXPECT_EQ(exported(), whole) << "the jobs a query a job and a task gives";
}

TEST_F(LargeReads, OtherQueriesRunWhileAResultComesInBatchesButNoSave)
{
    saveJobs();
    PgConnection::setFetchBatchRows(2);
    auto db = session->db();
    RecordSet rows = db->QueryDefs(QStringLiteral("qryExportJobs")).OpenLargeRecordset();
    ASSERT_FALSE(rows.Eof());
    int seen = 1;
    rows.MoveNext();  // the second batch is on its way
    ++seen;

    QueryDef one = db->QueryDefs(QStringLiteral("qryGetOneJob"));
    one.setInt32(QStringLiteral("JID"), ids[3]);
    RecordSet job = one.OpenRecordset();
    ASSERT_FALSE(job.Eof());
    EXPECT_EQ(job.asText(QStringLiteral("JobTitle")), QStringLiteral("Job 4"));
    job.Close();

    CJob another;
    another.setJobTitle(QStringLiteral("Saved meanwhile"));
    addTask(another, *sampleTask(QStringLiteral("Box")));
    expectFailure([&] { StoreOf(session).SaveJob(another, Currency::fromCount(1)); }, QStringLiteral("still being read"));

    for (rows.MoveNext(); !rows.Eof(); rows.MoveNext())
        ++seen;
    EXPECT_EQ(seen, ExportRows);
    EXPECT_EQ(sessionState(), PQTRANS_IDLE);

    StoreOf(session).SaveJob(another, Currency::fromCount(1));
    EXPECT_EQ(exported().filter(QStringLiteral("Saved meanwhile")).size(), 1);
}

TEST_F(LargeReads, AWalkLeftEarlyOrCutOffLeavesASessionToGoOnWith)
{
    saveJobs();
    PgConnection::setFetchBatchRows(1);
    auto db = std::static_pointer_cast<PgConnection>(session->db());
    {
        RecordSet rows = db->QueryDefs(QStringLiteral("qryExportJobs")).OpenLargeRecordset();
        rows.MoveNext();
    }
    EXPECT_EQ(sessionState(), PQTRANS_IDLE);
    {
        // Inside a transaction of the caller's the cursor closes, and the
        // transaction stays the caller's.
        db->beginTransaction();
        RecordSet rows = db->QueryDefs(QStringLiteral("qryExportJobs")).OpenLargeRecordset();
        rows.MoveNext();
        rows.Close();
        EXPECT_EQ(sessionState(), PQTRANS_INTRANS);
        db->commitTransaction();
        EXPECT_EQ(sessionState(), PQTRANS_IDLE);
    }

    RecordSet rows = db->QueryDefs(QStringLiteral("qryExportJobs")).OpenLargeRecordset();
    rows.MoveNext();
    ServerAdmin(database).exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(PQbackendPID(db->handle())));
    QThread::msleep(100);
    expectFailure(
        [&] {
            while (!rows.Eof())
                rows.MoveNext();
        },
        QStringLiteral("was lost"));
    EXPECT_EQ(exported().size(), 5 + 6) << "the next command connects again";
}

// The time limit of a walk in batches holds for each record it waits for,
// not for the whole walk: a large export on a slow link or a busy server is
// read whole however long it takes, as long as each batch comes in time,
// while a batch that does not is stopped (a query that never gives its next
// record). What failed falsely before: a walk stopped half-way because its
// batches together took longer than one query may.
TEST_F(LargeReads, AWalkInBatchesMayOutlastTheLimitWhileEachBatchComesInTime)
{
    saveJobs();
    const QStringList whole = exported();
    QString own;
    for (const StoredQueryDefinition& d : ServerJobDatabaseCatalogue())
        if (d.name == QLatin1String("qryExportJobs"))
            own = d.sql;
    // A tenth of a second for each row the server gives.
    QString slow = own;
    slow.replace(0, int(strlen("SELECT ")), QStringLiteral("SELECT pg_sleep(0.1) IS NULL AS \"Slow\", "));
    slow.replace(QLatin1Char('\''), QStringLiteral("''"));
    ServerAdmin(database).exec(
        QStringLiteral("UPDATE brennock.\"StoredQueries\" SET \"Sql\" = '%1' WHERE \"Name\" = 'qryExportJobs'")
            .arg(slow));
    session = std::make_unique<CDatabase>();
    session->setdbName(uri);
    session->db()->setQueryTimeLimit(450);

    PgConnection::setFetchBatchRows(2);  // 0.2 s a batch, 0.8 s in all
    EXPECT_EQ(exported(), whole);
    PgConnection::setFetchBatchRows(ExportRows);  // 0.8 s for the one batch
    expectFailure([&] { exported(); }, QStringLiteral("ran for more than 0.45 seconds"));
    EXPECT_EQ(sessionState(), PQTRANS_IDLE);
}
