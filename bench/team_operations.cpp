// What an analyst waits for in the window on a team database, through a link
// of a set delay each way: the All Jobs view from the menu to the tree on
// screen, a keystroke in its find box, saving a job of 24 tasks and opening
// one (Open in Worksheet). bench_team_database.sh runs it at each delay.
//
//   team_operations URI DELAY_MS [RUNS]
//
// The program reaches the server through a relay of its own (tcp_relay.h)
// that adds DELAY_MS each way; URI names the server directly (host and
// port, or a Unix socket folder), and the relay listens on 127.0.0.1.
// Each line of standard output is one operation:
//
//   OPERATION <TAB> median seconds <TAB> round trips (the relay's turns) <TAB>
//   round trips (the connection's own count) <TAB> notes
//
// The jobs it saves are deleted again at the end.

#include "all_jobs_pane.h"
#include "database.h"
#include "error.h"
#include "generated_jobs.h"
#include "job.h"
#include "job_store.h"
#include "job_tree_model.h"
#include "pg_connection.h"
#include "server_name.h"
#include "tcp_relay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString kSavedTitle = QStringLiteral("Bench save of 24 tasks");

struct Measured {
    double seconds = 0;
    double turns = 0;
    double counted = 0;
};

// The median of `runs` runs of `operation`, with the round trips of one run.
Measured measure(const CDatabase& database, int runs, TcpRelay& relay,
                 const std::function<void()>& operation)
{
    std::vector<double> times;
    long turns = 0, counted = 0;
    for (int i = 0; i < runs; ++i) {
        relay.resetCounts();
        const long before = database.db()->roundTrips();
        QElapsedTimer timer;
        timer.start();
        operation();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
        turns += relay.counts().turns;
        counted += database.db()->roundTrips() - before;
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], double(turns) / runs, double(counted) / runs};
}

void report(const char* operation, const Measured& m, const QString& notes = QString())
{
    std::printf("%s\t%.3f\t%.0f\t%.0f\t%s\n", operation, m.seconds, m.turns, m.counted,
                qPrintable(notes));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: team_operations URI DELAY_MS [RUNS]\n");
        return 2;
    }
    const ServerFields server = SplitServerUri(args[1]);
    const double delayMs = args[2].toDouble();
    const int runs = std::max(1, args.value(3, QStringLiteral("5")).toInt());
    try {
        TcpRelay relay(server.host.isEmpty() ? std::string("/var/run/postgresql") : server.host.toStdString(),
                       server.port.isEmpty() ? 5432 : server.port.toInt(),
                       std::chrono::microseconds(static_cast<long long>(delayMs * 1000)));
        const QString uri = QString::fromStdString(relay.uri(server.database.toStdString(),
                                                             server.user.toStdString()));
        auto database = std::make_unique<CDatabase>();
        database->setdbName(uri);
        JobStore store(*database->db());

        // All Jobs, from the menu to the tree on screen, and what the window
        // grows by for it (the first run; later ones reuse the memory).
        double grown = 0;
        int jobs = 0;
        auto pane = std::make_unique<AllJobsPane>();
        pane->resize(1000, 700);
        pane->show();
        const Measured allJobs = measure(*database, std::min(runs, 3), relay, [&] {
            const double before = bench::residentMB();
            CJob job;
            store.RetrieveJobs(job, *pane);
            pane->nodesComplete();
            pane->repaint();
            QCoreApplication::processEvents();
            jobs = pane->model()->jobCount();
            if (grown == 0)
                grown = bench::residentMB() - before;
        });
        report("all_jobs", allJobs,
               QStringLiteral("%1 jobs; the window grew by %2 MB").arg(jobs).arg(grown, 0, 'f', 0));

        // One keystroke in the find box: texts that match nearly nothing, so
        // that every job is searched (as bench_ui does at 10,000 jobs).
        const QString texts[] = {QStringLiteral("task 99999-4"), QStringLiteral("Task 99998-3")};
        int typed = 0;
        const Measured find = measure(*database, std::max(runs, 10), relay, [&] {
            pane->txtFindJobs->setText(texts[typed++ % 2]);
            pane->repaint();
            QCoreApplication::processEvents();
        });
        report("find_keystroke", find, QStringLiteral("%1 jobs").arg(pane->model()->jobCount()));
        pane.reset();

        // File > Save of a job of 24 tasks.
        CJob full;
        bench::FillFullJob(full, kSavedTitle);
        const Measured save = measure(*database, runs, relay, [&] { store.SaveJob(full, Currency::fromCount(23500)); });
        report("save_24_tasks", save);
        const int32_t saved = full.JobID();

        // Open in Worksheet of that job: everything of it read.
        size_t tasks = 0;
        const Measured open = measure(*database, runs, relay, [&] {
            tasks = store.ReadJob(saved).tasks.size();
        });
        report("open_24_tasks", open, QStringLiteral("%1 tasks").arg(tasks));

        database.reset();
        PgConnection::open(args[1])->execTrusted(
            QStringLiteral("WITH j AS (DELETE FROM \"Jobs\" WHERE \"JobTitle\" = '%1' RETURNING \"ID\"), "
                           "l AS (DELETE FROM \"JobTasks\" WHERE \"JobID\" IN (SELECT \"ID\" FROM j) "
                           "RETURNING \"TaskID\") "
                           "DELETE FROM \"Tasks\" WHERE \"ID\" IN (SELECT \"TaskID\" FROM l)")
                .arg(kSavedTitle));
    } catch (const BrennockError& e) {
        std::fprintf(stderr, "team_operations: %s\n", qPrintable(e.description()));
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "team_operations: %s\n", e.what());
        return 2;
    }
    return 0;
}
