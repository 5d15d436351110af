/*
 * Drives the throw-away PostgreSQL cluster for the server tests: superuser connections, stopping
 * and starting the server, a database for each test and the roles of a team. ServerTest creates
 * the database in SetUp and drops it in TearDown; createJobDatabase or TeamRoles::setUp fills it
 * through a URI from ServerUri. Host and port come from the cluster's environment variables, so
 * InsideThrowAwayServer must hold first. The roles belong to the whole cluster and outlast the
 * test that made them.
 */
#include "pg_test_support.h"

#include "layout_steps.h"

#include "pg_catalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <atomic>

#include <unistd.h>

bool InsideThrowAwayServer()
{
    return qEnvironmentVariableIsSet("PG_CLUSTER_CONF_ROOT") && qEnvironmentVariableIsSet("PGHOST");
}

ServerAdmin::ServerAdmin(const QString& database)
{
    const QByteArray db = database.toUtf8();
    // libpq skips a parameter whose value is null, so an empty name falls back to PGDATABASE. The
    // values are borrowed pointers, which is why db must live until the connect call returns.
    const char* keys[] = {"dbname", "client_encoding", nullptr};
    const char* values[] = {database.isEmpty() ? nullptr : db.constData(), "UTF8", nullptr};
    m_conn.reset(PQconnectdbParams(keys, values, 0));
    if (PQstatus(m_conn.get()) != CONNECTION_OK)
        ADD_FAILURE() << "cannot reach the test server: " << PQerrorMessage(m_conn.get());
    PQsetNoticeProcessor(m_conn.get(), [](void*, const char*) {}, nullptr);
}

QString ServerAdmin::execError(const QString& sql)
{
    // Several statements in one text run as one transaction unless the text itself begins or ends
    // one, so an error undoes the batch. The result returned is then that of the statement that
    // failed.
    PgResultHandle r(PQexec(m_conn.get(), sql.toUtf8().constData()));
    const ExecStatusType s = PQresultStatus(r.get());
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK)
        return QString();
    return QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
}

void ServerAdmin::exec(const QString& sql)
{
    const QString error = execError(sql);
    EXPECT_TRUE(error.isEmpty()) << sql.toStdString() << ": " << error.toStdString();
}

QStringList ServerAdmin::column(const QString& sql)
{
    PgResultHandle r(PQexec(m_conn.get(), sql.toUtf8().constData()));
    EXPECT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK)
        << sql.toStdString() << ": " << PQresultErrorMessage(r.get());
    QStringList rows;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        rows << (PQgetisnull(r.get(), i, 0) ? QStringLiteral("NULL")
                                            : QString::fromUtf8(PQgetvalue(r.get(), i, 0)));
    return rows;
}

QString ServerAdmin::scalar(const QString& sql)
{
    return column(sql).value(0);
}

void ControlTestServer(const char* action)
{
    // pg_ctl on the cluster's own data folder: pg_ctlcluster goes by the
    // cluster's name, which every throw-away cluster of this machine shares.
    static QString dataFolder, configFile;
    // Asked once and kept, because a stopped server can no longer answer: the first call in a
    // process needs a running server.
    if (dataFolder.isEmpty()) {
        dataFolder = ServerAdmin().scalar(QStringLiteral("SHOW data_directory"));
        configFile = ServerAdmin().scalar(QStringLiteral("SHOW config_file"));
    }
    QStringList command{QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(qEnvironmentVariable("PGVERSION")),
                        QStringLiteral("-D"), dataFolder, QLatin1String(action), QStringLiteral("-w"),
                        QStringLiteral("-t"), QStringLiteral("60")};
    // Fast mode ends the open sessions instead of waiting for the clients, the tests' own among
    // them, to leave.
    if (QByteArray(action) != "start")
        command << QStringLiteral("-m") << QStringLiteral("fast");
    if (QByteArray(action) != "stop") {
        // The server's messages go to the cluster's log, never to the test's
        // own output, which the server would otherwise hold open.
        const QString log = QFileInfo(qEnvironmentVariable("PG_CLUSTER_CONF_ROOT")).absolutePath()
                            + QStringLiteral("/log/postgresql-%1-regress.log").arg(qEnvironmentVariable("PGVERSION"));
        command << QStringLiteral("-l") << log << QStringLiteral("-o")
                << QStringLiteral("-c config_file=%1").arg(configFile);
    }
    // pg_ctl refuses to run as root: as the owner of the data folder then.
    if (geteuid() == 0)
        command = QStringList{QStringLiteral("-u"), QFileInfo(dataFolder).owner(), QStringLiteral("--")} + command;
    const QString program = geteuid() == 0 ? QStringLiteral("runuser") : command.takeFirst();
    const int status = QProcess::execute(program, command);
    ASSERT_EQ(status, 0) << "pg_ctl " << action;
    if (QByteArray(action) == "stop")
        return;
    QElapsedTimer timer;
    timer.start();
    while (QProcess::execute(QStringLiteral("pg_isready"), {QStringLiteral("-q")}) != 0
           && timer.elapsed() < 30000)
        QThread::msleep(100);
}

