#pragma once

#include "engine.h"
#include "layout_steps.h"
#include "pg_handle.h"
#include "sql_words.h"
#include "stored_query.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PasswordSource;
struct PgPrepared;
class PgCursorRows;

// The schema of a database on a PostgreSQL server that holds a job database,
// and the channel on which its catalogue announces a change.
inline constexpr char ServerJobSchema[] = "brennock";
inline constexpr char ServerCatalogueChannel[] = "brennock_catalogue";
// The channel on which a program announces that it saved or deleted jobs
// (the stored query qryNotifyJobsChanged, run once the change is committed).
inline constexpr char ServerJobsChannel[] = "brennock_jobs";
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
// The session survives what a network does to it:
// - Every connection sets TCP keepalives and a limit on unacknowledged data
//   (the Keepalive... and TcpUserTimeoutMs below) and a connect timeout;
//   the URI's own settings of these win.
// - A session found ended before a command is sent (the server restarted,
//   an administrator ended it) is connected again, and the command runs.
// - A connection that breaks under a command fails it with a message saying
//   so (ConnectionLostError); a read outside a transaction is then tried
//   once more on a new connection, unasked, a write never (whether the
//   server did it is not known). The next command connects again.
// - A link that stays silent for LinkSilenceLimitMs while an answer is
//   awaited is taken as lost, and the command fails saying so.
// Connecting and connecting again run on a thread of their own, so that the
// progress display (below) can be shown and the wait cancelled; libpq's own
// rules (several hosts, connect_timeout) hold as in a plain PQconnectdb.
//
// Every wait for the server (a request, connecting) gives the progress
// display (QueryProgress) its turns: a run of a stored query that passes the
// time limit, or that the user cancels, is cancelled on the server (PQcancel,
// sent from a thread of its own); any other wait that lasts past half a
// second is shown too, and may be cancelled. A cancelled wait that the
// server does not end within CancelGraceMs closes the connection (the next
// command connects again); one that it does end leaves the session as it
// was. The server also stops any statement of the session that runs well
// past the limit, should the program be gone. A result must fit in
// MaxWorkingBytes, a value in MaxValueBytes.
//
// A transaction that wrote through a stored query is followed, in the same
// round trip as its COMMIT, by the stored query qryNotifyJobsChanged
// (pg_notify on ServerJobsChannel), where the catalogue holds it; a failure
// of that announcement never fails the save. watchJobChanges() listens on
// the channel.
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
    bool hasQueries(const QStringList& names) override;
    void prepareQueries(const QStringList& names) override;
    CatalogueTexts catalogueTexts() override;
    long roundTrips() const override { return m_roundTrips; }
    bool watchJobChanges() override;
    bool jobsChangedElsewhere() override;

    // How long the server may stay silent while an answer is awaited. The
    // session's own statement limit ends any request well before.
    static constexpr int LinkSilenceLimitMs = 30000;
    // How long a cancelled wait may go on for the server's word.
    static constexpr int CancelGraceMs = 3000;
    // What every connection sets unless its URI says otherwise: a probe after
    // 10 seconds of quiet, every 5 seconds, 3 unanswered ones end the
    // connection; data unacknowledged for 30 seconds ends it too.
    static constexpr int KeepaliveIdleSeconds = 10;
    static constexpr int KeepaliveIntervalSeconds = 5;
    static constexpr int KeepaliveCount = 3;
    static constexpr int TcpUserTimeoutMs = 30000;
    // libpq's connect_timeout unless PGCONNECT_TIMEOUT or the URI sets one.
    static constexpr int ConnectTimeoutSeconds = 10;
    // For tests: a shorter silence than LinkSilenceLimitMs.
    void setLinkSilenceLimit(int ms) { m_silenceLimitMs = ms; }
    // The connection's own session, by the server's process ID; changes when
    // the connection is made again.
    int serverProcess() const;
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
    // Inside a transaction that has sent nothing yet, the check goes with
    // its first request (the trigger list and a statement that fails when
    // there are any, ahead of the request in one pipeline), so that a save
    // pays no round trip for it.
    void refuseTriggersWithFirstRequest(const QString& source, const QString& consequence) override;

    // Runs SQL of the program's own (never text from outside); the first
    // column of every row of its last statement, as text ("" for Null).
    QStringList execTrusted(const QString& sql);
    // Runs one statement of the program's own with text parameters ($1...).
    PgResultHandle execParams(const QString& sql, const QStringList& values,
                              ExecStatusType expected = PGRES_TUPLES_OK);

    PGconn* handle() const { return m_conn.get(); }

    // A large result (QueryDef::OpenLargeRecordset) comes this many rows at
    // a time; tests set fewer (0: this number again).
    static constexpr int FetchBatchRows = 25000;
    static void setFetchBatchRows(int rows);

