#pragma once

#include "job_report.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class CompareCommands;
class DatabaseFileDialog;
class JobHeaderPane;
class MainMenu;
class QAction;
class QPrintPreviewDialog;
class frmMain;

// File > "&Print..." and "&Export PDF...": the job report of the job in the
// window, previewed and printed, or written to a PDF file chosen in a save
// dialog. The report shows the header boxes as they stand, the job's tasks
// and the CLI as "Calculate Job" last gave it. While the Compare view shows
// two jobs, they give instead the report of the job after with its "Before
// and after" section (CompareCommands::ComparisonReport).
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
    // Where the report of a comparison comes from, while one is shown.
    void showComparisonFrom(const CompareCommands* compare) { m_compare = compare; }

    void mnuFilePrint_Click();
    void mnuFileExportPdf_Click();

private:
    // The report that Print and Export PDF give now; nullopt, after telling
    // the user there is nothing to put in it, when there is none.
    std::optional<JobReport> ReportToGive(const QString& what) const;
    QString SuggestedPdfPath(const QString& title) const;

    frmMain& w;
    JobHeaderPane& m_header;
    DatabaseFileDialog* m_dialog = nullptr;
    const CompareCommands* m_compare = nullptr;
    QString m_lastFolder;
};
