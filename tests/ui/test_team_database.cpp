// File > Open Team Database...: where a team's job database is, a password
// asked for only when the server wants one, and nothing of it kept.

#include "other_process.h"
#include "server_name.h"
#include "team_database_dialog.h"
#include "window_fixture.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

TEST(TeamDatabaseDialog, TheFieldsMakeAUriAndAUriFillsTheFields)
{
    const struct {
        QString host, port, database, user, options;
        QString uri;
    } cases[] = {
        {"dbserver", "5433", "jobs", "ann", "", "postgresql://ann@dbserver:5433/jobs"},
        {"dbserver", "", "jobs", "", "", "postgresql://dbserver/jobs"},
        {"", "", "", "", "", "postgresql://"},
        {"", "5433", "jobs", "", "", "postgresql:///jobs?port=5433"},
        {"/var/run/postgresql", "", "jobs", "ann", "", "postgresql://ann@/jobs?host=%2Fvar%2Frun%2Fpostgresql"},
        {"::1", "5432", "jobs", "", "", "postgresql://[::1]:5432/jobs"},
        {"dbserver", "", "Jobs Nord", "anne-marie o'neill", "", "postgresql://anne-marie%20o%27neill@dbserver/Jobs%20Nord"},
        // The options stay, whatever they hold.
        {"dbserver", "", "jobs", "ann", "sslmode=verify-full&sslrootcert=/home/ann/team ca.crt",
         "postgresql://ann@dbserver/jobs?sslmode=verify-full&sslrootcert=%2Fhome%2Fann%2Fteam%20ca.crt"},
        {"", "5433", "", "", "service=team", "postgresql:///?port=5433&service=team"},
        {"/var/run/postgresql", "", "jobs", "", "application_name=Brennock II",
         "postgresql:///jobs?host=%2Fvar%2Frun%2Fpostgresql&application_name=Brennock%20II"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        TeamDatabaseDialog dialog;
        dialog.txtServer->setText(c.host);
        dialog.txtPort->setText(c.port);
        dialog.txtDatabase->setText(c.database);
        dialog.txtUser->setText(c.user);
        dialog.txtOptions->setText(c.options);
        EXPECT_EQ(dialog.uri(), c.uri);
        TeamDatabaseDialog again;
        again.setUri(c.uri);
        EXPECT_EQ(again.txtServer->text(), c.host);
        EXPECT_EQ(again.txtPort->text(), c.port);
        EXPECT_EQ(again.txtDatabase->text(), c.database);
        EXPECT_EQ(again.txtUser->text(), c.user);
        EXPECT_EQ(again.txtOptions->text(), c.options);
        EXPECT_EQ(again.uri(), c.uri);
    }
    // A URI with a password fills no field with it, and keeps every other
    // option; a password typed among the options is left out too.
    TeamDatabaseDialog dialog;
    dialog.setUri(QStringLiteral("postgresql://ann:s3cret@dbserver/jobs?password=other&sslmode=require"));
    EXPECT_EQ(dialog.uri(), QStringLiteral("postgresql://ann@dbserver/jobs?sslmode=require"));
    for (const QLineEdit* box : dialog.findChildren<QLineEdit*>())
        EXPECT_FALSE(box->text().contains(QStringLiteral("s3cret")) || box->text().contains(QStringLiteral("other")));
    dialog.txtOptions->setText(QStringLiteral("sslmode=require&PASSWORD=typed"));
    EXPECT_EQ(dialog.uri(), QStringLiteral("postgresql://ann@dbserver/jobs?sslmode=require"));
    EXPECT_EQ(dialog.findChildren<QLineEdit*>().size(), 5);
    EXPECT_TRUE(dialog.buttons->button(QDialogButtonBox::Open));

    // A picture of it for whoever looks at the build.
    const QString shots = qEnvironmentVariable("BRENNOCK_SCREENSHOTS");
    if (!shots.isEmpty()) {
        dialog.setUri(QStringLiteral("postgresql://ann@dbserver/jobs?sslmode=verify-full&sslrootcert=%2Fhome%2Fann%2Fteam-ca.crt"));
        dialog.show();
        dialog.grab().save(QDir(shots).filePath(QStringLiteral("team-database.png")));
    }
}

TEST(TeamDatabaseDialog, ThePasswordQuestionHidesWhatIsTyped)
{
    QInputDialog dialog;
    PasswordDialogSource::Configure(dialog, QStringLiteral("postgresql://ann@dbserver/jobs"), QStringLiteral("ann"));
    EXPECT_EQ(dialog.textEchoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Brennock II"));
    EXPECT_EQ(dialog.labelText(),
              QStringLiteral("The database server postgresql://ann@dbserver/jobs wants the password of ann."));
    EXPECT_TRUE(dialog.textValue().isEmpty());

    // An "&" of the address is shown as it stands, not taken for an access key.
    PasswordDialogSource::Configure(dialog, QStringLiteral("postgresql://ann@dbserver/jobs?sslmode=require&connect_timeout=5"),
                                    QStringLiteral("ann"));
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->buddy(), nullptr) << label->text().toStdString();
    }
}

