// The All Jobs view a page at a time on a job database file: the pages show
// what the whole list shows, the view reads the next page as it is scrolled
// to the end of what it holds, and a record that cannot be read is named
// once and the rest shown.

#include "pages_against_tree.h"

#include "all_jobs_pane.h"
#include "job_database.h"
#include "message_sink.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <sqlite3.h>

namespace {

class JobPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        path = dir.filePath(QStringLiteral("pages.bjd"));
        CreateJobDatabase(path);
        db = Connection::open(path);
        pages_against_tree::SaveVariedJobs(*db);
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    void exec(const char* sql)
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<Connection> db;
};

}  // namespace

TEST_F(JobPages, ThePagesShowWhatTheWholeListShowsInEveryOrderAndFind)
{
    pages_against_tree::ExpectPagesShowTheWholeList(path);
}

// The view holds a page until it is scrolled to the end of it; then the next
// comes, and the line under it counts all the jobs throughout.
TEST_F(JobPages, TheViewReadsTheNextPageAsItIsScrolledToTheEnd)
{
    AllJobsPane pane;
    pane.resize(900, 500);
    pane.pagesModel->setSource([this] { return JobStore(*db); });
    pane.showPages();
    pane.pagesModel->reload();
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    EXPECT_EQ(pane.pagesModel->heldJobCount(), JobPagesModel::PageRows);
    EXPECT_EQ(pane.lblJobsShown->text(), QStringLiteral("250 jobs"));
    QScrollBar* bar = pane.tvwJobs->verticalScrollBar();
    for (int turn = 0; turn < 10 && pane.pagesModel->heldJobCount() < 250; ++turn) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(pane.pagesModel->heldJobCount(), 250);
    EXPECT_EQ(pane.lblJobsShown->text(), QStringLiteral("250 jobs"));

    // The find box asks the engine, and the line says how many it found.
    pane.txtFindJobs->setText(QStringLiteral("packing"));
    EXPECT_EQ(pane.lblJobsShown->text(),
              QStringLiteral("%1 of 250 jobs shown").arg(pane.pagesModel->shownJobCount()));
    EXPECT_GT(pane.pagesModel->shownJobCount(), 0);
}

// A task whose figures cannot be read is left out of its job and named once
// through the message sink, however often its page is read; the job's band
// then follows its CLI alone.
TEST_F(JobPages, ARecordThatCannotBeReadIsNamedOnceAndTheRestShown)
{
    exec("UPDATE Tasks SET Coupling = NULL WHERE ID = (SELECT TaskID FROM JobTasks WHERE JobID = 2 "
         "ORDER BY ID LIMIT 1)");
    RecordingMessageSink said;
    ScopedMessageSink guard(&said);

    JobPagesModel pages;
    pages.setSource([this] { return JobStore(*db); });
    pages.prepare(QString(), AllJobsModel::ColID, Qt::AscendingOrder);
    pages.reload();
    ASSERT_EQ(said.messages.size(), 1u);
    EXPECT_TRUE(said.messages[0].prompt.contains(QStringLiteral("of job 2"))) << said.messages[0].prompt.toStdString();
    const QModelIndex job2 = pages.node(JobNodeKey(2));
    ASSERT_TRUE(job2.isValid());
    EXPECT_EQ(pages.rowCount(job2), 0) << "its one task cannot be read";
    EXPECT_EQ(pages.rowCount(pages.node(JobNodeKey(3))), 2);
    pages.sort(AllJobsModel::ColID, Qt::DescendingOrder);
    pages_against_tree::ReadToTheEnd(pages);
    pages.sort(AllJobsModel::ColID, Qt::AscendingOrder);
    EXPECT_EQ(said.messages.size(), 1u) << "named once: " << said.messages.back().prompt.toStdString();
    pages.reload();
    EXPECT_EQ(said.messages.size(), 2u) << "named again when the list is read again";
}
