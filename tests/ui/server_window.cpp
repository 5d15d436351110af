// The window on a team's job database on a PostgreSQL server (run inside a
// throw-away cluster, as the other server tests): opened from the File menu,
// saving, and a server that goes away and comes back under the running
// program.

#include "pg_test_support.h"
#include "password_source.h"
#include "window_fixture.h"

#include "all_jobs_pane.h"
#include "job_tree_model.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTreeView>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QStackedWidget>
#include <QThread>

namespace {

// Stops or starts the test cluster, as its administrator would.
void cluster(const char* action)
{
    const int status = QProcess::execute(
        QStringLiteral("pg_ctlcluster"),
        {qEnvironmentVariable("PGVERSION"), QStringLiteral("regress"), QLatin1String(action),
         QStringLiteral("-m"), QStringLiteral("fast")});
    ASSERT_EQ(status, 0) << "pg_ctlcluster " << action;
    if (QByteArray(action) != "start")
        return;
    QElapsedTimer timer;
    timer.start();
    while (QProcess::execute(QStringLiteral("pg_isready"), {QStringLiteral("-q")}) != 0
           && timer.elapsed() < 30000)
        QThread::msleep(100);
}

class ScriptedPasswords : public PasswordSource {
public:
    std::optional<QString> askPassword(const QString& server, const QString& user) override
    {
        asked << server + QLatin1Char(' ') + user;
        return answer;
    }
    std::optional<QString> answer;
    QStringList asked;
};

class WindowOnServer : public WindowOnDatabase {
public:
    void SetUp() override
    {
        ASSERT_TRUE(InsideThrowAwayServer());
        WindowOnDatabase::SetUp();
        database = QStringLiteral("w%1").arg(QCoreApplication::applicationPid());
        ServerAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
        ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1").arg(database));
        uri = ServerUri(database);
        CreateJobDatabase(uri);
    }
    void TearDown() override
    {
        WindowOnDatabase::TearDown();
        ServerAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    }

    void openTeamDatabase(const QString& name)
    {
        dialog.answers = {name};
        cmd->menu->mnuFileOpenTeamDatabase->trigger();
    }
    QString scalar(const QString& sql) { return ServerAdmin(database).scalar(sql); }
    int jobsInTree()
    {
        const QModelIndex root = cmd->allJobs->node(QStringLiteral("JOBS"));
        return root.isValid() ? root.model()->rowCount(root) : -1;
    }

    QString database;
    QString uri;
};

}  // namespace

TEST_F(WindowOnServer, OpenedFromTheMenuItSavesAndLists)
{
    openTeamDatabase(uri);
    ASSERT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    EXPECT_EQ(databaseName(), uri);
    EXPECT_TRUE(w().database()->db()->isServer());
    EXPECT_TRUE(w().windowTitle().contains(database + QStringLiteral(" on localhost")))
        << w().windowTitle().toStdString();
    EXPECT_EQ(settings->recentDatabases().value(0), uri);

    unsavedJob();
    cmd->menu->mnuFileSave->trigger();
    ASSERT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM brennock.\"JobTasks\"")), QStringLiteral("2"));
    cmd->menu->mnuViewJobs->trigger();
    EXPECT_EQ(w().currentView(), frmMain::AllJobsView);
    EXPECT_EQ(jobsInTree(), 1);
    const QString shots = qEnvironmentVariable("BRENNOCK_SCREENSHOTS");
    if (!shots.isEmpty()) {
        w().show();
        cmd->allJobs->tvwJobs->expandAll();
        w().grab().save(QDir(shots).filePath(QStringLiteral("all-jobs-team.png")));
    }

    // The team database is offered again, filled in, the next time.
    dialog.answers = {QString()};
    cmd->menu->mnuFileOpenTeamDatabase->trigger();
    ASSERT_EQ(dialog.asked.size(), 2u);
    EXPECT_EQ(dialog.asked[1].initialFile, uri);
}

// A server stopped and started again under the running window: the command
// that meets the lost connection says so, the unsaved job stays in the
// window, and the next command works.
TEST_F(WindowOnServer, AServerThatGoesAwayAndComesBackCostsOneMessage)
{
    openTeamDatabase(uri);
    unsavedJob();
    cmd->menu->mnuFileSave->trigger();
    ASSERT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    addTask(MakeTask("Load pallet", "30", "0.2"));
    ASSERT_EQ(w().job().TaskCount(), 3);

    cluster("stop");
    cmd->menu->mnuViewJobs->trigger();
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString prompt = messages.messages[0].prompt;
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("The stored jobs could not be listed."))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("was lost"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("The next command connects again"))) << prompt.toStdString();
    EXPECT_EQ(w().job().TaskCount(), 3);
    EXPECT_EQ(w().currentView(), frmMain::WorksheetView);

    cluster("start");
    messages.messages.clear();
    cmd->menu->mnuViewJobs->trigger();
    EXPECT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    EXPECT_EQ(jobsInTree(), 1);
    cmd->menu->mnuViewWorksheet->trigger();
    cmd->menu->mnuFileSave->trigger();
    EXPECT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM brennock.\"JobTasks\"")), QStringLiteral("5"));
}

