#pragma once

#include "job_database.h"

#include <QString>
#include <QStringList>

#include <vector>

class PasswordSource;
class PgConnection;

// The stored queries a new server job database holds: the file's queries,
// with the same names, parameters and fields, in PostgreSQL's SQL, plus
// qryExportJobs (every job and task in one result, for exports: a server
// answers each query over the network) and qryNotifyJobsChanged (the
// announcement of a saved or deleted job to the other programs).
// `parameters` is also the order of the SQL's $1, $2, ... That of `layout`
// (layout_steps.h).
const std::vector<StoredQueryDefinition>& ServerJobDatabaseCatalogue(int layout = NewestLayout);

// Creates the schema, its tables, indexes and catalogue in the database that
// the URI names, at `layout`, in one transaction. Refuses (BrennockError) a
// database that already holds a job database or anything else of its own: a
// schema other than public, or a table, view, sequence or function in
// public.
void CreateServerJobDatabase(const QString& uri, PasswordSource* passwords = nullptr,
                             int layout = NewestLayout);

// Writes one stored query into the catalogue, with its parameters; replaces
// the text and parameters of the one of that name.
void AddServerStoredQuery(PgConnection& connection, const StoredQueryDefinition& d);
void ReplaceServerStoredQuery(PgConnection& connection, const StoredQueryDefinition& d);

// The step to `layout` on the server's tables: its SQL (empty for a layout
// without a step), and running it inside the caller's transaction.
QString ServerLayoutStepSql(int layout);
void AddServerLayoutStep(PgConnection& connection, int layout);
// Writes the layout into the comment of the schema.
void WriteServerLayout(PgConnection& connection, int layout);
// Why the user of the connection may not upgrade the job database: only its
// owner may change its tables and catalogue. Empty when they may.
QString ServerUpgradeRefusal(PgConnection& connection);

// What CheckJobDatabase finds wrong with a server's job database beyond its
// catalogue, triggers and records: a schema that does not say it holds a
// job database, or says a layout newer than the program knows.
QStringList ServerJobDatabaseProblems(PgConnection& connection);
// What the user should know of the team database that is not wrong with it:
// that the find box has no index to ask, where the server could not make it.
QStringList ServerJobDatabaseNotes(PgConnection& connection);
