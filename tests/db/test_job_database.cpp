// Creating a job database and checking one.

#include "db_test_support.h"

#include "engine_metadata.h"
#include "job_database_name.h"

#include <QFileInfo>

// Exercises the life of a job database file from creation to checking, then the choice of engine
// by name. Most tests make a database in a temporary directory with CreateJobDatabase, look at it
// or damage it through a RawDb, and compare what CheckJobDatabase returns, where an empty list
// means sound. The RawDb used to damage a file lives in its own block, so it is gone before the
// file is read again.
TEST(CreateJobDatabase, MakesACheckedDatabaseWithTheTenQueriesAndTheTree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.") + QLatin1String(JobDatabaseExtension));
    CreateJobDatabase(path);
    EXPECT_EQ(CheckJobDatabase(path), QStringList());

    RawDb raw(path);
    EXPECT_EQ(raw.count(QStringLiteral("PRAGMA application_id")), JobDatabaseApplicationId);
    EXPECT_EQ(raw.count(QStringLiteral("PRAGMA user_version")), JobDatabaseVersion);
    // The ten, the three optional ones of the first layout, ten of the notes
    // and photos and seven of the revisions, and the seven of the listing a page at a time
    // and of the job identity.
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM StoredQueries")), 37);
    EXPECT_EQ(JobDatabaseCatalogue().size(), 37u);
    // The totals alone would still match if one query were stored under a wrong name, so each
    // catalogue name must also be found exactly once.
    for (const StoredQueryDefinition& d : JobDatabaseCatalogue())
        EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM StoredQueries WHERE Name = '%1'")
                                .arg(d.name)),
                  1)
            << d.name.toStdString();

    // A file made before the tree, delete, people and listing queries were
    // added is as sound without them.
    raw.exec(QStringLiteral("DELETE FROM StoredQueries WHERE Name IN ('qryGetJobTree', "
                            "'qryDeleteJob', 'qryGetJobPeople', 'qryCountJobs', 'qryGetJobPage', "
                            "'qryGetJobPageAfter', 'qryGetJobPageSorted', 'qryGetFoundJobPage', 'qryFindJobs')"));
    // Nine of the 37 rows are gone and the list is still empty. A missing qryGetTaskID, by
    // contrast, is reported as a problem in the fault cases below.
    EXPECT_EQ(CheckJobDatabase(path), QStringList());
}

TEST(CreateJobDatabase, NeverOverwritesAFileAndLeavesNothingWhenItFails)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing.bjd"));
    CreateJobDatabase(existing);
    {
        RawDb raw(existing);
        raw.exec(QStringLiteral("INSERT INTO Jobs (JobTitle) VALUES ('precious')"));
    }
    // Comparing the whole file catches any rewrite, even one that would keep the 'precious' row.
    const QByteArray before = fileBytes(existing);
    expectFailure([&] { CreateJobDatabase(existing); }, QStringLiteral("exists already"));
    EXPECT_EQ(fileBytes(existing), before);

    // None of the parent folders exist in the fresh temporary directory, so SQLite has nowhere to
    // put the file.
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/new.bjd"));
    expectFailure([&] { CreateJobDatabase(nowhere); }, QStringLiteral("could not be created"));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// Each fault of the catalogue is reported by name.
