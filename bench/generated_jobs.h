#pragma once

// Job databases filled for the benchmarks: `jobs` jobs of `tasksPerJob` tasks
// each, written straight into a new file with SQLite (the program's own
// saving would take minutes for a hundred thousand jobs). Titles repeat, as
// they do when a job is saved twice; weights, frequencies and both load
// constants vary.

#include "engine_metadata.h"
#include "error.h"
#include "job.h"
#include "job_database.h"
#include "ole_date.h"
#include "pg_connection.h"
#include "stored_query.h"

#include <QDate>
#include <QString>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

// A full job of 24 tasks (the most the grid holds), as the benchmarks save
// and open it.
inline void FillFullJob(CJob& job, const QString& title)
{
    job.setJobTitle(title);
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
}

// Any other result ends the process, and rows inserted since BEGIN are then never committed.
inline void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// The values of task t of job j, the same whatever the engine they go to.
struct GeneratedTask {
    QByteArray name;
    double avgWgt, maxWgt;
    long long freq;
    int lc;
};
inline GeneratedTask generatedTask(int j, int t)
{
    // For j = 8, t = 2: average 15.1, maximum 26.5, frequency 27500 and, the sum 10 being even, LC
    // 23. The maximum starts higher and grows faster with t, so it stays above the average.
    return {QStringLiteral("Task %1-%2").arg(j).arg(t).toUtf8(),
            double(float(10 + t * 2.5f + j % 7 * 0.1f)), double(float(20 + t * 3.25f)),
            2500LL * (1 + (j + t) % 60), (j + t) % 2 ? 51 : 23};
}
inline QByteArray generatedTitle(int j, int jobs)
{
    // With 10 jobs the divisor is 5, so jobs 3 and 8 both become "Job 2". A single job would make
    // it 0, hence the fallback to 1.
    return QStringLiteral("Job %1").arg((j * 7919) % (jobs / 2 > 0 ? jobs / 2 : 1)).toUtf8();
}
inline QByteArray generatedDate(int j)
{
    // The dates repeat after 2000 days: job 31 falls on 2020-02-01, job 2000 on 2020-01-01 like
    // job 0.
    return OleDateToIso(DateToOle(QDate(2020, 1, 1)) + j % 2000).toUtf8();
}
inline long long generatedCli(int j)
{
    // The product comes before the remainder: job 1000 gives 10000 + 37000 % 30000 = 17000.
    return 10000 + j * 37 % 30000;
}

// The identity of generated job j: a UUID as random-looking as the ones a
// save gives (version 4), but the same at every run.
inline QByteArray generatedIdentity(int j)
{
    const auto mix = [](uint64_t x) {
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    };
    const uint64_t hi = (mix(uint64_t(j) * 2) & ~0xf000ULL) | 0x4000ULL;
    const uint64_t lo = (mix(uint64_t(j) * 2 + 1) & ~(0xcULL << 60)) | (0x8ULL << 60);
    char text[40];
    std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx", (unsigned long long)(hi >> 32),
                  (unsigned long long)((hi >> 16) & 0xffff), (unsigned long long)(hi & 0xffff),
                  (unsigned long long)(lo >> 48), (unsigned long long)(lo & 0xffffffffffffULL));
    return QByteArray(text, 36);
}

