#include "sqlite_connection.h"

#include "layout_steps.h"

#include "sqlite_engine.h"

#include "error.h"
#include "held_files.h"
#include "job_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The pre-update hook is part of the SQLite that the program is built with
// (see db/CMakeLists.txt); it sees the records that REPLACE takes away.
#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
#define SQLITE_ENABLE_PREUPDATE_HOOK
#endif
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ColumnKind = FieldKind;

enum class QueryRole : uint8_t {
    Read,    // may only read
    Save,    // may only add records to the job tables
    Delete,  // may only remove records of the job tables
};

// A stored query prepared. Most hold one statement. An action query may hold
// several, separated by semicolons (deleting a job takes three DELETEs, which
// SQLite cannot put in one statement): they run in order as one step, under a
// savepoint, so that a failure in any of them undoes them all. Each of the
// query's parameters is bound in every statement that names it.
struct PreparedQuery {
    sqlite3_stmt* stmt = nullptr;
    std::vector<sqlite3_stmt*> more;  // the statements after the first
    // For each statement (stmt first) the position in it of each parameter of
    // the shape, 0 where the statement lacks it. Empty for a single statement,
    // whose positions are the shape's own.
    std::vector<std::vector<int>> positionsOf;
    std::shared_ptr<const StatementShape> shape;
    QString key;  // the name it was asked for, the key of the idle pool
    uint64_t generation = 0;
    QueryRole role = QueryRole::Read;

    PreparedQuery() = default;
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;
    ~PreparedQuery()
    {
        sqlite3_finalize(stmt);
        for (sqlite3_stmt* s : more)
            sqlite3_finalize(s);
    }
    sqlite3_stmt* statement(size_t i) const { return i == 0 ? stmt : more[i - 1]; }
    size_t statementCount() const { return 1 + more.size(); }
    // Binds through `bind(statement, position)` in every statement that has
    // the parameter; false when one refused it.
    template <typename Bind>
    bool bindEach(int index, Bind&& bind)
    {
        if (positionsOf.empty())
            return bind(stmt, index + 1) == SQLITE_OK;
        bool ok = true;
        for (size_t i = 0; i < statementCount(); ++i)
            if (const int position = positionsOf[i][size_t(index)])
                ok = bind(statement(i), position) == SQLITE_OK && ok;
        return ok;
    }
};

