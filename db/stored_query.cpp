#include "stored_query.h"

#include "error.h"
#include "job_database.h"
#include "number_text.h"
#include "ole_date.h"
#include "round_half_even.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ColumnKind = FieldKind;

// What a prepared stored query takes and gives; shared by the statement and
// the record sets opened from it, so that a record set can still name its
// fields after it has let the statement go.
struct QueryShape {
    QString name;                     // as written in the catalogue
    std::vector<QString> parameters;  // by SQLite parameter index - 1, without the ':'
    std::vector<QString> columns;
    std::vector<ColumnKind> kinds;
    bool readOnly = true;
};

struct PreparedQuery {
    sqlite3_stmt* stmt = nullptr;
    std::shared_ptr<const QueryShape> shape;
    QString key;  // the name it was asked for, the key of the idle pool
    uint64_t generation = 0;

    PreparedQuery() = default;
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;
    ~PreparedQuery() { sqlite3_finalize(stmt); }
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
        return QStringLiteral("The job database cannot be changed: the file (or its folder) is "
                              "read-only.");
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

int findName(const std::vector<QString>& names, const QString& name)
{
    // Names of another length cannot match, whatever their letter case.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].size() == name.size() && names[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// OLE dates as the calculation library splits them: whole days counted from
// 30 December 1899 (backwards for earlier days) and the time of day forwards.
constexpr double kFirstOleDay = -657434.0;   // 1 January 100
constexpr double kLastOleDay = 2958465.0;    // 31 December 9999

QueryProgress* gQueryProgress = nullptr;

}  // namespace

QueryProgress* SetQueryProgress(QueryProgress* progress)
{
    QueryProgress* previous = gQueryProgress;
    gQueryProgress = progress;
    return previous;
}

QString OleDateToIso(double oleDate)
{
    if (!(oleDate > kFirstOleDay - 1 && oleDate < kLastOleDay + 1))
        fail(QStringLiteral("The date %1 lies outside the years 100 to 9999 and cannot be stored.")
                 .arg(DoubleToText(oleDate)),
             ErrorNumber::Overflow);
    QString text = OleToDate(oleDate).toString(Qt::ISODate);
    if (OleHasTime(oleDate)) {
        const QTime time = OleToDateTime(oleDate).time();
        text += QLatin1Char('T')
                + time.toString(time.msec() != 0 ? QStringLiteral("HH:mm:ss.zzz")
                                                 : QStringLiteral("HH:mm:ss"));
    }
    return text;
}

bool IsoToOleDate(const QString& text, double& oleDate)
{
    if (text.size() < 10)
        return false;
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return false;
    QTime time(0, 0);
    if (text.size() > 10) {
        if (text[10] != QLatin1Char('T') && text[10] != QLatin1Char(' '))
            return false;
        time = QTime::fromString(text.mid(11), Qt::ISODateWithMs);
        if (!time.isValid())
            return false;
    }
    oleDate = DateTimeToOle(QDateTime(date, time));
    return true;
}

// ---------------------------------------------------------------- Connection

// Marks SQL of the program's own while it is prepared and run, so that the
// authorizer lets it do what stored queries may not.
struct Connection::TrustedScope {
    explicit TrustedScope(Connection& c) : c(c), previous(c.m_trusted) { c.m_trusted = true; }
    ~TrustedScope() { c.m_trusted = previous; }
    Connection& c;
    bool previous;
};

Connection::~Connection()
{
    m_idle.clear();
    sqlite3_finalize(m_dataVersionStmt);
    sqlite3_finalize(m_lookupStmt);
    m_dataVersionStmt = nullptr;
    m_lookupStmt = nullptr;
    if (m_progressShown && gQueryProgress)
        gQueryProgress->queryEnded();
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
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    ssize_t got = -1;
    if (fd >= 0) {
        do
            got = ::pread(fd, header, sizeof header, 0);
        while (got < 0 && errno == EINTR);
        ::close(fd);
    }
    if (got < 0) {
        h.refusal = QStringLiteral("The file could not be read (%1).")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return h;
    }
    if (got < static_cast<ssize_t>(sizeof header)
        || std::memcmp(header, "SQLite format 3", 16) != 0) {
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

std::shared_ptr<Connection> Connection::open(const QString& path, Mode mode)
{
    std::shared_ptr<Connection> c(new Connection);
    c->m_path = path;
    const QString opening = QStringLiteral("The file %1 could not be opened as a job database. ")
                                .arg(q(path));
    if (path.isEmpty())
        fail(opening + QStringLiteral("No file was named."));
    // An absolute path is never read as a "file:" URI, whatever SQLite was built with.
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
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

    // Read-write even for reading only (query_only below): SQLite opens a
    // file it may not write for reading anyway, and a read-only connection
    // would leave a -wal and a -shm file behind beside a file in WAL mode.
    int rc = sqlite3_open_v2(file.constData(), &c->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE,
                             nullptr);
    if (rc == SQLITE_OK && header.wal) {
        // A file in WAL mode in a folder the program may not write (read-only
        // media) cannot share its log index: it is read as it stands in its
        // file, and never written.
        rc = sqlite3_exec(c->m_db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        const int code = sqlite3_extended_errcode(c->m_db);
        if (rc != SQLITE_OK
            && (code == SQLITE_READONLY_DIRECTORY || code == SQLITE_READONLY_CANTINIT
                || (code & 0xff) == SQLITE_CANTOPEN)) {
            sqlite3_close_v2(c->m_db);
            c->m_db = nullptr;
            const QByteArray uri = "file:" + file.toPercentEncoding("/") + "?immutable=1";
            rc = sqlite3_open_v2(uri.constData(), &c->m_db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE, nullptr);
        } else {
            rc = SQLITE_OK;  // any other failure shows when the schema is read below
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
    sqlite3_set_authorizer(db, &Connection::authorize, c.get());
    sqlite3_update_hook(db, &Connection::onUpdate, c.get());
    sqlite3_progress_handler(db, 1000, &Connection::onProgress, c.get());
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
    return c;
}

// A job database holds the catalogue of stored queries; a layout newer than
// this program knows is read, never written.
void Connection::checkJobDatabase(Mode mode)
{
    const QStringList found = execTrusted(QStringLiteral(
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'StoredQueries' "
        "COLLATE NOCASE; PRAGMA user_version;"));
    if (found.value(0) != QLatin1String("1"))
        fail(QStringLiteral("It is an SQLite database but not a job database: it holds no "
                            "catalogue of stored queries (table StoredQueries)."));
    m_fileVersion = found.value(1).toInt();
    if (m_fileVersion > JobDatabaseVersion)
        m_readOnlyReason =
            QStringLiteral("This job database was made by a newer version of Brennock II (file "
                           "version %1; this version knows version %2). It is open for reading "
                           "only: nothing can be saved into it.")
                .arg(m_fileVersion)
                .arg(JobDatabaseVersion);
    if (mode == Mode::ReadOnly || !m_readOnlyReason.isEmpty()) {
        execTrusted(QStringLiteral("PRAGMA query_only = ON"));
        m_queryOnly = true;
    }
}

bool Connection::isReadOnly() const
{
    return m_queryOnly || sqlite3_db_readonly(m_db, "main") == 1;
}

long long Connection::setWorkingMemoryLimit(long long bytes)
{
    return sqlite3_hard_heap_limit64(bytes);
}

int64_t Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

void Connection::backupTo(const QString& copy)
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

QString Connection::storedSql(const QString& name)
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

std::vector<Connection::SchemaObject> Connection::triggersAndViews()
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

// ------------------------------------------------------------ bounded runs

uint64_t Connection::beginRun(const QString& name)
{
    // The progress display runs the event loop; nothing it leads to may
    // start another query on this connection meanwhile.
    if (m_inProgress)
        fail(QStringLiteral("The stored query %1 cannot run while another one is still running.")
                 .arg(name));
    const auto now = std::chrono::steady_clock::now();
    if (m_runs.empty()) {
        m_stop.clear();
        m_lastProgress = now;
    }
    m_runs.push_back({m_nextRunId, m_runs.empty() ? 0 : m_runs.back().id, name, now});
    return m_nextRunId++;
}

void Connection::endRun(uint64_t id)
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
        if (it->id != id)
            continue;
        const Run ended = *it;
        m_runs.erase(it);
        for (Run& r : m_runs)
            if (r.id == ended.parent)
                r.nested += now - ended.start;
        break;
    }
    if (m_runs.empty() && m_progressShown) {
        m_progressShown = false;
        if (gQueryProgress)
            gQueryProgress->queryEnded();
    }
}

bool Connection::keepRunning()
{
    if (!m_stop.isEmpty())
        return false;
    if (m_runs.empty() || m_inProgress)
        return true;
    const auto now = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(m_timeLimitMs);
    for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it) {
        auto own = now - it->start - it->nested;
        for (const Run& inner : m_runs)
            if (inner.parent == it->id)
                own -= now - inner.start;
        if (own > limit) {
            m_stop = QStringLiteral("The stored query %1 ran for more than %2 seconds and was "
                                    "stopped; it may never end. The command brennock-cli db check "
                                    "compares the stored queries with the program's own.")
                         .arg(it->name)
                         .arg(m_timeLimitMs / 1000.0);
            return false;
        }
    }
    const Run& outer = m_runs.front();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - outer.start).count();
    if (gQueryProgress && elapsed > ProgressAfterMs
        && now - m_lastProgress >= std::chrono::milliseconds(ProgressIntervalMs)) {
        m_lastProgress = now;
        m_progressShown = true;
        m_inProgress = true;
        bool go = true;
        try {
            go = gQueryProgress->queryRunning(outer.name, int(elapsed), m_timeLimitMs);
        } catch (...) {
            // A display that fails must not stop the query, nor unwind through SQLite.
        }
        m_inProgress = false;
        if (!go) {
            m_stop = QStringLiteral("The stored query %1 was cancelled.").arg(outer.name);
            return false;
        }
    }
    return true;
}

int Connection::onProgress(void* self)
{
    return static_cast<Connection*>(self)->keepRunning() ? 0 : 1;
}

QString Connection::stepFailure(const QString& what, int rc) const
{
    switch (rc & 0xff) {
    case SQLITE_INTERRUPT:
        if (!m_stop.isEmpty())
            return m_stop;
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

int Connection::authorize(void* self, int action, const char*, const char*, const char*,
                          const char*)
{
    if (static_cast<Connection*>(self)->m_trusted)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

void Connection::onUpdate(void* self, int, const char*, const char* table, long long)
{
    // Only a flag: statements must not be finalized from inside a hook.
    if (table && sqlite3_stricmp(table, "StoredQueries") == 0)
        static_cast<Connection*>(self)->m_catalogueTouched = true;
}

int64_t Connection::dataVersion()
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
void Connection::checkCatalogueUnchanged()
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

std::unique_ptr<PreparedQuery> Connection::acquire(const QString& name)
{
    if (m_inProgress)
        fail(QStringLiteral("The stored query %1 cannot run while another one is still running.")
                 .arg(name));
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
            fail(QStringLiteral("The job database has no stored query %1.").arg(name));
        if (rc != SQLITE_ROW)
            fail(QStringLiteral("The stored query %1 cannot be looked up. ").arg(name)
                 + problem(rc, m_db));
    }

    auto query = std::make_unique<PreparedQuery>();
    query->key = name;
    query->generation = m_generation;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &query->stmt, &tail);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("The stored query %1 cannot be prepared. ").arg(catalogueName)
             + problem(rc, m_db));
    if (!query->stmt)
        fail(QStringLiteral("The stored query %1 holds no SQL statement.").arg(catalogueName));
    if (tail && !isBlank(tail)) {
        sqlite3_stmt* more = nullptr;
        rc = sqlite3_prepare_v2(m_db, tail, int(sql.constData() + sql.size() - tail), &more,
                                nullptr);
        sqlite3_finalize(more);
        if (rc != SQLITE_OK || more)
            fail(QStringLiteral("The stored query %1 holds more than one SQL statement.")
                     .arg(catalogueName));
    }

    auto shape = std::make_shared<QueryShape>();
    shape->name = catalogueName;
    shape->readOnly = sqlite3_stmt_readonly(query->stmt) != 0;
    const int parameterCount = sqlite3_bind_parameter_count(query->stmt);
    for (int i = 1; i <= parameterCount; ++i) {
        const char* p = sqlite3_bind_parameter_name(query->stmt, i);
        if (!p || p[0] == '?')
            fail(QStringLiteral("The stored query %1 has a parameter without a name; every "
                                "parameter must be named (as :TaskID).")
                     .arg(catalogueName));
        shape->parameters.push_back(QString::fromUtf8(p + 1));
    }
    const int columnCount = sqlite3_column_count(query->stmt);
    for (int i = 0; i < columnCount; ++i) {
        shape->columns.push_back(QString::fromUtf8(sqlite3_column_name(query->stmt, i)));
        shape->kinds.push_back(kindOf(sqlite3_column_decltype(query->stmt, i)));
    }
    query->shape = std::move(shape);
    return query;
}

void Connection::release(std::unique_ptr<PreparedQuery> query)
{
    if (!query)
        return;
    sqlite3_reset(query->stmt);
    sqlite3_clear_bindings(query->stmt);
    if (query->generation == m_generation)
        m_idle[query->key].push_back(std::move(query));
}

QueryDef Connection::QueryDefs(const QString& name)
{
    return QueryDef(shared_from_this(), acquire(name));
}

QStringList Connection::QueryNames()
{
    return execTrusted(QStringLiteral("SELECT Name FROM StoredQueries ORDER BY Name"));
}

QStringList Connection::execTrusted(const QString& sqlText)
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

Connection::Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    if (!m_connection.m_readOnlyReason.isEmpty())
        fail(m_connection.m_readOnlyReason);
    try {
        m_connection.execTrusted(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const BrennockError& e) {
        fail(QStringLiteral("The job database could not be opened for writing. ")
             + e.description());
    }
    m_open = true;
    // Another program may have changed the catalogue just before we took the
    // lock; the statements prepared from here on must see that.
    m_connection.checkCatalogueUnchanged();
}

Connection::Transaction::~Transaction()
{
    if (m_open && !sqlite3_get_autocommit(m_connection.m_db)) {
        TrustedScope trusted(m_connection);
        sqlite3_exec(m_connection.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Connection::Transaction::Commit()
{
    try {
        m_connection.execTrusted(QStringLiteral("COMMIT"));
    } catch (const BrennockError& e) {
        fail(QStringLiteral("The changes could not be written to the job database. ")
             + e.description());
    }
    m_open = false;
}

// ------------------------------------------------------------------ QueryDef

QueryDef::QueryDef(std::shared_ptr<Connection> connection, std::unique_ptr<PreparedQuery> query)
    : m_connection(std::move(connection)), m_query(std::move(query)), m_shape(m_query->shape)
{
    m_bound.assign(m_shape->parameters.size(), false);
}

QueryDef::QueryDef(QueryDef&&) noexcept = default;

QueryDef& QueryDef::operator=(QueryDef&& other) noexcept
{
    if (this != &other) {
        if (m_connection)
            m_connection->release(std::move(m_query));
        m_connection = std::move(other.m_connection);
        m_query = std::move(other.m_query);
        m_shape = std::move(other.m_shape);
        m_bound = std::move(other.m_bound);
    }
    return *this;
}

QueryDef::~QueryDef()
{
    if (m_connection)
        m_connection->release(std::move(m_query));
}

const QString& QueryDef::Name() const
{
    return m_shape->name;
}

QStringList QueryDef::Parameters() const
{
    return QStringList(m_shape->parameters.begin(), m_shape->parameters.end());
}

QStringList QueryDef::Fields() const
{
    return QStringList(m_shape->columns.begin(), m_shape->columns.end());
}

FieldKind QueryDef::fieldKind(const QString& field) const
{
    const int i = findName(m_shape->columns, field);
    return i < 0 ? FieldKind::Plain : m_shape->kinds[i];
}

bool QueryDef::changesDatabase() const
{
    return !m_shape->readOnly;
}

int QueryDef::bindIndex(const QString& parameter)
{
    if (!m_query) {
        // The last run went to a record set: take the query up again.
        m_query = m_connection->acquire(m_shape->name);
        m_shape = m_query->shape;
        m_bound.assign(m_shape->parameters.size(), false);
    }
    const int i = findName(m_shape->parameters, parameter);
    if (i < 0)
        fail(QStringLiteral("The stored query %1 has no parameter %2.")
                 .arg(m_shape->name, parameter));
    m_bound[i] = true;
    return i + 1;
}

void QueryDef::setText(const QString& parameter, const QString& value)
{
    const int i = bindIndex(parameter);
    const void* text = value.utf16();
    const int rc = sqlite3_bind_text16(m_query->stmt, i,
                                       text ? text : static_cast<const void*>(u""),
                                       int(value.size() * 2), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        m_bound[i - 1] = false;
        fail(QStringLiteral("The text for the parameter %1 of the stored query %2 is longer than "
                            "the %3 bytes a value may have.")
                 .arg(parameter, m_shape->name)
                 .arg(Connection::MaxValueBytes));
    }
}

void QueryDef::setInt16(const QString& parameter, int16_t value)
{
    sqlite3_bind_int(m_query->stmt, bindIndex(parameter), value);
}

void QueryDef::setInt32(const QString& parameter, int32_t value)
{
    sqlite3_bind_int(m_query->stmt, bindIndex(parameter), value);
}

void QueryDef::setSingle(const QString& parameter, float value)
{
    // SQLite would store a NaN as Null, which no reader could convert back.
    if (std::isnan(value))
        fail(QStringLiteral("The value for the parameter %1 of the stored query %2 is not a "
                            "number.")
                 .arg(parameter, m_shape->name));
    sqlite3_bind_double(m_query->stmt, bindIndex(parameter), static_cast<double>(value));
}

void QueryDef::setCurrency(const QString& parameter, Currency value)
{
    sqlite3_bind_int64(m_query->stmt, bindIndex(parameter), value.count());
}

void QueryDef::setBoolean(const QString& parameter, bool value)
{
    sqlite3_bind_int(m_query->stmt, bindIndex(parameter), value ? -1 : 0);
}

void QueryDef::setDate(const QString& parameter, double oleDate)
{
    const QString iso = OleDateToIso(oleDate);
    setText(parameter, iso);
}

void QueryDef::setNull(const QString& parameter)
{
    sqlite3_bind_null(m_query->stmt, bindIndex(parameter));
}

void QueryDef::requireAllBound() const
{
    for (size_t i = 0; i < m_bound.size(); ++i)
        if (!m_bound[i])
            fail(QStringLiteral("The stored query %1 was run without a value for its parameter "
                                "%2.")
                     .arg(m_shape->name, m_shape->parameters[i]));
}

void QueryDef::failRun(int rc) const
{
    ::fail(m_connection->stepFailure(QStringLiteral("The stored query %1 failed. ").arg(m_shape->name),
                                     rc));
}

void QueryDef::Execute()
{
    if (!m_query) {
        m_query = m_connection->acquire(m_shape->name);
        m_shape = m_query->shape;
        m_bound.assign(m_shape->parameters.size(), false);
    }
    requireAllBound();
    if (!m_shape->columns.empty())
        ::fail(QStringLiteral("The stored query %1 gives records; it cannot be run as an action "
                              "query.")
                   .arg(m_shape->name));
    struct RunScope {
        Connection& c;
        uint64_t id;
        ~RunScope() { c.endRun(id); }
    } run{*m_connection, m_connection->beginRun(m_shape->name)};
    const int rc = sqlite3_step(m_query->stmt);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_query->stmt);
        return;
    }
    try {
        failRun(rc);
    } catch (...) {
        sqlite3_reset(m_query->stmt);
        throw;
    }
}

RecordSet QueryDef::OpenRecordset()
{
    if (!m_query) {
        m_query = m_connection->acquire(m_shape->name);
        m_shape = m_query->shape;
        m_bound.assign(m_shape->parameters.size(), false);
    }
    requireAllBound();
    if (!m_shape->readOnly)
        ::fail(QStringLiteral("The stored query %1 changes the database; it cannot be opened as a "
                              "record set.")
                   .arg(m_shape->name));
    m_bound.assign(m_bound.size(), false);
    return RecordSet(m_connection, std::move(m_query), m_shape);
}

// ----------------------------------------------------------------- RecordSet

RecordSet::RecordSet(std::shared_ptr<Connection> connection, std::unique_ptr<PreparedQuery> query,
                     std::shared_ptr<const QueryShape> shape)
    : m_connection(std::move(connection)), m_query(std::move(query)), m_shape(std::move(shape))
{
    // The query is let go again if beginning its run fails.
    try {
        m_run = m_connection->beginRun(m_shape->name);
    } catch (...) {
        letGo();
        throw;
    }
    step();
}

RecordSet::RecordSet(RecordSet&& other) noexcept
    : m_connection(std::move(other.m_connection)),
      m_query(std::move(other.m_query)),
      m_shape(std::move(other.m_shape)),
      m_detached(std::move(other.m_detached)),
      m_eof(other.m_eof),
      m_live(other.m_live),
      m_run(other.m_run)
{
    other.m_detached.clear();
    other.m_eof = true;
    other.m_live = false;
    other.m_run = 0;
}

RecordSet& RecordSet::operator=(RecordSet&& other) noexcept
{
    if (this != &other) {
        letGo();
        for (sqlite3_value* v : m_detached)
            sqlite3_value_free(v);
        m_connection = std::move(other.m_connection);
        m_query = std::move(other.m_query);
        m_shape = std::move(other.m_shape);
        m_detached = std::move(other.m_detached);
        m_eof = other.m_eof;
        m_live = other.m_live;
        m_run = other.m_run;
        other.m_detached.clear();
        other.m_eof = true;
        other.m_live = false;
        other.m_run = 0;
    }
    return *this;
}

RecordSet::~RecordSet()
{
    letGo();
    for (sqlite3_value* v : m_detached)
        sqlite3_value_free(v);
}

void RecordSet::letGo()
{
    if (m_run) {
        m_connection->endRun(m_run);
        m_run = 0;
    }
    if (m_live) {
        --m_connection->m_liveRecordSets;
        m_live = false;
    }
    if (m_query)
        m_connection->release(std::move(m_query));
}

void RecordSet::step()
{
    // Time spent between records counts too: a query that gives records
    // without end is stopped as one that never gives its first.
    if (!m_connection->keepRunning()) {
        const QString why = m_connection->stepFailure(QString(), SQLITE_INTERRUPT);
        m_eof = true;
        letGo();
        fail(why);
    }
    const int rc = sqlite3_step(m_query->stmt);
    if (rc == SQLITE_ROW) {
        if (!m_live) {
            m_live = true;
            ++m_connection->m_liveRecordSets;
        }
        m_eof = false;
        return;
    }
    m_eof = true;
    if (rc == SQLITE_DONE) {
        letGo();
        return;
    }
    const QString why = m_connection->stepFailure(
        QStringLiteral("Reading the stored query %1 failed. ").arg(m_shape->name), rc);
    letGo();
    fail(why);
}

const QString& RecordSet::QueryName() const
{
    return m_shape->name;
}

QStringList RecordSet::FieldNames() const
{
    return QStringList(m_shape->columns.begin(), m_shape->columns.end());
}

bool RecordSet::hasField(const QString& field) const
{
    return findName(m_shape->columns, field) >= 0;
}

int RecordSet::fieldIndex(const QString& field) const
{
    const int i = findName(m_shape->columns, field);
    if (i < 0)
        fail(QStringLiteral("The stored query %1 gives no field %2.").arg(m_shape->name, field));
    return i;
}

void RecordSet::MoveNext()
{
    if (m_eof)
        fail(QStringLiteral("The stored query %1 has no further record to move to.")
                 .arg(m_shape->name));
    if (m_query) {
        step();
        return;
    }
    for (sqlite3_value* v : m_detached)
        sqlite3_value_free(v);
    m_detached.clear();
    m_eof = true;
}

void RecordSet::Detach()
{
    if (!m_eof && m_query) {
        std::vector<sqlite3_value*> copies;
        const int n = static_cast<int>(m_shape->columns.size());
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
    }
    letGo();
    m_connection.reset();
}

void RecordSet::Close()
{
    letGo();
    for (sqlite3_value* v : m_detached)
        sqlite3_value_free(v);
    m_detached.clear();
    m_eof = true;
    m_connection.reset();
}

void RecordSet::fieldFailure(int index, const QString& what, long number) const
{
    throw DamagedRecordError(number, kSource,
                             QStringLiteral("The field %1 of the stored query %2 %3")
                                 .arg(m_shape->columns[index], m_shape->name, what));
}

void RecordSet::rangeFailure(int index, const QString& value, const char* type) const
{
    fieldFailure(index,
                 QStringLiteral("holds %1, which is beyond the range of %2.")
                     .arg(value, QLatin1String(type)),
                 ErrorNumber::Overflow);
}

sqlite3_value* RecordSet::valueAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_shape->columns.size()))
        fail(QStringLiteral("The stored query %1 gives no field number %2.")
                 .arg(m_shape->name)
                 .arg(index));
    if (m_eof)
        fail(QStringLiteral("The stored query %1 has no current record to read the field %2 "
                            "from.")
                 .arg(m_shape->name, m_shape->columns[index]));
    // A live row's values are only read here, on the one thread, right away.
    return m_query ? sqlite3_column_value(m_query->stmt, index) : m_detached[index];
}

namespace {

QString textOf(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

}  // namespace

bool RecordSet::isNull(int index) const
{
    return sqlite3_value_type(valueAt(index)) == SQLITE_NULL;
}

// Any number the field holds, as a double: a Currency column's count scaled,
// a date column's text as an OLE date, other text read as a decimal number.
double RecordSet::numberAt(int index, const char* type) const
{
    sqlite3_value* v = valueAt(index);
    const ColumnKind kind = m_shape->kinds[index];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        fieldFailure(index, QStringLiteral("is empty (Null) and cannot be read as %1.")
                                .arg(QLatin1String(type)));
    case SQLITE_INTEGER:
        return kind == ColumnKind::Currency ? Currency::fromCount(sqlite3_value_int64(v)).toDouble()
                                            : static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return kind == ColumnKind::Currency ? sqlite3_value_double(v) / 10000.0
                                            : sqlite3_value_double(v);
    case SQLITE_TEXT:
        break;
    default:
        fieldFailure(index, QStringLiteral("holds binary data and cannot be read as %1.")
                                .arg(QLatin1String(type)));
    }
    const QString text = textOf(v);
    double d = 0;
    if (kind == ColumnKind::Date && IsoToOleDate(text, d))
        return d;
    try {
        return TextToDouble(text);
    } catch (const BrennockError& e) {
        if (e.number() == ErrorNumber::Overflow)
            fieldFailure(index, QStringLiteral("holds %1, which is too large to be read as %2.")
                                    .arg(q(text), QLatin1String(type)));
        fieldFailure(index, QStringLiteral("holds %1, which is not a number and cannot be read "
                                           "as %2.")
                                .arg(q(text), QLatin1String(type)));
    }
}

QString RecordSet::asText(int index) const
{
    sqlite3_value* v = valueAt(index);
    const ColumnKind kind = m_shape->kinds[index];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        fieldFailure(index, QStringLiteral("is empty (Null) and cannot be read as text."));
    case SQLITE_BLOB:
        fieldFailure(index, QStringLiteral("holds binary data and cannot be read as text."));
    case SQLITE_INTEGER:
        if (kind == ColumnKind::Currency)
            return Currency::fromCount(sqlite3_value_int64(v)).toText();
        break;
    case SQLITE_TEXT:
        if (kind == ColumnKind::Date) {
            double d = 0;
            if (IsoToOleDate(textOf(v), d))
                return OleDateToText(d);
        }
        break;
    default:
        break;
    }
    return textOf(v);
}

int16_t RecordSet::asInt16(int index) const
{
    sqlite3_value* v = valueAt(index);
    if (sqlite3_value_type(v) == SQLITE_INTEGER && m_shape->kinds[index] == ColumnKind::Plain) {
        const int64_t n = sqlite3_value_int64(v);
        if (n < INT16_MIN || n > INT16_MAX)
            rangeFailure(index, QString::number(n), "a 16-bit integer");
        return static_cast<int16_t>(n);
    }
    const double d = numberAt(index, "a 16-bit integer");
    try {
        return DoubleToInteger(d);
    } catch (const BrennockError&) {
        rangeFailure(index, DoubleToText(d), "a 16-bit integer");
    }
}

