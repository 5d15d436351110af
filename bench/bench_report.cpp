// The job report: a job of 24 tasks, the most a job holds, laid out and
// written to PDF, as "Export PDF..." and brennock-cli report do it. The
// preview opens without a wait when this stays within 300 ms.

#include "add_task_to_job.h"
#include "job.h"
#include "job_grid.h"
#include "job_report.h"
#include "report_document.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

JobReport TwentyFourTaskReport(CJob& job, JobGrid& grid)
{
    job.setJobTitle(QStringLiteral("Despatch, pallet build"));
    job.setDepartment(QStringLiteral("Warehouse"));
    job.setAnalyst(QStringLiteral("A. Analyst"));
    for (int i = 0; i < 24; ++i) {
        CTask t;
        t.setName(QStringLiteral("Task %1: carton from the conveyor to the pallet, layer %2").arg(i + 1).arg(i % 6 + 1));
        t.setLC(51);
        t.setAvgWgt(10.0f + float(i));
        t.setMaxWgt(14.0f + float(i));
        t.setHorizonOrigin(int16_t(10 + i % 12));
        t.setHorizonDest(int16_t(12 + i % 9));
        t.setVertOrigin(int16_t(5 + (i * 7) % 60));
        t.setVertDest(int16_t(30 + i % 30));
        t.setAngleOrigin(int16_t((i * 10) % 90));
        t.setAngleDest(int16_t((i * 15) % 60));
        t.setFrequency(Currency::fromText(QStringLiteral("0.%1").arg(1 + i % 3)));
        t.setDuration(1.5f);
        t.setCoupling(i % 3 == 0 ? QStringLiteral("Good") : i % 3 == 1 ? QStringLiteral("Fair") : QStringLiteral("Poor"));
        t.setDestControl(i % 4 == 0);
        AddTaskToJob(job, grid, t);
    }
    Currency cli;
    QString caption;
    CalculateJob(grid, job, cli, caption);
    return MakeJobReport(job, grid, caption, HeaderOf(job));
}

// The whole report from the job: gathering it, the redesign guide of every
// task above 1.0, the layout, the chart and the PDF file.
void BM_ReportToPdf24Tasks(benchmark::State& state)
{
    CJob job;
    JobGrid grid;
    const QString cliCaption = TwentyFourTaskReport(job, grid).cli;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        const JobReport report = MakeJobReport(job, grid, cliCaption, HeaderOf(job));
        QString error;
        if (!WriteJobReportPdf(report, path, QPageSize::A4, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
}
BENCHMARK(BM_ReportToPdf24Tasks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
