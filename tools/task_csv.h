#pragma once

#include "task.h"

#include <QString>
#include <QStringList>

#include <functional>

// Reads lifting tasks from CSV: RFC 4180, UTF-8, a header row naming the task
// fields as the job database names them (in any order), one task a row.
// Numbers are read exactly as the job database reads them back, so a task
// typed into a spreadsheet computes as the same task stored in a job. Values
// the equation has no meaning for are refused: a negative weight, distance,
// angle, frequency or duration, a load constant other than 51 or 23, and a
// fraction in a whole-number column.
//
// The file is read as a stream, one row handed on at a time, so that its size
// does not matter; lines end with LF, CR LF or a lone CR (old Mac files).
// Every problem is told as a message "FILE:LINE: column NAME: what is wrong",
// where LINE is the line on which the offending row starts. A row with a
// problem is left out; the other rows are still read. A line or a row longer
// than MaxRowBytes ends the reading: such a file is no task file.

struct CsvTaskRow {
    int line = 0;  // the line on which the row starts, counting from 1
    CTask task;
};

struct TaskCsvHandlers {
    std::function<void(const CsvTaskRow&)> row;       // each sound row, in file order
    std::function<void(const QString&)> problem;      // an input error
    std::function<void(const QString&)> warning;      // readable but suspicious; the row is kept
};

struct TaskCsvOutcome {
    // False when nothing could be read at all (no file, no header, a column
    // missing): no row was handed on.
    bool usable = false;
    bool problems = false;  // some problem was told
};

// The header names, in the order the tools write them.
const QStringList& TaskCsvColumns();

// The longest line, or row, that a task file may have.
inline constexpr qsizetype MaxRowBytes = 1024 * 1024;

// Reads a file, or standard input when the path is "-"; `displayName` names
// the input in messages (the path, or <stdin>).
TaskCsvOutcome ReadTaskCsvFile(const QString& path, const TaskCsvHandlers& handlers);
// Reads text already in memory, as ReadTaskCsvFile reads a file.
TaskCsvOutcome ReadTaskCsv(const QByteArray& content, const QString& displayName,
                           const TaskCsvHandlers& handlers);
