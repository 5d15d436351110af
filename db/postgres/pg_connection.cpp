#include "pg_connection.h"

#include "pg_engine.h"

#include "error.h"
#include "job_database.h"
#include "password_source.h"
#include "server_name.h"
#include "sql_words.h"

#include <algorithm>
#include <QJsonArray>
#include <QScopeGuard>
#include <QJsonDocument>

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <utility>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/socket.h>

namespace {

// How the text the server sends for a column is to be read.
enum class ColumnClass : uint8_t { Integer, Boolean, Single, Double, Text, Blob };

// Types not named here, dates among them, are handed on as the server's text. A domain is
// described by its base type, so a currency column arrives as Int8 and counts as Integer, which
// describeKinds relies on.
ColumnClass classOf(Oid type)
{
    switch (type) {
    case PgType::Int2:
    case PgType::Int4:
    case PgType::Int8:
    case PgType::Oid_:
        return ColumnClass::Integer;
    case PgType::Bool:
        return ColumnClass::Boolean;
    case PgType::Float4:
        return ColumnClass::Single;
    case PgType::Float8:
        return ColumnClass::Double;
    case PgType::Bytea:
        return ColumnClass::Blob;
    default:
        return ColumnClass::Text;
    }
}

}  // namespace

// One query as prepared on the server. The connection's cache, the statements and the rows made
// from it share it, so it outlives its place in the cache while somebody still reads with it.
struct PgPrepared {
    QByteArray statementName;
    QByteArray sql;  // for a cursor over the same query
    // The session it was prepared in; in any other the server does not know the statement's name.
    uint64_t session = 0;
    std::shared_ptr<const StatementShape> shape;
    // One for each result column, in the order of shape->columns.
    std::vector<ColumnClass> classes;
};

namespace {

const QString kSource = QStringLiteral("Job database");

[[noreturn]] void fail(const QString& description)
{
    throw BrennockError(ErrorNumber::Database, kSource, description);
}

// An empty text stays empty, so no lone stop is shown, and a text that already ends in a stop gets
// no second one.
QString withStop(QString text)
{
    text = text.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// libpq's messages come over several lines ("connection to server ... failed:
// FATAL:  ..."); a message box or a line of standard error wants one.
QString oneLine(const char* message)
{
    QString text = QString::fromUtf8(message).simplified();
    return withStop(text);
}

// The server's words, put as the user can act on them. The server's own
// message is kept in brackets: it names the table, column or right at issue.
QString serverProblem(const PGresult* result, PGconn* conn)
{
    // The result may be null when the server gave no answer. The connection's own message then
    // serves as the detail, and with no state the text falls through to the last line.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString detail = primary ? QString::fromUtf8(primary).trimmed()
                                   : QString::fromUtf8(PQerrorMessage(conn)).simplified();
    const QByteArray s = state ? QByteArray(state) : QByteArray();
    if (s == "42501")
        return QStringLiteral("The database server refused it: your user has no right to do this "
                              "(%1). The owner of the team database can grant it.")
            .arg(detail);
    // The whole class of broken constraints: a CHECK on a text's length, a foreign key, a key
    // stored twice.
    if (s.startsWith("23"))
        return QStringLiteral("The job database refused the record (%1).").arg(detail);
    if (s == "57014")
        return QStringLiteral("It took too long and was stopped (%1).").arg(detail);
    if (s == "40001" || s == "40P01")
        return QStringLiteral("It ran into the work of another user of the job database (%1); "
                              "try again.")
            .arg(detail);
    if (s == "25006")
        return QStringLiteral("The job database cannot be changed: it was opened for reading "
                              "only.");
    if (s == "53100")
        return QStringLiteral("The disk of the database server is full (%1).").arg(detail);
    // Has to come after the test for the full disk, whose state also begins with 53.
    if (s.startsWith("53"))
        return QStringLiteral("The database server is short of resources (%1).").arg(detail);
    return withStop(detail);
}

// Succeeds only when the whole text is a number that fits: "12a" is refused, and so is a number
// beyond 64 bits.
bool parseInteger(const char* text, int size, int64_t& value)
{
    const auto [end, ec] = std::from_chars(text, text + size, value);
    return ec == std::errc() && end == text + size;
}

// The server writes the special values of its float types as words.
template <typename F>
bool parseFloat(const char* text, int size, F& value)
{
    const std::string_view v(text, size_t(size));
    if (v == "Infinity") {
        value = std::numeric_limits<F>::infinity();
        return true;
    }
    if (v == "-Infinity") {
        value = -std::numeric_limits<F>::infinity();
        return true;
    }
    if (v == "NaN") {
        value = std::numeric_limits<F>::quiet_NaN();
        return true;
    }
    // from_chars ignores the locale, so 2.5 reads the same where a comma is the decimal sign.
    const auto [end, ec] = std::from_chars(text, text + size, value);
    return ec == std::errc() && end == text + size;
}

}  // namespace

// ------------------------------------------------------------------ PgRows

namespace {

// A value of a result as the stored-query layer takes it.
FieldValue valueOf(const PGresult* r, int row, int column, ColumnClass kind)
{
    // Stays as it is for a Null. For text and bytes only a pointer into the result is stored, so
    // the value is good only until that result is cleared.
    FieldValue v;
    if (PQgetisnull(r, row, column))
        return v;
    const char* text = PQgetvalue(r, row, column);
    const int size = PQgetlength(r, row, column);
    switch (kind) {
    case ColumnClass::Integer:
        if (parseInteger(text, size, v.integer)) {
            v.type = FieldValue::Type::Integer;
            return v;
        }
        // A number that cannot be parsed leaves the switch and is handed on as text, so that the
        // reader sees what the server sent and not a wrong number.
        break;
    case ColumnClass::Boolean:
        v.type = FieldValue::Type::Integer;
        // True is -1, not 1.
        v.integer = (size == 1 && text[0] == 't') ? -1 : 0;
        return v;
    case ColumnClass::Single: {
        // A real column reads back as the very float that was stored,
        // widened, as a file's REAL column gives it.
        float f = 0;
        // Parsed as a float first: 0.1 becomes 0.10000000149011612 when widened. Parsed as a
        // double it would be 0.1, which differs from the stored value.
        if (parseFloat(text, size, f)) {
            v.type = FieldValue::Type::Real;
            v.real = static_cast<double>(f);
            return v;
        }
        break;
    }
    case ColumnClass::Double:
        if (parseFloat(text, size, v.real)) {
            v.type = FieldValue::Type::Real;
            return v;
        }
        break;
    case ColumnClass::Blob:
        v.type = FieldValue::Type::Blob;
        v.bytes = text;
        v.size = size;
        return v;
    case ColumnClass::Text:
        break;
    }
    v.type = FieldValue::Type::Text;
    v.bytes = text;
    v.size = size;
    return v;
}

// What the program would not take from a file is not taken from a server
// either: a result (or a batch of one) past the working memory. A value past
// the longest is the reader's to refuse, for its record alone.
void requireWithinBounds(const PGresult* result, const QString& queryName)
{
    // The size is what libpq has allocated for the result, taken once it has arrived. With a
    // cursor the limit applies to each batch by itself, so a long export may pass it in total.
    if (PQresultMemorySize(result) > size_t(Connection::MaxWorkingBytes))
        fail(QStringLiteral("Reading the stored query %1 failed. It needs more working memory "
                            "than the %2 MB the program allows, and was stopped.")
                 .arg(queryName)
                 .arg(Connection::MaxWorkingBytes / (1024 * 1024)));
}

}  // namespace

// The rows of one result of the server in the program's memory, read as the
// stored-query layer reads them.
class PgResultRows : public EngineRows {
public:
    FieldValue value(int column) const override
    {
        if (m_row < 0 || m_row >= m_rows)
            return FieldValue();
        FieldValue v = valueOf(m_result.get(), m_row, column, m_prepared->classes[size_t(column)]);
        if (v.type == FieldValue::Type::Blob) {
            // The server sends binary data as text (hex, or the older escape
            // form): the reader gets the bytes themselves, kept until the
            // rows move on.
            if (m_decoded.size() <= size_t(column))
                m_decoded.resize(size_t(column) + 1, {-1, QByteArray()});
            auto& [row, bytes] = m_decoded[size_t(column)];
            if (row != m_row) {
                size_t length = 0;
                unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v.bytes), &length);
                bytes = raw ? QByteArray(reinterpret_cast<const char*>(raw), qsizetype(length)) : QByteArray();
                PQfreemem(raw);
                row = m_row;
            }
            v.bytes = bytes.constData();
            v.size = int(bytes.size());
        }
        return v;
    }

    // The caller has to stand on a row, as the position is not tested here. A Null gives an empty
    // text.
    QString text(int column) const override
    {
        return QString::fromUtf8(PQgetvalue(m_result.get(), m_row, column),
                                 PQgetlength(m_result.get(), m_row, column));
    }

protected:
    explicit PgResultRows(std::shared_ptr<PgPrepared> prepared) : m_prepared(std::move(prepared)) {}
    // Binary values of the current row decoded, by column: the row they
    // belong to and the bytes.
    mutable std::vector<std::pair<int, QByteArray>> m_decoded;

    std::shared_ptr<PgPrepared> m_prepared;
    // Owns the memory that the values handed out point into.
    PgResultHandle m_result;
    int m_rows = 0;
    // -1 until next has been called.
    int m_row = -1;
};

