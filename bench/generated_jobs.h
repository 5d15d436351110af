#pragma once

// Job databases filled for the benchmarks: `jobs` jobs of `tasksPerJob` tasks
// each, written straight into a new file with SQLite (the program's own
// saving would take minutes for a hundred thousand jobs). Titles repeat, as
// they do when a job is saved twice; weights, frequencies and both load
// constants vary.

#include "error.h"
#include "job.h"
#include "job_database.h"
#include "ole_date.h"
#include "pg_connection.h"
#include "stored_query.h"

#include <QDate>
#include <QString>

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    return {QStringLiteral("Task %1-%2").arg(j).arg(t).toUtf8(),
            double(float(10 + t * 2.5f + j % 7 * 0.1f)), double(float(20 + t * 3.25f)),
            2500LL * (1 + (j + t) % 60), (j + t) % 2 ? 51 : 23};
}
inline QByteArray generatedTitle(int j, int jobs)
{
    return QStringLiteral("Job %1").arg((j * 7919) % (jobs / 2 > 0 ? jobs / 2 : 1)).toUtf8();
}
inline QByteArray generatedDate(int j)
{
    return OleDateToIso(DateToOle(QDate(2020, 1, 1)) + j % 2000).toUtf8();
}
inline long long generatedCli(int j)
{
    return 10000 + j * 37 % 30000;
}

inline void GenerateJobDatabase(const QString& path, int jobs, int tasksPerJob)
{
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
    for (int j = 0; j < jobs; ++j) {
        const QByteArray title = generatedTitle(j, jobs);
        const QByteArray date = generatedDate(j);
        sqlite3_bind_text(job, 1, title.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(job, 2, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(job, 3, generatedCli(j));
        check(sqlite3_step(job), db);
        sqlite3_reset(job);
        const sqlite3_int64 jobID = sqlite3_last_insert_rowid(db);
        for (int t = 0; t < tasksPerJob; ++t) {
            const GeneratedTask g = generatedTask(j, t);
            sqlite3_bind_text(task, 1, g.name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(task, 2, g.avgWgt);
            sqlite3_bind_int64(task, 3, g.freq);
            sqlite3_bind_int(task, 4, g.lc);
            sqlite3_bind_double(task, 5, g.maxWgt);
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
}

inline QString floatText(double value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    return QString::fromLatin1(buffer, int(end - buffer));
}

// The same jobs in a new job database on a server, written in batches of
// rows (the program's own saving would take a round trip per record).
inline void GenerateServerJobDatabase(const QString& uri, int jobs, int tasksPerJob)
{
    CreateJobDatabase(uri);
    std::shared_ptr<PgConnection> c = PgConnection::open(uri);
    c->beginTransaction();
    constexpr int batch = 1000;
    for (int first = 0; first < jobs; first += batch) {
        QStringList jobRows, taskRows, linkRows;
        for (int j = first; j < std::min(jobs, first + batch); ++j) {
            jobRows << QStringLiteral("(%1, '%2', 'Generated', 'Bench', '%3', 'Dock', %4)")
                           .arg(j + 1)
                           .arg(QString::fromUtf8(generatedTitle(j, jobs)))
                           .arg(QString::fromUtf8(generatedDate(j)))
                           .arg(generatedCli(j));
            for (int t = 0; t < tasksPerJob; ++t) {
                const GeneratedTask g = generatedTask(j, t);
                const int id = j * tasksPerJob + t + 1;
                taskRows << QStringLiteral("(%1, '%2', 0, 30, %3, 'Fair', -1, 1, %4, 12, 10, %5, %6, 50, 30)")
                                .arg(id)
                                .arg(QString::fromUtf8(g.name))
                                .arg(floatText(g.avgWgt))
                                .arg(g.freq)
                                .arg(g.lc)
                                .arg(floatText(g.maxWgt));
                linkRows << QStringLiteral("(%1, %2, %1)").arg(id).arg(j + 1);
            }
        }
        c->execTrusted(QStringLiteral("INSERT INTO \"Jobs\" (\"ID\", \"JobTitle\", \"JobDescription\", "
                                      "\"Analyst\", \"AnalysisDate\", \"Department\", \"CLI\") VALUES ")
                       + jobRows.join(QLatin1Char(',')));
        if (!taskRows.isEmpty()) {
            c->execTrusted(QStringLiteral("INSERT INTO \"Tasks\" (\"ID\", \"Taskname\", \"AngleDest\", "
                                          "\"AngleOrigin\", \"AvgWgt\", \"Coupling\", \"DestControl\", "
                                          "\"Duration\", \"Freq\", \"HorizDest\", \"HorizOrigin\", \"LC\", "
                                          "\"MaxWgt\", \"VertDest\", \"VertOrigin\") VALUES ")
                           + taskRows.join(QLatin1Char(',')));
            c->execTrusted(QStringLiteral("INSERT INTO \"JobTasks\" (\"ID\", \"JobID\", \"TaskID\") VALUES ")
                           + linkRows.join(QLatin1Char(',')));
        }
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
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0)
            kb = std::atof(line + n);
    std::fclose(f);
    return kb / 1024.0;
}

}  // namespace bench
