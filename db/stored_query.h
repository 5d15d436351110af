#pragma once

#include "currency.h"
#include "error.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class EngineRows;
class EngineStatement;
class PasswordSource;
struct StatementShape;
struct FieldValue;

// The job database as the rest of the program sees it, on whatever engine:
// it holds its own catalogue of stored queries (table StoredQueries). A query
// is looked up by name, given its values through named parameters
// ("JobTitle"), and then executed or opened as a record set that is walked
// forward with its fields read by name. The job operations use only this;
// what both engines share (parameter checks, field conversions, the words of
// the failures) is written here once.
//
// Error policy: every failure throws BrennockError with ErrorNumber::Database
// (or Overflow / TypeMismatch for a value that does not fit the type asked
// for) and a description that names the stored query, parameter or field and
// says what is wrong in words a user can follow.
//
// Values are always bound, never pasted into SQL. A parameter name the query
// does not have is a failure, and so is running a query with a parameter left
// without a value. Stored queries may only read and write rows: attaching
// files, PRAGMAs, transactions and schema changes are refused when they are
// prepared.
//
// Types: text; 16/32-bit integers and Booleans (-1/0) as integers; Singles
// exactly; Currency the integer count of ten-thousandths in a column whose
// type says so (declared CURRENCY in a file, of the domain currency on a
// server); dates (ISO 8601 text in a file, timestamp on a server).
//
// Bounds: one run of a stored query (from its start to its last record) may
// take QueryTimeLimitMs (with RecordWalkTime::QueryOnly, the time the reader
// spends between records does not count); a text or binary value may be MaxValueBytes long;
// sorting and temporary results are kept in memory, within MaxWorkingBytes
// for the whole program. A query that passes a bound is stopped with a
// failure that names it. A value that cannot be read as the type asked for
// throws DamagedRecordError, so that a listing can leave that one record out.

class QueryDef;
class RecordSet;

// The connection to the database server was lost, or given up as lost: the
// server went away or cannot be reached, the link stayed silent, or the wait
// was cancelled and the server never answered. The command fails; the next
// one connects again. Its number, ErrorNumber::ConnectionLost, stays with
// the description when a caller words the failure again.
class ConnectionLostError : public BrennockError {
public:
    ConnectionLostError(QString source, QString description)
        : BrennockError(ErrorNumber::ConnectionLost, std::move(source), std::move(description))
    {
    }
};

// The connection was lost after a COMMIT was sent and before its answer
// came: whether the changes were stored is not known until the job database
// is asked again (by what was stored: JobStore::SaveJob asks by the job's
// identity).
class CommitUnconfirmedError : public ConnectionLostError {
public:
    using ConnectionLostError::ConnectionLostError;
};

// A stored record that cannot be read: a value of the wrong kind or beyond
// the type asked for, or a record that a link names but that is not stored.
// The query itself ran; only this record is at fault.
class DamagedRecordError : public BrennockError {
public:
    using BrennockError::BrennockError;
};

// What the user sees of a stored query that takes its time. The window shows
// a progress dialog with Cancel; with none installed a slow query just runs
// until its time limit.
class QueryProgress {
public:
    virtual ~QueryProgress() = default;
    // Called now and then (at most every ProgressIntervalMs) while a stored
    // query, with the work of its reader on its records, has been running for
    // more than ProgressAfterMs. queryName is the query that began the
    // running operation; countedMs is the time of it that counts against its
    // limit (the query's own work). Returning false stops it.
    virtual bool queryRunning(const QString& queryName, int countedMs, int limitMs) = 0;
    // Called as queryRunning is while the program waits on the database for
    // something that is no stored query's run: connecting, a commit, the
    // program's own requests. `what` says what is waited for ("Connecting to
    // the database server ..."); limitMs is when the wait is given up.
    // Returning false stops the wait. Ended by queryEnded() too.
    virtual bool waiting(const QString& what, int waitedMs, int limitMs)
    {
        return queryRunning(what, waitedMs, limitMs);
    }
    // The running operation has ended, however it ended.
    virtual void queryEnded() = 0;
};

// Installs the progress display for every connection (nullptr for none) and
// gives the previous one. The caller keeps ownership.
QueryProgress* SetQueryProgress(QueryProgress* progress);

// Installs a progress display for the lifetime of the guard.
class ScopedQueryProgress {
public:
    explicit ScopedQueryProgress(QueryProgress* progress) : m_previous(SetQueryProgress(progress)) {}
    ~ScopedQueryProgress() { SetQueryProgress(m_previous); }
    ScopedQueryProgress(const ScopedQueryProgress&) = delete;
    ScopedQueryProgress& operator=(const ScopedQueryProgress&) = delete;

private:
    QueryProgress* m_previous;
};

