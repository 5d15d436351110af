// The job database on both engines, side by side in one run: a file, and a
// job database on a PostgreSQL server (inside `pg_virtualenv -t`, as
// scripts/bench.sh runs it; without one the server's benchmarks are skipped).
//
// - All Jobs on 10,000 jobs of 5 tasks: through qryGetJobTree, through the
//   ten queries one by one, and through one hand-written JOIN that reads the
//   same rows and builds the same node texts; with the round trips to the
//   server each takes.
// - Saving a job of 24 tasks.
// - Saving and opening whole a job of 24 tasks with a note each and six
//   photos of 400 kB (a phone's photo as the program stores it) on one.

#include "database.h"
#include "error.h"
#include "generated_jobs.h"
#include "job.h"
#include "job_database.h"
#include "job_store.h"
#include "job_targets.h"
#include "number_text.h"
#include "ole_date.h"
#include "pg_connection.h"
#include "server_name.h"
#include "stored_query.h"

#include <QDate>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <map>
#include <vector>

namespace {

// With these sizes a full listing comes to 60,001 nodes: the root, 10,000 jobs and 50,000 tasks.
constexpr int kJobs = 10000;
constexpr int kTasksPerJob = 5;

// The values double as the benchmarks' "engine" argument and as indexes into kEngineNames, so the
// enum and the names must keep the same order.
enum Engine : int { File = 0, Server = 1 };
const char* kEngineNames[] = {"file", "server"};

// Looks at the environment and opens no connection. PGHOST alone does not count, so
// freshServerDatabase, which drops databases, is not reached just because a shell names some
// server.
bool serverAvailable()
{
    return qEnvironmentVariableIsSet("PG_CLUSTER_CONF_ROOT") && qEnvironmentVariableIsSet("PGHOST");
}

// Refuses duplicate keys and unknown parents, as the window's tree does.
class RecordingTree : public JobTreeTarget {
public:
    // The defaulted comparison covers all four fields; comparing two vectors of nodes therefore
    // also compares their order.
    struct Node {
        QString parentKey, key, text;
        std::optional<int32_t> tag;
        bool operator==(const Node&) const = default;
    };
    // Both containers go together: with the keys left behind, the next listing's "JOBS" root would
    // be refused as a duplicate.
    void clearNodes() override
    {
        nodes.clear();
        keys.clear();
    }
    void addNode(const QString& parentKey, const QString& key, const QString& text,
                 std::optional<int32_t> tag) override
    {
        // A parent has to be added before its children. An empty key is exempt from the duplicate
        // check, so task nodes can all go without one, but nothing can then be hung below them.
        if ((!key.isEmpty() && keys.contains(key))
            || (!parentKey.isEmpty() && !keys.contains(parentKey)))
            throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("tree"),
                                QStringLiteral("refused node"));
        // Taken before the push_back, so the size is the index the node is about to get: the root
        // gets 0, the first job 1 and, after its five tasks at 2 to 6, the second job 7.
        if (!key.isEmpty())
            keys.insert(key, int(nodes.size()));
        nodes.push_back({parentKey, key, text, tag});
    }
    std::vector<Node> nodes;
    QHash<QString, int> keys;
};

