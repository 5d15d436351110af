// How a job database file grows: layout steps, the catalogue of each layout,
// files of the first layout as the program made them, and db upgrade.

#include "db_test_support.h"

#include "catalogue_upgrade.h"
#include "engine_metadata.h"
#include "job_listing_queries.h"
#include "layout1_files.h"
#include "layout_steps.h"
#include "pg_catalogue.h"
#include "stored_query.h"
#include "task_fields.h"

#include <QFile>

#include <sqlite3.h>

namespace {

QStringList namesOf(const std::vector<StoredQueryDefinition>& catalogue)
{
    QStringList names;
    for (const StoredQueryDefinition& d : catalogue)
        names << d.name;
    return names;
}

// Every row of a query, its columns joined by "|".
QStringList rowsOf(RawDb& raw, const QString& sql)
{
    QStringList rows;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw.handle(), sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK)
        << sql.toStdString();
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            cells << (sqlite3_column_type(stmt, i) == SQLITE_NULL
                          ? QStringLiteral("NULL")
                          : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
        rows << cells.join(QLatin1Char('|'));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// What makes a file the program's of its layout: its tables and indexes,
// catalogue, application id, layout number and journal mode.
QStringList layoutOf(const QString& path)
{
    RawDb raw(path);
    return rowsOf(raw, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name"))
           + rowsOf(raw, QStringLiteral("SELECT Name, Sql FROM StoredQueries ORDER BY Name"))
           + rowsOf(raw, QStringLiteral("PRAGMA application_id")) + rowsOf(raw, QStringLiteral("PRAGMA user_version"))
           + rowsOf(raw, QStringLiteral("PRAGMA journal_mode"));
}

// The records of the job tables.
QStringList recordsOf(const QString& path)
{
    RawDb raw(path);
    return rowsOf(raw, QStringLiteral("SELECT * FROM Jobs ORDER BY ID"))
           + rowsOf(raw, QStringLiteral("SELECT * FROM Tasks ORDER BY ID"))
           + rowsOf(raw, QStringLiteral("SELECT * FROM JobTasks ORDER BY ID"));
}

std::vector<StoredJob> jobsOf(Connection& db)
{
    std::vector<StoredJob> jobs;
    JobStore(db).ForEachJob([&](const StoredJob& j) { jobs.push_back(j); },
                            [](const LeftOutRecord& r) { ADD_FAILURE() << r.record.toStdString() << ": " << r.why.toStdString(); });
    return jobs;
}

void expectSameJobs(const std::vector<StoredJob>& a, const std::vector<StoredJob>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].jobTitle, b[i].jobTitle);
        EXPECT_EQ(a[i].cli, b[i].cli);
        ASSERT_EQ(a[i].tasks.size(), b[i].tasks.size());
        for (size_t t = 0; t < a[i].tasks.size(); ++t)
            expectSameTask(a[i].tasks[t], b[i].tasks[t]);
    }
}

CTask inCentimetres(const QString& name)
{
    CTask t = *sampleTask(name);
    t.setLC(23);
    t.setLengthUnit(LengthUnit::Centimetres);
    t.setHorizonOrigin(40);
    t.setVertOrigin(75);
    t.setVertDest(120);
    return t;
}

std::unique_ptr<CJob> jobOf(const QString& title, const std::vector<CTask>& tasks)
{
    auto job = std::make_unique<CJob>();
    job->setJobTitle(title);
    for (const CTask& t : tasks)
        addTask(*job, t);
    return job;
}

class LayoutStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        old = dir.filePath(QStringLiteral("old.bjd"));
        MakeLayout1File(old);
    }
    std::unique_ptr<CDatabase> open(const QString& path) { return OpenSession(path); }

    QTemporaryDir dir;
    QString old;
};

}  // namespace