namespace {

const QString kSource = QStringLiteral("Job database");

[[noreturn]] void fail(const QString& description, long number = ErrorNumber::Database)
{
    throw BrennockError(number, kSource, description);
}

QString q(const QString& text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

// Whether writing failed at the largest size the system allows a file of
// this user (ulimit -f). SQLite's last system error may already have been
// replaced by then (a failed commit rolls back), so the size is looked at too.
bool fileSizeLimitReached(sqlite3* db)
{
    if (sqlite3_system_errno(db) == EFBIG)
        return true;
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    const char* file = sqlite3_db_filename(db, "main");
    struct stat st {};
    if (!file || ::stat(file, &st) != 0)
        return false;
    // A save adds at most a few pages beyond what the file holds now.
    return static_cast<rlim_t>(st.st_size) + 256 * 1024 >= limit.rlim_cur;
}

bool writable(const QByteArray& path)
{
    return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

// Why a job database cannot be written: the file itself, its folder, or the
// files beside it that another user's program left (they belong to whoever
// made them).
QString readOnlyProblem(sqlite3* db)
{
    const char* name = sqlite3_db_filename(db, "main");
    if (!name || !*name)
        return QStringLiteral("The job database cannot be changed: the file (or its folder) is "
                              "read-only.");
    const QByteArray file(name);
    const QFileInfo info(QFile::decodeName(file));
    const QString shown = QStringLiteral("\"%1\"").arg(info.filePath());
    if (!writable(file))
        return QStringLiteral("The job database cannot be changed: you may only read the file %1 "
                              "(it is read-only, or belongs to another user).")
            .arg(shown);
    if (!writable(QFile::encodeName(info.absolutePath())))
        return QStringLiteral("The job database cannot be changed: you may not make files in its "
                              "folder \"%1\", where SQLite keeps its log beside the file.")
            .arg(info.absolutePath());
    QStringList blocking;
    QString owner;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QByteArray side = file + suffix;
        struct stat st {};
        if (::stat(side.constData(), &st) != 0 || writable(side))
            continue;
        blocking << QStringLiteral("\"%1\"").arg(QFile::decodeName(side));
        if (owner.isEmpty()) {
            const passwd* user = ::getpwuid(st.st_uid);
            owner = user ? QString::fromLocal8Bit(user->pw_name) : QString::number(st.st_uid);
        }
    }
    if (!blocking.isEmpty())
        return QStringLiteral("The job database cannot be changed: the file %1 is writable, but %2 "
                              "beside it belong%3 to the user %4, whose program opened the job "
                              "database without the right to change it. When no program has the "
                              "job database open, remove %5 (or ask that user or the "
                              "administrator to), and try again.")
            .arg(shown, blocking.join(QStringLiteral(" and ")),
                 blocking.size() == 1 ? QStringLiteral("s") : QString(), owner,
                 blocking.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    return QStringLiteral("The job database cannot be changed: the file (or its folder) is "
                          "read-only.");
}

// SQLite's own wording is for programmers; these say what the user can do.
QString problem(int rc, sqlite3* db)
{
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("The job database is in use by another program and stayed locked "
                              "for %1 seconds; try again when that program has finished with it.")
            .arg(Connection::BusyTimeoutMs / 1000);
    case SQLITE_READONLY:
        return db ? readOnlyProblem(db)
                  : QStringLiteral("The job database cannot be changed: the file (or its folder) "
                                   "is read-only.");
    case SQLITE_FULL:
        return QStringLiteral("The disk that holds the job database is full.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("The job database file is damaged or is not a job database.");
    case SQLITE_IOERR:
        if (db && fileSizeLimitReached(db))
            return QStringLiteral("The job database file could not be written: it has reached the "
                                  "largest size this system allows a file of yours (see ulimit -f).");
        return QStringLiteral("The job database file could not be read or written (%1).")
            .arg(detail);
    case SQLITE_CANTOPEN:
        return QStringLiteral("The job database file could not be opened (%1).").arg(detail);
    case SQLITE_NOMEM:
        throw std::bad_alloc();
    case SQLITE_CONSTRAINT:
        return QStringLiteral("The job database refused the record (%1).").arg(detail);
    case SQLITE_AUTH:
        return QStringLiteral("It does something a stored query may not do: attach another "
                              "file, change the tables, run a PRAGMA or a transaction.");
    default:
        return detail + QLatin1Char('.');
    }
}

bool isBlank(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != '\f')
            return false;
    return true;
}

ColumnKind kindOf(const char* declaredType)
{
    if (!declaredType)
        return ColumnKind::Plain;
    const QByteArray t = QByteArray(declaredType).trimmed().toUpper();
    if (t == "CURRENCY")
        return ColumnKind::Currency;
    if (t == "DATE")
        return ColumnKind::Date;
    return ColumnKind::Plain;
}


}  // namespace

// ---------------------------------------------------------- SqliteConnection

SqliteConnection::~SqliteConnection()
{
    for (const auto& [arguments, stmt] : m_formatStmts)
        sqlite3_finalize(stmt);
    sqlite3_close_v2(m_formatDb);
    m_idle.clear();
    sqlite3_finalize(m_dataVersionStmt);
    sqlite3_finalize(m_lookupStmt);
    m_dataVersionStmt = nullptr;
    m_lookupStmt = nullptr;
    endProgress();
    sqlite3_close_v2(m_db);
}

namespace {

// What the first 100 bytes of a file (the SQLite header) tell before SQLite
// itself touches the file, so that a file that is not ours is left exactly
// as it was. Gives the reason for refusing the file, or nothing.
struct FileHeader {
    QString refusal;
    bool wal = false;          // the file is in WAL mode
    bool walLeftOver = false;  // a -wal file lies beside it
};

uint32_t bigEndian32(const unsigned char* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Reads the first bytes of a file through SQLite's own file layer, which
// knows the files this process has open: a file that a connection holds is
// closed again only once the connection lets it go, so that its locks stay.
// False when the file is shorter; `why` says why it could not be read.
bool readThroughSqlite(const QByteArray& file, unsigned char* buffer, int size, QString& why)
{
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    const char* name = sqlite3_create_filename(file.constData(), "", "", 0, nullptr);
    if (!vfs || !name)
        throw std::bad_alloc();
    std::vector<char> storage(size_t(vfs->szOsFile));
    auto* handle = reinterpret_cast<sqlite3_file*>(storage.data());
    int flags = 0;
    errno = 0;
    int rc = vfs->xOpen(vfs, name, handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags);
    if (rc == SQLITE_OK)
        rc = handle->pMethods->xRead(handle, buffer, size, 0);
    const int error = errno;
    if (handle->pMethods)
        handle->pMethods->xClose(handle);
    sqlite3_free_filename(name);
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ)
        return rc == SQLITE_OK;
    why = QString::fromLocal8Bit(std::strerror(error ? error : EIO));
    return false;
}

FileHeader readHeader(const QByteArray& file)
{
    FileHeader h;
    struct stat st {};
    if (::stat(file.constData(), &st) != 0) {
        h.refusal = QStringLiteral("The file could not be opened (%1).")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return h;
    }
    if (S_ISDIR(st.st_mode)) {
        h.refusal = QStringLiteral("It is a folder, not a file.");
        return h;
    }
    if (!S_ISREG(st.st_mode)) {
        h.refusal = QStringLiteral("It is not a regular file (a device or a pipe, for example).");
        return h;
    }
    if (st.st_size == 0) {
        h.refusal = QStringLiteral("The file is empty; a job database never is.");
        return h;
    }
    unsigned char header[100] = {};
    QString unreadable;
    const bool whole = readThroughSqlite(file, header, sizeof header, unreadable);
    if (!unreadable.isEmpty()) {
        h.refusal = QStringLiteral("The file could not be read (%1).").arg(unreadable);
        return h;
    }
    if (!whole || std::memcmp(header, "SQLite format 3", 16) != 0) {
        h.refusal = QStringLiteral("The job database file is damaged or is not a job database.");
        return h;
    }
    const uint32_t applicationId = bigEndian32(header + 68);
    if (applicationId != 0 && applicationId != uint32_t(JobDatabaseApplicationId)) {
        h.refusal = QStringLiteral("It is the database of another program (application id "
                                   "0x%1), not a job database.")
                        .arg(applicationId, 8, 16, QLatin1Char('0'));
        return h;
    }
    h.wal = header[18] == 2 && header[19] == 2;
    h.walLeftOver = ::access((file + "-wal").constData(), F_OK) == 0;
    return h;
}

}  // namespace

std::shared_ptr<SqliteConnection> SqliteConnection::open(const QString& path, Mode mode)
{
    std::shared_ptr<SqliteConnection> c(new SqliteConnection);
    c->m_path = path;
    const QString opening = QStringLiteral("The file %1 could not be opened as a job database. ")
                                .arg(q(path));
    if (path.isEmpty())
        fail(opening + QStringLiteral("No file was named."));
    // An absolute path is never read as a "file:" URI, whatever SQLite was built with.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray file = QFile::encodeName(absolute);
    // One file open under two names would keep two logs of its changes.
    if (const std::optional<QString> held = HeldFileName(absolute);
        held && *held != ResolvedPath(absolute))
        fail(opening + QStringLiteral("It is the job database %1 (a link to it, or one of the "
                                      "files SQLite keeps beside it), which is open already. "
                                      "Use it by that name.")
                           .arg(q(*held)));
    FileHeader header;
    if (mode != Mode::NewFile) {
        header = readHeader(file);
        if (!header.refusal.isEmpty())
            fail(opening + header.refusal);
    }
    const bool walLeftOver = header.walLeftOver;

    // The working memory of every connection together is bounded; SQLite
    // keeps no temporary files (below), so this bounds them too.
    static std::once_flag heapLimit;
    std::call_once(heapLimit, [] { sqlite3_hard_heap_limit64(MaxWorkingBytes); });

    const auto openImmutable = [&] {
        // Read as it stands in its file, without locks and without the files
        // SQLite keeps beside it, and never written.
        const QByteArray uri = "file:" + file.toPercentEncoding("/") + "?immutable=1";
        return sqlite3_open_v2(uri.constData(), &c->m_db,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE
                                   | SQLITE_OPEN_NOMUTEX,
                               nullptr);
    };
    // A connection is only ever used by the thread that opened it: SQLite's
    // own locks around every call would cost without guarding anything.
    int rc = SQLITE_OK;
    // The files SQLite keeps beside a file in WAL mode (-wal, -shm) belong to
    // whoever made them, and a reader who may not write the job database
    // must leave none that its owner could not write. Such a reader uses
    // them only where the owner's program left them (read-only, as SQLite
    // documents for readers without write access), and else reads the file
    // as it stands, with nothing beside it.
    const bool reader = mode != Mode::NewFile && header.wal
                        && ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) != 0;
    if (reader && !(::access((file + "-wal").constData(), F_OK) == 0
                    && ::access((file + "-shm").constData(), F_OK) == 0)) {
        rc = openImmutable();
    } else if (reader) {
        rc = sqlite3_open_v2(file.constData(), &c->m_db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    } else {
        // Read-write even for reading only (query_only below), so that the
        // files beside a file in WAL mode are removed when it is closed.
        rc = sqlite3_open_v2(file.constData(), &c->m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
        if (rc == SQLITE_OK && header.wal) {
            // A file in WAL mode in a folder the program may not write
            // (read-only media) cannot share its log index.
            rc = sqlite3_exec(c->m_db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr,
                              nullptr);
            const int code = sqlite3_extended_errcode(c->m_db);
            if (rc != SQLITE_OK
                && (code == SQLITE_READONLY_DIRECTORY || code == SQLITE_READONLY_CANTINIT
                    || (code & 0xff) == SQLITE_CANTOPEN)) {
                sqlite3_close_v2(c->m_db);
                c->m_db = nullptr;
                rc = openImmutable();
            } else {
                rc = SQLITE_OK;  // any other failure shows when the schema is read below
            }
        }
    }
    if (rc != SQLITE_OK) {
        if (!c->m_db)
            throw std::bad_alloc();
        fail(opening + problem(rc, c->m_db));
    }
    sqlite3* db = c->m_db;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Until the file is known to be ours, closing must not fold a log that
    // another program left beside it into its file.
    if (walLeftOver)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, MaxSqlBytes);
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    sqlite3_set_authorizer(db, &SqliteConnection::authorize, c.get());
    sqlite3_update_hook(db, &SqliteConnection::onUpdate, c.get());
    sqlite3_preupdate_hook(db, &SqliteConnection::onPreupdate, c.get());
    sqlite3_progress_handler(db, 1000, &SqliteConnection::onProgress, c.get());
    sqlite3_create_function_v2(db, "casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, &SqliteConnection::caseFolded, nullptr, nullptr, nullptr);
    for (const char* name : {"printf", "format"})
        sqlite3_create_function_v2(db, name, -1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, c.get(),
                                   &SqliteConnection::boundedFormat, nullptr, nullptr, nullptr);
    try {
        // Reading the schema is what tells a database from any other file.
        // A cache that holds a whole job database of ordinary size, so that
        // the All Jobs tree is not read from the file again on every rebuild.
        // None of these settings is stored in the file.
        c->execTrusted(QStringLiteral("PRAGMA foreign_keys = ON; PRAGMA cache_size = -32768; "
                                      "PRAGMA temp_store = MEMORY; PRAGMA synchronous = FULL; "
                                      "SELECT count(*) FROM sqlite_schema;"));
        c->m_dataVersion = c->dataVersion();
        if (mode != Mode::NewFile)
            c->checkJobDatabase(mode);
    } catch (const BrennockError& e) {
        fail(opening + e.description());
    }
    // A file of ours that a crash left with a log is made whole again when a
    // program that may write to it closes it; reading alone leaves it as it
    // was found.
    if (walLeftOver && mode != Mode::ReadOnly)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    c->m_held = std::make_unique<HeldFile>(absolute);
    return c;
}

// A job database holds the catalogue of stored queries; a layout newer than
// this program knows is read, never written.
void SqliteConnection::checkJobDatabase(Mode mode)
{
    const QStringList found = execTrusted(QStringLiteral(
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'StoredQueries' "
        "COLLATE NOCASE; PRAGMA user_version;"));
    if (found.value(0) != QLatin1String("1"))
        fail(QStringLiteral("It is an SQLite database but not a job database: it holds no "
                            "catalogue of stored queries (table StoredQueries)."));
    m_layout = found.value(1).toInt();
    if (m_layout > JobDatabaseVersion)
        m_readOnlyReason =
            QStringLiteral("This job database was made by a newer version of Brennock II (file "
                           "version %1; this version knows version %2). It is open for reading "
                           "only: nothing can be saved into it.")
                .arg(m_layout)
                .arg(JobDatabaseVersion);
    if (mode == Mode::ReadOnly || !m_readOnlyReason.isEmpty()) {
        execTrusted(QStringLiteral("PRAGMA query_only = ON"));
        m_queryOnly = true;
    }
}

int SqliteConnection::storedLayout()
{
    return execTrusted(QStringLiteral("PRAGMA user_version")).value(0).toInt();
}

bool SqliteConnection::isReadOnly() const
{
    return m_queryOnly || sqlite3_db_readonly(m_db, "main") == 1;
}

long long Connection::setWorkingMemoryLimit(long long bytes)
{
    return sqlite3_hard_heap_limit64(bytes);
}

std::optional<int64_t> SqliteConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

QString SqliteConnection::identity()
{
    const char* file = sqlite3_db_filename(m_db, "main");
    struct stat st {};
    if (!file || ::stat(file, &st) != 0)
        return QStringLiteral("file:") + QFileInfo(m_path).absoluteFilePath();
    return QStringLiteral("file:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

void SqliteConnection::backupTo(const QString& copy)
{
    sqlite3* target = nullptr;
    const QByteArray file = QFile::encodeName(QFileInfo(copy).absoluteFilePath());
    int rc = sqlite3_open_v2(file.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE,
                             nullptr);
    if (rc != SQLITE_OK) {
        const QString why = problem(rc, target);
        sqlite3_close(target);
        fail(QStringLiteral("The copy %1 could not be opened. ").arg(q(copy)) + why);
    }
    sqlite3_exec(target, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", m_db, "main");
    if (!backup) {
        const QString why = problem(sqlite3_errcode(target), target);
        sqlite3_close(target);
        fail(QStringLiteral("The copy could not be started. ") + why);
    }
    // A few megabytes at a time; another program that writes meanwhile makes
    // the copy start again, so that it always shows one committed state.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(BackupWaitMs);
    do {
        rc = sqlite3_backup_step(backup, 1024);
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            if (std::chrono::steady_clock::now() > deadline)
                break;
            sqlite3_sleep(50);
            rc = SQLITE_OK;
        }
    } while (rc == SQLITE_OK);
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        rc = finished;
    QString why;
    if (rc != SQLITE_OK)
        why = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED
                  ? problem(rc, m_db)
                  : problem(rc, sqlite3_errcode(target) != SQLITE_OK ? target : m_db);
    if (sqlite3_close(target) != SQLITE_OK && why.isEmpty())
        why = QStringLiteral("The copy could not be closed.");
    if (!why.isEmpty())
        fail(QStringLiteral("The copy could not be made. ") + why);
}

QString SqliteConnection::storedSql(const QString& name)
{
    TrustedScope trusted(*this);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db,
                                "SELECT Sql FROM StoredQueries WHERE Name = ?1 COLLATE NOCASE "
                                "ORDER BY Name = ?1 DESC",
                                -1, &stmt, nullptr);
    QString sql;
    if (rc == SQLITE_OK) {
        sqlite3_bind_text16(stmt, 1, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                    sqlite3_column_bytes(stmt, 0));
    }
    const QString why = problem(rc, m_db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(QStringLiteral("The stored query %1 cannot be looked up. ").arg(name) + why);
    return sql;
}

std::vector<Connection::SchemaObject> SqliteConnection::triggersAndViews()
{
    TrustedScope trusted(*this);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db,
                                "SELECT type, name, tbl_name FROM sqlite_schema "
                                "WHERE type IN ('trigger', 'view') ORDER BY type, name",
                                -1, &stmt, nullptr);
    std::vector<SchemaObject> objects;
    auto text = [stmt](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    };
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            objects.push_back({text(0), text(1), text(2)});
    const QString why = problem(rc, m_db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("The tables of the job database cannot be listed. ") + why);
    return objects;
}

namespace {

// The least number of bytes printf(format, ...) writes, as far as its widths
// and precisions tell: a width is a least length for every conversion, a
// precision for a number (its digits) and for %c (how often the character is
// repeated). Taken from the format and the arguments that give a width or a
// precision (*), without formatting anything.
int64_t leastFormattedBytes(const unsigned char* format, int argc, sqlite3_value** argv)
{
    constexpr int64_t cap = int64_t(1) << 40;
    int next = 1;
    const auto number = [&](const unsigned char*& p) {
        int64_t n = 0;
        if (*p == '*') {
            ++p;
            if (next < argc) {
                const int64_t given = sqlite3_value_int64(argv[next]);
                n = given == INT64_MIN ? cap : std::min(given < 0 ? -given : given, cap);
            }
            ++next;
            return n;
        }
        while (*p >= '0' && *p <= '9')
            n = std::min(n * 10 + (*p++ - '0'), cap);
        return n;
    };
    int64_t total = 0;
    for (const unsigned char* p = format; *p;) {
        if (*p++ != '%')
            continue;
        if (*p == '%') {
            ++p;
            continue;
        }
        while (*p && std::strchr("-+ #!0,", *p))
            ++p;
        const int64_t width = number(p);
        int64_t precision = 0;
        if (*p == '.') {
            ++p;
            precision = number(p);
        }
        while (*p == 'l')
            ++p;
        const unsigned char conversion = *p;
        if (!conversion)
            break;
        ++p;
        const bool repeatsOrDigits = std::strchr("cdiuxXofeEgGp", conversion) != nullptr;
        total = std::min(total + std::max(width, repeatsOrDigits ? precision : 0), cap);
        ++next;
    }
    return total;
}

}  // namespace

// printf() and format() in a stored query: SQLite builds a repeated %c
// character by character even past its bound on a value's length, and no
// time limit reaches inside one call (printf('%.*c', 500000000, 'x') runs
// for minutes). A format whose output would pass the bound fails at once;
// any other is formatted by SQLite's own printf, on a connection of its own.
void SqliteConnection::caseFolded(sqlite3_context* context, int, sqlite3_value** argv)
{
    const unsigned char* text = sqlite3_value_text(argv[0]);
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray folded =
        QString::fromUtf8(reinterpret_cast<const char*>(text), sqlite3_value_bytes(argv[0])).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

void SqliteConnection::boundedFormat(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<SqliteConnection*>(sqlite3_user_data(context));
    const unsigned char* format = argc > 0 ? sqlite3_value_text(argv[0]) : nullptr;
    if (!format) {
        sqlite3_result_null(context);
        return;
    }
    if (leastFormattedBytes(format, argc, argv) > MaxValueBytes) {
        sqlite3_result_error_toobig(context);
        return;
    }
    if (!c->m_formatDb) {
        if (sqlite3_open_v2(":memory:", &c->m_formatDb,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK) {
            sqlite3_close_v2(c->m_formatDb);
            c->m_formatDb = nullptr;
            sqlite3_result_error_nomem(context);
            return;
        }
        sqlite3_limit(c->m_formatDb, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    }
    sqlite3_stmt*& stmt = c->m_formatStmts[argc];
    if (!stmt) {
        QByteArray sql = "SELECT printf(?1";
        for (int i = 2; i <= argc; ++i)
            sql += ", ?" + QByteArray::number(i);
        sql += ')';
        if (sqlite3_prepare_v2(c->m_formatDb, sql.constData(), int(sql.size()), &stmt, nullptr)
            != SQLITE_OK) {
            sqlite3_result_error(context, sqlite3_errmsg(c->m_formatDb), -1);
            return;
        }
    }
    for (int i = 0; i < argc; ++i)
        sqlite3_bind_value(stmt, i + 1, argv[i]);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        sqlite3_result_value(context, sqlite3_column_value(stmt, 0));
    else if ((rc & 0xff) == SQLITE_TOOBIG)
        sqlite3_result_error_toobig(context);
    else if ((rc & 0xff) == SQLITE_NOMEM)
        sqlite3_result_error_nomem(context);
    else
        sqlite3_result_error(context, sqlite3_errmsg(c->m_formatDb), -1);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

int SqliteConnection::onProgress(void* self)
{
    return static_cast<SqliteConnection*>(self)->keepRunning() ? 0 : 1;
}

QString SqliteConnection::stepFailure(const QString& what, int rc) const
{
    switch (rc & 0xff) {
    case SQLITE_INTERRUPT:
        if (!stopReason().isEmpty())
            return stopReason();
        break;
    case SQLITE_TOOBIG:
        return what + QStringLiteral("It gives a value longer than the %1 bytes the program can "
                                     "use, and was stopped.")
                          .arg(MaxValueBytes);
    case SQLITE_NOMEM:
        return what + QStringLiteral("It needs more working memory than the %1 MB the program "
                                     "allows, and was stopped.")
                          .arg(sqlite3_hard_heap_limit64(-1) / (1024 * 1024));
    default:
        break;
    }
    return what + problem(rc, m_db);
}

namespace {

// The tables that hold the jobs, and what later layouts keep beside them.
const char* const kJobTables[] = {"Jobs", "Tasks", "JobTasks", "JobFindings", "TaskNotes", "TaskPhotos",
                                  "JobRevisions"};

bool isJobTable(const char* table, const char* database)
{
    if (!table || (database && sqlite3_stricmp(database, "main") != 0))
        return false;
    for (const char* t : kJobTables)
        if (sqlite3_stricmp(table, t) == 0)
            return true;
    return false;
}

// The job tables of a file's layout, in words.
QString jobTablesInWords(int layout)
{
    if (layout >= RevisionsLayout)
        return QStringLiteral("the tables Jobs, Tasks, JobTasks, JobFindings, TaskNotes, TaskPhotos and JobRevisions");
    if (layout >= NotesLayout)
        return QStringLiteral("the tables Jobs, Tasks, JobTasks, JobFindings, TaskNotes and TaskPhotos");
    return QStringLiteral("the tables Jobs, Tasks and JobTasks");
}

QueryRole storedQueryRole(const QString& name)
{
    for (const char* save : {"qrySaveJob", "qrySaveTask", "qrySaveJobTask", "qrySaveJobFindings", "qrySaveTaskNote",
                             "qrySaveTaskPhoto", "qrySaveJobRevision", "qryCopyJobRevision"})
        if (name.compare(QLatin1String(save), Qt::CaseInsensitive) == 0)
            return QueryRole::Save;
    if (name.compare(QLatin1String("qryDeleteJob"), Qt::CaseInsensitive) == 0)
        return QueryRole::Delete;
    return QueryRole::Read;
}

}  // namespace

// The role of the stored query that is prepared or stepped: SQLite prepares a
// statement again on its own when another program changed the schema, and
// the authorizer must then judge it as what it is.
struct SqliteConnection::RoleScope {
    RoleScope(SqliteConnection& c, QueryRole role) : c(c), previous(c.m_role) { c.m_role = role; }
    ~RoleScope() { c.m_role = previous; }
    SqliteConnection& c;
    QueryRole previous;
};

int SqliteConnection::authorize(void* self, int action, const char* first, const char* second,
                                const char* database, const char*)
{
    auto* c = static_cast<SqliteConnection*>(self);
    if (c->m_trusted)
        return SQLITE_OK;
    const QString table = QString::fromUtf8(first ? first : "");
    const QString schemaChange =
        QStringLiteral("It does something a stored query may not do: attach another file, change "
                       "the tables, run a PRAGMA or a transaction.");
    // The schema's own tables are written by CREATE, DROP and ALTER.
    if (table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
        && (action == SQLITE_INSERT || action == SQLITE_DELETE || action == SQLITE_UPDATE)) {
        c->m_denied = schemaChange;
        return SQLITE_DENY;
    }
    // The FTS5 module behind the index of the jobs' words asks, as it reads,
    // whether the file changed since (a counter, which only reads).
    if (action == SQLITE_PRAGMA && !second && first && sqlite3_stricmp(first, "data_version") == 0)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_INSERT:
        if (c->m_role == QueryRole::Save && isJobTable(first, database))
            return SQLITE_OK;
        break;
    case SQLITE_DELETE:
        if (c->m_role == QueryRole::Delete && isJobTable(first, database))
            return SQLITE_OK;
        break;
    case SQLITE_UPDATE:
        break;
    default:
        c->m_denied = schemaChange;
        return SQLITE_DENY;
    }
    const QString verb = action == SQLITE_INSERT   ? QStringLiteral("adds records to")
                         : action == SQLITE_DELETE ? QStringLiteral("deletes records of")
                                                   : QStringLiteral("changes stored records of");
    switch (c->m_role) {
    case QueryRole::Save:
        c->m_denied = QStringLiteral("It %1 the table %2, while a save query may only add "
                                     "records to %3.")
                          .arg(verb, table, jobTablesInWords(c->layout()));
        break;
    case QueryRole::Delete:
        c->m_denied = QStringLiteral("It %1 the table %2, while the query that deletes a job may "
                                     "only delete records of %3.")
                          .arg(verb, table, jobTablesInWords(c->layout()));
        break;
    case QueryRole::Read:
        c->m_denied = QStringLiteral("It %1 the table %2, while this query may only read.")
                          .arg(verb, table);
        break;
    }
    return SQLITE_DENY;
}

void SqliteConnection::onPreupdate(void* self, sqlite3*, int op, const char* database,
                                   const char* table, long long, long long)
{
    // REPLACE takes a stored record away without asking the authorizer: a
    // save query that would do so is stopped after its step and undone.
    auto* c = static_cast<SqliteConnection*>(self);
    if (c->m_trusted || c->m_role != QueryRole::Save || op == SQLITE_INSERT
        || !c->m_forbiddenChange.isEmpty())
        return;
    Q_UNUSED(database);
    c->m_forbiddenChange =
        QStringLiteral("It %1 a stored record of the table %2 (INSERT OR REPLACE, for example), "
                       "while a save query may only add records; nothing of it was kept.")
            .arg(op == SQLITE_DELETE ? QStringLiteral("replaces") : QStringLiteral("changes"),
                 QString::fromUtf8(table ? table : ""));
}

void SqliteConnection::onUpdate(void* self, int, const char*, const char* table, long long)
{
    // Only a flag: statements must not be finalized from inside a hook.
    if (table && sqlite3_stricmp(table, "StoredQueries") == 0)
        static_cast<SqliteConnection*>(self)->m_catalogueTouched = true;
}

int64_t SqliteConnection::dataVersion()
{
    TrustedScope trusted(*this);
    int rc = SQLITE_OK;
    if (!m_dataVersionStmt)
        rc = sqlite3_prepare_v3(m_db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT,
                                &m_dataVersionStmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(m_dataVersionStmt);
        if (rc == SQLITE_ROW) {
            const int64_t v = sqlite3_column_int64(m_dataVersionStmt, 0);
            sqlite3_reset(m_dataVersionStmt);
            return v;
        }
        sqlite3_reset(m_dataVersionStmt);
    }
    fail(problem(rc, m_db));
}

// A prepared statement is kept per query name; it is dropped when another
// program has committed to the file (PRAGMA data_version moved) or this
// connection wrote to StoredQueries, so that a changed definition takes effect
// at the next run. While one of our reads is open, or inside our own
// transaction, no other program can commit, so the check is skipped there.
void SqliteConnection::checkCatalogueUnchanged()
{
    bool changed = false;
    if (m_catalogueTouched) {
        m_catalogueTouched = false;
        changed = true;
    }
    if (m_liveRecordSets == 0) {
        const int64_t v = dataVersion();
        if (v != m_dataVersion) {
            m_dataVersion = v;
            changed = true;
        }
    }
    if (changed) {
        ++m_generation;
        m_idle.clear();
    }
}

std::unique_ptr<PreparedQuery> SqliteConnection::acquire(const QString& name)
{
    if (sqlite3_get_autocommit(m_db) || m_catalogueTouched)
        checkCatalogueUnchanged();
    auto it = m_idle.find(name);
    if (it != m_idle.end() && !it->second.empty()) {
        std::unique_ptr<PreparedQuery> query = std::move(it->second.back());
        it->second.pop_back();
        return query;
    }

    QString catalogueName;
    QByteArray sql;
    {
        TrustedScope trusted(*this);
        int rc = SQLITE_OK;
        if (!m_lookupStmt)
            rc = sqlite3_prepare_v3(m_db,
                                    "SELECT Name, Sql FROM StoredQueries "
                                    "WHERE Name = ?1 COLLATE NOCASE ORDER BY Name = ?1 DESC",
                                    -1, SQLITE_PREPARE_PERSISTENT, &m_lookupStmt, nullptr);
        if (rc != SQLITE_OK) {
            const QString detail = QString::fromUtf8(sqlite3_errmsg(m_db));
            if (detail.startsWith(QLatin1String("no such table")))
                fail(QStringLiteral("The job database holds no catalogue of stored queries "
                                    "(table StoredQueries), so the stored query %1 cannot be "
                                    "run.")
                         .arg(name));
            fail(QStringLiteral("The stored query %1 cannot be looked up. ").arg(name)
                 + problem(rc, m_db));
        }
        sqlite3_bind_text16(m_lookupStmt, 1, name.utf16(), int(name.size() * 2),
                            SQLITE_TRANSIENT);
        rc = sqlite3_step(m_lookupStmt);
        if (rc == SQLITE_ROW) {
            catalogueName = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(m_lookupStmt, 0)),
                sqlite3_column_bytes(m_lookupStmt, 0));
            if (sqlite3_column_type(m_lookupStmt, 1) != SQLITE_NULL)
                sql = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(m_lookupStmt, 1)),
                                 sqlite3_column_bytes(m_lookupStmt, 1));
        }
        sqlite3_reset(m_lookupStmt);
        sqlite3_clear_bindings(m_lookupStmt);
        if (rc == SQLITE_DONE)
            return nullptr;
        if (rc != SQLITE_ROW)
            fail(QStringLiteral("The stored query %1 cannot be looked up. ").arg(name)
                 + problem(rc, m_db));
    }

    // The index of the jobs' words is an FTS5 table, whose module sets
    // itself up on this connection the first time a statement names it, by
    // statements of its own that no stored query may run; it is set up here
    // first.
    if (sql.contains("JobWords")) {
        TrustedScope trusted(*this);
        sqlite3_exec(m_db, "SELECT 1 FROM JobWords WHERE 0", nullptr, nullptr, nullptr);
    }
    auto query = std::make_unique<PreparedQuery>();
    query->key = name;
    query->generation = m_generation;
    query->role = storedQueryRole(catalogueName);
    RoleScope role(*this, query->role);
    m_denied.clear();
    const auto prepareProblem = [this](int rc) {
        return (rc & 0xff) == SQLITE_AUTH && !m_denied.isEmpty() ? m_denied : problem(rc, m_db);
    };
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &query->stmt, &tail);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("The stored query %1 cannot be prepared. ").arg(catalogueName)
             + prepareProblem(rc));
    if (!query->stmt)
        fail(QStringLiteral("The stored query %1 holds no SQL statement.").arg(catalogueName));
    // Further statements: only in an action query, whose statements give no
    // rows. A select followed by anything else is refused.
    const char* end = sql.constData() + sql.size();
    while (tail && tail < end && !isBlank(tail)) {
        sqlite3_stmt* next = nullptr;
        rc = sqlite3_prepare_v3(m_db, tail, int(end - tail), SQLITE_PREPARE_PERSISTENT, &next,
                                &tail);
        if (rc != SQLITE_OK) {
            if (sqlite3_column_count(query->stmt) > 0)
                fail(QStringLiteral("The stored query %1 holds more than one SQL statement.")
                         .arg(catalogueName));
            fail(QStringLiteral("The stored query %1 cannot be prepared. ").arg(catalogueName)
                 + prepareProblem(rc));
        }
        if (!next)
            break;  // only a comment was left
        query->more.push_back(next);
        if (sqlite3_column_count(query->stmt) > 0 || sqlite3_column_count(next) > 0)
            fail(QStringLiteral("The stored query %1 holds more than one SQL statement.")
                     .arg(catalogueName));
    }

