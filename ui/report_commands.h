#pragma once

#include "job_report.h"

#include <QObject>

#include <functional>
#include <memory>

class DatabaseFileDialog;
class JobHeaderPane;
class MainMenu;
class QAction;
class QPrintPreviewDialog;
class frmMain;

// File > "&Print..." and "&Export PDF...": the job report of the job in the
// window, previewed and printed, or written to a PDF file chosen in a save
// dialog. The report shows the header boxes as they stand, the job's tasks
// and the CLI as "Calculate Job" last gave it.
class ReportCommands : public QObject {
    Q_OBJECT
public:
    // Puts "&Export PDF..." right after "&Print..." and connects both.
    ReportCommands(frmMain& window, MainMenu& menu, JobHeaderPane& header);
    ~ReportCommands() override;

    QAction* mnuFileExportPdf = nullptr;

    // The dialog that asks for the PDF file; the program's own file dialog
    // unless one is set (tests set theirs). The caller keeps ownership.
    void setFileDialog(DatabaseFileDialog* dialog) { m_dialog = dialog; }
    // Shows the print preview; by default exec(). Tests replace it, as no
    // test opens a real modal dialog.
    std::function<void(QPrintPreviewDialog&)> showPreview;

    // The report of the job as the window shows it now.
    JobReport CurrentReport() const;

    void mnuFilePrint_Click();
    void mnuFileExportPdf_Click();

private:
    // Tells the user there is nothing to put in the report; true when so.
    bool NothingToReport(const QString& what) const;
    QString SuggestedPdfPath() const;

    frmMain& w;
    JobHeaderPane& m_header;
    DatabaseFileDialog* m_dialog = nullptr;
    QString m_lastFolder;
};