TEST(TeamDatabaseNames, ShownAndRememberedWithoutThePassword)
{
    const struct {
        QString uri, shown;
    } cases[] = {
        {"postgresql://ann:s3cret@dbserver:5433/jobs", "postgresql://ann@dbserver:5433/jobs"},
        {"postgres://ann:s%40cret@dbserver/jobs?sslmode=require&password=s3cret",
         "postgres://ann@dbserver/jobs?sslmode=require"},
        {"postgresql://ann@dbserver/jobs", "postgresql://ann@dbserver/jobs"},
        {"postgresql://:pw@/jobs", "postgresql:///jobs"},
        {"postgresql://[::1]:5432,db2:6432/jobs?application_name=x%20y",
         "postgresql://[::1]:5432,db2:6432/jobs?application_name=x%20y"},
        // What libpq cannot read is never shown, the password in it included.
        {"postgresql://dbserver/jobs?PASSWORD=x", "postgresql://(an address that could not be read)"},
        {"postgresql://ann:pa/ss@dbserver/jobs", "postgresql://(an address that could not be read)"},
        {"POSTGRESQL://:pw@/jobs", "POSTGRESQL://(an address that could not be read)"},
    };
    QTemporaryDir dir;
    ProgramSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        EXPECT_TRUE(IsServerName(c.uri));
        EXPECT_EQ(ServerNameWithoutPassword(c.uri), c.shown);
        settings.addRecentDatabase(c.uri);
        EXPECT_EQ(settings.recentDatabases().first(), c.shown);
    }
    EXPECT_FALSE(IsServerName(QStringLiteral("/home/ann/postgresql/jobs.bjd")));
    EXPECT_FALSE(IsServerName(QStringLiteral("postgresql:jobs.bjd")));
}

// A team database opened with TLS settings, remembered in Recent and offered
// again in the dialog, comes back with every setting: sslmode=verify-full
// never quietly becomes libpq's default.
TEST(TeamDatabaseNames, RecentAndTheDialogKeepEveryOptionButThePassword)
{
    QTemporaryDir dir;
    ProgramSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    settings.addRecentDatabase(QStringLiteral(
        "postgresql://ann:s3cret@dbserver/jobs?sslmode=verify-full&sslrootcert=%2Fhome%2Fann%2Fca.crt"
        "&target_session_attrs=read-write"));
    const QString remembered = settings.recentDatabases().value(0);
    EXPECT_EQ(remembered, QStringLiteral("postgresql://ann@dbserver/jobs?sslmode=verify-full&"
                                         "sslrootcert=%2Fhome%2Fann%2Fca.crt&target_session_attrs=read-write"));
    TeamDatabaseDialog dialog;
    dialog.setUri(remembered);
    EXPECT_EQ(dialog.txtOptions->text(),
              QStringLiteral("sslmode=verify-full&sslrootcert=/home/ann/ca.crt&target_session_attrs=read-write"));
    EXPECT_EQ(dialog.uri(), remembered);
}

// A server that cannot be reached leaves the window on its database, says
// why, and keeps nothing of the server.
TEST_F(WindowOnDatabase, ATeamDatabaseThatCannotBeReachedLeavesTheWindowAsItWas)
{
    const QString uri = QStringLiteral("postgresql://ann:s3cret@no-such-host.invalid/jobs");
    dialog.answers = {uri};
    cmd->menu->mnuFileOpenTeamDatabase->trigger();
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(dialog.asked[0].title, QStringLiteral("Open Team Database"));
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString prompt = messages.messages[0].prompt;
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("The job database postgresql://ann@no-such-host.invalid/jobs "
                                                 "could not be opened.")))
        << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("could not translate host name"))) << prompt.toStdString();
    EXPECT_FALSE(prompt.contains(QStringLiteral("s3cret")));
    EXPECT_EQ(databaseName(), path);
    EXPECT_FALSE(settings->recentDatabases().join(' ').contains(QStringLiteral("postgresql")));

    // Cancelled: nothing happens.
    messages.messages.clear();
    cmd->menu->mnuFileOpenTeamDatabase->trigger();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(databaseName(), path);
}

// An address that libpq cannot read is said to be unreadable, never shown:
// the password written into it stays out of the message and the window.
TEST_F(WindowOnDatabase, ATeamDatabaseAddressThatCannotBeReadIsNeverShown)
{
    const QStringList uris = {
        QStringLiteral("postgresql://ann:Xq7%zzZp9@127.0.0.1:1/jobs"),
        QStringLiteral("postgresql://ann:Xq7/Zp9@127.0.0.1:1/jobs"),
        QStringLiteral("postgresql://ann@127.0.0.1:1/jobs?passwrd=Xq7Zp9"),
    };
    for (const QString& uri : uris) {
        SCOPED_TRACE(uri.toStdString());
        messages.messages.clear();
        EXPECT_FALSE(cmd->database->OpenDatabase(uri));
        const QString shown = prompts().join('\n') + w().windowTitle();
        EXPECT_TRUE(shown.contains(QStringLiteral("could not be read"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("Xq7"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("Zp9"))) << shown.toStdString();
        EXPECT_EQ(databaseName(), path);
    }
}

// Started with a password on its command line, the program wipes it from
// what the process list shows.
TEST(TeamDatabaseNames, APasswordOnTheCommandLineIsWipedFromTheProcessList)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        env.insert(QString::fromLatin1(variable), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    // It warns, then fails to reach the server: a message box waits either way.
    program.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brennock")),
                  {QStringLiteral("postgresql://ann:Xq7Zp9secret@127.0.0.1:1/jobs")});
    ASSERT_TRUE(program.waitForStarted());
    const QByteArray shown = ShownCommandLine(program.processId(), "Xq7Zp9secret");
    EXPECT_TRUE(shown.contains("postgresql://ann:")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Xq7Zp9secret")) << shown.toStdString();
    program.kill();
    program.waitForFinished(10000);
}
