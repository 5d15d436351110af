// A job database on a PostgreSQL server: creating it, reaching it, rights,
// and the engine underneath the stored queries.

#include "pg_test_support.h"

#include "error.h"
#include "pg_catalogue.h"
#include "pg_connection.h"
#include "server_name.h"

namespace {

template <typename F>
QString failureOf(F&& f)
{
    try {
        f();
    } catch (const BrennockError& e) {
        return e.description();
    }
    ADD_FAILURE() << "no failure";
    return QString();
}

QString readText(EngineRows& rows, int column)
{
    const FieldValue v = rows.value(column);
    return v.type == FieldValue::Type::Null ? QStringLiteral("NULL") : v.text();
}

}  // namespace

TEST_F(ServerTest, InitMakesTheCatalogueAndRefusesADatabaseThatHoldsAnything)
{
    createJobDatabase();
    ServerAdmin admin(database);
    QStringList names;
    for (const StoredQueryDefinition& d : ServerJobDatabaseCatalogue())
        names << d.name;
    names.sort();
    EXPECT_EQ(admin.column(QStringLiteral("SELECT \"Name\" FROM brennock.\"StoredQueries\" ORDER BY \"Name\" COLLATE \"C\"")), names);
    EXPECT_TRUE(CheckServerJobDatabase(uri).isEmpty()) << CheckServerJobDatabase(uri).join('\n').toStdString();

    EXPECT_TRUE(failureOf([&] { CreateServerJobDatabase(uri); }).contains(QStringLiteral("already holds a job database")));

    // Something else in a database keeps it from being taken over.
    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1_other").arg(database));
    {
        ServerAdmin other(database + QStringLiteral("_other"));
        other.exec(QStringLiteral("CREATE TABLE invoices (id int)"));
    }
    const QString other = ServerUri(database + QStringLiteral("_other"));
    const QString why = failureOf([&] { CreateServerJobDatabase(other); });
    EXPECT_TRUE(why.contains(QStringLiteral("is not empty: it holds the table invoices"))) << why.toStdString();
    EXPECT_EQ(ServerAdmin(database + QStringLiteral("_other"))
                  .scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'brennock'")),
              QStringLiteral("0"));
    ServerAdmin().exec(QStringLiteral("DROP DATABASE %1_other WITH (FORCE)").arg(database));
}

TEST_F(ServerTest, EngineStoresAndReadsBackExactly)
{
    createJobDatabase();
    auto c = PgConnection::open(uri);
    c->beginTransaction();
    auto save = c->prepare(QStringLiteral("QRYSAVEJOB"));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->shape()->name, QStringLiteral("qrySaveJob"));
    EXPECT_FALSE(save->shape()->readOnly);
    save->bindText(0, QStringLiteral("Title ü"));
    save->bindText(1, QStringLiteral("Desc"));
    save->bindText(2, QStringLiteral("Ann"));
    save->bindText(3, QStringLiteral("2026-12-15T14:30:00.123"));
    save->bindText(4, QStringLiteral("Dept"));
    save->bindInteger(5, INT64_MAX);
    save->execute();
    auto rows = c->prepare(QStringLiteral("qryGetJobID"))->open();
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->value(0).type, FieldValue::Type::Integer);
    const int64_t id = rows->value(0).integer;
    c->commitTransaction();

    auto one = c->prepare(QStringLiteral("qryGetJobs"));
    EXPECT_TRUE(one->shape()->readOnly);
    const auto& kinds = one->shape()->kinds;
    ASSERT_EQ(kinds.size(), 4u);
    EXPECT_EQ(kinds[1], FieldKind::Currency);
    EXPECT_EQ(kinds[2], FieldKind::Date);
    EXPECT_EQ(kinds[0], FieldKind::Plain);
    auto jobs = one->open();
    ASSERT_TRUE(jobs->next());
    EXPECT_EQ(readText(*jobs, 0), QStringLiteral("Title ü"));
    EXPECT_EQ(jobs->value(1).integer, INT64_MAX);
    EXPECT_EQ(readText(*jobs, 2), QStringLiteral("2026-12-15 14:30:00.123"));
    EXPECT_EQ(jobs->value(3).integer, id);
    EXPECT_FALSE(jobs->next());

    auto task = c->prepare(QStringLiteral("qrySaveTask"));
    for (int i = 0; i < 14; ++i)
        task->bindInteger(i, 1);
    task->bindText(0, QStringLiteral("T"));
    task->bindText(4, QStringLiteral("Fair"));
    task->bindSingle(3, 20.1f);
    task->bindSingle(11, 1e-30f);
    task->bindNull(6);
    task->execute();
    auto get = c->prepare(QStringLiteral("qryGetAllTasks"))->open();
    ASSERT_TRUE(get->next());
    EXPECT_EQ(get->value(4).real, double(20.1f));
    EXPECT_EQ(get->value(12).real, double(1e-30f));
    EXPECT_EQ(get->value(7).type, FieldValue::Type::Null);
    EXPECT_EQ(c->prepare(QStringLiteral("qryNoSuchQuery")), nullptr);
}

