// db export --xlsx: the jobs of a job database as a spreadsheet workbook.

#include "commands.h"

#include "error.h"
#include "jobs_workbook.h"
#include "output.h"
#include "job_database_name.h"
#include "job_store.h"
#include "stored_query.h"
#include "terminal_password.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

int RunDbExportXlsx(const QString& path, const QString& workbook)
{
    // A null connection ends the command without a word here; anything to be said about it has to
    // come from OpenForExport().
    const std::shared_ptr<Connection> db = OpenForExport(path);
    if (!db)
        return ExitStatus::BadInput;
    const QString name = JobDatabaseDisplayName(path);
    NoteNewerLayout(*db, name, QStringLiteral("the workbook"));
    int status = ExitStatus::Ok;
    // Both name and status are captured by reference, so one record left out turns the exit status
    // to BadInput while the export goes on and the workbook is still written. The three-text form
    // of arg() fills all places in one pass, so a "%2" inside a job's name stays as it is.
    const auto onLeftOut = [&](const LeftOutRecord& r) {
        WriteErr(QStringLiteral("%1: %2 left out: %3").arg(name, r.record, r.why));
        status = ExitStatus::BadInput;
    };
    std::unique_ptr<JobsWorkbook> book;
    try {
        JobStore store(*db);
        book = ExportJobsWorkbook(store, workbook, onLeftOut);
    } catch (const BrennockError& e) {
        WriteErr(QStringLiteral("%1: the export stopped, and no workbook was written: %2").arg(name, e.description()));
        return ExitStatus::BadInput;
    }
    // Two ways to fail without an exception: no book at all, or a book that carries its own error
    // text.
    if (!book || !book->ok()) {
        WriteErr(book ? book->error() : QStringLiteral("%1: no workbook was written").arg(workbook));
        return ExitStatus::BadInput;
    }
    for (const QString& note : book->notes())
        WriteErr(QStringLiteral("warning: %1: %2").arg(workbook, note));
    WriteOut(QStringLiteral("%1: %2 jobs with %3 tasks written\n")
                 .arg(QDir::toNativeSeparators(workbook))
                 .arg(book->jobs())
                 .arg(book->tasks())
                 .toUtf8());
    return status;
}
