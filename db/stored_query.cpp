/*
 * Runs stored queries on a job database and reads their records through checked conversions. A
 * Connection hands out a QueryDef by name; once its parameters are bound, Execute runs it, or an
 * open call moves its statement into a RecordSet that fetches record by record. Both register the
 * run with beginRun and endRun, and from the times kept there keepRunning decides whether a run
 * has passed its limit or was cancelled. Transactions share a depth count and a flag on the
 * connection, so that nested ones join the outermost.
 */
#include "stored_query.h"

#include "engine.h"
#include "engine_metadata.h"
#include "error.h"
#include "layout_steps.h"
#include "number_text.h"
#include "ole_date.h"
#include "round_half_even.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cmath>

using ColumnKind = FieldKind;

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

// Gives the position of `name`, or -1. An exact match anywhere in the list wins over an earlier
// one that differs in letter case, because the first loop runs to its end before the second
// begins.
int findName(const std::vector<QString>& names, const QString& name)
{
    // The program asks in the catalogue's own spelling: that is a plain
    // comparison, far quicker than one that folds letter case.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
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

// One display for all connections; null means that no progress is shown and no run can be
// cancelled through it. It is not deleted here, so whoever sets it must take it out again before
// it goes away.
QueryProgress* gQueryProgress = nullptr;

}  // namespace

// The display set before is returned so that the caller can put it back afterwards.
QueryProgress* SetQueryProgress(QueryProgress* progress)
{
    QueryProgress* previous = gQueryProgress;
    gQueryProgress = progress;
    return previous;
}

QString OleDateToIso(double oleDate)
{
    // Before 30 December 1899 the whole part counts days backwards while the fraction still runs
    // forwards, so -657434.75 is 1 January 100 at 18:00. The first day therefore reaches down to
    // just above -657435, which is why the bound is one day lower. The negated test also refuses a
    // NaN.
    if (!(oleDate > kFirstOleDay - 1 && oleDate < kLastOleDay + 1))
        fail(QStringLiteral("The date %1 lies outside the years 100 to 9999 and cannot be stored.")
                 .arg(DoubleToText(oleDate)),
             ErrorNumber::Overflow);
    QString text = OleToDate(oleDate).toString(Qt::ISODate);
    if (OleHasTime(oleDate)) {
        const QTime time = OleTimeOfDay(oleDate);
        // Milliseconds are written only when there are some: half past two gives T14:30:00, a
        // quarter of a second later T14:30:00.250. A date at midnight has no time part at all.
        text += QLatin1Char('T')
                + time.toString(time.msec() != 0 ? QStringLiteral("HH:mm:ss.zzz")
                                                 : QStringLiteral("HH:mm:ss"));
    }
    return text;
}

// Reads what OleDateToIso writes, and also a space in place of the T. `oleDate` is set only when
// true is returned, so callers may try this first and then read the text in another way.
bool IsoToOleDate(const QString& text, double& oleDate)
{
    if (text.size() < 10)
        return false;
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return false;
    QTime time(0, 0);
    // The date takes the first ten characters, the separator is the eleventh and the time is the
    // rest. A text that stops after the separator, such as 2026-12-15T, has no valid time and is
    // refused.
    if (text.size() > 10) {
        if (text[10] != QLatin1Char('T') && text[10] != QLatin1Char(' '))
            return false;
        time = QTime::fromString(text.mid(11), Qt::ISODateWithMs);
        if (!time.isValid())
            return false;
    }
    oleDate = DateAndTimeToOle(date, time);
    return true;
}

// ---------------------------------------------------------------- Connection

std::shared_ptr<Connection> Connection::open(const QString& name, Mode mode,
                                             PasswordSource* passwords)
{
    return EngineFor(name).open(name, mode, passwords);
}

bool Connection::isServer() const
{
    return !engine().isFile();
}

Connection::~Connection() = default;

// Takes down a display that keepWaiting put up while no run was open; otherwise endRun does so
// when the last run ends.
void Connection::endProgress()
{
    if (m_progressShown && gQueryProgress)
        gQueryProgress->queryEnded();
    m_progressShown = false;
}

// Reads the layout number again. A newer layout makes the connection read-only through
// m_readOnlyReason, which the Transaction constructor checks. A reason that is already there is
// kept, and the layout number is taken over in either case.
void Connection::refreshLayout()
{
    const int layout = storedLayout();
    if (layout > NewestLayout && m_readOnlyReason.isEmpty())
        m_readOnlyReason = QStringLiteral("This job database was brought to a newer layout (%1) by "
                                          "a newer version of Brennock II while it was open (this "
                                          "version knows layout %2). Nothing more can be saved "
                                          "into it.")
                               .arg(layout)
                               .arg(NewestLayout);
    m_layout = layout;
}

