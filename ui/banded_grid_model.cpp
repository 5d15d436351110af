/*
 * Lays risk colours, tooltips and unit names over the job grid without changing the grid. The
 * views ask data(), which asks band(), which calls the installed function on first need and keeps
 * its answer in m_cache; a change of the grid or of either function empties that cache. Model rows
 * count from 0 and grid rows from 1, so data() adds 1 before it asks the grid, band() or the unit
 * function.
 */
#include "banded_grid_model.h"

#include "band_look.h"
#include "heading_help.h"
#include "job_grid.h"
#include "number_text.h"

#include <QBrush>

BandedGridModel::BandedGridModel(JobGrid* grid, QObject* parent)
    : QIdentityProxyModel(parent), m_grid(grid)
{
    setSourceModel(grid);
    // Any change of the grid may change any band: a row moved up, a task
    // replaced, the rows sorted.
    connect(grid, &QAbstractItemModel::dataChanged, this, &BandedGridModel::bandsChanged);
    // A reset makes the views read everything again by itself, so dropping the kept bands is
    // enough.
    connect(grid, &QAbstractItemModel::modelReset, this, &BandedGridModel::forget);
    connect(grid, &QAbstractItemModel::layoutChanged, this, &BandedGridModel::bandsChanged);
}

void BandedGridModel::setBandFor(BandFor bandFor)
{
    m_bandFor = std::move(bandFor);
    bandsChanged();
}

void BandedGridModel::setUnitFor(UnitFor unitFor)
{
    m_unitFor = std::move(unitFor);
    bandsChanged();
}

void BandedGridModel::forget()
{
    for (auto& row : m_cache)
        row.fill(std::nullopt);
}

// The cells keep their texts; only their looks follow.
void BandedGridModel::bandsChanged()
{
    // Emptied before the signal, since a view may call data() while it is being told and would get
    // the old band.
    forget();
    emit dataChanged(index(0, JobGrid::ColName), index(rowCount() - 1, JobGrid::ColSTLI),
                     {Qt::DisplayRole, Qt::BackgroundRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

std::optional<RiskBand> BandedGridModel::band(int row, int col) const
{
    // The row check also keeps the cache index in bounds: grid row 24 is the last, at index 23.
    if (!m_bandFor || row < 1 || row > static_cast<int>(m_cache.size())
        || (col != JobGrid::ColFILI && col != JobGrid::ColSTLI))
        return std::nullopt;
    auto& cached = m_cache[static_cast<size_t>(row - 1)][col == JobGrid::ColFILI ? 0 : 1];
    // An answer of no band is kept too, as an outer optional that holds an empty one, so that
    // m_bandFor is not asked again for it.
    if (!cached)
        cached = m_bandFor(row, col);
    return *cached;
}

QVariant BandedGridModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && index.column() == JobGrid::ColName && m_unitFor
        && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        const QString unit = m_unitFor(index.row() + 1);
        // A row without a unit falls through and shows the grid's plain name.
        if (!unit.isEmpty()) {
            const QString name = m_grid->text(index.row() + 1, JobGrid::ColName);
            if (role == Qt::DisplayRole)
                return QStringLiteral("%1 (%2)").arg(name, unit);
            return QStringLiteral("%1: its weights and weight limits in %2; the job's tasks differ "
                                  "in their unit.")
                .arg(name, unit);
        }
    }
    if (index.isValid()
        && (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::ToolTipRole)) {
        const int row = index.row() + 1;
        const int col = index.column();
        if (const std::optional<RiskBand> b = band(row, col)) {
            if (role == Qt::BackgroundRole)
                return QBrush(ToQColor(b->background()));
            if (role == Qt::ForegroundRole)
                return QBrush(ToQColor(b->text()));
            return BandSentence(m_grid->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(),
                                m_grid->text(row, col), *b);
        }
    }
    return QIdentityProxyModel::data(index, role);
}

QVariant BandedGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole) {
        const QString tip =
            HelpFor(QIdentityProxyModel::headerData(section, orientation, Qt::DisplayRole).toString())
                .toolTip();
        if (!tip.isEmpty())
            return tip;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}