class PgRows final : public PgResultRows {
public:
    PgRows(PgResultHandle result, std::shared_ptr<PgPrepared> prepared)
        : PgResultRows(std::move(prepared))
    {
        m_result = std::move(result);
        m_rows = PQntuples(m_result.get());
    }

    bool next() override
    {
        // Stops one past the last row, so that further calls keep giving false.
        if (m_row < m_rows)
            ++m_row;
        return m_row < m_rows;
    }

    // The whole result is already in the program's memory: nothing of the
    // server is held.
    void detach() override {}
};

namespace {
// Some eight megabytes of export rows a batch (two in memory: the one read
// and the one fetched ahead): a hundred thousand jobs of five tasks in twenty
// round trips, and little memory.
int gFetchBatchRows = PgConnection::FetchBatchRows;
}  // namespace

class PgCursorRows final : public PgResultRows {
public:
    PgCursorRows(std::shared_ptr<PgConnection> connection, std::shared_ptr<PgPrepared> prepared,
                 QByteArray cursor, bool ownTransaction)
        : PgResultRows(std::move(prepared)), m_connection(std::move(connection)),
          m_cursor(std::move(cursor)), m_session(m_connection->m_session),
          m_ownTransaction(ownTransaction)
    {
    }

    ~PgCursorRows() override { close(); }

    bool next() override
    {
        if (m_row + 1 < m_rows) {
            ++m_row;
            return true;
        }
        m_result.reset();
        m_rows = 0;
        m_row = -1;
        if (!m_open)
            return false;
        if (m_pending)
            collectPending();
        else if (!m_next && !m_failure)
            fetchNow();
        if (m_failure) {
            std::exception_ptr failure = std::exchange(m_failure, nullptr);
            close();
            std::rethrow_exception(failure);
        }
        m_result = std::move(m_next);
        m_decoded.clear();
        m_rows = PQntuples(m_result.get());
        if (m_rows < m_batchRows)
            close();
        else
            sendNext();
        if (m_rows == 0) {
            m_result.reset();
            return false;
        }
        m_row = 0;
        return true;
    }

    // The batch in hand stays; the cursor and its transaction end.
    void detach() override { close(); }

    // Takes in the answer to the FETCH sent ahead; a failure waits for the
    // reader. Never throws: the connection calls it before its next request.
    void collectPending() noexcept
    {
        PgConnection& c = *m_connection;
        // Both marks are cleared before the wait, so that a failure does not leave the connection
        // expecting an answer that has already been taken in.
        m_pending = false;
        c.m_pendingFetch = nullptr;
        try {
            PgResultHandle result = c.checked(c.awaitResult(), PGRES_TUPLES_OK, context());
            requireWithinBounds(result.get(), m_prepared->shape->name);
            m_next = std::move(result);
        } catch (...) {
            m_next.reset();
            m_failure = std::current_exception();
        }
    }

    // The session the FETCH was sent in is gone.
    void forgetPending() noexcept
    {
        // Leaves neither a batch nor a failure behind, so next goes on to fetchNow, where
        // requireSession finds the new session number and says why the reading ends.
        m_pending = false;
        m_connection->m_pendingFetch = nullptr;
    }

private:
    QString context() const
    {
        return QStringLiteral("Reading the stored query %1 failed. ").arg(m_prepared->shape->name);
    }

    QByteArray fetchSql() const
    {
        return "FETCH FORWARD " + QByteArray::number(m_batchRows) + " FROM " + m_cursor;
    }

    // A cursor lives in its transaction and so cannot outlast its session.
    void requireSession() const
    {
        const PgConnection& c = *m_connection;
        if (c.m_broken || c.m_session != m_session)
            fail(context() + QStringLiteral("The connection to the database server was made "
                                            "again while its records were being read; run the "
                                            "command again."));
    }