TEST(CheckJobDatabase, ReportsEachFaultOfTheCatalogue)
{
    // Each case pairs the SQL that does the damage with text the report must contain. The
    // replacements are mostly valid SQL with one thing wrong: a literal 1 where :JobID belongs
    // takes that parameter away, and CLI + 0 keeps the field name but is an expression, for which
    // SQLite gives no declared type. The DELETE with RETURNING still yields the four field names,
    // so only a look at what the statement does can reject it.
    const struct {
        const char* sql;
        const char* problem;
    } cases[] = {
        {"DELETE FROM StoredQueries WHERE Name = 'qryGetTaskID'",
         "The job database has no stored query qryGetTaskID."},
        {"UPDATE StoredQueries SET Sql = 'INSERT INTO JobTasks (TaskID, JobID) VALUES (:TaskID, 1)' "
         "WHERE Name = 'qrySaveJobTask'",
         "The stored query qrySaveJobTask lacks the parameter JobID."},
        {"UPDATE StoredQueries SET Sql = 'SELECT ID FROM Tasks WHERE ID = :TaskID AND :Extra' "
         "WHERE Name = 'qryGetTasks'",
         "The stored query qryGetTasks has a parameter Extra that the program never gives a value."},
        {"UPDATE StoredQueries SET Sql = 'SELECT Taskname FROM Tasks WHERE ID = :TaskID' "
         "WHERE Name = 'qryGetTasks'",
         "The stored query qryGetTasks does not give the field Coupling."},
        {"UPDATE StoredQueries SET Sql = 'SELECT TaskID, JobID FROM JobTasks WHERE JobID = :JID' "
         "WHERE Name = 'qryGetJobTask'",
         "The stored query qryGetJobTask gives a field JobID that it should not."},
        {"UPDATE StoredQueries SET Sql = 'SELECT JobTitle, CLI + 0 AS CLI, AnalysisDate, ID FROM "
         "Jobs' WHERE Name = 'qryGetJobs'",
         "The field CLI of the stored query qryGetJobs does not come from a column declared "
         "CURRENCY."},
        {"UPDATE StoredQueries SET Sql = 'SELECT Department, JobTitle, Analyst, JobDescription, "
         "date(AnalysisDate) AS AnalysisDate FROM Jobs WHERE ID = :JID' WHERE Name = 'qryGetOneJob'",
         "The field AnalysisDate of the stored query qryGetOneJob does not come from a column "
         "declared DATE."},
        {"UPDATE StoredQueries SET Sql = 'DELETE FROM Jobs RETURNING JobTitle, CLI, AnalysisDate, "
         "ID' WHERE Name = 'qryGetJobs'",
         "The stored query qryGetJobs cannot be prepared. It deletes records of the table Jobs, "
         "while this query may only read."},
        {"UPDATE StoredQueries SET Sql = 'SELECT nonsense FROM' WHERE Name = 'qryGetAllTasks'",
         "The stored query qryGetAllTasks cannot be prepared."},
        {"PRAGMA foreign_keys = OFF; INSERT INTO JobTasks (JobID, TaskID) VALUES (1, 999)",
         "1 stored records refer to a job or task that is not stored."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // A new directory and database for each case keep one fault from showing up in the report
        // of the next.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("check.bjd"));
        CreateJobDatabase(path);
        {
            RawDb raw(path);
            raw.exec(QStringLiteral("INSERT INTO Jobs (JobTitle) VALUES ('J')"));
            // The last case holds two statements. Foreign keys go off first, since with
            // enforcement on SQLite would refuse a row whose TaskID 999 matches no task.
            raw.exec(QString::fromUtf8(c.sql));
        }
        const QStringList problems = CheckJobDatabase(path);
        ASSERT_FALSE(problems.isEmpty());
        // Matching part of the joined report lets a case raise further problems besides the
        // expected one.
        EXPECT_TRUE(problems.join(QLatin1Char('\n')).contains(QString::fromUtf8(c.problem)))
            << problems.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(CheckJobDatabase, ReportsAFileThatIsNotAJobDatabase)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.bjd"));
    QStringList problems = CheckJobDatabase(missing);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains(QStringLiteral("could not be opened")));
    // SQLite can create a missing file when it opens one, so checking must be shown not to leave a
    // new file behind.
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A plain SQLite database without the catalogue.
    const QString plain = dir.filePath(QStringLiteral("plain.db"));
    {
        // Opening for writing makes a file of zero bytes, which SQLite accepts as an empty
        // database, so the table can then be added to it.
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        RawDb raw(plain);
        raw.exec(QStringLiteral("CREATE TABLE t (x)"));
    }
    problems = CheckJobDatabase(plain);
    // One problem is expected, not one for every absent query. The assertion also guards first(),
    // which needs a list that is not empty.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains(QStringLiteral("no catalogue of stored queries")));
}

TEST(Engines, EachNameGoesToTheEngineThatClaimsItAndAnOpenDatabaseKnowsItsEngine)
{
    struct Case {
        const char* name;
        const char* engine;
        bool file;
    };
    // The second path contains the word postgresql and a space but is still a file, so the word
    // alone must not select the server engine. The last name has no host between its slashes and
    // still goes to postgres.
    const Case cases[] = {
        {"jobs.bjd", "sqlite", true},
        {"/tmp/a folder/postgresql.bjd", "sqlite", true},
        {"postgresql://ann@127.0.0.1:5432/jobs", "postgres", false},
        {"postgres:///jobs", "postgres", false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(EngineFor(name).key(), QLatin1String(c.engine)) << c.name;
        EXPECT_EQ(IsJobDatabaseFile(name), c.file) << c.name;
    }
    // The file engine comes last: it claims whatever no other engine claims.
    ASSERT_FALSE(RegisteredEngines().empty());
    EXPECT_TRUE(RegisteredEngines().back()->isFile());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("engine.bjd"));
    CreateJobDatabase(path);
    const std::shared_ptr<Connection> opened = Connection::open(path);
    // Addresses are compared, so the connection must refer to the very engine object that
    // EngineFor returns, not to an equal copy.
    EXPECT_EQ(&opened->engine(), &EngineFor(path));
    // A file just created has the newest layout, so the catalogue chosen for its connection must
    // be as long as the engine's newest one. Only the sizes are compared.
    EXPECT_EQ(opened->engine().newestCatalogue().size(), CatalogueFor(*opened).size());
}
