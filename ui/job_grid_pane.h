#pragma once

#include "risk_band.h"

#include <QWidget>

#include <functional>
#include <optional>

class BandedGridModel;
class JobGrid;
class QCheckBox;
class QFrame;
class QLabel;
class WholeTextDelegate;
class QTableView;

// The job area: the job grid as a table (task name, FILI and STLI in sight,
// its working columns hidden unless "Show CLI working" is ticked) and beside
// it the CLI box. A click on a task row, or Return/Space on the current row,
// is reported as rowClicked with the grid row (1..24); whether it counts is
// the window's business, through the grid's enabled flag.
//
// The view shows the grid through a BandedGridModel, which colours the FILI
// and STLI cells by their risk band and leaves every text as the grid holds
// it.
class JobGridPane : public QWidget {
    Q_OBJECT
public:
    explicit JobGridPane(JobGrid* grid, QWidget* parent = nullptr);

    QTableView* grdJob = nullptr;
    QLabel* lblCLI = nullptr;
    // The CLI's band word, under the number.
    QLabel* lblCLIBand = nullptr;
    QCheckBox* chkShowWorking = nullptr;
    BandedGridModel* bandedGrid = nullptr;

    // Shows exactly the columns whose width is not zero, at their widths
    // (wider where a figure needs more room), and the working columns CumF,
    // CumFM and SubCLI as well while "Show CLI working" is ticked.
    void syncColumns();

    // A note for the tooltip of grid cell (row 1..24, col), after the cell's
    // whole text when it is not shown whole; empty for none.
    void setCellNote(std::function<QString(int row, int col)> note);

    // The CLI box in the colours of `band` with its word under the number,
    // and `tip` as the box's tooltip; nullopt shows the box plain.
    void showCLIBand(std::optional<RiskBand> band, const QString& tip = {});
    std::optional<RiskBand> cliBand() const { return m_cliBand; }

    // Before the grid goes: the view and its model let go of it.
    void releaseGrid();

signals:
    void rowClicked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCliColumn();
    void fitFigureColumns();
    // The width a column is drawn at, in twips; 0 hides it.
    int shownWidth(int col) const;

    JobGrid* m_grid;
    WholeTextDelegate* m_delegate = nullptr;
    QFrame* m_cliBox = nullptr;
    std::optional<RiskBand> m_cliBand;
    int m_stretched = -1;  // the name column, which takes the room left
};