QueryDef Connection::QueryDefs(const QString& name)
{
    // The progress display runs the event loop; nothing it leads to may
    // start another query on this connection meanwhile.
    if (m_inProgress)
        fail(QStringLiteral("The stored query %1 cannot run while another one is still running.")
                 .arg(name));
    std::unique_ptr<EngineStatement> statement = prepareStatement(name);
    if (!statement)
        fail(QStringLiteral("The job database has no stored query %1.").arg(name));
    return QueryDef(shared_from_this(), std::move(statement));
}

// Like QueryDefs, but a name that the database does not have gives nullopt instead of an error. A
// call made from within the progress display still throws.
std::optional<QueryDef> Connection::findQuery(const QString& name)
{
    if (m_inProgress)
        fail(QStringLiteral("The stored query %1 cannot run while another one is still running.")
                 .arg(name));
    std::unique_ptr<EngineStatement> statement = prepareStatement(name);
    if (!statement)
        return std::nullopt;
    return QueryDef(shared_from_this(), std::move(statement));
}

void Connection::CatalogueTexts::add(const QString& name, const QString& sql)
{
    m_entries.emplace_back(name, sql);
}

// An exact match returns at once. The first entry that differs only in letter case is remembered
// and used if the whole list holds no exact one. An empty text means that the name was not found.
QString Connection::CatalogueTexts::storedSql(const QString& name) const
{
    const std::pair<QString, QString>* found = nullptr;
    for (const auto& entry : m_entries) {
        if (entry.first == name)
            return entry.second;
        if (!found && entry.first.compare(name, Qt::CaseInsensitive) == 0)
            found = &entry;
    }
    return found ? found->second : QString();
}

Connection::CatalogueTexts Connection::catalogueTexts()
{
    CatalogueTexts texts;
    for (const QString& name : QueryNames())
        texts.add(name, storedSql(name));
    return texts;
}

// Relies on storedSql giving an empty text for a name it does not know.
bool Connection::hasQuery(const QString& name)
{
    return !storedSql(name).isEmpty();
}

// ------------------------------------------------------------ bounded runs

namespace {
// Shared by all connections, and atomic so that it can be set and read from different threads.
std::atomic<Connection::RecordWalkTime> gRecordWalkTime{Connection::RecordWalkTime::QueryOnly};
}

void Connection::setRecordWalkTime(RecordWalkTime rule)
{
    gRecordWalkTime = rule;
}

Connection::RecordWalkTime Connection::recordWalkTime()
{
    return gRecordWalkTime;
}

// Called once a record has been handed over: from here on the time belongs to the reader. Under
// any other rule than QueryOnly nothing is paused, and the reader's time counts against the limit.
void Connection::pauseRun(uint64_t id)
{
    if (gRecordWalkTime != RecordWalkTime::QueryOnly)
        return;
    for (Run& r : m_runs) {
        if (r.id == id) {
            r.pausedAt = std::chrono::steady_clock::now();
            // Runs that end during the pause still add to `nested`. The value from before is kept
            // so that resumeRun can replace those additions with the length of the whole pause.
            r.nestedAtPause = r.nested;
        }
    }
}

// Takes the pause out of the run's own time. Example: a query works for 2 s, then its reader holds
// the record for 10 s, of which another query takes 3 s. endRun has put 3 s into `nested`; here it
// becomes 0 + 10 s, so 12 - 10 = 2 s still count. The rule is not asked again, so a run paused
// before the rule changed is resumed all the same.
void Connection::resumeRun(uint64_t id)
{
    const auto now = std::chrono::steady_clock::now();
    for (Run& r : m_runs) {
        if (r.id == id && r.pausedAt) {
            // The whole pause is the reader's, the runs it began in it included.
            r.nested = r.nestedAtPause + (now - *r.pausedAt);
            r.pausedAt.reset();
            r.recordAskedAt = now;
            r.nestedAtAsk = r.nested;
        }
    }
}

// Registers a run and gives the ID by which the other calls find it. The caller must pass that ID
// to endRun, or the connection goes on as if the query were still running.
uint64_t Connection::beginRun(const QString& name, bool perRecord)
{
    // The progress display runs the event loop; nothing it leads to may
    // start another query on this connection meanwhile.
    if (m_inProgress)
        fail(QStringLiteral("The stored query %1 cannot run while another one is still running.")
                 .arg(name));
    const auto now = std::chrono::steady_clock::now();
    // The first of a group of nested runs clears an old stop and starts the interval between
    // progress reports. An inner run must not do this, or it would wipe out a stop meant for the
    // runs around it.
    if (m_runs.empty()) {
        m_stop.clear();
        m_lastProgress = now;
    }
    // The parent is the run begun last among those still open, with 0 for none. Its own time is
    // later reduced by the time this run takes.
    Run run{m_nextRunId, m_runs.empty() ? 0 : m_runs.back().id, name, now, {}, std::nullopt, {}, false, now, {}};
    // With perRecord set, the limit applies to the wait for each record and not to the run as a
    // whole. That needs the pauses between records, which are kept only under QueryOnly.
    run.perRecord = perRecord && gRecordWalkTime == RecordWalkTime::QueryOnly;
    m_runs.push_back(run);
    return m_nextRunId++;
}

