#pragma once

#include "task.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Reads lifting tasks from CSV: RFC 4180, UTF-8, a header row naming the task
// fields as the job database names them (in any order), one task a row.
// Cells are separated by commas, semicolons or tabs: the header line tells
// which (the separator that splits it into the most known column names), or
// the caller names one. In a semicolon-separated file a number may carry a
// decimal comma ("12,5"), as European spreadsheets write it.
// Numbers are read exactly as the job database reads them back, so a task
// typed into a spreadsheet computes as the same task stored in a job. Values
// the equation has no meaning for are refused: a negative weight, distance,
// angle, frequency or duration, a load constant other than 51 or 23, a
// fraction in a whole-number column, an average weight above the maximum
// weight, and a coupling other than Good, Fair or Poor (read in any letter
// case and stored in that spelling). A duration above 8 hours is read, with
// a warning: the frequency table serves it as 8 hours.
//
// One column is optional: LengthUnit, "in" or "cm" (any letter case), the
// unit of the row's hand locations. A file without it, or an empty cell,
// is in inches, so every file from before the column existed reads as it
// always has. A row in centimetres takes the kilogram load constant 23: "cm"
// with LC 51 is refused like any other bad cell.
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
    // The cells of TaskCsvOptions::extraColumns, in that order: none when
    // the header lacks the column, else the cell's text as it stands.
    std::vector<std::optional<QString>> extra;
    // What the reader warned of for this row (already told through the
    // warning handler, with the file and line), for output that carries it.
    QStringList warnings;
};

enum class CsvSeparator { Detect, Comma, Semicolon, Tab };

struct TaskCsvOptions {
    CsvSeparator separator = CsvSeparator::Detect;
    // Further columns whose cells the rows carry (a job's columns); they are
    // looked up by name as the task columns are, and may be missing.
    QStringList extraColumns;
};

// The values --separator takes: comma, semicolon, tab (or the characters
// , ; and \t themselves); none for anything else.
std::optional<CsvSeparator> CsvSeparatorFromText(const QString& text);
inline const char* const CsvSeparatorValues = "comma, semicolon or tab";
// A number cell as the task columns read it: blanks around it dropped, and
// in a semicolon-separated file a decimal comma taken for a full stop.
QString CsvNumberText(const QString& cell, CsvSeparator separator);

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
    CsvSeparator separator = CsvSeparator::Comma;  // the one the file was read with
};

// The header names, in the order the tools write them: every column but the
// optional ones (what a job database stores of a task).
const QStringList& TaskCsvColumns();
// A task's fourteen fields in the order and the spelling of those columns, so
// that what the tools write can be read back; `singleText` writes the
// weights and the duration.
QStringList TaskCsvTexts(const CTask& t, QString (*singleText)(float));

// The same for what a job database of `layout` stores of a task (its
// export): those columns, and LengthUnit after them from layout 2 on, so
// that a database of an earlier layout exports exactly what it always did.
QStringList StoredTaskCsvColumns(int layout);
QStringList StoredTaskCsvTexts(const CTask& t, QString (*singleText)(float), int layout);
// Why those columns cannot give the tasks of a job: one of them holds a value
// of a field that `layout` does not store, which the columns would drop (a
// task in centimetres would come out in inches). A job database of that
// layout holds no such task unless its layout number was set back outside
// the program. Empty when they can.
QString TasksBeyondLayout(const std::vector<CTask>& tasks, int layout);

// The longest line, or row, that a task file may have.
inline constexpr qsizetype MaxRowBytes = 1024 * 1024;

// Reads a file, or standard input when the path is "-"; `displayName` names
// the input in messages (the path, or <stdin>).
TaskCsvOutcome ReadTaskCsvFile(const QString& path, const TaskCsvHandlers& handlers,
                               const TaskCsvOptions& options = {});
// Reads text already in memory, as ReadTaskCsvFile reads a file.
TaskCsvOutcome ReadTaskCsv(const QByteArray& content, const QString& displayName,
                           const TaskCsvHandlers& handlers, const TaskCsvOptions& options = {});
