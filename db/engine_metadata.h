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
    // Makes a new job database with its tables and catalogue
    // (CreateJobDatabase).
    virtual void create(const QString& name, PasswordSource* passwords) const = 0;
    // A consistent copy of a job database as a new file (BackupJobDatabase);
    // gives the number of jobs copied.
    virtual long long backup(const QString& name, const QString& copy) const = 0;

    // The stored queries the program writes into a new job database.
    virtual const std::vector<StoredQueryDefinition>& catalogue() const = 0;
    // Adds one stored query of catalogue() to an open job database, inside
    // the caller's transaction (UpgradeJobDatabase).
    virtual void addStoredQuery(Connection& connection, const StoredQueryDefinition& d) const = 0;

    // Checks a job database that the window opens, before it takes it;
    // throws BrennockError saying what is wrong.
    virtual void checkOnOpen(Connection&) const {}
    // What CheckJobDatabase finds wrong beyond the catalogue, the triggers
    // and the records, as lines a user can read.
    virtual QStringList problems(Connection& connection) const = 0;
    // Why the user may not delete stored jobs here; empty when they may.
    virtual QString deleteRefusal(Connection&) const { return {}; }

    // Whether an export reads every job in one result (qryExportJobs) where
    // the catalogue has it, rather than query by query as the window reads.
    virtual bool exportsInOneResult() const = 0;
    // How a job is saved and read whole (job_store.h): by default through
    // the catalogue's stored queries, a query a record. An engine that can
    // do it in one round trip gives its own.
    virtual const JobAccess& jobAccess() const;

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
