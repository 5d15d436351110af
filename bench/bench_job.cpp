// Calculate Job on a full grid: 24 tasks, so 24 reads of FMMult.dat; and the
// job guide of 24 tasks.
#include "job.h"
#include "job_grid.h"
#include "job_guide.h"
#include "message_sink.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

struct FullJob {
    CJob job;
    JobGrid grid;

    // Written in ascending STLI so that the first sort turns the rows round.
    FullJob()
    {
        for (int i = 1; i <= CJob::MaxTasks; ++i) {
            const QString name = QStringLiteral("Task %1").arg(i);
            job.Task().setName(name);
            job.AddTask();
            job.Reset();
            grid.setText(i, JobGrid::ColName, name);
            grid.setText(i, JobGrid::ColFILI, QString::number(0.3 + 0.01 * i, 'f', 2));
            grid.setText(i, JobGrid::ColSTLI, QString::number(0.2 + 0.05 * i, 'f', 2));
            grid.setText(i, JobGrid::ColFreq, QStringLiteral("0.5"));
            grid.setText(i, JobGrid::ColDur, i % 3 == 0 ? QStringLiteral("8") : QStringLiteral("1.5"));
            grid.setText(i, JobGrid::ColVert, i % 2 == 0 ? QStringLiteral("40") : QStringLiteral("20"));
        }
    }
};

void BM_CalculateJob_24Tasks(benchmark::State& state)
{
    RecordingMessageSink sink;
    ScopedMessageSink guard(&sink);
    FullJob f;
    Currency curCLI;
    QString caption;
    for (auto _ : state) {
        const bool ok = CalculateJob(f.grid, f.job, curCLI, caption);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(curCLI);
    }
    if (!sink.messages.empty() || caption.isEmpty()) {
        state.SkipWithError("Calculate Job failed");
    }
}
BENCHMARK(BM_CalculateJob_24Tasks)->Unit(benchmark::kMicrosecond);

// The same from a grid whose rows still stand unsorted, with fresh working
// columns: copying the grid back is part of what is timed.
void BM_CalculateJob_24TasksUnsorted(benchmark::State& state)
{
    RecordingMessageSink sink;
    ScopedMessageSink guard(&sink);
    FullJob f;
    std::array<std::array<QString, JobGrid::Cols>, JobGrid::Rows> original;
    for (int r = 0; r < JobGrid::Rows; ++r) {
        for (int c = 0; c < JobGrid::Cols; ++c) {
            original[r][c] = f.grid.text(r, c);
        }
    }
    Currency curCLI;
    QString caption;
    for (auto _ : state) {
        for (int r = 1; r < JobGrid::Rows; ++r) {
            for (int c = 0; c < JobGrid::Cols; ++c) {
                f.grid.setText(r, c, original[r][c]);
            }
        }
        const bool ok = CalculateJob(f.grid, f.job, curCLI, caption);
        benchmark::DoNotOptimize(ok);
    }
    if (!sink.messages.empty()) {
        state.SkipWithError("Calculate Job failed");
    }
}
BENCHMARK(BM_CalculateJob_24TasksUnsorted)->Unit(benchmark::kMicrosecond);

CTask lift(int i, int16_t lc, float max, float avg, int16_t ho, int16_t hd, int16_t vo, int16_t vd,
           int16_t ao, int16_t ad, const char* coupling, bool dest)
{
    CTask t;
    t.setName(QStringLiteral("Lift %1").arg(i + 1));
    t.setLC(lc);
    t.setMaxWgt(max);
    t.setAvgWgt(avg);
    t.setHorizonOrigin(ho);
    t.setHorizonDest(hd);
    t.setVertOrigin(vo);
    t.setVertDest(vd);
    t.setAngleOrigin(ao);
    t.setAngleDest(ad);
    t.setFrequency(Currency::fromCount(2000));
    t.setDuration(8);
    t.setCoupling(QString::fromLatin1(coupling));
    t.setDestControl(dest);
    return t;
}

// A job of everyday lifts: some within their limits, some over, each with
// a change or two of its own.
std::vector<CTask> everydayJob()
{
    std::vector<CTask> tasks;
    for (int i = 0; i < CJob::MaxTasks; ++i) {
        tasks.push_back(lift(i, 51, float(20 + i % 7 * 3), float(15 + i % 5 * 2), int16_t(10 + i % 8), 12,
                             int16_t(10 + i % 6 * 8), 40, int16_t(i % 4 * 20), 30,
                             i % 3 == 0 ? "Poor" : "Good", false));
    }
    return tasks;
}

// The slowest kind: every task over 1.0 and none that a single change
// brings there, so that each task's guide searches its pairs too and every
// change it proposes is tried on the whole job.
std::vector<CTask> hardJob()
{
    std::vector<CTask> tasks;
    for (int i = 0; i < CJob::MaxTasks; ++i) {
        switch (i % 4) {
        case 0: tasks.push_back(lift(i, 23, 21, 13, 10, 17, 58, 31, 138, 29, "Fair", false)); break;
        case 1: tasks.push_back(lift(i, 51, 16, 13, 16, 15, 72, 61, 103, 121, "Poor", true)); break;
        case 2: tasks.push_back(lift(i, 23, 7, 6, 9, 8, 44, 71, 56, 136, "Fair", true)); break;
        default: tasks.push_back(lift(i, 51, 26, 16, 23, 23, 24, 58, 129, 114, "Poor", true)); break;
        }
    }
    return tasks;
}

void BM_JobGuide_24Tasks(benchmark::State& state, std::vector<CTask> (*job)())
{
    RecordingMessageSink sink;
    ScopedMessageSink guard(&sink);
    const std::vector<CTask> tasks = job();
    std::optional<JobGuide> guide;
    for (auto _ : state) {
        guide = JobGuideFor(tasks);
        benchmark::DoNotOptimize(guide);
    }
    if (!guide || guide->tableFailed || !sink.messages.empty())
        state.SkipWithError("the job guide could not be made (is FMMult.dat beside the benchmark?)");
}
BENCHMARK_CAPTURE(BM_JobGuide_24Tasks, Everyday, everydayJob)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JobGuide_24Tasks, EveryTaskHard, hardJob)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