// The texts of the first layout are the program's of that time, byte for
// byte, on both engines: a file or a server made then is checked against
// exactly what it holds.
TEST(LayoutSteps, TheFirstLayoutsCatalogueIsExactlyWhatTheProgramWroteThen)
{
    const std::pair<QString, const std::vector<StoredQueryDefinition>*> engines[] = {
        {QStringLiteral("sqlite"), &JobDatabaseCatalogue(1)},
        {QStringLiteral("postgres"), &ServerJobDatabaseCatalogue(1)},
    };
    for (const auto& [engine, catalogue] : engines) {
        const std::vector<Layout1Query> then = Layout1Catalogue(engine);
        ASSERT_EQ(catalogue->size(), then.size()) << engine.toStdString();
        for (size_t i = 0; i < then.size(); ++i) {
            const StoredQueryDefinition& d = (*catalogue)[i];
            SCOPED_TRACE((engine + QLatin1Char(' ') + then[i].name).toStdString());
            EXPECT_EQ(d.name, then[i].name);
            EXPECT_EQ(d.sql, then[i].sql);
            EXPECT_EQ(d.parameters, then[i].parameters);
            EXPECT_EQ(d.fields, then[i].fields);
            EXPECT_EQ(d.optional, then[i].optional);
        }
    }
    // A layout below the first is the first; one above the newest the newest.
    EXPECT_EQ(&JobDatabaseCatalogue(0), &JobDatabaseCatalogue(1));
    EXPECT_EQ(&JobDatabaseCatalogue(NewestLayout + 5), &JobDatabaseCatalogue(NewestLayout));
}

// Each step has its SQL on every engine; a later catalogue keeps every query
// of the one before, and its task queries list the task fields of their
// layout.
TEST(LayoutSteps, EachStepHasItsSqlOnEveryEngineAndItsTaskQueriesFollowItsFields)
{
    for (const EngineMetadata* engine : RegisteredEngines()) {
        SCOPED_TRACE(engine->key().toStdString());
        EXPECT_TRUE(engine->layoutStepSql(1).isEmpty());
        EXPECT_TRUE(engine->layoutStepSql(NewestLayout + 1).isEmpty());
        for (int layout = 1; layout <= NewestLayout; ++layout) {
            SCOPED_TRACE(layout);
            if (layout > 1) {
                EXPECT_FALSE(engine->layoutStepSql(layout).isEmpty());
            }
            const std::vector<StoredQueryDefinition>& catalogue = engine->catalogue(layout);
            if (layout > 1) {
                for (const QString& name : namesOf(engine->catalogue(layout - 1)))
                    EXPECT_TRUE(namesOf(catalogue).contains(name)) << name.toStdString();
            }
            EXPECT_EQ(FindStoredQuery(catalogue, QStringLiteral("qrySaveTask"))->parameters,
                      TaskParameterNames(layout));
            EXPECT_EQ(FindStoredQuery(catalogue, QStringLiteral("qryGetTasks"))->fields, TaskFieldNames(layout));
            EXPECT_EQ(FindStoredQuery(catalogue, QStringLiteral("qryGetAllTasks"))->fields,
                      QStringList{QStringLiteral("ID")} + TaskFieldNames(layout));
        }
    }
    EXPECT_EQ(LayoutAdditions(NewestLayout), QString());
    EXPECT_TRUE(LayoutAdditions(1).contains(QStringLiteral("length unit")));
    EXPECT_EQ(LayoutAdditions(0), LayoutAdditions(1));
}

// A file the program made at the first layout opens, checks, reads and
// saves as it did: nothing of its layout changes, and a task it cannot hold
// is refused before anything is written.
TEST_F(LayoutStepsTest, AFileOfTheFirstLayoutWorksAsItAlwaysDid)
{
    // The program makes the first layout as it made it then.
    const QString made = dir.filePath(QStringLiteral("made.bjd"));
    CreateJobDatabase(made, nullptr, 1);
    EXPECT_EQ(layoutOf(made), layoutOf(old));

    const QStringList layout = layoutOf(old);
    EXPECT_EQ(CheckJobDatabase(old), QStringList());
    auto session = open(old);
    EXPECT_EQ(session->db()->layout(), 1);
    EXPECT_EQ(session->OpenWarnings(), QStringList());
    const std::vector<StoredJob> jobs = jobsOf(*session->db());
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].jobTitle, QStringLiteral("Packing"));
    EXPECT_EQ(jobs[0].cli, QStringLiteral("1.1069"));
    for (const StoredJob& j : jobs)
        for (const CTask& t : j.tasks)
            EXPECT_EQ(t.lengthUnit(), LengthUnit::Inches) << t.Name().toStdString();

    // Saving: the layout-1 record, and nothing of the layout changes.
    const std::unique_ptr<CJob> inches = jobOf(QStringLiteral("Inches"), {*sampleTask(QStringLiteral("A"))});
    const int32_t id = StoreOf(session).SaveJob(*inches, Currency::fromCount(12345));
    expectSameTask(StoreOf(session).ReadJob(id).tasks.at(0), *sampleTask(QStringLiteral("A")));

    // A task in centimetres would read back in inches: refused, with what
    // to run, and nothing is written.
    const QStringList records = recordsOf(old);
    const std::unique_ptr<CJob> metric = jobOf(QStringLiteral("Metric"), {*sampleTask(QStringLiteral("B")), inCentimetres(QStringLiteral("C"))});
    EXPECT_TRUE(StoreOf(session).LayoutShortfall(*inches).isEmpty());
    EXPECT_FALSE(StoreOf(session).LayoutShortfall(*metric).isEmpty());
    const BrennockError e = expectFailure([&] { StoreOf(session).SaveJob(*metric, Currency()); },
                                          QStringLiteral("The task \"C\" is in centimetres, which the job "
                                                         "database %1 cannot hold: it has layout 1")
                                              .arg(old));
    EXPECT_TRUE(e.description().startsWith(QStringLiteral("The job was not saved; nothing of it was stored.")));
    EXPECT_TRUE(e.description().contains(QStringLiteral("brennock-cli db upgrade \"%1\" brings it to layout %2.")
                                             .arg(old)
                                             .arg(NewestLayout)));
    session.reset();
    EXPECT_EQ(recordsOf(old), records);
    EXPECT_EQ(layoutOf(old), layout);
    EXPECT_EQ(CheckJobDatabase(old), QStringList());
}

// db upgrade takes a file of the first layout through every step: its tables
// and catalogue become those of a new file, its records read as they did
// (every task in inches), and a task in centimetres can then be stored.
TEST_F(LayoutStepsTest, UpgradeBringsAFileToTheTablesAndCatalogueOfANewOne)
{
    std::vector<StoredJob> before;
    {
        auto session = open(old);
        before = jobsOf(*session->db());
        const JobDatabaseUpgrade planned = PlannedUpgrade(*session->db());
        EXPECT_EQ(planned.fromLayout, 1);
        EXPECT_EQ(planned.toLayout, NewestLayout);
    }
    const JobDatabaseUpgrade done = UpgradeJobDatabase(old);
    EXPECT_EQ(done.fromLayout, 1);
    EXPECT_EQ(done.toLayout, NewestLayout);
    // The task queries for the length unit (layout 2), the deletion for
    // notes and revisions, the job's save and its reading for its identity.
    EXPECT_EQ(done.replacedQueries,
              (QStringList{QStringLiteral("qrySaveJob"), QStringLiteral("qrySaveTask"), QStringLiteral("qryGetTasks"),
                           QStringLiteral("qryGetOneJob"), QStringLiteral("qryGetAllTasks"),
                           QStringLiteral("qryDeleteJob")}));
    EXPECT_EQ(done.addedQueries, QueriesOfNotesAndRevisions + QueriesOfIdentityAndListing);
    EXPECT_EQ(done.keptQueries, QStringList());

    const QString fresh = dir.filePath(QStringLiteral("fresh.bjd"));
    CreateJobDatabase(fresh);
    EXPECT_EQ(layoutOf(old), layoutOf(fresh));
    EXPECT_EQ(CheckJobDatabase(old), QStringList());
    {
        RawDb raw(old);
        EXPECT_EQ(rowsOf(raw, QStringLiteral("SELECT DISTINCT LengthUnit FROM Tasks")), QStringList{"in"});
    }
    auto session = open(old);
    EXPECT_EQ(session->db()->layout(), NewestLayout);
    expectSameJobs(jobsOf(*session->db()), before);
    const std::unique_ptr<CJob> metric = jobOf(QStringLiteral("Metric"), {inCentimetres(QStringLiteral("C"))});
    const int32_t id = StoreOf(session).SaveJob(*metric, Currency());
    expectSameTask(StoreOf(session).ReadJob(id).tasks.at(0), inCentimetres(QStringLiteral("C")));
    session.reset();

    // Up to date now: a second upgrade changes not one byte.
    const QByteArray bytes = fileBytes(old);
    EXPECT_TRUE(UpgradeJobDatabase(old).changesNothing());
    EXPECT_EQ(fileBytes(old), bytes);
}

