// The All Jobs view read again: F5 on a job database file (a server's is in
// server_window.cpp, with the view that follows a colleague's save by
// itself), keeping the place and the selection of the user.

#include "window_fixture.h"

#include "job_saved_elsewhere.h"

#include "all_jobs_pane.h"
#include "job_tree_model.h"
#include "job_tree_nodes.h"

#include <QApplication>
#include <QTest>
#include <QTreeView>

namespace {

class ReadAgain : public WindowOnDatabase {
public:
    int jobsInTree()
    {
        const QModelIndex root = cmd->allJobs->node(QString::fromLatin1(JobTreeRootKey));
        return root.isValid() ? root.model()->rowCount(root) : -1;
    }
};

}  // namespace

// F5 is the key of View > All Jobs: pressed in the All Jobs view, wherever
// the keyboard is in it, it reads the list again; the job the user was on
// stays the current one, the jobs opened stay open, and the find box keeps
// what was typed.
TEST_F(ReadAgain, F5ReadsTheListAgainKeepingThePlace)
{
    for (const char* title : {"Alpha", "Bravo", "Charlie"})
        SaveJobRecordElsewhere(path, QLatin1String(title));
    w().show();
    QApplication::setActiveWindow(&w());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    cmd->menu->mnuViewJobs->trigger();
    ASSERT_EQ(jobsInTree(), 3);
    QTreeView* tree = cmd->allJobs->tvwJobs;
    const QModelIndex bravo = cmd->allJobs->node(JobNodeKey(2));
    ASSERT_TRUE(bravo.isValid());
    tree->setCurrentIndex(bravo);
    tree->expand(bravo);
    tree->setFocus();

    SaveJobRecordElsewhere(path, QStringLiteral("Able"));  // sorts first: the rows move
    QTest::keyClick(tree, Qt::Key_F5);
    EXPECT_EQ(jobsInTree(), 4);
    EXPECT_EQ(cmd->allJobs->currentJob(), std::optional<int32_t>(2));
    EXPECT_TRUE(tree->isExpanded(cmd->allJobs->node(JobNodeKey(2))));
    EXPECT_TRUE(tree->selectionModel()->isSelected(cmd->allJobs->node(JobNodeKey(2))));
    EXPECT_TRUE(messages.messages.empty()) << prompts().join('\n').toStdString();

    // From the find box too; what it holds still filters the new list.
    cmd->allJobs->txtFindJobs->setText(QStringLiteral("a"));
    cmd->allJobs->txtFindJobs->setFocus();
    SaveJobRecordElsewhere(path, QStringLiteral("Alabaster"));
    QTest::keyClick(cmd->allJobs->txtFindJobs, Qt::Key_F5);
    EXPECT_EQ(cmd->allJobs->model()->jobCount(), 5);
    EXPECT_EQ(cmd->allJobs->txtFindJobs->text(), QStringLiteral("a"));
    EXPECT_EQ(w().currentView(), frmMain::AllJobsView);
}
