// Calculate Job on a full grid: 24 tasks, so 24 reads of FMMult.dat.
#include "job.h"
#include "job_grid.h"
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

}  // namespace

BENCHMARK_MAIN();