private:
    friend class PgStatement;
    friend class PgRows;
    friend class PgCursorRows;

    PgConnection() = default;
    void connect(PasswordSource* passwords);
    // Connects with these libpq keywords (expand_dbname on) on a thread of
    // its own while the progress display has its turns; fails when the wait
    // is cancelled. Gives the new connection, made or failed.
    PgConnHandle connectWaiting(const std::vector<QByteArray>& keys,
                                const std::vector<QByteArray>& values, bool expandName);
    // Runs `attempt` and, should the connection be found closed under it
    // (not a silent link, not a cancel), connects again and runs it once
    // more; only outside a transaction, for reads. An attempt inside another
    // is tried once.
    template <typename Attempt>
    auto readWithRetry(Attempt&& attempt) -> decltype(attempt());
    // Sends several requests at once (libpq's pipeline mode) and gives the
    // answer of each, in order: one round trip. A request after a failed one
    // gives the server's PGRES_PIPELINE_ABORTED.
    std::vector<PgResultHandle> pipeline(const std::vector<std::function<int()>>& sends,
                                         const QString& context);
    // The prepared statement of a stored query in this session (the cache,
    // or prepared now); null when the catalogue has none.
    std::shared_ptr<PgPrepared> prepared(const QString& queryName);
    // After COMMIT: the announcement that jobs changed, where the catalogue
    // has it. Never throws.
    void announceJobChanges() noexcept;
    // Sends a request and waits for its answer, giving the progress display
    // its turns and cancelling the request once the run may not go on. A
    // transaction's BEGIN (and its trigger check), kept back until there is
    // something to send, goes ahead of it in the same round trip, unless the
    // request is of the simple protocol (`simple`: several statements in one
    // text), which a pipeline cannot carry.
    PgResultHandle request(const std::function<int()>& send, const QString& context, bool simple = false);
    // The kept-back opening of the transaction with the requests `then`
    // behind it, in one pipeline; the answers to `then`.
    std::vector<PgResultHandle> requestOpening(const std::vector<std::function<int()>>& then,
                                               const QString& context);
    // Waits for the answer to what was sent last, as request() does: every
    // result up to libpq's null (untilNull), or the one result of a
    // pipeline's sync.
    PgResultHandle awaitResult(bool untilNull = true);
    void setUpSession();
    void requireJobDatabase();
    // Before a command: connects again when the session has been found, or
    // is now found, to have ended.
    void ensureConnected();
    // Takes in what the server has sent unasked, without waiting; marks the
    // connection broken when the session has ended.
    void takeInput();
    // Acts on the notifications taken in: a changed catalogue drops the
    // prepared statements, another session's jobs notice is kept for
    // jobsChangedElsewhere. Only between commands.
    void takeNotifications();
    void forgetStatements();
    std::shared_ptr<PgPrepared> prepareNew(const QString& queryName);
    // The two requests that prepare `p` and describe it, for one pipeline.
    void addPrepareSends(std::vector<std::function<int()>>& sends, const PgPrepared& p);
    // A stored query read from the catalogue and checked, with the name of
    // the statement it is to be prepared as; nothing where the catalogue
    // has no such query.
    struct PreparePlan {
        std::shared_ptr<PgPrepared> p;
        QString catalogueName;
        QString cannot;  // the start of a message that it cannot be prepared
        std::vector<QString> parameters;
        SqlStatementKind kind = SqlStatementKind::Read;
    };
    std::optional<PreparePlan> planPrepare(const QString& queryName);
    // Takes in the server's description of the prepared statement.
    void finishPrepare(PreparePlan& plan, const PGresult* description);
    // One stored query as the catalogue holds it.
    struct CatalogueEntry {
        QString name;          // as the catalogue spells it
        QByteArray sql;
        bool sqlNull = false;
        QByteArray parameters;  // the names as a JSON array; empty for Null
    };
    // The stored query of that name (letter case ignored, the exact spelling
    // first), for preparing it: from the whole catalogue read in one round
    // trip and kept as the prepared statements are, until it changes (its
    // trigger's notice) or the session is made again; null when there is
    // none. `queryName` names the query in a failure. (storedSql and
    // QueryNames read the catalogue as it stands.)
    const CatalogueEntry* catalogueEntry(const QString& queryName);
    void loadCatalogue(const QString& queryName);
    // Keeps the column types of a result of table OID, column number, type name.
    void takeColumnTypes(const PGresult* types);
    void describeKinds(PgPrepared& prepared, const PGresult* description);
    // Runs and counts one request; throws (with `context` before the reason)
    // unless its result has the expected status.
    PgResultHandle checked(PgResultHandle result, ExecStatusType expected, const QString& context);
    [[noreturn]] void failConnection(const QString& context);
    // Gives the connection up as lost for `why` (a silent link, an
    // unanswered cancel): the wait in hand ends and the next command
    // connects again.
    void abandonSession(const QString& why);
    // What the server is waited for, for the progress display.
    QString waitingWords() const;

    PgConnHandle m_conn;
    QString m_uri;   // as given, password included; only ever passed to libpq
    Mode m_mode = Mode::ReadWrite;
    bool m_broken = false;
    bool m_inTransaction = false;
    bool m_cursorTransaction = false;  // the transaction is a large read's own
    PgCursorRows* m_pendingFetch = nullptr;  // sent a FETCH whose answer is still to come
    long m_roundTrips = 0;
    int m_silenceLimitMs = LinkSilenceLimitMs;
    // Why the session was given up by the program itself; empty when the
    // server or the network ended it.
    QString m_lostReason;
    bool m_lostByClosing = false;      // the last loss: the session was found closed
    bool m_retrying = false;           // inside readWithRetry
    bool m_wroteInTransaction = false; // a stored query wrote in the open transaction
    // The open transaction's BEGIN, not sent yet: it goes with the first
    // request, and a transaction that sends none costs nothing.
    bool m_beginPending = false;
    // The trigger check to go with it (refuseTriggersWithFirstRequest).
    struct TriggerRefusal {
        QString source;
        QString consequence;
    };
    std::optional<TriggerRefusal> m_pendingTriggerCheck;
    bool m_watchingJobs = false;
    bool m_jobsChanged = false;        // a notice of another session's, not yet told
    bool m_notifyLookedUp = false;     // whether qryNotifyJobsChanged was looked for in this session
    std::shared_ptr<PgPrepared> m_notify;  // its statement, when the catalogue has it
    uint64_t m_session = 0;           // counts the sessions the connection has had
    // Whether the user may delete jobs, as asked in the session of that number.
    std::optional<std::pair<uint64_t, bool>> m_mayDelete;
    uint64_t m_statementCounter = 0;  // names the prepared statements
    bool m_deallocatePending = false;
    // Prepared stored queries by name, lower-cased, and the names looked up
    // and not found in the catalogue (an optional query that an older
    // database lacks), so that asking again costs nothing until the
    // catalogue changes.
    QHash<QString, std::shared_ptr<PgPrepared>> m_prepared;
    QSet<QString> m_absent;
    // The catalogue read whole, by lower-cased name; its entries in the
    // order of the names. Empty until read (m_catalogueRead).
    QHash<QString, std::vector<CatalogueEntry>> m_catalogue;
    bool m_catalogueRead = false;
    // Whether the column types of the job schema's tables have been read.
    bool m_schemaColumnsRead = false;
    // Declared type names of table columns (table OID, column number).
    std::map<std::pair<Oid, int>, QString> m_columnTypes;
};
