/*
 * Adds a task in stages, each able to refuse it: room, trial calculation, the job's own check, the
 * grid row.
 */
#include "add_task_to_job.h"

#include "error.h"
#include "job.h"
#include "job_grid.h"

AddedToJob AddTaskToJob(CJob& job, JobGrid& grdJob, const CTask& task)
{
    const int room = JobGrid::Rows - 1;
    if (job.TaskCount() >= room)
        return {false, QStringLiteral("a job holds at most %1 tasks").arg(room)};
    try {
        // The results are dropped: the calls only show whether the figures throw, before the job
        // is touched.
        task.FILI();
        task.STLI();
    } catch (const BrennockError& e) {
        return {false, QStringLiteral("the calculation failed (") + e.description()
                           + QStringLiteral("); check the figures")};
    }
    job.Task() = task;
    // AddTask signals refusal through this flag, so a leftover true would look like one.
    job.bIsError = false;
    job.AddTask();
    if (job.bIsError) {
        job.bIsError = false;
        job.Reset();
        return {false, QString()};
    }
    AddedToJob outcome{true, QString()};
    try {
        grdJob.AddToGrid(job);
    } catch (const BrennockError& e) {
        // Without its row the task would make "Calculate Job" fail.
        outcome = {false, e.description()};
        job.RemoveTaskFromCollection(task.Name());
        // The count has already dropped: when a fifth task fails, it is 4 again and row 5 goes.
        grdJob.DeleteRow(job.TaskCount() + 1);
    }
    job.Reset();
    return outcome;
}