// Finds the run by its ID and not by its place, since record sets may be closed in another order
// than they were opened. An ID that is no longer listed removes nothing.
void Connection::endRun(uint64_t id)
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
        if (it->id != id)
            continue;
        // Copied first, because erasing the entry invalidates the iterator, and the start and
        // parent are needed after it.
        const Run ended = *it;
        m_runs.erase(it);
        // The whole length of the ended run goes to its parent, including whatever ran inside it,
        // so runs further out need no addition of their own: their open child already covers it.
        for (Run& r : m_runs)
            if (r.id == ended.parent)
                r.nested += now - ended.start;
        break;
    }
    if (m_runs.empty()) {
        // A stop ends with the runs it stopped: the next command starts
        // afresh, whatever stopped the last one.
        m_stop.clear();
        if (m_progressShown) {
            m_progressShown = false;
            if (gQueryProgress)
                gQueryProgress->queryEnded();
        }
    }
}

// Answers whether the current work may go on; step asks it before it fetches each record. After a
// false answer the reason stays in m_stop, and further calls also answer false until the last open
// run has ended.
bool Connection::keepRunning()
{
    // The program's own requests between stored queries are never stopped.
    if (m_runs.empty())
        return true;
    if (!m_stop.isEmpty())
        return false;
    // The display is being served further up the call stack. Another report from here would enter
    // it a second time, so the check waits until it returns.
    if (m_inProgress)
        return true;
    const auto now = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(m_timeLimitMs);
    // The innermost run is looked at first, so the message names the query that actually used up
    // the time and not one that was waiting for it.
    for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it) {
        // A run handed to its reader stands still at the moment it was.
        if (it->pausedAt)
            continue;
        // A perRecord run is measured from the moment its current record was asked for, any other
        // from its start. Both leave out the inner runs that have already ended.
        auto own = it->perRecord ? now - it->recordAskedAt - (it->nested - it->nestedAtAsk)
                                 : now - it->start - it->nested;
        // Inner runs that are still open are not in `nested` yet, so their time so far is taken
        // off here. Example: a run began 40 s ago, one inner run of 5 s has ended and another has
        // been open for 30 s: 40 - 5 - 30 leaves 5 s of its own.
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
    // Shown once the user has waited half a second, for as long as the run
    // lasts (the reader's work on its records included), with the time that
    // counts against the limit.
    const Run& outer = m_runs.front();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - outer.start).count();
    // Two conditions hold the display back: the outermost run must have lasted longer than
    // ProgressAfterMs, and the last report must be at least ProgressIntervalMs old.
    if (gQueryProgress && elapsed > ProgressAfterMs
        && now - m_lastProgress >= std::chrono::milliseconds(ProgressIntervalMs)) {
        // For a paused run the clock is read at the moment of the pause, so the figure shown
        // stands still while the reader works.
        auto counted = outer.pausedAt ? *outer.pausedAt - outer.start - outer.nestedAtPause
                                      : now - outer.start - outer.nested;
        for (const Run& inner : m_runs)
            if (inner.parent == outer.id && !outer.pausedAt)
                counted -= now - inner.start;
        // The figure adds up the whole run, while a perRecord run is limited for each record, so a
        // long listing may rightly pass the limit in total. The clamp keeps the display between 0
        // and the limit.
        const int countedMs = int(std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(counted).count(), 0, m_timeLimitMs));
        m_lastProgress = now;
        m_progressShown = true;
        // While this flag is set, QueryDefs, findQuery and beginRun refuse to work on this
        // connection. It has to be cleared on every way out of the call, which the catch below
        // ensures; `go` then keeps its true and the query continues.
        m_inProgress = true;
        bool go = true;
        try {
            go = gQueryProgress->queryRunning(outer.name, countedMs, m_timeLimitMs);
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

// Reports a wait that is not a query run. The limit is only shown here: false means that the user
// gave up, and ending the wait after limitMs is left to the caller. Without a display, or from
// inside one, the answer is true.
bool Connection::keepWaiting(const QString& what, std::chrono::steady_clock::time_point since,
                             int limitMs)
{
    if (m_inProgress || !gQueryProgress)
        return true;
    const auto now = std::chrono::steady_clock::now();
    const long long waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
    // The first report depends on the time waited alone. The interval counts only once a display
    // is up, because m_lastProgress may still date from an earlier run.
    if (waited <= ProgressAfterMs
        || (m_progressShown && now - m_lastProgress < std::chrono::milliseconds(ProgressIntervalMs)))
        return true;
    m_lastProgress = now;
    m_progressShown = true;
    m_inProgress = true;
    bool go = true;
    try {
        go = gQueryProgress->waiting(what, int(std::min<long long>(waited, limitMs)), limitMs);
    } catch (...) {
        // A display that fails must not stop the wait.
    }
    m_inProgress = false;
    return go;
}

// -------------------------------------------------------------- Transaction

Connection::Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    // Refused before anything is changed, so a connection that became read-only starts no
    // transaction and its depth stays as it was.
    if (!m_connection.m_readOnlyReason.isEmpty())
        fail(m_connection.m_readOnlyReason);
    // A transaction opened inside another joins it: the engine sees one beginTransaction, made by
    // the outermost. The depth is raised only after that call, so a begin that throws leaves the
    // count right.
    m_nested = m_connection.m_transactionDepth > 0;
    if (!m_nested) {
        m_connection.beginTransaction();
        m_connection.m_innerRolledBack = false;
    }
    ++m_connection.m_transactionDepth;
    m_open = true;
}