// The two roles of the README: an analyst reads and adds jobs, and can change
// neither the catalogue nor the stored jobs.
TEST_F(ServerTest, AnAnalystAddsJobsButCannotChangeTheCatalogue)
{
    TeamRoles::setUp(database);
    const QString ann = ServerUri(database, QLatin1String(TeamRoles::Ann),
                                  TeamRoles::password(TeamRoles::Ann));
    auto c = PgConnection::open(ann);
    c->beginTransaction();
    auto save = c->prepare(QStringLiteral("qrySaveJob"));
    for (int i = 0; i < 5; ++i)
        save->bindText(i, QStringLiteral("2026-01-02"));
    save->bindInteger(5, 1);
    save->execute();
    auto id = c->prepare(QStringLiteral("qryGetJobID"))->open();
    ASSERT_TRUE(id->next());
    c->commitTransaction();

    ServerAdmin raw;
    PgConnHandle analyst(PQconnectdb(ann.toUtf8().constData()));
    ASSERT_EQ(PQstatus(analyst.get()), CONNECTION_OK);
    for (const char* sql : {
             "UPDATE brennock.\"StoredQueries\" SET \"Sql\" = 'SELECT 1 AS \"ID\"' WHERE \"Name\" = 'qryGetJobID'",
             "INSERT INTO brennock.\"StoredQueries\" VALUES ('qryMine', 'SELECT 1', '{}')",
             "DELETE FROM brennock.\"StoredQueries\"",
             "ALTER TABLE brennock.\"StoredQueries\" ADD COLUMN x int",
             "DROP TABLE brennock.\"StoredQueries\"",
             "DELETE FROM brennock.\"Jobs\"",
             "UPDATE brennock.\"Jobs\" SET \"CLI\" = 0",
             "CREATE TABLE brennock.mine (x int)",
         }) {
        SCOPED_TRACE(sql);
        PgResultHandle r(PQexec(analyst.get(), sql));
        EXPECT_EQ(PQresultStatus(r.get()), PGRES_FATAL_ERROR);
        EXPECT_STREQ(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE), "42501");
    }
    const QString why = failureOf([&] {
        c->beginTransaction();
        auto del = c->prepare(QStringLiteral("qryDeleteJob"));
        del->bindInteger(0, 1);
        del->execute();
    });
    c->rollbackTransaction();
    EXPECT_TRUE(why.contains(QStringLiteral("no right to do this"))) << why.toStdString();
    ServerAdmin admin(database);
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")), QStringLiteral("1"));
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT \"Sql\" FROM brennock.\"StoredQueries\" WHERE \"Name\" = 'qryGetJobID'")),
              ServerJobDatabaseCatalogue()[1].sql);
}