// A fresh database on the test server, by name.
QString freshServerDatabase(const QString& name)
{
    // The session is on the "postgres" database because PostgreSQL does not drop the database a
    // session is connected to. The name goes into the SQL unquoted and into the URI as it is, so
    // it must be a plain lower-case identifier: PostgreSQL would fold "Bench" to "bench" in the
    // SQL, while the URI would still ask for "Bench".
    std::shared_ptr<PgConnection> admin = PgConnection::open(
        QStringLiteral("postgresql:///postgres"), Connection::Mode::ReadWrite, nullptr, false);
    // FORCE ends sessions still open on the old database, which would otherwise make the DROP
    // fail.
    admin->execTrusted(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    admin->execTrusted(QStringLiteral("CREATE DATABASE %1").arg(name));
    return QStringLiteral("postgresql:///%1").arg(name);
}

// The 10,000 jobs on an engine, with qryGetJobTree in the catalogue or not.
QString generated(Engine engine, bool withTree)
{
    // Static, so the files outlast the benchmark that first asked for them and are removed when
    // the program ends.
    static QTemporaryDir dir;
    // Generating is slow and the library calls a benchmark function several times while it settles
    // the iteration count, so each combination of engine and catalogue is made once and then found
    // here by name.
    static std::map<std::pair<int, bool>, QString> made;
    const auto key = std::make_pair(int(engine), withTree);
    if (made.count(key))
        return made[key];
    QString name;
    if (engine == File) {
        name = dir.filePath(withTree ? QStringLiteral("tree.bjd") : QStringLiteral("ten.bjd"));
        bench::GenerateJobDatabase(name, kJobs, kTasksPerJob);
        // Without this row RetrieveJobs has no single tree query to use and takes the ten queries
        // instead. The row is deleted before the name is returned, so no session from
        // openGenerated has seen the catalogue with it.
        if (!withTree) {
            sqlite3* db = nullptr;
            sqlite3_open(name.toUtf8().constData(), &db);
            bench::check(sqlite3_exec(db, "DELETE FROM StoredQueries WHERE Name = 'qryGetJobTree'",
                                      nullptr, nullptr, nullptr),
                         db);
            sqlite3_close(db);
        }
    } else {
        name = freshServerDatabase(withTree ? QStringLiteral("bench_tree") : QStringLiteral("bench_ten"));
        bench::GenerateServerJobDatabase(name, kJobs, kTasksPerJob);
        if (!withTree) {
            auto c = PgConnection::open(name);
            c->execTrusted(QStringLiteral("DELETE FROM \"StoredQueries\" WHERE \"Name\" = 'qryGetJobTree'"));
        }
    }
    // Entered last: if a step above throws, no half-made database is remembered.
    made[key] = name;
    return name;
}

// A session on the generated job database of the benchmark's engine; none
// (the benchmark skipped) without a server.
std::unique_ptr<CDatabase> openGenerated(benchmark::State& state, bool withTree)
{
    const Engine engine = Engine(state.range(0));
    state.SetLabel(kEngineNames[engine]);
    // SkipWithError marks the run but does not leave the function, hence the null result, on which
    // callers must return before they touch the database.
    if (engine == Server && !serverAvailable()) {
        state.SkipWithError("no PostgreSQL server: run inside pg_virtualenv -t (scripts/bench.sh does)");
        return nullptr;
    }
    auto database = std::make_unique<CDatabase>();
    // The first call for a combination generates the database here, ahead of the caller's timed
    // loop.
    database->setdbName(generated(engine, withTree));
    return database;
}

// The body of both All Jobs benchmarks; withTree picks the database, and through its catalogue the
// way RetrieveJobs takes.
void retrieveJobs(benchmark::State& state, bool withTree)
{
    const std::unique_ptr<CDatabase> database = openGenerated(state, withTree);
    if (!database)
        return;
    JobStore store(*database->db());
    CJob job;
    RecordingTree tree;
    // A fresh session prepares the catalogue's queries at its first run: the
    // runs counted are those after it, as in a window that has listed once.
    store.RetrieveJobs(job, tree);
    // Read after the untimed listing, so that its trips are left out. A counter going from 12 to
    // 42 over 3 iterations gives 10 trips a listing.
    const long before = database->db()->roundTrips();
    for (auto _ : state) {
        store.RetrieveJobs(job, tree);
        benchmark::DoNotOptimize(tree.nodes.data());
    }
    state.counters["nodes"] = double(tree.nodes.size());
    state.counters["round_trips"] =
        double(database->db()->roundTrips() - before) / double(state.iterations());
}

void BM_AllJobs(benchmark::State& state)
{
    retrieveJobs(state, true);
}
// Real time, because the server works in another process: this process's CPU time would leave out
// the wait for it.
BENCHMARK(BM_AllJobs)->ArgName("engine")->Arg(File)->Arg(Server)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllJobsTenQueries(benchmark::State& state)
{
    retrieveJobs(state, false);
}
BENCHMARK(BM_AllJobsTenQueries)->ArgName("engine")->Arg(File)->Arg(Server)->Unit(benchmark::kMillisecond)->UseRealTime();

// The node texts from a row of the JOIN, the same way for both engines.
struct JoinRow {
    // An empty optional stands for a NULL column, or for a date that could not be read.
    int64_t id;
    QString title;
    std::optional<int64_t> cli;
    std::optional<double> date;
    bool hasTask;
    QString name;
    std::optional<int> lc;
    std::optional<float> avg, max;
    std::optional<int64_t> freq;
};

// The JOIN repeats the job's columns on each of its task rows, so a job node is added when the id
// changes. Rows of ids 7, 7, 8 give J7, two tasks, J8, one task. This needs a job's rows to stand
// together; lastJob and jobKey carry the current job from one call to the next.
void addJoinRow(RecordingTree& tree, const JoinRow& r, int64_t& lastJob, QString& jobKey)
{
    if (r.id != lastJob) {
        lastJob = r.id;
        QString text = r.title;
        text += QStringLiteral("    CLI =  ");
        // A missing value leaves its label standing with nothing after it; the node text must
        // match the stored queries' to the character.
        if (r.cli)
            text += CurrencyToText(Currency::fromCount(*r.cli));
        text += QStringLiteral("    Analysis Date ");
        if (r.date)
            text += OleDateToText(*r.date);
        // The id serves twice: job 42 gets the key "J42", under which its tasks are hung, and the
        // tag 42.
        jobKey = QStringLiteral("J") + QString::number(r.id);
        tree.addNode(QStringLiteral("JOBS"), jobKey, text, int32_t(r.id));
    }
    // The job's own node is in the tree by now, so a job without tasks is still listed.
    if (!r.hasTask)
        return;  // a job without tasks, or a link to a task that is gone
    // 51 gives pounds; any other value, and NULL, gives kilograms.
    const QLatin1String unit = r.lc && *r.lc == 51 ? QLatin1String(" Lb.") : QLatin1String(" Kg.");
    QString node = r.name;
    node += QStringLiteral("  Avg. Weight = ");
    if (r.avg)
        node += SingleToText(*r.avg);
    node += unit;
    node += QStringLiteral("  Maximum Wgt. = ");
    if (r.max)
        node += SingleToText(*r.max);
    node += unit;
    node += QStringLiteral("   Frequency = ");
    if (r.freq)
        node += CurrencyToText(Currency::fromCount(*r.freq));
    node += QStringLiteral(" Lifts per minute");
    // No key and no tag: a task node is a leaf under the job that the latest change of id opened.
    tree.addNode(jobKey, QString(), node, std::nullopt);
}

// The LEFT JOINs keep jobs without tasks. The job's ID in the ORDER BY keeps two jobs of the same
// title from mixing their rows, which addJoinRow relies on. fileJoin reads the columns by
// position, so the two change together.
const char kFileJoin[] =
    "SELECT j.ID, j.JobTitle, j.CLI, j.AnalysisDate, t.Taskname, t.LC, t.AvgWgt, t.MaxWgt, "
    "t.Freq FROM Jobs j LEFT JOIN JobTasks l ON l.JobID = j.ID LEFT JOIN Tasks t ON t.ID = "
    "l.TaskID ORDER BY j.JobTitle COLLATE NOCASE, j.ID, l.ID";

void fileJoin(sqlite3* db, sqlite3_stmt* stmt, RecordingTree& tree)
{
    tree.clearNodes();
    tree.addNode(QString(), QStringLiteral("JOBS"), QStringLiteral("JOB DATA"), std::nullopt);
    int64_t lastJob = -1;
    QString jobKey;
    int rc;
    // For a NULL column SQLite gives a null pointer and a length of 0, which becomes an empty
    // QString.
    const auto text = [stmt](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    };
    // SQLite leaves a column's type undefined once a read has converted its value, so this is
    // asked before the column is read.
    const auto null = [stmt](int i) { return sqlite3_column_type(stmt, i) == SQLITE_NULL; };
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        JoinRow r;
        r.id = sqlite3_column_int64(stmt, 0);
        r.title = text(1);
        if (!null(2))
            r.cli = sqlite3_column_int64(stmt, 2);
        double d = 0;
        // A date that does not parse is treated like a missing one.
        if (!null(3) && IsoToOleDate(text(3), d))
            r.date = d;
        // When there is no link, or the linked task is gone, the LEFT JOIN fills the task's
        // columns with NULL, and Taskname shows it.
        r.hasTask = !null(4);
        r.name = text(4);
        if (!null(5))
            r.lc = sqlite3_column_int(stmt, 5);
        if (!null(6))
            r.avg = float(sqlite3_column_double(stmt, 6));
        if (!null(7))
            r.max = float(sqlite3_column_double(stmt, 7));
        if (!null(8))
            r.freq = sqlite3_column_int64(stmt, 8);
        addJoinRow(tree, r, lastJob, jobKey);
    }
    // rc holds what ended the loop. Unchecked, an error halfway would pass for a shorter tree.
    bench::check(rc, db);
    // The statement is prepared once and run again for each iteration; the reset rewinds it and
    // ends its read of the file.
    sqlite3_reset(stmt);
}