// How a result field is read: a Currency count, an ISO 8601 date, or as it
// stands. Told by the declared type of the table column behind the field.
enum class FieldKind { Plain, Currency, Date };

// A job database, whatever engine holds it: a SQLite file (sqlite/
// sqlite_connection.h) or a schema on a PostgreSQL server (postgres/
// pg_connection.h). What this class does itself is the same for both: the
// bounds of a run, transactions, handing out stored queries.
class EngineMetadata;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // ReadWrite and ReadOnly open an existing job database; NewFile opens the
    // empty file that CreateJobDatabase has just made.
    enum class Mode { ReadWrite, ReadOnly, NewFile };
    // How long a query waits for a file that another program has locked.
    static constexpr int BusyTimeoutMs = 2000;
    // How long one run of a stored query may take, from its start to its
    // last record (leaving out the queries run for each of its records),
    // before it is stopped.
    static constexpr int QueryTimeLimitMs = 5000;
    // After this long a running query is shown through the QueryProgress.
    static constexpr int ProgressAfterMs = 500;
    static constexpr int ProgressIntervalMs = 50;
    // The longest text or binary value a stored query may give or take.
    static constexpr int MaxValueBytes = 1000000;
    // The longest SQL text a stored query may hold.
    static constexpr int MaxSqlBytes = 100000;
    // Memory the SQLite library may use at once in this program: page caches,
    // sorting and temporary results (which never go to temporary files); and
    // the most one result from a server may take.
    static constexpr long long MaxWorkingBytes = 256LL * 1024 * 1024;

    // Opens the job database that `name` names: a postgresql:// URI opens a
    // server's (asking `passwords` for a password when the server wants one
    // and libpq has none), any other name a file. See the engines for what
    // each refuses.
    static std::shared_ptr<Connection> open(const QString& name, Mode mode = Mode::ReadWrite,
                                            PasswordSource* passwords = nullptr);

    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The file's path, or the server's URI without any password.
    const QString& path() const { return m_path; }
    // The engine that holds the job database (engine_metadata.h).
    virtual const EngineMetadata& engine() const = 0;
    // Whether the job database is on a server rather than in a file.
    bool isServer() const;
    // True when the database could only be opened for reading, or is kept so.
    virtual bool isReadOnly() const = 0;
    // Why a database opened for writing is kept read-only by the program (a
    // newer version made it); empty otherwise.
    const QString& readOnlyReason() const { return m_readOnlyReason; }
    // The layout of the database's tables (layout_steps.h): a file's PRAGMA
    // user_version, a server's schema comment; 0 for a file made before
    // layouts were numbered, which counts as the first.
    int layout() const { return m_layout; }
    // Reads the layout again: another program, or db upgrade on another
    // connection, may have brought the database to a later one since it was
    // opened. A layout newer than the program knows makes it read-only.
    void refreshLayout();

    // What a walk of records counts against QueryTimeLimitMs, for the whole
    // program. QueryOnly (the default): the query's own work, not the time
    // the reader spends on each record (building a tree, writing a record
    // out, waiting for the user), so that a large job database is listed or
    // exported whole on a slow machine too; a query that never gives its
    // next record is still stopped. BetweenRecords: everything from the
    // start of the run to its last record.
    enum class RecordWalkTime { BetweenRecords, QueryOnly };
    static void setRecordWalkTime(RecordWalkTime rule);
    static RecordWalkTime recordWalkTime();

    // For tests: a shorter time limit than QueryTimeLimitMs.
    void setQueryTimeLimit(int ms) { m_timeLimitMs = ms; }
    int queryTimeLimit() const { return m_timeLimitMs; }
    // For tests: another bound than MaxWorkingBytes for SQLite, for the whole
    // program; gives the one in force before.
    static long long setWorkingMemoryLimit(long long bytes);

    // The SQL text the catalogue holds for a query (letter case of the name
    // ignored); empty when there is none.
    virtual QString storedSql(const QString& name) = 0;
    // Triggers and views on the job tables, which the program never makes.
    struct SchemaObject {
        QString type;   // "trigger" or "view"
        QString name;
        QString table;  // the table a trigger belongs to
    };
    virtual std::vector<SchemaObject> triggersAndViews() = 0;
    // The ID of the record that this connection's last INSERT added, when the
    // engine knows it without asking the database; nothing otherwise.
    virtual std::optional<int64_t> lastInsertRowId() const = 0;
    // What tells this database from every other, however it was named: a
    // file's device and inode (a hard link, a symbolic link or another
    // spelling of the path give the same), a server's system identifier and
    // the database's OID (localhost or 127.0.0.1, with or without options).
    virtual QString identity() = 0;

    // The stored query of that name (letter case ignored), ready to be given
    // its values. Fails when the catalogue has no such query or its SQL
    // cannot be prepared.
    QueryDef QueryDefs(const QString& name);
    // The stored query of that name ready to be given its values, as
    // QueryDefs gives it; nothing when the catalogue has no such query (an
    // optional one that an older job database lacks). An engine that
    // remembers prepared queries remembers the absent ones too, so that
    // asking costs nothing the second time.
    std::optional<QueryDef> findQuery(const QString& name);
    // Whether the catalogue holds a query of that name.
    bool hasQuery(const QString& name);
    // The names in the catalogue, sorted.
    virtual QStringList QueryNames() = 0;
    // Whether the catalogue holds a query of each of those names (letter
    // case ignored), asked at once. An engine that keeps the catalogue at
    // hand answers from it.
    virtual bool hasQueries(const QStringList& names);
    // Has the queries of those names ready to run, all at once where the
    // engine can (a server: in one round trip); those the catalogue lacks
    // are passed over. By default nothing: each is made ready when run.
    virtual void prepareQueries(const QStringList& names) { (void)names; }
    // Every stored query's SQL, read as the catalogue stands, in one go
    // where the engine can (a server: one round trip). storedSql() of a name
    // is the text of the name's entry (letter case ignored, the exact
    // spelling first).
    class CatalogueTexts {
    public:
        void add(const QString& name, const QString& sql);
        QString storedSql(const QString& name) const;
        bool hasQuery(const QString& name) const { return !storedSql(name).isEmpty(); }

    private:
        std::vector<std::pair<QString, QString>> m_entries;
    };
    // By default query by query (QueryNames, storedSql).
    virtual CatalogueTexts catalogueTexts();

    // One transaction. Commit() makes it last; leaving the scope without
    // Commit() rolls everything back. A transaction begun inside another (a
    // save among the saves of an import) is part of the outer one: its
    // Commit() only ends it, and leaving it without Commit() makes the outer
    // Commit() fail, so that nothing of the whole is kept.
    class Transaction {
    public:
        explicit Transaction(Connection& connection);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        Connection& m_connection;
        bool m_open = false;
        bool m_nested = false;
    };

    // Where the job tables hold triggers (which the program never makes),
    // refuses with BrennockError from `source`: "The job database holds
    // triggers (...), which the program never makes; " and `consequence`
    // (RefuseWritingWithTriggers). By default at once. Inside a transaction
    // that has sent nothing to the database yet, an engine may instead make
    // the check together with the transaction's first request, in its round
    // trip (a server): that request then fails with the refusal before
    // anything of it is done. For a caller that treats everything after the
    // check as one (SaveJob).
    virtual void refuseTriggersWithFirstRequest(const QString& source, const QString& consequence);

    // Requests sent to a server and answered since the connection was made;
    // 0 for a file. What a command costs on a network: requests sent
    // together and answered together (a pipeline) count once.
    virtual long roundTrips() const { return 0; }

    // Notices of jobs saved or deleted through other connections to the same
    // job database (a colleague's program). watchJobChanges() starts
    // listening for them; false when the engine cannot tell (a file). Then
    // jobsChangedElsewhere() takes in what has arrived, without waiting, and
    // says whether jobs changed since it last said so (also when the
    // connection was made again, since notices may have been missed while
    // it was away). While the connection is busy (a command is running on
    // it) it says false and keeps what it has for later. Neither throws nor
    // waits on the server.
    virtual bool watchJobChanges() { return false; }
    virtual bool jobsChangedElsewhere() { return false; }

