#pragma once

#include "task.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Reads lifting tasks from CSV: RFC 4180, UTF-8, a header row naming the task
// fields as the job database names them (in any order), one task a row.
// Numbers are read exactly as the job database reads them back, so a task
// typed into a spreadsheet computes as the same task stored in a job.
//
// Every problem is collected as a message "FILE:LINE: column NAME: what is
// wrong", where LINE is the line on which the offending row starts. A row
// with a problem is left out; the other rows are still read.

struct CsvTaskRow {
    int line = 0;  // the line on which the row starts, counting from 1
    CTask task;
};

struct CsvTaskFile {
    std::vector<CsvTaskRow> rows;
    QStringList problems;  // input errors: each makes the command fail
    QStringList warnings;  // readable but suspicious values; the row is kept
    // False when nothing could be read at all (no file, no header, a column
    // missing): rows is then empty.
    bool usable = false;
};

// The header names, in the order the tools write them.
const QStringList& TaskCsvColumns();

// `displayName` names the input in messages.
CsvTaskFile ReadTaskCsv(const QByteArray& content, const QString& displayName);
// Reads a file, or standard input when the path is "-".
CsvTaskFile ReadTaskCsvFile(const QString& path);