    void fetchNow()
    {
        PgConnection& c = *m_connection;
        try {
            requireSession();
            const QByteArray sql = fetchSql();
            PgResultHandle result = c.checked(
                c.request([&] { return PQsendQuery(c.handle(), sql.constData()); }, context(), true),
                PGRES_TUPLES_OK, context());
            requireWithinBounds(result.get(), m_prepared->shape->name);
            m_next = std::move(result);
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    // Sends the next FETCH without waiting for it; should it not go out, the
    // reader fetches when it gets there and meets the reason then.
    void sendNext() noexcept
    {
        PgConnection& c = *m_connection;
        // A connection can have one FETCH under way. If another reader's is, nothing is sent here.
        if (c.m_broken || c.m_session != m_session || c.m_pendingFetch)
            return;
        ++c.m_roundTrips;
        if (PQsendQuery(c.handle(), fetchSql().constData())) {
            m_pending = true;
            c.m_pendingFetch = this;
        }
    }

    // Never throws: a cursor that cannot be closed goes with its transaction
    // or its session.
    void close() noexcept
    {
        if (!m_open)
            return;
        // Cleared first, so that a second call does nothing: next closes at the last batch, detach
        // may follow, and the destructor closes again.
        m_open = false;
        PgConnection& c = *m_connection;
        // The answer to this reader's own FETCH has to be read before the closing command can go
        // out, and the connection has to lose its pointer to this object. The batch itself is
        // dropped.
        if (m_pending)
            collectPending();
        m_next.reset();
        if (m_ownTransaction)
            c.m_cursorTransaction = false;
        // The cursor went with the old session. A COMMIT sent now could end a transaction of the
        // new session that is not this reader's.
        if (c.m_broken || c.m_session != m_session)
            return;
        if (m_ownTransaction) {
            c.m_inTransaction = false;
            ++c.m_roundTrips;
            // The cursor goes with the transaction; anything else the walk
            // wrote in it is kept.
            PQclear(PQexec(c.handle(), "COMMIT"));
        } else {
            ++c.m_roundTrips;
            PQclear(PQexec(c.handle(), ("CLOSE " + m_cursor).constData()));
        }
        // Nothing can be thrown here, so the loss is only marked and the next command connects
        // again.
        if (PQstatus(c.handle()) == CONNECTION_BAD)
            c.m_broken = true;
    }

    std::shared_ptr<PgConnection> m_connection;
    QByteArray m_cursor;
    // The session the cursor was declared in.
    uint64_t m_session;
    // Whether the transaction was begun for this cursor alone. If so, closing commits it;
    // otherwise only the cursor is closed and the transaction is left to its owner.
    bool m_ownTransaction;
    bool m_open = true;
    // Fixed when the reader is made: next takes a batch shorter than this for the last one, so the
    // size must not change while a FETCH is under way.
    const int m_batchRows = gFetchBatchRows;
    bool m_pending = false;         // a FETCH was sent and its answer not taken in
    PgResultHandle m_next;          // the batch after the one in hand
    std::exception_ptr m_failure;   // why the next batch did not come
};

// ------------------------------------------------------------- PgStatement

class PgStatement final : public EngineStatement {
public:
    // Parameters start out as Null, so one that is not bound is sent as Null.
    PgStatement(std::shared_ptr<PgConnection> connection, std::shared_ptr<PgPrepared> prepared)
        : m_connection(std::move(connection)), m_prepared(std::move(prepared))
    {
        const size_t n = m_prepared->shape->parameters.size();
        m_values.resize(n);
        m_null.assign(n, true);
    }

    const std::shared_ptr<const StatementShape>& shape() const override
    {
        return m_prepared->shape;
    }

    void bindNull(int index) override { m_null[size_t(index)] = true; }

    void bindInteger(int index, int64_t value) override
    {
        set(index, QByteArray::number(static_cast<qlonglong>(value)));
    }

    void bindSingle(int index, float value) override
    {
        // The special values go out in the same words that parseFloat reads back.
        if (std::isinf(value)) {
            set(index, value > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity"));
            return;
        }
        if (std::isnan(value)) {
            set(index, QByteArrayLiteral("NaN"));
            return;
        }
        // The shortest text that reads back as this very float.
        char buffer[32];
        // 0.1f is written as 0.1 and not as 0.10000000149011612. The buffer is longer than any
        // float in this form.
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        set(index, QByteArray(buffer, int(end - buffer)));
    }

    bool bindText(int index, const QString& value) override
    {
        QByteArray bytes = value.toUtf8();
        // Counts bytes of UTF-8, as the checks on the tables do: a text of ten letters é counts
        // twenty. A refused text leaves the earlier binding as it was.
        if (bytes.size() > Connection::MaxValueBytes)
            return false;
        set(index, std::move(bytes));
        return true;
    }

    bool bindBlob(int index, const QByteArray& value) override
    {
        if (value.size() > Connection::MaxValueBytes)
            return false;
        // A parameter sent as text takes binary data in bytea's hex form.
        set(index, "\\x" + value.toHex());
        return true;
    }

    void execute() override { run(PGRES_COMMAND_OK); }

    std::unique_ptr<EngineRows> open() override
    {
        PgResultHandle result = run(PGRES_TUPLES_OK);
        requireWithinBounds(result.get(), m_prepared->shape->name);
        return std::make_unique<PgRows>(std::move(result), m_prepared);
    }

    std::unique_ptr<EngineRows> openInBatches() override
    {
        PgConnection& c = *m_connection;
        const QString context =
            QStringLiteral("The stored query %1 failed. ").arg(m_prepared->shape->name);
        if (c.m_cursorTransaction)
            fail(context + QStringLiteral("Another large result of the job database is still "
                                          "being read."));
        const auto start = [&] {
            useCurrentSession(context);
            const bool ownTransaction = !c.m_inTransaction;
            if (ownTransaction) {
                c.checked(c.request([&] { return PQsendQuery(c.handle(), "BEGIN"); }, context, true),
                          PGRES_COMMAND_OK, context);
                c.m_inTransaction = true;
                c.m_cursorTransaction = true;
            }
            const QByteArray cursor =
                "brennock_cursor_" + QByteArray::number(qulonglong(++c.m_statementCounter));
            auto rows = std::make_unique<PgCursorRows>(m_connection, m_prepared, cursor, ownTransaction);
            const QByteArray sql = "DECLARE " + cursor + " NO SCROLL CURSOR FOR " + m_prepared->sql;
            std::vector<const char*> values = boundValues();
            c.checked(c.request([&] {
                          return PQsendQueryParams(c.handle(), sql.constData(), int(values.size()),
                                                   nullptr, values.data(), nullptr, nullptr, 0);
                      }, context),
                      PGRES_COMMAND_OK, context);
            return rows;
        };
        // Only the start is tried again: the records handed out already
        // cannot be taken back.
        if (m_prepared->shape->readOnly)
            return c.readWithRetry(start);
        return start();
    }

private:
    void set(int index, QByteArray value)
    {
        m_values[size_t(index)] = std::move(value);
        m_null[size_t(index)] = false;
    }

    // The query prepared in the session that is now the connection's. Inside
    // a transaction a new session means the transaction is gone; outside
    // one, nothing of the old session is needed, and the query is prepared
    // again (nothing of this run has been sent yet).
    void useCurrentSession(const QString& context)
    {
        PgConnection& c = *m_connection;
        if (!c.m_broken && m_prepared->session == c.m_session)
            return;
        if (c.m_inTransaction)
            fail(context + QStringLiteral("The connection to the database server was made "
                                          "again since the query was prepared; run the "
                                          "command again."));
        c.ensureConnected();
        std::shared_ptr<PgPrepared> fresh = c.prepared(m_prepared->shape->name);
        const StatementShape& before = *m_prepared->shape;
        if (!fresh || fresh->shape->parameters != before.parameters
            || fresh->shape->columns != before.columns || fresh->shape->kinds != before.kinds
            || fresh->shape->readOnly != before.readOnly)
            fail(context + QStringLiteral("The stored query was changed in the catalogue while "
                                          "the connection was made again; run the command "
                                          "again."));
        m_prepared = std::move(fresh);
    }

    // The pointers lead into m_values and hold until a parameter is bound again. A null pointer is
    // how libpq is told of a Null.
    std::vector<const char*> boundValues() const
    {
        std::vector<const char*> values(m_values.size());
        for (size_t i = 0; i < m_values.size(); ++i)
            values[i] = m_null[i] ? nullptr : m_values[i].constData();
        return values;
    }

    PgResultHandle run(ExecStatusType expected)
    {
        PgConnection& c = *m_connection;
        const QString context = QStringLiteral("The stored query %1 failed. ").arg(m_prepared->shape->name);
        const auto attempt = [&] {
            useCurrentSession(context);
            std::vector<const char*> values = boundValues();
            const QByteArray name = m_prepared->statementName;
            return c.checked(c.request([&] {
                                 return PQsendQueryPrepared(c.handle(), name.constData(),
                                                            int(values.size()), values.data(),
                                                            nullptr, nullptr, 0);
                             }, context),
                             expected, context);
        };
        // A read is tried once more should the connection be found closed
        // under it; a write never: whether the server did it is not known.
        if (m_prepared->shape->readOnly)
            return c.readWithRetry(attempt);
        if (c.m_inTransaction)
            c.m_wroteInTransaction = true;
        PgResultHandle result = attempt();
        if (!c.m_inTransaction)
            c.announceJobChanges();
        return result;
    }

    std::shared_ptr<PgConnection> m_connection;
    std::shared_ptr<PgPrepared> m_prepared;
    std::vector<QByteArray> m_values;
    // Kept apart from the values because an empty text is not a Null.
    std::vector<bool> m_null;
};

// ------------------------------------------------------------ PgConnection

QString ServerLayoutComment(int layout)
{
    // Written as the comment on the schema and read back by ServerLayoutOf. With other wording,
    // databases made before would read as layout 0.
    return QStringLiteral("Brennock II job database, layout %1").arg(layout);
}

int ServerLayoutOf(const QString& comment)
{
    const QString prefix = ServerLayoutComment(0).chopped(1);
    if (!comment.startsWith(prefix))
        return 0;
    // A comment of ours whose number cannot be read (too large, or followed
    // by more) is no layout this version knows: it counts as newer than any,
    // so that such a job database is only ever read.
    bool ok = false;
    const int layout = comment.mid(prefix.size()).toInt(&ok);
    return ok ? layout : std::numeric_limits<int>::max();
}

namespace {

// Notices (a table that already exists, an implicit index) would otherwise go
// to standard error, into the middle of the companion's output.
void ignoreNotice(void*, const char*) {}

}  // namespace

std::shared_ptr<PgConnection> PgConnection::open(const QString& uri, Mode mode,
                                                 PasswordSource* passwords,
                                                 bool requireJobDatabase)
{
    // libpq's own message for an address it cannot read quotes the address,
    // password and all.
    if (const QString problem = ServerUriProblem(uri); !problem.isEmpty())
        fail(QStringLiteral("The job database %1 could not be opened. ").arg(ServerNameWithoutPassword(uri))
             + problem);
    std::shared_ptr<PgConnection> c(new PgConnection);
    // The full address is kept for connecting; m_path, without the password, is the form used in
    // messages.
    c->m_uri = uri;
    c->m_path = ServerNameWithoutPassword(uri);
    c->m_mode = mode;
    c->connect(passwords);
    // Comes before the check for a job database, because the settings it makes, such as a time
    // limit, are to hold for that query too.
    c->setUpSession();
    if (requireJobDatabase)
        c->requireJobDatabase();
    return c;
}

PgConnection::~PgConnection()
{
    endProgress();
}

bool PgConnection::isReadOnly() const
{
    // A database of a newer layout is read-only even when it was opened for writing.
    return m_mode == Mode::ReadOnly || !m_readOnlyReason.isEmpty();
}

namespace {

// A connection being made on a thread of its own. Whoever waits for it may
// give up; the thread then closes what it made.
struct PendingConnection {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    PGconn* conn = nullptr;
};

void wipe(std::vector<QByteArray>& values)
{
    for (QByteArray& v : values)
        v.fill('\0');
}

}  // namespace

PgConnHandle PgConnection::connectWaiting(const std::vector<QByteArray>& keys,
                                          const std::vector<QByteArray>& values, bool expandName)
{
    auto pending = std::make_shared<PendingConnection>();
    // The thread takes its own copies: the caller's may go before it ends.
    std::thread([pending, keys, values = std::vector<QByteArray>(values), expandName]() mutable {
        std::vector<const char*> k, v;
        for (size_t i = 0; i < keys.size(); ++i) {
            k.push_back(keys[i].constData());
            v.push_back(values[i].constData());
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
        PGconn* conn = PQconnectdbParams(k.data(), v.data(), expandName ? 1 : 0);
        wipe(values);
        std::lock_guard<std::mutex> lock(pending->mutex);
        if (pending->abandoned) {
            PQfinish(conn);
            return;
        }
        pending->conn = conn;
        pending->finished = true;
        pending->done.notify_all();
    }).detach();

    const auto since = std::chrono::steady_clock::now();
    const QString what =
        QStringLiteral("Connecting to the database server %1...").arg(m_path);
    std::unique_lock<std::mutex> lock(pending->mutex);
    while (!pending->finished) {
        pending->done.wait_for(lock, std::chrono::milliseconds(ProgressIntervalMs));
        if (pending->finished)
            break;
        lock.unlock();
        const bool go = keepWaiting(what, since, ConnectTimeoutSeconds * 1000);
        lock.lock();
        if (!go && !pending->finished) {
            pending->abandoned = true;
            lock.unlock();
            if (!runInProgress())
                endProgress();
            fail(QStringLiteral("Connecting to the database server %1 was cancelled.").arg(m_path));
        }
    }
    PgConnHandle conn(pending->conn);
    lock.unlock();
    if (!runInProgress())
        endProgress();
    if (!conn)
        throw std::bad_alloc();
    return conn;
}

void PgConnection::connect(PasswordSource* passwords)
{
    const QString opening =
        QStringLiteral("The job database %1 could not be opened. ").arg(m_path);
    auto attempt = [&](const QByteArray* password) {
        // Later keywords win: the URI may set its own timeout and keepalives,
        // but never the encoding the program reads its texts in.
        std::vector<QByteArray> keys{"fallback_application_name"};
        std::vector<QByteArray> values{"brennock"};
        if (!qEnvironmentVariableIsSet("PGCONNECT_TIMEOUT")) {
            keys.push_back("connect_timeout");
            values.push_back(QByteArray::number(ConnectTimeoutSeconds));
        }
        const std::pair<const char*, int> keepalives[] = {
            {"keepalives", 1},
            {"keepalives_idle", KeepaliveIdleSeconds},
            {"keepalives_interval", KeepaliveIntervalSeconds},
            {"keepalives_count", KeepaliveCount},
            {"tcp_user_timeout", TcpUserTimeoutMs},
        };
        for (const auto& [key, value] : keepalives) {
            keys.push_back(key);
            values.push_back(QByteArray::number(value));
        }
        keys.push_back("dbname");
        values.push_back(m_uri.toUtf8());
        keys.push_back("client_encoding");
        values.push_back("UTF8");
        if (password) {
            keys.push_back("password");
            values.push_back(*password);
        }
        ++m_roundTrips;
        PgConnHandle conn = connectWaiting(keys, values, true);
        wipe(values);
        return conn;
    };

    m_conn = attempt(nullptr);
    if (PQstatus(m_conn.get()) != CONNECTION_OK && PQconnectionNeedsPassword(m_conn.get())) {
        if (!passwords || !passwords->canAsk())
            fail(opening + QStringLiteral("The server wants a password: give it in ~/.pgpass or "
                                          "in the PGPASSWORD environment variable."));
        const QString user = QString::fromUtf8(PQuser(m_conn.get()));
        std::optional<QString> answer = passwords->askPassword(m_path, user);
        if (!answer)
            fail(opening + QStringLiteral("The server wants a password, and none was given."));
        QByteArray password = answer->toUtf8();
        answer.reset();
        m_conn = attempt(&password);
        password.fill('\0');
    }
    if (PQstatus(m_conn.get()) != CONNECTION_OK)
        fail(opening + oneLine(PQerrorMessage(m_conn.get())));
    PQsetNoticeProcessor(m_conn.get(), ignoreNotice, nullptr);
    ++m_session;
}

void PgConnection::setUpSession()
{
    // The texts the field readers expect whatever the user's own settings:
    // ISO dates, floats written to their last digit; the job tables first.
    // The server stops a statement that runs well past the program's own
    // limit, and a transaction left open, should the program be gone.
    // Each run of a prepared query is planned for its own values: a plan
    // made once for any values reads a page of All Jobs by walking the whole
    // table (a hundred times slower at 100,000 jobs), and the server may
    // settle on such a plan after a few runs.
    QString sql = QStringLiteral("SET search_path = %1; SET datestyle = 'ISO, YMD'; "
                                 "SET extra_float_digits = 3; SET plan_cache_mode = force_custom_plan; "
                                 "SET statement_timeout = %3; "
                                 "SET idle_in_transaction_session_timeout = 60000; LISTEN %2;")
                      .arg(QLatin1String(ServerJobSchema), QLatin1String(ServerCatalogueChannel))
                      .arg(2 * QueryTimeLimitMs);
    if (isReadOnly())
        sql += QStringLiteral(" SET default_transaction_read_only = on;");
    if (m_watchingJobs)
        sql += QStringLiteral(" LISTEN %1;").arg(QLatin1String(ServerJobsChannel));
    execTrusted(sql);
}

void PgConnection::requireJobDatabase()
{
    const PgResultHandle r = execParams(
        QStringLiteral("SELECT to_regclass($1 || '.\"StoredQueries\"') IS NOT NULL, "
                       "coalesce(obj_description(oid, 'pg_namespace'), '') "
                       "FROM pg_namespace WHERE nspname = $1"),
        {QString::fromLatin1(ServerJobSchema)});
    if (PQntuples(r.get()) == 0)
        fail(QStringLiteral("The database %1 holds no job database (it has no schema %2). "
                            "brennock-cli db init creates one in an empty database.")
                 .arg(m_path, QLatin1String(ServerJobSchema)));
    if (QByteArray(PQgetvalue(r.get(), 0, 0)) != "t")
        fail(QStringLiteral("The job database %1 holds no catalogue of stored queries (table "
                            "StoredQueries).")
                 .arg(m_path));
    const QString comment = QString::fromUtf8(PQgetvalue(r.get(), 0, 1));
    m_layout = ServerLayoutOf(comment);
    if (m_layout > ServerJobDatabaseVersion) {
        m_readOnlyReason =
            QStringLiteral("This job database was made by a newer version of Brennock II (%1; "
                           "this version knows layout %2). It is open for reading only: "
                           "nothing can be saved into it.")
                .arg(m_layout == std::numeric_limits<int>::max()
                         ? QStringLiteral("its schema says \"%1\"").arg(comment)
                         : QStringLiteral("layout %1").arg(m_layout))
                .arg(ServerJobDatabaseVersion);
        execTrusted(QStringLiteral("SET default_transaction_read_only = on"));
    }
}

int PgConnection::storedLayout()
{
    return ServerLayoutOf(
        execTrusted(QStringLiteral("SELECT coalesce(obj_description(oid, 'pg_namespace'), '') "
                                   "FROM pg_namespace WHERE nspname = '%1'")
                        .arg(QLatin1String(ServerJobSchema)))
            .value(0));
}

PgResultHandle PgConnection::request(const std::function<int()>& send, const QString& context, bool simple)
{
    // The session answers one request at a time: a batch fetched ahead is
    // taken in first.
    if (m_pendingFetch)
        m_pendingFetch->collectPending();
    if (m_beginPending) {
        if (!simple)
            return std::move(requestOpening({send}, context).front());
        // A pipeline cannot carry it: the opening goes first, on its own.
        requestOpening({}, context);
    }
    ++m_roundTrips;
    PGconn* conn = m_conn.get();
    if (!send()) {
        if (PQstatus(conn) == CONNECTION_BAD)
            failConnection(context);
        fail(context + oneLine(PQerrorMessage(conn)));
    }
    return awaitResult();
}

namespace {

// Asks the server to stop what the session runs. PQcancel opens a connection
// of its own and waits for it, which on a dead link takes as long as the
// network lets it: it runs on a thread of its own, with a copy of what it
// needs, and nobody waits for it.
void sendCancel(PGconn* conn)
{
    PGcancel* cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    std::thread([cancel] {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }).detach();
}

bool succeeded(const PGresult* result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

}  // namespace

QString PgConnection::waitingWords() const
{
    return QStringLiteral("Waiting for the database server %1 to answer...").arg(m_path);
}

void PgConnection::abandonSession(const QString& why)
{
    m_lostReason = why;
    // libpq then finds the connection closed and says so to whoever waits;
    // it closes the socket itself when the connection is made again.
    ::shutdown(PQsocket(m_conn.get()), SHUT_RDWR);
    PQconsumeInput(m_conn.get());
}

PgResultHandle PgConnection::awaitResult(bool untilNull)
{
    PGconn* conn = m_conn.get();
    using Clock = std::chrono::steady_clock;
    const auto since = Clock::now();
    auto heard = since;
    std::optional<Clock::time_point> cancelledAt;
    QString stopped;  // why the wait was stopped, by the time limit or the user
    // A wait that is no run's own is shown by itself, and its display ends
    // with it.
    const auto ended = qScopeGuard([this] {
        if (!runInProgress())
            endProgress();
    });
    while (PQisBusy(conn)) {
        pollfd socket{PQsocket(conn), POLLIN, 0};
        const int ready = ::poll(&socket, 1, ProgressIntervalMs);
        const auto now = Clock::now();
        // A broken connection ends the wait; the result then says why.
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            heard = now;
            if (!PQconsumeInput(conn))
                break;
            if (!PQisBusy(conn))
                break;
        }
        if (!cancelledAt) {
            const bool inRun = runInProgress();
            const bool go = inRun ? keepRunning() : keepWaiting(waitingWords(), since, m_silenceLimitMs);
            if (!go) {
                cancelledAt = now;
                stopped = inRun ? stopReason()
                                : QStringLiteral("The wait for the database server %1 was cancelled.")
                                      .arg(m_path);
                sendCancel(conn);
            }
        } else {
            // The window is kept painted while the server is given its time
            // to stop.
            keepWaiting(QStringLiteral("Stopping: waiting for the database server %1 to confirm...")
                            .arg(m_path),
                        since, m_silenceLimitMs);
            if (now - *cancelledAt > std::chrono::milliseconds(CancelGraceMs)) {
                abandonSession(QStringLiteral("the server did not confirm the stop within %1 "
                                              "seconds, so the connection was closed")
                                   .arg(CancelGraceMs / 1000));
                break;
            }
        }
        if (now - heard > std::chrono::milliseconds(m_silenceLimitMs)) {
            abandonSession(QStringLiteral("the server has not answered for %1 seconds, so the "
                                          "link to it is taken as lost")
                               .arg(m_silenceLimitMs / 1000.0));
            break;
        }
    }
    // A request of several statements answers each; the first failure, or
    // else the last answer, is the answer. In a pipeline each request's
    // answer ends in a null, and its closing sync is one result alone.
    PgResultHandle result;
    if (!untilNull) {
        result.reset(PQgetResult(conn));
    } else {
        while (PGresult* next = PQgetResult(conn)) {
            if (!result || PQresultStatus(result.get()) != PGRES_FATAL_ERROR)
                result.reset(next);
            else
                PQclear(next);
        }
    }
    // What the server finished before the stop reached it stands: a write
    // that was done is never reported as failed.
    if (cancelledAt && !succeeded(result.get()) && !stopped.isEmpty()) {
        if (PQstatus(conn) == CONNECTION_BAD)
            failConnection(stopped + QLatin1Char(' '));
        fail(stopped);
    }
    return result;
}

namespace {

// The triggers on the job tables (the catalogue's own announcement of a
// change aside) and their rules, which rewrite a save as surely as a
// trigger; `schema` is the SQL of the schema's name.
QString triggerRowsSql(const QString& schema)
{
    return QStringLiteral(
               "SELECT 'trigger', t.tgname::text, c.relname::text FROM pg_trigger AS t "
               "JOIN pg_class AS c ON c.oid = t.tgrelid "
               "JOIN pg_namespace AS n ON n.oid = c.relnamespace "
               "WHERE n.nspname = %1 AND NOT t.tgisinternal "
               "AND NOT (c.relname = 'StoredQueries' AND t.tgname = 'CatalogueChanged') "
               "UNION ALL "
               "SELECT 'trigger', 'rule ' || r.rulename, c.relname::text FROM pg_rewrite AS r "
               "JOIN pg_class AS c ON c.oid = r.ev_class "
               "JOIN pg_namespace AS n ON n.oid = c.relnamespace "
               "WHERE n.nspname = %1 AND r.rulename <> '_RETURN'")
        .arg(schema);
}

}  // namespace

std::vector<PgResultHandle> PgConnection::requestOpening(const std::vector<std::function<int()>>& then,
                                                        const QString& context)
{
    m_beginPending = false;
    const std::optional<TriggerRefusal> check = std::exchange(m_pendingTriggerCheck, std::nullopt);
    PGconn* conn = m_conn.get();
    static const QByteArray schema = QByteArray(ServerJobSchema);
    static const QByteArray listTriggers =
        triggerRowsSql(QStringLiteral("$1")).toUtf8() + " ORDER BY 1, 2";
    // A statement that fails when there is any, so that the pipeline stops
    // before the request behind it: a trigger never runs on this save.
    static const QByteArray refuseTriggers =
        QStringLiteral("DO $brennock$BEGIN IF EXISTS (%1) THEN RAISE EXCEPTION 'The job tables "
                       "hold triggers.'; END IF; END$brennock$")
            .arg(triggerRowsSql(QStringLiteral("'%1'").arg(QLatin1String(ServerJobSchema))))
            .toUtf8();
    std::vector<std::function<int()>> sends{
        [conn] { return PQsendQueryParams(conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0); }};
    if (check) {
        sends.push_back([conn] {
            const char* values[] = {schema.constData()};
            return PQsendQueryParams(conn, listTriggers.constData(), 1, nullptr, values, nullptr, nullptr, 0);
        });
        sends.push_back([conn] {
            return PQsendQueryParams(conn, refuseTriggers.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        });
    }
    const size_t opening = sends.size();
    sends.insert(sends.end(), then.begin(), then.end());
    std::vector<PgResultHandle> answers = pipeline(sends, context);
    checked(std::move(answers[0]), PGRES_COMMAND_OK,
            QStringLiteral("The job database could not be opened for writing. "));
    if (check) {
        const PgResultHandle& listed = answers[1];
        if (listed && PQresultStatus(listed.get()) == PGRES_TUPLES_OK && PQntuples(listed.get()) > 0) {
            QStringList names;
            for (int i = 0; i < PQntuples(listed.get()); ++i)
                names << QStringLiteral("%1 on the table %2")
                             .arg(QString::fromUtf8(PQgetvalue(listed.get(), i, 1)),
                                  QString::fromUtf8(PQgetvalue(listed.get(), i, 2)));
            throw BrennockError(ErrorNumber::Database, check->source,
                                TriggersFoundText(QStringLiteral("The job database"),
                                                  names.join(QStringLiteral(", ")), check->consequence));
        }
        const QString checking = QStringLiteral("The job database could not be checked for triggers. ");
        checked(std::move(answers[1]), PGRES_TUPLES_OK, checking);
        checked(std::move(answers[2]), PGRES_COMMAND_OK, checking);
    }
    answers.erase(answers.begin(), answers.begin() + std::ptrdiff_t(opening));
    return answers;
}

void PgConnection::refuseTriggersWithFirstRequest(const QString& source, const QString& consequence)
{
    if (m_inTransaction && m_beginPending) {
        m_pendingTriggerCheck = TriggerRefusal{source, consequence};
        return;
    }
    Connection::refuseTriggersWithFirstRequest(source, consequence);
}

std::vector<PgResultHandle> PgConnection::pipeline(const std::vector<std::function<int()>>& sends,
                                                   const QString& context)
{
    if (m_pendingFetch)
        m_pendingFetch->collectPending();
    PGconn* conn = m_conn.get();
    ++m_roundTrips;
    if (!PQenterPipelineMode(conn))
        fail(context + oneLine(PQerrorMessage(conn)));
    const auto leave = qScopeGuard([conn] { PQexitPipelineMode(conn); });
    for (const auto& send : sends) {
        if (!send()) {
            if (PQstatus(conn) == CONNECTION_BAD)
                failConnection(context);
            fail(context + oneLine(PQerrorMessage(conn)));
        }
    }
    if (!PQpipelineSync(conn)) {
        if (PQstatus(conn) == CONNECTION_BAD)
            failConnection(context);
        fail(context + oneLine(PQerrorMessage(conn)));
    }
    std::vector<PgResultHandle> answers;
    for (size_t i = 0; i < sends.size() && PQstatus(conn) != CONNECTION_BAD; ++i)
        answers.push_back(awaitResult());
    if (PQstatus(conn) != CONNECTION_BAD)
        awaitResult(false);  // the sync
    answers.resize(sends.size());
    return answers;
}

// Gives the result back only when it has the expected status; otherwise it ends in an exception.
// `context` opens the message and says what was being tried.
PgResultHandle PgConnection::checked(PgResultHandle r, ExecStatusType expected,
                                     const QString& context)
{
    if (r && PQresultStatus(r.get()) == expected)
        return r;
    // Tested before the other cases, because a dead connection has to be marked as broken for a
    // later command to make it again.
    if (PQstatus(m_conn.get()) == CONNECTION_BAD)
        failConnection(context);
    if (r && PQresultStatus(r.get()) == PGRES_TUPLES_OK && expected == PGRES_COMMAND_OK)
        fail(context + QStringLiteral("It gives records where none were expected."));
    if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK && expected == PGRES_TUPLES_OK)
        fail(context + QStringLiteral("It gives no records."));
    fail(context + serverProblem(r.get(), m_conn.get()));
}

void PgConnection::failConnection(const QString& context)
{
    m_broken = true;
    m_lostByClosing = m_lostReason.isEmpty();
    m_inTransaction = false;
    m_beginPending = false;
    m_pendingTriggerCheck.reset();
    m_cursorTransaction = false;
    const QString why = m_lostReason.isEmpty() ? oneLine(PQerrorMessage(m_conn.get()))
                                               : withStop(m_lostReason);
    throw ConnectionLostError(
        kSource,
        context
            + QStringLiteral("The connection to the job database server %1 was lost (%2) The "
                             "next command connects again.")
                  .arg(m_path, why));
}

void PgConnection::takeInput()
{
    if (m_broken)
        return;
    // Reads what is there without waiting: notifications, or the server's
    // last word and the end of the session. A read that found something
    // stops there, before the end of the connection that may follow it
    // (the server's farewell, then its close): a second read finds that.
    const auto consume = [this] {
        return PQconsumeInput(m_conn.get()) && PQstatus(m_conn.get()) != CONNECTION_BAD;
    };
    if (!consume() || !consume()) {
        m_broken = true;
        m_lostByClosing = true;
        m_inTransaction = false;
        m_beginPending = false;
        m_pendingTriggerCheck.reset();
        m_cursorTransaction = false;
    }
}

void PgConnection::takeNotifications()
{
    bool changed = false;
    const int own = PQbackendPID(m_conn.get());
    while (PGnotify* n = PQnotifies(m_conn.get())) {
        if (std::strcmp(n->relname, ServerCatalogueChannel) == 0)
            changed = true;
        else if (std::strcmp(n->relname, ServerJobsChannel) == 0 && n->be_pid != own)
            m_jobsChanged = true;
        PQfreemem(n);
    }
    if (changed)
        forgetStatements();
}

void PgConnection::ensureConnected()
{
    // A session that sat idle may have been ended meanwhile (a restart of the
    // server, an administrator): found now, it is made again before the
    // command is sent, rather than failing the command.
    if (!m_broken && !m_inTransaction && !m_pendingFetch && !PQisBusy(m_conn.get()))
        takeInput();
    if (!m_broken)
        return;
    if (m_pendingFetch)
        m_pendingFetch->forgetPending();
    // Made again with every setting the old one had, the password libpq was
    // given included (PQreset's way, on a thread of its own).
    std::vector<QByteArray> keys, values;
    {
        PgConninfoHandle options(PQconninfo(m_conn.get()));
        for (const PQconninfoOption* o = options.get(); o && o->keyword; ++o) {
            if (!o->val)
                continue;
            keys.emplace_back(o->keyword);
            values.emplace_back(o->val);
        }
    }
    ++m_roundTrips;
    PgConnHandle fresh = connectWaiting(keys, values, false);
    wipe(values);
    if (PQstatus(fresh.get()) != CONNECTION_OK) {
        m_lostByClosing = false;
        throw ConnectionLostError(
            kSource,
            QStringLiteral("The job database server %1 cannot be reached (%2) Try again when it "
                           "is back.")
                .arg(m_path, oneLine(PQerrorMessage(fresh.get()))));
    }
    m_conn = std::move(fresh);
    PQsetNoticeProcessor(m_conn.get(), ignoreNotice, nullptr);
    m_broken = false;
    m_lostReason.clear();
    m_inTransaction = false;
    m_cursorTransaction = false;
    // A new session: none of the old prepared statements exists in it.
    m_prepared.clear();
    m_absent.clear();
    m_catalogue.clear();
    m_catalogueRead = false;
    m_beginPending = false;
    m_pendingTriggerCheck.reset();
    m_deallocatePending = false;
    m_notify.reset();
    m_notifyLookedUp = false;
    ++m_session;
    // Notices sent while the connection was away are lost: the watcher
    // hears of a change all the same.
    if (m_watchingJobs)
        m_jobsChanged = true;
    setUpSession();
}

bool PgConnection::watchJobChanges()
{
    if (m_watchingJobs)
        return true;
    m_watchingJobs = true;
    try {
        if (!m_broken)
            execTrusted(QStringLiteral("LISTEN %1").arg(QLatin1String(ServerJobsChannel)));
    } catch (const BrennockError&) {
        // The connection broke: it listens once it is made again.
    }
    return true;
}

bool PgConnection::jobsChangedElsewhere()
{
    if (!m_watchingJobs || m_broken)
        return false;
    // The answer to a request in flight, or a read in hand, is not to be
    // taken in from here; what has come waits for the next look.
    if (runInProgress() || m_inTransaction || m_pendingFetch || PQisBusy(m_conn.get()))
        return false;
    takeInput();
    // A session found ended may have missed notices: the listing is read
    // again, which connects again.
    if (m_broken)
        return true;
    takeNotifications();
    return std::exchange(m_jobsChanged, false);
}

int PgConnection::serverProcess() const
{
    return PQbackendPID(m_conn.get());
}

void PgConnection::forgetStatements()
{
    if (!m_prepared.isEmpty())
        m_deallocatePending = true;
    m_prepared.clear();
    m_absent.clear();
    m_catalogue.clear();
    m_catalogueRead = false;
    m_notify.reset();
    m_notifyLookedUp = false;
}

template <typename Attempt>
auto PgConnection::readWithRetry(Attempt&& attempt) -> decltype(attempt())
{
    if (m_retrying || m_inTransaction || m_cursorTransaction)
        return attempt();
    m_retrying = true;
    m_lostByClosing = false;
    try {
        auto result = attempt();
        m_retrying = false;
        return result;
    } catch (const ConnectionLostError&) {
        m_retrying = false;
        // Only a session found closed under the request: a silent link, an
        // unanswered cancel or a server that cannot be reached is said at
        // once, as a second try would only wait as long again.
        if (!m_broken || !m_lostByClosing)
            throw;
    } catch (...) {
        m_retrying = false;
        throw;
    }
    ensureConnected();
    return attempt();
}

std::shared_ptr<PgPrepared> PgConnection::prepared(const QString& queryName)
{
    const QString key = queryName.toLower();
    std::shared_ptr<PgPrepared> p = m_prepared.value(key);
    if (!p && !m_absent.contains(key)) {
        p = prepareNew(queryName);
        if (p)
            m_prepared.insert(key, p);
        else
            m_absent.insert(key);
    }
    return p;
}

std::unique_ptr<EngineStatement> PgConnection::prepareStatement(const QString& queryName)
{
    // Looking a query up and preparing it read nothing the user changes:
    // tried again on a new connection should the old one be found closed.
    std::shared_ptr<PgPrepared> p = readWithRetry([&] {
        ensureConnected();
        // A statement prepared in the middle of a transaction stays for its
        // end: a change of the catalogue is taken in between commands.
        if (!m_inTransaction)
            takeNotifications();
        return prepared(queryName);
    });
    if (!p)
        return nullptr;
    return std::make_unique<PgStatement>(
        std::static_pointer_cast<PgConnection>(shared_from_this()), std::move(p));
}

void PgConnection::loadCatalogue(const QString& queryName)
{
    const QString lookup = QStringLiteral("The stored query %1 cannot be looked up. ").arg(queryName);
    // The first time, the types of every column of the job tables come in
    // the same round trip: preparing the queries then asks for none.
    std::vector<std::function<int()>> sends;
    const bool withColumns = !m_schemaColumnsRead;
    const char* schema[] = {ServerJobSchema};
    if (withColumns)
        sends.push_back([&] {
            return PQsendQueryParams(m_conn.get(),
                                     "SELECT a.attrelid, a.attnum, t.typname::text FROM pg_attribute AS a "
                                     "JOIN pg_type AS t ON t.oid = a.atttypid "
                                     "JOIN pg_class AS r ON r.oid = a.attrelid "
                                     "JOIN pg_namespace AS n ON n.oid = r.relnamespace "
                                     "WHERE n.nspname = $1 AND r.relkind = 'r' AND a.attnum > 0 "
                                     "AND NOT a.attisdropped",
                                     1, nullptr, schema, nullptr, nullptr, 0);
        });
    sends.push_back([&] {
        return PQsendQueryParams(m_conn.get(),
                                 "SELECT \"Name\", \"Sql\", array_to_json(\"Parameters\") FROM "
                                 "\"StoredQueries\" ORDER BY \"Name\"",
                                 0, nullptr, nullptr, nullptr, nullptr, 0);
    });
    std::vector<PgResultHandle> answers = m_beginPending ? requestOpening(sends, lookup) : pipeline(sends, lookup);
    if (withColumns && answers.front() && PQresultStatus(answers.front().get()) == PGRES_TUPLES_OK) {
        takeColumnTypes(answers.front().get());
        m_schemaColumnsRead = true;
    }
    PgResultHandle found = std::move(answers.back());
    if (!found || PQresultStatus(found.get()) != PGRES_TUPLES_OK) {
        if (PQstatus(m_conn.get()) == CONNECTION_BAD)
            failConnection(lookup);
        const char* state = found ? PQresultErrorField(found.get(), PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::strcmp(state, "42P01") == 0)
            fail(QStringLiteral("The job database holds no catalogue of stored queries (table "
                                "StoredQueries), so the stored query %1 cannot be run.")
                     .arg(queryName));
        fail(lookup + serverProblem(found.get(), m_conn.get()));
    }
    requireWithinBounds(found.get(), QStringLiteral("StoredQueries"));
    m_catalogue.clear();
    for (int row = 0; row < PQntuples(found.get()); ++row) {
        CatalogueEntry entry;
        entry.name = QString::fromUtf8(PQgetvalue(found.get(), row, 0));
        entry.sqlNull = PQgetisnull(found.get(), row, 1);
        entry.sql = QByteArray(PQgetvalue(found.get(), row, 1), PQgetlength(found.get(), row, 1));
        if (!PQgetisnull(found.get(), row, 2))
            entry.parameters = QByteArray(PQgetvalue(found.get(), row, 2), PQgetlength(found.get(), row, 2));
        m_catalogue[entry.name.toLower()].push_back(std::move(entry));
    }
    m_catalogueRead = true;
}

const PgConnection::CatalogueEntry* PgConnection::catalogueEntry(const QString& queryName)
{
    if (!m_catalogueRead)
        loadCatalogue(queryName);
    const auto it = m_catalogue.constFind(queryName.toLower());
    if (it == m_catalogue.constEnd() || it->empty())
        return nullptr;
    for (const CatalogueEntry& e : *it)
        if (e.name == queryName)
            return &e;
    return &it->front();
}

std::optional<PgConnection::PreparePlan> PgConnection::planPrepare(const QString& queryName)
{
    const CatalogueEntry* found = catalogueEntry(queryName);
    if (!found)
        return std::nullopt;

    const QString catalogueName = found->name;
    const QString cannot = QStringLiteral("The stored query %1 cannot be prepared. ").arg(catalogueName);
    if (found->sqlNull)
        fail(QStringLiteral("The stored query %1 holds no SQL statement.").arg(catalogueName));
    const QByteArray sql = found->sql;
    const QByteArray parameterList = found->parameters;

    std::vector<QString> parameters;
    if (!parameterList.isEmpty()) {
        const QJsonDocument list = QJsonDocument::fromJson(parameterList);
        for (const QJsonValue& v : list.array()) {
            if (!v.isString() || v.toString().trimmed().isEmpty())
                fail(cannot + QStringLiteral("Its list of parameter names holds an empty name."));
            for (const QString& seen : parameters)
                if (seen.compare(v.toString(), Qt::CaseInsensitive) == 0)
                    fail(cannot + QStringLiteral("Its list of parameter names holds %1 twice.")
                                      .arg(seen));
            parameters.push_back(v.toString());
        }
    }

    const SqlStatementKind kind = ClassifySqlStatement(sql);
    if (kind == SqlStatementKind::Other)
        fail(cannot + QStringLiteral("It does something a stored query may not do: change the "
                                     "tables, run a transaction or change the session. A stored "
                                     "query selects, inserts, updates or deletes rows."));

    PreparePlan plan;
    plan.p = std::make_shared<PgPrepared>();
    plan.p->session = m_session;
    plan.p->sql = sql;
    plan.p->statementName = "brennock_" + QByteArray::number(qulonglong(++m_statementCounter));
    plan.catalogueName = catalogueName;
    plan.cannot = cannot;
    plan.parameters = std::move(parameters);
    plan.kind = kind;
    return plan;
}

void PgConnection::addPrepareSends(std::vector<std::function<int()>>& sends, const PgPrepared& p)
{
    sends.push_back([this, &p] {
        return PQsendPrepare(m_conn.get(), p.statementName.constData(), p.sql.constData(), 0, nullptr);
    });
    sends.push_back([this, &p] { return PQsendDescribePrepared(m_conn.get(), p.statementName.constData()); });
}

std::shared_ptr<PgPrepared> PgConnection::prepareNew(const QString& queryName)
{
    std::optional<PreparePlan> plan = planPrepare(queryName);
    if (!plan)
        return nullptr;
    const std::shared_ptr<PgPrepared>& p = plan->p;
    const QString& cannot = plan->cannot;
    // Prepared and described in one round trip, behind the statements of a
    // changed catalogue let go and a transaction's kept-back opening.
    std::vector<std::function<int()>> sends;
    const bool deallocate = std::exchange(m_deallocatePending, false);
    if (deallocate)
        sends.push_back([this] {
            return PQsendQueryParams(m_conn.get(), "DEALLOCATE ALL", 0, nullptr, nullptr, nullptr, nullptr, 0);
        });
    addPrepareSends(sends, *p);
    std::vector<PgResultHandle> answers = m_beginPending ? requestOpening(sends, cannot) : pipeline(sends, cannot);
    if (deallocate)
        checked(std::move(answers.front()), PGRES_COMMAND_OK, cannot);
    checked(std::move(answers[answers.size() - 2]), PGRES_COMMAND_OK, cannot);
    const PgResultHandle description = checked(std::move(answers.back()), PGRES_COMMAND_OK, cannot);
    finishPrepare(*plan, description.get());
    return p;
}

void PgConnection::finishPrepare(PreparePlan& plan, const PGresult* description)
{
    const std::shared_ptr<PgPrepared>& p = plan.p;
    const QString& catalogueName = plan.catalogueName;
    const QString& cannot = plan.cannot;
    std::vector<QString>& parameters = plan.parameters;
    const SqlStatementKind kind = plan.kind;
    const int parameterCount = PQnparams(description);
    if (parameterCount != int(parameters.size()))
        fail(cannot + QStringLiteral("Its SQL takes %1 parameters, but its list of parameter "
                                     "names (column Parameters) holds %2.")
                          .arg(parameterCount)
                          .arg(parameters.size()));

    auto shape = std::make_shared<StatementShape>();
    shape->name = catalogueName;
    shape->parameters = std::move(parameters);
    shape->readOnly = kind == SqlStatementKind::Read;
    const int fields = PQnfields(description);
    for (int i = 0; i < fields; ++i) {
        shape->columns.push_back(QString::fromUtf8(PQfname(description, i)));
        const Oid type = PQftype(description, i);
        p->classes.push_back(classOf(type));
        shape->kinds.push_back(type == PgType::Timestamp || type == PgType::Date
                                   ? FieldKind::Date
                                   : FieldKind::Plain);
    }
    p->shape = shape;
    describeKinds(*p, description);
}

void PgConnection::prepareQueries(const QStringList& names)
{
    readWithRetry([&] {
        ensureConnected();
        if (!m_inTransaction)
            takeNotifications();
        QStringList todo;
        for (const QString& name : names) {
            const QString key = name.toLower();
            if (!m_prepared.contains(key) && !m_absent.contains(key) && !todo.contains(name, Qt::CaseInsensitive))
                todo << name;
        }
        // Kept for one at a time where a transaction's opening waits to go
        // with the next statement, or a changed catalogue's statements must
        // be let go first.
        if (todo.size() < 2 || m_beginPending || m_deallocatePending) {
            for (const QString& name : todo)
                prepared(name);
            return 0;
        }
        std::vector<std::pair<QString, PreparePlan>> plans;
        for (const QString& name : todo) {
            if (std::optional<PreparePlan> plan = planPrepare(name))
                plans.emplace_back(name, std::move(*plan));
            else
                m_absent.insert(name.toLower());
        }
        // Each prepared and described, all in one round trip.
        std::vector<std::function<int()>> sends;
        for (const auto& [name, plan] : plans)
            addPrepareSends(sends, *plan.p);
        std::vector<PgResultHandle> answers =
            pipeline(sends, QStringLiteral("The stored queries %1 cannot be prepared. ").arg(todo.join(QStringLiteral(", "))));
        for (size_t i = 0; i < plans.size(); ++i) {
            PreparePlan& plan = plans[i].second;
            checked(std::move(answers[2 * i]), PGRES_COMMAND_OK, plan.cannot);
            const PgResultHandle description = checked(std::move(answers[2 * i + 1]), PGRES_COMMAND_OK, plan.cannot);
            finishPrepare(plan, description.get());
            m_prepared.insert(plans[i].first.toLower(), plan.p);
        }
        return 0;
    });
}

// A Currency field is one that comes straight from a column of the domain
// currency, as a file's comes from a column declared CURRENCY. The server
// describes a domain's values by their base type (bigint), so the column's
// declared type is looked up, once per column for the session.
void PgConnection::takeColumnTypes(const PGresult* types)
{
    // Rows of table OID, column number and type name.
    for (int row = 0; row < PQntuples(types); ++row)
        m_columnTypes[{Oid(std::strtoul(PQgetvalue(types, row, 0), nullptr, 10)),
                       std::atoi(PQgetvalue(types, row, 1))}] = QString::fromUtf8(PQgetvalue(types, row, 2));
}

void PgConnection::describeKinds(PgPrepared& prepared, const PGresult* description)
{
    auto& shape = const_cast<StatementShape&>(*prepared.shape);
    const int fields = PQnfields(description);
    QStringList tables, columns;
    for (int i = 0; i < fields; ++i) {
        const Oid table = PQftable(description, i);
        const int column = PQftablecol(description, i);
        if (table == InvalidOid || column <= 0 || m_columnTypes.count({table, column}))
            continue;
        tables << QString::number(table);
        columns << QString::number(column);
    }
    if (!tables.isEmpty()) {
        // Those of the job tables came with the catalogue (loadCatalogue):
        // what is asked here is a column of another table, or one added
        // since.
        const PgResultHandle r = execParams(
            QStringLiteral("SELECT c.rel, c.num, coalesce(t.typname::text, '') "
                           "FROM unnest($1::oid[], $2::int2[]) AS c(rel, num) "
                           "LEFT JOIN pg_attribute a ON a.attrelid = c.rel AND a.attnum = c.num "
                           "LEFT JOIN pg_type t ON t.oid = a.atttypid"),
            {QLatin1Char('{') + tables.join(QLatin1Char(',')) + QLatin1Char('}'),
             QLatin1Char('{') + columns.join(QLatin1Char(',')) + QLatin1Char('}')});
        takeColumnTypes(r.get());
    }
    for (int i = 0; i < fields; ++i) {
        const auto it = m_columnTypes.find({PQftable(description, i), PQftablecol(description, i)});
        if (it != m_columnTypes.end()
            && it->second.compare(QLatin1String("currency"), Qt::CaseInsensitive) == 0
            && prepared.classes[size_t(i)] == ColumnClass::Integer)
            shape.kinds[size_t(i)] = FieldKind::Currency;
    }
}

// Holds for all connections, and for readers made from now on; those already open keep their size.
// Zero or less brings the standard size back.
void PgConnection::setFetchBatchRows(int rows)
{
    gFetchBatchRows = rows > 0 ? rows : FetchBatchRows;
}

bool PgConnection::mayDeleteJobs()
{
    // Asked once a session: All Jobs asks it each time it is shown. A right
    // taken away meanwhile makes the delete itself refused by the server.
    if (m_mayDelete && m_mayDelete->first == m_session)
        return m_mayDelete->second;
    const QStringList answer = execTrusted(QStringLiteral(
        "SELECT has_table_privilege('\"Jobs\"', 'DELETE') "
        "AND has_table_privilege('\"JobTasks\"', 'DELETE') "
        "AND has_table_privilege('\"Tasks\"', 'DELETE')"));
    const bool may = answer == QStringList{QStringLiteral("t")};
    m_mayDelete = std::pair(m_session, may);
    return may;
}

QString PgConnection::identity()
{
    // The cluster's system identifier is readable by every user; should a
    // server keep it from this one, the moment the server started tells
    // two servers apart as well.
    QStringList server;
    try {
        server = execTrusted(QStringLiteral("SELECT system_identifier::text FROM pg_control_system()"));
    } catch (const BrennockError&) {
        server = execTrusted(QStringLiteral("SELECT pg_postmaster_start_time()::text"));
    }
    // The database's number goes with the server's, as one server may hold several job databases.
    // Neither part depends on the address, so two addresses for the same database give the same
    // identity.
    const QStringList database =
        execTrusted(QStringLiteral("SELECT oid::text FROM pg_database WHERE datname = current_database()"));
    return QStringLiteral("server:%1:%2").arg(server.value(0), database.value(0));
}

Connection::CatalogueTexts PgConnection::catalogueTexts()
{
    const PgResultHandle r =
        execParams(QStringLiteral("SELECT \"Name\", coalesce(\"Sql\", '') FROM \"StoredQueries\" "
                                  "ORDER BY \"Name\""),
                   {});
    CatalogueTexts texts;
    for (int row = 0; row < PQntuples(r.get()); ++row)
        texts.add(QString::fromUtf8(PQgetvalue(r.get(), row, 0), PQgetlength(r.get(), row, 0)),
                  QString::fromUtf8(PQgetvalue(r.get(), row, 1), PQgetlength(r.get(), row, 1)));
    return texts;
}

bool PgConnection::hasQueries(const QStringList& names)
{
    // From the catalogue as the session read it (the whole catalogue in one
    // round trip, once; again after a change of it is announced), which
    // preparing those queries then takes too.
    return readWithRetry([&] {
        ensureConnected();
        if (!m_inTransaction)
            takeNotifications();
        return std::all_of(names.begin(), names.end(),
                           [&](const QString& name) { return catalogueEntry(name) != nullptr; });
    });
}

QStringList PgConnection::QueryNames()
{
    return execTrusted(QStringLiteral("SELECT \"Name\" FROM \"StoredQueries\" ORDER BY \"Name\""));
}

void PgConnection::beginTransaction()
{
    const QString context = QStringLiteral("The job database could not be opened for writing. ");
    // The read's transaction would take the changes in and end with the read.
    if (m_cursorTransaction)
        fail(context + QStringLiteral("A large result of it is still being read; try again "
                                      "when that is done."));
    // A session found ended is made again now, while nothing of the
    // transaction has been sent. BEGIN itself waits for the first request,
    // and goes with it in one round trip.
    ensureConnected();
    takeNotifications();
    m_inTransaction = true;
    m_beginPending = true;
    m_pendingTriggerCheck.reset();
    m_wroteInTransaction = false;
}

void PgConnection::commitTransaction()
{
    const QString context =
        QStringLiteral("The changes could not be written to the job database. ");
    // The announcement that jobs changed goes in the same round trip, right
    // after the COMMIT and in a transaction of its own: it is heard once the
    // jobs are there to be read, and its failure cannot undo them.
    const bool announce = m_wroteInTransaction && m_notify && m_notify->session == m_session;
    const bool wrote = m_wroteInTransaction;
    m_wroteInTransaction = false;
    // Nothing was sent: there is nothing to commit.
    if (m_beginPending) {
        m_beginPending = false;
        m_pendingTriggerCheck.reset();
        m_inTransaction = false;
        return;
    }
    PgResultHandle r;
    QString failure;
    try {
        if (announce) {
            const QByteArray name = m_notify->statementName;
            std::vector<PgResultHandle> answers = pipeline(
                {[&] { return PQsendQueryParams(m_conn.get(), "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0); },
                 [&] { return PQsendQueryPrepared(m_conn.get(), name.constData(), 0, nullptr, nullptr, nullptr, 0); }},
                context);
            r = std::move(answers[0]);
        } else {
            r = request([&] { return PQsendQuery(m_conn.get(), "COMMIT"); }, context);
        }
    } catch (const BrennockError& e) {
        failure = e.description();
    }
    m_inTransaction = false;
    if (PQstatus(m_conn.get()) == CONNECTION_BAD) {
        m_broken = true;
        m_lostByClosing = m_lostReason.isEmpty();
        const QString why = m_lostReason.isEmpty() ? oneLine(PQerrorMessage(m_conn.get()))
                                                   : withStop(m_lostReason);
        throw CommitUnconfirmedError(
            kSource,
            QStringLiteral("The connection to the job database server %1 was lost (%2) before it "
                           "confirmed the changes.")
                .arg(m_path, why));
    }
    if (!failure.isEmpty())
        fail(failure);
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        fail(context + serverProblem(r.get(), m_conn.get()));
    // A transaction that had failed ends in a rollback, which COMMIT reports
    // as done.
    if (std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
        fail(context + QStringLiteral("The server rolled them back after an earlier failure."));
    if (wrote && !announce)
        announceJobChanges();
}

void PgConnection::announceJobChanges() noexcept
{
    // The first save of a session looks the query up; later ones send it
    // with their COMMIT. A job database made before the query was part of
    // the catalogue has none (db upgrade adds it), and nobody hears then.
    try {
        if (!m_notifyLookedUp) {
            m_notifyLookedUp = true;
            m_notify = prepared(QStringLiteral("qryNotifyJobsChanged"));
        }
        if (!m_notify)
            return;
        const QByteArray name = m_notify->statementName;
        request([&] { return PQsendQueryPrepared(m_conn.get(), name.constData(), 0, nullptr, nullptr, nullptr, 0); },
                QString());
    } catch (...) {
        // The jobs are stored: that colleagues do not hear of them at once
        // is no failure of the save. db check finds a broken query.
    }
}

void PgConnection::rollbackTransaction() noexcept
{
    // A large read's own transaction ends with the read.
    if (!m_inTransaction || m_cursorTransaction)
        return;
    m_inTransaction = false;
    m_pendingTriggerCheck.reset();
    if (std::exchange(m_beginPending, false))
        return;  // nothing was sent
    if (m_broken)
        return;
    if (m_pendingFetch)
        m_pendingFetch->collectPending();
    ++m_roundTrips;
    PQclear(PQexec(m_conn.get(), "ROLLBACK"));
    if (PQstatus(m_conn.get()) == CONNECTION_BAD)
        m_broken = true;
}

QStringList PgConnection::execTrusted(const QString& sql)
{
    const QByteArray bytes = sql.toUtf8();
    const auto attempt = [&] {
        ensureConnected();
        return request([&] { return PQsendQuery(m_conn.get(), bytes.constData()); }, QString(), true);
    };
    PgResultHandle r = ClassifySqlStatement(bytes) == SqlStatementKind::Read ? readWithRetry(attempt)
                                                                             : attempt();
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        if (PQstatus(m_conn.get()) == CONNECTION_BAD)
            failConnection(QString());
        fail(serverProblem(r.get(), m_conn.get()));
    }
    QStringList rows;
    if (status == PGRES_TUPLES_OK && PQnfields(r.get()) > 0)
        for (int i = 0; i < PQntuples(r.get()); ++i)
            rows << QString::fromUtf8(PQgetvalue(r.get(), i, 0), PQgetlength(r.get(), i, 0));
    return rows;
}

PgResultHandle PgConnection::execParams(const QString& sql, const QStringList& values,
                                        ExecStatusType expected)
{
    std::vector<QByteArray> bytes;
    std::vector<const char*> pointers;
    bytes.reserve(size_t(values.size()));
    for (const QString& v : values) {
        bytes.push_back(v.toUtf8());
        pointers.push_back(bytes.back().constData());
    }
    const QByteArray text = sql.toUtf8();
    const auto attempt = [&] {
        ensureConnected();
        return checked(request([&] {
                           return PQsendQueryParams(m_conn.get(), text.constData(),
                                                    int(pointers.size()), nullptr, pointers.data(),
                                                    nullptr, nullptr, 0);
                       }, QString()),
                       expected, QString());
    };
    return ClassifySqlStatement(text) == SqlStatementKind::Read ? readWithRetry(attempt) : attempt();
}

QString PgConnection::storedSql(const QString& name)
{
    // Chooses between spellings as prepareNew does, so this is the SQL that would run under the
    // name. A missing query and one without SQL both give a null text.
    const PgResultHandle r = execParams(
        QStringLiteral("SELECT \"Sql\" FROM \"StoredQueries\" WHERE lower(\"Name\") = lower($1) "
                       "ORDER BY \"Name\" = $1 DESC LIMIT 1"),
        {name});
    if (PQntuples(r.get()) == 0 || PQgetisnull(r.get(), 0, 0))
        return QString();
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0));
}

// The triggers on the job tables (the catalogue's own announcement of a
// change aside), their rules (which rewrite a save as surely as a trigger),
// and views in the schema.
std::vector<Connection::SchemaObject> PgConnection::triggersAndViews()
{
    const PgResultHandle r = execParams(
        triggerRowsSql(QStringLiteral("$1"))
            + QStringLiteral(" UNION ALL "
                             "SELECT 'view', c.relname::text, '' FROM pg_class AS c "
                             "JOIN pg_namespace AS n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = $1 AND c.relkind IN ('v', 'm') "
                             "ORDER BY 1, 2"),
        {QString::fromLatin1(ServerJobSchema)});
    std::vector<SchemaObject> objects;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        objects.push_back({QString::fromUtf8(PQgetvalue(r.get(), i, 0)),
                           QString::fromUtf8(PQgetvalue(r.get(), i, 1)),
                           QString::fromUtf8(PQgetvalue(r.get(), i, 2))});
    return objects;
}

const EngineMetadata& PgConnection::engine() const
{
    return PostgresEngine();
}
