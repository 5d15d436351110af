#pragma once

#include "job_database.h"
#include "stored_query.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class JobAccess;
class PasswordSource;

// What the rest of the program knows of a database engine: one description
// per engine (sqlite/, postgres/), registered once in engine_registry.cpp.
// Shared code asks the description of a name or of an open connection
// (Connection::engine()) and never names an engine; an engine's schema,
// catalogue, checks and upgrade live in its own folder.
class EngineMetadata {
public:
    virtual ~EngineMetadata() = default;

    // A short name of the engine, for tests and logs ("sqlite", "postgres").
    virtual QString key() const = 0;
    // Whether a job database name is one of this engine's. The file engine
    // comes last and claims every name no other engine claims.
    virtual bool claims(const QString& name) const = 0;
    // Whether its job databases are files on this machine, named by a path.
    virtual bool isFile() const = 0;
    // The name as the program shows it to the user (never a password).
    virtual QString displayName(const QString& name) const = 0;
    // The name in a few words, for the window's title.
    virtual QString shortName(const QString& name) const = 0;

    // Opens an existing job database (Connection::open).
    virtual std::shared_ptr<Connection> open(const QString& name, Connection::Mode mode,
                                             PasswordSource* passwords) const = 0;
    // Makes a new job database with its tables and catalogue, at `layout`
    // (CreateJobDatabase): the tables of the first layout, each step up to
    // `layout` (addLayoutStep) and the catalogue of that layout.
    virtual void create(const QString& name, PasswordSource* passwords, int layout) const = 0;
    // A consistent copy of a job database as a new file (BackupJobDatabase);
    // gives the number of jobs copied.
    virtual long long backup(const QString& name, const QString& copy) const = 0;

    // The stored queries the program writes into a job database of `layout`
    // (a layout below the first counts as the first, one above the newest as
    // the newest). Generated per layout: the task queries list the task
    // fields of their layout (task_fields.h), so that the texts of an earlier
    // layout stay exactly as the program wrote them then.
    virtual const std::vector<StoredQueryDefinition>& catalogue(int layout) const = 0;
    const std::vector<StoredQueryDefinition>& newestCatalogue() const
    {
        return catalogue(NewestLayout);
    }
    // Adds one stored query to an open job database's catalogue, or replaces
    // the text (and parameters) of the one of that name, inside the caller's
    // transaction (UpgradeJobDatabase).
    virtual void addStoredQuery(Connection& connection, const StoredQueryDefinition& d) const = 0;
    virtual void replaceStoredQuery(Connection& connection, const StoredQueryDefinition& d) const = 0;

    // The SQL of the step to `layout` (layout_steps.h) on this engine's
    // tables; empty for a layout without a step.
    virtual QString layoutStepSql(int layout) const = 0;
    // Runs that SQL on an open job database, inside the caller's
    // transaction.
    virtual void addLayoutStep(Connection& connection, int layout) const = 0;
    // Writes the layout number into the database, inside the caller's
    // transaction.
    virtual void writeLayout(Connection& connection, int layout) const = 0;
    // Why the user of the connection may not upgrade the job database (on a
    // server: only the owner of its tables may); empty when they may.
    virtual QString upgradeRefusal(Connection&) const { return {}; }

    // Checks a job database that the window opens, before it takes it;
    // throws BrennockError saying what is wrong.
    virtual void checkOnOpen(Connection&) const {}
    // What CheckJobDatabase finds wrong beyond the catalogue, the triggers
    // and the records, as lines a user can read.
    virtual QStringList problems(Connection& connection) const = 0;
    // What the user should know of the job database that is not wrong with
    // it (a find box without an index, say), as sentences without "note:".
    virtual QStringList notes(Connection&) const { return {}; }
    // Why the user may not delete stored jobs here; empty when they may.
    virtual QString deleteRefusal(Connection&) const { return {}; }

    // Whether an export reads every job in one result (qryExportJobs) where
    // the catalogue has it, rather than query by query as the window reads.
    virtual bool exportsInOneResult() const = 0;
    // How a job is saved and read whole (job_store.h): by default through
    // the catalogue's stored queries, a query a record. An engine that can
    // do it in one round trip gives its own.
    virtual const JobAccess& jobAccess() const;
    // Keeps what the engine holds beside the tables for the All Jobs find
    // box right, in the transaction that writes the jobs: after the jobs of
    // `ids` were stored with their tasks, and before the job `id` is
    // deleted. An engine whose indexes keep themselves does nothing.
    virtual void jobsStored(Connection&, const std::vector<int32_t>& ids) const { (void)ids; }
    virtual void jobGoing(Connection&, int32_t id) const { (void)id; }

    // Words of the messages: what holds the jobs ("file"), and how a column
    // of Currency values and one of dates are declared.
    virtual QString holderWord() const = 0;
    virtual QString currencyColumnWords() const = 0;
    virtual QString dateColumnWords() const = 0;
};

// Every registered engine, the file engine last.
const std::vector<const EngineMetadata*>& RegisteredEngines();
// The engine that claims the name.
const EngineMetadata& EngineFor(const QString& name);
