#pragma once

#include "currency.h"
#include "error.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// The job database as the rest of the program sees it: a SQLite file that
// holds its own catalogue of stored queries (table StoredQueries: Name, Sql).
// A query is looked up by name, given its values through named parameters
// (":JobTitle" in the SQL, "JobTitle" here), and then executed or opened as a
// record set that is walked forward with its fields read by name.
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
// Types in the file: text TEXT; 16/32-bit integers and Booleans (-1/0)
// INTEGER; Singles REAL; Currency the INTEGER count of ten-thousandths in a
// column declared CURRENCY; dates ISO 8601 text in a column declared DATE.
//
// Bounds: one run of a stored query (from its start to its last record) may
// take QueryTimeLimitMs; a text or binary value may be MaxValueBytes long;
// sorting and temporary results are kept in memory, within MaxWorkingBytes
// for the whole program. A query that passes a bound is stopped with a
// failure that names it. A value that cannot be read as the type asked for
// throws DamagedRecordError, so that a listing can leave that one record out.

class QueryDef;
class RecordSet;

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
    // query has been running for more than ProgressAfterMs. queryName is the
    // query that began the running operation. Returning false stops it.
    virtual bool queryRunning(const QString& queryName, int elapsedMs, int limitMs) = 0;
    // The running operation has ended, however it ended.
    virtual void queryEnded() = 0;
};

// Installs the progress display for every connection (nullptr for none) and
// gives the previous one. The caller keeps ownership.
QueryProgress* SetQueryProgress(QueryProgress* progress);

// How a result field is read: a Currency count, an ISO 8601 date, or as it
// stands. Told by the declared type of the table column behind the field.
enum class FieldKind { Plain, Currency, Date };
struct PreparedQuery;
struct QueryShape;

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
    // sorting and temporary results (which never go to temporary files).
    static constexpr long long MaxWorkingBytes = 256LL * 1024 * 1024;

    // Opens an existing job database file (never creates one) with the
    // safety settings for files that come from elsewhere. Nothing is written
    // to the file (SQLite itself only ever undoes a save that a crash left
    // half-made), and its journal mode is left as it is. Refused, and left
    // exactly as it was: anything but a regular file, an empty file, a file
    // that is not an SQLite database, an SQLite database of another program
    // (a foreign application id) or one without the catalogue of stored
    // queries. A file made by a newer version of the program (a higher
    // user_version) opens for reading only; readOnlyReason() says so.
    static std::shared_ptr<Connection> open(const QString& path, Mode mode = Mode::ReadWrite);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return m_path; }
    // True when the file could only be opened for reading, or is kept so.
    bool isReadOnly() const;
    // Why a file opened for writing is kept read-only by the program (a newer
    // version made it); empty otherwise.
    const QString& readOnlyReason() const { return m_readOnlyReason; }
    // PRAGMA user_version of the file.
    int fileVersion() const { return m_fileVersion; }

    // For tests: a shorter time limit than QueryTimeLimitMs.
    void setQueryTimeLimit(int ms) { m_timeLimitMs = ms; }
    int queryTimeLimit() const { return m_timeLimitMs; }
    // For tests: another bound than MaxWorkingBytes, for the whole program;
    // gives the one in force before.
    static long long setWorkingMemoryLimit(long long bytes);

    // The SQL text the catalogue holds for a query (letter case of the name
    // ignored); empty when there is none.
    QString storedSql(const QString& name);
    // Triggers and views in the file, which the program never makes.
    struct SchemaObject {
        QString type;   // "trigger" or "view"
        QString name;
        QString table;  // the table a trigger belongs to
    };
    std::vector<SchemaObject> triggersAndViews();
    // The ID of the record that this connection's last INSERT added.
    int64_t lastInsertRowId() const;
    // Copies the whole database, as it stands committed, into the empty file
    // `copy` (SQLite's online backup: a consistent copy even while another
    // program writes, and with what a crash left in a log). Waits up to
    // BackupWaitMs for a program that keeps the file locked.
    void backupTo(const QString& copy);
    static constexpr int BackupWaitMs = 20000;

    // The stored query of that name (letter case ignored), ready to be given
    // its values. Fails when the catalogue has no such query or its SQL
    // cannot be prepared.
    QueryDef QueryDefs(const QString& name);
    // The names in the catalogue, sorted.
    QStringList QueryNames();

    // One transaction (BEGIN IMMEDIATE). Commit() makes it last; leaving the
    // scope without Commit() rolls everything back.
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
    };

    // Runs SQL of the program's own (never text from outside) and gives the
    // first column of every row as text. For the catalogue check, the
    // database creation and the tests.
    QStringList execTrusted(const QString& sql);

    // The raw handle, for tests and tools that need SQLite itself.
    sqlite3* handle() const { return m_db; }

