#include "catalogue_upgrade.h"

#include "error.h"
#include "job_database.h"
#include "pg_connection.h"
#include "sqlite_connection.h"
#include "stored_query.h"

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace {

const QString kSource = QStringLiteral("UpgradeJobDatabase");

[[noreturn]] void fail(const QString& why)
{
    throw BrennockError(ErrorNumber::Database, kSource, why);
}

std::vector<const StoredQueryDefinition*> missingDefinitions(Connection& connection)
{
    std::vector<const StoredQueryDefinition*> missing;
    for (const StoredQueryDefinition& d : CatalogueFor(connection))
        if (!connection.hasQuery(d.name))
            missing.push_back(&d);
    return missing;
}

void addToFile(SqliteConnection& file, const StoredQueryDefinition& d)
{
    SqliteConnection::TrustedScope trusted(file);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(file.handle(),
                                "INSERT INTO StoredQueries (Name, Sql) VALUES (?1, ?2)", -1, &stmt,
                                nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray name = d.name.toUtf8();
        const QByteArray sql = d.sql.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, sql.constData(), int(sql.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
    }
    const QString why = QString::fromUtf8(sqlite3_errmsg(file.handle()));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("The stored query %1 could not be added (%2).").arg(d.name, why));
}

// A PostgreSQL array literal of the parameter names.
QString arrayLiteral(const QStringList& names)
{
    QStringList items;
    for (QString n : names) {
        n.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        items << QLatin1Char('"') + n + QLatin1Char('"');
    }
    return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
}

void addToServer(PgConnection& server, const StoredQueryDefinition& d)
{
    server.execParams(QStringLiteral("INSERT INTO %1.\"StoredQueries\" (\"Name\", \"Sql\", "
                                     "\"Parameters\") VALUES ($1, $2, $3::text[])")
                          .arg(QLatin1String(ServerJobSchema)),
                      {d.name, d.sql, arrayLiteral(d.parameters)}, PGRES_COMMAND_OK);
}

}  // namespace

QStringList MissingStoredQueries(Connection& connection)
{
    QStringList names;
    for (const StoredQueryDefinition* d : missingDefinitions(connection))
        names << d->name;
    return names;
}

QStringList UpgradeJobDatabase(const QString& name, PasswordSource* passwords)
{
    // Looked at for reading first: a database that lacks nothing is never
    // opened for writing, so that not one byte of it changes.
    {
        std::shared_ptr<Connection> reading;
        try {
            reading = Connection::open(name, Connection::Mode::ReadOnly, passwords);
        } catch (const BrennockError& e) {
            fail(e.description());
        }
        if (missingDefinitions(*reading).empty())
            return {};
    }

    std::shared_ptr<Connection> connection;
    try {
        connection = Connection::open(name, Connection::Mode::ReadWrite, passwords);
    } catch (const BrennockError& e) {
        fail(e.description());
    }
    if (!connection->readOnlyReason().isEmpty())
        fail(connection->readOnlyReason());
    if (connection->isReadOnly())
        fail(QStringLiteral("The job database can only be read, so nothing can be added to it."));
    // A trigger on a table could do anything when the catalogue is written.
    const QStringList triggers = TriggerNames(*connection);
    if (!triggers.isEmpty())
        fail(QStringLiteral("The job database holds triggers (%1), which the program never makes; "
                            "nothing is written into it.")
                 .arg(triggers.join(QStringLiteral(", "))));

    QStringList added;
    Connection::Transaction transaction(*connection);
    // Asked again inside the transaction: another program may have upgraded
    // the database meanwhile.
    for (const StoredQueryDefinition* d : missingDefinitions(*connection)) {
        if (connection->isServer())
            addToServer(static_cast<PgConnection&>(*connection), *d);
        else
            addToFile(static_cast<SqliteConnection&>(*connection), *d);
        added << d->name;
    }
    transaction.Commit();
    return added;
}
