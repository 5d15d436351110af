#include "catalogue_upgrade.h"

#include "error.h"
#include "job_database.h"
#include "engine_metadata.h"
#include "stored_query.h"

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
    const Connection::CatalogueTexts catalogue = connection.catalogueTexts();
    for (const StoredQueryDefinition& d : CatalogueFor(connection))
        if (!catalogue.hasQuery(d.name))
            missing.push_back(&d);
    return missing;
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
    RefuseWritingWithTriggers(*connection, kSource, QStringLiteral("nothing is written into it."));

    QStringList added;
    Connection::Transaction transaction(*connection);
    // Asked again inside the transaction: another program may have upgraded
    // the database meanwhile.
    for (const StoredQueryDefinition* d : missingDefinitions(*connection)) {
        connection->engine().addStoredQuery(*connection, *d);
        added << d->name;
    }
    transaction.Commit();
    return added;
}
