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
// Gives the empty text when the task was added, otherwise why it was left
// out, in words for the user. A duplicate name is refused by CJob::AddTask,
// which has then also told the message sink.
QString AddTaskToJob(CJob& job, JobGrid& grdJob, const CTask& task);
