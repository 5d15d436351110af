#pragma once

#include "layout_steps.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class Connection;
class PasswordSource;

// Job databases: creating a new one and checking an existing one, whatever
// engine holds it (engine_metadata.h).

// Job databases the program creates are named *.bjd.
inline constexpr char JobDatabaseExtension[] = "bjd";

// Marks a job database file (PRAGMA application_id, "BrJD") and the layout of
// its tables (PRAGMA user_version; layout_steps.h).
inline constexpr int JobDatabaseApplicationId = 0x42724A44;
inline constexpr int JobDatabaseVersion = NewestLayout;

// One stored query of the catalogue: what it is called, its SQL, the
// parameters it takes and the fields it gives.
struct StoredQueryDefinition {
    QString name;
    QString sql;
    QStringList parameters;
    QStringList fields;
    // A query that databases made by earlier versions of the same layout
    // lack; the program works without it.
    bool optional = false;
    // A query that stores records and gives fields (the ID of what it
    // stored), rather than one that reads.
    bool writes = false;
};

// The catalogue of `layout` among those that `Make(layout)` gives for every
// layout, made once for each function `Make` (an engine's makeCatalogue); a
// layout below the first counts as the first, one above the newest as the
// newest.
template <auto Make>
const std::vector<StoredQueryDefinition>& CatalogueOfLayout(int layout)
{
    static const std::vector<std::vector<StoredQueryDefinition>> catalogues = [] {
        std::vector<std::vector<StoredQueryDefinition>> all(NewestLayout + 1);
        for (int l = 1; l <= NewestLayout; ++l)
            all[size_t(l)] = Make(l);
        return all;
    }();
    return catalogues[size_t(layout < 1 ? 1 : layout > NewestLayout ? NewestLayout : layout)];
}

// The catalogue the program writes into a database of that engine and of the
// database's own layout, which is what the database is checked against.
const std::vector<StoredQueryDefinition>& CatalogueFor(const Connection& connection);
// The definition of the query `name` in `catalogue`; null when it has none.
const StoredQueryDefinition* FindStoredQuery(const std::vector<StoredQueryDefinition>& catalogue,
                                             const QString& name);

// Creates a new job database through the engine that claims the name, at
// `layout` (the newest unless a test asks for an earlier one): for a file,
// the tables, the catalogue of stored queries, the application id and
// layout (sqlite/sqlite_engine.cpp); for a server's URI, see
// CreateServerJobDatabase. Throws BrennockError when the file exists already
// or cannot be created; a half-made file is removed.
void CreateJobDatabase(const QString& path, PasswordSource* passwords = nullptr,
                       int layout = NewestLayout);

// Makes `copy`, which must not exist yet, a consistent copy of the job
// database `path` as it stands committed: even while the window has it open
// or writes to it, and with what a program that ended without closing it
// left beside it (a -wal or -journal file). The copy is checked before it is
// kept; on any failure it is removed and BrennockError says why. Gives the
// number of jobs copied.
long long BackupJobDatabase(const QString& path, const QString& copy);

// The problems found in a job database file, in words a user can read; empty
// when it is fine. Checks that the file opens, that the catalogue holds each
// of the ten queries with exactly its parameters and fields (Currency and date
// fields from columns declared CURRENCY and DATE) and as the program writes
// it, that the file holds no triggers or views, that every link points to a
// stored job and task, that every stored job and task can be read (each one
// that cannot is listed), and PRAGMA integrity_check. Opens the file for
// reading only.
QStringList CheckJobDatabase(const QString& path, PasswordSource* passwords = nullptr);
// The same on a job database open already (for reading will do), with
// every stored job that can be read handed to `onJob` too as the one walk
// of the jobs reads it (a server's in batches), for a caller that checks
// more of each job (brennock-cli db check recomputes its CLI).
struct StoredJob;
QStringList CheckJobDatabase(Connection& connection, const std::function<void(const StoredJob&)>& onJob);

// The stored queries whose SQL is not the one the program writes, as lines
// naming each (with both texts when `withSql`). Queries missing from the
// catalogue are not listed here.
QStringList CatalogueDifferences(Connection& connection, bool withSql);

// The triggers in the file ("Wipe" on the table "Jobs"), which the program
// never makes: a trigger can change or delete stored jobs when a job is
// saved, so saving into such a file is refused.
QStringList TriggerNames(Connection& connection);

// The checks of every save into a job database, whoever saves (the window's
// Save, db import, db copy), on a file as on a server. Each throws
// BrennockError (with `source`) saying why nothing may be saved.
//
// Refuses a database that holds triggers (see TriggerNames): at once, or,
// inside a transaction that has sent nothing yet, with its first request
// where the engine can (Connection::refuseTriggersWithFirstRequest).
enum class TriggerCheck { Now, WithFirstRequest };
void RefuseSavingWithTriggers(Connection& connection, const QString& source,
                              TriggerCheck when = TriggerCheck::Now);
// The same refusal for any write (saving, deleting, upgrading): "The job
// database holds triggers (...), which the program never makes; " and then
// `consequence`.
void RefuseWritingWithTriggers(Connection& connection, const QString& source,
                               const QString& consequence);
// The words of every such refusal and warning: `holder` ("The file") holds
// the triggers named in `triggers`, and what follows from it.
QString TriggersFoundText(const QString& holder, const QString& triggers, const QString& consequence);
// Runs the ID query of a record just stored (qryGetJobID after qrySaveJob,
// qryGetTaskID after qrySaveTask) and gives the ID it gives. Fails when it
// gives no record, or, where the engine knows the ID of the record just
// stored, another one: the job's links would then name the wrong records.
enum class StoredRecordKind { Job, Task };
int32_t IdOfRecordJustStored(Connection& connection, StoredRecordKind kind, const QString& source);

// What the window tells the user once when it opens the file: why it is
// read-only, stored queries that are not the program's own, triggers and
// views. Empty for a file as the program made it.
QStringList JobDatabaseWarnings(Connection& connection);
