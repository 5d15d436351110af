#pragma once

#include <QString>

class CJob;
class CTask;
class JobGrid;

// "Add Task to Job" for a task that comes from a file or a job database
// rather than from the worksheet: the task is calculated first (the worksheet
// cannot add a task whose figures overflow), then added to the job under its
// name and written as the next row of the job grid, and the job is given a
// fresh current task. The job and its grid stay in step: a task that does not
// get its row is taken out of the job again.
//
struct AddedToJob {
    bool added = false;
    // Why the task was left out, in words for the user; empty when CJob::AddTask
    // refused it (a name already in the job), which has told the message sink.
    QString why;
};

AddedToJob AddTaskToJob(CJob& job, JobGrid& grdJob, const CTask& task);
