#include "working_job.h"

#include "error.h"

WorkingJob::WorkingJob() : m_job(std::make_unique<CJob>()) {}

void WorkingJob::setJob(std::unique_ptr<CJob> job)
{
    if (job)
        m_job = std::move(job);
}

AddedToJob WorkingJob::addTask(const CTask& task)
{
    const AddedToJob outcome = AddTaskToJob(*m_job, m_grid, task);
    if (outcome.added)
        forgetCli();
    return outcome;
}

bool WorkingJob::addCurrentTask()
{
    m_job->AddTask();
    if (m_job->bIsError) {
        m_job->bIsError = false;
        return false;
    }
    forgetCli();
    try {
        m_grid.AddToGrid(*m_job);
    } catch (const BrennockError&) {
        // The task stays in the job; "Calculate Job" reports the bad row.
    }
    return true;
}

QString WorkingJob::takeOut(int row)
{
    const QString name = m_grid.text(row, JobGrid::ColName);
    if (name.isEmpty())
        return name;
    m_job->Reset();
    m_job->UpdateTaskObjectFromCollection(name);
    m_grid.DeleteRow(row);
    m_job->RemoveTaskFromCollection(name);
    forgetCli();
    return name;
}

bool WorkingJob::calculate()
{
    m_cliCurrent = CalculateJob(m_grid, *m_job, m_cli, m_cliText);
    return m_cliCurrent;
}

void WorkingJob::markCliStale()
{
    m_cliCurrent = false;
    // The working columns belong to the CLI: they must not show the shares
    // of a job that has changed since.
    m_grid.ClearWorking();
}

void WorkingJob::forgetCli()
{
    m_cli = Currency();
    m_cliText.clear();
    markCliStale();
}

CLIRisk WorkingJob::cliRisk() const
{
    return JobCLIRisk(m_grid, *m_job, m_cli);
}
