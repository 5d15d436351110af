// The job database: building the All Jobs tree from 10,000 stored jobs of 5
// tasks each through the stored queries, beside one hand-written JOIN that
// reads the same rows and builds the same node texts; and saving a job of 24
// tasks to a database file.

#include "database.h"
#include "error.h"
#include "job.h"
#include "job_database.h"
#include "job_targets.h"
#include "number_text.h"
#include "ole_date.h"
#include "stored_query.h"

#include <QDate>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kJobs = 10000;
constexpr int kTasksPerJob = 5;

// Refuses duplicate keys and unknown parents, as the window's tree does.
class RecordingTree : public JobTreeTarget {
public:
    struct Node {
        QString parentKey, key, text;
        std::optional<int32_t> tag;
    };
    void clearNodes() override
    {
        nodes.clear();
        keys.clear();
    }
    void addNode(const QString& parentKey, const QString& key, const QString& text,
                 std::optional<int32_t> tag) override
    {
        if ((!key.isEmpty() && keys.contains(key))
            || (!parentKey.isEmpty() && !keys.contains(parentKey)))
            throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("tree"),
                                QStringLiteral("refused node"));
        if (!key.isEmpty())
            keys.insert(key, int(nodes.size()));
        nodes.push_back({parentKey, key, text, tag});
    }
    std::vector<Node> nodes;
    QHash<QString, int> keys;
};

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// 10,000 jobs with 5 tasks each, written straight into a new job database.
QString generatedDatabase()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    path = dir.filePath(QStringLiteral("big.bjd"));
    CreateJobDatabase(path);
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *job = nullptr, *task = nullptr, *link = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO Jobs (JobTitle, JobDescription, Analyst, AnalysisDate, "
                             "Department, CLI) VALUES (?1, 'Generated', 'Bench', ?2, 'Dock', ?3)",
                             -1, &job, nullptr),
          db);
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO Tasks (Taskname, AngleDest, AngleOrigin, AvgWgt, "
                             "Coupling, DestControl, Duration, Freq, HorizDest, HorizOrigin, LC, "
                             "MaxWgt, VertDest, VertOrigin) VALUES (?1, 0, 30, ?2, 'Fair', -1, 1, "
                             "?3, 12, 10, ?4, ?5, 50, 30)",
                             -1, &task, nullptr),
          db);
    check(sqlite3_prepare_v2(db, "INSERT INTO JobTasks (TaskID, JobID) VALUES (?1, ?2)", -1,
                             &link, nullptr),
          db);
    const double firstDate = DateToOle(QDate(2020, 1, 1));
    for (int j = 0; j < kJobs; ++j) {
        // Titles repeat (a job saved twice), as they do in real files.
        const QByteArray title = QStringLiteral("Job %1").arg((j * 7919) % (kJobs / 2)).toUtf8();
        const QByteArray date = OleDateToIso(firstDate + j % 2000).toUtf8();
        sqlite3_bind_text(job, 1, title.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(job, 2, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(job, 3, 10000 + j * 37 % 30000);
        check(sqlite3_step(job), db);
        sqlite3_reset(job);
        const sqlite3_int64 jobID = sqlite3_last_insert_rowid(db);
        for (int t = 0; t < kTasksPerJob; ++t) {
            const QByteArray name = QStringLiteral("Task %1-%2").arg(j).arg(t).toUtf8();
            sqlite3_bind_text(task, 1, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(task, 2, double(float(10 + t * 2.5f + j % 7 * 0.1f)));
            sqlite3_bind_int64(task, 3, 2500 * (1 + (j + t) % 60));
            sqlite3_bind_int(task, 4, (j + t) % 2 ? 51 : 23);
            sqlite3_bind_double(task, 5, double(float(20 + t * 3.25f)));
            check(sqlite3_step(task), db);
            sqlite3_reset(task);
            sqlite3_bind_int64(link, 1, sqlite3_last_insert_rowid(db));
            sqlite3_bind_int64(link, 2, jobID);
            check(sqlite3_step(link), db);
            sqlite3_reset(link);
        }
    }
    sqlite3_finalize(job);
    sqlite3_finalize(task);
    sqlite3_finalize(link);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return path;
}

void openGenerated()
{
    const QString path = generatedDatabase();
    if (!gDatabase || gDatabase->dbName() != path) {
        gDatabase = std::make_unique<CDatabase>();
        gDatabase->setdbName(path);
    }
}

// The same tree from one JOIN: the same rows, the same texts, the same target.
void joinTree(sqlite3* db, sqlite3_stmt* stmt, RecordingTree& tree)
{
    tree.clearNodes();
    tree.addNode(QString(), QStringLiteral("JOBS"), QStringLiteral("JOB DATA"), std::nullopt);
    const QString pounds = QStringLiteral(" Lb.");
    const QString kilograms = QStringLiteral(" Kg.");
    QString jobKey;
    sqlite3_int64 lastJob = -1;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(stmt, 0);
        if (id != lastJob) {
            lastJob = id;
            QString text = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                sqlite3_column_bytes(stmt, 1));
            text += QStringLiteral("    CLI =  ");
            if (sqlite3_column_type(stmt, 2) != SQLITE_NULL)
                text += CurrencyToText(Currency::fromCount(sqlite3_column_int64(stmt, 2)));
            text += QStringLiteral("    Analysis Date ");
            double date = 0;
            if (sqlite3_column_type(stmt, 3) != SQLITE_NULL
                && IsoToOleDate(QString::fromUtf8(reinterpret_cast<const char*>(
                                                      sqlite3_column_text(stmt, 3)),
                                                  sqlite3_column_bytes(stmt, 3)),
                                date))
                text += OleDateToText(date);
            jobKey = QStringLiteral("J") + QString::number(id);
            tree.addNode(QStringLiteral("JOBS"), jobKey, text, int32_t(id));
        }
        if (sqlite3_column_type(stmt, 4) == SQLITE_NULL)
            continue;  // a job without tasks, or a link to a task that is gone
        const QString& unit = sqlite3_column_type(stmt, 5) != SQLITE_NULL
                                      && sqlite3_column_int(stmt, 5) == 51
                                  ? pounds
                                  : kilograms;
        QString node = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 4)),
                                         sqlite3_column_bytes(stmt, 4));
        node += QStringLiteral("  Avg. Weight = ");
        if (sqlite3_column_type(stmt, 6) != SQLITE_NULL)
            node += SingleToText(float(sqlite3_column_double(stmt, 6)));
        node += unit;
        node += QStringLiteral("  Maximum Wgt. = ");
        if (sqlite3_column_type(stmt, 7) != SQLITE_NULL)
            node += SingleToText(float(sqlite3_column_double(stmt, 7)));
        node += unit;
        node += QStringLiteral("   Frequency = ");
        if (sqlite3_column_type(stmt, 8) != SQLITE_NULL)
            node += CurrencyToText(Currency::fromCount(sqlite3_column_int64(stmt, 8)));
        node += QStringLiteral(" Lifts per minute");
        tree.addNode(jobKey, QString(), node, std::nullopt);
    }
    check(rc, db);
    sqlite3_reset(stmt);
}

