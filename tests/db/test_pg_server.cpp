// A job database on a PostgreSQL server: creating it, reaching it, rights,
// and the engine underneath the stored queries.

#include "catalogue_upgrade.h"
#include "db_test_support.h"
#include "job_database.h"
#include "job_saved_elsewhere.h"
#include "pg_test_support.h"
#include "qstring_print.h"

#include "error.h"
#include "job_delete.h"
#include "message_sink.h"
#include "stored_jobs.h"
#include "pg_catalogue.h"
#include "pg_connection.h"
#include "password_source.h"
#include "server_name.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A Null column comes back as the word NULL, so a comparison fails with a readable difference. A
// column that holds the text NULL looks the same here.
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
    // Both sides must use one order. COLLATE "C" sorts by bytes and QStringList::sort by code
    // units, which agree for ASCII names; a language collation could mix upper and lower case and
    // make equal lists differ.
    names.sort();
    EXPECT_EQ(admin.column(QStringLiteral("SELECT \"Name\" FROM brennock.\"StoredQueries\" ORDER BY \"Name\" COLLATE \"C\"")), names);
    // The check returns its findings as a list, so empty means none. The second call only builds
    // the text shown when the expectation fails.
    EXPECT_TRUE(CheckJobDatabase(uri).isEmpty()) << CheckJobDatabase(uri).join('\n').toStdString();

    EXPECT_TRUE(FailureOf([&] { CreateServerJobDatabase(uri); }).contains(QStringLiteral("already holds a job database")));

    // Something else in a database keeps it from being taken over.
    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1_other").arg(database));
    {
        // The block ends this admin object before the creation below is tried. The one table is
        // enough to make the database count as occupied.
        ServerAdmin other(database + QStringLiteral("_other"));
        other.exec(QStringLiteral("CREATE TABLE invoices (id int)"));
    }
    const QString other = ServerUri(database + QStringLiteral("_other"));
    const QString why = FailureOf([&] { CreateServerJobDatabase(other); });
    EXPECT_TRUE(why.contains(QStringLiteral("is not empty: it holds the table invoices"))) << why.toStdString();
    // The refusal has to come before anything is written: no brennock schema may be left behind in
    // a database that belongs to something else.
    EXPECT_EQ(ServerAdmin(database + QStringLiteral("_other"))
                  .scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'brennock'")),
              QStringLiteral("0"));
    // FORCE ends sessions still connected to the database; without it the server refuses the drop
    // while one remains.
    ServerAdmin().exec(QStringLiteral("DROP DATABASE %1_other WITH (FORCE)").arg(database));
}