// Sorts as the file's query does. NOCASE folds just the letters A to Z and compares bytes, which
// translate() with the "C" collation repeats; a server locale could order titles differently.
// NULLS FIRST is needed because PostgreSQL puts NULLs last in ascending order and SQLite puts them
// first.
const char kServerJoin[] =
    "SELECT j.\"ID\", j.\"JobTitle\", j.\"CLI\", j.\"AnalysisDate\", t.\"Taskname\", t.\"LC\", "
    "t.\"AvgWgt\", t.\"MaxWgt\", t.\"Freq\" FROM brennock.\"Jobs\" j "
    "LEFT JOIN brennock.\"JobTasks\" l ON l.\"JobID\" = j.\"ID\" "
    "LEFT JOIN brennock.\"Tasks\" t ON t.\"ID\" = l.\"TaskID\" "
    "ORDER BY translate(j.\"JobTitle\", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', "
    "'abcdefghijklmnopqrstuvwxyz') COLLATE \"C\" NULLS FIRST, j.\"ID\", l.\"ID\"";

void serverJoin(PGconn* conn, RecordingTree& tree)
{
    tree.clearNodes();
    tree.addNode(QString(), QStringLiteral("JOBS"), QStringLiteral("JOB DATA"), std::nullopt);
    // Sends the query and collects the whole result in one round trip, with the values as text. A
    // failed query has no rows and leaves the root alone in the tree.
    PGresult* res = PQexec(conn, kServerJoin);
    int64_t lastJob = -1;
    QString jobKey;
    const auto text = [res](int row, int i) {
        return QString::fromUtf8(PQgetvalue(res, row, i), PQgetlength(res, row, i));
    };
    for (int row = 0; row < PQntuples(res); ++row) {
        // libpq returns an empty string for NULL, which atoll would turn into 0, so NULL has to be
        // asked for separately.
        const auto null = [res, row](int i) { return PQgetisnull(res, row, i) != 0; };
        JoinRow r;
        r.id = std::atoll(PQgetvalue(res, row, 0));
        r.title = text(row, 1);
        if (!null(2))
            r.cli = std::atoll(PQgetvalue(res, row, 2));
        double d = 0;
        if (!null(3) && IsoToOleDate(text(row, 3), d))
            r.date = d;
        r.hasTask = !null(4);
        r.name = text(row, 4);
        if (!null(5))
            r.lc = std::atoi(PQgetvalue(res, row, 5));
        if (!null(6))
            r.avg = std::strtof(PQgetvalue(res, row, 6), nullptr);
        if (!null(7))
            r.max = std::strtof(PQgetvalue(res, row, 7), nullptr);
        if (!null(8))
            r.freq = std::atoll(PQgetvalue(res, row, 8));
        addJoinRow(tree, r, lastJob, jobKey);
    }
    // The pointers from PQgetvalue belong to the result and end here; the row's texts were copied
    // into QStrings.
    PQclear(res);
}