// Without a Commit the changes are undone. A nested transaction cannot undo its part alone, so it
// sets a flag that makes the outermost Commit fail, and the rollback then covers everything.
Connection::Transaction::~Transaction()
{
    if (!m_open)
        return;
    --m_connection.m_transactionDepth;
    if (m_nested)
        m_connection.m_innerRolledBack = true;
    else
        m_connection.rollbackTransaction();
}

void Connection::Transaction::Commit()
{
    // An inner Commit stores nothing yet; its changes last only if the outermost transaction
    // commits too.
    if (m_nested) {
        --m_connection.m_transactionDepth;
        m_open = false;
        return;
    }
    // Thrown while m_open is still true, so the destructor rolls the whole transaction back.
    if (m_connection.m_innerRolledBack)
        fail(QStringLiteral("A part of the changes failed, so none of them was kept."));
    // A commit that fails leaves the transaction to be rolled back.
    m_connection.commitTransaction();
    --m_connection.m_transactionDepth;
    m_open = false;
}

// ------------------------------------------------------------------ QueryDef

QueryDef::QueryDef(std::shared_ptr<Connection> connection,
                   std::unique_ptr<EngineStatement> statement)
    : m_connection(std::move(connection)), m_statement(std::move(statement)),
      m_shape(m_statement->shape())
{
    // One flag for each parameter, in the order of the shape; requireAllBound reads them before a
    // run.
    m_bound.assign(m_shape->parameters.size(), false);
}

QueryDef::QueryDef(QueryDef&&) noexcept = default;
QueryDef& QueryDef::operator=(QueryDef&&) noexcept = default;
QueryDef::~QueryDef() = default;

const QString& QueryDef::Name() const
{
    return m_shape->name;
}

QStringList QueryDef::Parameters() const
{
    return QStringList(m_shape->parameters.begin(), m_shape->parameters.end());
}

bool QueryDef::takesParameter(const QString& parameter) const
{
    return findName(m_shape->parameters, parameter) >= 0;
}

QStringList QueryDef::Fields() const
{
    return QStringList(m_shape->columns.begin(), m_shape->columns.end());
}

// A field that the query does not give counts as Plain instead of raising an error; use Fields to
// learn whether it exists.
FieldKind QueryDef::fieldKind(const QString& field) const
{
    const int i = findName(m_shape->columns, field);
    return i < 0 ? FieldKind::Plain : m_shape->kinds[i];
}

bool QueryDef::changesDatabase() const
{
    return !m_shape->readOnly;
}

// Asks the connection for the query by name and takes the statement out of the temporary QueryDef.
// The new statement has no values, so the flags start at false and each parameter must be given
// again.
void QueryDef::prepareAgain()
{
    // The last run went to a record set: take the query up again.
    m_statement = m_connection->QueryDefs(m_shape->name).m_statement;
    m_shape = m_statement->shape();
    m_bound.assign(m_shape->parameters.size(), false);
}

// Finds the parameter and marks it as bound before the engine has taken the value. A setter whose
// value can be refused must therefore clear the mark again, as setText and setBlob do.
int QueryDef::bindIndex(const QString& parameter)
{
    if (!m_statement)
        prepareAgain();
    const int i = findName(m_shape->parameters, parameter);
    if (i < 0)
        fail(QStringLiteral("The stored query %1 has no parameter %2.")
                 .arg(m_shape->name, parameter));
    m_bound[i] = true;
    return i;
}