protected:
    Connection() = default;

    // The engine's side. prepareStatement gives nullptr when the catalogue
    // has no query of that name; the others throw BrennockError with a
    // description a user can follow.
    virtual std::unique_ptr<EngineStatement> prepareStatement(const QString& name) = 0;
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() noexcept = 0;
    // The layout the database says it has now.
    virtual int storedLayout() = 0;

    // Whether the runs may go on: false once one has passed the time limit
    // or the user cancelled it (stopReason() then says which and why). An
    // engine asks while a query works; the record sets ask between records.
    bool keepRunning();
    const QString& stopReason() const { return m_stop; }
    // Tells the progress display that nothing runs any more (for an engine
    // that goes while a run is shown).
    void endProgress();
    // For a wait on the database that is no stored query's run: shown
    // through the progress display, as keepRunning shows a run, once it has
    // lasted ProgressAfterMs since `since`; false once the user cancels it.
    // The engine ends the display (endProgress) when the wait is over and no
    // run goes on.
    bool keepWaiting(const QString& what, std::chrono::steady_clock::time_point since, int limitMs);
    // Whether a stored query is being run or its records walked.
    bool runInProgress() const { return !m_runs.empty(); }

    QString m_path;
    QString m_readOnlyReason;
    int m_layout = 0;
    int m_timeLimitMs = QueryTimeLimitMs;

