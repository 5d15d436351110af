#include "catalogue_upgrade.h"

#include "engine_metadata.h"
#include "error.h"
#include "job_database.h"
#include "layout_steps.h"
#include "stored_query.h"

#include <memory>
#include <vector>

namespace {

const QString kSource = QStringLiteral("UpgradeJobDatabase");

[[noreturn]] void fail(const QString& source, const QString& why)
{
    throw BrennockError(ErrorNumber::Database, source, why);
}

// A description as a sentence, with its full stop.
QString sentence(QString text)
{
    text = text.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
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

// Each query of the newest catalogue against what the database holds: a
// query it lacks is added; one whose text a step changes is replaced where
// it holds the program's text of the database's own layout, and kept
// otherwise. A query that no step changes is left as it is, whatever it
// holds.
JobDatabaseUpgrade plan(Connection& connection)
{
    JobDatabaseUpgrade upgrade;
    upgrade.fromLayout = connection.layout();
    upgrade.toLayout = std::max(NewestLayout, upgrade.fromLayout);
    const EngineMetadata& engine = connection.engine();
    const std::vector<StoredQueryDefinition>& earlier = engine.catalogue(connection.layout());
    for (const StoredQueryDefinition& d : engine.newestCatalogue()) {
        const QString stored = connection.storedSql(d.name);
        if (stored.isEmpty()) {
            upgrade.addedQueries << d.name;
            continue;
        }
        if (stored == d.sql)
            continue;
        const StoredQueryDefinition* before = FindStoredQuery(earlier, d.name);
        if (!before || before->sql == d.sql)
            continue;
        (stored == before->sql ? upgrade.replacedQueries : upgrade.keptQueries) << d.name;
    }
    return upgrade;
}

// Why the upgrade planned may not be made through this connection. Adding
// stored queries takes the right to write the catalogue, which the server
// itself checks; changing the tables takes more, which the engine knows.
QString writeRefusal(Connection& connection, const JobDatabaseUpgrade& planned)
{
    if (!connection.readOnlyReason().isEmpty())
        return connection.readOnlyReason();
    if (connection.isReadOnly())
        return QStringLiteral("The job database can only be read, so nothing can be changed in it.");
    return planned.stepsUp() ? connection.engine().upgradeRefusal(connection) : QString();
}

JobDatabaseUpgrade upgrade(Connection& connection, const QString& source)
{
    if (const QString why = writeRefusal(connection, plan(connection)); !why.isEmpty())
        fail(source, why);
    // A trigger on a table could do anything when the tables or the
    // catalogue are written.
    RefuseWritingWithTriggers(connection, source, QStringLiteral("nothing is changed in it."));

    const EngineMetadata& engine = connection.engine();
    JobDatabaseUpgrade done;
    {
        Connection::Transaction transaction(connection);
        // Asked again inside the transaction: another program may have
        // upgraded the database meanwhile.
        connection.refreshLayout();
        done = plan(connection);
        if (done.changesNothing())
            return done;
        for (int step = EffectiveLayout(done.fromLayout) + 1; step <= done.toLayout; ++step) {
            try {
                engine.addLayoutStep(connection, step);
            } catch (const BrennockError& e) {
                // The engine's words ("duplicate column name") say what
                // stood in the way; these say which step, and where to look.
                fail(source, QStringLiteral("The tables could not be brought from layout %1 to layout %2, "
                                            "which adds %3: %4 Tables that already hold what a layout "
                                            "adds, in a job database whose layout number is lower, were "
                                            "changed outside the program; brennock-cli db check compares "
                                            "them with the program's.")
                                 .arg(step - 1)
                                 .arg(step)
                                 .arg(QString::fromUtf8(LayoutSteps[step - 2].adds))
                                 .arg(sentence(e.description())));
            }
        }
        const std::vector<StoredQueryDefinition>& newest = engine.newestCatalogue();
        for (const QString& name : done.addedQueries)
            engine.addStoredQuery(connection, *FindStoredQuery(newest, name));
        for (const QString& name : done.replacedQueries)
            engine.replaceStoredQuery(connection, *FindStoredQuery(newest, name));
        if (done.stepsUp())
            engine.writeLayout(connection, done.toLayout);
        transaction.Commit();
    }
    connection.refreshLayout();
    return done;
}

}  // namespace

QStringList MissingStoredQueries(Connection& connection)
{
    QStringList names;
    for (const StoredQueryDefinition* d : missingDefinitions(connection))
        names << d->name;
    return names;
}

JobDatabaseUpgrade PlannedUpgrade(Connection& connection)
{
    return plan(connection);
}

QString UpgradeRefusal(Connection& connection)
{
    return writeRefusal(connection, plan(connection));
}

QString UpgradeAdvice(const Connection& connection)
{
    const int layout = NewestLayout;
    if (connection.engine().isFile())
        return QStringLiteral("The command brennock-cli db upgrade \"%1\" brings it to layout %2.")
            .arg(connection.path())
            .arg(layout);
    return QStringLiteral("Its administrator brings it to layout %2 with the command brennock-cli "
                          "db upgrade %1, run as the role that owns its tables or as the server's "
                          "superuser.")
        .arg(connection.path())
        .arg(layout);
}

JobDatabaseUpgrade UpgradeJobDatabase(Connection& connection, const QString& source)
{
    try {
        return upgrade(connection, source);
    } catch (const BrennockError& e) {
        if (e.source() == source)
            throw;
        fail(source, e.description());
    }
}

JobDatabaseUpgrade UpgradeJobDatabase(const QString& name, PasswordSource* passwords)
{
    // Looked at for reading first: a database that needs nothing is never
    // opened for writing, so that not one byte of it changes.
    {
        std::shared_ptr<Connection> reading;
        try {
            reading = Connection::open(name, Connection::Mode::ReadOnly, passwords);
        } catch (const BrennockError& e) {
            fail(kSource, e.description());
        }
        // A database of a newer layout is not up to date for this version:
        // it is one this version must not write at all.
        if (!reading->readOnlyReason().isEmpty())
            fail(kSource, reading->readOnlyReason());
        const JobDatabaseUpgrade planned = plan(*reading);
        if (planned.changesNothing())
            return planned;
    }

    std::shared_ptr<Connection> connection;
    try {
        connection = Connection::open(name, Connection::Mode::ReadWrite, passwords);
    } catch (const BrennockError& e) {
        fail(kSource, e.description());
    }
    return UpgradeJobDatabase(*connection, kSource);
}