TEST_F(ServerTest, EngineStoresAndReadsBackExactly)
{
    createJobDatabase();
    auto c = PgConnection::open(uri);
    c->beginTransaction();
    // The name is looked up without regard to letter case, and the shape gives it back in the
    // spelling of the catalogue, qrySaveJob.
    auto save = c->prepareStatement(QStringLiteral("QRYSAVEJOB"));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->shape()->name, QStringLiteral("qrySaveJob"));
    EXPECT_FALSE(save->shape()->readOnly);
    // At this level parameters are bound by position from 0, not by name, so these numbers depend
    // on the parameter order of qrySaveJob.
    save->bindText(0, QStringLiteral("Title ü"));
    save->bindText(1, QStringLiteral("Desc"));
    save->bindText(2, QStringLiteral("Ann"));
    save->bindText(3, QStringLiteral("2026-12-15T14:30:00.123"));
    save->bindText(4, QStringLiteral("Dept"));
    // Currency travels as a whole count of ten-thousandths. The largest 64-bit count stands for
    // 922337203685477.5807, which a trip through a double would not keep.
    save->bindInteger(5, INT64_MAX);
    save->execute();
    // Read on the same connection and before the commit; the ID is kept to be compared with the
    // job list below.
    auto rows = c->prepareStatement(QStringLiteral("qryGetJobID"))->open();
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->value(0).type, FieldValue::Type::Integer);
    const int64_t id = rows->value(0).integer;
    c->commitTransaction();

    auto one = c->prepareStatement(QStringLiteral("qryGetJobs"));
    EXPECT_TRUE(one->shape()->readOnly);
    const auto& kinds = one->shape()->kinds;
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(kinds.size(), 4u);
    EXPECT_EQ(kinds[1], FieldKind::Currency);
    EXPECT_EQ(kinds[2], FieldKind::Date);
    EXPECT_EQ(kinds[0], FieldKind::Plain);
    auto jobs = one->open();
    ASSERT_TRUE(jobs->next());
    EXPECT_EQ(readText(*jobs, 0), QStringLiteral("Title ü"));
    // The engine hands over the raw count, not a decimal text; turning it into an amount is left
    // to the layer above.
    EXPECT_EQ(jobs->value(1).integer, INT64_MAX);
    // The date was bound with a T between day and time and comes back with a space, milliseconds
    // included. Code that compares date texts has to expect the second form.
    EXPECT_EQ(readText(*jobs, 2), QStringLiteral("2026-12-15 14:30:00.123"));
    EXPECT_EQ(jobs->value(3).integer, id);
    EXPECT_FALSE(jobs->next());

    auto task = c->prepareStatement(QStringLiteral("qrySaveTask"));
    // Fills positions 0 to 13 with a valid number first; the lines below then replace those that
    // need text, a float or Null. Position 14 is text and is bound on its own.
    for (int i = 0; i < 14; ++i)
        task->bindInteger(i, 1);
    task->bindText(0, QStringLiteral("T"));
    task->bindText(4, QStringLiteral("Fair"));
    // 20.1 has no exact binary form, so a float that was rounded or passed through short decimal
    // text would come back changed.
    task->bindSingle(3, 20.1f);
    task->bindSingle(11, 1e-30f);
    // Binding again replaces the 1 set by the loop, so this position must read back as Null and
    // not as 1.
    task->bindNull(6);
    task->bindText(14, QStringLiteral("cm"));
    task->execute();
    auto get = c->prepareStatement(QStringLiteral("qryGetAllTasks"))->open();
    ASSERT_TRUE(get->next());
    // Columns here sit one place after their parameters: parameter 3 is read from column 4, 11
    // from 12, 6 from 7 and 14 from 15. The expected value is the float widened to double, since
    // double(20.1f) and 20.1 are different numbers.
    EXPECT_EQ(get->value(4).real, double(20.1f));
    EXPECT_EQ(get->value(12).real, double(1e-30f));
    EXPECT_EQ(get->value(7).type, FieldValue::Type::Null);
    EXPECT_EQ(readText(*get, 15), QStringLiteral("cm"));
    // The engine answers an unknown name with a null pointer instead of throwing, so a caller has
    // to test the result before using it.
    EXPECT_EQ(c->prepareStatement(QStringLiteral("qryNoSuchQuery")), nullptr);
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
    auto save = c->prepareStatement(QStringLiteral("qrySaveJob"));
    // One text serves all five parameters: position 3 needs a valid date, and the others take it
    // as plain text.
    for (int i = 0; i < 5; ++i)
        save->bindText(i, QStringLiteral("2026-01-02"));
    save->bindInteger(5, 1);
    save->execute();
    auto id = c->prepareStatement(QStringLiteral("qryGetJobID"))->open();
    ASSERT_TRUE(id->next());
    c->commitTransaction();

    ServerAdmin raw;
    // A plain libpq connection goes past the program's own layer, so each refusal below comes from
    // the rights on the server.
    PgConnHandle analyst(PQconnectdb(ann.toUtf8().constData()));
    ASSERT_EQ(PQstatus(analyst.get()), CONNECTION_OK);
    // Each statement is sent by itself outside a transaction block, so one failure does not make
    // the next statement fail for a different reason.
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
        // SQLSTATE 42501 means insufficient privilege. The fatal status alone would also be met by
        // a misspelt table or a syntax error, and the test would then pass without proving
        // anything about rights.
        EXPECT_STREQ(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE), "42501");
    }
    // The transaction is begun inside the lambda, and the exception leaves it open when the delete
    // is refused.
    const QString why = FailureOf([&] {
        c->beginTransaction();
        auto del = c->prepareStatement(QStringLiteral("qryDeleteJob"));
        del->bindInteger(0, 1);
        del->execute();
    });
    // After an error PostgreSQL rejects further commands in the same transaction, so the rollback
    // must come before DeleteJobUnavailable uses this connection again.
    c->rollbackTransaction();
    EXPECT_TRUE(why.contains(QStringLiteral("no right to do this"))) << why.toStdString();
    // The window offers no Delete to an analyst; the owner has it.
    EXPECT_TRUE(DeleteJobUnavailable(*c).contains(QStringLiteral("not delete them"))) << DeleteJobUnavailable(*c).toStdString();
    const QString owner = ServerUri(database, QLatin1String(TeamRoles::Owner),
                                    TeamRoles::password(TeamRoles::Owner));
    // An empty text means that deleting is available; otherwise the text gives the reason why it
    // is not.
    EXPECT_EQ(DeleteJobUnavailable(*PgConnection::open(owner)), QString());
    ServerAdmin admin(database);
    // Looks at the data as admin: the job count and the SQL of qryGetJobID must be as before the
    // refused statements. Index 1 relies on qryGetJobID being the second entry of the catalogue
    // list, so reordering that list breaks this line.
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")), QStringLiteral("1"));
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT \"Sql\" FROM brennock.\"StoredQueries\" WHERE \"Name\" = 'qryGetJobID'")),
              ServerJobDatabaseCatalogue()[1].sql);
}