    auto shape = std::make_shared<StatementShape>();
    shape->name = catalogueName;
    shape->readOnly = true;
    for (size_t s = 0; s < query->statementCount(); ++s) {
        sqlite3_stmt* stmt = query->statement(s);
        if (!sqlite3_stmt_readonly(stmt))
            shape->readOnly = false;
        const int parameterCount = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= parameterCount; ++i) {
            const char* p = sqlite3_bind_parameter_name(stmt, i);
            if (!p || p[0] == '?')
                fail(QStringLiteral("The stored query %1 has a parameter without a name; every "
                                    "parameter must be named (as :TaskID).")
                         .arg(catalogueName));
            const QString name = QString::fromUtf8(p + 1);
            if (std::find(shape->parameters.begin(), shape->parameters.end(), name)
                == shape->parameters.end())
                shape->parameters.push_back(name);
        }
    }
    if (!query->more.empty()) {
        for (size_t s = 0; s < query->statementCount(); ++s) {
            sqlite3_stmt* stmt = query->statement(s);
            std::vector<int> positions(shape->parameters.size(), 0);
            for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
                const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(stmt, i) + 1);
                const auto at = std::find(shape->parameters.begin(), shape->parameters.end(), name);
                positions[size_t(at - shape->parameters.begin())] = i;
            }
            query->positionsOf.push_back(std::move(positions));
        }
    }
    const int columnCount = sqlite3_column_count(query->stmt);
    for (int i = 0; i < columnCount; ++i) {
        shape->columns.push_back(QString::fromUtf8(sqlite3_column_name(query->stmt, i)));
        shape->kinds.push_back(kindOf(sqlite3_column_decltype(query->stmt, i)));
    }
    query->shape = std::move(shape);
    return query;
}