void BM_AllJobsHandWrittenJoin(benchmark::State& state)
{
    const std::unique_ptr<CDatabase> database = openGenerated(state, true);
    if (!database)
        return;
    const Engine engine = Engine(state.range(0));
    // viaQueries holds the program's own listing, the reference that the JOIN's tree is checked
    // against.
    RecordingTree tree, viaQueries;
    CJob job;
    JobStore(*database->db()).RetrieveJobs(job, viaQueries);

    // The handles of the engine not in use stay null, which the closing calls at the end accept.
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    PGconn* conn = nullptr;
    if (engine == File) {
        bench::check(sqlite3_open_v2(generated(File, true).toUtf8().constData(), &db,
                                     SQLITE_OPEN_READONLY, nullptr),
                     db);
        // The same page cache as the program's own connection.
        bench::check(sqlite3_exec(db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr), db);
        // Prepared once, outside the timing, whereas serverJoin sends its SQL text anew on each
        // run.
        bench::check(sqlite3_prepare_v2(db, kFileJoin, -1, &stmt, nullptr), db);
    } else {
        conn = PQconnectdb(generated(Server, true).toUtf8().constData());
        // Dates must arrive in ISO form for IsoToOleDate, and floats with enough digits for strtof
        // to give back the stored value; otherwise the node texts could differ from the stored
        // queries'.
        PQclear(PQexec(conn, "SET datestyle = 'ISO, YMD'; SET extra_float_digits = 3"));
    }
    const auto run = [&] { engine == File ? fileJoin(db, stmt, tree) : serverJoin(conn, tree); };

    // The two trees must be the same, or the comparison means nothing.
    run();
    // No return is needed: after SkipWithError the loop below runs no iterations, and the handles
    // are still closed at the end.
    if (tree.nodes != viaQueries.nodes)
        state.SkipWithError("the JOIN and the stored queries built different trees");
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(tree.nodes.data());
    }
    state.counters["nodes"] = double(tree.nodes.size());
    // Written out rather than measured: these raw connections bypass the roundTrips() counter, and
    // serverJoin makes one PQexec a run.
    state.counters["round_trips"] = engine == File ? 0 : 1;
    // The statement goes before its connection, since sqlite3_close refuses to close while one is
    // still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    PQfinish(conn);
}
BENCHMARK(BM_AllJobsHandWrittenJoin)->ArgName("engine")->Arg(File)->Arg(Server)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RetrieveAllTasks(benchmark::State& state)
{
    const std::unique_ptr<CDatabase> database = openGenerated(state, true);
    if (!database)
        return;
    JobStore store(*database->db());
    CJob job;
    // Counts the items without storing them, so the target adds next to nothing to the time.
    class Counter : public TaskListTarget {
    public:
        void clearItems() override { n = 0; }
        void addItem(const QString&, int32_t) override { ++n; }
        int n = 0;
    } list;
    for (auto _ : state) {
        // Starts the count again, so that "items" is the size of one list and not the sum over the
        // iterations.
        list.clearItems();
        store.RetrieveAllTasks(job, list);
    }
    state.counters["items"] = list.n;
}
BENCHMARK(BM_RetrieveAllTasks)->ArgName("engine")->Arg(File)->Arg(Server)->Unit(benchmark::kMillisecond)->UseRealTime();

