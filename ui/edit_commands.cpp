/*
 * Gives Cut, Copy and Paste their effect: text boxes are sent their own shortcut key, while the
 * job grid and the result row are turned into tab-separated text. The menu command, the context
 * menus and the copy-key filters all take that text from JobGridCopyText and ResultsCopyText, so
 * the three routes copy the same thing. Both build it from the window at the moment of copying,
 * and an empty string means nothing to copy: ToClipboard then does nothing and the context menu
 * greys its entry.
 */
#include "edit_commands.h"

#include "error.h"
#include "job.h"
#include "job_grid.h"
#include "job_grid_pane.h"
#include "main_window.h"
#include "number_text.h"
#include "task.h"
#include "worksheet_pane.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

#include <functional>
#include <utility>

namespace {

// Cells must come in already quoted, since a raw tab or line break here would shift the columns.
// The cells A and 1.5 give A, a tab, 1.5 and a line feed.
QString Row(const QStringList& cells)
{
    return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

// A cell computed by the window: a number, or nothing when it cannot be had.
QString ComputedCell(const std::function<Currency()>& value)
{
    // A BrennockError leaves the cell empty rather than dropping it, so later values stay under
    // their own headings. Other exceptions pass through.
    try {
        return CurrencyToText(value());
    } catch (const BrennockError&) {
        return {};
    }
}

// A list that is not editable counts as no text box, so Copy goes on to try the grid and the
// result row.
bool IsTextBox(QWidget* widget)
{
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
        qobject_cast<QTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
        return true;
    const auto* list = qobject_cast<QComboBox*>(widget);
    return list && list->isEditable();
}

// Empty text leaves what is already on the clipboard in place.
void ToClipboard(const QString& text)
{
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// The copy key on the job grid or the result row: the whole table, as Edit >
// Copy gives it (the grid would otherwise copy the one cell in focus).
class CopyKey : public QObject {
public:
    CopyKey(std::function<QString()> text, QObject* parent) : QObject(parent), m_text(std::move(text)) {}

protected:
    // Qt asks with ShortcutOverride before it runs a shortcut; accepting that makes the key arrive
    // here as a KeyPress instead of going to a menu. The text is copied on the KeyPress alone, so
    // one press copies once, and returning true keeps the widget's own copying from running
    // afterwards.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            if (event->type() == QEvent::KeyPress)
                ToClipboard(m_text());
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<QString()> m_text;
};

}  // namespace

// The apostrophe goes in before the quoting, so that it ends up inside the quotes: =A"1 becomes
// '=A"1 and then "'=A""1".
QString SpreadsheetTextCell(const QString& text)
{
    QString cell = text;
    if (!cell.isEmpty()) {
        const QChar first = cell.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@') || first.category() == QChar::Other_Control)
            cell.prepend(QLatin1Char('\''));
    }
    if (cell.contains(QLatin1Char('\t')) || cell.contains(QLatin1Char('\n')) ||
        cell.contains(QLatin1Char('\r')) || cell.contains(QLatin1Char('"'))) {
        // Inner quotes are doubled before the outer pair is added, or the outer pair would be
        // doubled too.
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QString SpreadsheetNumberCell(const QString& number, const QLocale& locale)
{
    QString cell = number;
    cell.replace(QLatin1Char('.'), locale.decimalPoint());
    return cell;
}

QString JobGridText(const JobGrid& grid, int taskCount, bool withCalculation, const QLocale& locale)
{
    // The loop below runs through the column numbers from ColName to this one, so the order of
    // JobGrid's columns is the order on the clipboard.
    const int lastColumn = withCalculation ? JobGrid::ColSubCLI : JobGrid::ColVert;
    const auto line = [&](int row) {
        QStringList cells;
        for (int col = JobGrid::ColName; col <= lastColumn; ++col) {
            const QString text = grid.text(row, col);
            // Row 0 holds the program's own words and the number columns its
            // figures; only task names come from the user.
            if (row == 0)
                cells << text;
            else if (col == JobGrid::ColName)
                cells << SpreadsheetTextCell(text);
            else
                cells << SpreadsheetNumberCell(text, locale);
        }
        return Row(cells);
    };
    QString text = line(0);
    for (int row = 1; row <= taskCount && row < JobGrid::Rows; ++row)
        text += line(row);
    return text;
}

QString TaskResultsText(const CTask& task, const QLocale& locale)
{
    // Heading and value come from the same entry, so the two lines keep in step; the order here is
    // the column order.
    const std::pair<const char*, Currency (CTask::*)() const> values[] = {
        {"HMO", &CTask::HMO},     {"HMD", &CTask::HMD},     {"VMO", &CTask::VMO},
        {"VMD", &CTask::VMD},     {"DM", &CTask::DM},       {"AMO", &CTask::AMO},
        {"AMD", &CTask::AMD},     {"CMO", &CTask::CMO},     {"CMD", &CTask::CMD},
        {"CM", &CTask::CM},       {"FM", &CTask::FM},       {"FIRWL", &CTask::FIRWL},
        {"STRWL", &CTask::STRWL}, {"FILI", &CTask::FILI},   {"STLI", &CTask::STLI},
    };
    QStringList heading{QStringLiteral("Taskname")};
    QStringList row{SpreadsheetTextCell(task.Name())};
    for (const auto& [name, member] : values) {
        heading << QString::fromLatin1(name);
        row << SpreadsheetNumberCell(ComputedCell([&task, member = member] { return (task.*member)(); }), locale);
    }
    return Row(heading) + Row(row);
}

QString JobGridCopyText(const frmMain& w)
{
    const int tasks = w.job().TaskCount();
    if (tasks <= 0)
        return {};
    // The cumulative columns count once Calculate Job has filled them for
    // every task of the job and the CLI it gave is on show.
    bool calculated = !w.jobGridPane()->lblCLI->text().isEmpty();
    // One blank cell in the three columns drops all three: with three tasks and no CumF in row 3,
    // the copy ends at Vert.
    for (int row = 1; calculated && row <= tasks && row < JobGrid::Rows; ++row) {
        for (int col : {JobGrid::ColCumF, JobGrid::ColCumFM, JobGrid::ColSubCLI})
            calculated = calculated && !w.work().grid().text(row, col).isEmpty();
    }
    return JobGridText(w.work().grid(), tasks, calculated);
}

QString ResultsCopyText(const frmMain& w)
{
    if (!w.resultsTask())
        return {};
    bool shown = false;
    // One filled label is enough; with all of them blank nothing is copied, even though the window
    // still has a task.
    for (const QLabel* label : w.worksheetPane()->results())
        shown = shown || !label->text().isEmpty();
    return shown ? TaskResultsText(*w.resultsTask()) : QString();
}

QWidget* ResultsArea(const frmMain& w)
{
    return w.worksheetPane()->result(WorksheetPane::HMOResult)->parentWidget();
}

// True means that the key was sent, not that the box had anything selected.
bool SendStandardKey(QWidget* box, QKeySequence::StandardKey key)
{
    if (!box || !IsTextBox(box))
        return false;
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (bindings.isEmpty() || bindings.constFirst().isEmpty())
        return false;
    // The first binding of the platform is used, and of that its first key.
    const QKeyCombination combination = bindings.constFirst()[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(box, &press);
    QCoreApplication::sendEvent(box, &release);
    return true;
}

void EditCommands::mnuEditCut_Click()
{
    SendStandardKey(w.focusWidget(), QKeySequence::Cut);
}

void EditCommands::mnuEditCopy_Click()
{
    QWidget* focus = w.focusWidget();
    // The text box goes first. The null test has to come before the focus is compared with the
    // panes.
    if (SendStandardKey(focus, QKeySequence::Copy) || !focus)
        return;
    QWidget* results = ResultsArea(w);
    if (focus == w.jobGridPane()->grdJob)
        ToClipboard(JobGridCopyText(w));
    else if (focus == results || results->isAncestorOf(focus))
        ToClipboard(ResultsCopyText(w));
}

void EditCommands::mnuEditPaste_Click()
{
    SendStandardKey(w.focusWidget(), QKeySequence::Paste);
}

// Both panes must exist by now, since their widgets are given policies and filters here. The
// window is the parent and deletes this object.
EditCommands::EditCommands(frmMain& window) : QObject(&window), w(window)
{
    setObjectName(QStringLiteral("editCommands"));
    // A click on the result row puts the focus there, for Edit > Copy; the
    // row stays out of the Tab order.
    QWidget* results = ResultsArea(w);
    results->setFocusPolicy(Qt::ClickFocus);
    results->setContextMenuPolicy(Qt::CustomContextMenu);
    for (QLabel* label : w.worksheetPane()->results())
        label->setContextMenuPolicy(Qt::NoContextMenu);  // the row's menu, not the label's
    connect(results, &QWidget::customContextMenuRequested, this, [this, results](QPoint at) {
        QMenu menu;
        QAction* copy = menu.addAction(QStringLiteral("&Copy Task Results"));
        copy->setEnabled(!ResultsCopyText(w).isEmpty());
        // The text is built again after the menu closes; a dismissed menu gives null, which is not
        // the copy action.
        if (menu.exec(results->mapToGlobal(at)) == copy)
            ToClipboard(ResultsCopyText(w));
    });

    // The filter belongs to the widget it watches and goes with it.
    results->installEventFilter(new CopyKey([this] { return ResultsCopyText(w); }, results));

    QTableView* grid = w.jobGridPane()->grdJob;
    grid->installEventFilter(new CopyKey([this] { return JobGridCopyText(w); }, grid));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](QPoint at) {
        QMenu menu;
        QAction* copy = menu.addAction(QStringLiteral("&Copy Job Rows"));
        copy->setEnabled(!JobGridCopyText(w).isEmpty());
        // A table view reports the position in its viewport's coordinates, so the viewport does
        // the mapping.
        if (menu.exec(grid->viewport()->mapToGlobal(at)) == copy)
            ToClipboard(JobGridCopyText(w));
    });
}
