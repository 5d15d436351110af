// The job operations on either engine: what is saved comes back, the All
// Jobs tree shows it alike, and the tree read in one query is the tree the
// ten queries build.

#include "db_test_support.h"
#include "query_contract.h"

#include "job_delete.h"
#include "job_tree_nodes.h"
#include "stored_jobs.h"
#include "stored_query.h"
#include "ole_date.h"

#include <QDate>
#include <QTime>

void JobsOnEngine::SetUp()
{
    name = GetParam().create();
    database = std::make_unique<CDatabase>();
    database->setdbName(name);
}

void JobsOnEngine::TearDown()
{
    database.reset();
    GetParam().drop(name);
}

namespace {

struct FixtureJob {
    QString title;
    Currency cli;
    double date;
    std::vector<std::shared_ptr<CTask>> tasks;
};

std::shared_ptr<CTask> kgTask(const QString& name, float avg, float max, int64_t freq)
{
    auto t = sampleTask(name);
    t->setLC(23);
    t->setAvgWgt(avg);
    t->setMaxWgt(max);
    t->setFrequency(Currency::fromCount(freq));
    t->setDestControl(false);
    t->setCoupling(QStringLiteral("Poor"));
    return t;
}

// Titles that fold to one under the tree's order, one saved twice, a job
// without tasks, texts beyond ASCII, both units, four decimals.
std::vector<FixtureJob> fixtureJobs()
{
    const double date = DateToOle(QDate(2026, 12, 15));
    const double withTime = DateTimeToOle(QDateTime(QDate(2000, 12, 1), QTime(14, 30)));
    return {
        {QStringLiteral("Packing"), Currency::fromCount(23456), date,
         {sampleTask(QStringLiteral("Box")), kgTask(QStringLiteral("Crate ü"), 9.5f, 10, 2000),
          kgTask(QStringLiteral("Sack"), 20.1f, 1e10f, 150001)}},
        {QStringLiteral("packing"), Currency(), withTime, {}},
        {QStringLiteral("Älteste Linie"), Currency::fromCount(INT64_MAX), date,
         {sampleTask(QStringLiteral("Ölfass"))}},
        {QStringLiteral("Packing"), Currency::fromCount(23456), date,
         {sampleTask(QStringLiteral("Box"))}},
    };
}

std::vector<int32_t> saveFixture(JobStore store, const std::vector<FixtureJob>& jobs)
{
    std::vector<int32_t> ids;
    for (const FixtureJob& f : jobs) {
        CJob job;
        job.setJobTitle(f.title);
        job.setDepartment(QStringLiteral("Shipping"));
        job.setAnalyst(QStringLiteral("R. Quill"));
        job.setJobDescription(QStringLiteral("Cartons from the line\nto the pallet"));
        job.setAnalysisDate(f.date);
        for (const auto& t : f.tasks)
            addTask(job, *t);
        store.SaveJob(job, f.cli);
        ids.push_back(job.JobID());
    }
    return ids;
}

QStringList lines(const RecordingTreeTarget& tree)
{
    QStringList out;
    for (const auto& n : tree.nodes)
        out << QStringLiteral("%1 | %2 | %3 | %4")
                   .arg(n.parentKey, n.key, n.text, n.tag ? QString::number(*n.tag) : QStringLiteral("-"));
    return out;
}

}  // namespace

