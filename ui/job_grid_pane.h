#pragma once

#include <QWidget>

#include <functional>

class JobGrid;
class QLabel;
class WholeTextDelegate;
class QTableView;

// The job area: the job grid as a table (task name, FILI and STLI in sight,
// its working columns hidden) and beside it the CLI box. A click on a task
// row, or Return/Space on the current row, is reported as rowClicked with the
// grid row (1..24); whether it counts is the window's business, through the
// grid's enabled flag.
class JobGridPane : public QWidget {
    Q_OBJECT
public:
    explicit JobGridPane(JobGrid* grid, QWidget* parent = nullptr);

    QTableView* grdJob = nullptr;
    QLabel* lblCLI = nullptr;

    // Shows exactly the columns whose width is not zero, at their widths
    // (wider where a figure needs more room).
    void syncColumns();

    // A note for the tooltip of grid cell (row 1..24, col), after the cell's
    // whole text when it is not shown whole; empty for none.
    void setCellNote(std::function<QString(int row, int col)> note);

signals:
    void rowClicked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCliBox();
    void fitFigureColumns();

    JobGrid* m_grid;
    WholeTextDelegate* m_delegate = nullptr;
    int m_stretched = -1;  // the name column, which takes the room left
};