private:
    friend class QueryDef;
    friend class RecordSet;
    struct TrustedScope;

    Connection() = default;
    void checkJobDatabase(Mode mode);
    std::unique_ptr<PreparedQuery> acquire(const QString& name);
    void release(std::unique_ptr<PreparedQuery> query);
    void checkCatalogueUnchanged();
    int64_t dataVersion();
    static int authorize(void* self, int action, const char*, const char*, const char*,
                         const char*);
    static void onUpdate(void* self, int, const char*, const char* table, long long);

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
    };
    uint64_t beginRun(const QString& name);
    void endRun(uint64_t id);
    // Whether the runs may go on: false once one has passed the time limit
    // or the user cancelled it (m_stop then says which and why).
    bool keepRunning();
    // The description of a failed run: what stopped it (time limit, cancel,
    // a value too long, too much memory) or what SQLite reported.
    QString stepFailure(const QString& what, int rc) const;
    static int onProgress(void* self);

    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_trusted = false;            // our own SQL is being prepared or run
    int m_liveRecordSets = 0;          // record sets that hold a read open
    uint64_t m_generation = 1;         // bumped when the catalogue may have changed
    int64_t m_dataVersion = 0;
    bool m_catalogueTouched = false;   // StoredQueries written through this connection
    sqlite3_stmt* m_dataVersionStmt = nullptr;
    sqlite3_stmt* m_lookupStmt = nullptr;
    QString m_readOnlyReason;
    bool m_queryOnly = false;          // PRAGMA query_only: the program does not write
    int m_fileVersion = 0;
    int m_timeLimitMs = QueryTimeLimitMs;
    std::vector<Run> m_runs;
    uint64_t m_nextRunId = 1;
    QString m_stop;                    // why the running query was stopped
    bool m_progressShown = false;      // the QueryProgress was told of the running operation
    bool m_inProgress = false;         // inside the QueryProgress: no query may start
    std::chrono::steady_clock::time_point m_lastProgress;
    struct NameLess {
        bool operator()(const QString& a, const QString& b) const
        {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };
    // Idle prepared statements by query name (letter case ignored), one in
    // use at a time per record set; kept until the catalogue changes.
    std::map<QString, std::vector<std::unique_ptr<PreparedQuery>>, NameLess> m_idle;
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
    void setNull(const QString& parameter);

    void Execute();
    RecordSet OpenRecordset();

private:
    friend class Connection;
    QueryDef(std::shared_ptr<Connection> connection, std::unique_ptr<PreparedQuery> query);
    int bindIndex(const QString& parameter);
    void requireAllBound() const;
    [[noreturn]] void failRun(int rc) const;

    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<PreparedQuery> m_query;
    std::shared_ptr<const QueryShape> m_shape;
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

    bool isNull(int index) const;
    QString asText(int index) const;
    int16_t asInt16(int index) const;
    int32_t asInt32(int index) const;
    float asSingle(int index) const;
    Currency asCurrency(int index) const;
    bool asBoolean(int index) const;
    double asDate(int index) const;

    // Keeps a copy of the current row and lets the query go, so that a
    // record set kept for later holds no read lock on the file. Afterwards
    // only that row can be read; MoveNext() ends the walk.
    void Detach();
    // Lets the query go; Eof() is true afterwards.
    void Close();

private:
    friend class QueryDef;
    RecordSet(std::shared_ptr<Connection> connection, std::unique_ptr<PreparedQuery> query,
              std::shared_ptr<const QueryShape> shape);
    void step();
    void letGo();
    sqlite3_value* valueAt(int index) const;
    [[noreturn]] void fieldFailure(int index, const QString& what,
                                   long number = ErrorNumber::Database) const;
    // An Overflow failure for a value that does not fit the type asked for.
    [[noreturn]] void rangeFailure(int index, const QString& value, const char* type) const;
    double numberAt(int index, const char* type) const;

    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<PreparedQuery> m_query;
    std::shared_ptr<const QueryShape> m_shape;
    std::vector<sqlite3_value*> m_detached;  // copies of the current row after Detach()
    bool m_eof = true;
    bool m_live = false;                     // counted in the connection's live record sets
    uint64_t m_run = 0;                      // the connection's run of this walk, 0 when over
};

// The text form a date is stored in, and its reading back (ISO 8601: the date
// alone at midnight, else with the time to the second or millisecond).
QString OleDateToIso(double oleDate);
bool IsoToOleDate(const QString& text, double& oleDate);