void SqliteConnection::release(std::unique_ptr<PreparedQuery> query)
{
    if (!query)
        return;
    for (size_t i = 0; i < query->statementCount(); ++i) {
        sqlite3_reset(query->statement(i));
        sqlite3_clear_bindings(query->statement(i));
    }
    if (query->generation == m_generation)
        m_idle[query->key].push_back(std::move(query));
}

QStringList SqliteConnection::execTrusted(const QString& sqlText)
{
    TrustedScope trusted(*this);
    // The program's own checks read every record, long values included: the
    // bound on value length is for what stored queries give.
    struct LengthScope {
        sqlite3* db;
        int before;
        explicit LengthScope(sqlite3* d) : db(d), before(sqlite3_limit(d, SQLITE_LIMIT_LENGTH, INT32_MAX)) {}
        ~LengthScope() { sqlite3_limit(db, SQLITE_LIMIT_LENGTH, before); }
    } length(m_db);
    const QByteArray sql = sqlText.toUtf8();
    const char* next = sql.constData();
    const char* end = next + sql.size();
    QStringList rows;
    while (next < end && !isBlank(next)) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(m_db, next, int(end - next), &stmt, &next);
        if (rc != SQLITE_OK)
            fail(problem(rc, m_db));
        if (!stmt)
            break;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                      sqlite3_column_bytes(stmt, 0));
        if (rc != SQLITE_DONE) {
            const QString why = problem(rc, m_db);
            sqlite3_finalize(stmt);
            fail(why);
        }
        sqlite3_finalize(stmt);
    }
    return rows;
}