TEST_P(JobsOnEngine, TheTreeShowsWhatWasSavedInTheOrderOfTheCatalogue)
{
    const std::vector<FixtureJob> jobs = fixtureJobs();
    const std::vector<int32_t> ids = saveFixture(store(), jobs);
    ASSERT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));

    QStringList expected{QStringLiteral(" | JOBS | JOB DATA | -")};
    // Titles in letter-case-blind order, then by ID: Packing 1, packing 2,
    // Packing 4, then the title that begins beyond ASCII.
    for (const size_t j : {0u, 1u, 3u, 2u}) {
        const FixtureJob& f = jobs[j];
        const QString key = JobNodeKey(ids[j]);
        expected << QStringLiteral("JOBS | %1 | %2 | %3")
                        .arg(key, JobNodeText(JobNode{ids[j], f.title, f.cli, f.date, {}}))
                        .arg(ids[j]);
        for (const auto& t : f.tasks)
            expected << QStringLiteral("%1 |  | %2 | -")
                            .arg(key, TaskNodeText(TaskNode{t->Name(), t->LC() == 51, t->AvgWgt(),
                                                            t->MaxWgt(), t->Frequency(), std::nullopt, std::nullopt}));
    }
    CJob job;
    RecordingTreeTarget tree;
    store().RetrieveJobs(job, tree);
    EXPECT_EQ(lines(tree), expected);
    EXPECT_EQ(job.JobID(), 3) << "the working job ID ends as the last job listed";
}

TEST_P(JobsOnEngine, TheTreeInOneQueryIsTheTreeOfTheTenQueries)
{
    saveFixture(store(), fixtureJobs());
    CJob job;
    RecordingTreeTarget inOne;
    store().RetrieveJobs(job, inOne);
    const long roundTripsInOne = database->db()->roundTrips();

    removeTreeQueries();
    RecordingTreeTarget oneByOne;
    store().RetrieveJobs(job, oneByOne);
    EXPECT_EQ(lines(oneByOne), lines(inOne));
    EXPECT_EQ(oneByOne.nodes.size(), 1u + 4 + 5);
    if (database->db()->isServer()) {
        // One query per job and one per task on the way without the tree.
        const long oneByOneTrips = database->db()->roundTrips() - roundTripsInOne;
        EXPECT_GE(oneByOneTrips, 4 + 6);
    }
}

TEST_P(JobsOnEngine, AStoredJobAndItsTasksComeBackExactly)
{
    const std::vector<FixtureJob> jobs = fixtureJobs();
    const std::vector<int32_t> ids = saveFixture(store(), jobs);
    CJob job;
    RecordingListTarget list;
    store().RetrieveOneJob(job, ids[0], list);
    EXPECT_EQ(job.JobTitle(), QStringLiteral("Packing"));
    EXPECT_EQ(job.Department(), QStringLiteral("Shipping"));
    EXPECT_EQ(job.JobDescription(), QStringLiteral("Cartons from the line\nto the pallet"));
    EXPECT_EQ(job.AnalysisDate(), jobs[0].date);
    ASSERT_EQ(list.items.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.items[i].first, jobs[0].tasks[i]->Name());
        store().RetrieveOneTask(job, list.items[i].second);
        expectSameTask(job.Task(), *jobs[0].tasks[i]);
    }

    RecordingListTarget all;
    store().RetrieveAllTasks(job, all);
    QStringList names;
    for (const auto& [text, id] : all.items)
        names << text;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Box"), QStringLiteral("Box"),
                                  QStringLiteral("Crate ü"), QStringLiteral("Sack"),
                                  QStringLiteral("Ölfass")}));
}

namespace {

// Every stored job as JobStore::ForEachJob reads it, one line a job and a
// line a task, to show what a delete left alone.
QStringList storedLines(JobStore store)
{
    QStringList out;
    store.ForEachJob(
        [&out](const StoredJob& j) {
            out << QStringLiteral("job %1 %2 %3 %4 %5").arg(j.id).arg(j.jobTitle, j.department, j.analyst, j.cli);
            for (size_t i = 0; i < j.tasks.size(); ++i)
                out << QStringLiteral("  task %1 %2 %3")
                           .arg(j.taskIds[i])
                           .arg(j.tasks[i].Name())
                           .arg(j.tasks[i].Frequency().count());
        },
        [](const LeftOutRecord& r) { ADD_FAILURE() << r.record.toStdString(); });
    return out;
}

bool taskStored(Connection& db, int32_t taskID)
{
    QueryDef q = db.QueryDefs(QStringLiteral("qryGetTasks"));
    q.setInt32(QStringLiteral("TaskID"), taskID);
    return !q.OpenRecordset().Eof();
}

}  // namespace

