/*
 * Holds the job's table as text cells and serves it to Qt views as a table model. Stored row 0 is
 * the header and the tasks start at stored row 1, whereas model row 0 is the first task, so data
 * and the change signals shift by one. AddToGrid writes a task's own figures; Calculate Job later
 * reads them back as text and fills the working columns through setText. The text forms are
 * therefore part of the calculation: what VertText writes, TextToVert must be able to read.
 */
#include "job_grid.h"

#include "error.h"
#include "job.h"
#include "number_text.h"
#include "task_checks.h"

// With 24 tasks the grid needs 25 rows. Changing one limit alone stops the build here, instead of
// making setText throw on the last task.
static_assert(JobGrid::Rows == CJob::MaxTasks + 1, "one grid row per task below the header");

namespace {

// Only the name, FILI and STLI have a width. The zero-width columns still hold figures that the
// calculation reads and writes.
constexpr std::array<int, JobGrid::Cols> kWidths = {0, 4500, 1100, 1100, 0, 0, 0, 0, 0, 0};

// In column order, like the widths, because InitJobGrid copies by position.
const std::array<QString, JobGrid::Cols>& HeaderTexts()
{
    static const std::array<QString, JobGrid::Cols> texts = {
        QString(),          QStringLiteral("TASK NAME"), QStringLiteral("FILI"),
        QStringLiteral("STLI"), QStringLiteral("Freq"),  QStringLiteral("Dur"),
        QStringLiteral("Vert"), QStringLiteral("CumF"),  QStringLiteral("CumFM"),
        QStringLiteral("SubCLI")};
    return texts;
}

[[noreturn]] void ThrowOutOfRange(const char* source, int row, int col)
{
    throw BrennockError(ErrorNumber::SubscriptOutOfRange, QString::fromLatin1(source),
                        QStringLiteral("Row %1, column %2 is outside the job grid.")
                            .arg(row)
                            .arg(col));
}

}  // namespace

JobGrid::JobGrid(QObject* parent) : QAbstractTableModel(parent)
{
    // Born laid out, as the main window shows it after loading.
    InitJobGrid();
}

QString JobGrid::text(int row, int col) const
{
    if (row < 0 || row >= Rows || col < 0 || col >= Cols) {
        ThrowOutOfRange("JobGrid::text", row, col);
    }
    return m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void JobGrid::setText(int row, int col, const QString& text)
{
    if (row < 0 || row >= Rows || col < 0 || col >= Cols) {
        ThrowOutOfRange("JobGrid::setText", row, col);
    }
    QString& cell = m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
    // Writing the same text again sends no signal, so a recalculation that changes nothing causes
    // no view updates.
    if (cell == text) {
        return;
    }
    cell = text;
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        // From stored row to model row: the last task row, 24, is signalled as 23.
        const QModelIndex i = index(row - 1, col);
        emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    }
}

int JobGrid::columnWidth(int col) const
{
    if (col < 0 || col >= Cols) {
        ThrowOutOfRange("JobGrid::columnWidth", 0, col);
    }
    return m_widths[static_cast<size_t>(col)];
}

// Sends no signal itself, so callers wrap it in a model reset.
void JobGrid::blankCells()
{
    for (auto& row : m_cells) {
        for (QString& cell : row) {
            cell.clear();
        }
    }
}

// The header texts go too, while the widths stay; InitJobGrid brings the headers back.
void JobGrid::ClearAll()
{
    beginResetModel();
    blankCells();
    endResetModel();
}

void JobGrid::InitJobGrid()
{
    beginResetModel();
    blankCells();
    m_widths = kWidths;
    const auto& headers = HeaderTexts();
    for (int c = 1; c < Cols; ++c) {
        m_cells[0][static_cast<size_t>(c)] = headers[static_cast<size_t>(c)];
    }
    endResetModel();
}

// Call it only after AddTask has succeeded. The row is the task count, which then includes the new
// task, and the values come from the current task, which is then that same task. After a refused
// AddTask the count still points at the previous task's row, which would be overwritten.
void JobGrid::AddToGrid(const CJob& job)
{
    const int row = job.TaskCount();
    // Row 0 is the header: a task never goes there.
    if (row < 1) {
        ThrowOutOfRange("JobGrid::AddToGrid", row, ColName);
    }
    const CTask& task = job.Task();
    // Column by column, each value computed just before its cell is written,
    // so that a failure leaves the cells before it written.
    setText(row, ColName, task.Name());
    setText(row, ColFILI, CurrencyToText(task.FILI()));
    setText(row, ColSTLI, CurrencyToText(task.STLI()));
    setText(row, ColFreq, CurrencyToText(task.Frequency()));
    setText(row, ColDur, SingleToText(task.Duration()));
    setText(row, ColVert, VertText(task.VertOrigin(), task.lengthUnit()));
}

