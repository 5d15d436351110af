/*
 * Exports the jobs of a store to an .xlsx workbook with one row per job on a Jobs sheet and one
 * row per task on one or more Tasks sheets. The rows go through libxlsxwriter into a temporary
 * file beside the target, and only commit() moves that file to the path asked for. The steps
 * therefore run in one order: construct, add jobs one by one, commit once. The first failure is
 * kept as the error text, later steps check for it, and commit() then discards the file. The
 * layout number of the job database decides which columns exist, and the headings and the rows
 * must apply it alike.
 */
#include "jobs_workbook.h"

#include "error.h"
#include "frequency_memo.h"
#include "number_text.h"
#include "ole_date.h"
#include "job_store.h"
#include "job_identity.h"
#include "layout_steps.h"
#include "stored_jobs.h"
#include "stored_query.h"
#include "task_fields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <sys/stat.h>

#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Position is column number here: addJob() writes these cells by the fixed numbers 0 to 7, so a
// column moved or inserted needs the same change there and in JobWidths.
const char* const JobColumns[] = {"JobID",          "Department", "JobTitle", "Analyst", "AnalysisDate",
                                  "JobDescription", "CLI",        "Tasks"};
// The task sheet: the job's ID and title, the task fields that the job
// database stores (task_fields.h, by its layout), then the two indices.
const char* const TaskJobColumns[] = {"JobID", "JobTitle"};
const char* const TaskIndexColumns[] = {"FILI", "STLI"};
// Column widths, in characters.
const double JobWidths[] = {7, 18, 30, 18, 12, 40, 10, 7};
const double TaskJobWidths[] = {7, 30};
// Looked up by the field's id, not by its place on the sheet, so a field that a layout leaves out
// does not shift the widths of the others.
const double TaskFieldWidths[] = {30, 5, 9, 9, 11, 10, 11, 10, 12, 11, 8, 9, 9, 12, 11};
const double TaskIndexWidths[] = {10, 10};
// Checks the count only; the order of the widths has to be kept in step with the ids by hand.
static_assert(std::size(TaskFieldWidths) == size_t(TaskFieldCount), "a width for each task field");

struct TaskColumn {
    QByteArray name;
    double width;
};

// Gives the headings in the order addJob() fills a task row: two job columns, the stored fields,
// two indices. Both places walk TaskFields() with the same isStoredIn() test, which is what keeps
// each value under its heading.
std::vector<TaskColumn> taskColumns(int layout)
{
    std::vector<TaskColumn> all;
    for (size_t i = 0; i < std::size(TaskJobColumns); ++i)
        all.push_back({TaskJobColumns[i], TaskJobWidths[i]});
    // What the job database stores of a task: it is what the workbook reads from.
    for (const TaskField& f : TaskFields())
        if (f.isStoredIn(layout))
            all.push_back({f.csvColumn, TaskFieldWidths[size_t(f.id)]});
    for (size_t i = 0; i < std::size(TaskIndexColumns); ++i)
        all.push_back({TaskIndexColumns[i], TaskIndexWidths[i]});
    return all;
}

// Rows count from 0 and row 0 holds the headings, so LastRow is also the number of data rows a
// sheet takes: 1048575 with the library's limit of 1048576.
constexpr lxw_row_t LastRow = LXW_ROW_MAX - 1;

// The nearest double to the shortest decimal text that reads back as the
// stored single: a weight stored as 27.3f shows as 27.3, not 27.2999992.
double singleValue(float value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // The plainly widened value stands if the text conversion fails.
    double shown = value;
    if (ec == std::errc())
        std::from_chars(buffer, end, shown);
    return shown;
}

}  // namespace

struct JobsWorkbook::Book {
    QTemporaryFile file;
    // The file's name in the encoding the C calls take; commit() needs it again for the
    // permissions and the rename.
    QByteArray fileName;
    QByteArray tmpdir;
    // Null until the library has opened the workbook and again once it is closed; the destructor
    // and commit() go by this to close it exactly once.
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* jobs = nullptr;
    lxw_worksheet* tasks = nullptr;
    int taskSheets = 0;
    lxw_format* heading = nullptr;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;
    // The next free row, counted from 0, as is taskRow for the current task sheet.
    lxw_row_t jobRow = 0;
    lxw_row_t taskRow = 0;
    // One memo for the whole export, handed to the index calculation of each task; its failed()
    // state also decides the note in commit().
    FrequencyMemo memo;
    int layout = NewestLayout;
    std::vector<TaskColumn> taskColumns;
};

// Leaves the workbook with its headings written and row 1 next on both sheets, or an error set;
// the caller has to look at ok() before going on.
JobsWorkbook::JobsWorkbook(const QString& path, int layout)
    : m_book(std::make_unique<Book>()), m_path(path)
{
    m_book->layout = layout;
    m_book->taskColumns = taskColumns(layout);
    const QFileInfo target(path);
    // Found out at the start, because the rename at the end could not put a file over a folder.
    if (target.isDir()) {
        fail(QStringLiteral("is a folder, not a file name"));
        return;
    }
    // Beside the target, so that the rename at the end stays within one file
    // system; libxlsxwriter's own working files go there too.
    m_book->file.setFileTemplate(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    // Opening creates the file and settles its unique name; it is closed again below because the
    // library opens it by name. The QTemporaryFile object still removes it when destroyed.
    if (!m_book->file.open()) {
        fail(QStringLiteral("cannot be written (%1)").arg(m_book->file.errorString()));
        return;
    }
    m_book->file.close();
    m_book->fileName = QFile::encodeName(m_book->file.fileName());
    m_book->tmpdir = QFile::encodeName(target.absolutePath());
    lxw_workbook_options options{};
    // Keeps only the current row of a sheet in memory and writes earlier ones out, so rows must be
    // filled from top to bottom and a finished row cannot be returned to.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_book->tmpdir.data();
    // Lets the packed file and its parts grow past 4 GB.
    options.use_zip64 = LXW_TRUE;
    m_book->workbook = workbook_new_opt(m_book->fileName.constData(), &options);
    if (!m_book->workbook) {
        fail(QStringLiteral("cannot be written"));
        return;
    }
    lxw_workbook* wb = m_book->workbook;
    m_book->heading = workbook_add_format(wb);
    format_set_bold(m_book->heading);
    m_book->date = workbook_add_format(wb);
    format_set_num_format(m_book->date, "yyyy-mm-dd");
    m_book->dateTime = workbook_add_format(wb);
    format_set_num_format(m_book->dateTime, "yyyy-mm-dd hh:mm:ss");

    m_book->jobs = workbook_add_worksheet(wb, "Jobs");
    for (lxw_col_t c = 0; c < lxw_col_t(std::size(JobColumns)); ++c) {
        worksheet_set_column(m_book->jobs, c, c, JobWidths[c], nullptr);
        worksheet_write_string(m_book->jobs, 0, c, JobColumns[c], m_book->heading);
    }
    // From JobIdentityLayout on, the job's identity, last.
    if (layout >= JobIdentityLayout) {
        const lxw_col_t c = lxw_col_t(std::size(JobColumns));
        worksheet_set_column(m_book->jobs, c, c, 38, nullptr);
        worksheet_write_string(m_book->jobs, 0, c, "JobUUID", m_book->heading);
    }
    worksheet_freeze_panes(m_book->jobs, 1, 0);
    m_book->jobRow = 1;
    startTaskSheet();
}

JobsWorkbook::~JobsWorkbook()
{
    // workbook_close() is also what frees the library's memory, and it writes the file as it does
    // so; the removal must therefore come after it. After commit() the pointer is null and nothing
    // happens here.
    if (m_book && m_book->workbook) {
        // Never finished: what was written is thrown away.
        workbook_close(m_book->workbook);
        m_book->workbook = nullptr;
        QFile::remove(m_book->file.fileName());
    }
}

// Only the first reason is kept, since later failures tend to follow from it. The text comes after
// the path and a colon, so `why` is worded to continue from there, as in "is a folder, not a file
// name".
void JobsWorkbook::fail(const QString& why)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), why);
}

// Called for the first sheet and again whenever one is full, giving "Tasks", "Tasks 2", "Tasks 3".
// On failure the sheet pointer is null, so callers must check ok() before writing a task.
void JobsWorkbook::startTaskSheet()
{
    ++m_book->taskSheets;
    const QByteArray name = m_book->taskSheets == 1 ? QByteArray("Tasks")
                                                    : "Tasks " + QByteArray::number(m_book->taskSheets);
    m_book->tasks = workbook_add_worksheet(m_book->workbook, name.constData());
    if (!m_book->tasks) {
        fail(QStringLiteral("the workbook could not take another sheet"));
        return;
    }
    for (lxw_col_t c = 0; c < lxw_col_t(m_book->taskColumns.size()); ++c) {
        worksheet_set_column(m_book->tasks, c, c, m_book->taskColumns[c].width, nullptr);
        worksheet_write_string(m_book->tasks, 0, c, m_book->taskColumns[c].name.constData(),
                               m_book->heading);
    }
    worksheet_freeze_panes(m_book->tasks, 1, 0);
    m_book->taskRow = 1;
}