TEST_P(JobsOnEngine, DeletingAJobRemovesItsRowsAndKeepsATaskAnotherJobShares)
{
    const std::vector<int32_t> ids = saveFixture(store(), fixtureJobs());
    Connection& db = *database->db();
    ASSERT_EQ(DeleteJobUnavailable(db), QString());
    const StoredJob first = JobStore(db).ReadJob(ids[0]);
    ASSERT_EQ(first.taskIds.size(), 3u);
    // The last job also uses the first job's second task.
    {
        Connection::Transaction t(db);
        QueryDef link = db.QueryDefs(QStringLiteral("qrySaveJobTask"));
        link.setInt32(QStringLiteral("TaskID"), first.taskIds[1]);
        link.setInt32(QStringLiteral("JobID"), ids[3]);
        link.Execute();
        t.Commit();
    }
    const QStringList expected = storedLines(store());
    // What must be left: every line but those of the first job.
    QStringList left;
    bool inFirst = false;
    for (const QString& line : expected) {
        if (line.startsWith(QStringLiteral("job ")))
            inFirst = line.startsWith(QStringLiteral("job %1 ").arg(ids[0]));
        if (!inFirst)
            left << line;
    }

    DeleteStoredJob(db, ids[0]);
    EXPECT_EQ(storedLines(store()), left);
    EXPECT_FALSE(taskStored(*database->db(), first.taskIds[0]));
    EXPECT_TRUE(taskStored(*database->db(), first.taskIds[1]));
    EXPECT_FALSE(taskStored(*database->db(), first.taskIds[2]));
    QueryDef links = db.QueryDefs(QStringLiteral("qryGetJobTask"));
    links.setInt32(QStringLiteral("JID"), ids[0]);
    EXPECT_TRUE(links.OpenRecordset().Eof());

    // A job that is gone is not deleted twice, and nothing else goes.
    expectFailure([&] { DeleteStoredJob(db, ids[0]); }, QStringLiteral("no longer in the job database"));
    EXPECT_EQ(storedLines(store()), left);
}

namespace {

class PeopleTarget : public RecordingTreeTarget {
public:
    void setJobPeople(int32_t jobId, const QString& department, const QString& analyst) override
    {
        people << QStringLiteral("%1 %2 %3").arg(jobId).arg(department, analyst);
    }
    QStringList people;
};

}  // namespace

// The find box searches departments and analysts, which the tree rows do not
// hold: they come from qryGetJobPeople, or job by job from a file made before it.
TEST_P(JobsOnEngine, TheTreeGivesEachJobsDepartmentAndAnalyst)
{
    saveFixture(store(), fixtureJobs());
    const QStringList expected = {QStringLiteral("1 Shipping R. Quill"), QStringLiteral("2 Shipping R. Quill"),
                                  QStringLiteral("3 Shipping R. Quill"), QStringLiteral("4 Shipping R. Quill")};
    CJob job;
    PeopleTarget withQuery;
    store().RetrieveJobs(job, withQuery);
    QStringList sorted = withQuery.people;
    sorted.sort();
    EXPECT_EQ(sorted, expected);

    GetParam().removeQuery(name, QStringLiteral("qryGetJobPeople"));
    removeTreeQueries();
    PeopleTarget oneByOne;
    store().RetrieveJobs(job, oneByOne);
    sorted = oneByOne.people;
    sorted.sort();
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(lines(oneByOne), lines(withQuery));
}

namespace {

// Answers the progress display as a user would: Cancel after a few looks.
class CancellingProgress : public QueryProgress {
public:
    explicit CancellingProgress(int cancelAfter) : m_cancelAfter(cancelAfter) {}
    bool queryRunning(const QString&, int, int) override { return ++m_calls < m_cancelAfter; }
    void queryEnded() override {}

private:
    int m_cancelAfter;
    int m_calls = 0;
};

}  // namespace

