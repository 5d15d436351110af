#pragma once

#include "engine.h"
#include "layout_steps.h"
#include "pg_handle.h"
#include "stored_query.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class PasswordSource;
struct PgPrepared;
class PgCursorRows;

// The schema of a database on a PostgreSQL server that holds a job database,
// and the channel on which its catalogue announces a change.
inline constexpr char ServerJobSchema[] = "brennock";
inline constexpr char ServerCatalogueChannel[] = "brennock_catalogue";
// The layout of the tables (layout_steps.h), written into the comment of the
// schema as "Brennock II job database, layout 2".
inline constexpr int ServerJobDatabaseVersion = NewestLayout;
QString ServerLayoutComment(int layout);
// The layout a schema's comment names; 0 when it names none.
int ServerLayoutOf(const QString& comment);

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
// A request waits for its answer while the progress display (QueryProgress)
// has its turns; a run of a stored query that passes the time limit, or that
// the user cancels, is cancelled on the server. The server also stops any
// statement of the session that runs well past the limit, should the program
// be gone. A result must fit in MaxWorkingBytes, a value in MaxValueBytes.
//
// Error policy: every failure throws BrennockError (ErrorNumber::Database)
// with a description a user can follow.
class PgConnection final : public Connection {
public:
    // Connects and checks that the database holds a job database (a layout
    // newer than the program knows opens read-only, as a file's does). With
    // requireJobDatabase false only the connection is made (for creating
    // one).
    static std::shared_ptr<PgConnection> open(const QString& uri, Mode mode = Mode::ReadWrite,
                                              PasswordSource* passwords = nullptr,
                                              bool requireJobDatabase = true);
    ~PgConnection() override;

    const EngineMetadata& engine() const override;
    bool isReadOnly() const override;
    QString storedSql(const QString& name) override;
    std::vector<SchemaObject> triggersAndViews() override;
    // The server gives the ID only when asked, which would cost a round trip
    // per record saved.
    std::optional<int64_t> lastInsertRowId() const override { return std::nullopt; }
    QString identity() override;
    QStringList QueryNames() override;
    long roundTrips() const override { return m_roundTrips; }
    // Whether the session's user may delete rows of all three job tables (an
    // analyst of a team may only read and add them).
    bool mayDeleteJobs();

    // The engine's side, open to the server's own tests.
    std::unique_ptr<EngineStatement> prepareStatement(const QString& queryName) override;
    void beginTransaction() override;
    void commitTransaction() override;
    // Never throws: a broken connection has rolled back on its own.
    void rollbackTransaction() noexcept override;
    int storedLayout() override;
    bool inTransaction() const { return m_inTransaction; }

    // Runs SQL of the program's own (never text from outside); the first
    // column of every row of its last statement, as text ("" for Null).
    QStringList execTrusted(const QString& sql);
    // Runs one statement of the program's own with text parameters ($1...).
    PgResultHandle execParams(const QString& sql, const QStringList& values,
                              ExecStatusType expected = PGRES_TUPLES_OK);

    PGconn* handle() const { return m_conn.get(); }

    // A large result (QueryDef::OpenLargeRecordset) comes this many rows at
    // a time; tests set fewer (0: this number again).
    static constexpr int FetchBatchRows = 10000;
    static void setFetchBatchRows(int rows);

private:
    friend class PgStatement;
    friend class PgRows;
    friend class PgCursorRows;

    PgConnection() = default;
    void connect(PasswordSource* passwords);
    // Sends a request and waits for its answer, giving the progress display
    // its turns and cancelling the request once the run may not go on.
    PgResultHandle request(const std::function<int()>& send, const QString& context);
    // Waits for the answer to what was sent last, as request() does.
    PgResultHandle awaitResult();
    void setUpSession();
    void requireJobDatabase();
    void ensureConnected();
    void pollNotifications();
    void forgetStatements();
    std::shared_ptr<PgPrepared> prepareNew(const QString& queryName);
    void describeKinds(PgPrepared& prepared, const PGresult* description);
    // Runs and counts one request; throws (with `context` before the reason)
    // unless its result has the expected status.
    PgResultHandle checked(PgResultHandle result, ExecStatusType expected, const QString& context);
    [[noreturn]] void failConnection(const QString& context);

    PgConnHandle m_conn;
    QString m_uri;   // as given, password included; only ever passed to libpq
    Mode m_mode = Mode::ReadWrite;
    bool m_broken = false;
    bool m_inTransaction = false;
    bool m_cursorTransaction = false;  // the transaction is a large read's own
    PgCursorRows* m_pendingFetch = nullptr;  // sent a FETCH whose answer is still to come
    long m_roundTrips = 0;
    uint64_t m_session = 0;           // counts the sessions the connection has had
    uint64_t m_statementCounter = 0;  // names the prepared statements
    bool m_deallocatePending = false;
    // Prepared stored queries by name, lower-cased.
    QHash<QString, std::shared_ptr<PgPrepared>> m_prepared;
    // Declared type names of table columns (table OID, column number).
    std::map<std::pair<Oid, int>, QString> m_columnTypes;
};
