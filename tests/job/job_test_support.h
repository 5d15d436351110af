#pragma once

#include "job.h"
#include "job_grid.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <ostream>

// The six cells that "Add Task to Job" writes, as texts.
struct TaskRow {
    QString name, fili, stli, freq, dur, vert;
};

inline void WriteRow(JobGrid& grid, int row, const TaskRow& t)
{
    grid.setText(row, JobGrid::ColName, t.name);
    grid.setText(row, JobGrid::ColFILI, t.fili);
    grid.setText(row, JobGrid::ColSTLI, t.stli);
    grid.setText(row, JobGrid::ColFreq, t.freq);
    grid.setText(row, JobGrid::ColDur, t.dur);
    grid.setText(row, JobGrid::ColVert, t.vert);
}

// A job whose task count is the number of names; the tasks themselves are
// empty, since the composite index reads only the grid.
inline void AddNamedTasks(CJob& job, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        job.Task().setName(QString::fromUtf8(name));
        job.AddTask();
        job.Reset();
    }
}

// One column of rows 1..n, for comparing a whole column in one expectation.
inline QStringList Column(const JobGrid& grid, int col, int n)
{
    QStringList texts;
    for (int r = 1; r <= n; ++r) {
        texts << grid.text(r, col);
    }
    return texts;
}

// Every cell of the table, header row included.
inline QStringList AllCells(const JobGrid& grid)
{
    QStringList texts;
    for (int r = 0; r < JobGrid::Rows; ++r) {
        for (int c = 0; c < JobGrid::Cols; ++c) {
            texts << grid.text(r, c);
        }
    }
    return texts;
}

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE
