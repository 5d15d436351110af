// How a team's job database on a server grows: a database of the first
// layout as the program made it, db upgrade by its owner and not by an
// analyst.

#include "db_test_support.h"
#include "pg_test_support.h"
#include "qstring_print.h"

#include "catalogue_upgrade.h"
#include "engine_metadata.h"
#include "job_store.h"
#include "job_notes.h"
#include "job_revisions.h"
#include "layout1_files.h"
#include "pg_catalogue.h"

namespace {

// What makes a server's job database the program's of its layout: its
// catalogue, the columns of its tables, its constraints and the comment
// that names its layout.
QStringList layoutOf(const QString& database)
{
    ServerAdmin admin(database);
    return admin.column(QStringLiteral("SELECT \"Name\" || '|' || \"Sql\" || '|' || \"Parameters\"::text "
                                       "FROM brennock.\"StoredQueries\" ORDER BY \"Name\" COLLATE \"C\""))
           + admin.column(QStringLiteral("SELECT table_name || '|' || column_name || '|' || data_type || '|' || "
                                         "coalesce(column_default, '') || '|' || is_nullable "
                                         "FROM information_schema.columns WHERE table_schema = 'brennock' "
                                         "ORDER BY table_name, ordinal_position"))
           + admin.column(QStringLiteral("SELECT conrelid::regclass::text || '|' || pg_get_constraintdef(oid) "
                                         "FROM pg_constraint WHERE connamespace = 'brennock'::regnamespace "
                                         "ORDER BY 1"))
           + admin.column(QStringLiteral("SELECT obj_description('brennock'::regnamespace, 'pg_namespace')"));
}

QStringList recordsOf(const QString& database)
{
    ServerAdmin admin(database);
    return admin.column(QStringLiteral("SELECT j::text FROM brennock.\"Jobs\" AS j ORDER BY \"ID\""))
           + admin.column(QStringLiteral("SELECT t::text FROM brennock.\"Tasks\" AS t ORDER BY \"ID\""))
           + admin.column(QStringLiteral("SELECT l::text FROM brennock.\"JobTasks\" AS l ORDER BY \"ID\""));
}

std::unique_ptr<CJob> metricJob()
{
    auto job = std::make_unique<CJob>();
    job->setJobTitle(QStringLiteral("Metric"));
    CTask t = *sampleTask(QStringLiteral("C"));
    t.setLC(23);
    t.setLengthUnit(LengthUnit::Centimetres);
    t.setVertOrigin(75);
    addTask(*job, t);
    return job;
}

}  // namespace

// A team database the program made at the first layout opens, checks and
// reads as it did; the program makes the first layout as it made it then;
// its owner's db upgrade brings it to the tables and catalogue of a new one.
TEST_F(ServerTest, AFirstLayoutDatabaseWorksAndItsOwnerUpgradesIt)
{
    ServerAdmin(database).exec(QString::fromUtf8(Layout1Data(QStringLiteral("server_job_database.sql"))));
    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1_made").arg(database));
    const QString made = database + QStringLiteral("_made");
    CreateServerJobDatabase(ServerUri(made), nullptr, 1);
    // qryNotifyJobsChanged is an optional query that the program writes
    // into a database of the first layout since; one made then lacks it.
    ServerAdmin(made).exec(
        QStringLiteral("DELETE FROM brennock.\"StoredQueries\" WHERE \"Name\" = 'qryNotifyJobsChanged'"));
    EXPECT_EQ(layoutOf(made), layoutOf(database));

    EXPECT_EQ(CheckJobDatabase(uri), QStringList());
    std::vector<StoredJob> before;
    {
        auto session = OpenSession(uri);
        EXPECT_EQ(session->db()->layout(), 1);
        StoreOf(session).ForEachJob([&](const StoredJob& j) { before.push_back(j); }, {});
        ASSERT_EQ(before.size(), 2u);
        EXPECT_EQ(before[1].cli, QStringLiteral("3.5911"));
        // A task in centimetres is refused with what its owner runs.
        const std::unique_ptr<CJob> metric = metricJob();
        const QStringList records = recordsOf(database);
        expectFailure([&] { StoreOf(session).SaveJob(*metric, Currency()); },
                      QStringLiteral("Its administrator brings it to layout %1 with the command brennock-cli db upgrade")
                          .arg(NewestLayout));
        EXPECT_EQ(recordsOf(database), records);
    }

    const JobDatabaseUpgrade done = UpgradeJobDatabase(uri);
    EXPECT_EQ(done.fromLayout, 1);
    EXPECT_EQ(done.toLayout, NewestLayout);
    EXPECT_EQ(done.replacedQueries,
              (QStringList{QStringLiteral("qrySaveJob"), QStringLiteral("qrySaveTask"), QStringLiteral("qryGetTasks"),
                           QStringLiteral("qryGetOneJob"), QStringLiteral("qryGetAllTasks"),
                           QStringLiteral("qryDeleteJob"), QStringLiteral("qryExportJobs")}));
    EXPECT_EQ(done.keptQueries, QStringList());

    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1_fresh").arg(database));
    const QString fresh = database + QStringLiteral("_fresh");
    CreateServerJobDatabase(ServerUri(fresh));
    EXPECT_EQ(layoutOf(database), layoutOf(fresh));
    EXPECT_EQ(CheckJobDatabase(uri), QStringList());

    auto session = OpenSession(uri);
    std::vector<StoredJob> after;
    StoreOf(session).ForEachJob([&](const StoredJob& j) { after.push_back(j); }, {});
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        for (size_t t = 0; t < after[i].tasks.size(); ++t)
            expectSameTask(after[i].tasks[t], before[i].tasks[t]);
    const std::unique_ptr<CJob> metric = metricJob();
    const int32_t id = StoreOf(session).SaveJob(*metric, Currency());
    EXPECT_EQ(StoreOf(session).ReadJob(id).tasks.at(0).lengthUnit(), LengthUnit::Centimetres);
    EXPECT_TRUE(UpgradeJobDatabase(uri).changesNothing());
    for (const QString& other : {made, fresh})
        ServerAdmin().exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(other));
}

