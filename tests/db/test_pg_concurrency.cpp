// Several analysts on one server job database at once, and one whose
// program is killed in the middle of a save.

#include "db_test_support.h"
#include "pg_test_support.h"
#include "qstring_print.h"

#include <QElapsedTimer>
#include <QThread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A program of its own that opens the job database and saves `jobs` jobs
// (forever when jobs is 0), each titled "<writer>-<n>" with `tasks` tasks
// named "<writer>-<n>-<k>". Exits 0 when done, 3 on a failure.
pid_t startWriter(const QString& uri, int writer, int jobs, int tasks)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    int status = 0;
    try {
        auto session = std::make_unique<CDatabase>();
        session->setdbName(uri);
        for (int n = 0; jobs == 0 || n < jobs; ++n) {
            CJob job;
            const QString title = QStringLiteral("%1-%2").arg(writer).arg(n);
            job.setJobTitle(title);
            for (int k = 0; k < tasks; ++k)
                addTask(job, *sampleTask(QStringLiteral("%1-%2").arg(title).arg(k)));
            StoreOf(session).SaveJob(job, Currency::fromCount(n));
        }
    } catch (...) {
        status = 3;
    }
    _exit(status);
}

// Every job holds exactly `tasks` links, each to a task of its own (named
// after the job), and no task is without its job.
void expectWholeJobs(ServerAdmin& db, int tasks)
{
    EXPECT_EQ(db.scalar(QStringLiteral(
                  "SELECT count(*) FROM brennock.\"Jobs\" AS j WHERE (SELECT count(*) FROM "
                  "brennock.\"JobTasks\" AS l JOIN brennock.\"Tasks\" AS t ON t.\"ID\" = "
                  "l.\"TaskID\" WHERE l.\"JobID\" = j.\"ID\" AND t.\"Taskname\" LIKE "
                  "j.\"JobTitle\" || '-%') <> %1")
                  .arg(tasks)),
              QStringLiteral("0"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Tasks\" AS t WHERE NOT "
                                       "EXISTS (SELECT 1 FROM brennock.\"JobTasks\" AS l WHERE "
                                       "l.\"TaskID\" = t.\"ID\")")),
              QStringLiteral("0"));
}

}  // namespace

TEST_F(ServerTest, FourAnalystsSavingAtOnceLoseAndMixNothing)
{
    createJobDatabase();
    std::vector<pid_t> writers;
    for (int w = 1; w <= 4; ++w)
        writers.push_back(startWriter(uri, w, 50, 3));
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    ServerAdmin db(database);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")), QStringLiteral("200"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(DISTINCT \"JobTitle\") FROM brennock.\"Jobs\"")),
              QStringLiteral("200"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Tasks\"")), QStringLiteral("600"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"JobTasks\"")), QStringLiteral("600"));
    expectWholeJobs(db, 3);
}

TEST_F(ServerTest, AProgramKilledInTheMiddleOfASaveLeavesNoPartOfThatJob)
{
    createJobDatabase();
    ServerAdmin db(database);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Full jobs: a save is long enough to be caught in its middle.
        const pid_t pid = startWriter(uri, round, 0, 24);
        ASSERT_GT(pid, 0);
        const int start = db.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")).toInt();
        QElapsedTimer timer;
        timer.start();
        while (db.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")).toInt() < start + 3
               && timer.elapsed() < 20000)
            QThread::msleep(5);
        QThread::usleep(1000 + round * 2300);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    }
    // The server notices the lost connections and rolls their saves back.
    QElapsedTimer timer;
    timer.start();
    while (db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                    "application_name = 'brennock'")) != QLatin1String("0")
           && timer.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_GE(db.scalar(QStringLiteral("SELECT count(*) FROM brennock.\"Jobs\"")).toInt(), 9);
    expectWholeJobs(db, 24);
}