// Relies on the working columns lying side by side: a column placed between ColCumF and ColSubCLI
// would be cleared as well.
void JobGrid::ClearWorking()
{
    for (int r = 1; r < Rows; ++r) {
        for (int c = ColCumF; c <= ColSubCLI; ++c)
            setText(r, c, QString());
    }
}

// Changes the grid alone; the task has to be removed from the job separately, or the task count no
// longer fits the filled rows.
void JobGrid::DeleteRow(int r)
{
    if (r < 1 || r >= Rows) {
        ThrowOutOfRange("JobGrid::DeleteRow", r, 0);
    }
    // Deleting row 23 copies row 24 over it; deleting row 24 skips this loop and only blanks the
    // last row below.
    for (int i = r; i < Rows - 1; ++i) {
        m_cells[static_cast<size_t>(i)] = m_cells[static_cast<size_t>(i + 1)];
    }
    for (QString& cell : m_cells[Rows - 1]) {
        cell.clear();
    }
    // The rows stay; only what they show changes.
    emit dataChanged(index(r - 1, 0), index(Rows - 2, Cols - 1), {Qt::DisplayRole, Qt::EditRole});
}

QString VertText(int16_t vertOrigin, LengthUnit unit)
{
    const QString number = IntegerToText(vertOrigin);
    return unit == LengthUnit::Centimetres ? number + QStringLiteral(" cm") : number;
}

// Reads back what VertText wrote: "75 cm" loses its ending and gives 75 in centimetres, while a
// plain "30" gives 30 in inches. The ending must match exactly, space included.
GridVert TextToVert(const QString& text)
{
    static const QString cm = QStringLiteral(" cm");
    if (text.endsWith(cm))
        return {TextToInteger(text.chopped(cm.size())), LengthUnit::Centimetres};
    return {TextToInteger(text), LengthUnit::Inches};
}

// Names a unit only where the job mixes it. If all tasks weigh in kg but some lengths are in
// inches and others in centimetres, the result is the named task's length unit alone; a job
// without a mix gives an empty text.
QString UnitsBesideTaskName(const TaskCollection& tasks, const QString& name)
{
    if (name.isEmpty() || !tasks.contains(name))
        return {};
    bool pounds = false;
    bool kilograms = false;
    bool inches = false;
    bool centimetres = false;
    for (int position = 1; position <= tasks.count(); ++position) {
        const CTask& t = *tasks.item(position);
        (WeightUnitOf(t) == QLatin1String("kg") ? kilograms : pounds) = true;
        (t.lengthUnit() == LengthUnit::Centimetres ? centimetres : inches) = true;
    }
    const CTask& task = *tasks.item(name);
    QStringList units;
    if (pounds && kilograms)
        units << WeightUnitOf(task);
    if (inches && centimetres)
        units << LengthUnitKey(task.lengthUnit());
    return units.join(QStringLiteral(", "));
}

// A table's cells have no children, so a valid parent gets 0. The header row is not counted.
int JobGrid::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Rows - 1;
}

int JobGrid::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Cols;
}

QVariant JobGrid::data(const QModelIndex& index, int role) const
{
    // Unlike text(), an index out of range gets an empty value here and does not throw.
    if (!index.isValid() || index.row() < 0 || index.row() >= Rows - 1 || index.column() < 0
        || index.column() >= Cols) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return m_cells[static_cast<size_t>(index.row() + 1)][static_cast<size_t>(index.column())];
    }
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment horizontal =
            index.column() >= ColFILI ? Qt::AlignRight : Qt::AlignLeft;
        // As an int: the item delegates of Qt 6.4 read the role with toInt().
        return (horizontal | Qt::AlignVCenter).toInt();
    }
    return {};
}

QVariant JobGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < Cols
        && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        return m_cells[0][static_cast<size_t>(section)];
    }
    // Task rows carry no row header of their own: the empty, zero-width
    // column 0 stands where a row header would.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
        return QString();
    }
    return {};
}
