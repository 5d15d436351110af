/*
 * Judges the risk band of a single index cell and of a job's CLI, and words the reason when the
 * CLI is no measure. JobCLIRisk takes the working rows from the grid and StoredJobCLIRisk gets
 * them by calculating the tasks anew; both hand them to CLIBandAndReason, which makes the
 * decision. Figures come back out of cell texts through Read, so a text that cannot be converted
 * becomes an empty optional. The working rows must keep the order the calculation left them in,
 * because a negative share is explained by comparing a row with the one above it.
 */
#include "job_risk.h"

#include "job_calculation.h"
#include "error.h"
#include "frequency_memo.h"
#include "frequency_multiplier.h"
#include "job.h"
#include "job_grid.h"
#include "limiting_factor.h"
#include "message_sink.h"
#include "number_text.h"

#include <QStringList>

namespace {

// A text read as a value; nullopt for an empty or unreadable one.
template <typename T, typename Reader>
std::optional<T> Read(const QString& text, Reader read)
{
    // T has to be named by the caller, as it cannot be deduced from the arguments; the reader's
    // type can. A BrennockError becomes nullopt, while other exceptions pass through.
    if (text.isEmpty())
        return std::nullopt;
    try {
        return read(text);
    } catch (const BrennockError&) {
        return std::nullopt;
    }
}

// The cell's text as a value; nullopt for an empty or unreadable cell.
std::optional<Currency> CellValue(const JobGrid& grid, int row, int col)
{
    return Read<Currency>(grid.text(row, col), TextToCurrency);
}

}  // namespace

