// A team database over a network that misbehaves: sessions the server ends,
// links that go silent, waits the user cancels, keepalives, the count of
// round trips, and the notice of a colleague's save. The link is a relay on
// the loopback (bench/tcp_relay.h) that can be silenced or cut, and that
// counts round trips independently of the connection's own count.

#include "job_saved_elsewhere.h"
#include "pg_test_support.h"
#include "qstring_print.h"

#include "error.h"
#include "job_identity.h"
#include "ole_date.h"
#include "pg_catalogue.h"
#include "pg_connection.h"
#include "stored_query.h"
#include "tcp_relay.h"

#include <QDate>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

int jobCount(Connection& c)
{
    RecordSet rows = c.QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
    int n = 0;
    for (; !rows.Eof(); rows.MoveNext())
        ++n;
    return n;
}

int socketOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof value;
    EXPECT_EQ(getsockopt(fd, level, name, &value, &size), 0);
    return value;
}

// Ends the program's session on the server after `afterMs`, from another
// connection, as an administrator (or a restart) would.
std::thread terminateLater(const QString& database, int serverProcess, int afterMs)
{
    return std::thread([database, serverProcess, afterMs] {
        QThread::msleep(afterMs);
        ServerAdmin(database).exec(
            QStringLiteral("SELECT pg_terminate_backend(%1)").arg(serverProcess));
    });
}

// Answers the progress display as a user would: Cancel after `cancelAfter`
// looks at a wait; records what it was shown.
class RecordingProgress : public QueryProgress {
public:
    explicit RecordingProgress(int cancelAfter = 1 << 30) : m_cancelAfter(cancelAfter) {}
    bool queryRunning(const QString& name, int, int) override
    {
        runs << name;
        return ++m_calls < m_cancelAfter;
    }
    bool waiting(const QString& what, int, int) override
    {
        waits << what;
        return ++m_calls < m_cancelAfter;
    }
    void queryEnded() override { ++ended; }

    QStringList runs, waits;
    int ended = 0;

private:
    int m_cancelAfter;
    int m_calls = 0;
};

// The test cluster as a relay on the loopback sees it.
std::unique_ptr<TcpRelay> relayToServer()
{
    return std::make_unique<TcpRelay>(qEnvironmentVariable("PGHOST").toStdString(),
                                      qEnvironmentVariable("PGPORT").toInt());
}

class NetworkTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        createJobDatabase();
        relay = relayToServer();
        relayed = QString::fromStdString(relay->uri(database.toStdString()));
    }

    std::unique_ptr<TcpRelay> relay;
    QString relayed;  // the job database through the relay
};

}  // namespace

// Every connection sets TCP keepalives and a limit on unacknowledged data,
// on its first socket and on the one it makes after losing a session; what
// the URI sets itself wins.
TEST_F(NetworkTest, KeepalivesAreSetOnEveryConnectionAndTheUrisOwnWin)
{
    const struct {
        const char* options;
        int idle, interval, count, userTimeout;
    } cases[] = {
        {"", PgConnection::KeepaliveIdleSeconds, PgConnection::KeepaliveIntervalSeconds,
         PgConnection::KeepaliveCount, PgConnection::TcpUserTimeoutMs},
        {"?keepalives_idle=7&tcp_user_timeout=12000", 7, PgConnection::KeepaliveIntervalSeconds,
         PgConnection::KeepaliveCount, 12000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        auto connection = PgConnection::open(uri + QLatin1String(c.options));
        for (const char* when : {"first", "made again"}) {
            SCOPED_TRACE(when);
            const int fd = PQsocket(connection->handle());
            EXPECT_EQ(socketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
            EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), c.idle);
            EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), c.interval);
            EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_KEEPCNT), c.count);
            EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), c.userTimeout);
            ServerAdmin(database).exec(QStringLiteral("SELECT pg_terminate_backend(%1)")
                                           .arg(connection->serverProcess()));
            QThread::msleep(100);
            EXPECT_EQ(jobCount(*connection), 0);
        }
    }
    // The connect timeout is the program's unless libpq's variable sets one.
    auto connection = PgConnection::open(uri);
    PgConninfoHandle options(PQconninfo(connection->handle()));
    QString timeout;
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
        if (QByteArray(o->keyword) == "connect_timeout" && o->val)
            timeout = QString::fromUtf8(o->val);
    EXPECT_EQ(timeout, QString::number(PgConnection::ConnectTimeoutSeconds));
}

