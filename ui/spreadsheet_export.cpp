/*
 * Adds the menu command that writes the jobs of the database to a workbook, and carries it through
 * from the file dialog to the closing message. The click handler asks for a path, runs
 * ExportJobsWorkbook with one callback that collects left-out records and one that shows progress
 * and passes on Cancel, and then tells the outcomes apart in a fixed order: the database could not
 * be read, the user cancelled, the file could not be written, or it was written. The folder last
 * chosen is kept for the next suggestion.
 */
#include "spreadsheet_export.h"

#include "database.h"
#include "error.h"
#include "export_file_dialog.h"
#include "jobs_workbook.h"
#include "main_window.h"
#include "message_sink.h"
#include "mmain.h"
#include "program_title.h"
#include "stored_jobs.h"
#include "stored_query.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QStatusBar>

namespace {


// For the export, only a stored query's own work counts against its time
// limit, as in brennock-cli: a large job database takes longer than that to
// write out, and the user can stop it.
class WalkTimeForExport {
public:
    // The earlier setting is read before the body changes it, so that the destructor can put it
    // back, also when an exception ends the export. A copy would put it back a second time, hence
    // the deleted copy operations.
    WalkTimeForExport() : m_before(Connection::recordWalkTime())
    {
        Connection::setRecordWalkTime(Connection::RecordWalkTime::QueryOnly);
    }
    ~WalkTimeForExport() { Connection::setRecordWalkTime(m_before); }
    WalkTimeForExport(const WalkTimeForExport&) = delete;
    WalkTimeForExport& operator=(const WalkTimeForExport&) = delete;

private:
    Connection::RecordWalkTime m_before;
};

}  // namespace

SpreadsheetExport::SpreadsheetExport(frmMain& window, QMenu& file, QAction* before)
    : QObject(&window), w(window)
{
    setObjectName(QStringLiteral("spreadsheetExport"));
    mnuFileExportSpreadsheet = new QAction(QStringLiteral("Export &Jobs to Spreadsheet..."), &file);
    mnuFileExportSpreadsheet->setObjectName(QStringLiteral("mnuFileExportSpreadsheet"));
    // On macOS Qt may move an action to the application menu because of its text; NoRole keeps
    // this one in the File menu.
    mnuFileExportSpreadsheet->setMenuRole(QAction::NoRole);
    mnuFileExportSpreadsheet->setStatusTip(QStringLiteral("Writes every job of the job database, with its tasks, "
                                                         "to an .xlsx workbook"));
    file.insertAction(before, mnuFileExportSpreadsheet);
    connect(mnuFileExportSpreadsheet, &QAction::triggered, this, &SpreadsheetExport::mnuFileExportSpreadsheet_Click);
}

// The folder is the last one used, else Documents, else the home folder. The name follows the
// database: "plant.mdb" suggests "plant.xlsx". A name with "://" in it is an address rather than a
// file, and gives "jobs.xlsx", as does having no database.
QString SpreadsheetExport::suggestedPath() const
{
    QString folder = m_lastFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const CDatabase* database = w.database();
    QString name = database ? QFileInfo(database->dbName()).completeBaseName() : QString();
    if (name.isEmpty() || (database && database->dbName().contains(QStringLiteral("://"))))
        name = QStringLiteral("jobs");
    return QDir(folder).filePath(name + QStringLiteral(".xlsx"));
}

void SpreadsheetExport::mnuFileExportSpreadsheet_Click()
{
    const QString title = QStringLiteral("Export Jobs to Spreadsheet");
    const QStringList filters = {QStringLiteral("Excel workbooks (*.xlsx)"), QStringLiteral("All files (*)")};
    QString path;
    try {
        path = m_dialog ? m_dialog->ShowSave(title, filters, suggestedPath())
                        : AskExportFile(title, filters, QStringLiteral("xlsx"), suggestedPath());
    } catch (const BrennockError&) {
        return;  // cancelled
    }
    if (path.isEmpty())
        return;
    // Only a name without any suffix is completed: "jobs" becomes "jobs.xlsx", while "jobs.v2" is
    // kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    // Remembered before the export runs, so a cancelled or failed one still opens in this folder
    // next time.
    m_lastFolder = QFileInfo(path).absolutePath();

    QProgressDialog progress(&w);
    progress.setObjectName(QStringLiteral("dlgExportProgress"));
    progress.setWindowTitle(ProgramTitle());
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setLabelText(QStringLiteral("Writing the jobs to %1...").arg(QFileInfo(path).fileName()));
    progress.setCancelButtonText(QStringLiteral("Cancel"));
    // An empty range gives a busy bar, as the number of jobs is not known here.
    progress.setRange(0, 0);
    progress.setMinimumDuration(500);
    // In a range of 0 to 0, setValue(0) is already the maximum. With auto-reset on, the first
    // progress call would reset the dialog and, with auto-close, hide it.
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    std::vector<LeftOutRecord> leftOut;
    std::unique_ptr<JobsWorkbook> book;
    QString failure;
    try {
        // Lives only within the try block, so the earlier time setting is back before any message
        // box opens. It is declared before the store and therefore outlasts it.
        WalkTimeForExport walkTime;
        JobStore store = w.jobStore(QStringLiteral("Export Jobs to Spreadsheet"));
        book = ExportJobsWorkbook(
            store, path,
            [&](const LeftOutRecord& r) { leftOut.push_back(r); },
            [&](int jobs) {
                // Cancel is looked at only on multiples of progressEvery; jobs in between go on
                // without touching the dialog. Returning false asks the export to stop.
                if (jobs % progressEvery != 0)
                    return true;
                progress.setLabelText(QStringLiteral("Writing the jobs to %1: %2 so far...")
                                          .arg(QFileInfo(path).fileName(), QLocale().toString(jobs)));
                progress.setValue(0);  // shows the dialog once it is due, and takes Cancel
                return !progress.wasCanceled();
            });
    } catch (const BrennockError& e) {
        // Only kept here and shown after progress.close(), so that the message does not open over
        // the progress dialog.
        failure = e.description();
    }
    progress.close();
    if (!failure.isEmpty()) {
        MsgBox(QStringLiteral("The workbook was not written: the job database could not be read.\n\n") + failure,
               MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
        return;
    }
    if (!book)
        return;  // cancelled: nothing was written
    // Has to come after the null check, as a cancelled export has no workbook to ask.
    if (!book->ok()) {
        MsgBox(QStringLiteral("The workbook was not written.\n\n") + book->error(), MsgButtons::OK,
               MsgIcon::Exclamation, ProgramTitle());
        return;
    }
    ReportLeftOut(QStringLiteral("the workbook"), leftOut);
    if (!book->notes().isEmpty())
        MsgBox(QStringLiteral("The workbook was written, with these remarks:\n\n") + book->notes().join(QLatin1Char('\n')),
               MsgButtons::OK, MsgIcon::Information, ProgramTitle());
    w.statusBar()->showMessage(QStringLiteral("%1 jobs with %2 tasks written to %3.")
                                   .arg(QLocale().toString(book->jobs()), QLocale().toString(book->tasks()),
                                        QDir::toNativeSeparators(path)),
                               8000);
}
