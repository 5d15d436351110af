#pragma once

#include "job_comparison.h"
#include "task.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

class CJob;
class JobGrid;
class WorkingJob;

// What the job report shows, gathered once from a job that the caller hands
// over (the report never reads a job database): the header as it is to be
// printed, the tasks, and the composite index working as "Calculate Job" left
// it in the job grid. Every number the report prints is either one of these
// texts or a task's value written by the window's own number-to-text
// functions, so the report shows the window's texts to the last digit.

struct ReportHeader {
    QString department;
    QString jobTitle;
    QString analyst;
    // As printed: the locale's short date with a four-digit year (see
    // ReportDate), or whatever the caller has when it holds no date.
    QString analysisDate;
    QString jobDescription;
};

// How the CLI in the job grid relates to the tasks being reported.
enum class CliState {
    Current,        // "Calculate Job" ran on exactly these tasks: working and cli hold
    NotCalculated,  // no CLI is shown (never calculated, or the box was blanked)
    Changed,        // tasks were added or taken out since; cli is the last value shown
    Failed          // "Calculate Job" fails on these tasks
};

struct JobReport {
    ReportHeader header;
    // "Findings and recommendations", as the analyst wrote them.
    QString findings;
    // The job's tasks in the order they were added, each with its note and
    // photos.
    std::vector<CTask> tasks;
    // Rows 1..n of the job grid, columns TASK NAME to SubCLI, in Calculate
    // Job's order. Filled only when cliState is Current.
    std::vector<std::array<QString, 9>> working;
    // The CLI as the window shows it in its CLI box.
    QString cli;
    CliState cliState = CliState::NotCalculated;
    // A "Before and after" section: this job after, compared with the job
    // named by comparedWith (job 3 "Goods in") before it.
    std::optional<JobComparison> comparison;
    QString comparedWith;
};

// The job's own header, its date as ReportDate writes it (empty for a job
// without a date).
ReportHeader HeaderOf(const CJob& job);

// An analysis date as the report prints it: the default locale's short date
// with a four-digit year (and the time only when the date has one).
QString ReportDate(double oleDate);

// The report of `job` with the job grid and the CLI caption as the window
// shows them. Whether the grid's working belongs to the job's tasks is found
// by running "Calculate Job" again on a copy of the grid's task rows (no
// message is shown): when it gives the same texts and the same CLI, the
// working is Current.
JobReport MakeJobReport(const CJob& job, const JobGrid& grdJob, const QString& cliCaption,
                        ReportHeader header);
// The same of the job being worked on, with its CLI while it is current.
JobReport MakeJobReport(const WorkingJob& work, ReportHeader header);

// The unit of a task's weights, "lb" or "kg" (a load constant of 23 is
// kilograms, any other pounds, as the redesign guide words it).
QString WeightUnit(const CTask& task);