// A session the server ends between two commands (an administrator, a
// restart of the server) is made again before the next command is sent:
// the command runs, a read and a save alike, and the user hears nothing.
TEST_F(NetworkTest, ASessionEndedBetweenCommandsIsMadeAgainAndTheCommandRuns)
{
    auto c = PgConnection::open(uri);
    SaveJobRecord(*c, QStringLiteral("Before"));
    const struct {
        const char* how;
        std::function<void()> end;
    } ends[] = {
        {"terminated",
         [&] {
             ServerAdmin(database).exec(
                 QStringLiteral("SELECT pg_terminate_backend(%1)").arg(c->serverProcess()));
             QThread::msleep(100);
         }},
        {"the server restarted", [] { ControlTestServer("restart"); }},
    };
    int saved = 1;
    for (const auto& e : ends) {
        SCOPED_TRACE(e.how);
        for (const bool readFirst : {true, false}) {
            const int before = c->serverProcess();
            e.end();
            if (readFirst) {
                EXPECT_EQ(jobCount(*c), saved);
                EXPECT_NE(c->serverProcess(), before);
            }
            EXPECT_NO_THROW(SaveJobRecord(*c, QStringLiteral("After")));
            ++saved;
            EXPECT_EQ(jobCount(*c), saved);
            EXPECT_NE(c->serverProcess(), before);
        }
    }
}