// ------------------------------------------------------- statements and rows

namespace {

FieldValue fieldValue(sqlite3_value* v)
{
    FieldValue f;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        f.type = FieldValue::Type::Integer;
        f.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        f.type = FieldValue::Type::Real;
        f.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        f.type = sqlite3_value_type(v) == SQLITE_TEXT ? FieldValue::Type::Text : FieldValue::Type::Blob;
        // A value too long to use is only measured: its reader refuses it
        // without its bytes ever being made.
        f.size = sqlite3_value_bytes(v);
        if (f.size > Connection::MaxValueBytes)
            break;
        f.bytes = f.type == FieldValue::Type::Text
                      ? reinterpret_cast<const char*>(sqlite3_value_text(v))
                      : static_cast<const char*>(sqlite3_value_blob(v));
        f.size = sqlite3_value_bytes(v);
        break;
    default:
        break;
    }
    return f;
}

}  // namespace

class SqliteRows final : public EngineRows {
public:
    SqliteRows(std::shared_ptr<SqliteConnection> connection, std::unique_ptr<PreparedQuery> query)
        : m_connection(std::move(connection)), m_query(std::move(query))
    {
    }
    ~SqliteRows() override
    {
        letGo();
        for (sqlite3_value* v : m_detached)
            sqlite3_value_free(v);
    }