// Whatever stopped a stored query (its time limit, Cancel, a failure of its
// own, a value too long), the connection is as good as before: the next save
// and the next listing work, on a file as on a server.
TEST_P(JobsOnEngine, AStoppedQueryLeavesTheConnectionUsable)
{
    const bool server = database->db()->isServer();
    removeTreeQueries();
    QString own;
    for (const StoredQueryDefinition& d : CatalogueFor(*database->db()))
        if (d.name == QLatin1String("qryGetJobs"))
            own = d.sql;
    const QString slow =
        server ? QStringLiteral("SELECT 'x'::text AS \"JobTitle\", 0::bigint AS \"CLI\", NULL::timestamp AS "
                                "\"AnalysisDate\", 1 AS \"ID\" FROM pg_sleep(30)")
               : QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                "SELECT 'x' AS JobTitle, 0 AS CLI, NULL AS AnalysisDate, x AS ID "
                                "FROM n WHERE x < 0");
    const struct {
        const char* what;
        QString sql;
        QString part;
        int limitMs;
        int cancelAfter;
    } stops[] = {
        {"the time limit", slow, QStringLiteral("ran for more than 0.3 seconds and was stopped"), 300, 1 << 30},
        {"Cancel", slow, QStringLiteral("was cancelled"), Connection::QueryTimeLimitMs, 2},
        {"a failure of its own",
         server ? QStringLiteral("SELECT 'x'::text AS \"JobTitle\", 0::bigint AS \"CLI\", NULL::timestamp "
                                 "AS \"AnalysisDate\", 1 / 0 AS \"ID\"")
                : QStringLiteral("SELECT 'x' AS JobTitle, 0 AS CLI, NULL AS AnalysisDate, "
                                 "abs(-9223372036854775808) AS ID"),
         server ? QStringLiteral("division by zero") : QStringLiteral("integer overflow"),
         Connection::QueryTimeLimitMs, 1 << 30},
        {"a value too long",
         server ? QStringLiteral("SELECT repeat('x', 300000000) AS \"JobTitle\", 0::bigint AS \"CLI\", "
                                 "NULL::timestamp AS \"AnalysisDate\", 1 AS \"ID\"")
                : QStringLiteral("SELECT printf('%.*c', 500000000, 'x') AS JobTitle, 0 AS CLI, NULL AS "
                                 "AnalysisDate, 1 AS ID"),
         server ? QStringLiteral("more working memory") : QStringLiteral("longer than the 1000000 bytes"),
         // Building the long value is the server's own work, which on a busy
         // machine can pass the usual limit before the memory runs out.
         120000, 1 << 30},
    };
    int saved = 0;
    for (const auto& s : stops) {
        SCOPED_TRACE(s.what);
        GetParam().replaceQuery(name, QStringLiteral("qryGetJobs"), s.sql);
        database->db()->setQueryTimeLimit(s.limitMs);
        {
            CancellingProgress progress(s.cancelAfter);
            QueryProgress* previous = SetQueryProgress(&progress);
            CJob job;
            RecordingTreeTarget tree;
            expectFailure([&] { store().RetrieveJobs(job, tree); }, s.part);
            SetQueryProgress(previous);
        }
        database->db()->setQueryTimeLimit(Connection::QueryTimeLimitMs);
        GetParam().replaceQuery(name, QStringLiteral("qryGetJobs"), own);

        CJob job;
        job.setJobTitle(QStringLiteral("After %1").arg(QLatin1String(s.what)));
        addTask(job, *sampleTask(QStringLiteral("Lift")));
        EXPECT_NO_THROW(store().SaveJob(job, Currency::fromCount(10000)));
        ++saved;
        RecordingTreeTarget tree;
        EXPECT_NO_THROW(store().RetrieveJobs(job, tree));
        EXPECT_EQ(tree.childTexts(QStringLiteral("JOBS")).size(), saved);
    }
}