// Written in one transaction, without the journal: a job database that is
// not all there when this fails is thrown away anyway.
inline void GenerateJobDatabase(const QString& path, int jobs, int tasksPerJob)
{
    CreateJobDatabase(path);
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF",
                       nullptr, nullptr, nullptr),
          db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *job = nullptr, *task = nullptr, *link = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO Jobs (ID, JobTitle, JobDescription, Analyst, AnalysisDate, "
                             "Department, CLI, JobUUID) VALUES (?1, ?2, 'Generated', 'Bench', ?3, 'Dock', ?4, ?5)",
                             -1, &job, nullptr),
          db);
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO Tasks (ID, Taskname, AngleDest, AngleOrigin, AvgWgt, "
                             "Coupling, DestControl, Duration, Freq, HorizDest, HorizOrigin, LC, "
                             "MaxWgt, VertDest, VertOrigin) VALUES (?6, ?1, 0, 30, ?2, 'Fair', -1, 1, "
                             "?3, 12, 10, ?4, ?5, 50, 30)",
                             -1, &task, nullptr),
          db);
    check(sqlite3_prepare_v2(db, "INSERT INTO JobTasks (ID, TaskID, JobID) VALUES (?1, ?1, ?2)", -1, &link,
                             nullptr),
          db);
    for (int j = 0; j < jobs; ++j) {
        const QByteArray title = generatedTitle(j, jobs);
        const QByteArray date = generatedDate(j);
        const QByteArray identity = generatedIdentity(j);
        sqlite3_bind_int64(job, 1, j + 1);
        sqlite3_bind_text(job, 2, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(job, 3, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(job, 4, generatedCli(j));
        sqlite3_bind_text(job, 5, identity.constData(), int(identity.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(job), db);
        sqlite3_reset(job);
        for (int t = 0; t < tasksPerJob; ++t) {
            const GeneratedTask g = generatedTask(j, t);
            const sqlite3_int64 id = sqlite3_int64(j) * tasksPerJob + t + 1;
            sqlite3_bind_text(task, 1, g.name.constData(), int(g.name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(task, 2, g.avgWgt);
            sqlite3_bind_int64(task, 3, g.freq);
            sqlite3_bind_int(task, 4, g.lc);
            sqlite3_bind_double(task, 5, g.maxWgt);
            sqlite3_bind_int64(task, 6, id);
            check(sqlite3_step(task), db);
            sqlite3_reset(task);
            sqlite3_bind_int64(link, 1, id);
            sqlite3_bind_int64(link, 2, j + 1);
            check(sqlite3_step(link), db);
            sqlite3_reset(link);
        }
    }
    sqlite3_finalize(job);
    sqlite3_finalize(task);
    sqlite3_finalize(link);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    // What the engine keeps beside the tables for the find box, as a save
    // keeps it.
    std::shared_ptr<Connection> c = Connection::open(path);
    std::vector<int32_t> ids(static_cast<size_t>(jobs));
    for (int j = 0; j < jobs; ++j)
        ids[size_t(j)] = j + 1;
    Connection::Transaction transaction(*c);
    c->engine().jobsStored(*c, ids);
    transaction.Commit();
}

inline QByteArray floatText(double value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    return QByteArray(buffer, int(end - buffer));
}

// Rows for COPY ... FROM STDIN (text format), sent a few megabytes at a time.
class CopyIn {
public:
    CopyIn(PGconn* conn, const char* statement) : m_conn(conn)
    {
        PGresult* r = PQexec(conn, statement);
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!ok)
            fail("COPY");
    }
    CopyIn& operator<<(const QByteArray& field) { m_row += field; return *this; }
    CopyIn& operator<<(const char* field) { m_row += field; return *this; }
    CopyIn& operator<<(long long number) { m_row += QByteArray::number(number); return *this; }
    void endRow()
    {
        m_row.back() = '\n';  // the tab after the last field
        m_buffer += m_row;
        m_row.clear();
        if (m_buffer.size() > (4 << 20))
            flush();
    }
    void finish()
    {
        flush();
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            fail("COPY end");
        PGresult* r = PQgetResult(m_conn);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        while ((r = PQgetResult(m_conn)))
            PQclear(r);
        if (!ok)
            fail("COPY end");
    }

private:
    void flush()
    {
        if (!m_buffer.isEmpty() && PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
            fail("COPY data");
        m_buffer.clear();
    }
    [[noreturn]] void fail(const char* what)
    {
        std::fprintf(stderr, "%s: %s\n", what, PQerrorMessage(m_conn));
        std::abort();
    }
    PGconn* m_conn;
    QByteArray m_row, m_buffer;
};

// The same jobs in a new job database on a server, written by COPY in one
// transaction (the program's own saving would take a round trip per record).
inline void GenerateServerJobDatabase(const QString& uri, int jobs, int tasksPerJob)
{
    CreateJobDatabase(uri);
    std::shared_ptr<PgConnection> c = PgConnection::open(uri);
    // A COPY of millions of rows runs longer than the program lets a
    // statement run.
    c->execTrusted(QStringLiteral("SET statement_timeout = 0; SET maintenance_work_mem = '512MB'"));
    c->beginTransaction();
    // The indexes are made again once the rows are in, which is quicker than
    // keeping them as they come (the primary keys stay).
    const QStringList indexes = c->execTrusted(QStringLiteral(
        "SELECT string_agg(indexdef, ';' || chr(10)) FROM pg_indexes AS i WHERE schemaname = 'brennock' "
        "AND tablename IN ('Jobs', 'Tasks', 'JobTasks') "
        "AND NOT EXISTS (SELECT FROM pg_constraint WHERE conname = i.indexname)"));
    c->execTrusted(QStringLiteral(
        "DO $$DECLARE i record; BEGIN FOR i IN SELECT indexname FROM pg_indexes AS x WHERE schemaname = "
        "'brennock' AND tablename IN ('Jobs', 'Tasks', 'JobTasks') AND NOT EXISTS (SELECT FROM "
        "pg_constraint WHERE conname = x.indexname) LOOP EXECUTE format('DROP INDEX brennock.%I', "
        "i.indexname); END LOOP; END$$"));
    {
        CopyIn rows(c->handle(), "COPY \"Jobs\" (\"ID\", \"JobTitle\", \"JobDescription\", \"Analyst\", "
                                 "\"AnalysisDate\", \"Department\", \"CLI\", \"JobUUID\") FROM STDIN");
        for (int j = 0; j < jobs; ++j) {
            rows << (j + 1LL) << "\t" << generatedTitle(j, jobs) << "\tGenerated\tBench\t" << generatedDate(j)
                 << "\tDock\t" << generatedCli(j) << "\t" << generatedIdentity(j) << "\t";
            rows.endRow();
        }
        rows.finish();
    }
    if (tasksPerJob > 0) {
        CopyIn rows(c->handle(), "COPY \"Tasks\" (\"ID\", \"Taskname\", \"AngleDest\", \"AngleOrigin\", "
                                 "\"AvgWgt\", \"Coupling\", \"DestControl\", \"Duration\", \"Freq\", "
                                 "\"HorizDest\", \"HorizOrigin\", \"LC\", \"MaxWgt\", \"VertDest\", "
                                 "\"VertOrigin\") FROM STDIN");
        for (int j = 0; j < jobs; ++j)
            for (int t = 0; t < tasksPerJob; ++t) {
                const GeneratedTask g = generatedTask(j, t);
                rows << (j * (long long)tasksPerJob + t + 1) << "\t" << g.name << "\t0\t30\t"
                     << floatText(g.avgWgt) << "\tFair\t-1\t1\t" << g.freq << "\t12\t10\t" << (long long)g.lc
                     << "\t" << floatText(g.maxWgt) << "\t50\t30\t";
                rows.endRow();
            }
        rows.finish();
        CopyIn links(c->handle(), "COPY \"JobTasks\" (\"ID\", \"JobID\", \"TaskID\") FROM STDIN");
        for (int j = 0; j < jobs; ++j)
            for (int t = 0; t < tasksPerJob; ++t) {
                const long long id = j * (long long)tasksPerJob + t + 1;
                links << id << "\t" << (j + 1LL) << "\t" << id << "\t";
                links.endRow();
            }
        links.finish();
    }
    // Straight through libpq: the session's own wait gives up on a server
    // silent for longer than making a trigram index of millions of rows takes.
    if (!indexes.value(0).isEmpty()) {
        PGresult* r = PQexec(c->handle(), indexes.value(0).toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "indexes: %s\n", PQerrorMessage(c->handle()));
            std::abort();
        }
        PQclear(r);
    }
    // The IDs the program gives next follow the ones written here.
    c->execTrusted(QStringLiteral(
        "SELECT setval(pg_get_serial_sequence('\"Jobs\"', 'ID'), (SELECT max(\"ID\") FROM \"Jobs\")); "
        "SELECT setval(pg_get_serial_sequence('\"Tasks\"', 'ID'), greatest(1, (SELECT max(\"ID\") FROM \"Tasks\"))); "
        "SELECT setval(pg_get_serial_sequence('\"JobTasks\"', 'ID'), greatest(1, (SELECT max(\"ID\") FROM \"JobTasks\")));"));
    c->commitTransaction();
    c->execTrusted(QStringLiteral("ANALYZE"));
}

// The resident and the peak resident memory of this process, in megabytes.
inline double residentMB(const char* field = "VmRSS:")
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kb = 0;
    const size_t n = std::strlen(field);
    // From "VmRSS: 20480 kB" atof skips the blanks, stops at the unit and gives 20480, returned as
    // 20. A field that is not found leaves 0.
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0)
            kb = std::atof(line + n);
    std::fclose(f);
    return kb / 1024.0;
}

}  // namespace bench
