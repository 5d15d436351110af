#pragma once

#include <QObject>
#include <QString>

class DatabaseFileDialog;
class QAction;
class QMenu;
class QAction;
class frmMain;

// File > "Export Jobs to &Spreadsheet...": every job of the job database in
// use, with its tasks, as an .xlsx workbook chosen in a save dialog
// (jobs_workbook.h). A large job database takes a while: a dialog shows how
// many jobs are written and Cancel stops the export, leaving no file.
class SpreadsheetExport : public QObject {
    Q_OBJECT
public:
    // Puts the item into `file`, before `before` (or at the end).
    SpreadsheetExport(frmMain& window, QMenu& file, QAction* before);

    QAction* mnuFileExportSpreadsheet = nullptr;

    // The dialog that asks for the file; the program's own unless one is set
    // (tests set theirs). The caller keeps ownership.
    void setFileDialog(DatabaseFileDialog* dialog) { m_dialog = dialog; }
    // How many jobs go by between two looks at Cancel.
    int progressEvery = 200;

    void mnuFileExportSpreadsheet_Click();

private:
    QString suggestedPath() const;

    frmMain& w;
    DatabaseFileDialog* m_dialog = nullptr;
    QString m_lastFolder;
};
