#pragma once

#include "risk_band.h"

#include <QIdentityProxyModel>

#include <array>
#include <functional>
#include <optional>

class JobGrid;

// The job grid as the window shows it: the very cells of JobGrid (the texts
// "Calculate Job" reads are passed through untouched), with the risk band of
// each FILI and STLI cell as its background, its text colour and its
// tooltip (the band's word and guidance), and each heading's meaning as the
// header's tooltip.
//
// The bands come from bandFor (grid row 1..24, column), asked once per cell
// and kept until the grid changes.
//
// Where the job's tasks differ in their weight unit, unitFor (grid row) names
// each row's unit, and the task name is shown with it, "Sack (kg)"; the
// grid's own text stays the name.
class BandedGridModel : public QIdentityProxyModel {
public:
    using BandFor = std::function<std::optional<RiskBand>(int row, int col)>;

    explicit BandedGridModel(JobGrid* grid, QObject* parent = nullptr);

    void setBandFor(BandFor bandFor);
    using UnitFor = std::function<QString(int row)>;
    void setUnitFor(UnitFor unitFor);
    // The job's tasks changed: every look is asked again.
    void refresh() { bandsChanged(); }
    // The band of a cell (grid row 1..24), as shown.
    std::optional<RiskBand> band(int row, int col) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void forget();
    void bandsChanged();

    JobGrid* m_grid;
    BandFor m_bandFor;
    UnitFor m_unitFor;
    // Per task row: FILI, STLI; outer nullopt = not asked yet.
    mutable std::array<std::array<std::optional<std::optional<RiskBand>>, 2>, 24> m_cache;
};
