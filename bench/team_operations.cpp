// What an analyst waits for in the window on a job database, on a server
// through a link of a set delay each way or on a file: View > All Jobs to
// its first screen, the next page as the view is scrolled, a keystroke in
// the find box, a click on a column's heading, saving a job of 24 tasks and
// opening one (Open in Worksheet). bench_team_database.sh runs it at each
// delay and size.
//
//   team_operations URI|FILE.bjd DELAY_MS [RUNS]
//
// On a server the program reaches it through a relay of its own
// (tcp_relay.h) that adds DELAY_MS each way; URI names the server directly
// (host and port, or a Unix socket folder), and the relay listens on
// 127.0.0.1. A file is opened as it is (DELAY_MS is then 0). Each line of
// standard output is one operation:
//
//   OPERATION <TAB> median seconds <TAB> round trips (the relay's turns) <TAB>
//   round trips (the connection's own count) <TAB> notes
//
// The All Jobs view is read as the window reads it (JobCommands::ReadAllJobs
// where the catalogue has the listing queries, and ShowAllJobs): the store
// is asked whether it has them, the view is put on its pages, the first
// pages are read, whether the user may delete jobs is asked, and the view is
// laid out and painted with the bands of the jobs in sight. The
// first time is timed apart: it is what a session that has not listed the
// jobs yet waits (on a server the listing queries are prepared then). The
// window's memory growth is that first time's, the pane shown but empty
// before it.
//
// The jobs it saves are deleted again at the end.

#include "all_jobs_pane.h"
#include "database.h"
#include "error.h"
#include "generated_jobs.h"
#include "job.h"
#include "job_pages_model.h"
#include "job_store.h"
#include "job_tree_model.h"
#include "server_name.h"
#include "tcp_relay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kSavedTitle = QStringLiteral("Bench save of 24 tasks");

struct Measured {
    double seconds = 0;  // the median
    double slowest = 0;
    double turns = 0;    // of the last run: a session's first run may prepare its statements
    double counted = 0;
    double firstTurns = 0;
    std::vector<double> times;  // in the order run
};

// What a run is measured by: the relay's turns where there is one, and the
// connection's own count.
class Meter {
public:
    Meter(const CDatabase& database, TcpRelay* relay) : m_database(database), m_relay(relay) {}

    Measured measure(int runs, const std::function<void(int run)>& operation) const
    {
        Measured m;
        long turns = 0, counted = 0;
        for (int i = 0; i < runs; ++i) {
            turns = counted = 0;
            if (m_relay)
                m_relay->resetCounts();
            const long before = m_database.db()->roundTrips();
            QElapsedTimer timer;
            timer.start();
            operation(i);
            m.times.push_back(double(timer.nsecsElapsed()) / 1e9);
            if (m_relay)
                turns = m_relay->counts().turns;
            counted = m_database.db()->roundTrips() - before;
            if (i == 0)
                m.firstTurns = double(m_relay ? turns : counted);
        }
        std::vector<double> sorted = m.times;
        std::sort(sorted.begin(), sorted.end());
        m.seconds = sorted[sorted.size() / 2];
        m.slowest = sorted.back();
        m.turns = double(turns);
        m.counted = double(counted);
        return m;
    }

private:
    const CDatabase& m_database;
    TcpRelay* m_relay;
};

void report(const char* operation, const Measured& m, QString notes = QString())
{
    if (m.times.size() > 1 && m.firstTurns != (m.turns ? m.turns : m.counted))
        notes += QStringLiteral("; the first run %1 round trips").arg(m.firstTurns);
    std::printf("%s\t%.3f\t%.0f\t%.0f\t%s\n", operation, m.seconds, m.turns, m.counted, qPrintable(notes));
    std::fflush(stdout);
}

// Lets the window do what it does at the next turns of the event loop
// (laying the view out, judging the jobs in sight), and paints it.
void settle(AllJobsPane& pane)
{
    QCoreApplication::processEvents();
    pane.repaint();
    QCoreApplication::processEvents();
}

