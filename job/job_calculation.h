#pragma once

#include "currency.h"
#include "job_risk.h"
#include "task.h"

#include <QString>

#include <optional>
#include <vector>

// A job known only by its tasks, calculated as the window would: the tasks
// put into a job of their own in their order, each as "Add Task to Job" puts
// it in, and "Calculate Job" run on them. Nothing is shown: a message the
// calculation would show goes unsaid (a failure gives no result, a table
// that cannot be read sets tableFailed).
struct JobCalculation {
    // As "Calculate Job" leaves it: the CLI and its text.
    Currency cli;
    QString cliText;
    // The job grid's task rows in Calculate Job's order.
    std::vector<WorkingRow> working;
    // The frequency table could not be read for some value (counted as 0, as
    // the calculation takes it): the figures are those of a failed lookup.
    bool tableFailed = false;
};

// nullopt when a task is refused (a name already in the job, more tasks than
// the job grid holds, figures the calculation fails on) or Calculate Job
// fails on the grid.
std::optional<JobCalculation> CalculateAsJob(const std::vector<CTask>& tasks);

// The band of its CLI and why, by the one rule for every CLI.
CLIRisk RiskOf(const JobCalculation& job, const std::vector<CTask>& tasks);