// The password is asked for only when the server wants one and libpq has
// none; a wrong one is refused without being shown.
TEST_F(WindowOnServer, APasswordIsAskedForWhenTheServerWantsOne)
{
    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1_team").arg(database));
    TeamRoles::setUp(database + QStringLiteral("_team"));
    const QString annUri = ServerUri(database + QStringLiteral("_team"), QStringLiteral("ann"));
    const QByteArray savedPassword = qgetenv("PGPASSWORD");
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", "/nonexistent");
    ScriptedPasswords passwords;
    cmd->database->UsePasswords(&passwords);

    passwords.answer = QStringLiteral("Wr0ngSecret");
    openTeamDatabase(annUri);
    ASSERT_EQ(passwords.asked, QStringList{annUri + QStringLiteral(" ann")});
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.contains(QStringLiteral("password authentication failed")))
        << messages.messages[0].prompt.toStdString();
    EXPECT_FALSE(messages.messages[0].prompt.contains(QStringLiteral("Wr0ngSecret")));
    EXPECT_EQ(databaseName(), path);

    passwords.answer = TeamRoles::password(TeamRoles::Ann);
    messages.messages.clear();
    openTeamDatabase(annUri);
    EXPECT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    EXPECT_EQ(databaseName(), annUri);
    EXPECT_EQ(passwords.asked.size(), 2);
    EXPECT_FALSE(settings->recentDatabases().join(' ').contains(TeamRoles::password(TeamRoles::Ann)));

    qputenv("PGPASSWORD", savedPassword);
    qunsetenv("PGPASSFILE");
    window.reset();
    ServerAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1_team WITH (FORCE)").arg(database));
}

// Saving a job in centimetres into a team database of the first layout: an
// analyst, who may not change the tables, is told who can and nothing is
// saved; its owner is asked, and Yes upgrades it and saves.
TEST_F(WindowOnServer, SavingCentimetresIntoAnOlderTeamDatabaseTellsWhoMayUpgradeIt)
{
    const QString team = database + QStringLiteral("_team");
    ServerAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(team));
    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1").arg(team));
    TeamRoles::setUp(team, 1);
    const auto metricJob = [&] {
        cmd->menu->mnuWeightKg->trigger();
        cmd->menu->mnuUnitsCentimetres->trigger();
        addTask({"Shelf to bench", {"8.5", "12", "40", "75", "33", "120", "30", "0", {}, "2", "1"}, "Fair", true});
        fillHeader(QStringLiteral("Metric shelves"));
    };
    const auto jobs = [&] { return ServerAdmin(team).scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")); };

    openTeamDatabase(ServerUri(team, QLatin1String(TeamRoles::Ann), TeamRoles::password(TeamRoles::Ann)));
    ASSERT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    metricJob();
    EXPECT_FALSE(cmd->job->mnuFileSave_Click());
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_EQ(messages.messages[0].buttons, MsgButtons::OK);
    EXPECT_TRUE(prompts()[0].contains(QStringLiteral("cannot store them yet: it was made by an earlier version")))
        << prompts()[0].toStdString();
    EXPECT_TRUE(prompts()[0].contains(QStringLiteral("Only the owner of the team database (brennock_owner) may "
                                                     "upgrade it, and you are connected as ann. The owner runs "
                                                     "brennock-cli db upgrade")))
        << prompts()[0].toStdString();
    EXPECT_EQ(jobs(), QStringLiteral("0"));

    cmd->unsaved->MarkClean();
    messages.messages.clear();
    openTeamDatabase(ServerUri(team, QLatin1String(TeamRoles::Owner), TeamRoles::password(TeamRoles::Owner)));
    metricJob();
    messages.answers = {MsgAnswer::Yes};
    ASSERT_TRUE(cmd->job->mnuFileSave_Click()) << prompts().join('\n').toStdString();
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_EQ(messages.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(jobs(), QStringLiteral("1"));
    EXPECT_EQ(ServerAdmin(team).scalar(QStringLiteral("SELECT \"LengthUnit\" FROM brennock.\"Tasks\"")),
              QStringLiteral("cm"));
    EXPECT_EQ(w().database()->db()->layout(), NewestLayout);
    window.reset();
    ServerAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(team));
}