// A query that a step replaces is replaced only where it holds the program's
// own earlier text; one someone changed is kept and named, and a query the
// file lacks is added, all in the one transaction.
TEST_F(LayoutStepsTest, AChangedQueryIsKeptAndNamedAndAMissingOneIsAdded)
{
    const QString changed = QStringLiteral("SELECT ID, Taskname, AngleDest, AngleOrigin, AvgWgt, Coupling, "
                                           "DestControl, Duration, Freq, HorizDest, HorizOrigin, LC, MaxWgt, "
                                           "VertDest, VertOrigin\nFROM Tasks ORDER BY ID");
    {
        RawDb raw(old);
        raw.exec(QStringLiteral("UPDATE StoredQueries SET Sql = '%1' WHERE Name = 'qryGetAllTasks'").arg(changed));
        raw.exec(QStringLiteral("DELETE FROM StoredQueries WHERE Name = 'qryGetJobPeople'"));
    }
    const JobDatabaseUpgrade done = UpgradeJobDatabase(old);
    EXPECT_EQ(done.replacedQueries, (QStringList{QStringLiteral("qrySaveJob"), QStringLiteral("qrySaveTask"),
                                                 QStringLiteral("qryGetTasks"), QStringLiteral("qryGetOneJob"),
                                                 QStringLiteral("qryDeleteJob")}));
    EXPECT_EQ(done.keptQueries, QStringList{QStringLiteral("qryGetAllTasks")});
    EXPECT_EQ(done.addedQueries,
              QStringList{QStringLiteral("qryGetJobPeople")} + QueriesOfNotesAndRevisions + QueriesOfIdentityAndListing);
    RawDb raw(old);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT Sql FROM StoredQueries WHERE Name = 'qryGetAllTasks'")), changed);
    EXPECT_EQ(raw.count(QStringLiteral("PRAGMA user_version")), NewestLayout);
    // db check names what the kept query lacks at the new layout.
    const QStringList problems = CheckJobDatabase(old);
    EXPECT_TRUE(problems.contains(QStringLiteral("The stored query qryGetAllTasks does not give the field LengthUnit.")))
        << problems.join(QLatin1Char('\n')).toStdString();
}

// A step that fails leaves the file exactly as it was: layout, catalogue and
// records.
TEST_F(LayoutStepsTest, AnUpgradeThatFailsChangesNothing)
{
    {
        RawDb raw(old);
        // Another program added a column of that name already.
        raw.exec(QStringLiteral("ALTER TABLE Tasks ADD COLUMN LengthUnit TEXT"));
    }
    const QStringList layout = layoutOf(old);
    const QStringList records = recordsOf(old);
    const BrennockError e = expectFailure([&] { UpgradeJobDatabase(old); }, QStringLiteral("LengthUnit"));
    // The engine's words with the step they stopped, and where to look.
    EXPECT_TRUE(e.description().startsWith(QStringLiteral("The tables could not be brought from layout 1 to "
                                                           "layout 2, which adds the length unit of each task")))
        << e.description().toStdString();
    EXPECT_TRUE(e.description().contains(QStringLiteral("brennock-cli db check"))) << e.description().toStdString();
    EXPECT_EQ(layoutOf(old), layout);
    EXPECT_EQ(recordsOf(old), records);
}

