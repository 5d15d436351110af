#pragma once

#include <QKeySequence>
#include <QLocale>
#include <QObject>
#include <QString>

class CTask;
class JobGrid;
class QWidget;
class frmMain;

// Edit > Cut, Copy and Paste, and the text they put on the clipboard.
//
// In a text box they do what the box's own shortcut keys do. In the job grid
// and in the result row, Copy puts the figures on the clipboard as lines of
// tab-separated cells under a heading line, which a spreadsheet pastes into
// cells: numbers as the window shows them, with the decimal separator of the
// user's locale, so that a spreadsheet set to that language reads 1,5 as a
// number, not as a date.

// A text cell as a spreadsheet reads it back as the same text: a cell holding
// a tab, a line break or a quote is quoted (its quotes doubled); a cell that
// a spreadsheet would run as a formula (it begins with =, +, -, @ or a
// control character) starts with an apostrophe, which spreadsheets read as
// "this is text".
QString SpreadsheetTextCell(const QString& text);

// A number as the window writes it (a full stop, no grouping) with the
// locale's decimal separator instead of the full stop.
QString SpreadsheetNumberCell(const QString& number, const QLocale& locale);

// The job grid's task rows 1..taskCount under its heading: task name, FILI,
// STLI, Freq, Dur and Vert; with withCalculation also CumF, CumFM and SubCLI
// (what Calculate Job writes). Numbers in `locale`'s decimal separator.
QString JobGridText(const JobGrid& grid, int taskCount, bool withCalculation,
                    const QLocale& locale = QLocale());
// The task's name and its fifteen computed values (HMO to STLI) under a
// heading line; a value that cannot be computed is an empty cell.
QString TaskResultsText(const CTask& task, const QLocale& locale = QLocale());

// What Edit > Copy takes from the window where the focus is, as the
// clipboard would get it; empty when Copy has nothing to copy there (a text
// box copies its own selection instead).
QString JobGridCopyText(const frmMain& w);
QString ResultsCopyText(const frmMain& w);
// The widget that holds the result row; a click on it gives it the focus, so
// that Edit > Copy knows where to copy from.
QWidget* ResultsArea(const frmMain& w);

// Sends a text box (a line edit, a text edit, a spin box or an editable
// list) the key of its own shortcut for `key`, so that it acts exactly as
// when that key is pressed. False, and nothing sent, for any other widget.
bool SendStandardKey(QWidget* box, QKeySequence::StandardKey key);

// The Edit menu's commands, made by the window's commands (main_menu.h).
// They also give the job grid and the result row a context menu with Copy,
// and make the copy key there (Ctrl+C) copy as Edit > Copy does.
class EditCommands : public QObject {
    Q_OBJECT
public:
    explicit EditCommands(frmMain& window);

    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();

private:
    frmMain& w;
};
