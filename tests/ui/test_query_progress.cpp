// A stored query that takes its time: the window shows progress with Cancel,
// and Cancel stops the query at once with a message naming it.

#include "database.h"
#include "test_session.h"
#include "job_database.h"
#include "main_menu.h"
#include "main_window.h"
#include "query_progress_dialog.h"
#include "worksheet_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

TEST(QueryProgressDialog, ASlowQueryShowsProgressAndCancelStopsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slow.bjd"));
    CreateJobDatabase(path);
    {
        // A catalogue whose count of the jobs, the All Jobs view's first
        // query, never ends and never gives a record.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "UPDATE StoredQueries SET Sql = 'WITH RECURSIVE n(x) AS (SELECT 1 "
                               "UNION ALL SELECT x + 1 FROM n) SELECT x AS Jobs "
                               "FROM n WHERE x < 0' WHERE Name = 'qryCountJobs'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    WorksheetWindow w;
    w.window.setDatabase(OpenSession(path));
    w.window.show();
    QueryProgressDialog progress(&w.window);
    ScopedQueryProgress installed(&progress);

    bool shown = false;
    QString label;
    QTimer::singleShot(900, [&] {
        QProgressDialog* d = progress.dialog();
        if (!d)
            return;
        shown = d->isVisible() && d->isModal();
        label = d->findChild<QLabel*>()->text();
        // A picture of it for whoever looks at the build.
        const QString shots = qEnvironmentVariable("BRENNOCK_SCREENSHOTS");
        if (!shots.isEmpty())
            d->grab().save(QDir(shots).filePath(QStringLiteral("query-progress.png")));
        d->findChild<QPushButton*>()->click();
    });
    QElapsedTimer timer;
    timer.start();
    w.window.commands()->job->mnuViewJobs_Click();

    EXPECT_LT(timer.elapsed(), Connection::QueryTimeLimitMs);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(label.contains(QStringLiteral("stored query qryCountJobs"))) << label.toStdString();
    EXPECT_EQ(progress.dialog(), nullptr);  // gone once the query ended
    ASSERT_EQ(w.messages.messages.size(), 1u);
    EXPECT_EQ(w.messages.messages[0].prompt,
              QStringLiteral("The stored jobs could not be listed.\n\nThe stored query "
                             "qryCountJobs was cancelled."));
    EXPECT_EQ(w.window.currentView(), frmMain::WorksheetView);
}

}  // namespace
