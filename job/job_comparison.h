#pragma once

#include "currency.h"
#include "job_risk.h"
#include "risk_band.h"
#include "task.h"

#include <QString>

#include <optional>
#include <vector>

class CJob;

// Two jobs side by side, before and after: the header fields that differ,
// the tasks matched by name (letter case aside, as a job's tasks are), each
// task's indices on both sides with their bands, and the two CLIs, each
// computed by "Calculate Job" on its own job's tasks. A pure function of the
// two jobs: nothing is read or shown.

// A job as it stands: its header and its tasks in the order they were added.
struct JobContents {
    QString department;
    QString jobTitle;
    QString analyst;
    QString jobDescription;
    std::optional<double> analysisDate;  // an OLE date; none for a job without one
    std::vector<CTask> tasks;
};

JobContents ContentsOf(const CJob& job);

// One field that differs: its value, or its unit (the same number of inches
// and of centimetres, of pounds and of kilograms, are not the same). Values
// are written as the program writes them (the task fields as a task file
// holds them, the date as 2026-12-15).
struct FieldChange {
    // "Department", "JobTitle", "Analyst", "JobDescription", "AnalysisDate";
    // a task field by its CSV column ("MaxWgt", "HorizOrigin", ...).
    QString key;
    // In words: "Job Title", "Maximum weight", "H at origin".
    QString name;
    QString before;
    QString after;
    // The unit of each value ("lb", "kg", "in", "°", "lifts/min", "hours"),
    // empty for a field without one; a weight may change its unit with the
    // task's load constant.
    QString beforeUnit;
    QString afterUnit;
};

enum class TaskStatus { Added, Removed, Changed, Same };

// A task's indices as the window writes them, with their bands; `computed`
// is false where the calculation fails on the task's figures.
struct ComparedIndices {
    bool computed = false;
    QString fili;
    QString stli;
    RiskBand filiBand = RiskBand::of(RiskLevel::Low);
    RiskBand stliBand = RiskBand::of(RiskLevel::Low);
};

struct ComparedTask {
    // The task's name after (before, for a task that was removed).
    QString name;
    TaskStatus status = TaskStatus::Same;
    // Changed only: every field that differs, in the order of a task file's
    // columns.
    std::vector<FieldChange> fields;
    // None on the side that does not have the task.
    std::optional<ComparedIndices> before;
    std::optional<ComparedIndices> after;
};

// A job's CLI as "Calculate Job" gives it for its tasks.
struct ComparedCli {
    // False when the tasks cannot be calculated as a job.
    bool calculated = false;
    Currency cli;
    QString text;
    CLIRisk risk;
};

struct JobComparison {
    std::vector<FieldChange> header;
    // The tasks before in their order (Same, Changed or Removed), then the
    // tasks added, in their order after.
    std::vector<ComparedTask> tasks;
    ComparedCli before;
    ComparedCli after;
    // After minus before; only where both CLIs are calculated and measure
    // something (neither is outside the equation's range).
    std::optional<Currency> difference;
    // With its sign: "-1.4368", "+0.2", "0"; empty without a difference.
    QString differenceText;
};

JobComparison CompareJobs(const JobContents& before, const JobContents& after);

// A stable key for files and scripts: "Added", "Removed", "Changed", "Same".
QString TaskStatusKey(TaskStatus status);

// A change for people: "H at origin: 20 -> 12 in", "Maximum weight: 30 lb ->
// 13.6 kg", "Job Title: Goods in -> Goods in, line 2". An empty text reads
// "(empty)".
QString FieldChangeText(const FieldChange& change);

// A task's index with its band's word, as a table of the comparison shows
// it: "1.2345 Increased"; "-" on the side that lacks the task, "cannot be
// computed" where the calculation fails on its figures.
QString ComparedIndexText(const std::optional<ComparedIndices>& side, bool fili);