// Only the role that owns the tables changes them, or a role that may act as
// it: an analyst, and the owner of the guide's team (who keeps the jobs and
// the catalogue but may not alter a table), are told who may, and nothing
// changes; the server's superuser upgrades, the step runs as the tables' role
// and everyone keeps their rights.
TEST_F(ServerTest, OnlyTheRoleOfTheTablesUpgradesTheTeamDatabase)
{
    TeamRoles::setUp(database, 1);
    const QStringList layout = layoutOf(database);
    for (const char* role : {TeamRoles::Ann, TeamRoles::Owner}) {
        const QString user = ServerUri(database, QLatin1String(role), TeamRoles::password(role));
        {
            auto session = OpenSession(user);
            EXPECT_EQ(UpgradeRefusal(*session->db()),
                      QStringLiteral("Only the role that owns the tables of the team database (brennock_schema), "
                                     "or a member of it, may change them, and you are connected as %1. The "
                                     "administrator runs the upgrade on the server, as its superuser: runuser "
                                     "-u postgres -- brennock-cli db upgrade postgresql:///%2")
                          .arg(QLatin1String(role), database));
            EXPECT_TRUE(PlannedUpgrade(*session->db()).stepsUp());
        }
        expectFailure([&] { UpgradeJobDatabase(user); },
                      QStringLiteral("Only the role that owns the tables of the team database"));
        EXPECT_EQ(layoutOf(database), layout);
    }

    EXPECT_TRUE(UpgradeJobDatabase(uri).stepsUp());
    ServerAdmin admin(database);
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM pg_class WHERE relnamespace = 'brennock'::regnamespace "
                                          "AND relowner <> 'brennock_schema'::regrole")),
              QStringLiteral("0"));
    // The analysts keep their rights on the table that gained a column.
    const QString ann = ServerUri(database, QLatin1String(TeamRoles::Ann), TeamRoles::password(TeamRoles::Ann));
    auto session = OpenSession(ann);
    EXPECT_EQ(session->db()->layout(), NewestLayout);
    const std::unique_ptr<CJob> metric = metricJob();
    const int32_t id = StoreOf(session).SaveJob(*metric, Currency());
    EXPECT_EQ(StoreOf(session).ReadJob(id).tasks.at(0).lengthUnit(), LengthUnit::Centimetres);

    // The find box's trigram indexes came with the upgrade (the tables' role
    // owns the database, so it may make the trusted extension pg_trgm), and
    // an analyst's find goes through them; without them db check says so.
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = 'brennock' "
                                          "AND indexname IN ('JobsByWords', 'TasksByWords')")),
              QStringLiteral("2"));
    JobPageRequest find;
    find.find = QStringLiteral("ETRI");
    const JobPage page = StoreOf(session).ReadJobPage(find);
    ASSERT_EQ(page.jobs.size(), 1u);
    EXPECT_EQ(page.jobs[0].node.title, QStringLiteral("Metric"));
    EXPECT_EQ(session->db()->engine().notes(*session->db()), QStringList());
    admin.exec(QStringLiteral("DROP INDEX brennock.\"TasksByWords\""));
    const QStringList notes = session->db()->engine().notes(*session->db());
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("the All Jobs find box reads every job"))) << notes[0].toStdString();
    // The new tables take the rights of the job tables: the analysts save
    // notes, photos and revisions, each revision under the login that saved
    // it, and the owner deletes a job with all of them.
    metric->setFindings(QStringLiteral("Lower the hopper."));
    CTask& task = *metric->Tasks().item(1);
    task.setNote(QStringLiteral("From the floor"));
    task.setPhotos({{QByteArray(PhotoPartBytes + 5, 'p'), "png"}});
    const int32_t noted = StoreOf(session).SaveJob(*metric, Currency());
    EXPECT_EQ(RevisionOf(*session->db(), noted)->savedBy, QLatin1String(TeamRoles::Ann));
    EXPECT_EQ(RevisionOf(*session->db(), noted)->previous, id);
    const QString ben = ServerUri(database, QLatin1String(TeamRoles::Ben), TeamRoles::password(TeamRoles::Ben));
    auto bens = OpenSession(ben);
    const StoredJob read = StoreOf(bens).ReadJob(noted, JobParts::Everything);
    EXPECT_EQ(read.findings, metric->findings());
    EXPECT_EQ(read.tasks.at(0).photos(), task.photos());
    CJob his;
    SetJobHeader(his, read);
    addTask(his, read.tasks.at(0));
    his.setRevisionOf(CJob::StoredAs{noted, bens->db()->path()});
    const int32_t hisRevision = StoreOf(bens).SaveJob(his, Currency());
    EXPECT_EQ(RevisionOf(*bens->db(), hisRevision)->savedBy, QLatin1String(TeamRoles::Ben));
    try {
        StoreOf(session).SaveJob(*metric, Currency());
        ADD_FAILURE() << "ann saved over ben's revision";
    } catch (const RevisionConflictError& e) {
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Since you opened this job, ben on ")))
            << e.description().toStdString();
    }
    const QString owner = ServerUri(database, QLatin1String(TeamRoles::Owner), TeamRoles::password(TeamRoles::Owner));
    EXPECT_NO_THROW(StoreOf(OpenSession(owner)).DeleteJob(hisRevision));
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"TaskPhotos\"")), QStringLiteral("0"));
}

// A schema whose comment names a layout this version does not know, or a
// number it cannot read, is only ever read: nothing is saved into it and
// db upgrade leaves it alone.
TEST_F(ServerTest, AJobDatabaseOfAnUnknownLayoutIsOnlyRead)
{
    const struct {
        const char* comment;
        const char* said;
    } cases[] = {
        {"Brennock II job database, layout 99", "(layout 99;"},
        {"Brennock II job database, layout 99999999999",
         "(its schema says \"Brennock II job database, layout 99999999999\";"},
        {"Brennock II job database, layout 2x", "(its schema says \"Brennock II job database, layout 2x\";"},
    };
    CreateServerJobDatabase(uri);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        ServerAdmin(database).exec(QStringLiteral("COMMENT ON SCHEMA brennock IS '%1'").arg(QLatin1String(c.comment)));
        const QStringList records = recordsOf(database);
        {
            auto session = OpenSession(uri);
            EXPECT_TRUE(session->db()->isReadOnly());
            EXPECT_TRUE(session->db()->readOnlyReason().contains(QLatin1String(c.said)))
                << session->db()->readOnlyReason().toStdString();
            const std::unique_ptr<CJob> metric = metricJob();
            expectFailure([&] { StoreOf(session).SaveJob(*metric, Currency()); });
        }
        expectFailure([&] { UpgradeJobDatabase(uri); }, QLatin1String(c.said));
        EXPECT_EQ(recordsOf(database), records);
    }
}