// A field of a later layout reads as a new task's value only where the
// database's layout lacks it; in a layout that stores it, a query without it
// and a value that is no unit are faults, and a save query without it stores
// an inch task but never one in centimetres.
TEST_F(LayoutStepsTest, TheUnitIsReadAndWrittenOnlyWhereTheLayoutHoldsIt)
{
    const QString path = dir.filePath(QStringLiteral("new.bjd"));
    CreateJobDatabase(path);
    int32_t id = 0;
    {
        auto session = open(path);
        const std::unique_ptr<CJob> metric = jobOf(QStringLiteral("Metric"), {inCentimetres(QStringLiteral("C"))});
        id = StoreOf(session).SaveJob(*metric, Currency());
    }
    const QStringList layout1 = [&] {
        QStringList texts;
        for (const QString& name : {QStringLiteral("qrySaveTask"), QStringLiteral("qryGetTasks")})
            texts << FindStoredQuery(JobDatabaseCatalogue(1), name)->sql;
        return texts;
    }();
    const auto set = [&](const QString& name, const QString& sql) {
        RawDb raw(path);
        raw.exec(QStringLiteral("UPDATE StoredQueries SET Sql = '%1' WHERE Name = '%2'").arg(sql, name));
    };

    // qryGetTasks of the first layout in a file of the second: the task
    // would read as inches, so it is not read at all.
    set(QStringLiteral("qryGetTasks"), layout1[1]);
    {
        auto session = open(path);
        expectFailure([&] { StoreOf(session).ReadJob(id); },
                      QStringLiteral("The stored query qryGetTasks gives no field LengthUnit."));
    }
    set(QStringLiteral("qryGetTasks"), FindStoredQuery(JobDatabaseCatalogue(), QStringLiteral("qryGetTasks"))->sql);

    // A unit the program never writes is a damaged record, even one that
    // another spelling would make sense of.
    const QString upper = QString(FindStoredQuery(JobDatabaseCatalogue(), QStringLiteral("qryGetTasks"))->sql)
                              .replace(QStringLiteral(", LengthUnit\n"), QStringLiteral(", upper(LengthUnit) AS LengthUnit\n"));
    set(QStringLiteral("qryGetTasks"), upper);
    {
        auto session = open(path);
        expectFailure([&] { StoreOf(session).ReadJob(id); },
                      QStringLiteral("The field LengthUnit of the stored query qryGetTasks holds \"CM\", which "
                                     "is not a length unit (in or cm)."));
    }
    set(QStringLiteral("qryGetTasks"), FindStoredQuery(JobDatabaseCatalogue(), QStringLiteral("qryGetTasks"))->sql);
    // The file itself holds no other: one that does is damaged.
    {
        const QString copy = dir.filePath(QStringLiteral("mm.bjd"));
        QFile::copy(path, copy);
        RawDb(copy).exec(QStringLiteral("PRAGMA ignore_check_constraints = ON; UPDATE Tasks SET LengthUnit = 'mm'"));
        expectFailure([&] { open(copy); }, QString());
        EXPECT_TRUE(CheckJobDatabase(copy).join(QLatin1Char('\n')).contains(QStringLiteral("damaged")));
    }

    // qrySaveTask without the unit: an inch task is stored as the column's
    // default, a task in centimetres is refused.
    set(QStringLiteral("qrySaveTask"), layout1[0]);
    auto session = open(path);
    const std::unique_ptr<CJob> inches = jobOf(QStringLiteral("Inches"), {*sampleTask(QStringLiteral("A"))});
    const int32_t saved = StoreOf(session).SaveJob(*inches, Currency());
    {
        RawDb raw(path);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT t.LengthUnit FROM Tasks AS t JOIN JobTasks AS l ON "
                                            "l.TaskID = t.ID WHERE l.JobID = %1")
                                 .arg(saved)),
                  QStringLiteral("in"));
    }
    const QStringList records = recordsOf(path);
    const std::unique_ptr<CJob> metric = jobOf(QStringLiteral("Metric"), {inCentimetres(QStringLiteral("C"))});
    expectFailure([&] { StoreOf(session).SaveJob(*metric, Currency()); },
                  QStringLiteral("The task \"C\" is in centimetres, but the stored query qrySaveTask takes no "
                                 "parameter LengthUnit, so it cannot be stored"));
    EXPECT_EQ(recordsOf(path), records);
}

