#pragma once

#include "currency.h"
#include "risk_band.h"
#include "task.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

class CJob;
class JobGrid;

// The risk bands of what the job grid and the CLI box show. Both read the
// grid's texts, the very texts "Calculate Job" reads, and look at the job's
// tasks only to tell an index from a zero weight limit; nothing here writes
// a cell or shows a message (the frequency table is read through a
// FrequencyMemo).

// The band of a task row's FILI or STLI cell (grid row 1..24): nullopt for
// any other column or row, an empty row, or a cell that does not read as a
// number. An index from a zero weight limit is OutsideRange when the row's
// task says so (its FIRWL or STRWL is 0 and its index is the cell's);
// otherwise the cell's value alone decides (RiskBand::forIndex).
std::optional<RiskBand> GridCellBand(const JobGrid& grid, const CJob& job, int row, int col);

// One task row of the job grid's working as "Calculate Job" leaves it, the
// columns TASK NAME to SubCLI (grid columns 1..9) in grid order.
using WorkingRow = std::array<QString, 9>;

// The band of a job's CLI, and why when it is no measure.
struct CLIRisk {
    RiskBand band = RiskBand::of(RiskLevel::Low);
    // Why the CLI is outside the equation's range, in words a user can act
    // on: which tasks, what is wrong, what to do. Empty for the other bands.
    QString reason;
    // A task of the job has a zero STRWL: its STLI, and with it the CLI, is
    // only its weight times 10,000,000.
    bool zeroLimitTask = false;
    // The tasks' frequencies add up beyond the frequency table (a CumFM of
    // 0, which the CLI divides by as 0.0001).
    bool beyondFrequencyTable = false;
    // A row's share of the CLI is below zero: its cumulative multiplier
    // comes from another column of the frequency table than the row's
    // above (another duration band, or the other side of 30 in), so the
    // sum is not the composite index the method defines.
    bool shareBelowZero = false;
};

// The one place that decides the band of a job's CLI and says why: every
// view of a CLI (the CLI box and its tooltip, the status bar, the report and
// its chart, the All Jobs tree, brennock-cli) asks it.
//
// `working` holds the job grid's task rows as "Calculate Job" left them (in
// its order; empty when the CLI is not calculated), `tasks` the job's tasks
// (to tell a zero weight limit), `cli` the CLI whose band is wanted. The CLI
// itself is never changed: it stays what "Calculate Job" computes and stores.
// The band is OutsideRange, with its reason, when a task has a zero STRWL,
// when a row's CumFM is 0, or when a row's share is below zero; otherwise it
// is the band of the CLI's value.
CLIRisk CLIBandAndReason(const std::vector<WorkingRow>& working, const std::vector<CTask>& tasks,
                         Currency cli);

// The job grid's task rows 1..n as working rows (rows without a name are
// left out).
std::vector<WorkingRow> WorkingRows(const JobGrid& grid, int n);
// The job's tasks in the order they were added.
std::vector<CTask> TasksOf(const CJob& job);

// CLIBandAndReason for the job grid just calculated and its job.
CLIRisk JobCLIRisk(const JobGrid& grid, const CJob& job, Currency cli);

// CLIBandAndReason for a job known only by its tasks (a stored job): they
// are put into a job of their own as "Add Task to Job" would and "Calculate
// Job" runs on them, silently; the band is that of `cli` (the CLI stored
// with the job) unless the working says it is no measure. nullopt when the
// tasks cannot be calculated as a job (a task refused, the grid's figures
// unusable) or the frequency table cannot be read: no band can be judged.
std::optional<CLIRisk> StoredJobCLIRisk(const std::vector<CTask>& tasks, Currency cli);
