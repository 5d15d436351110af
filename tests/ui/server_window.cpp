// The window on a team's job database on a PostgreSQL server (run inside a
// throw-away cluster, as the other server tests): opened from the File menu,
// saving, and a server that goes away and comes back under the running
// program.

#include "pages_against_tree.h"
#include "pg_test_support.h"
#include "password_source.h"
#include "window_fixture.h"

#include "all_jobs_pane.h"
#include "job_revisions.h"
#include "job_change_watcher.h"
#include "job_copy.h"
#include "job_commands.h"
#include "job_saved_elsewhere.h"
#include "job_tree_nodes.h"
#include "query_progress_dialog.h"
#include "tcp_relay.h"
#include "job_tree_model.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTreeView>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Stands in for the password prompt: hands out the answer the test has set and records who was
// asked for, so a test can check both the result and the number of prompts.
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
    // Asks through a connection of its own, so it sees only what the window has committed.
    QString scalar(const QString& sql) { return ServerAdmin(database).scalar(sql); }
    int jobsInTree()
    {
        const QModelIndex root = cmd->allJobs->node(QStringLiteral("JOBS"));
        // -1 tells a tree without its JOBS node from one whose node is empty, which gives 0.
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
// that meets the stopped server says so, the unsaved job stays in the
// window, and the first command once it is back works.
TEST_F(WindowOnServer, AServerThatGoesAwayAndComesBackCostsOneMessage)
{
    openTeamDatabase(uri);
    unsavedJob();
    cmd->menu->mnuFileSave->trigger();
    ASSERT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    addTask(MakeTask("Load pallet", "30", "0.2"));
    ASSERT_EQ(w().job().TaskCount(), 3);

    ControlTestServer("stop");
    cmd->menu->mnuViewJobs->trigger();
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString prompt = messages.messages[0].prompt;
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("The stored jobs could not be listed."))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("cannot be reached"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("The job in the window is kept"))) << prompt.toStdString();
    EXPECT_EQ(w().job().TaskCount(), 3);
    EXPECT_EQ(w().currentView(), frmMain::WorksheetView);

    ControlTestServer("start");
    messages.messages.clear();
    cmd->menu->mnuViewJobs->trigger();
    EXPECT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    EXPECT_EQ(jobsInTree(), 1);
    cmd->menu->mnuViewWorksheet->trigger();
    cmd->menu->mnuFileSave->trigger();
    EXPECT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM brennock.\"JobTasks\"")), QStringLiteral("5"));
}