// A session opened before another program upgraded the file sees the new
// layout before it refuses a task; an upgrade on the session's own
// connection takes effect at once.
TEST_F(LayoutStepsTest, ASessionSeesAnUpgradeMadeWhileItWasOpen)
{
    auto session = open(old);
    const std::unique_ptr<CJob> metric = jobOf(QStringLiteral("Metric"), {inCentimetres(QStringLiteral("C"))});
    ASSERT_FALSE(StoreOf(session).LayoutShortfall(*metric).isEmpty());
    UpgradeJobDatabase(old);
    EXPECT_TRUE(StoreOf(session).LayoutShortfall(*metric).isEmpty());
    const int32_t id = StoreOf(session).SaveJob(*metric, Currency());
    EXPECT_EQ(StoreOf(session).ReadJob(id).tasks.at(0).lengthUnit(), LengthUnit::Centimetres);

    const QString other = dir.filePath(QStringLiteral("other.bjd"));
    MakeLayout1File(other);
    auto own = open(other);
    EXPECT_EQ(UpgradeRefusal(*own->db()), QString());
    const JobDatabaseUpgrade done = UpgradeJobDatabase(*own->db(), QStringLiteral("test"));
    EXPECT_TRUE(done.stepsUp());
    EXPECT_EQ(own->db()->layout(), NewestLayout);
    const int32_t saved = StoreOf(own).SaveJob(*metric, Currency());
    EXPECT_EQ(StoreOf(own).ReadJob(saved).tasks.at(0).lengthUnit(), LengthUnit::Centimetres);
}

namespace {

// The titles of the jobs the All Jobs find box finds for `find`, in the
// view's order, read by the page query, and how many it says it found.
QStringList foundTitles(Connection& db, const QString& find)
{
    JobPageRequest request;
    request.find = find;
    request.rows = 1000;
    const JobPage page = JobStore(db).ReadJobPage(request);
    QStringList titles;
    for (const ListedJob& j : page.jobs)
        titles << j.node.title;
    EXPECT_EQ(page.found.value_or(0), titles.size()) << find.toStdString();
    return titles;
}

}  // namespace