// The owner of the guide keeps the job database from the program: saves and
// deletes jobs, adds what db upgrade adds to the catalogue, checks it, and
// backs it up with pg_dump, which restores into a job database the program
// opens. The tables, the schema and their definitions belong to a role that
// nobody logs in as: no connection of the owner's can drop, alter or empty
// them.
TEST_F(ServerTest, TheOwnerKeepsTheJobDatabaseButCannotDropItsTables)
{
    TeamRoles::setUp(database);
    const QString owner = ServerUri(database, QLatin1String(TeamRoles::Owner),
                                    TeamRoles::password(TeamRoles::Owner));
    ServerAdmin admin(database);
    // The cast through regrole turns the owner's numeric id into the role name.
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT nspowner::regrole::text FROM pg_namespace WHERE nspname = 'brennock'")),
              QLatin1String(TeamRoles::Schema));
    // pg_class lists indexes and sequences as well as tables, so a single relation in the schema
    // with another owner makes this count differ from 0.
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM pg_class WHERE relnamespace = 'brennock'::regnamespace "
                                          "AND relowner <> 'brennock_schema'::regrole")),
              QStringLiteral("0"));
    // A boolean arrives in PostgreSQL's text form, where false is the letter f.
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = 'brennock_schema'")),
              QStringLiteral("f"));

    {
        auto c = PgConnection::open(owner);
        SaveJobRecord(*c, QStringLiteral("Kept"));
        SaveJobRecord(*c, QStringLiteral("Deleted"));
        EXPECT_EQ(DeleteJobUnavailable(*c), QString());
        // The database is new, so the two jobs get the IDs 1 and 2, and 2 is the one titled
        // Deleted. Saving another job before these would shift the numbers.
        EXPECT_NO_THROW(DeleteStoredJob(*c, 2));
    }
    // Taking one query out as admin imitates an older catalogue. The upgrade, run with the owner's
    // rights, must report exactly this one as added, and the check must then find nothing.
    admin.exec(QStringLiteral("DELETE FROM brennock.\"StoredQueries\" WHERE \"Name\" = 'qryNotifyJobsChanged'"));
    EXPECT_EQ(UpgradeJobDatabase(owner).addedQueries, QStringList{QStringLiteral("qryNotifyJobsChanged")});
    EXPECT_EQ(CheckJobDatabase(owner), QStringList());

    // As in the analyst's test, raw libpq shows what the server itself refuses, whatever the
    // program offers.
    PgConnHandle raw(PQconnectdb(owner.toUtf8().constData()));
    ASSERT_EQ(PQstatus(raw.get()), CONNECTION_OK);
    for (const char* sql : {
             "DROP TABLE brennock.\"Jobs\" CASCADE",
             "DROP TABLE brennock.\"StoredQueries\"",
             "ALTER TABLE brennock.\"Tasks\" DROP COLUMN \"Freq\"",
             "TRUNCATE brennock.\"JobTasks\"",
             "DROP SCHEMA brennock CASCADE",
             "DROP TRIGGER \"CatalogueChanged\" ON brennock.\"StoredQueries\"",
             "DROP DOMAIN brennock.currency CASCADE",
             "CREATE TABLE brennock.mine (x int)",
             "DROP DATABASE postgres",
         }) {
        SCOPED_TRACE(sql);
        PgResultHandle r(PQexec(raw.get(), sql));
        EXPECT_EQ(PQresultStatus(r.get()), PGRES_FATAL_ERROR);
        const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        // If a statement succeeded there would be no SQLSTATE and the pointer would be null;
        // EXPECT_STREQ reports that as a mismatch instead of crashing.
        EXPECT_STREQ(state, "42501") << PQresultErrorMessage(r.get());
    }
    raw.reset();

    // The backup of the guide, and its restore into a database of its own.
    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("jobs.dump"));
    // The dump runs under the owner's URI, which proves that this role may read everything a
    // backup needs. QProcess::execute gives a negative number when the program cannot be started
    // or crashes, so comparing with 0 catches that too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("pg_dump"),
                                {QStringLiteral("--format=custom"), QStringLiteral("--file=") + dump, owner}),
              0);
    const QString restored = database + QStringLiteral("_restored");
    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1").arg(restored));
    // By default pg_restore carries on after an error; with this option the first one ends it and
    // shows in the exit code. The target is a bare database name, so libpq takes host and user
    // from its defaults and environment.
    EXPECT_EQ(QProcess::execute(QStringLiteral("pg_restore"),
                                {QStringLiteral("--exit-on-error"), QStringLiteral("--dbname=") + restored, dump}),
              0);
    {
        auto c = PgConnection::open(ServerUri(restored));
        RecordSet jobs = c->QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
        // Stops here on an empty restore, since reading a field needs a current record.
        ASSERT_FALSE(jobs.Eof());
        EXPECT_EQ(jobs.asText(jobs.fieldIndex(QStringLiteral("JobTitle"))), QStringLiteral("Kept"));
        EXPECT_EQ(CheckJobDatabase(ServerUri(restored)), QStringList());
    }
    // Ownership has to survive the round trip: if the restored schema belonged to whoever ran the
    // restore, the protection of the tables would be lost.
    EXPECT_EQ(ServerAdmin(restored).scalar(
                  QStringLiteral("SELECT nspowner::regrole::text FROM pg_namespace WHERE nspname = 'brennock'")),
              QLatin1String(TeamRoles::Schema));
    ServerAdmin().exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(restored));
}