void JobsWorkbook::addJob(const StoredJob& job)
{
    if (!ok() || !m_book->workbook)
        return;
    if (m_book->jobRow > LastRow) {
        fail(QStringLiteral("the job database holds more jobs than a sheet has rows (%1)").arg(LastRow));
        return;
    }
    const QString name = JobRecordName(job.id, job.jobTitle);
    lxw_worksheet* ws = m_book->jobs;
    // Writes one text cell. Empty text leaves no cell at all, over-long text is cut and noted
    // under the job's name, and a library error fails the whole export.
    const auto text = [&](lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& value,
                          const char* column) {
        if (value.isEmpty())
            return;
        QString cell = value;
        if (cell.size() > MaxCellText) {
            // The length counts UTF-16 units, so the cut can fall inside a character made of two;
            // the half left at the end is dropped too, and the cell is then one unit shorter than
            // the limit.
            cell.truncate(MaxCellText);
            if (cell.back().isHighSurrogate())
                cell.chop(1);
            m_notes << QStringLiteral("%1: the %2 is longer than a cell holds (%3 characters) and was cut there")
                           .arg(name, QString::fromLatin1(column), QString::number(MaxCellText));
        }
        if (const lxw_error e = worksheet_write_string(sheet, row, col, cell.toUtf8().constData(), nullptr))
            fail(QStringLiteral("%1 (%2)").arg(name, QString::fromUtf8(lxw_strerror(e))));
    };

    const lxw_row_t r = m_book->jobRow++;
    worksheet_write_number(ws, r, 0, job.id, nullptr);
    text(ws, r, 1, job.department, "Department");
    text(ws, r, 2, job.jobTitle, "JobTitle");
    text(ws, r, 3, job.analyst, "Analyst");
    if (job.analysisDate) {
        const QDateTime when = OleToDateTime(*job.analysisDate);
        // An invalid date has year 0 in Qt and so takes the text branch as well.
        if (when.date().year() >= 1900 && when.date().year() <= 9999) {
            // The library takes seconds with a fraction: 30 s and 250 ms become 30.25.
            lxw_datetime dt{when.date().year(), when.date().month(), when.date().day(), when.time().hour(),
                            when.time().minute(), when.time().second() + when.time().msec() / 1000.0};
            worksheet_write_datetime(ws, r, 4, &dt,
                                     OleHasTime(*job.analysisDate) ? m_book->dateTime : m_book->date);
        } else {
            // A spreadsheet counts its dates from 1900: an earlier one stays text.
            text(ws, r, 4, OleDateToIso(*job.analysisDate), "AnalysisDate");
        }
    }
    text(ws, r, 5, job.jobDescription, "JobDescription");
    if (!job.cli.isEmpty()) {
        // A code that reads as a number becomes a number cell, which sorts and adds up; one that
        // does not is kept as it was typed.
        try {
            worksheet_write_number(ws, r, 6, TextToCurrency(job.cli).toDouble(), nullptr);
        } catch (const BrennockError&) {
            text(ws, r, 6, job.cli, "CLI");
        }
    }
    worksheet_write_number(ws, r, 7, double(job.tasks.size()), nullptr);
    if (m_book->layout >= JobIdentityLayout)
        text(ws, r, lxw_col_t(std::size(JobColumns)), JobIdentity(job), "JobUUID");
    ++m_jobs;

    // A job's tasks may run on from one sheet to the next, which is why each row repeats the job's
    // ID and title.
    for (const CTask& t : job.tasks) {
        if (m_book->taskRow > LastRow)
            startTaskSheet();
        // Stops when no new sheet could be added, or when a cell of the job or of an earlier task
        // failed.
        if (!ok())
            return;
        lxw_worksheet* ts = m_book->tasks;
        const lxw_row_t tr = m_book->taskRow++;
        worksheet_write_number(ts, tr, 0, job.id, nullptr);
        text(ts, tr, 1, job.jobTitle, "JobTitle");
        // The task fields after the job's two columns, in the table's order.
        lxw_col_t col = lxw_col_t(std::size(TaskJobColumns));
        for (const TaskField& f : TaskFields()) {
            // Skipped without moving `col`, because the heading row has no column for this field
            // either.
            if (!f.isStoredIn(m_book->layout))
                continue;
            const TaskFieldValue value = f.value(t);
            // The kind must name the type the value holds, since std::get throws on a mismatch.
            switch (f.kind) {
            case TaskFieldKind::Text:
                text(ts, tr, col, std::get<QString>(value), f.csvColumn);
                break;
            case TaskFieldKind::Whole:
                worksheet_write_number(ts, tr, col, std::get<int16_t>(value), nullptr);
                break;
            case TaskFieldKind::Single:
                worksheet_write_number(ts, tr, col, singleValue(std::get<float>(value)), nullptr);
                break;
            case TaskFieldKind::Currency:
                worksheet_write_number(ts, tr, col, std::get<Currency>(value).toDouble(), nullptr);
                break;
            case TaskFieldKind::Boolean:
                worksheet_write_boolean(ts, tr, col, std::get<bool>(value) ? 1 : 0, nullptr);
                break;
            case TaskFieldKind::Unit:
                text(ts, tr, col, LengthUnitKey(std::get<LengthUnit>(value)), f.csvColumn);
                break;
            }
            ++col;
        }
        // The indices as the figures give them now; none where the
        // calculation fails, or the frequency table cannot be read.
        try {
            // `col` now stands on FILI, with STLI next to it. failed() is asked after the call, so
            // that a failure met during this very calculation also leaves the cells empty.
            const TaskIndices indices = IndicesOf(t, m_book->memo);
            if (!m_book->memo.failed()) {
                worksheet_write_number(ts, tr, col, indices.fili.toDouble(), nullptr);
                worksheet_write_number(ts, tr, col + 1, indices.stli.toDouble(), nullptr);
            }
        } catch (const BrennockError&) {
        }
        ++m_tasks;
    }
}

