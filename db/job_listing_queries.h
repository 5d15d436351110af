#pragma once

#include "job_database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The stored queries of the All Jobs view's listing a page at a time
// (JobStore::ReadJobPage), written once for every engine from the words of
// its SQL that differ:
//
// - qryCountJobs: Jobs, how many jobs are stored.
// - qryGetJobPage (Offset, Rows): the jobs in the order of qryGetJobs (the
//   title, letter case ignored, then the ID), Rows of them from place
//   Offset (0 is the first), each with its links and their tasks, and
//   Found, how many jobs qryCountJobs counts, on every row.
// - qryGetJobPageAfter (JobTitle, ID, Rows): the same, from the job after
//   the one of that title and ID; for a title that is not Null.
// - qryGetJobPageSorted (SortBy, Descending, Offset, Rows): the jobs in the
//   order of a column of the view (SortBy: 0 title, 1 ID, 2 analysis date,
//   3 analyst, 4 department, 5 CLI; Descending 0 or 1): jobs without the
//   value last either way, jobs alike in the order of qryGetJobs.
// - qryGetFoundJobPage (Find, SortBy, Descending, Offset, Rows): as
//   qryGetJobPageSorted, of the jobs whose title, department, analyst or a
//   task name holds Find (letter case ignored), with Found, how many they
//   are, on every row. Where the engine keeps an index of the jobs' words
//   (ListingDialect::candidates), the jobs it gives are the ones judged.
//
// A page gives a row a link of each job, in the order of qryGetJobTask, and
// one row for a job without links: the job's ID, JobTitle, CLI,
// AnalysisDate, Department and Analyst, LinkTaskID (the link's TaskID),
// TaskID (the stored task's, Null where it is not stored) and the task's
// fields.
//
// Where the layout keeps revisions (RevisionsLayout), every one of them
// lists each job once, as its latest revision (the jobs no later revision
// revises), counted and found so, and a page gives PreviousJobID, the job it
// revises (Null for a first save), after the job's fields.
struct ListingDialect {
    // A column of a table or of a query's alias, quoted as the engine needs
    // ("j", "JobTitle" gives j."JobTitle" or j.JobTitle).
    std::function<QString(const QString& alias, const QString& column)> column;
    // A parameter of the query whose parameters are `parameters`.
    std::function<QString(const QStringList& parameters, const QString& name)> parameter;
    // An expression ordered with letter case ignored as qryGetJobs orders
    // the titles (ascending, Nulls first).
    std::function<QString(const QString& expression)> nocase;
    // Whether the text expression holds the text of the find parameter,
    // letter case ignored.
    std::function<QString(const QString& expression, const QString& find)> holds;
    // The engine's false, as an ORDER BY term compares it.
    QString falseWord;
    // A parameter taken as a whole number wherever it stands.
    std::function<QString(const QString& parameter)> whole;
    // A name quoted as a result field.
    std::function<QString(const QString& name)> field;
    // Where the engine keeps an index of the jobs' words beside the tables
    // (an engine whose own indexes serve `holds` leaves it empty): the query
    // of the IDs, as a field ID, of every job that may hold the find
    // parameter `find`; each is then judged by `holds`.
    std::function<QString(const QString& find)> candidates;
};

// Their texts for a job database of `layout`, whose tasks' fields they give.
std::vector<StoredQueryDefinition> JobListingQueries(const ListingDialect& dialect, int layout);

// The names of the queries the page-at-a-time listing needs.
const QStringList& JobListingQueryNames();
