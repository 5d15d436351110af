#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class JobStore;
struct LeftOutRecord;
struct StoredJob;

// The stored jobs as a spreadsheet workbook (.xlsx, Office Open XML), for an
// analyst who goes on in a spreadsheet:
//
//   "Jobs":  JobID, Department, JobTitle, Analyst, AnalysisDate,
//            JobDescription, CLI (as stored), Tasks (how many)
//   "Tasks": JobID, JobTitle, then the task columns of the CSV files that
//            the job database stores (Taskname ... DestControl, and
//            LengthUnit from layout 2 on), then FILI and STLI as the task's
//            stored figures give them now
//
// Numbers are number cells (weights and durations with the digits that read
// back as the stored value), analysis dates date cells, DestControl a
// TRUE/FALSE cell, and every text a text cell: a spreadsheet never runs a
// text cell, whatever it begins with, and the text is kept as it stands. The
// column names are those of `brennock-cli db export --csv`, so a sheet saved
// as CSV feeds `db import` and `calc`. A sheet holds at most 1,048,575
// rows; more tasks go on in "Tasks 2" and so on.
//
// The workbook is written as the jobs come, a row at a time (libxlsxwriter's
// constant_memory mode), so that the memory taken stays the same however
// many jobs there are. It goes to a temporary file beside the target, which
// takes the target's name only once it is complete: a failure leaves no
// file behind and a file already there as it was.
class JobsWorkbook {
public:
    // Starts the workbook for `path`, with the task columns of a job database
    // of `layout` (layout_steps.h); ok() says whether that worked.
    JobsWorkbook(const QString& path, int layout);
    ~JobsWorkbook();
    JobsWorkbook(const JobsWorkbook&) = delete;
    JobsWorkbook& operator=(const JobsWorkbook&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    // What went wrong, in words for the user, naming the file.
    const QString& error() const { return m_error; }

    // Adds a job's row and its tasks' rows.
    void addJob(const StoredJob& job);
    // Finishes the file and puts it in place; false (see error()) when that
    // fails, or when anything before failed.
    bool commit();

    int jobs() const { return m_jobs; }
    int tasks() const { return m_tasks; }
    // Things the user should know of the file written: a text longer than a
    // cell holds (32,767 characters) was cut there.
    const QStringList& notes() const { return m_notes; }

    // The longest text a cell holds.
    static constexpr int MaxCellText = 32767;

private:
    struct Book;
    void fail(const QString& why);
    void startTaskSheet();

    std::unique_ptr<Book> m_book;
    QString m_path;
    QString m_error;
    QStringList m_notes;
    int m_jobs = 0;
    int m_tasks = 0;
};

// Every job the store reads whole (JobStore::ForEachJob), into a workbook at `path`. Jobs that
// cannot be read go to onLeftOut and the others are written; `onJob` (when
// given) hears of each job written, and may return false to stop (Cancel),
// in which case nothing is written. Gives the workbook, committed or failed;
// a failure of the job database stops the export (BrennockError) with
// nothing written.
std::unique_ptr<JobsWorkbook> ExportJobsWorkbook(
    JobStore& store, const QString& path, const std::function<void(const LeftOutRecord&)>& onLeftOut,
    const std::function<bool(int jobs)>& onJob = {});
