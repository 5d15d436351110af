#pragma once

#include "error.h"
#include "layout_steps.h"
#include "pg_handle.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// Server tests run inside a throw-away cluster made by `pg_virtualenv -t`
// (tests/db/with_server.sh), which sets PGHOST, PGPORT, PGUSER, PGPASSWORD
// and PGDATABASE. They talk to nothing else: without that cluster they fail.
bool InsideThrowAwayServer();

// The description of the failure that `f` throws; a test failure when it
// throws none.
template <typename F>
QString FailureOf(F&& f)
{
    try {
        f();
    } catch (const BrennockError& e) {
        return e.description();
    }
    ADD_FAILURE() << "no failure";
    return QString();
}

// A plain libpq connection as the cluster's superuser: the administrator, or
// another program, as far as the program under test can tell.
class ServerAdmin {
public:
    // To the database `database` (the cluster's default when empty).
    explicit ServerAdmin(const QString& database = QString());
    // Runs SQL; fails the test on an error.
    void exec(const QString& sql);
    // Runs SQL and gives the server's error message ("" when it worked).
    QString execError(const QString& sql);
    // First column of the first row as text ("" when none, "NULL" for Null).
    QString scalar(const QString& sql);
    // First column of every row.
    QStringList column(const QString& sql);
    PGconn* handle() const { return m_conn.get(); }

private:
    PgConnHandle m_conn;
};

// Stops, starts or restarts the test cluster ("stop", "start", "restart"),
// as its administrator would; "start" and "restart" wait until it takes
// connections again.
void ControlTestServer(const char* action);

// A URI naming `database` on the test cluster; host, port, user and password
// come from libpq's environment variables.
QString ServerUri(const QString& database, const QString& user = QString(),
                  const QString& password = QString());

// A fresh, empty database of its own for each test, dropped afterwards.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The fresh database with a job database made in it.
    void createJobDatabase();

    QString database;  // its name
    QString uri;       // ServerUri(database)
};

// The roles of a team, as the administrator's guide (docs/team-database.md)
// sets them up: a role that owns the schema and that nobody logs in as, an
// owner who keeps the job database (deletes jobs, keeps the catalogue, makes
// the backups) without owning its tables, and analysts who may read and add
// jobs. Made in the cluster (roles belong to the cluster, not to one
// database) by the first test that asks; `database` is the one the owner
// creates the job database in and the analysts may reach.
struct TeamRoles {
    static constexpr char Schema[] = "brennock_schema";
    static constexpr char Owner[] = "brennock_owner";
    static constexpr char Analysts[] = "brennock_analysts";
    static constexpr char Ann[] = "ann";
    static constexpr char Ben[] = "ben";
    static QString password(const char* role) { return QStringLiteral("pw-") + QLatin1String(role); }
    // Creates the roles once, gives `database` to the owner, creates the job
    // database (of `layout`) as the owner, hands everything in it to the
    // schema's role and grants the owner and the analysts their rights, as
    // the guide does.
    static void setUp(const QString& database, int layout = NewestLayout);
};
