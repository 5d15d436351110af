#include "error.h"
#include "frequency_multiplier.h"
#include "job.h"
#include "job_grid.h"
#include "message_sink.h"
#include "number_text.h"
#include "program_title.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

namespace {

// Where a Double result leaves the finite range the calculation has failed,
// as an overflow, rather than writing "Infinity" into a cell.
double Checked(double value)
{
    if (!std::isfinite(value)) {
        throw BrennockError(ErrorNumber::Overflow, QStringLiteral("CalculateJob"),
                            QStringLiteral("Overflow"));
    }
    return value;
}

// A sort key: nothing for an empty cell, which sorts below every number, so
// that empty rows stay at the bottom. Any other text must be a number.
std::optional<double> SortKey(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return TextToDouble(text);
}

// Descending, empties last.
bool Above(const std::optional<double>& a, const std::optional<double>& b)
{
    if (!a || !b) {
        return a.has_value() && !b.has_value();
    }
    return *a > *b;
}

// Rows 1..n in order of decreasing STLI, then decreasing Freq. Every key is
// read before any row moves, so an unreadable key leaves the grid as it was.
// Rows equal in both keys keep their order, so that sorting again changes
// nothing.
void SortTaskRows(JobGrid& grd, int n)
{
    struct Row {
        std::optional<double> stli;
        std::optional<double> freq;
        std::array<QString, JobGrid::Cols> cells;
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        Row r;
        for (int c = 0; c < JobGrid::Cols; ++c) {
            r.cells[static_cast<size_t>(c)] = grd.text(i, c);
        }
        r.stli = SortKey(r.cells[JobGrid::ColSTLI]);
        r.freq = SortKey(r.cells[JobGrid::ColFreq]);
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (Above(a.stli, b.stli)) {
            return true;
        }
        if (Above(b.stli, a.stli)) {
            return false;
        }
        return Above(a.freq, b.freq);
    });
    for (int i = 1; i <= n; ++i) {
        const Row& r = rows[static_cast<size_t>(i - 1)];
        for (int c = 0; c < JobGrid::Cols; ++c) {
            grd.setText(i, c, r.cells[static_cast<size_t>(c)]);
        }
    }
}

}  // namespace

bool CalculateJob(JobGrid& grdJob, const CJob& job, Currency& curCLI, QString& strCLICaption)
{
    using G = JobGrid;
    curCLI = Currency();
    const int n = job.TaskCount();
    try {
        SortTaskRows(grdJob, n);

        // Every value below is read back from the text just written, so the
        // rounding of each text is part of the result.
        for (int i = 1; i <= n; ++i) {
            if (i == 1) {
                grdJob.setText(1, G::ColCumF, grdJob.text(1, G::ColFreq));
            } else {
                const double sum = Checked(LeadingNumber(grdJob.text(i - 1, G::ColCumF))
                                           + LeadingNumber(grdJob.text(i, G::ColFreq)));
                grdJob.setText(i, G::ColCumF, DoubleToText(sum));
            }
        }

        for (int i = 1; i <= n; ++i) {
            const float duration = TextToSingle(grdJob.text(i, G::ColDur));
            // The row's own unit decides its split: 30 in or 75 cm.
            const GridVert vert = TextToVert(grdJob.text(i, G::ColVert));
            const Currency cumF = TextToCurrency(grdJob.text(i, G::ColCumF));
            grdJob.setText(i, G::ColCumFM, CurrencyToText(GetFrequencyMultiplier(
                                               duration, vert.value, cumF, vert.unit)));
        }

        // A zero multiplier stands in as 0.0001 so that no share divides by zero.
        const Currency smallest = Currency::fromCount(1);
        for (int i = 1; i <= n; ++i) {
            if (i == 1) {
                grdJob.setText(1, G::ColSubCLI, grdJob.text(1, G::ColSTLI));
                continue;
            }
            Currency a = TextToCurrency(grdJob.text(i, G::ColCumFM));
            Currency b = TextToCurrency(grdJob.text(i - 1, G::ColCumFM));
            if (a.isZero()) {
                a = smallest;
            }
            if (b.isZero()) {
                b = smallest;
            }
            const double f = TextToDouble(grdJob.text(i, G::ColFILI));
            const double share = Checked((1.0 / a.toDouble() - 1.0 / b.toDouble()) * f);
            grdJob.setText(i, G::ColSubCLI, DoubleToText(share));
        }

        for (int i = 1; i <= n; ++i) {
            curCLI = curCLI + TextToCurrency(grdJob.text(i, G::ColSubCLI));
        }

        strCLICaption = CurrencyToText(curCLI);
        return true;
    } catch (const std::exception&) {
        MsgBox(QStringLiteral("There is an error in the data in Job Grid: check your figures."),
               MsgButtons::OK, MsgIcon::Critical, ProgramTitle());
        return false;
    }
}
