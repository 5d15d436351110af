/*
 * Serves the job database tests with a tree that records what it is shown, a second SQLite
 * connection to the file under test, and helpers that fill and compare tasks. JobDbTest makes a
 * new file and opens the session on it; RawDb then reads or changes that file from outside. Failed
 * checks are reported through gtest, mostly without ending the calling test. Whoever replaces the
 * file's bytes has to close the session first, as reopenChanged does.
 */
#include "db_test_support.h"

#include "sqlite_connection.h"

#include <QFile>
#include <QLocale>

#include <sqlite3.h>

void RecordingTreeTarget::clearNodes()
{
    nodes.clear();
    m_keys.clear();
    // The count outlives the clearing, so a test can tell a tree that was filled again from one
    // that was never cleared.
    ++clears;
}

void RecordingTreeTarget::addNode(const QString& parentKey, const QString& key,
                                  const QString& text, std::optional<int32_t> tag)
{
    // Both checks come before any change, so a refused node leaves the records as they were. An
    // empty key skips this check and is not remembered: many nodes may go without a key, but none
    // of them can be a parent.
    if (!key.isEmpty() && m_keys.contains(key))
        throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("tree"),
                            QStringLiteral("Key is not unique in collection: ") + key);
    if (!parentKey.isEmpty() && !m_keys.contains(parentKey))
        throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("tree"),
                            QStringLiteral("No parent keyed ") + parentKey);
    // Taken before push_back, the size is the index the new node will get: with two nodes
    // recorded, the next key maps to 2.
    if (!key.isEmpty())
        m_keys.insert(key, int(nodes.size()));
    nodes.push_back({parentKey, key, text, tag});
}

QStringList RecordingTreeTarget::childTexts(const QString& parentKey) const
{
    QStringList texts;
    for (const Node& n : nodes)
        if (n.parentKey == parentKey)
            texts << n.text;
    return texts;
}

RawDb::RawDb(const QString& path)
{
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(m_db, 5000);
}

RawDb::~RawDb()
{
    sqlite3_close_v2(m_db);
}

int RawDb::execRc(const QString& sql)
{
    // Hands the result code over unchecked, so a statement that is meant to be refused does not
    // fail the test.
    return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

void RawDb::exec(const QString& sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << sql.toStdString() << ": " << (message ? message : "");
    sqlite3_free(message);
}

QString RawDb::scalar(const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(m_db);
    QString value;
    // A failed prepare leaves stmt null. Only the first row is fetched, so the finalize below is
    // what ends the read of the file.
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        value = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                    ? QStringLiteral("NULL")
                    : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return value;
}

QString RawDb::dump()
{
    QString out;
    for (const char* table : {"Jobs", "Tasks", "JobTasks", "StoredQueries"}) {
        sqlite3_stmt* stmt = nullptr;
        // ORDER BY 1 fixes the row order, so two dumps of the same contents compare equal as text.
        const QByteArray sql = QByteArray("SELECT * FROM ") + table + " ORDER BY 1";
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
        out += QLatin1String(table) + QLatin1Char('\n');
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)))
                       + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        sqlite3_finalize(stmt);
    }
    return out;
}

sqlite3* fileHandle(const std::shared_ptr<Connection>& connection)
{
    // The cast is unchecked: the connection must be non-null and a SqliteConnection.
    return static_cast<SqliteConnection&>(*connection).handle();
}

bool anyStatementBusy(sqlite3* db)
{
    // A statement counts as busy once it has been stepped and has neither run to its end nor been
    // reset.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (sqlite3_stmt_busy(s))
            return true;
    return false;
}

void JobDbTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    path = file(QStringLiteral("jobs.bjd"));
    CreateJobDatabase(path);
    database = std::make_unique<CDatabase>();
    database->setdbName(path);
}

void JobDbTest::TearDown()
{
    database.reset();
}

void JobDbTest::replaceQuery(const QString& name, const QString& sql)
{
    RawDb raw(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw.handle(), "UPDATE StoredQueries SET Sql = ?1 WHERE Name = ?2", -1,
                       &stmt, nullptr);
    const QByteArray s = sql.toUtf8();
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(stmt, 1, s.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, n.constData(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    // One changed row proves that the name was in the catalogue; an UPDATE that matches nothing
    // also ends with SQLITE_DONE.
    EXPECT_EQ(sqlite3_changes(raw.handle()), 1) << name.toStdString();
}

namespace {

// Puts a file back as it was (contents read by fileBytes).
void setFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

QByteArray JobDbTest::closedFileBytes()
{
    database.reset();
    return fileBytes(path);
}

void JobDbTest::reopenChanged(const QByteArray& bytes, const QString& sql)
{
    // Each step needs the one before: no connection may hold the file while its bytes are
    // replaced, and the temporary RawDb closes at the end of its statement, before the session
    // opens again.
    database.reset();
    setFileBytes(path, bytes);
    RawDb(path).exec(sql);
    database = OpenSession(path);
}

void JobDbTest::withoutJobTree()
{
    RawDb raw(path);
    raw.exec(QStringLiteral("DELETE FROM StoredQueries WHERE Name IN ('qryGetJobTree', 'qryGetLatestJobTree')"));
    EXPECT_EQ(sqlite3_changes(raw.handle()), 2);
}

std::shared_ptr<CTask> sampleTask(const QString& name)
{
    auto t = std::make_shared<CTask>();
    t->setName(name);
    t->setLC(51);
    t->setMaxWgt(30.25f);
    t->setAvgWgt(20.1f);  // not exact in binary: a float that must come back bit for bit
    t->setHorizonOrigin(10);
    t->setHorizonDest(12);
    t->setVertOrigin(30);
    t->setVertDest(50);
    t->setAngleOrigin(45);
    t->setAngleDest(-30);
    t->setFrequency(Currency::fromCount(12345));  // 1.2345 lifts per minute
    t->setDuration(1.5f);
    t->setCoupling(QStringLiteral("Fair"));
    t->setDestControl(true);
    return t;
}

void addTask(CJob& job, const CTask& task)
{
    job.Task() = task;
    job.AddTask();
    // A failed assertion leaves only this helper, so the calling test goes on.
    ASSERT_FALSE(job.bIsError);
    job.Reset();
}

void expectSameTask(const CTask& a, const CTask& b)
{
    // The comparison is exact, floats included: a value rounded on its way through the database
    // shows up here.
    EXPECT_EQ(a.Name(), b.Name());
    EXPECT_EQ(a.LC(), b.LC());
    EXPECT_EQ(a.MaxWgt(), b.MaxWgt());
    EXPECT_EQ(a.AvgWgt(), b.AvgWgt());
    EXPECT_EQ(a.HorizonOrigin(), b.HorizonOrigin());
    EXPECT_EQ(a.HorizonDest(), b.HorizonDest());
    EXPECT_EQ(a.VertOrigin(), b.VertOrigin());
    EXPECT_EQ(a.VertDest(), b.VertDest());
    EXPECT_EQ(a.AngleOrigin(), b.AngleOrigin());
    EXPECT_EQ(a.AngleDest(), b.AngleDest());
    EXPECT_EQ(a.Frequency(), b.Frequency());
    EXPECT_EQ(a.Duration(), b.Duration());
    EXPECT_EQ(a.Coupling(), b.Coupling());
    EXPECT_EQ(a.DestControl(), b.DestControl());
    EXPECT_EQ(a.lengthUnit(), b.lengthUnit());
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
