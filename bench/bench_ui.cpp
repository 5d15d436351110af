// The All Jobs view at team scale: a job database file of 100,000 jobs with
// 5 tasks each, from File > Open Job... to the tree on screen, and what the
// process grows by for it.

#include "all_jobs_pane.h"
#include "database.h"
#include "generated_jobs.h"
#include "job.h"
#include "job_tree_model.h"
#include "error.h"
#include "job_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kJobs = 100000;
constexpr int kTasksPerJob = 5;

QString generatedFile()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("team.bjd"));
        bench::GenerateJobDatabase(path, kJobs, kTasksPerJob);
    }
    return path;
}

// Each run: the view is made afresh, filled from the database and painted,
// as when the window first shows All Jobs.
void BM_AllJobsView100kJobs(benchmark::State& state)
{
    const QString path = generatedFile();
    CDatabase database;
    database.setdbName(path);
    double growth = 0;
    int jobs = 0, tasks = 0;
    for (auto _ : state) {
        const double before = bench::residentMB();
        {
            AllJobsPane pane;
            pane.resize(1000, 700);
            CJob job;
            JobStore(*database.db()).RetrieveJobs(job, pane);
            pane.nodesComplete();
            pane.show();
            pane.repaint();
            QCoreApplication::processEvents();
            jobs = pane.treeModel->jobCount();
            tasks = pane.treeModel->taskCount();
            growth = bench::residentMB() - before;
            state.PauseTiming();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["jobs"] = jobs;
    state.counters["tasks"] = tasks;
    state.counters["grown_MB"] = growth;
}
BENCHMARK(BM_AllJobsView100kJobs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

QString generatedFile10k()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("jobs10k.bjd"));
        bench::GenerateJobDatabase(path, 10000, kTasksPerJob);
    }
    return path;
}

// The All Jobs view of the 10,000 jobs of `database`, on screen.
void ShowJobs10k(AllJobsPane& pane, CDatabase& database)
{
    database.setdbName(generatedFile10k());
    pane.resize(1000, 700);
    CJob job;
    JobStore(*database.db()).RetrieveJobs(job, pane);
    pane.nodesComplete();
    pane.show();
    QCoreApplication::processEvents();
}

// One keystroke in the All Jobs view's find box over 10,000 jobs of 5 tasks:
// the filter run and the view laid out and painted again. Each keystroke
// gives a text that does not extend the one before, so that every job's
// title, department, analyst and task names are searched (typing on, which
// searches only the jobs shown, is quicker); the texts match nearly nothing,
// so no search stops early.
void BM_FindJobsKeystroke10k(benchmark::State& state)
{
    CDatabase database;
    AllJobsPane pane;
    ShowJobs10k(pane, database);
    const QString texts[] = {QStringLiteral("task 9999-4"), QStringLiteral("Task 9998-3")};
    int i = 0;
    for (auto _ : state) {
        pane.txtFindJobs->setText(texts[i++ % 2]);
        pane.repaint();
        QCoreApplication::processEvents();
    }
    state.counters["jobs"] = pane.treeModel->jobCount();
    state.counters["shown"] = pane.treeModel->shownJobCount();
}
BENCHMARK(BM_FindJobsKeystroke10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The markers of a screenful of jobs judged as the window judges them: each
// job in sight read whole from the file and worked out as Calculate Job does
// (10,000 jobs of 5 tasks; the jobs of the first screen), a few at each turn
// of the event loop. Each run forgets the judgements and lets the event loop
// turn until every marker in sight is back.
void BM_AllJobsMarkersOfAScreenful10k(benchmark::State& state)
{
    CDatabase database;
    AllJobsPane pane;
    ShowJobs10k(pane, database);
    pane.tvwJobs->expand(pane.treeModel->index(0, 0));
    QCoreApplication::processEvents();
    const auto source = [&database](int32_t id, Currency cli) -> std::optional<CLIRisk> {
        try {
            return StoredJobCLIRisk(JobStore(*database.db()).ReadJob(id).tasks, cli);
        } catch (const BrennockError&) {
            return std::nullopt;
        }
    };
    int judged = 0;
    for (auto _ : state) {
        pane.treeModel->setRiskSource(source);
        // A few jobs are judged at each turn of the event loop.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        pane.tvwJobs->viewport()->repaint();
        judged = 0;
        const QModelIndex root = pane.treeModel->index(0, 0);
        for (int row = 0; row < pane.treeModel->rowCount(root); ++row) {
            const auto id = JobTreeModel::nodeTag(pane.treeModel->index(row, 0, root));
            if (id && pane.treeModel->jobRisk(*id))
                ++judged;
        }
    }
    state.counters["judged"] = judged;
}
BENCHMARK(BM_AllJobsMarkersOfAScreenful10k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