std::optional<RiskBand> GridCellBand(const JobGrid& grid, const CJob& job, int row, int col)
{
    // Turns away the header row and rows past the table before grid.text is called, which throws
    // for a row outside it.
    if (row < 1 || row >= JobGrid::Rows || (col != JobGrid::ColFILI && col != JobGrid::ColSTLI))
        return std::nullopt;
    const QString name = grid.text(row, JobGrid::ColName);
    if (name.isEmpty())
        return std::nullopt;
    const std::optional<Currency> value = CellValue(grid, row, col);
    if (!value)
        return std::nullopt;
    // The name is looked up first, so a row whose name the job does not hold is judged by its
    // value alone.
    if (job.Tasks().contains(name)) {
        try {
            const auto task = job.Tasks().item(name);
            FrequencyMemo memo;
            const TaskIndices indices = IndicesOf(*task, memo);
            // The comparison is exact. If the cell shows 2.5 but the job's task of that name now
            // gives 3.1, the task's weight limit says nothing about this cell and is not used.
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

namespace {

// The cells of a working row, by grid column.
const QString& Cell(const WorkingRow& row, int col)
{
    // Grid column 1 is index 0 and column 9 is index 8. The column must lie in ColName..ColSubCLI,
    // as the array access is not checked.
    return row[static_cast<size_t>(col - JobGrid::ColName)];
}

QString Quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString Hours(const QString& duration)
{
    // Only the exact text "1" takes the singular; "0.5" gives "0.5 hours".
    return duration + (duration == QLatin1String("1") ? QStringLiteral(" hour")
                                                      : QStringLiteral(" hours"));
}

// Why a task's weight limit is 0: the multipliers that are 0 and count,
// "its HMO is 0", "its HMO and FM are 0".
QString ZeroMultipliers(const CTask& task)
{
    QStringList zero;
    try {
        // Multipliers that are 0 but do not count are passed over. If the factors cannot be
        // computed, the list stays as it is, and an empty list adds nothing to the sentence.
        for (const MultiplierNote& note : LimitingFactors(task)) {
            if (note.counts && note.value.isZero())
                zero << note.heading;
        }
    } catch (const BrennockError&) {
    }
    if (zero.isEmpty())
        return {};
    if (zero.size() == 1)
        return QStringLiteral(" (its %1 is 0)").arg(zero.front());
    // takeLast also removes the heading from the list, so the join covers just the others: A, B
    // and C give "its A, B and C are 0".
    const QString last = zero.takeLast();
    return QStringLiteral(" (its %1 and %2 are 0)").arg(zero.join(QStringLiteral(", ")), last);
}

// The largest summed frequency the frequency table still gives a multiplier
// above 0 for, in the column of `duration` and `vert`; nullopt when it gives
// none (or the table cannot be read).
std::optional<Currency> LastFrequencyInTable(float duration, GridVert vert, FrequencyMemo& memo)
{
    // Goes from the highest frequency down, so the first multiplier above 0 belongs to the largest
    // frequency. Records 17 to 3 give 15 down to 1 by record - 2; records 1 and 2 would give -1
    // and 0 that way, so they have limits of their own.
    for (int record = 17; record >= 1; --record) {
        const Currency limit = record == 1   ? Currency::fromCount(2000)
                               : record == 2 ? Currency::fromCount(5000)
                                             : Currency::fromInteger(static_cast<int16_t>(record - 2));
        if (memo.FM(duration, vert.value, limit, vert.unit) > Currency())
            return limit;
    }
    return std::nullopt;
}

// Where the hands start relative to the frequency table's split, in the
// row's own unit: "below 30 in", "at 75 cm or higher".
QString SplitSide(GridVert vert)
{
    const QString split = LengthText(RulesOf(vert.unit).knuckleHeight, vert.unit);
    // The split itself belongs to the upper side: in inches, 30 is "at 30 in or higher" and 29 is
    // "below 30 in".
    return vert.value >= RulesOf(vert.unit).knuckleHeight
               ? QStringLiteral("at %1 or higher").arg(split)
               : QStringLiteral("below %1").arg(split);
}

}  // namespace

std::vector<WorkingRow> WorkingRows(const JobGrid& grid, int n)
{
    std::vector<WorkingRow> rows;
    // The second condition stops at the last grid row when n is larger than the table.
    for (int r = 1; r <= n && r < JobGrid::Rows; ++r) {
        // Skipped rows leave no gap, so an index in the result need not be the grid row minus 1.
        if (grid.text(r, JobGrid::ColName).isEmpty())
            continue;
        WorkingRow row;
        for (int c = JobGrid::ColName; c <= JobGrid::ColSubCLI; ++c)
            row[static_cast<size_t>(c - JobGrid::ColName)] = grid.text(r, c);
        rows.push_back(row);
    }
    return rows;
}

std::vector<CTask> TasksOf(const CJob& job)
{
    std::vector<CTask> tasks;
    // Positions count from 1. The vector holds copies, so changing them leaves the job's tasks
    // alone.
    for (int position = 1; position <= job.Tasks().count(); ++position)
        tasks.push_back(*job.Tasks().item(position));
    return tasks;
}

// Makes three checks in turn: zero weight limits, a cumulative multiplier of 0, and a share below
// zero. Each sets its flag and may add a sentence, so a reason can consist of several. The flags
// then force the band; without them the CLI's value decides.
CLIRisk CLIBandAndReason(const std::vector<WorkingRow>& working, const std::vector<CTask>& tasks,
                         Currency cli)
{
    using G = JobGrid;
    CLIRisk risk;
    QStringList reasons;
    // The table is read through a memo: no message box from here.
    RecordingMessageSink quiet;
    ScopedMessageSink guard(&quiet);
    FrequencyMemo memo;

    QStringList zeroLimit;
    QString zeroWhy;
    for (const CTask& task : tasks) {
        try {
            // The test is on the weight limit and not on the index, because an index from a zero
            // limit is still a number and does not show its origin.
            if (IndicesOf(task, memo).strwl <= Currency()) {
                zeroLimit << Quoted(task.Name());
                // The multipliers are explained for the first such task only, as the wording for
                // several tasks does not use them.
                if (zeroWhy.isEmpty())
                    zeroWhy = ZeroMultipliers(task);
            }
        } catch (const BrennockError&) {
            // A task that cannot be computed fails "Calculate Job" itself.
        }
    }
    if (!zeroLimit.isEmpty()) {
        risk.zeroLimitTask = true;
        reasons << (zeroLimit.size() == 1
                        ? QStringLiteral("The task %1 has a weight limit of 0%2: it lies outside "
                                         "the equation's range, and with it the composite index. "
                                         "Bring that task within the range first (see What to "
                                         "change).")
                              .arg(zeroLimit.front(), zeroWhy)
                        : QStringLiteral("The tasks %1 have a weight limit of 0: they lie outside "
                                         "the equation's range, and with them the composite "
                                         "index. Bring those tasks within the range first (see "
                                         "What to change).")
                              .arg(zeroLimit.join(QStringLiteral(", "))));
    }

    // The first row whose cumulative frequency the table gives no multiplier.
    std::optional<size_t> beyond;
    for (size_t i = 0; i < working.size(); ++i) {
        // An empty or unreadable CumFM is not taken for 0. The search ends at the first real 0,
        // and that row supplies the figures of the message.
        const auto cumFM = Read<Currency>(Cell(working[i], G::ColCumFM), TextToCurrency);
        if (cumFM && cumFM->isZero()) {
            beyond = i;
            break;
        }
    }
    if (beyond) {
        risk.beyondFrequencyTable = true;
        const WorkingRow& row = working[*beyond];
        const auto duration = Read<float>(Cell(row, G::ColDur), TextToSingle);
        const auto vert = Read<GridVert>(Cell(row, G::ColVert), TextToVert);
        const auto cumF = Read<Currency>(Cell(row, G::ColCumF), TextToCurrency);
        // If the cumulative frequency cannot be read, the cell's text is quoted as it stands.
        QString why = QStringLiteral("The tasks' frequencies add up to %1 lifts/min, beyond the "
                                     "frequency table for this duration: the composite index is "
                                     "not defined.")
                          .arg(cumF ? cumF->toText() : Cell(row, G::ColCumF));
        // The advice needs both duration and origin to pick the table column. It is left out when
        // either is unreadable or when the column has no multiplier above 0.
        if (duration && vert) {
            if (const auto last = LastFrequencyInTable(*duration, *vert, memo)) {
                why += QStringLiteral(" For %1 of lifting with the hands %2 at the origin, the "
                                      "table goes up to %3 lifts/min: bring the tasks' "
                                      "frequencies down to that in all.")
                           .arg(Hours(SingleToText(*duration)), SplitSide(*vert),
                                last->toText());
            }
        }
        reasons << why;
    }

    // The first share below zero that a zero multiplier above it does not
    // explain already.
    for (size_t i = 1; i < working.size(); ++i) {
        // The loop starts at the second row, since the first has no row above it to be compared
        // with.
        const auto share = Read<double>(Cell(working[i], G::ColSubCLI), TextToDouble);
        if (!share || !(*share < 0))
            continue;
        // The flag is set before the break, so it holds even when no sentence is added. With a
        // zero multiplier at index 1 and a negative share at index 2, the reason above already
        // explains it; with both at index 1, the comparison below still runs.
        risk.shareBelowZero = true;
        if (beyond && *beyond < i)
            break;
        const WorkingRow& above = working[i - 1];
        const WorkingRow& row = working[i];
        const QString a = Quoted(Cell(above, G::ColName));
        const QString b = Quoted(Cell(row, G::ColName));
        const auto durA = Read<float>(Cell(above, G::ColDur), TextToSingle);
        const auto durB = Read<float>(Cell(row, G::ColDur), TextToSingle);
        const auto vertA = Read<GridVert>(Cell(above, G::ColVert), TextToVert);
        const auto vertB = Read<GridVert>(Cell(row, G::ColVert), TextToVert);
        // The calculation sorts the rows by STLI, highest first, so the front row holds the
        // highest one.
        const QString highest = QStringLiteral(" Until then, judge the job by its highest STLI, "
                                               "%1 (%2), which the composite index is never below.")
                                    .arg(Cell(working.front(), G::ColSTLI),
                                         Quoted(Cell(working.front(), G::ColName)));
        // The origin is held at 0 in both calls, so a different column can only come from the
        // duration. The vertical test below holds the duration at 1 for the same reason. When both
        // differ, the duration is the one named.
        if (durA && durB && vertA && vertB
            && FrequencyColumn(*durA, 0) != FrequencyColumn(*durB, 0)) {
            reasons << QStringLiteral("The tasks %1 (%2) and %3 (%4) lie in different duration "
                                      "bands of the frequency table, so the share of %3 is below "
                                      "zero. The composite index takes one work duration for the "
                                      "whole job: give every task the job's duration.")
                           .arg(a, Hours(Cell(above, G::ColDur)), b, Hours(Cell(row, G::ColDur)));
        } else if (vertA && vertB
                   && FrequencyColumn(1, vertA->value, vertA->unit)
                          != FrequencyColumn(1, vertB->value, vertB->unit)) {
            // Each row's band in its own unit: 30 in, or 75 cm, splits the table.
            const bool inches = vertA->unit == LengthUnit::Inches
                                && vertB->unit == LengthUnit::Inches;
            // Inches alone are named only if both rows use them; a row in centimetres brings in
            // the wording that gives both splits.
            const QString bands = inches ? QStringLiteral("below 30 in and from 30 in")
                                         : QStringLiteral("below and from knuckle height (30 in, "
                                                          "or 75 cm)");
            reasons << QStringLiteral("The tasks %1 (hands at %2 at the origin) and %3 (at %4) "
                                      "lie in different vertical bands of the frequency table, "
                                      "%5, so the share of %3 is below zero: the composite index "
                                      "is not defined for such a mix.")
                               .arg(a, LengthText(vertA->value, vertA->unit), b,
                                    LengthText(vertB->value, vertB->unit), bands)
                           + highest;
        } else {
            // Reached when both rows read the same bands, or when figures needed for the
            // comparison cannot be read.
            reasons << QStringLiteral("The share of %1 is below zero: check the figures of its "
                                      "task.")
                           .arg(b);
        }
        // Only the first negative share that gets this far is explained.
        break;
    }

    const bool outside = risk.zeroLimitTask || risk.beyondFrequencyTable || risk.shareBelowZero;
    // Any of the three flags makes the CLI no measure, whatever its value.
    risk.band = RiskBand::forIndex(cli, outside);
    if (risk.band.level() == RiskLevel::OutsideRange) {
        // No check has given a reason, yet the value itself put the CLI outside the range.
        if (reasons.isEmpty())
            reasons << QStringLiteral("The composite index is below zero: check the figures of "
                                      "the job's tasks.");
        risk.reason = reasons.join(QLatin1Char(' '));
    }
    return risk;
}

CLIRisk JobCLIRisk(const JobGrid& grid, const CJob& job, Currency cli)
{
    // Reads the working columns as they stand, so the grid must have been calculated for this job
    // beforehand.
    return CLIBandAndReason(WorkingRows(grid, job.TaskCount()), TasksOf(job), cli);
}

std::optional<CLIRisk> StoredJobCLIRisk(const std::vector<CTask>& tasks, Currency cli)
{
    const std::optional<JobCalculation> calculated = CalculateAsJob(tasks);
    // A failed table read leaves multipliers of 0 in the working, which the check for a zero CumFM
    // would take for frequencies beyond the table. So no band is given at all.
    if (!calculated || calculated->tableFailed)
        return std::nullopt;
    // The fresh calculation supplies only the working rows; the band is judged for the CLI passed
    // in, even if the new one differs.
    return CLIBandAndReason(calculated->working, tasks, cli);
}