private:
    friend class QueryDef;
    friend class RecordSet;

    // Runs of stored queries in progress, in the order they began: a record
    // set from its opening to the end of its walk, an action query while it
    // executes. A run's own time leaves out the runs begun inside it (the
    // queries run for each record of a walk), which have their own limit.
    struct Run {
        uint64_t id;
        uint64_t parent;  // the run that was innermost when this one began, 0 for none
        QString name;
        std::chrono::steady_clock::time_point start;
        std::chrono::steady_clock::duration nested{};  // time of the runs begun inside it that ended
        // Handed to the reader between two records (RecordWalkTime::QueryOnly):
        // since when, and `nested` at that moment.
        std::optional<std::chrono::steady_clock::time_point> pausedAt;
        std::chrono::steady_clock::duration nestedAtPause{};
        // A walk in batches counts each wait for its next record on its own
        // (RecordWalkTime::QueryOnly): since when, and `nested` then.
        bool perRecord = false;
        std::chrono::steady_clock::time_point recordAskedAt{};
        std::chrono::steady_clock::duration nestedAtAsk{};
    };
    uint64_t beginRun(const QString& name, bool perRecord = false);
    void endRun(uint64_t id);
    // The walk of run `id` hands a record to its reader, and asks for the next.
    void pauseRun(uint64_t id);
    void resumeRun(uint64_t id);

    std::vector<Run> m_runs;
    uint64_t m_nextRunId = 1;
    int m_transactionDepth = 0;        // Transaction objects open, outer one included
    bool m_innerRolledBack = false;    // an inner one ended without Commit()
    QString m_stop;                    // why the running query was stopped
    bool m_progressShown = false;      // the QueryProgress was told of the running operation
    bool m_inProgress = false;         // inside the QueryProgress: no query may start
    std::chrono::steady_clock::time_point m_lastProgress;
};

// A stored query given its values. Set every parameter, then Execute() an
// action query or OpenRecordset() a select query. After Execute() the values
// stay set for a further run; opening a record set hands the run to the
// record set, and the values must be set afresh for the next one.
class QueryDef {
public:
    QueryDef(QueryDef&&) noexcept;
    QueryDef& operator=(QueryDef&&) noexcept;
    ~QueryDef();

    const QString& Name() const;
    // The query's parameter names, in the order they appear in its SQL.
    QStringList Parameters() const;
    // Whether it takes the parameter (letter case ignored).
    bool takesParameter(const QString& parameter) const;
    // The query's result field names (empty for an action query).
    QStringList Fields() const;
    // Plain for a field the query does not give.
    FieldKind fieldKind(const QString& field) const;
    // Whether running the query writes to the database.
    bool changesDatabase() const;

    void setText(const QString& parameter, const QString& value);
    void setInt16(const QString& parameter, int16_t value);
    void setInt32(const QString& parameter, int32_t value);
    void setSingle(const QString& parameter, float value);
    void setCurrency(const QString& parameter, Currency value);
    void setBoolean(const QString& parameter, bool value);   // -1 / 0
    void setDate(const QString& parameter, double oleDate);  // ISO 8601 text
    // Binary data, as it is (a photo's bytes), of at most MaxValueBytes.
    void setBlob(const QString& parameter, const QByteArray& value);
    void setNull(const QString& parameter);