// Finishes the workbook and puts it in place. Before the rename a failure leaves the target
// untouched; the error stays readable through the object.
bool JobsWorkbook::commit()
{
    if (!m_book->workbook) {
        fail(QStringLiteral("cannot be written"));
        return false;
    }
    if (ok()) {
        // The next free row less one is the last row written; with no jobs the filter covers the
        // heading row alone.
        worksheet_autofilter(m_book->jobs, 0, 0, m_book->jobRow - 1, lxw_col_t(std::size(JobColumns) - 1));
        worksheet_autofilter(m_book->tasks, 0, 0, m_book->taskRow - 1, lxw_col_t(m_book->taskColumns.size() - 1));
        if (m_book->memo.failed())
            m_notes << QStringLiteral("The frequency table could not be read: the FILI and STLI columns are empty.");
    }
    // Closed even after an earlier error, as this releases the workbook. Much of the writing
    // happens here, so a full disk may show only now.
    const lxw_error closed = workbook_close(m_book->workbook);
    m_book->workbook = nullptr;
    if (closed != LXW_NO_ERROR)
        fail(QStringLiteral("cannot be written (%1)").arg(QString::fromUtf8(lxw_strerror(closed))));
    const QString temporary = m_book->file.fileName();
    if (!ok()) {
        QFile::remove(temporary);
        return false;
    }
    // The workbook gets the permissions of the file it replaces, or those a
    // new file of the user's gets (the temporary file was private).
    mode_t mode = 0;
    struct stat existing {};
    if (::stat(QFile::encodeName(m_path).constData(), &existing) == 0) {
        // Drops the file type and keeps the permission bits.
        mode = existing.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. With a mask of 022 a
        // new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::chmod(m_book->fileName.constData(), mode);
    // rename() puts the complete file in place in one step, over a file of
    // that name if there is one.
    if (std::rename(m_book->fileName.constData(), QFile::encodeName(m_path).constData()) != 0) {
        fail(QStringLiteral("cannot be written (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// Gives null when onJob asked to stop; otherwise a workbook object whose ok() tells whether the
// file was written. A job left out is reported through onLeftOut and does not count as a failure.
std::unique_ptr<JobsWorkbook> ExportJobsWorkbook(JobStore& store, const QString& path,
                                                 const std::function<void(const LeftOutRecord&)>& onLeftOut,
                                                 const std::function<bool(int jobs)>& onJob)
{
    // A job database of an earlier layout gives the columns it stores, and
    // so the workbook it always gave.
    auto book = std::make_unique<JobsWorkbook>(path, store.connection().layout());
    if (!book->ok())
        return book;
    // A private type thrown to get out of the store's loop, so that it cannot be mistaken for a
    // real error.
    struct Cancelled {};
    try {
        store.ForEachJob(
            [&](const StoredJob& job) {
                // A task the workbook's columns would give in another form
                // (a number set back by hand under a task in centimetres)
                // leaves its job out, named, as the other exports do.
                if (const QString why = TasksBeyondLayout(job.tasks, store.connection().layout()); !why.isEmpty()) {
                    if (onLeftOut)
                        onLeftOut({JobRecordName(job.id, job.jobTitle), why});
                    return;
                }
                book->addJob(job);
                // Asked after the job is written, with the number written so far; returning false
                // cancels. Jobs left out do not reach this point.
                if (onJob && !onJob(book->jobs()))
                    throw Cancelled{};
            },
            onLeftOut);
    } catch (const Cancelled&) {
        return nullptr;  // the workbook goes, and nothing of it stays
    }
    // The result is not passed on here, because a failure is recorded in the book that is
    // returned.
    book->commit();
    return book;
}