// One save of a full job (24 tasks, the most the grid holds), committed: the
// time the user waits after File > Save; to a file on disk, and to the
// server on this machine.
void BM_SaveJob24Tasks(benchmark::State& state)
{
    const Engine engine = Engine(state.range(0));
    state.SetLabel(kEngineNames[engine]);
    if (engine == Server && !serverAvailable()) {
        state.SkipWithError("no PostgreSQL server: run inside pg_virtualenv -t (scripts/bench.sh does)");
        return;
    }
    QTemporaryDir dir;
    QString name;
    if (engine == File) {
        name = dir.filePath(QStringLiteral("save.bjd"));
    } else {
        name = freshServerDatabase(QStringLiteral("bench_save"));
    }
    // An empty database made anew for each call, not one from generated(), because saving changes
    // it.
    CreateJobDatabase(name);
    CDatabase database;
    database.setdbName(name);
    JobStore store(*database.db());
    CJob job;
    bench::FillFullJob(job, QStringLiteral("Full job"));
    // No save comes before this, so any extra trips of the first one are spread over the
    // iterations.
    const long before = database.db()->roundTrips();
    for (auto _ : state)
        store.SaveJob(job, Currency::fromCount(23500));
    state.counters["round_trips"] =
        double(database.db()->roundTrips() - before) / double(state.iterations());
}
BENCHMARK(BM_SaveJob24Tasks)->ArgName("engine")->Arg(File)->Arg(Server)->Unit(benchmark::kMillisecond)->UseRealTime();

