/*
 * Gathers a job's header, findings, task copies and CLI into one JobReport. The stored working is
 * trusted only after a trial recalculation on a scratch grid reproduces it; otherwise the report
 * carries a state saying why and no working rows. The live grid is only read.
 */
#include "job_report.h"

#include "job.h"
#include "job_grid.h"
#include "message_sink.h"
#include "ole_date.h"
#include "working_job.h"

ReportHeader HeaderOf(const CJob& job)
{
    ReportHeader h;
    h.department = job.Department();
    h.jobTitle = job.JobTitle();
    h.analyst = job.Analyst();
    if (job.HasAnalysisDate())
        h.analysisDate = ReportDate(job.AnalysisDate());
    h.jobDescription = job.JobDescription();
    return h;
}

QString ReportDate(double oleDate)
{
    return OleDateToText(oleDate);
}

QString WeightUnit(const CTask& task)
{
    return task.LC() == 23 ? QStringLiteral("kg") : QStringLiteral("lb");
}

namespace {

// Runs "Calculate Job" on a copy of the task rows; true when it gives the
// grid's own texts and caption.
bool WorkingIsCurrent(const CJob& job, const JobGrid& grdJob, const QString& cliCaption,
                      bool& failed)
{
    // Only the columns up to ColVert are copied, so the working columns compared below come from
    // this run and not from the old grid.
    const int n = job.TaskCount();
    JobGrid copy;
    for (int r = 1; r <= n; ++r) {
        for (int c = JobGrid::ColName; c <= JobGrid::ColVert; ++c)
            copy.setText(r, c, grdJob.text(r, c));
    }
    // The guard must be in place before CalculateJob, whose messages would otherwise reach the
    // user while a report is being made.
    RecordingMessageSink quiet;
    ScopedMessageSink guard(&quiet);
    Currency cli;
    QString caption;
    if (!CalculateJob(copy, job, cli, caption)) {
        // Set only here, so a false return with failed untouched means the figures calculate but
        // differ.
        failed = true;
        return false;
    }
    if (caption != cliCaption)
        return false;
    for (int r = 1; r <= n; ++r) {
        for (int c = JobGrid::ColName; c <= JobGrid::ColSubCLI; ++c) {
            if (copy.text(r, c) != grdJob.text(r, c))
                return false;
        }
    }
    return true;
}

}  // namespace

JobReport MakeJobReport(const WorkingJob& work, ReportHeader header)
{
    // cliText() is empty once the CLI is stale, so a job changed since its last calculation comes
    // out as NotCalculated here, not Changed.
    return MakeJobReport(work.job(), work.grid(), work.cliText(), std::move(header));
}

JobReport MakeJobReport(const CJob& job, const JobGrid& grdJob, const QString& cliCaption,
                        ReportHeader header)
{
    JobReport report;
    report.header = std::move(header);
    report.findings = job.findings();
    const TaskCollection& tasks = job.Tasks();
    for (int i = 1; i <= tasks.count(); ++i)
        report.tasks.push_back(*tasks.item(i));

    report.cli = cliCaption.trimmed();
    if (report.cli.isEmpty() || report.tasks.empty()) {
        report.cliState = CliState::NotCalculated;
        return report;
    }
    bool failed = false;
    if (!WorkingIsCurrent(job, grdJob, report.cli, failed)) {
        report.cliState = failed ? CliState::Failed : CliState::Changed;
        return report;
    }
    report.cliState = CliState::Current;
    for (int r = 1; r <= job.TaskCount(); ++r) {
        std::array<QString, 9> row;
        // Subtracting ColName makes the task name element 0 of the row.
        for (int c = JobGrid::ColName; c <= JobGrid::ColSubCLI; ++c)
            row[static_cast<size_t>(c - JobGrid::ColName)] = grdJob.text(r, c);
        report.working.push_back(row);
    }
    return report;
}
