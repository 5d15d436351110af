/*
 * Adds Export PDF to the File menu and carries out both that command and Print. Both first ask for
 * a report, which is either the comparison on show or the window's job, and stop if there is none,
 * the user having been told why by then. Print hands the report to a preview dialog that paints it
 * on request; export asks for a path and writes the PDF there. The folder of the last export is
 * kept in the object for the next suggestion.
 */
#include "report_commands.h"

#include "compare_commands.h"
#include "export_file_dialog.h"
#include "job_header_pane.h"
#include "main_menu.h"
#include "main_window.h"
#include "message_sink.h"
#include "mmain.h"
#include "ole_date.h"
#include "program_title.h"
#include "report_document.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace {


// A job title as a file name: characters that no file system takes become
// spaces.
QString FileNameOf(const QString& title)
{
    // For example, "Lift: box 3/4" becomes "Lift  box 3 4" in the loop, and the second
    // simplified() closes the double space to give "Lift box 3 4".
    QString name = title.simplified();
    static const QString forbidden = QStringLiteral("/\\\\:*?\"<>|");
    for (QChar& c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    name = name.simplified();
    // A leading full stop would make the file hidden on Unix systems. A title of nothing but full
    // stops ends up empty and takes the default name.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("Job report") : name;
}

}  // namespace

ReportCommands::ReportCommands(frmMain& window, MainMenu& menu, JobHeaderPane& header)
    : QObject(&window), w(window), m_header(header)
{
    setObjectName(QStringLiteral("reportCommands"));
    mnuFileExportPdf = new QAction(QStringLiteral("&Export PDF..."), menu.mnuFile);
    mnuFileExportPdf->setObjectName(QStringLiteral("mnuFileExportPdf"));
    // Without this, Qt on macOS may move an item to the application menu on the strength of its
    // text.
    mnuFileExportPdf->setMenuRole(QAction::NoRole);
    const QList<QAction*> items = menu.mnuFile->actions();
    const qsizetype print = items.indexOf(menu.mnuFilePrint);
    // The new item goes before the one that follows Print. If Print is the last item, value()
    // gives null and insertAction() appends.
    menu.mnuFile->insertAction(items.value(print + 1), mnuFileExportPdf);

    connect(menu.mnuFilePrint, &QAction::triggered, this, &ReportCommands::mnuFilePrint_Click);
    connect(mnuFileExportPdf, &QAction::triggered, this, &ReportCommands::mnuFileExportPdf_Click);
    // Kept as a replaceable function, so that the preview can be handled without the modal exec().
    showPreview = [](QPrintPreviewDialog& dialog) { dialog.exec(); };
}

ReportCommands::~ReportCommands() = default;

// The header is read from the boxes as they stand at this moment, the rest from the window's work.
JobReport ReportCommands::CurrentReport() const
{
    ReportHeader h;
    h.department = m_header.txtInfo(JobHeaderPane::Department);
    h.jobTitle = m_header.txtInfo(JobHeaderPane::JobTitle);
    h.analyst = m_header.txtInfo(JobHeaderPane::Analyst);
    h.jobDescription = m_header.txtInfo(JobHeaderPane::JobDescription);
    // A date is printed in its four-digit-year form; a box that holds no
    // date is printed as it stands.
    const QString date = m_header.txtInfo(JobHeaderPane::Date);
    const std::optional<double> ole = TextToOleDate(date);
    h.analysisDate = ole ? ReportDate(*ole) : date.trimmed();
    return MakeJobReport(w.work(), h);
}

// `what` is the verb that completes the message, such as "print". An empty result means that the
// message has been shown, so the callers return without another.
std::optional<JobReport> ReportCommands::ReportToGive(const QString& what) const
{
    // A comparison on show takes precedence over the job. When it yields no report the command
    // ends here and does not fall back to the job's own report.
    if (m_compare && m_compare->ComparisonShown()) {
        if (std::optional<JobReport> report = m_compare->ComparisonReport())
            return report;
        MsgBox(QStringLiteral("The job after has no tasks: there is nothing to %1.").arg(what), MsgButtons::OK,
               MsgIcon::Information, ProgramTitle());
        return std::nullopt;
    }
    if (w.job().TaskCount() > 0)
        return CurrentReport();
    MsgBox(QStringLiteral("The job has no tasks: there is nothing to %1. Add the job's tasks first.").arg(what),
           MsgButtons::OK, MsgIcon::Information, ProgramTitle());
    return std::nullopt;
}

void ReportCommands::mnuFilePrint_Click()
{
    const std::optional<JobReport> given = ReportToGive(QStringLiteral("print"));
    if (!given)
        return;
    const JobReport& report = *given;
    QPrinter printer(QPrinter::HighResolution);
    // Without a printer the paper is the one of the user's country.
    if (QPrinterInfo::defaultPrinter().isNull())
        printer.setPageSize(QPageSize(PaperFor(QLocale())));
    printer.setDocName(report.header.jobTitle.trimmed().isEmpty()
                           ? QStringLiteral("Job report")
                           : QStringLiteral("Job report: ") + report.header.jobTitle.simplified());
    printer.setCreator(ReportProgramName());
    QPrintPreviewDialog dialog(&printer, &w);
    dialog.setObjectName(QStringLiteral("printPreview"));
    dialog.setWindowTitle(QStringLiteral("Print Preview - Brennock II"));
    // The lambda holds its own copy of the report, so each repaint, after a change of page setup
    // for instance, draws the same content.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [report](QPrinter* target) { PaintJobReport(report, *target); });
    showPreview(dialog);
}

QString ReportCommands::SuggestedPdfPath(const QString& title) const
{
    // Tried in order: the folder of the last export, the user's documents folder, the home folder.
    // The later ones count only while the folder is still empty.
    QString folder = m_lastFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(FileNameOf(title) + QStringLiteral(".pdf"));
}

void ReportCommands::mnuFileExportPdf_Click()
{
    const std::optional<JobReport> report = ReportToGive(QStringLiteral("export"));
    if (!report)
        return;
    const QString title = QStringLiteral("Export PDF");
    const QStringList filters = {QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*)")};
    QString path;
    try {
        // The job database's dialog would add its own extension to a bare name.
        path = m_dialog ? m_dialog->ShowSave(title, filters, SuggestedPdfPath(report->header.jobTitle))
                        : AskExportFile(title, filters, QStringLiteral("pdf"), SuggestedPdfPath(report->header.jobTitle));
    } catch (const BrennockError&) {
        return;  // cancelled: nothing to do
    }
    // An empty path counts as a cancelled dialog too, as the exception above does.
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // Remembered before the writing, so the next suggestion starts in this folder even if the
    // export fails.
    m_lastFolder = QFileInfo(path).absolutePath();

    QString error;
    if (!WriteJobReportPdf(*report, path, PaperFor(QLocale()), &error))
        MsgBox(QStringLiteral("The PDF was not written.\n\n") + error, MsgButtons::OK, MsgIcon::Exclamation,
               ProgramTitle());
}