// The job of 24 tasks with its notes and photos; `saving` times the save,
// else the opening of the job whole, its photos included.
void savedWithPhotos(benchmark::State& state, bool saving)
{
    const Engine engine = Engine(state.range(0));
    state.SetLabel(kEngineNames[engine]);
    if (engine == Server && !serverAvailable()) {
        state.SkipWithError("no PostgreSQL server: run inside pg_virtualenv -t (scripts/bench.sh does)");
        return;
    }
    QTemporaryDir dir;
    const QString name = engine == File ? dir.filePath(QStringLiteral("photos.bjd"))
                                        : freshServerDatabase(QStringLiteral("bench_photos"));
    CreateJobDatabase(name);
    CDatabase database;
    database.setdbName(name);
    JobStore store(*database.db());
    CJob job;
    bench::FillFullJob(job, QStringLiteral("Full job"));
    job.setFindings(QStringLiteral("Raise the pallet to knuckle height; rotate the sack task."));
    QList<TaskPhoto> photos;
    for (int i = 0; i < CTask::MaxPhotos; ++i) {
        // 409,600 bytes a photo, so six of them come to 2,457,600 bytes.
        QByteArray bytes(400 * 1024, '\0');
        // Uneven bytes, because PostgreSQL can compress large values and zeros would shrink to
        // almost nothing. b * 131 alone would repeat every 256 bytes; b >> 7 changes the pattern
        // along the way, and i * 17 makes the photos differ: their first bytes are 0, 17, 34 and
        // so on.
        for (qsizetype b = 0; b < bytes.size(); ++b)
            bytes[b] = char((b * 131 + i * 17) ^ (b >> 7));
        photos.push_back({bytes, "jpeg"});
    }
    // Tasks are numbered from 1, so the last one is TaskCount() itself.
    for (int p = 1; p <= job.TaskCount(); ++p)
        job.Tasks().item(p)->setNote(QStringLiteral("Seen on the night shift, task %1").arg(p));
    job.Tasks().item(1)->setPhotos(photos);
    // Saved once before the count starts: ReadJob needs the id, and the timed saves are then not
    // the session's first.
    const int32_t id = store.SaveJob(job, Currency::fromCount(23500));
    const long before = database.db()->roundTrips();
    for (auto _ : state) {
        if (saving)
            store.SaveJob(job, Currency::fromCount(23500));
        else
            benchmark::DoNotOptimize(store.ReadJob(id, JobParts::Everything));
    }
    state.counters["round_trips"] =
        double(database.db()->roundTrips() - before) / double(state.iterations());
}

void BM_SaveJobWithPhotos(benchmark::State& state)
{
    savedWithPhotos(state, true);
}
BENCHMARK(BM_SaveJobWithPhotos)->ArgName("engine")->Arg(File)->Arg(Server)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenJobWithPhotos(benchmark::State& state)
{
    savedWithPhotos(state, false);
}
BENCHMARK(BM_OpenJobWithPhotos)->ArgName("engine")->Arg(File)->Arg(Server)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The engine is part of a benchmark's name, as in BM_AllJobs/engine:0, so
// --benchmark_filter=engine:0 runs the file's benchmarks alone.
BENCHMARK_MAIN();