int32_t RecordSet::asInt32(int index) const
{
    sqlite3_value* v = valueAt(index);
    double d = 0;
    if (sqlite3_value_type(v) == SQLITE_INTEGER && m_shape->kinds[index] == ColumnKind::Plain)
        d = static_cast<double>(sqlite3_value_int64(v));
    else
        d = RoundHalfEven(numberAt(index, "a 32-bit integer"));
    if (!(d >= INT32_MIN && d <= INT32_MAX))
        rangeFailure(index, DoubleToText(d), "a 32-bit integer");
    return static_cast<int32_t>(d);
}

float RecordSet::asSingle(int index) const
{
    const double d = numberAt(index, "a single-precision number");
    try {
        return DoubleToSingle(d);
    } catch (const BrennockError&) {
        rangeFailure(index, DoubleToText(d), "a single-precision number");
    }
}

Currency RecordSet::asCurrency(int index) const
{
    sqlite3_value* v = valueAt(index);
    const ColumnKind kind = m_shape->kinds[index];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER && kind == ColumnKind::Currency)
        return Currency::fromCount(sqlite3_value_int64(v));
    try {
        if (type == SQLITE_INTEGER) {
            const int64_t n = sqlite3_value_int64(v);
            constexpr int64_t limit = INT64_MAX / Currency::Scale;
            if (n < -limit || n > limit)
                throw BrennockError(ErrorNumber::Overflow, kSource, QString());
            return Currency::fromCount(n * Currency::Scale);
        }
        if (type == SQLITE_TEXT && kind != ColumnKind::Currency)
            return Currency::fromText(textOf(v));
        return Currency::fromDouble(numberAt(index, "a Currency value"));
    } catch (const BrennockError& e) {
        if (e.number() == ErrorNumber::Database)
            throw;
        if (e.number() == ErrorNumber::TypeMismatch)
            throw DamagedRecordError(ErrorNumber::TypeMismatch, kSource,
                                QStringLiteral("The field %1 of the stored query %2 holds %3, "
                                               "which is not a number and cannot be read as a "
                                               "Currency value.")
                                    .arg(m_shape->columns[index], m_shape->name, q(textOf(v))));
        rangeFailure(index, textOf(v), "a Currency value");
    }
}

bool RecordSet::asBoolean(int index) const
{
    return numberAt(index, "a Boolean") != 0;
}

double RecordSet::asDate(int index) const
{
    sqlite3_value* v = valueAt(index);
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT: {
        double d = 0;
        const QString text = textOf(v);
        if (!IsoToOleDate(text, d))
            fieldFailure(index, QStringLiteral("holds %1, which is not a date (dates are stored "
                                               "as 2026-12-15 or 2026-12-15T14:30:00).")
                                    .arg(q(text)));
        return d;
    }
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // A number in a date field is taken as an OLE date itself, when it
        // is one: the calendar goes from the year 100 to 9999.
        const double d = numberAt(index, "a date");
        if (!(d > kFirstOleDay - 1 && d < kLastOleDay + 1))
            fieldFailure(index, QStringLiteral("holds %1, which is not a date from the year 100 "
                                               "to 9999.")
                                    .arg(QString::number(d, 'g', 15)));
        return d;
    }
    case SQLITE_NULL:
        fieldFailure(index, QStringLiteral("is empty (Null) and cannot be read as a date."));
    default:
        fieldFailure(index, QStringLiteral("holds binary data and cannot be read as a date."));
    }
}