// A session that ends while a request is under way: a read outside a
// transaction is sent once more on a new connection, unasked; a write is
// never sent again, and the failure says that the connection was lost.
TEST_F(NetworkTest, AReadCutOffIsTriedOnceMoreAWriteNever)
{
    ServerAdmin admin(database);
    // Queries slow enough for the session to be ended under them.
    admin.exec(QStringLiteral(
        "UPDATE brennock.\"StoredQueries\" SET \"Sql\" = 'SELECT \"JobTitle\", \"CLI\", "
        "\"AnalysisDate\", \"ID\" FROM \"Jobs\", pg_sleep(0.5)' WHERE \"Name\" = 'qryGetJobs'"));
    admin.exec(QStringLiteral(
        "UPDATE brennock.\"StoredQueries\" SET \"Sql\" = 'INSERT INTO \"Jobs\" (\"JobTitle\", "
        "\"JobDescription\", \"Analyst\", \"AnalysisDate\", \"Department\", \"CLI\", \"JobUUID\") SELECT $1, "
        "$2, $3, $4, $5, $6, $7 FROM pg_sleep(0.5)' WHERE \"Name\" = 'qrySaveJob'"));
    admin.exec(QStringLiteral("INSERT INTO brennock.\"Jobs\" (\"JobTitle\") VALUES ('Stored')"));

    auto c = PgConnection::open(relayed);
    relay->resetCounts();
    const long before = c->roundTrips();
    {
        RecordSet rows = c->QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
        ASSERT_FALSE(rows.Eof());
    }
    const long oneRead = c->roundTrips() - before;
    std::thread end = terminateLater(database, c->serverProcess(), 200);
    EXPECT_EQ(jobCount(*c), 1);
    end.join();
    // Once more than a read: the connection made again, and the query sent
    // on it, and prepared there.
    EXPECT_GT(relay->counts().connections, 0);

    std::thread endWrite = terminateLater(database, c->serverProcess(), 200);
    const QString why = FailureOf([&] { SaveJobRecord(*c, QStringLiteral("Cut off")); });
    endWrite.join();
    EXPECT_TRUE(why.contains(QStringLiteral("was lost"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("The next command connects again"))) << why.toStdString();
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")), QStringLiteral("1"));
    // The next command works.
    EXPECT_EQ(jobCount(*c), 1);
    EXPECT_GE(oneRead, 1);
}

// A wait on the server that is no stored query's own (here the program's
// request held up by a colleague's lock) is shown after half a second and
// may be cancelled: the server stops it, and the session goes on as it was.
// A stored query's run is cancelled the same way (test_jobs_on_engines).
TEST_F(NetworkTest, CancelStopsAWaitAndTheSessionGoesOn)
{
    auto c = PgConnection::open(uri);
    const int session = c->serverProcess();
    ServerAdmin holder(database);
    holder.exec(QStringLiteral("BEGIN; LOCK TABLE brennock.\"Jobs\" IN ACCESS EXCLUSIVE MODE"));
    RecordingProgress progress(3);
    {
        ScopedQueryProgress installed(&progress);
        const QString why =
            FailureOf([&] { c->execTrusted(QStringLiteral("SELECT count(*) FROM \"Jobs\"")); });
        EXPECT_TRUE(why.contains(QStringLiteral("was cancelled"))) << why.toStdString();
    }
    ASSERT_FALSE(progress.waits.isEmpty());
    EXPECT_TRUE(progress.waits[0].contains(QStringLiteral("Waiting for the database server")))
        << progress.waits[0].toStdString();
    EXPECT_GE(progress.ended, 1);
    holder.exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(jobCount(*c), 0);
    EXPECT_EQ(c->serverProcess(), session) << "the same session goes on";
}

// A link that goes silent under a request (a pulled cable, a stalled VPN)
// ends the wait after the silence limit with a message saying what
// happened, and so does Cancel when the server cannot hear it; once the
// link is back the next command connects again and works.
TEST_F(NetworkTest, ASilentLinkEndsTheWaitWithAMessage)
{
    auto c = PgConnection::open(relayed);
    SaveJobRecord(*c, QStringLiteral("Before"));
    c->setLinkSilenceLimit(1500);

    relay->setSilent(true);
    QString why = FailureOf([&] { jobCount(*c); });
    EXPECT_TRUE(why.contains(QStringLiteral("has not answered for 1.5 seconds"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("The next command connects again"))) << why.toStdString();
    relay->setSilent(false);
    EXPECT_EQ(jobCount(*c), 1);

    // Cancel, on a link that carries nothing: the wait ends all the same.
    c->setLinkSilenceLimit(PgConnection::LinkSilenceLimitMs);
    relay->setSilent(true);
    RecordingProgress progress(2);
    {
        ScopedQueryProgress installed(&progress);
        why = FailureOf([&] { SaveJobRecord(*c, QStringLiteral("Never")); });
    }
    EXPECT_TRUE(why.contains(QStringLiteral("did not confirm the stop"))) << why.toStdString();
    relay->setSilent(false);
    relay->dropConnections();  // what the silent link held back goes nowhere
    EXPECT_EQ(jobCount(*c), 1);
}

// The connection's own count of round trips is what the network charges:
// the relay's count of turns agrees with it, for a read, a save (BEGIN goes
// with the first request, the notice of the change with the COMMIT), and
// connecting again.
// Tests of how many round trips an operation takes may rely on either.
TEST_F(NetworkTest, TheConnectionCountsTheRoundTripsTheRelaySees)
{
    auto c = PgConnection::open(relayed);
    // Once per session each query is looked up and prepared, the notice
    // query too.
    SaveJobRecord(*c, QStringLiteral("First"));
    jobCount(*c);
    const struct {
        const char* what;
        std::function<void()> run;
        long expected;  // -1: whatever it takes, as long as both agree
    } steps[] = {
        {"a read of a prepared query", [&] { jobCount(*c); }, 1},
        {"a save of one record (BEGIN with the INSERT, COMMIT with its notice)",
         [&] { SaveJobRecord(*c, QStringLiteral("Second")); }, 2},
        {"connecting again and reading", [&] {
             ServerAdmin(database).exec(
                 QStringLiteral("SELECT pg_terminate_backend(%1)").arg(c->serverProcess()));
             QThread::msleep(100);
             jobCount(*c);
         }, -1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        relay->resetCounts();
        const long before = c->roundTrips();
        s.run();
        const long counted = c->roundTrips() - before;
        if (s.expected >= 0) {
            EXPECT_EQ(counted, s.expected);
        }
        // Connecting is a handshake of several turns that the connection
        // counts as one.
        if (relay->counts().connections == 0) {
            EXPECT_EQ(relay->counts().turns, counted);
        } else {
            EXPECT_GE(relay->counts().turns, counted);
        }
    }
}

// A save or a delete committed through one connection reaches every other
// that listens, in time for a view to follow it; the saver's own and a
// change rolled back reach nobody; a job database without the notice query
// (made before it) saves as before, and so does one whose notice fails.
TEST_F(NetworkTest, ASavedOrDeletedJobIsAnnouncedToTheOtherConnections)
{
    auto listener = PgConnection::open(uri);
    auto saver = PgConnection::open(uri);
    ASSERT_TRUE(listener->watchJobChanges());
    ASSERT_TRUE(saver->watchJobChanges());
    EXPECT_FALSE(listener->jobsChangedElsewhere());

    const auto heard = [&](PgConnection& who) {
        // The notice travels on its own; it is given a moment.
        for (int i = 0; i < 100; ++i) {
            if (who.jobsChangedElsewhere())
                return true;
            QThread::msleep(20);
        }
        return false;
    };
    SaveJobRecord(*saver, QStringLiteral("Saved by a colleague"));
    EXPECT_TRUE(heard(*listener));
    EXPECT_FALSE(saver->jobsChangedElsewhere()) << "its own save is not news to it";
    EXPECT_FALSE(listener->jobsChangedElsewhere()) << "told once";

    {
        QueryDef remove = saver->QueryDefs(QStringLiteral("qryDeleteJob"));
        remove.setInt32(QStringLiteral("JID"), 1);
        Connection::Transaction transaction(*saver);
        remove.Execute();
        transaction.Commit();
    }
    EXPECT_TRUE(heard(*listener));

    {
        Connection::Transaction transaction(*saver);
        QueryDef save = saver->QueryDefs(QStringLiteral("qrySaveJob"));
        for (const char* p : {"JobTitle", "JobDescription", "Analyst", "Department"})
            save.setText(QLatin1String(p), QStringLiteral("Rolled back"));
        save.setDate(QStringLiteral("AnalysisDate"), DateToOle(QDate(2026, 12, 15)));
        save.setCurrency(QStringLiteral("CLI"), Currency::fromCount(1));
        save.setText(QStringLiteral("JobUUID"), NewJobIdentity());
        save.Execute();
    }
    EXPECT_FALSE(heard(*listener));

    ServerAdmin admin(database);
    const struct {
        const char* what;
        QString change;
    } catalogues[] = {
        {"without the notice query",
         QStringLiteral("DELETE FROM brennock.\"StoredQueries\" WHERE \"Name\" = 'qryNotifyJobsChanged'")},
        {"with a notice query that fails",
         QStringLiteral("INSERT INTO brennock.\"StoredQueries\" (\"Name\", \"Sql\") VALUES "
                        "('qryNotifyJobsChanged', 'SELECT FROM pg_notify(NULL, '''')')")},
    };
    int stored = int(admin.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")).toInt());
    for (const auto& c : catalogues) {
        SCOPED_TRACE(c.what);
        admin.exec(c.change);
        auto other = PgConnection::open(uri);
        EXPECT_NO_THROW(SaveJobRecord(*other, QStringLiteral("Saved quietly")));
        EXPECT_NO_THROW(SaveJobRecord(*other, QStringLiteral("Saved quietly again")));
        stored += 2;
        EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")),
                  QString::number(stored));
        EXPECT_FALSE(heard(*listener));
    }
}