void QueryDef::setText(const QString& parameter, const QString& value)
{
    const int i = bindIndex(parameter);
    // The limit is on bytes in UTF-8 and not on characters: an accented letter such as é takes
    // two. That is why the message measures the converted text.
    if (!m_statement->bindText(i, value)) {
        m_bound[i] = false;
        fail(QStringLiteral("The text for the parameter %1 of the stored query %2 is %3 bytes "
                            "long (in UTF-8, as it is stored), more than the %4 bytes a value may "
                            "have. Shorten it.")
                 .arg(parameter, m_shape->name)
                 .arg(value.toUtf8().size())
                 .arg(Connection::MaxValueBytes));
    }
}

void QueryDef::setInt16(const QString& parameter, int16_t value)
{
    m_statement->bindInteger(bindIndex(parameter), value);
}

void QueryDef::setInt32(const QString& parameter, int32_t value)
{
    m_statement->bindInteger(bindIndex(parameter), value);
}

void QueryDef::setSingle(const QString& parameter, float value)
{
    // A NaN would be stored as Null, which no reader could convert back.
    if (std::isnan(value))
        fail(QStringLiteral("The value for the parameter %1 of the stored query %2 is not a "
                            "number.")
                 .arg(parameter, m_shape->name));
    m_statement->bindSingle(bindIndex(parameter), value);
}

void QueryDef::setCurrency(const QString& parameter, Currency value)
{
    // Stored as the whole count of the smallest Currency units, so no fraction is lost; numberAt
    // and asCurrency scale it back for a Currency column.
    m_statement->bindInteger(bindIndex(parameter), value.count());
}

void QueryDef::setBoolean(const QString& parameter, bool value)
{
    // True is stored as -1. asBoolean takes any number other than 0 as true, so a stored 1 reads
    // the same.
    m_statement->bindInteger(bindIndex(parameter), value ? -1 : 0);
}

void QueryDef::setDate(const QString& parameter, double oleDate)
{
    // Converted before the parameter is touched, so a date out of range throws and leaves the
    // earlier binding as it was.
    const QString iso = OleDateToIso(oleDate);
    setText(parameter, iso);
}

void QueryDef::setBlob(const QString& parameter, const QByteArray& value)
{
    const int i = bindIndex(parameter);
    if (!m_statement->bindBlob(i, value)) {
        m_bound[i] = false;
        fail(QStringLiteral("The data for the parameter %1 of the stored query %2 is %3 bytes long, more "
                            "than the %4 bytes a value may have.")
                 .arg(parameter, m_shape->name)
                 .arg(value.size())
                 .arg(Connection::MaxValueBytes));
    }
}

// Null counts as a given value: a parameter that is meant to be empty must be set with this, as
// leaving it out makes the run fail.
void QueryDef::setNull(const QString& parameter)
{
    m_statement->bindNull(bindIndex(parameter));
}

void QueryDef::requireAllBound() const
{
    for (size_t i = 0; i < m_bound.size(); ++i)
        if (!m_bound[i])
            fail(QStringLiteral("The stored query %1 was run without a value for its parameter "
                                "%2.")
                     .arg(m_shape->name, m_shape->parameters[i]));
}

void QueryDef::Execute()
{
    if (!m_statement)
        prepareAgain();
    requireAllBound();
    if (!m_shape->columns.empty())
        ::fail(QStringLiteral("The stored query %1 gives records; it cannot be run as an action "
                              "query.")
                   .arg(m_shape->name));
    // Ends the run on every way out, also when execute throws. An entry left behind would keep its
    // stop and its time on the connection.
    struct RunScope {
        Connection& c;
        uint64_t id;
        ~RunScope() { c.endRun(id); }
    } run{*m_connection, m_connection->beginRun(m_shape->name)};
    m_statement->execute();
}

RecordSet QueryDef::OpenRecordset()
{
    return open(false);
}

// For results too long to fetch at once. Reading in batches also makes the run a perRecord one, so
// under QueryOnly the time limit applies to each record and not to the whole listing.
RecordSet QueryDef::OpenLargeRecordset()
{
    return open(true);
}

// For a query that both changes the database and gives records. One that changes nothing is
// refused.
RecordSet QueryDef::ExecuteForRecords()
{
    return open(false, true);
}

RecordSet QueryDef::open(bool inBatches, bool writes)
{
    if (!m_statement)
        prepareAgain();
    requireAllBound();
    // Both checks come before the statement is moved, so after a refusal the QueryDef still has
    // its statement and its bound values.
    if (!m_shape->readOnly && !writes)
        ::fail(QStringLiteral("The stored query %1 changes the database; it cannot be opened as a "
                              "record set.")
                   .arg(m_shape->name));
    if (m_shape->readOnly && writes)
        ::fail(QStringLiteral("The stored query %1 stores nothing; it was meant to store records.")
                   .arg(m_shape->name));
    // The statement now goes to the record set and takes the values with it, so they no longer
    // count as bound. The shape is shared, which keeps Name, Parameters and Fields usable
    // afterwards.
    m_bound.assign(m_bound.size(), false);
    return RecordSet(m_connection, std::move(m_statement), m_shape, inBatches);
}

