/*
 * Adapts the program's general engine interface to job databases on a PostgreSQL server. The one
 * stateless object behind PostgresEngine() claims the names that are server URIs, opens or creates
 * the database they name, and hands work on the catalogue and the layout to free functions. Calls
 * that take a Connection cast it to PgConnection, so they need a connection of this engine. The
 * names it gives for display go through the URI helpers, which leave the password out.
 */
#include "pg_engine.h"

#include "error.h"
#include "pg_catalogue.h"
#include "pg_connection.h"
#include "server_name.h"
#include "whole_job_access.h"

namespace {

class ServerEngine final : public EngineMetadata {
public:
    QString key() const override { return QStringLiteral("postgres"); }
    bool claims(const QString& name) const override { return IsServerName(name); }
    bool isFile() const override { return false; }
    QString displayName(const QString& name) const override
    {
        return ServerNameWithoutPassword(name);
    }

    QString shortName(const QString& name) const override
    {
        const ServerFields server = SplitServerUri(name);
        return QStringLiteral("%1 on %2").arg(
            server.database.isEmpty() ? QStringLiteral("team database") : server.database,
            server.host.isEmpty() ? QStringLiteral("the server") : server.host);
    }

    // ReadOnly is passed on as it is; NewFile is turned into ReadWrite.
    std::shared_ptr<Connection> open(const QString& name, Connection::Mode mode,
                                     PasswordSource* passwords) const override
    {
        // A new job database on a server is made by create(), never by
        // opening it.
        return PgConnection::open(name,
                                  mode == Connection::Mode::ReadOnly ? Connection::Mode::ReadOnly
                                                                     : Connection::Mode::ReadWrite,
                                  passwords);
    }

    void create(const QString& name, PasswordSource* passwords, int layout) const override
    {
        CreateServerJobDatabase(name, passwords, layout);
    }

    long long backup(const QString&, const QString&) const override
    {
        // Throwing keeps a caller from taking a returned number for a finished backup.
        throw BrennockError(ErrorNumber::Database, QStringLiteral("BackupJobDatabase"),
                            QStringLiteral("No backup was made. A team database is backed up on "
                                           "its server (pg_dump)."));
    }

    const std::vector<StoredQueryDefinition>& catalogue(int layout) const override
    {
        return ServerJobDatabaseCatalogue(layout);
    }

    void addStoredQuery(Connection& connection, const StoredQueryDefinition& d) const override
    {
        // The cast is not checked at run time: a connection of another engine would be undefined
        // behaviour, here and in the other methods that cast.
        AddServerStoredQuery(static_cast<PgConnection&>(connection), d);
    }

    void replaceStoredQuery(Connection& connection, const StoredQueryDefinition& d) const override
    {
        ReplaceServerStoredQuery(static_cast<PgConnection&>(connection), d);
    }

    QString layoutStepSql(int layout) const override { return ServerLayoutStepSql(layout); }

    void addLayoutStep(Connection& connection, int layout) const override
    {
        AddServerLayoutStep(static_cast<PgConnection&>(connection), layout);
    }

    void writeLayout(Connection& connection, int layout) const override
    {
        WriteServerLayout(static_cast<PgConnection&>(connection), layout);
    }

    QString upgradeRefusal(Connection& connection) const override
    {
        return ServerUpgradeRefusal(static_cast<PgConnection&>(connection));
    }

    QStringList problems(Connection& connection) const override
    {
        return ServerJobDatabaseProblems(static_cast<PgConnection&>(connection));
    }

    QStringList notes(Connection& connection) const override
    {
        return ServerJobDatabaseNotes(static_cast<PgConnection&>(connection));
    }

    QString deleteRefusal(Connection& connection) const override
    {
        // Rather than a refusal from the server after the question.
        if (!static_cast<PgConnection&>(connection).mayDeleteJobs())
            return QStringLiteral("Your user may read and add jobs in this team database but not "
                                  "delete them. Its owner can delete a job, or grant you the "
                                  "right.");
        // An empty text means that nothing stands against deleting.
        return {};
    }

    // Every query is a round trip over the network.
    bool exportsInOneResult() const override { return true; }
    const JobAccess& jobAccess() const override
    {
        // Static, so that the reference handed out stays valid after the return.
        static const WholeJobAccess whole;
        return whole;
    }
    QString holderWord() const override { return QStringLiteral("job database"); }
    QString currencyColumnWords() const override { return QStringLiteral("of the domain currency"); }
    QString dateColumnWords() const override { return QStringLiteral("of the type timestamp"); }
};

}  // namespace

const EngineMetadata& PostgresEngine()
{
    // Made at the first call, once even if threads race for it, and kept until the program ends;
    // callers get a reference and do not own it.
    static const ServerEngine engine;
    return engine;
}