    bool next() override
    {
        if (!m_query)
            return false;
        int rc = step();
        if ((rc & 0xff) == SQLITE_TOOBIG)
            rc = stepPastLongValue();
        if (rc == SQLITE_ROW) {
            if (!m_live) {
                m_live = true;
                ++m_connection->m_liveRecordSets;
            }
            ++m_delivered;
            return true;
        }
        const QString name = m_query->shape->name;
        letGo();
        if (rc == SQLITE_DONE)
            return false;
        fail(m_connection->stepFailure(
            QStringLiteral("Reading the stored query %1 failed. ").arg(name), rc));
    }

    FieldValue value(int column) const override { return fieldValue(valueAt(column)); }

    QString text(int column) const override
    {
        // A live row's values are only read here, on the one thread, right away.
        sqlite3_value* v = valueAt(column);
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    }

    void detach() override
    {
        if (!m_query)
            return;
        std::vector<sqlite3_value*> copies;
        const int n = static_cast<int>(m_query->shape->columns.size());
        copies.reserve(n);
        for (int i = 0; i < n; ++i) {
            sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(m_query->stmt, i));
            if (!v) {
                for (sqlite3_value* c : copies)
                    sqlite3_value_free(c);
                throw std::bad_alloc();
            }
            copies.push_back(v);
        }
        m_detached = std::move(copies);
        letGo();
    }