const char kJoin[] =
    "SELECT j.ID, j.JobTitle, j.CLI, j.AnalysisDate, t.Taskname, t.LC, t.AvgWgt, t.MaxWgt, "
    "t.Freq FROM Jobs j LEFT JOIN JobTasks l ON l.JobID = j.ID LEFT JOIN Tasks t ON t.ID = "
    "l.TaskID ORDER BY j.JobTitle COLLATE NOCASE, j.ID, l.ID";

void BM_RetrieveJobs(benchmark::State& state)
{
    openGenerated();
    CJob job;
    RecordingTree tree;
    for (auto _ : state) {
        job.RetrieveJobs(tree);
        benchmark::DoNotOptimize(tree.nodes.data());
    }
    state.counters["nodes"] = double(tree.nodes.size());
}
BENCHMARK(BM_RetrieveJobs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_RetrieveJobsHandWrittenJoin(benchmark::State& state)
{
    openGenerated();
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(generatedDatabase().toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                          nullptr),
          db);
    // The same page cache as the program's own connection.
    check(sqlite3_exec(db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, kJoin, -1, &stmt, nullptr), db);

    // The two trees must be the same, or the comparison means nothing.
    RecordingTree tree, viaQueries;
    CJob job;
    job.RetrieveJobs(viaQueries);
    joinTree(db, stmt, tree);
    bool same = tree.nodes.size() == viaQueries.nodes.size();
    for (size_t i = 0; same && i < tree.nodes.size(); ++i)
        same = tree.nodes[i].text == viaQueries.nodes[i].text
               && tree.nodes[i].key == viaQueries.nodes[i].key
               && tree.nodes[i].parentKey == viaQueries.nodes[i].parentKey
               && tree.nodes[i].tag == viaQueries.nodes[i].tag;
    if (!same)
        state.SkipWithError("the JOIN and the stored queries built different trees");

    for (auto _ : state) {
        joinTree(db, stmt, tree);
        benchmark::DoNotOptimize(tree.nodes.data());
    }
    state.counters["nodes"] = double(tree.nodes.size());
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_RetrieveJobsHandWrittenJoin)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_RetrieveAllTasks(benchmark::State& state)
{
    openGenerated();
    CJob job;
    class Counter : public TaskListTarget {
    public:
        void clearItems() override { n = 0; }
        void addItem(const QString&, int32_t) override { ++n; }
        int n = 0;
    } list;
    for (auto _ : state) {
        list.clearItems();
        job.RetrieveAllTasks(list);
    }
    state.counters["items"] = list.n;
}
BENCHMARK(BM_RetrieveAllTasks)->Unit(benchmark::kMillisecond)->UseRealTime();

// One save of a full job (24 tasks, the most the grid holds) to a file on
// disk, committed: the time the user waits after File > Save.
void BM_SaveJob24Tasks(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.bjd"));
    CreateJobDatabase(path);
    gDatabase = std::make_unique<CDatabase>();
    gDatabase->setdbName(path);
    CJob job;
    job.setJobTitle(QStringLiteral("Full job"));
    job.setDepartment(QStringLiteral("Dock"));
    job.setAnalyst(QStringLiteral("Bench"));
    job.setAnalysisDate(DateToOle(QDate(2026, 12, 15)));
    for (int t = 0; t < 24; ++t) {
        CTask& task = job.Task();
        task.setName(QStringLiteral("Task %1").arg(t));
        task.setLC(51);
        task.setAvgWgt(20.5f + t);
        task.setMaxWgt(30.25f + t);
        task.setHorizonOrigin(10);
        task.setHorizonDest(12);
        task.setVertOrigin(30);
        task.setVertDest(50);
        task.setAngleOrigin(45);
        task.setAngleDest(0);
        task.setFrequency(Currency::fromCount(12345));
        task.setDuration(1.5f);
        task.setCoupling(QStringLiteral("Fair"));
        task.setDestControl(t % 2 == 0);
        job.AddTask();
        job.Reset();
    }
    for (auto _ : state)
        job.SaveJob(Currency::fromCount(23500));
    gDatabase.reset();
}
BENCHMARK(BM_SaveJob24Tasks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
