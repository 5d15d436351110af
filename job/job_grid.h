#pragma once

#include "currency.h"
#include "length_unit.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <array>

class CJob;
class TaskCollection;

// The job grid: 25 rows x 10 text columns. Row 0 is the header row, column 0
// is an empty column of width 0; rows 1..24 hold the job's tasks, one a row,
// rows beyond the job's task count empty. Columns 4..9 have width 0 (hidden)
// and serve as working storage for CalculateJob.
//
// As a Qt model it shows rows 1..24 as its rows and row 0 as the horizontal
// header; model row r is grid row r + 1, model column c is grid column c.
// A changed cell emits dataChanged (headerDataChanged for row 0), ClearAll and
// InitJobGrid reset the model, and the column widths change only inside
// InitJobGrid, so a view re-reads them on modelReset. Number columns (2..9)
// are aligned right, as a grid aligns numbers.
//
// The Vert column holds the task's vertical origin in its own unit: the bare
// number for a task in inches, the number and "cm" for one in centimetres
// ("74 cm"), so that "Calculate Job" takes each row's own split of the
// frequency table (VertText, TextToVert).
class JobGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int Rows = 25;
    static constexpr int Cols = 10;
    enum Column { ColEmpty = 0, ColName, ColFILI, ColSTLI, ColFreq, ColDur, ColVert, ColCumF,
                  ColCumFM, ColSubCLI };

    // A new grid is already laid out (InitJobGrid), as the window shows it
    // after loading.
    explicit JobGrid(QObject* parent = nullptr);

    // Cell text by grid row (0..24) and column (0..9); BrennockError
    // (SubscriptOutOfRange) outside the table.
    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);

    // Column width in twips; 0 hides the column.
    int columnWidth(int col) const;
    bool isColumnHidden(int col) const { return columnWidth(col) == 0; }

    // Blanks every cell, header row included; the table keeps its 25 rows.
    void ClearAll();
    // Blanks every cell, then sets the column widths and the header texts.
    void InitJobGrid();
    // Writes row job.TaskCount(), columns 1..6 in column order, from the job's
    // current task (FILI and STLI computed now). A failure ends it with a
    // BrennockError, keeping the cells already written; a row outside 1..24
    // throws SubscriptOutOfRange before anything is written.
    void AddToGrid(const CJob& job);
    // Blanks the working columns CumF, CumFM and SubCLI of every task row:
    // what "Calculate Job" wrote there belongs to the CLI it computed.
    void ClearWorking();
    // Deletes task row r (1..24): rows below move up, row 24 becomes empty.
    // Another r throws SubscriptOutOfRange.
    void DeleteRow(int r);

    // While off, clicks on the grid are ignored by the window.
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Inside a model reset only: views are not told of each cell.
    void blankCells();

    std::array<std::array<QString, Cols>, Rows> m_cells;
    std::array<int, Cols> m_widths{};
    bool m_enabled = true;
};

// The Vert cell of a task row: Integer-to-text of the vertical origin, with
// " cm" after it for a task in centimetres.
QString VertText(int16_t vertOrigin, LengthUnit unit);

// A Vert cell read back: the number by text-to-Integer (failing as it
// fails), and the unit the cell names (inches when it names none).
struct GridVert {
    int16_t value = 0;
    LengthUnit unit = LengthUnit::Inches;
};
GridVert TextToVert(const QString& text);

// What the window writes after a task's name in the job grid where the job's
// tasks differ in their units, so that each row says which it is in: the
// weight unit where the weights differ ("kg"), the length unit where the hand
// locations differ ("cm"), both where both do ("kg, cm"). Empty where every
// task of the job shares its units, and for a name the job does not hold.
QString UnitsBesideTaskName(const TaskCollection& tasks, const QString& name);

// "Calculate Job": sorts the task rows on STLI then Freq (numeric, descending,
// stable), writes CumF, CumFM and SubCLI and adds up the CLI into curCLI
// (each row's CumFM read in the frequency table's column for its own
// duration and its own vertical origin, split at 30 in or at 75 cm). On
// success returns true and sets strCLICaption to the CLI's text. On any
// failure shows "There is an error in the data in Job Grid: check your
// figures." (error icon, title "Brennock II") and returns false, leaving the
// cells already written, curCLI as reached and strCLICaption untouched.
bool CalculateJob(JobGrid& grdJob, const CJob& job, Currency& curCLI, QString& strCLICaption);