namespace {

// What the tree and the task lists are given beside the texts: each task's
// stored ID, by which its STLI is read, and the job a listed task comes from.
class RiskTarget : public RecordingTreeTarget {
public:
    void addTask(int32_t jobId, const TaskNode& task) override
    {
        if (task.id)
            ids.push_back(*task.id);
        jobs.push_back(jobId);
        names << task.name;
        RecordingTreeTarget::addTask(jobId, task);
    }
    std::vector<int32_t> ids;
    std::vector<int32_t> jobs;
    QStringList names;
};

class EntryTarget : public RecordingListTarget {
public:
    void addTask(const TaskListEntry& entry) override
    {
        entries << QStringLiteral("%1 %2 %3 %4").arg(entry.task.Name()).arg(entry.jobId).arg(entry.jobTitle).arg(
                       entry.risk ? entry.risk->stli.toText() : QStringLiteral("-"));
        RecordingListTarget::addTask(entry);
    }
    QStringList entries;
};

QString riskText(const CTask& t)
{
    return t.STLI().toText() + QLatin1Char(' ') + RiskBand::forSTLI(t).name();
}

}  // namespace

// Tasks of one name tell themselves apart: in the tree each can show its
// STLI (read by its ID, as the task computes it), in a list of every stored
// task each names the job it comes from; through the tree query or the ten
// queries alike.
TEST_P(JobsOnEngine, TasksComeWithTheirStliAndTheirJob)
{
    const std::vector<FixtureJob> jobs = fixtureJobs();
    const std::vector<int32_t> ids = saveFixture(store(), jobs);
    QStringList expectedRisks;
    for (size_t j = 0; j < jobs.size(); ++j)
        for (const auto& t : jobs[j].tasks)
            expectedRisks << QStringLiteral("%1 %2 %3").arg(ids[j]).arg(t->Name(), riskText(*t));
    expectedRisks.sort();
    const auto stli = [&](size_t j, size_t t) { return jobs[j].tasks[t]->STLI().toText(); };
    QStringList expectedEntries = {
        QStringLiteral("Box %1 Packing %2").arg(ids[0]).arg(stli(0, 0)),
        QStringLiteral("Box %1 Packing %2").arg(ids[3]).arg(stli(3, 0)),
        QStringLiteral("Crate ü %1 Packing %2").arg(ids[0]).arg(stli(0, 1)),
        QStringLiteral("Sack %1 Packing %2").arg(ids[0]).arg(stli(0, 2)),
        QStringLiteral("Ölfass %1 Älteste Linie %2").arg(ids[2]).arg(stli(2, 0)),
    };
    for (const bool withTreeQuery : {true, false}) {
        SCOPED_TRACE(withTreeQuery ? "qryGetJobTree" : "the ten queries");
        if (!withTreeQuery)
            removeTreeQueries();
        CJob job;
        RiskTarget tree;
        store().RetrieveJobs(job, tree);
        ASSERT_EQ(tree.ids.size(), size_t(tree.names.size())) << "every task node carries its ID";
        const std::vector<std::optional<TaskRisk>> read = store().TaskRisks(tree.ids);
        QStringList risks;
        for (size_t i = 0; i < read.size(); ++i) {
            ASSERT_TRUE(read[i].has_value()) << tree.names[qsizetype(i)].toStdString();
            risks << QStringLiteral("%1 %2 %3").arg(tree.jobs[i]).arg(tree.names[qsizetype(i)],
                                                                   read[i]->stli.toText() + QLatin1Char(' ')
                                                                       + read[i]->band.name());
        }
        risks.sort();
        EXPECT_EQ(risks, expectedRisks);
        // A task that is no longer stored has none.
        EXPECT_EQ(store().TaskRisks({999999}).front(), std::nullopt);

        EntryTarget all;
        store().RetrieveAllTasks(job, all);
        EXPECT_EQ(all.entries, expectedEntries);
        EXPECT_EQ(all.items.size(), 5u) << "the names go in as before";

        EntryTarget one;
        store().RetrieveOneJob(job, ids[0], one);
        EXPECT_EQ(one.entries, QStringList({expectedEntries[0], expectedEntries[2], expectedEntries[3]}));
    }
}
