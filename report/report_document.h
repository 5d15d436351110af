#pragma once

#include <QDateTime>
#include <QLocale>
#include <QPageSize>
#include <QString>

class QPagedPaintDevice;
struct JobReport;

// Lays a job report out and paints it, page by page, on any paged device:
// the printer of the print preview, or a PDF file.
//
// The text flows through a QTextDocument (tables that continue across pages
// repeat their heading rows, long names and descriptions wrap, a heading
// never stays alone at the foot of a page); each page then gets its running
// head and foot painted with QPainter: the job title and the date printed at
// the top, the program's name and version and "Page n of m" at the bottom.
// The chart is drawn into the page as vector graphics.
//
// Needs a QApplication (the chart is a Qt Charts chart).

struct ReportPrintOptions {
    // The date and time the report says it was printed.
    QDateTime printedAt = QDateTime::currentDateTime();
    // For that date and the paper size.
    QLocale locale;
};

// The program's name and version as the report prints them.
QString ReportProgramName();

// The paper for a locale: Letter where it is the usual office paper (the
// United States, Canada, Mexico and the countries that follow them), A4
// everywhere else.
QPageSize::PageSizeId PaperFor(const QLocale& locale);

// Paints the report on the device's pages with the device's page layout
// (size, orientation, margins) as it is set; gives the number of pages
// painted, 0 when the device could not be painted on.
int PaintJobReport(const JobReport& report, QPagedPaintDevice& device,
                   const ReportPrintOptions& options = {});

// Writes the report as a PDF file. The file is written beside the target
// under a temporary name and renamed only once complete, so a failure never
// leaves a partial file, nor touches a file already there. On failure gives
// false and says why in `error` (in words for the user, naming the file).
bool WriteJobReportPdf(const JobReport& report, const QString& path, QPageSize::PageSizeId paper,
                       QString* error, const ReportPrintOptions& options = {});