    void Execute();
    RecordSet OpenRecordset();
    // Runs an action query that gives records of what it stored (the ID of
    // a new record), as Execute runs it, and opens what it gives as
    // OpenRecordset does. A select query is refused: it writes nothing.
    RecordSet ExecuteForRecords();
    // For a walk over a result that may be too large to hold in memory whole
    // (every job with its tasks): a server gives it a batch at a time, from
    // a cursor in a transaction of its own, while a file's rows come one by
    // one anyway. Nothing may be saved through the connection until the walk
    // is over. Its time limit (QueryTimeLimitMs) holds for each record it is
    // asked for: from the opening to the first, and from each to the next,
    // so that a walk of any length takes as long as it takes on a slow link
    // or a busy server, while one whose next record never comes is stopped.
    // (With RecordWalkTime::BetweenRecords the whole walk counts.)
    RecordSet OpenLargeRecordset();

private:
    friend class Connection;
    QueryDef(std::shared_ptr<Connection> connection, std::unique_ptr<EngineStatement> statement);
    // The position of the parameter; prepares the query again when the last
    // run went to a record set.
    int bindIndex(const QString& parameter);
    void prepareAgain();
    void requireAllBound() const;
    RecordSet open(bool inBatches, bool writes = false);

    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<EngineStatement> m_statement;
    std::shared_ptr<const StatementShape> m_shape;
    std::vector<bool> m_bound;
};

// The rows of an opened query, walked forward. Right after opening, the first
// row is current (or Eof() is true at once for an empty result). Reading a
// field with no current row, a field the query does not give, or a Null as
// any type is a failure naming the query and the field.
class RecordSet {
public:
    RecordSet(RecordSet&&) noexcept;
    RecordSet& operator=(RecordSet&&) noexcept;
    ~RecordSet();

    const QString& QueryName() const;
    QStringList FieldNames() const;
    bool hasField(const QString& field) const;
    // The position of a field (letter case ignored); fails when there is none.
    int fieldIndex(const QString& field) const;

    bool Eof() const { return m_eof; }
    void MoveNext();

    bool isNull(const QString& field) const { return isNull(fieldIndex(field)); }
    QString asText(const QString& field) const { return asText(fieldIndex(field)); }
    int16_t asInt16(const QString& field) const { return asInt16(fieldIndex(field)); }
    int32_t asInt32(const QString& field) const { return asInt32(fieldIndex(field)); }
    float asSingle(const QString& field) const { return asSingle(fieldIndex(field)); }
    Currency asCurrency(const QString& field) const { return asCurrency(fieldIndex(field)); }
    bool asBoolean(const QString& field) const { return asBoolean(fieldIndex(field)); }
    double asDate(const QString& field) const { return asDate(fieldIndex(field)); }
    QByteArray asBlob(const QString& field) const { return asBlob(fieldIndex(field)); }

    bool isNull(int index) const;
    QString asText(int index) const;
    // Empty where the field is Null (a title, task name or header text that
    // another program left Null).
    QString asTextOrEmpty(int index) const { return isNull(index) ? QString() : asText(index); }
    int16_t asInt16(int index) const;
    int32_t asInt32(int index) const;
    float asSingle(int index) const;
    Currency asCurrency(int index) const;
    bool asBoolean(int index) const;
    double asDate(int index) const;
    // Binary data as stored; a text or a number is not binary data.
    QByteArray asBlob(int index) const;

    // Keeps a copy of the current row and lets the query go, so that a
    // record set kept for later holds no read lock on the file. Afterwards
    // only that row can be read; MoveNext() ends the walk.
    void Detach();
    // Lets the query go; Eof() is true afterwards.
    void Close();

private:
    friend class QueryDef;
    RecordSet(std::shared_ptr<Connection> connection, std::unique_ptr<EngineStatement> statement,
              std::shared_ptr<const StatementShape> shape, bool inBatches);
    void step();
    void letGo();
    FieldValue valueAt(int index) const;
    // The same for a reader: a value longer than MaxValueBytes is a damaged record.
    FieldValue boundedValueAt(int index) const;
    QString textAt(int index) const;
    [[noreturn]] void fieldFailure(int index, const QString& what,
                                   long number = ErrorNumber::Database) const;
    // An Overflow failure for a value that does not fit the type asked for.
    [[noreturn]] void rangeFailure(int index, const QString& value, const char* type) const;
    double numberAt(int index, const char* type) const;

    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<EngineRows> m_rows;
    std::shared_ptr<const StatementShape> m_shape;
    bool m_eof = true;
    bool m_detached = false;                 // only the current row is left
    uint64_t m_run = 0;                      // the connection's run of this walk, 0 when over
};

// The text form a date is stored in, and its reading back (ISO 8601: the date
// alone at midnight, else with the time to the second or millisecond).
QString OleDateToIso(double oleDate);
bool IsoToOleDate(const QString& text, double& oleDate);