// The index of the jobs' words that the find box asks on a file is made from
// the jobs stored before the upgrade, and follows every save, deletion and
// copy after it; what is sought is taken as it stands, FTS5's own signs
// included, and a find shorter than the index's trigrams still finds.
TEST_F(LayoutStepsTest, TheFindIndexFollowsTheUpgradeEverySaveDeleteAndCopy)
{
    // The file holds Packing (Shipping, Ann; Belt to pallet, Pallet to cart)
    // and Sorting in kilograms (Stores, Bo).
    int32_t stacker = 0;
    {
        std::unique_ptr<CDatabase> db = open(old);
        stacker = JobStore(*db->db()).SaveJob(
            *jobOf(QStringLiteral("Tray stacker"), {*sampleTask(QStringLiteral("Lift carton"))}), Currency());
    }
    UpgradeJobDatabase(old);
    std::unique_ptr<CDatabase> db = open(old);
    Connection& c = *db->db();
    JobStore store(c);
    const QString packing = QStringLiteral("Packing"), sorting = QStringLiteral("Sorting in kilograms"),
                  tray = QStringLiteral("Tray stacker");
    const struct {
        const char* find;
        QStringList titles;
    } finds[] = {
        {"CARTON", {tray}},       // a task's name
        {"ALLET", {packing}},     // one of two
        {"tores", {sorting}},     // the department
        {"ann", {packing}},       // the analyst
        {"k", {packing, sorting, tray}},  // shorter than a trigram
        {"ng\nSh", {}},           // never from one field into the next
        {"nothing like it", {}},
    };
    for (const auto& f : finds)
        EXPECT_EQ(foundTitles(c, QString::fromUtf8(f.find)), f.titles) << f.find;

    const QString sealer = QStringLiteral("Carton sealer \"AND\" -x*");
    const int32_t sealerId = store.SaveJob(*jobOf(sealer, {*sampleTask(QStringLiteral("Tape"))}), Currency());
    EXPECT_EQ(foundTitles(c, QStringLiteral("carton")), (QStringList{sealer, tray}));
    EXPECT_EQ(foundTitles(c, QStringLiteral("\"AND\" -x*")), QStringList{sealer});
    EXPECT_EQ(foundTitles(c, QStringLiteral("\"")), QStringList{sealer});
    store.DeleteJob(stacker);
    EXPECT_EQ(foundTitles(c, QStringLiteral("carton")), QStringList{sealer});
    EXPECT_EQ(foundTitles(c, QStringLiteral("stack")), QStringList());

    const QString copy = dir.filePath(QStringLiteral("copy.bjd"));
    CreateJobDatabase(copy);
    {
        std::unique_ptr<CDatabase> target = open(copy);
        JobStore into(*target->db());
        store.CopyTo(into);
        EXPECT_EQ(foundTitles(*target->db(), QStringLiteral("tape")), QStringList{sealer});
        EXPECT_EQ(foundTitles(*target->db(), QStringLiteral("to cart")), QStringList{packing});
    }
    // The newest jobs deleted, the next one saved takes the ID of one.
    store.DeleteJob(sealerId);
    EXPECT_EQ(foundTitles(c, QStringLiteral("tape")), QStringList());
    EXPECT_EQ(store.SaveJob(*jobOf(QStringLiteral("Bin tipper"), {*sampleTask(QStringLiteral("Tip"))}), Currency()),
              stacker);
    EXPECT_EQ(foundTitles(c, QStringLiteral("tipper")), QStringList{QStringLiteral("Bin tipper")});
    EXPECT_EQ(foundTitles(c, QStringLiteral("sealer")), QStringList());
    EXPECT_TRUE(CheckJobDatabase(old).isEmpty()) << CheckJobDatabase(old).join(QLatin1Char('\n')).toStdString();
}

// A file of the layout of notes (3) or of revisions (4) comes to the layout
// of the job identity through db upgrade with all it holds: the index of
// words is made from its jobs, the listing shows each job once as its latest
// revision, and its notes stay.
TEST_F(LayoutStepsTest, AFileOfNotesOrRevisionsUpgradesToTheJobIdentity)
{
    for (const int from : {NotesLayout, RevisionsLayout}) {
        SCOPED_TRACE(from);
        const QString path = dir.filePath(QStringLiteral("layout%1.bjd").arg(from));
        CreateJobDatabase(path, nullptr, from);
        int32_t latest = 0;
        {
            std::unique_ptr<CDatabase> db = open(path);
            JobStore store(*db->db());
            std::unique_ptr<CJob> job = jobOf(QStringLiteral("Hopper"), {*sampleTask(QStringLiteral("Tip the bin"))});
            job->Tasks().item(1)->setNote(QStringLiteral("From the floor"));
            store.SaveJob(*job, Currency());
            latest = store.SaveJob(*job, Currency());  // a revision of the first where the layout keeps them
        }
        const JobDatabaseUpgrade done = UpgradeJobDatabase(path);
        EXPECT_EQ(done.toLayout, JobIdentityLayout);
        std::unique_ptr<CDatabase> db = open(path);
        Connection& c = *db->db();
        EXPECT_EQ(c.layout(), JobIdentityLayout);
        const QStringList hopper = from >= RevisionsLayout ? QStringList{QStringLiteral("Hopper")}
                                                           : QStringList{QStringLiteral("Hopper"), QStringLiteral("Hopper")};
        EXPECT_EQ(foundTitles(c, QStringLiteral("THE BIN")), hopper);
        EXPECT_EQ(JobStore(c).ReadJob(latest, JobParts::Everything).tasks.at(0).note(), QStringLiteral("From the floor"));
        EXPECT_TRUE(CheckJobDatabase(path).isEmpty()) << CheckJobDatabase(path).join(QLatin1Char('\n')).toStdString();
    }
}