// ----------------------------------------------------------------- RecordSet

RecordSet::RecordSet(std::shared_ptr<Connection> connection,
                     std::unique_ptr<EngineStatement> statement,
                     std::shared_ptr<const StatementShape> shape, bool inBatches)
    : m_connection(std::move(connection)), m_shape(std::move(shape))
{
    // The statement goes back to its connection if beginning the run fails.
    m_run = m_connection->beginRun(m_shape->name, inBatches);
    try {
        m_rows = inBatches ? statement->openInBatches() : statement->open();
    } catch (...) {
        // A constructor that throws is not followed by its destructor, so the run has to be ended
        // here.
        letGo();
        throw;
    }
    // Fetches the first record, so a new record set stands on it, or at its end if there is none.
    // If this throws, step has already ended the run.
    step();
}

RecordSet::RecordSet(RecordSet&& other) noexcept
    : m_connection(std::move(other.m_connection)),
      m_rows(std::move(other.m_rows)),
      m_shape(std::move(other.m_shape)),
      m_eof(other.m_eof),
      m_detached(other.m_detached),
      m_run(other.m_run)
{
    // The run now belongs to the new object. With its ID at 0, the emptied one does not end it
    // when it is destroyed.
    other.m_eof = true;
    other.m_run = 0;
}

RecordSet& RecordSet::operator=(RecordSet&& other) noexcept
{
    if (this != &other) {
        letGo();
        m_connection = std::move(other.m_connection);
        m_rows = std::move(other.m_rows);
        m_shape = std::move(other.m_shape);
        m_eof = other.m_eof;
        m_detached = other.m_detached;
        m_run = other.m_run;
        other.m_eof = true;
        other.m_run = 0;
    }
    return *this;
}

RecordSet::~RecordSet()
{
    letGo();
}

// Ends the run and gives up the rows, except for a detached record, which stays readable. It may
// be called repeatedly: once m_run is 0, the connection is no longer touched, which matters after
// Detach and Close have released it.
void RecordSet::letGo()
{
    if (m_run) {
        m_connection->endRun(m_run);
        m_run = 0;
    }
    if (!m_detached)
        m_rows.reset();
}

void RecordSet::step()
{
    // Time spent between records counts too (unless the program counts only
    // the query's own time): a query that gives records without end is
    // stopped as one that never gives its first.
    m_connection->resumeRun(m_run);
    if (!m_connection->keepRunning()) {
        // Copied before letGo, because ending the last run clears the connection's stop text.
        const QString why = m_connection->stopReason();
        m_eof = true;
        letGo();
        fail(why);
    }
    bool row = false;
    try {
        row = m_rows->next();
    } catch (...) {
        m_eof = true;
        letGo();
        throw;
    }
    m_eof = !row;
    // At the end the run is finished at once and does not wait for the record set to be destroyed.
    // Otherwise the run is paused until the next record is asked for.
    if (!row)
        letGo();
    else
        m_connection->pauseRun(m_run);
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
    // A detached record set holds just the one record it stood on, so moving on drops that record
    // and reaches the end without asking the database.
    if (!m_detached) {
        step();
        return;
    }
    m_rows.reset();
    m_detached = false;
    m_eof = true;
}

// Keeps the current record readable after the query has ended. The run is finished and the
// connection released, so the values can outlive both. At the end of the records nothing is kept.
void RecordSet::Detach()
{
    if (!m_eof && m_rows && !m_detached) {
        m_rows->detach();
        m_detached = true;
    }
    letGo();
    m_connection.reset();
}

void RecordSet::Close()
{
    // The run must end before the connection is released. letGo spares a detached record, so the
    // rows are dropped explicitly afterwards.
    letGo();
    m_rows.reset();
    m_detached = false;
    m_eof = true;
    m_connection.reset();
}

// Always throws, and the conversions below rely on that: a case that ends with this call does not
// run on into the next one. The separate error type lets a caller tell one bad record from a
// failed query.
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

FieldValue RecordSet::valueAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_shape->columns.size()))
        fail(QStringLiteral("The stored query %1 gives no field number %2.")
                 .arg(m_shape->name)
                 .arg(index));
    // Also covers a closed record set, whose rows are gone. A detached one still has its rows and
    // passes.
    if (m_eof || !m_rows)
        fail(QStringLiteral("The stored query %1 has no current record to read the field %2 "
                            "from.")
                 .arg(m_shape->name, m_shape->columns[index]));
    return m_rows->value(index);
}