QString seconds(const std::vector<double>& times)
{
    QStringList texts;
    for (const double t : times)
        texts << QString::number(t, 'f', 3);
    return texts.join(QLatin1Char(' '));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: team_operations URI|FILE.bjd DELAY_MS [RUNS]\n");
        return 2;
    }
    const bool onServer = IsServerName(args[1]);
    const double delayMs = args[2].toDouble();
    const int runs = std::max(1, args.value(3, QStringLiteral("5")).toInt());
    try {
        std::unique_ptr<TcpRelay> relay;
        QString name = args[1];
        if (onServer) {
            const ServerFields server = SplitServerUri(args[1]);
            relay = std::make_unique<TcpRelay>(
                server.host.isEmpty() ? std::string("/var/run/postgresql") : server.host.toStdString(),
                server.port.isEmpty() ? 5432 : server.port.toInt(),
                std::chrono::microseconds(static_cast<long long>(delayMs * 1000)));
            name = QString::fromStdString(relay->uri(server.database.toStdString(), server.user.toStdString()));
        }
        auto database = std::make_unique<CDatabase>();
        database->setdbName(name);
        const Meter meter(*database, relay.get());
        JobStore store(*database->db());

        // View > All Jobs as the window reads it, to its first screen.
        auto pane = std::make_unique<AllJobsPane>();
        pane->resize(1000, 700);
        pane->pagesModel->setSource([&] { return JobStore(*database->db()); });
        pane->show();
        settle(*pane);
        bool paged = false;
        const auto showAllJobs = [&](int) {
            JobStore s(*database->db());
            paged = s.HasJobPages();
            if (paged) {
                pane->showPages();
                pane->pagesModel->reload(JobPagesModel::PageRows);
            } else {
                CJob job;
                s.RetrieveJobs(job, *pane);
                pane->nodesComplete();
            }
            // As the window does before it shows the view: whether the user
            // may delete jobs here, for the context menu.
            pane->setDeleteUnavailable(JobStore(*database->db()).DeleteUnavailable());
            settle(*pane);
        };
        const double before = bench::residentMB();
        const Measured first = meter.measure(1, showAllJobs);
        const double grown = bench::residentMB() - before;
        const int jobs = pane->jobCount();
        report("all_jobs_first", first,
               QStringLiteral("%1 jobs%2; the window grew by %3 MB")
                   .arg(jobs)
                   .arg(paged ? QString() : QStringLiteral(", listed whole (no listing queries)"))
                   .arg(grown, 0, 'f', 1));
        const Measured again = meter.measure(std::max(runs, 8), showAllJobs);
        report("all_jobs", again, QStringLiteral("read again, as F5 does: %1 s").arg(seconds(again.times)));

        // Scrolling down: the next page, from the view asking for rows near
        // the end of those held to the rows on screen.
        if (paged) {
            constexpr int pages = 20;
            const double beforeScroll = bench::residentMB();
            const Measured next = meter.measure(pages, [&](int) {
                const int held = pane->pagesModel->heldJobCount();
                pane->tvwJobs->scrollToBottom();
                for (int turn = 0; turn < 1000 && pane->pagesModel->heldJobCount() == held
                                   && pane->pagesModel->hasMore();
                     ++turn)
                    settle(*pane);
            });
            report("next_page", next,
                   QStringLiteral("%1 jobs held after %2 pages; the window grew by %3 MB more")
                       .arg(pane->pagesModel->heldJobCount())
                       .arg(pages)
                       .arg(bench::residentMB() - beforeScroll, 0, 'f', 1));
            showAllJobs(0);
        }

        // One keystroke in the find box. First texts that match nothing, so
        // that every job is searched; then a title typed a letter at a time,
        // whose first letters match every job (the count of what is found is
        // the most work then).
        const QString nothing[] = {QStringLiteral("zq 9x"), QStringLiteral("xq 8z")};
        const Measured find = meter.measure(std::max(runs, 6), [&](int run) {
            pane->txtFindJobs->setText(nothing[run % 2]);
            settle(*pane);
        });
        report("find_keystroke", find,
               QStringLiteral("a text found nowhere; %1 of %2 shown; slowest %3 s")
                   .arg(pane->shownJobCount())
                   .arg(pane->jobCount())
                   .arg(find.slowest, 0, 'f', 3));
        pane->txtFindJobs->clear();
        settle(*pane);
        const QString typed = QStringLiteral("Job 4711");
        const Measured typing = meter.measure(int(typed.size()), [&](int run) {
            pane->txtFindJobs->setText(typed.left(run + 1));
            settle(*pane);
        });
        report("find_typing", typing,
               QStringLiteral("\"%1\" a letter at a time: %2 s; %3 shown at the end; slowest %4 s")
                   .arg(typed, seconds(typing.times))
                   .arg(pane->shownJobCount())
                   .arg(typing.slowest, 0, 'f', 3));
        const Measured cleared = meter.measure(1, [&](int) {
            pane->txtFindJobs->clear();
            settle(*pane);
        });
        report("find_cleared", cleared, QStringLiteral("the find box emptied: every job again"));

        // A click on a heading: the jobs by their CLI (and back by title,
        // untimed).
        const Measured sorted = meter.measure(std::min(runs, 3), [&](int run) {
            pane->tvwJobs->header()->setSortIndicator(JobTreeModel::ColCLI,
                                                       run % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
            settle(*pane);
        });
        report("sort_by_column", sorted,
               QStringLiteral("a click on the CLI heading: %1 s").arg(seconds(sorted.times)));
        pane->tvwJobs->header()->setSortIndicator(JobTreeModel::ColJob, Qt::AscendingOrder);
        settle(*pane);
        pane.reset();

        // File > Save of a job of 24 tasks.
        CJob full;
        bench::FillFullJob(full, kSavedTitle);
        std::vector<int32_t> savedIds;
        const Measured save = meter.measure(runs, [&](int) {
            savedIds.push_back(store.SaveJob(full, Currency::fromCount(23500)));
        });
        report("save_24_tasks", save);
        const int32_t saved = full.JobID();

        // Open in Worksheet of that job: everything of it read.
        size_t tasks = 0;
        const Measured open = meter.measure(runs, [&](int) { tasks = store.ReadJob(saved).tasks.size(); });
        report("open_24_tasks", open, QStringLiteral("%1 tasks").arg(tasks));

        // The jobs saved go again, by the program's own delete (a save of
        // the same job again is a revision of it, which goes with it); the
        // newest first.
        for (auto id = savedIds.rbegin(); id != savedIds.rend(); ++id) {
            try {
                store.DeleteJob(*id);
            } catch (const BrennockError&) {
                // gone with a later revision
            }
        }
    } catch (const BrennockError& e) {
        std::fprintf(stderr, "team_operations: %s\n", qPrintable(e.description()));
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "team_operations: %s\n", e.what());
        return 2;
    }
    return 0;
}
