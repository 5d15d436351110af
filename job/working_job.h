#pragma once

#include "add_task_to_job.h"
#include "currency.h"
#include "job.h"
#include "job_grid.h"
#include "job_risk.h"

#include <QString>

#include <memory>

// The job being worked on, as the window and brennock-cli hold it: the job
// with its tasks, the job grid that lists them in the order they went in,
// and the job's CLI as "Calculate Job" last computed it. Tasks go in and
// come out here, so that the job and its grid stay in step and a change of
// the tasks makes the CLI stale.
class WorkingJob {
public:
    // An empty job, its grid laid out.
    WorkingJob();

    // The job; setJob replaces it (a new or an opened job) and leaves the
    // grid and the CLI to the caller.
    CJob& job() const { return *m_job; }
    void setJob(std::unique_ptr<CJob> job);

    JobGrid& grid() { return m_grid; }
    const JobGrid& grid() const { return m_grid; }

    // Puts a task from a file or a job database into the job and its grid
    // (AddTaskToJob); the CLI is forgotten when it went in.
    AddedToJob addTask(const CTask& task);
    // "Add Task to Job" of the job's current task, as the worksheet calculated
    // it: into the job under its name and onto the next grid row, the CLI
    // forgotten. False, the job as it was, when the job refuses it
    // (CJob::AddTask has said why). A row that cannot be written leaves the
    // task in the job; "Calculate Job" reports the row. The current task
    // stays: the caller gives the job a fresh one (CJob::Reset).
    bool addCurrentTask();
    // Takes the task of grid row `row` (1..24) out of the job: it becomes the
    // job's current task, its row goes, and the CLI is forgotten. Returns its
    // name; an empty row changes nothing and gives an empty name. A step that
    // fails throws BrennockError and leaves the steps before it done.
    QString takeOut(int row);

    // "Calculate Job" (CalculateJob): the grid's working columns filled, the
    // CLI computed. False, after CalculateJob's message, when the grid holds
    // figures it cannot use.
    bool calculate();
    // The CLI of the last "Calculate Job"; 0 until then and after
    // forgetCli.
    const Currency& cli() const { return m_cli; }
    // The CLI as "Calculate Job" writes it, while it is current; empty
    // otherwise.
    QString cliText() const { return m_cliCurrent ? m_cliText : QString(); }
    // Whether the CLI is what the job's tasks give now.
    bool cliCurrent() const { return m_cliCurrent; }
    // The CLI is no longer current: it is kept (what Save stores when it is
    // not calculated again), the grid's working columns are blanked.
    void markCliStale();
    // The job's tasks changed: the CLI is 0 and not current.
    void forgetCli();
    // The band of the CLI, and why when it is no measure.
    CLIRisk cliRisk() const;

private:
    std::unique_ptr<CJob> m_job;
    JobGrid m_grid;
    Currency m_cli;
    QString m_cliText;
    bool m_cliCurrent = false;
};
