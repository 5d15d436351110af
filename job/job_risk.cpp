#include "job_risk.h"

#include "error.h"
#include "frequency_memo.h"
#include "job.h"
#include "job_grid.h"
#include "number_text.h"

namespace {

// The cell's text as a value; nullopt for an empty or unreadable cell.
std::optional<Currency> CellValue(const JobGrid& grid, int row, int col)
{
    const QString text = grid.text(row, col);
    if (text.isEmpty())
        return std::nullopt;
    try {
        return TextToCurrency(text);
    } catch (const BrennockError&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<RiskBand> GridCellBand(const JobGrid& grid, const CJob& job, int row, int col)
{
    if (row < 1 || row >= JobGrid::Rows || (col != JobGrid::ColFILI && col != JobGrid::ColSTLI))
        return std::nullopt;
    const QString name = grid.text(row, JobGrid::ColName);
    if (name.isEmpty())
        return std::nullopt;
    const std::optional<Currency> value = CellValue(grid, row, col);
    if (!value)
        return std::nullopt;
    if (job.Tasks().contains(name)) {
        try {
            const auto task = job.Tasks().item(name);
            FrequencyMemo memo;
            const TaskIndices indices = IndicesOf(*task, memo);
            const bool fili = col == JobGrid::ColFILI;
            // The row is this task's only while it shows this task's index.
            if ((fili ? indices.fili : indices.stli) == *value)
                return RiskBand::forIndex(*value, fili ? indices.firwl : indices.strwl);
        } catch (const BrennockError&) {
            // The task cannot be computed: the cell's value alone decides.
        }
    }
    return RiskBand::forIndex(*value);
}

CLIRisk JobCLIRisk(const JobGrid& grid, const CJob& job, Currency cli)
{
    CLIRisk risk;
    FrequencyMemo memo;
    for (int position = 1; position <= job.Tasks().count(); ++position) {
        try {
            if (IndicesOf(*job.Tasks().item(position), memo).strwl <= Currency())
                risk.zeroLimitTask = true;
        } catch (const BrennockError&) {
            // A task that cannot be computed fails "Calculate Job" itself.
        }
    }
    for (int row = 1; row <= job.TaskCount() && row < JobGrid::Rows; ++row) {
        if (grid.text(row, JobGrid::ColName).isEmpty())
            continue;
        const std::optional<Currency> cumFM = CellValue(grid, row, JobGrid::ColCumFM);
        if (cumFM && cumFM->isZero())
            risk.beyondFrequencyTable = true;
    }
    risk.band = RiskBand::forIndex(cli, risk.zeroLimitTask || risk.beyondFrequencyTable);
    return risk;
}