private:
    sqlite3_value* valueAt(int column) const
    {
        return m_query ? sqlite3_column_value(m_query->stmt, column) : m_detached[size_t(column)];
    }

    int step()
    {
        SqliteConnection::RoleScope role(*m_connection, m_query->role);
        return sqlite3_step(m_query->stmt);
    }

    // One stored value longer than the program uses stops the whole query at
    // its record (SQLite's bound on a value's length). The query runs again
    // up to that record with room for the long value, so that the reader can
    // leave that record out as damaged and go on with the others; a value
    // too long to be held at all stops the query still.
    int stepPastLongValue()
    {
        sqlite3* db = m_connection->handle();
        sqlite3_reset(m_query->stmt);
        const int bound = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, std::numeric_limits<int>::max());
        int rc = SQLITE_ROW;
        for (uint64_t row = 0; row <= m_delivered && rc == SQLITE_ROW; ++row)
            rc = step();
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, bound);
        return rc;
    }

    void letGo()
    {
        if (m_live) {
            --m_connection->m_liveRecordSets;
            m_live = false;
        }
        if (m_query)
            m_connection->release(std::move(m_query));
    }

    std::shared_ptr<SqliteConnection> m_connection;
    std::unique_ptr<PreparedQuery> m_query;
    std::vector<sqlite3_value*> m_detached;  // copies of the current row after detach()
    bool m_live = false;                     // counted in the connection's live record sets
    uint64_t m_delivered = 0;                // rows handed to the reader so far
};