namespace {

// Answers the password question from a list, and counts the questions.
class ScriptedPasswords : public PasswordSource {
public:
    // The same answer is given to every question; nullopt stands for a user who declines to type a
    // password.
    explicit ScriptedPasswords(std::optional<QString> answer) : m_answer(std::move(answer)) {}
    std::optional<QString> askPassword(const QString& server, const QString& user) override
    {
        ++asked;
        // The two lists grow in step with the counter, so entry i of each belongs to question i +
        // 1.
        servers << server;
        users << user;
        return m_answer;
    }
    int asked = 0;
    QStringList servers, users;

private:
    std::optional<QString> m_answer;
};

// Sets an environment variable for one scope, and puts it back afterwards.
class ScopedEnv {
public:
    // The old state is read in the initialiser list, before the body changes the variable. A value
    // of nullopt removes the variable, which is different from setting it to an empty text.
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Objects for the same variable must be nested, so that the inner one restores the outer one's
    // value before the outer one restores the original.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* m_name;
    // Tells a variable that was unset from one that was set but empty, which the saved bytes alone
    // make easy to confuse.
    bool m_had;
    QByteArray m_old;
};

}  // namespace

// The password is asked for only when the server wants one and libpq has
// none (URI, PGPASSWORD, ~/.pgpass); it is never part of a message.
TEST_F(ServerTest, APasswordIsAskedForOnlyWhenNeededAndNeverShown)
{
    TeamRoles::setUp(database);
    const QString secret = TeamRoles::password(TeamRoles::Ann);
    // Carries the user name but no password, so libpq must find one elsewhere or the program must
    // ask.
    const QString annUri = ServerUri(database, QLatin1String(TeamRoles::Ann));
    ScopedEnv noPassword("PGPASSWORD", std::nullopt);
    QTemporaryDir home;
    // Points libpq at a file that does not exist, so a password file of the person running the
    // tests cannot answer in place of the question.
    ScopedEnv noPassFile("PGPASSFILE", home.filePath(QStringLiteral("none")).toUtf8());

    {
        ScriptedPasswords right(secret);
        EXPECT_NO_THROW(PgConnection::open(annUri, Connection::Mode::ReadWrite, &right));
        EXPECT_EQ(right.asked, 1);
        EXPECT_EQ(right.users, QStringList{QStringLiteral("ann")});
        // The password source is shown the URI as it was passed in, which here has no password in
        // it.
        EXPECT_EQ(right.servers, QStringList{annUri});
    }
    {
        ScriptedPasswords declined(std::nullopt);
        EXPECT_TRUE(FailureOf([&] { PgConnection::open(annUri, Connection::Mode::ReadWrite, &declined); })
                        .contains(QStringLiteral("wants a password, and none was given")));
        // With no password source there is nobody to ask, and the message points to the password
        // file instead.
        EXPECT_TRUE(FailureOf([&] { PgConnection::open(annUri); })
                        .contains(QStringLiteral("~/.pgpass")));
    }
    {
        // A password file as libpq reads it: no question.
        const QString passFile = home.filePath(QStringLiteral("pgpass"));
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The fields are host, port, database, user and password. The two stars match any host and
        // port, so the line works wherever the test server runs.
        f.write(QStringLiteral("*:*:%1:ann:%2\n").arg(database, secret).toUtf8());
        // Closing writes out the buffered line; libpq opens the file by itself and would otherwise
        // find it empty.
        f.close();
        // On Unix libpq ignores a password file that group or others can access, and the question
        // would then be asked after all.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // Overrides the missing file set above for this block only; at its end the outer value
        // returns, and the cases below run without a password file.
        ScopedEnv pgpass("PGPASSFILE", passFile.toUtf8());
        ScriptedPasswords never(QStringLiteral("unused"));
        EXPECT_NO_THROW(PgConnection::open(annUri, Connection::Mode::ReadWrite, &never));
        EXPECT_EQ(never.asked, 0);
    }

    // A distinctive text, so that finding it in a message can only mean that the password leaked
    // into it.
    const QString wrong = QStringLiteral("Wr0ngSecret");
    // Each case pairs a way to fail with a part of the expected message. The missing database
    // still expects a password failure, because PostgreSQL authenticates the user before it looks
    // for the database.
    const struct {
        const char* what;
        QString uri;
        std::optional<QString> typed;
        const char* expected;
    } cases[] = {
        {"wrong password in the URI", ServerUri(database, QStringLiteral("ann"), wrong), std::nullopt,
         "password authentication failed"},
        {"wrong password typed", annUri, wrong, "password authentication failed"},
        {"unknown host", QStringLiteral("postgresql://ann:%1@no-such-host.invalid/%2").arg(wrong, database),
         std::nullopt, "could not translate host name"},
        {"no such database", ServerUri(QStringLiteral("nosuchdb"), QStringLiteral("ann"), wrong),
         std::nullopt, "password authentication failed"},
        {"not a URI libpq knows", QStringLiteral("postgresql://ann:%1@localhost/%2?bogus=1").arg(wrong, database),
         std::nullopt, "an option after the ? is not one that libpq knows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPasswords typed(c.typed);
        const QString why = FailureOf([&] { PgConnection::open(c.uri, Connection::Mode::ReadWrite, &typed); });
        EXPECT_TRUE(why.contains(QLatin1String(c.expected))) << why.toStdString();
        // The message has to name the database by its URI, and that is where a password could slip
        // in; the next two lines check that it does not.
        EXPECT_TRUE(why.startsWith(QStringLiteral("The job database postgresql://"))) << why.toStdString();
        EXPECT_FALSE(why.contains(wrong)) << why.toStdString();
        EXPECT_FALSE(why.contains(secret)) << why.toStdString();
    }
}

// A database on the server that holds no job database is named in the
// failure; so is one without its catalogue.
TEST_F(ServerTest, ADatabaseWithoutAJobDatabaseFailsToOpen)
{
    // The fixture's database is still empty here. The two failures come in stages: first the
    // schema is missing, then it exists but has no StoredQueries table.
    EXPECT_TRUE(FailureOf([&] { PgConnection::open(uri); }).contains(QStringLiteral("holds no job database")));
    ServerAdmin(database).exec(QStringLiteral("CREATE SCHEMA brennock"));
    EXPECT_TRUE(FailureOf([&] { PgConnection::open(uri); })
                    .contains(QStringLiteral("holds no catalogue of stored queries")));
}

// A changed stored query takes effect at the next run: the catalogue
// announces the change and the prepared statement is dropped.
TEST_F(ServerTest, AChangedQueryTakesEffectAtTheNextRun)
{
    createJobDatabase();
    auto c = PgConnection::open(uri);
    // Held until the end of the polling below, because its columns are what a newly prepared
    // statement is compared with.
    auto first = c->prepareStatement(QStringLiteral("qryGetJobID"));
    EXPECT_EQ(first->shape()->columns, std::vector<QString>{QStringLiteral("ID")});
    // Counting exchanges with the server shows the reuse directly; timing the calls would not be
    // reliable.
    const long before = c->roundTrips();
    c->prepareStatement(QStringLiteral("qryGetJobID"));
    EXPECT_EQ(c->roundTrips(), before) << "a prepared query is used again without asking the server";

    ServerAdmin admin(database);
    // The new SQL also renames its column, so the change shows in the shape before the query is
    // run.
    admin.exec(QStringLiteral("UPDATE brennock.\"StoredQueries\" SET \"Sql\" = 'SELECT 7 AS \"Other\"' "
                              "WHERE \"Name\" = 'qryGetJobID'"));
    // The announcement travels on its own; give it a moment to arrive.
    std::unique_ptr<EngineStatement> again;
    // At most 100 tries with 20 ms between them, about two seconds of waiting. If the announcement
    // never arrives the loop just ends, and the expectation after it fails.
    for (int i = 0; i < 100; ++i) {
        again = c->prepareStatement(QStringLiteral("qryGetJobID"));
        if (again->shape()->columns != first->shape()->columns)
            break;
        QThread::msleep(20);
    }
    EXPECT_EQ(again->shape()->columns, std::vector<QString>{QStringLiteral("Other")});
    // Running it as well proves that the new SQL is executed and not merely described.
    auto rows = again->open();
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->value(0).integer, 7);
}

