#pragma once

#include "engine.h"
#include "stored_query.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;
struct PreparedQuery;
// What a stored query may do (sqlite_connection.cpp).
enum class QueryRole : uint8_t;

// A job database file, through SQLite's C API. The file holds its own
// catalogue of stored queries (table StoredQueries: Name, Sql); the SQL names
// its parameters (":JobTitle").
//
// Files may come from elsewhere: a stored query may only do what its name
// says, checked by SQLite's authorizer when it is prepared. A save query
// (qrySaveJob, qrySaveTask, qrySaveJobTask) may only add records to the job
// tables, qryDeleteJob may only remove records of them, and every other query
// may only read; attaching files, PRAGMAs, transactions and schema changes are
// refused to all of them. Opening writes nothing to the file.
class HeldFile;

class SqliteConnection final : public Connection {
public:
    // Opens an existing job database file (never creates one) with the
    // safety settings for files that come from elsewhere. Nothing is written
    // to the file (SQLite itself only ever undoes a save that a crash left
    // half-made), and its journal mode is left as it is. Refused, and left
    // exactly as it was: anything but a regular file, an empty file, a file
    // that is not an SQLite database, an SQLite database of another program
    // (a foreign application id) or one without the catalogue of stored
    // queries. A file made by a newer version of the program (a higher
    // user_version) opens for reading only; readOnlyReason() says so.
    static std::shared_ptr<SqliteConnection> open(const QString& path, Mode mode = Mode::ReadWrite);

    ~SqliteConnection() override;

    const EngineMetadata& engine() const override;
    bool isReadOnly() const override;
    QString storedSql(const QString& name) override;
    std::vector<SchemaObject> triggersAndViews() override;
    std::optional<int64_t> lastInsertRowId() const override;
    QString identity() override;
    QStringList QueryNames() override;

    // Runs SQL of the program's own (never text from outside) and gives the
    // first column of every row as text. For the catalogue check, the
    // database creation and the tests.
    QStringList execTrusted(const QString& sql);

    // Copies the whole database, as it stands committed, into the empty file
    // `copy` (SQLite's online backup: a consistent copy even while another
    // program writes, and with what a crash left in a log). Waits up to
    // BackupWaitMs for a program that keeps the file locked.
    void backupTo(const QString& copy);
    static constexpr int BackupWaitMs = 20000;
    // The longest record an action query may write: a job's header holds
    // four texts of up to MaxValueBytes each, besides its numbers.
    static constexpr int MaxRecordBytes = 8 * MaxValueBytes;

    // The raw handle, for tests and tools that need SQLite itself.
    sqlite3* handle() const { return m_db; }

    // While one lives, SQL of the program's own prepared on handle() may do
    // what stored queries may not (write the catalogue, for one).
    struct TrustedScope {
        explicit TrustedScope(SqliteConnection& c) : c(c), previous(c.m_trusted) { c.m_trusted = true; }
        ~TrustedScope() { c.m_trusted = previous; }
        TrustedScope(const TrustedScope&) = delete;
        TrustedScope& operator=(const TrustedScope&) = delete;
        SqliteConnection& c;
        bool previous;
    };

protected:
    std::unique_ptr<EngineStatement> prepareStatement(const QString& name) override;
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() noexcept override;
    int storedLayout() override;

private:
    friend class SqliteStatement;
    friend class SqliteRows;

    SqliteConnection() = default;
    void checkJobDatabase(Mode mode);
    // A prepared statement of the query from the idle pool or made afresh;
    // nullptr when the catalogue has no such query.
    std::unique_ptr<PreparedQuery> acquire(const QString& name);
    void release(std::unique_ptr<PreparedQuery> query);
    void checkCatalogueUnchanged();
    int64_t dataVersion();
    // The description of a failed run: what stopped it (time limit, cancel,
    // a value too long, too much memory) or what SQLite reported.
    QString stepFailure(const QString& what, int rc) const;
    static int authorize(void* self, int action, const char*, const char*, const char*,
                         const char*);
    static void onUpdate(void* self, int, const char*, const char* table, long long);
    static void onPreupdate(void* self, sqlite3*, int op, const char* database, const char* table,
                            long long, long long);
    struct RoleScope;
    static int onProgress(void* self);
    static void boundedFormat(sqlite3_context* context, int argc, sqlite3_value** argv);
    // casefold(text): the text with its letter case folded (Unicode's
    // folding, as the window compares), for the stored queries that find
    // jobs; Null stays Null.
    static void caseFolded(sqlite3_context* context, int argc, sqlite3_value** argv);

    sqlite3* m_db = nullptr;
    std::unique_ptr<HeldFile> m_held;  // the file, known to the process as held
    bool m_trusted = false;            // our own SQL is being prepared or run
    QueryRole m_role{};                // of the stored query being prepared or run
    QString m_denied;                  // what the authorizer last refused, in words
    QString m_forbiddenChange;         // a change the running save query may not make
    int m_liveRecordSets = 0;          // record sets that hold a read open
    uint64_t m_generation = 1;         // bumped when the catalogue may have changed
    int64_t m_dataVersion = 0;
    bool m_catalogueTouched = false;   // StoredQueries written through this connection
    sqlite3_stmt* m_dataVersionStmt = nullptr;
    sqlite3_stmt* m_lookupStmt = nullptr;
    // SQLite's own printf(), for the stored queries' printf() and format()
    // once their output is known to stay within bounds (boundedFormat).
    sqlite3* m_formatDb = nullptr;
    std::map<int, sqlite3_stmt*> m_formatStmts;  // by number of arguments
    bool m_queryOnly = false;          // PRAGMA query_only: the program does not write
    struct NameLess {
        // Names equal but for letter case have the same length: the lengths
        // settle most comparisons without folding a letter.
        bool operator()(const QString& a, const QString& b) const
        {
            if (a.size() != b.size())
                return a.size() < b.size();
            if (a == b)
                return false;
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };
    // Idle prepared statements by query name (letter case ignored), one in
    // use at a time per record set; kept until the catalogue changes.
    std::map<QString, std::vector<std::unique_ptr<PreparedQuery>>, NameLess> m_idle;
};