class SqliteStatement final : public EngineStatement {
public:
    SqliteStatement(std::shared_ptr<SqliteConnection> connection, std::unique_ptr<PreparedQuery> query)
        : m_connection(std::move(connection)), m_query(std::move(query))
    {
    }
    ~SqliteStatement() override
    {
        if (m_query)
            m_connection->release(std::move(m_query));
    }

    const std::shared_ptr<const StatementShape>& shape() const override { return m_query->shape; }

    void bindNull(int index) override
    {
        m_query->bindEach(index, [](sqlite3_stmt* s, int p) { return sqlite3_bind_null(s, p); });
    }
    void bindInteger(int index, int64_t value) override
    {
        m_query->bindEach(index,
                          [value](sqlite3_stmt* s, int p) { return sqlite3_bind_int64(s, p, value); });
    }
    void bindSingle(int index, float value) override
    {
        // A float widened to double reads back exactly.
        m_query->bindEach(index, [value](sqlite3_stmt* s, int p) {
            return sqlite3_bind_double(s, p, static_cast<double>(value));
        });
    }
    bool bindText(int index, const QString& value) override
    {
        // Bound as it is stored, in UTF-8, so that the bound on a value's
        // length counts the bytes the file holds.
        const QByteArray text = value.toUtf8();
        if (text.size() > Connection::MaxValueBytes)
            return false;
        return m_query->bindEach(index, [&](sqlite3_stmt* s, int p) {
            return sqlite3_bind_text(s, p, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        });
    }

    bool bindBlob(int index, const QByteArray& value) override
    {
        if (value.size() > Connection::MaxValueBytes)
            return false;
        return m_query->bindEach(index, [&](sqlite3_stmt* s, int p) {
            return sqlite3_bind_blob(s, p, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        });
    }

    void execute() override
    {
        sqlite3* db = m_connection->handle();
        // SQLite bounds a record as a whole by the length of one value: a
        // job's record holds four texts of up to MaxValueBytes each (every
        // value bound has been held to that already), and its index entries.
        struct RecordBound {
            sqlite3* db;
            int before;
            explicit RecordBound(sqlite3* d)
                : db(d), before(sqlite3_limit(d, SQLITE_LIMIT_LENGTH, SqliteConnection::MaxRecordBytes))
            {
            }
            ~RecordBound() { sqlite3_limit(db, SQLITE_LIMIT_LENGTH, before); }
        } bound(db);
        // A save query that would take a stored record away is undone: in
        // the caller's transaction, or else in a savepoint of its own.
        if (m_query->more.empty()
            && !(m_query->role == QueryRole::Save && sqlite3_get_autocommit(db))) {
            step(m_query->stmt);
            return;
        }
        // Several statements are one step: all of them or none. Links are
        // checked when the step ends rather than after each statement (a
        // job's tasks go while its links still name them), and a step that
        // would leave a link to a record that is gone fails as a whole.
        m_connection->execTrusted(
            QStringLiteral("SAVEPOINT brennock_query; PRAGMA defer_foreign_keys = ON"));
        int unresolved = 0, highest = 0;
        sqlite3_db_status(db, SQLITE_DBSTATUS_DEFERRED_FKS, &unresolved, &highest, 0);
        const int unresolvedBefore = unresolved;
        try {
            for (size_t i = 0; i < m_query->statementCount(); ++i)
                step(m_query->statement(i));
            sqlite3_db_status(db, SQLITE_DBSTATUS_DEFERRED_FKS, &unresolved, &highest, 0);
            if (unresolved > unresolvedBefore)
                fail(QStringLiteral("The stored query %1 failed. It would leave links to records "
                                    "that are no longer stored.")
                         .arg(m_query->shape->name));
        } catch (...) {
            try {
                m_connection->execTrusted(QStringLiteral(
                    "ROLLBACK TO brennock_query; RELEASE brennock_query; "
                    "PRAGMA defer_foreign_keys = OFF"));
            } catch (...) {
            }
            throw;
        }
        m_connection->execTrusted(
            QStringLiteral("RELEASE brennock_query; PRAGMA defer_foreign_keys = OFF"));
    }

    std::unique_ptr<EngineRows> open() override
    {
        return std::make_unique<SqliteRows>(m_connection, std::move(m_query));
    }

private:
    void step(sqlite3_stmt* stmt)
    {
        int rc = SQLITE_OK;
        {
            SqliteConnection::RoleScope role(*m_connection, m_query->role);
            m_connection->m_forbiddenChange.clear();
            rc = sqlite3_step(stmt);
        }
        if (!m_connection->m_forbiddenChange.isEmpty()) {
            const QString why = m_connection->m_forbiddenChange;
            m_connection->m_forbiddenChange.clear();
            sqlite3_reset(stmt);
            fail(QStringLiteral("The stored query %1 failed. ").arg(m_query->shape->name) + why);
        }
        if (rc == SQLITE_DONE) {
            sqlite3_reset(stmt);
            return;
        }
        const QString why = m_connection->stepFailure(
            QStringLiteral("The stored query %1 failed. ").arg(m_query->shape->name), rc);
        sqlite3_reset(stmt);
        fail(why);
    }

    std::shared_ptr<SqliteConnection> m_connection;
    std::unique_ptr<PreparedQuery> m_query;
};

std::unique_ptr<EngineStatement> SqliteConnection::prepareStatement(const QString& name)
{
    std::unique_ptr<PreparedQuery> query = acquire(name);
    if (!query)
        return nullptr;
    return std::make_unique<SqliteStatement>(
        std::static_pointer_cast<SqliteConnection>(shared_from_this()), std::move(query));
}

QStringList SqliteConnection::QueryNames()
{
    return execTrusted(QStringLiteral("SELECT Name FROM StoredQueries ORDER BY Name"));
}

void SqliteConnection::beginTransaction()
{
    try {
        execTrusted(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const BrennockError& e) {
        fail(QStringLiteral("The job database could not be opened for writing. ")
             + e.description());
    }
    // Another program may have changed the catalogue just before we took the
    // lock; the statements prepared from here on must see that.
    checkCatalogueUnchanged();
}

void SqliteConnection::commitTransaction()
{
    try {
        execTrusted(QStringLiteral("COMMIT"));
    } catch (const BrennockError& e) {
        fail(QStringLiteral("The changes could not be written to the job database. ")
             + e.description());
    }
}

void SqliteConnection::rollbackTransaction() noexcept
{
    if (!sqlite3_get_autocommit(m_db)) {
        TrustedScope trusted(*this);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

const EngineMetadata& SqliteConnection::engine() const
{
    return SqliteEngine();
}
