#pragma once

#include "add_task_to_job.h"
#include "job.h"
#include "job_grid.h"
#include "job_report.h"
#include "ole_date.h"
#include "task_entries.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

// Three tasks, one in each band that a real index can have: Low, Increased
// and High.
inline std::vector<CTask> ThreeBandTasks()
{
    return {
        MakeTask({"Tote from shelf to cart", 12, 15, 10, 30, 10, 40, 0, 0, "1", 1, "Good", false}),
        MakeTask({"Pallet to belt, bottom layer", 28, 33, 20, 6, 12, 32, 30, 30, "1", 1.5, "Fair", false}),
        MakeTask({"Sack from floor to hopper", 35, 40, 20, 5, 15, 60, 45, 30, "4", 2, "Poor", false}),
    };
}

// A job as the window holds it after "Add Task to Job" for each task and
// "Calculate Job".
struct CalculatedJob {
    CJob job;
    JobGrid grid;
    Currency cli;
    QString caption;

    explicit CalculatedJob(const std::vector<CTask>& tasks, bool calculate = true)
    {
        job.setJobTitle(QStringLiteral("Mixing room, line 2"));
        job.setDepartment(QStringLiteral("Dry goods"));
        job.setAnalyst(QStringLiteral("R. Okafor"));
        job.setAnalysisDate(DateToOle(QDate(2026, 12, 15)));
        job.setJobDescription(QStringLiteral("Sacks and totes from pallets to the mixer.\nNight shift."));
        for (const CTask& t : tasks)
            AddTaskToJob(job, grid, t);
        if (calculate)
            CalculateJob(grid, job, cli, caption);
    }

    JobReport report() const { return MakeJobReport(job, grid, caption, HeaderOf(job)); }
};

// Runs a poppler tool and gives its standard output.
inline QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString PdfText(const QString& pdf, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // Text in reading order, with a cell's wrapped lines joined again and
    // the typesetter's ligatures (fi, fl) taken apart, as a reader's search does.
    args << pdf << QStringLiteral("-");
    return RunTool(QStringLiteral(PDFTOTEXT), args).normalized(QString::NormalizationForm_KC).simplified();
}

inline int PdfPages(const QString& pdf)
{
    const QString info = RunTool(QStringLiteral(PDFINFO), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// The images of the PDF as pdfimages lists them: the page of each and its
// size in pixels ("3 800x600"). An image that ran over two pages would be
// listed on both.
inline QStringList PdfImages(const QString& pdf)
{
    QStringList images;
    const QStringList lines = RunTool(QStringLiteral(PDFIMAGES), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() > 4 && f[2] == QLatin1String("image"))
            images << QStringLiteral("%1 %2x%3").arg(f[0], f[3], f[4]);
    }
    return images;
}
