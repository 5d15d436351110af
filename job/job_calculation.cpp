/*
 * Puts the tasks through a private job and grid, with messages sent to a local sink, so a result
 * can be had without touching any open job.
 */
#include "job_calculation.h"

#include "add_task_to_job.h"
#include "job.h"
#include "job_grid.h"
#include "message_sink.h"

std::optional<JobCalculation> CalculateAsJob(const std::vector<CTask>& tasks)
{
    RecordingMessageSink quiet;
    ScopedMessageSink guard(&quiet);
    CJob job;
    JobGrid grid;
    for (const CTask& task : tasks) {
        if (!AddTaskToJob(job, grid, task).added)
            return std::nullopt;
    }
    JobCalculation calculated;
    if (!CalculateJob(grid, job, calculated.cli, calculated.cliText))
        return std::nullopt;
    calculated.working = WorkingRows(grid, job.TaskCount());
    // Reached only when no step failed, so messages recorded here did not stop the calculation.
    calculated.tableFailed = !quiet.messages.empty();
    return calculated;
}

CLIRisk RiskOf(const JobCalculation& job, const std::vector<CTask>& tasks)
{
    return CLIBandAndReason(job.working, tasks, job.cli);
}