// One value longer than the program uses, which an analyst may write into a
// team database by hand, leaves its job out of db export and db check for
// everyone, and the others are read (a title that long cannot be stored: its
// index refuses it). A new team database refuses such a value when it is
// stored.
TEST_F(ServerTest, AnOversizedValueLeavesItsJobOutAndANewDatabaseRefusesIt)
{
    createJobDatabase();
    auto session = std::make_unique<CDatabase>();
    session->setdbName(uri);
    // The job to be spoiled stands in the middle, so finding Third later shows that reading goes
    // on after a job is left out.
    for (const char* title : {"First", "Long", "Third"}) {
        CJob job;
        job.setJobTitle(QLatin1String(title));
        addTask(job, *sampleTask(QStringLiteral("Lift")));
        StoreOf(session).SaveJob(job, Currency::fromCount(10000));
    }
    ServerAdmin admin(database);
    // The text is built on the server: 1500000 one-byte characters, half as much again as the
    // limit of 1000000 bytes.
    const QString longText = QStringLiteral("UPDATE brennock.\"Jobs\" SET \"JobDescription\" = "
                                            "repeat('x', 1500000) WHERE \"JobTitle\" = 'Long'");
    // The first attempt must be stopped by the table's own constraint. The same statement is run
    // again once the constraint is gone, and then has to succeed.
    EXPECT_TRUE(admin.execError(longText).contains(QStringLiteral("check constraint")));
    // As in a team database made before the bound was part of its tables.
    admin.exec(QStringLiteral("ALTER TABLE brennock.\"Jobs\" DROP CONSTRAINT \"Jobs_JobDescription_check\""));
    admin.exec(longText);

    const QString why = QStringLiteral("holds a value of 1500000 bytes, longer than the 1000000 bytes");
    RecordingMessageSink messages;
    // Declared after the sink it points to, so it is destroyed first.
    ScopedMessageSink installed(&messages);
    CJob job;
    RecordingTreeTarget tree;
    StoreOf(session).RetrieveJobs(job, tree);
    // The tree still lists all three jobs: an oversized description does not remove its job from
    // the list, only from the full reading below.
    EXPECT_EQ(tree.childTexts(QStringLiteral("JOBS")).size(), 3);
    QStringList exported, leftOut;
    // Jobs that can be read go to the first callback, and those left out go to the second with
    // their reason; here that makes two and one.
    StoreOf(session).ForEachJob(
        [&](const StoredJob& j) { exported << j.jobTitle; },
        [&](const LeftOutRecord& r) { leftOut << r.record + QStringLiteral(": ") + r.why; });
    EXPECT_EQ(exported, (QStringList{QStringLiteral("First"), QStringLiteral("Third")}));
    ASSERT_EQ(leftOut.size(), 1);
    EXPECT_TRUE(leftOut[0].contains(why)) << leftOut[0].toStdString();
    // The job is named by its title, so that a user can find the record to repair.
    EXPECT_TRUE(leftOut[0].contains(QStringLiteral("\"Long\""))) << leftOut[0].toStdString();
    // Ends the program's session before the check opens the database for itself.
    session.reset();
    EXPECT_TRUE(CheckJobDatabase(uri).join('\n').contains(why));
}