QString ServerUri(const QString& database, const QString& user, const QString& password)
{
    QString uri = QStringLiteral("postgresql://");
    if (!user.isEmpty()) {
        // Percent-encoding keeps characters with a meaning in a URI from splitting it: a/b becomes
        // a%2Fb. A password without a user is left out, and the database name is put in as it
        // stands.
        uri += QString::fromLatin1(QUrl::toPercentEncoding(user));
        if (!password.isEmpty())
            uri += QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(password));
        uri += QLatin1Char('@');
    }
    // The host and port of the test cluster, written out, so that the URI
    // is complete as a user would type it.
    uri += qEnvironmentVariable("PGHOST") + QLatin1Char(':') + qEnvironmentVariable("PGPORT");
    return uri + QLatin1Char('/') + database;
}

void ServerTest::SetUp()
{
    ASSERT_TRUE(InsideThrowAwayServer());
    static std::atomic<int> counter{0};
    // The process ID keeps test programs that run side by side apart, and the counter does so for
    // the tests of one process: the third test of process 4711 gets t4711_3, a name that needs no
    // quoting.
    database = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1").arg(database));
    uri = ServerUri(database);
}

void ServerTest::TearDown()
{
    // The connection goes to the cluster's default database, since a session cannot drop the one
    // it is in. FORCE ends sessions that a failed test left open.
    ServerAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
}

void ServerTest::createJobDatabase()
{
    CreateServerJobDatabase(uri);
}

void TeamRoles::setUp(const QString& database, int layout)
{
    ServerAdmin admin;
    // The roles are made together, so the owner's presence stands for all of them. The analysts'
    // group has to exist before its members are put into it.
    if (admin.scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = '%1'")
                         .arg(QLatin1String(Owner)))
        == QLatin1String("0")) {
        admin.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(QLatin1String(Schema)));
        admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                       .arg(QLatin1String(Owner), password(Owner)));
        admin.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(QLatin1String(Analysts)));
        for (const char* analyst : {Ann, Ben})
            admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3")
                           .arg(QLatin1String(analyst), password(analyst), QLatin1String(Analysts)));
    }
    // As the guide has the superuser do it: the owner makes the job
    // database in a database of its own.
    admin.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(database, QLatin1String(Owner)));
    // PUBLIC may connect to a new database by default; without this the analysts' access would not
    // depend on the grants below.
    admin.exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(database));
    CreateServerJobDatabase(ServerUri(database, QLatin1String(Owner), password(Owner)), nullptr,
                            layout);

    // Then everything in it goes to the schema's role, and the owner and the
    // analysts get what they may do.
    ServerAdmin jobs(database);
    // REASSIGN OWNED works on the objects of the current database and on shared ones such as the
    // database itself. It therefore has to run on a connection to this database, and afterwards
    // the owner needs the grants below like anyone else.
    jobs.exec(QStringLiteral("REASSIGN OWNED BY brennock_owner TO brennock_schema"));
    // The job tables of its layout, as the guide lists them.
    QStringList tables = {QStringLiteral("Jobs"), QStringLiteral("Tasks"), QStringLiteral("JobTasks")};
    if (layout >= NotesLayout)
        tables << QStringLiteral("JobFindings") << QStringLiteral("TaskNotes") << QStringLiteral("TaskPhotos");
    if (layout >= RevisionsLayout)
        tables << QStringLiteral("JobRevisions");
    QStringList quoted;
    for (const QString& t : tables)
        quoted << QStringLiteral("brennock.\"%1\"").arg(t);
    // Neither the owner nor the analysts may update a job table, and deleting from one is left to
    // the owner.
    jobs.exec(QStringLiteral(
        "GRANT CONNECT ON DATABASE %1 TO brennock_owner, brennock_analysts;"
        "GRANT USAGE ON SCHEMA brennock TO brennock_owner, brennock_analysts;"
        "GRANT SELECT, INSERT, UPDATE, DELETE ON brennock.\"StoredQueries\" TO brennock_owner;"
        "GRANT SELECT, INSERT, DELETE ON %2 TO brennock_owner;"
        "GRANT SELECT ON brennock.\"StoredQueries\" TO brennock_analysts;"
        "GRANT SELECT, INSERT ON %2 TO brennock_analysts;"
        "GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA brennock TO brennock_owner, brennock_analysts;")
                  .arg(database, quoted.join(QStringLiteral(", "))));
}
