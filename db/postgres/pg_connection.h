#pragma once

#include "engine.h"
#include "pg_handle.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

class PasswordSource;
struct PgPrepared;

// The schema of a database on a PostgreSQL server that holds a job database,
// and the channel on which its catalogue announces a change.
inline constexpr char ServerJobSchema[] = "brennock";
inline constexpr char ServerCatalogueChannel[] = "brennock_catalogue";

// A job database on a PostgreSQL server, reached through libpq: the schema
// `brennock` of the database that the URI names, with its job tables and a
// StoredQueries table (Name, Sql, Parameters). The SQL of a stored query
// numbers its parameters ($1, $2, ...); Parameters lists their names in that
// order, so that values are still bound by name.
//
// Connection settings come from the URI and from libpq itself: ~/.pgpass,
// PGSSLMODE, PGHOST and the other environment variables, pg_service.conf.
// A password is asked for (through a PasswordSource) only when the server
// wants one and none of those gave it; it is handed to libpq and kept nowhere
// else. Messages name the server by its URI without any password.
//
// Prepared statements are kept per query name for the life of the session
// and dropped when the catalogue announces a change (a trigger on
// StoredQueries notifies), so that a changed definition takes effect at the
// next run without a round trip to look for it.
//
// A connection that breaks (the server restarted or went away) fails the
// command that meets it with a message saying so; the next command connects
// again.
//
// Error policy: every failure throws BrennockError (ErrorNumber::Database)
// with a description a user can follow.
class PgConnection : public std::enable_shared_from_this<PgConnection> {
public:
    enum class Mode { ReadWrite, ReadOnly };

    // Connects and checks that the database holds a job database. With
    // requireJobDatabase false only the connection is made (for creating one).
    static std::shared_ptr<PgConnection> open(const QString& uri, Mode mode = Mode::ReadWrite,
                                              PasswordSource* passwords = nullptr,
                                              bool requireJobDatabase = true);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // The URI without its password.
    const QString& name() const { return m_name; }
    bool isReadOnly() const { return m_mode == Mode::ReadOnly; }

    // The stored query of that name (letter case ignored), prepared; nullptr
    // when the catalogue has no such query.
    std::unique_ptr<EngineStatement> prepare(const QString& queryName);
    QStringList queryNames();

    void beginTransaction();
    void commitTransaction();
    // Never throws: a broken connection has rolled back on its own.
    void rollbackTransaction() noexcept;
    bool inTransaction() const { return m_inTransaction; }

    // Runs SQL of the program's own (never text from outside); the first
    // column of every row of its last statement, as text ("" for Null).
    QStringList execTrusted(const QString& sql);
    // Runs one statement of the program's own with text parameters ($1...).
    PgResultHandle execParams(const QString& sql, const QStringList& values,
                              ExecStatusType expected = PGRES_TUPLES_OK);

    // Requests sent to the server and answered, counted since the connection
    // was made: what a command costs on a network.
    long roundTrips() const { return m_roundTrips; }

    PGconn* handle() const { return m_conn.get(); }

private:
    friend class PgStatement;
    friend class PgRows;

    PgConnection() = default;
    void connect(PasswordSource* passwords);
    void setUpSession();
    void requireJobDatabase();
    void ensureConnected();
    void pollNotifications();
    void forgetStatements();
    std::shared_ptr<PgPrepared> prepareNew(const QString& queryName);
    void describeKinds(PgPrepared& prepared, const PGresult* description);
    // Runs and counts one request; throws (with `context` before the reason)
    // unless its result has the expected status.
    PgResultHandle checked(PGresult* result, ExecStatusType expected, const QString& context);
    [[noreturn]] void failConnection(const QString& context);

    PgConnHandle m_conn;
    QString m_uri;   // as given, password included; only ever passed to libpq
    QString m_name;  // without the password
    Mode m_mode = Mode::ReadWrite;
    bool m_broken = false;
    bool m_inTransaction = false;
    long m_roundTrips = 0;
    uint64_t m_session = 0;           // counts the sessions the connection has had
    uint64_t m_statementCounter = 0;  // names the prepared statements
    bool m_deallocatePending = false;
    // Prepared stored queries by name, lower-cased.
    QHash<QString, std::shared_ptr<PgPrepared>> m_prepared;
    // Declared type names of table columns (table OID, column number).
    std::map<std::pair<Oid, int>, QString> m_columnTypes;
};