// A save that fails for want of the server offers a job database file on
// this computer; the job saved there goes to the team database once with
// db copy, and a save from the window afterwards does not store it again.
// A save whose COMMIT went unanswered, and that cannot be settled, says that
// it is not known whether it was saved, never that nothing was written; the
// file it is then saved to holds it under the same identity, so that the
// copy passes over the job the server did store.
TEST_F(WindowOnServer, ASaveTheServerDoesNotConfirmOffersAFileThatACopyMovesOnce)
{
    const auto teamJobs = [&] { return scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")).toInt(); };
    const auto copyFile = [&](const QString& file) {
        auto source = Connection::open(file);
        auto target = Connection::open(uri);
        return CopyJobDatabase(*source, *target);
    };
    const auto expectOffer = [&](const QString& headline) {
        ASSERT_EQ(messages.messages.size(), 1u) << prompts().join('\n').toStdString();
        const auto& offer = messages.messages[0];
        EXPECT_EQ(offer.buttons, MsgButtons::YesNo);
        EXPECT_TRUE(offer.prompt.startsWith(headline)) << offer.prompt.toStdString();
        EXPECT_TRUE(offer.prompt.contains(QStringLiteral("Save the job to a job database file on this computer")))
            << offer.prompt.toStdString();
        EXPECT_TRUE(offer.prompt.contains(QStringLiteral("brennock-cli db copy"))) << offer.prompt.toStdString();
        EXPECT_EQ(dialog.asked.back().title, QStringLiteral("Save Job to a Job Database File"));
        EXPECT_FALSE(changed());
        messages.messages.clear();
    };

    openTeamDatabase(uri);
    unsavedJob();
    ControlTestServer("stop");
    messages.answers = {MsgAnswer::Yes};
    const QString offline = file(QStringLiteral("offline.bjd"));
    dialog.answers = {offline};
    EXPECT_TRUE(cmd->job->SaveWithEntryTask(false));
    expectOffer(QStringLiteral("The job was not saved; nothing of it was written"));
    EXPECT_TRUE(w().statusBar()->currentMessage().contains(QStringLiteral("offline.bjd")))
        << w().statusBar()->currentMessage().toStdString();
    EXPECT_EQ(CountRows(offline, "Jobs"), 1);
    EXPECT_EQ(CountRows(offline, "JobTasks"), 2);

    ControlTestServer("start");
    CopyCounts copied = copyFile(offline);
    EXPECT_EQ(copied.jobs, 1);
    EXPECT_EQ(copied.tasks, 2);
    copied = copyFile(offline);
    EXPECT_EQ(copied.jobs, 0);
    EXPECT_EQ(copied.skipped, 1);
    // Saved from the window now, the job is found there already.
    EXPECT_TRUE(cmd->job->SaveWithEntryTask(false));
    EXPECT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    EXPECT_TRUE(w().statusBar()->currentMessage().contains(QStringLiteral("had been saved already")))
        << w().statusBar()->currentMessage().toStdString();
    EXPECT_EQ(teamJobs(), 1);

    // The COMMIT's answer is lost and the server cannot be asked again.
    TcpRelay relay(qEnvironmentVariable("PGHOST").toStdString(), qEnvironmentVariable("PGPORT").toInt());
    openTeamDatabase(QString::fromStdString(relay.uri(database.toStdString())) + QStringLiteral("?connect_timeout=1"));
    ASSERT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    unsavedJob();
    relay.cutAfterAnswerTo("COMMIT", true);
    messages.answers = {MsgAnswer::Yes};
    const QString unsure = file(QStringLiteral("unsure.bjd"));
    dialog.answers = {unsure};
    EXPECT_TRUE(cmd->job->SaveWithEntryTask(false));
    expectOffer(QStringLiteral("It is not known whether the job was saved."));
    EXPECT_EQ(teamJobs(), 2) << "the server did store it";
    relay.setSilent(false);
    copied = copyFile(unsure);
    EXPECT_EQ(copied.jobs, 0);
    EXPECT_EQ(copied.skipped, 1);
    EXPECT_EQ(teamJobs(), 2);

    // No is the answer that changes nothing: the job stays unsaved.
    addTask(MakeTask("Load pallet", "30", "0.2"));
    relay.setSilent(true);
    messages.answers = {MsgAnswer::No};
    EXPECT_FALSE(cmd->job->SaveWithEntryTask(false));
    EXPECT_TRUE(changed());
    EXPECT_EQ(w().job().TaskCount(), 3);
}

// A job a colleague saves or deletes (through a connection of its own, as
// another analyst's program) reaches the open All Jobs view by itself, in
// well under two seconds: the list is read again, the job the user is on
// stays current and open, and nothing asks the user anything. F5 reads the
// list again too.
TEST_F(WindowOnServer, TheAllJobsViewFollowsAColleaguesSaveAndDelete)
{
    openTeamDatabase(uri);
    auto colleague = Connection::open(uri);
    for (const char* title : {"Alpha", "Bravo", "Charlie"})
        SaveJobRecord(*colleague, QLatin1String(title));
    w().show();
    cmd->menu->mnuViewJobs->trigger();
    ASSERT_EQ(jobsInTree(), 3);
    QTreeView* tree = cmd->allJobs->tvwJobs;
    tree->setCurrentIndex(cmd->allJobs->node(JobNodeKey(2)));
    tree->expand(cmd->allJobs->node(JobNodeKey(2)));
    const auto follows = [&](int jobs) { return QTest::qWaitFor([&] { return jobsInTree() == jobs; }, 5000); };

    SaveJobRecord(*colleague, QStringLiteral("Able"));
    EXPECT_TRUE(follows(4));
    EXPECT_EQ(cmd->allJobs->currentJob(), std::optional<int32_t>(2));
    EXPECT_TRUE(tree->isExpanded(cmd->allJobs->node(JobNodeKey(2))));

    // The job the user is on is deleted: the one that took its row is current.
    {
        QueryDef remove = colleague->QueryDefs(QStringLiteral("qryDeleteJob"));
        remove.setInt32(QStringLiteral("JID"), 2);
        Connection::Transaction transaction(*colleague);
        remove.Execute();
        transaction.Commit();
    }
    EXPECT_TRUE(follows(3));
    EXPECT_EQ(cmd->allJobs->currentJob(), std::optional<int32_t>(3));  // Charlie, below Bravo

    // Its own save is none of the listener's news; F5 reads it in.
    cmd->menu->mnuViewWorksheet->trigger();
    unsavedJob();
    cmd->menu->mnuFileSave->trigger();
    cmd->menu->mnuViewJobs->trigger();
    EXPECT_EQ(jobsInTree(), 4);
    SaveJobRecord(*colleague, QStringLiteral("Delta"));
    QTest::keyClick(tree, Qt::Key_F5);
    EXPECT_EQ(jobsInTree(), 5);
    EXPECT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();

    // In the worksheet nothing is read: the list is read when it is shown.
    cmd->menu->mnuViewWorksheet->trigger();
    SaveJobRecord(*colleague, QStringLiteral("Echo"));
    QTest::qWait(3 * JobChangeWatcher::LookEveryMs);
    cmd->menu->mnuViewJobs->trigger();
    EXPECT_EQ(jobsInTree(), 6);
}

// A link that goes quiet under File > Save (a VPN that stalls): the wait
// shows progress with Cancel after half a second; Cancel ends it even though
// the server cannot hear it, the message says what happened, the job stays
// in the window unsaved, and once the link is back the save goes through.
TEST_F(WindowOnServer, ASaveOnASilentLinkCanBeCancelledAndNothingIsLost)
{
    TcpRelay relay(qEnvironmentVariable("PGHOST").toStdString(), qEnvironmentVariable("PGPORT").toInt());
    const QString relayed = QString::fromStdString(relay.uri(database.toStdString()));
    openTeamDatabase(relayed);
    ASSERT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    w().show();
    QueryProgressDialog progress(&w());
    ScopedQueryProgress installed(&progress);
    unsavedJob();

    relay.setSilent(true);
    QString label;
    QTimer::singleShot(1500, [&] {
        QProgressDialog* d = progress.dialog();
        if (!d)
            return;
        label = d->labelText();
        const QString shots = qEnvironmentVariable("BRENNOCK_SCREENSHOTS");
        if (!shots.isEmpty())
            d->grab().save(QDir(shots).filePath(QStringLiteral("wait-progress.png")));
        d->findChild<QPushButton*>()->click();
    });
    cmd->menu->mnuFileSave->trigger();
    EXPECT_TRUE(label.contains(QStringLiteral("Waiting for the database server"))) << label.toStdString();
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString prompt = messages.messages[0].prompt;
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("The job was not saved"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("was cancelled"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("The job in the window is kept"))) << prompt.toStdString();
    EXPECT_EQ(progress.dialog(), nullptr);
    EXPECT_EQ(w().job().TaskCount(), 2);
    EXPECT_TRUE(changed());

    relay.setSilent(false);
    messages.messages.clear();
    cmd->menu->mnuFileSave->trigger();
    EXPECT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();
    EXPECT_FALSE(changed());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")), QStringLiteral("1"));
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

// The All Jobs view a page at a time on a server shows what the whole list
// shows, in every order and with every find (pages_against_tree.h).
TEST_F(WindowOnServer, ThePagesShowWhatTheWholeListShows)
{
    {
        auto db = Connection::open(uri);
        pages_against_tree::SaveVariedJobs(*db);
    }
    pages_against_tree::ExpectPagesShowTheWholeList(uri);
}

// Saving a job in centimetres into a team database of the first layout: an
// analyst, who may not change the tables, is told who can and nothing is
// saved; a role that may change them is asked, and Yes upgrades it and
// saves.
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
    EXPECT_TRUE(prompts()[0].contains(QStringLiteral("Only the role that owns the tables of the team database "
                                                     "(brennock_schema), or a member of it, may change them, "
                                                     "and you are connected as ann.")))
        << prompts()[0].toStdString();
    EXPECT_EQ(jobs(), QStringLiteral("0"));

    cmd->unsaved->MarkClean();
    messages.messages.clear();
    // The server's superuser may act as the tables' role.
    openTeamDatabase(ServerUri(team));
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

// Two analysts, each in a window of their own on the team database: the
// second to save a revision of the job they both opened is told who saved
// theirs meanwhile, by their login, and keeps both in the history.
TEST_F(WindowOnServer, TwoAnalystsSavingOneJobAreNeverSilentAndEachSignsTheirOwn)
{
    const QString team = database + QStringLiteral("_team");
    ServerAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(team));
    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1").arg(team));
    struct Drop {
        QString name;
        ~Drop() { ServerAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)); }
    } drop{team};
    TeamRoles::setUp(team);
    const auto as = [&](const char* role) {
        return ServerUri(team, QLatin1String(role), TeamRoles::password(role));
    };
    makeWindow(OpenSession(as(TeamRoles::Ann)));
    unsavedJob();
    ASSERT_TRUE(cmd->job->mnuFileSave_Click()) << prompts().join('\n').toStdString();
    const int32_t base = w().job().JobID();
    cmd->job->mnuViewJobs_Click();
    ASSERT_TRUE(cmd->job->OpenJobWhole(base));

    auto bens = std::make_unique<frmMain>(OpenSession(as(TeamRoles::Ben)));
    bens->commands()->job->mnuViewJobs_Click();
    ASSERT_TRUE(bens->commands()->job->OpenJobWhole(base));
    bens->commands()->header->setTxtInfo(JobHeaderPane::Analyst, QStringLiteral("B. Ben"));
    ASSERT_TRUE(bens->commands()->job->mnuFileSave_Click());
    const int32_t his = bens->job().JobID();

    header().setTxtInfo(JobHeaderPane::JobDescription, QStringLiteral("Ann's measurements"));
    messages.messages.clear();
    messages.answers = {MsgAnswer::SaveAsNewest};
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.startsWith(QStringLiteral("Since you opened this job, ben on ")))
        << messages.messages[0].prompt.toStdString();
    const int32_t hers = w().job().JobID();
    Connection& db = *w().database()->db();
    EXPECT_EQ(RevisionOf(db, hers)->previous, his);
    EXPECT_EQ(RevisionOf(db, hers)->savedBy, QStringLiteral("ann"));
    EXPECT_EQ(RevisionOf(db, his)->savedBy, QStringLiteral("ben"));
    cmd->job->mnuViewJobs_Click();
    EXPECT_EQ(jobsInTree(), 1);
    cmd->allJobs->showJob(hers);
    EXPECT_EQ(cmd->allJobs->lstJobHistory->topLevelItemCount(), 2);
    bens.reset();
    window.reset();
}
