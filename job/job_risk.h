#pragma once

#include "currency.h"
#include "risk_band.h"

#include <optional>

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

// The band of a job's CLI, as "Calculate Job" has just left the grid.
struct CLIRisk {
    RiskBand band = RiskBand::of(RiskLevel::Low);
    // A task of the job has a zero STRWL: its STLI, and with it the CLI, is
    // only its weight times 10,000,000.
    bool zeroLimitTask = false;
    // The tasks' frequencies add up beyond the frequency table (a CumFM of
    // 0, which the CLI divides by as 0.0001).
    bool beyondFrequencyTable = false;
};

// OutsideRange when either of the two reasons above holds, otherwise the
// band of the CLI's value.
CLIRisk JobCLIRisk(const JobGrid& grid, const CJob& job, Currency cli);