FieldValue RecordSet::boundedValueAt(int index) const
{
    const FieldValue v = valueAt(index);
    // The reader's last line: one stored value too long to use is a damaged
    // record, whatever the engine let through.
    if ((v.type == FieldValue::Type::Text || v.type == FieldValue::Type::Blob)
        && v.size > Connection::MaxValueBytes)
        fieldFailure(index, QStringLiteral("holds a value of %1 bytes, longer than the %2 bytes a "
                                           "value may have.")
                                .arg(v.size)
                                .arg(Connection::MaxValueBytes));
    return v;
}

QString RecordSet::textAt(int index) const
{
    // Makes no checks of its own, so callers must have passed valueAt or boundedValueAt for the
    // same field first.
    return m_rows->text(index);
}

bool RecordSet::isNull(int index) const
{
    // Uses valueAt without the length check, so a value that is too long answers false here and
    // does not throw.
    return valueAt(index).type == FieldValue::Type::Null;
}

// Any number the field holds, as a double: a Currency column's count scaled,
// a date column's text as an OLE date, other text read as a decimal number.
double RecordSet::numberAt(int index, const char* type) const
{
    const FieldValue v = boundedValueAt(index);
    const ColumnKind kind = m_shape->kinds[index];
    switch (v.type) {
    case FieldValue::Type::Null:
        fieldFailure(index, QStringLiteral("is empty (Null) and cannot be read as %1.")
                                .arg(QLatin1String(type)));
    case FieldValue::Type::Integer:
        // A Currency column holds counts of a ten-thousandth, so 12500 reads as 1.25; in any other
        // column it stays 12500. A Real in a Currency column is scaled in the same way.
        return kind == ColumnKind::Currency ? Currency::fromCount(v.integer).toDouble()
                                            : static_cast<double>(v.integer);
    case FieldValue::Type::Real:
        return kind == ColumnKind::Currency ? v.real / 10000.0
                                            : v.real;
    case FieldValue::Type::Text:
        break;
    default:
        fieldFailure(index, QStringLiteral("holds binary data and cannot be read as %1.")
                                .arg(QLatin1String(type)));
    }
    const QString text = v.text();
    double d = 0;
    // Text in a date column that is not an ISO date is not refused yet: it may still be a number,
    // which is tried next.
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

QByteArray RecordSet::asBlob(int index) const
{
    const FieldValue v = boundedValueAt(index);
    switch (v.type) {
    case FieldValue::Type::Null:
        fieldFailure(index, QStringLiteral("is empty (Null) and cannot be read as binary data."));
    case FieldValue::Type::Blob:
        // Copies the bytes, so the result remains valid after the record set moves on.
        return QByteArray(v.bytes, v.size);
    default:
        fieldFailure(index, QStringLiteral("holds %1, not binary data.")
                                .arg(v.type == FieldValue::Type::Text ? QStringLiteral("text")
                                                                      : QStringLiteral("a number")));
    }
}

// Gives the text a user would read: a Currency count as an amount and an ISO date in the program's
// own date form. Text in a date column that is no ISO date is given as it is stored.
QString RecordSet::asText(int index) const
{
    const FieldValue v = boundedValueAt(index);
    const ColumnKind kind = m_shape->kinds[index];
    switch (v.type) {
    case FieldValue::Type::Null:
        fieldFailure(index, QStringLiteral("is empty (Null) and cannot be read as text."));
    case FieldValue::Type::Blob:
        fieldFailure(index, QStringLiteral("holds binary data and cannot be read as text."));
    case FieldValue::Type::Integer:
        if (kind == ColumnKind::Currency)
            return Currency::fromCount(v.integer).toText();
        break;
    case FieldValue::Type::Text:
        if (kind == ColumnKind::Date) {
            double d = 0;
            if (IsoToOleDate(v.text(), d))
                return OleDateToText(d);
        }
        break;
    default:
        break;
    }
    return textAt(index);
}

int16_t RecordSet::asInt16(int index) const
{
    const FieldValue v = boundedValueAt(index);
    // A whole number in a plain column is checked directly: 40000 is beyond 32767 and fails.
    // Everything else goes through numberAt, which scales Currency and reads text.
    if (v.type == FieldValue::Type::Integer && m_shape->kinds[index] == ColumnKind::Plain) {
        const int64_t n = v.integer;
        if (n < INT16_MIN || n > INT16_MAX)
            rangeFailure(index, QString::number(n), "a 16-bit integer");
        return static_cast<int16_t>(n);
    }
    const double d = numberAt(index, "a 16-bit integer");
    // The 16-bit fields hold whole numbers (a load constant, inches,
    // degrees): a fraction is no value of theirs, and rounding it would pass
    // on a figure that was never entered.
    if (std::isfinite(d) && std::floor(d) != d)
        fieldFailure(index, QStringLiteral("holds %1, which is not a whole number.")
                                .arg(DoubleToText(d)));
    try {
        return DoubleToInteger(d);
    } catch (const BrennockError&) {
        rangeFailure(index, DoubleToText(d), "a 16-bit integer");
    }
}

int32_t RecordSet::asInt32(int index) const
{
    const FieldValue v = boundedValueAt(index);
    double d = 0;
    if (v.type == FieldValue::Type::Integer && m_shape->kinds[index] == ColumnKind::Plain)
        d = static_cast<double>(v.integer);
    else
        d = RoundHalfEven(numberAt(index, "a 32-bit integer"));
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // before the cast. Casting a value out of range would be undefined.
    if (!(d >= INT32_MIN && d <= INT32_MAX))
        rangeFailure(index, DoubleToText(d), "a 32-bit integer");
    return static_cast<int32_t>(d);
}

float RecordSet::asSingle(int index) const
{
    const double d = numberAt(index, "a single-precision number");
    // An infinite or undefined weight or duration means nothing to the
    // equation.
    if (!std::isfinite(d))
        fieldFailure(index, QStringLiteral("holds %1, which is not a finite number.")
                                .arg(q(textAt(index))));
    try {
        return DoubleToSingle(d);
    } catch (const BrennockError&) {
        rangeFailure(index, DoubleToText(d), "a single-precision number");
    }
}

Currency RecordSet::asCurrency(int index) const
{
    const FieldValue v = boundedValueAt(index);
    const ColumnKind kind = m_shape->kinds[index];
    const FieldValue::Type type = v.type;
    if (type == FieldValue::Type::Integer && kind == ColumnKind::Currency)
        return Currency::fromCount(v.integer);
    try {
        if (type == FieldValue::Type::Integer) {
            const int64_t n = v.integer;
            // A whole number outside a Currency column means whole units and must be multiplied by
            // Scale. The bound is tested first, because the product could overflow 64 bits. The
            // empty message is not seen: the handler below replaces it with the range failure.
            constexpr int64_t limit = INT64_MAX / Currency::Scale;
            if (n < -limit || n > limit)
                throw BrennockError(ErrorNumber::Overflow, kSource, QString());
            return Currency::fromCount(n * Currency::Scale);
        }
        // Read straight from the text and not by way of a double, which could not hold every
        // decimal digit of a large amount.
        if (type == FieldValue::Type::Text && kind != ColumnKind::Currency)
            return Currency::fromText(v.text());
        return Currency::fromDouble(numberAt(index, "a Currency value"));
    } catch (const BrennockError& e) {
        // A failure with the Database number already names the field and passes unchanged. A type
        // mismatch is worded anew with the field and its text, and what remains is reported as out
        // of range.
        if (e.number() == ErrorNumber::Database)
            throw;
        if (e.number() == ErrorNumber::TypeMismatch)
            throw DamagedRecordError(ErrorNumber::TypeMismatch, kSource,
                                QStringLiteral("The field %1 of the stored query %2 holds %3, "
                                               "which is not a number and cannot be read as a "
                                               "Currency value.")
                                    .arg(m_shape->columns[index], m_shape->name, q(textAt(index))));
        rangeFailure(index, textAt(index), "a Currency value");
    }
}

bool RecordSet::asBoolean(int index) const
{
    return numberAt(index, "a Boolean") != 0;
}

double RecordSet::asDate(int index) const
{
    const FieldValue v = boundedValueAt(index);
    switch (v.type) {
    case FieldValue::Type::Text: {
        double d = 0;
        const QString text = v.text();
        // Stricter than numberAt: in a date field a text must be an ISO date, and a number written
        // as text is refused.
        if (!IsoToOleDate(text, d))
            fieldFailure(index, QStringLiteral("holds %1, which is not a date (dates are stored "
                                               "as 2026-12-15 or 2026-12-15T14:30:00).")
                                    .arg(q(text)));
        return d;
    }
    case FieldValue::Type::Integer:
    case FieldValue::Type::Real: {
        // A number in a date field is taken as an OLE date itself, when it
        // is one: the calendar goes from the year 100 to 9999.
        const double d = numberAt(index, "a date");
        // The same bounds as in OleDateToIso, so a date that can be stored can also be read:
        // -657434.75 passes, -657435 does not, and neither does a NaN.
        if (!(d > kFirstOleDay - 1 && d < kLastOleDay + 1))
            fieldFailure(index, QStringLiteral("holds %1, which is not a date from the year 100 "
                                               "to 9999.")
                                    .arg(QString::number(d, 'g', 15)));
        return d;
    }
    case FieldValue::Type::Null:
        fieldFailure(index, QStringLiteral("is empty (Null) and cannot be read as a date."));
    default:
        fieldFailure(index, QStringLiteral("holds binary data and cannot be read as a date."));
    }
}
