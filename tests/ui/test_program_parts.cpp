// The parts of the main window that the menus drive: the menu bar, the All
// Jobs tree, the job header boxes and the task list.

#include "all_jobs_pane.h"
#include "job_tree_model.h"
#include "error.h"
#include "job.h"
#include "job_header_pane.h"
#include "main_menu.h"
#include "ole_date.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// A separator is given as "-", so a list of expected captions can place the dividing lines too, as
// in "&Save", "-", "&Print...".
QStringList captionsOf(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// The items that came first keep their captions and their order; the items
// added among them take no access key already used in their menu.
TEST(MainMenu, FirstItemsKeptInOrderAndAccessKeysUnique)
{
    QMainWindow w;
    // The menu is built on the window's own menu bar, so the window is declared first and outlives
    // it.
    MainMenu menu(w.menuBar());
    const struct {
        QWidget* menu;
        QStringList first;
    } menus[] = {
        {w.menuBar(), {"&File", "&Edit", "&View", "&Weight", "&Help"}},
        {menu.mnuFile, {"&New Job...", "&Open Job...", "&Save", "-", "&Print...", "-", "E&xit"}},
        {menu.mnuFileNew, {"Create new job", "Construct from existing tasks"}},
        {menu.mnuEdit, {"Cu&t", "&Copy", "&Paste"}},
        {menu.mnuView, {"Worksheet", "All Jobs"}},
        {menu.mnuWeight, {"&Lbs", "&Kg"}},
        {menu.mnuHelp, {"User &Guide", "&About Brennock II"}},
    };
    // New Job opens its submenu; the recent databases are a submenu of File.
    EXPECT_EQ(menu.mnuFile->actions().first()->menu(), menu.mnuFileNew);
    EXPECT_TRUE(menu.mnuFile->actions().contains(menu.mnuFileRecent->menuAction()));
    for (const auto& m : menus) {
        SCOPED_TRACE(m.menu->objectName().toStdString());
        const QStringList now = captionsOf(m.menu->actions());
        // The place where the next search starts. With New, Open, an added item and Save in the
        // menu, New is found at 0, Open at 1 and Save at 3, so added items may stand between.
        // Starting past the last hit also makes the second "-" of File a different separator from
        // the first.
        qsizetype at = 0;
        for (const QString& caption : m.first) {
            at = now.indexOf(caption, at);
            EXPECT_GE(at, 0) << caption.toStdString();
            // A caption that is not found leaves -1. Without the break the increment would turn
            // that into 0, and the remaining captions would be searched from the top again, out of
            // order.
            if (at < 0)
                break;
            ++at;
        }
        QSet<QChar> keys;
        for (const QString& caption : now) {
            const qsizetype amp = caption.indexOf(QLatin1Char('&'));
            // A caption such as "Worksheet", or one that ends in "&", has no access key to
            // compare.
            if (amp < 0 || amp + 1 >= caption.size())
                continue;
            // Access keys work in either case, so they are compared in lower case: "E&xit" has its
            // "&" at 1 and gives "x".
            const QChar key = caption.at(amp + 1).toLower();
            EXPECT_FALSE(keys.contains(key)) << caption.toStdString();
            keys.insert(key);
        }
    }
}

TEST(MainMenu, StandardKeysOnTheCommonCommandsEverythingEnabledLbsMarked)
{
    QMainWindow w;
    MainMenu menu(w.menuBar());
    const QHash<QAction*, QKeySequence::StandardKey> standard = {
        {menu.mnuFileNewCreate, QKeySequence::New},   {menu.mnuFileOpen, QKeySequence::Open},
        {menu.mnuFileSave, QKeySequence::Save},       {menu.mnuFilePrint, QKeySequence::Print},
        {menu.mnuFileExit, QKeySequence::Quit},       {menu.mnuHelpUserGuide, QKeySequence::HelpContents},
    };
    const QList<QMenu*> menus = {menu.mnuFile, menu.mnuFileNew, menu.mnuEdit, menu.mnuView,
                                 menu.mnuWeight, menu.mnuHelp};
    for (QMenu* m : menus) {
        EXPECT_TRUE(m->menuAction()->isEnabled()) << m->title().toStdString();
        EXPECT_TRUE(m->menuAction()->isVisible()) << m->title().toStdString();
        for (QAction* a : m->actions()) {
            // The whole list of bindings is compared, not just the first, because a platform may
            // bind several keys to one standard command, or none at all.
            if (standard.contains(a))
                EXPECT_EQ(a->shortcuts(), QKeySequence::keyBindings(standard.value(a))) << a->text().toStdString();
            else if (a == menu.mnuViewJobs)
                EXPECT_EQ(a->shortcut(), QKeySequence(Qt::Key_F5));  // reads All Jobs again
            else
                EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
            EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
            // Only the two weight units carry a check mark; a checkable item anywhere else fails
            // here.
            const bool weight = a == menu.mnuWeightLbs || a == menu.mnuWeightKg;
            EXPECT_EQ(a->isCheckable(), weight) << a->text().toStdString();
        }
    }
    // The loop accepts whatever the platform binds to HelpContents; this line fixes the key
    // itself.
    EXPECT_EQ(menu.mnuHelpUserGuide->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(menu.mnuWeightLbs->isChecked());
    EXPECT_FALSE(menu.mnuWeightKg->isChecked());
}

// --- All Jobs tree -------------------------------------------------------

class AllJobsTree : public ::testing::Test {
protected:
    // The model is taken from the parent, so the parent must be a valid index: an invalid one has
    // no model.
    static QModelIndex child(const QModelIndex& parent, int row) { return parent.model()->index(row, 0, parent); }
    // Clears the tree first, so a test may call it more than once. Each parent is added before its
    // children, since a node with an unknown parent is refused, and nodesComplete ends the build.
    void fill()
    {
        tree.clearNodes();
        tree.addNode({}, "JOBS", "JOB DATA", std::nullopt);
        tree.addNode("JOBS", "J1", "Packing    CLI =  1.5", 1);
        // Task nodes have an empty key. Both are kept, so the rule against duplicate keys does not
        // touch them.
        tree.addNode("J1", {}, "Box  Avg. Weight = 20 Lb.", std::nullopt);
        tree.addNode("J1", {}, "Crate  Avg. Weight = 9 Kg.", std::nullopt);
        tree.addNode("JOBS", "J7", "Loading    CLI =  2", 7);
        tree.nodesComplete();
    }
    AllJobsPane tree;
};

TEST_F(AllJobsTree, BuildsThreeLevelsWithTagsOnJobNodesOnly)
{
    fill();
    const QModelIndex root = tree.node("JOBS");
    ASSERT_EQ(tree.model()->rowCount(), 1);
    EXPECT_EQ(AllJobsPane::nodeText(root), "JOB DATA");
    EXPECT_TRUE(tree.tvwJobs->isExpanded(root));
    ASSERT_EQ(tree.model()->rowCount(root), 2);
    EXPECT_EQ(AllJobsPane::nodeText(child(root, 0)), "Packing    CLI =  1.5");
    // Only the root starts out open; the tasks of a job stay folded until the user opens it.
    EXPECT_FALSE(tree.tvwJobs->isExpanded(child(root, 0)));
    EXPECT_EQ(tree.model()->rowCount(child(root, 0)), 2);
    EXPECT_EQ(AllJobsPane::nodeText(child(child(root, 0), 1)), "Crate  Avg. Weight = 9 Kg.");
    EXPECT_EQ(AllJobsPane::nodeTag(root), std::nullopt);
    // The second job is in row 1 but has tag 7, so a tag mixed up with a row number would show.
    EXPECT_EQ(AllJobsPane::nodeTag(child(root, 1)), 7);
    EXPECT_EQ(AllJobsPane::nodeTag(child(child(root, 0), 0)), std::nullopt);
}

TEST_F(AllJobsTree, RebuildLeavesOneCopyOfEachNode)
{
    fill();
    // The second build works only if clearing also forgets the keys; otherwise adding "JOBS" again
    // would be refused as a duplicate.
    fill();
    ASSERT_EQ(tree.model()->rowCount(), 1);
    EXPECT_EQ(tree.model()->rowCount(tree.node("JOBS")), 2);
}

TEST_F(AllJobsTree, RefusesDuplicateKeyAndMissingParentAddingNothing)
{
    fill();
    // Expects the add to throw and the number of jobs under the root to stay the same. ADD_FAILURE
    // only records the failure, so the count is still checked when the add was wrongly accepted.
    const auto failsWithoutAdding = [&](const QString& parent, const QString& key) {
        const int before = tree.model()->rowCount(tree.node("JOBS"));
        try {
            tree.addNode(parent, key, "x", 3);
            ADD_FAILURE() << "no failure for " << key.toStdString();
        } catch (const BrennockError& e) {
            EXPECT_EQ(e.number(), ErrorNumber::InvalidArgument);
            EXPECT_FALSE(e.description().isEmpty());
        }
        EXPECT_EQ(tree.model()->rowCount(tree.node("JOBS")), before);
    };
    // Here the parent exists and the key is taken; in the next call the key is free and the parent
    // is unknown.
    failsWithoutAdding("JOBS", "J1");
    failsWithoutAdding("NOPE", "J9");
    // The count looks only under the root, so this makes sure that the refused node was not left
    // somewhere else or its key remembered.
    EXPECT_FALSE(tree.node("J9").isValid());
}

TEST_F(AllJobsTree, OnlyJobNodeClicksAreReported)
{
    fill();
    QSignalSpy spy(&tree, &AllJobsPane::jobNodeClicked);
    const QModelIndex root = tree.node("JOBS");
    // The handler is called directly with an index, no mouse needed. The root and a task node have
    // no tag, so neither may emit the signal.
    tree.tvwJobs_NodeClick(root);
    tree.tvwJobs_NodeClick(child(child(root, 0), 0));
    EXPECT_EQ(spy.count(), 0);
    tree.tvwJobs_NodeClick(child(root, 1));
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the job's tag, not its row, which is 1.
    EXPECT_EQ(spy.at(0).at(0).value<int32_t>(), 7);
}

// --- Task list -------------------------------------------------------------

TEST(TaskList, KeepsOrderAndItemDataOfRepeatedNames)
{
    TaskList list;
    QSignalSpy spy(&list, &TaskList::taskClicked);
    // "Lift" comes twice with different data, 12 and 40, so the name alone cannot tell which task
    // was meant.
    list.addItem("Lift", 12);
    list.addItem("Carry", 3);
    list.addItem("Lift", 40);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(2)->text(), "Lift");
    EXPECT_EQ(list.itemData(0), 12);
    EXPECT_EQ(list.itemData(2), 40);

    list.lstTasks_Click();  // nothing selected yet
    EXPECT_EQ(spy.count(), 0);
    list.setCurrentRow(2);
    list.lstTasks_Click();
    ASSERT_EQ(spy.count(), 1);
    // 40 and not 12: the data comes from the selected row, not from the first item with that name.
    EXPECT_EQ(spy.at(0).at(0).value<int32_t>(), 40);

    list.clearItems();
    EXPECT_EQ(list.count(), 0);
}

// --- Job header ------------------------------------------------------------

class JobHeader : public ::testing::Test {
protected:
    // The default locale is read before it is replaced, so that TearDown can put it back. The date
    // tests need the month-first order of US English.
    void SetUp() override
    {
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The default locale belongs to the whole process; left changed, it would reach the tests that
    // run afterwards.
    void TearDown() override { QLocale::setDefault(saved); }

    // Fills the five boxes by index. Only the date, box 3, varies between tests; box 4 holds a
    // line break because the description may have several lines.
    void fillBoxes(const QString& date)
    {
        pane.setTxtInfo(0, "Shipping");
        pane.setTxtInfo(1, "Palletiser");
        pane.setTxtInfo(2, "R. Quill");
        pane.setTxtInfo(3, date);
        pane.setTxtInfo(4, "Two lines\nof description");
    }

    QLocale saved;
    JobHeaderPane pane;
};

TEST_F(JobHeader, LabelsAndBoxes)
{
    const QStringList captions = {"Department", "Job Title", "Analyst", "Date", "Job Description"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pane.lblInfo(i)->text(), captions[i]);
        // The buddy link sends a label's access key to its box, so label and box must agree index
        // by index.
        EXPECT_EQ(pane.lblInfo(i)->buddy(), pane.txtInfoBox(i));
    }
    EXPECT_EQ(pane.lstTasks->count(), 0);
}

TEST_F(JobHeader, ShownDateHasFourDigitYearAndReadsBackUnchanged)
{
    CJob job;
    job.setDepartment("Shipping");
    job.setJobTitle("Palletiser");
    job.setAnalyst("R. Quill");
    job.setJobDescription("Line 1\nLine 2");
    // Day 1 and month 12 differ, so a swapped order would show as 1/12/2000.
    job.setAnalysisDate(DateToOle(QDate(2000, 12, 1)));
    pane.ShowJobInfo(job);
    EXPECT_EQ(pane.txtInfo(3), "12/1/2000");
    EXPECT_EQ(pane.txtInfo(4), "Line 1\nLine 2");

    CJob back;
    pane.ReadJobInfo(back);
    // The date goes from number to text and back, and has to come out as exactly the same number.
    EXPECT_EQ(back.AnalysisDate(), job.AnalysisDate());
    EXPECT_EQ(back.Department(), "Shipping");
    EXPECT_EQ(back.JobTitle(), "Palletiser");
    EXPECT_EQ(back.Analyst(), "R. Quill");
    EXPECT_EQ(back.JobDescription(), "Line 1\nLine 2");
}

TEST_F(JobHeader, ReadsLocaleAndIsoDates)
{
    // A two-digit year "00" means 2000, not 1900. The ISO form is read whatever the locale, and
    // blanks around the text are ignored: "  3/4/1999 " is 4 March.
    const struct {
        const char* text;
        QDate date;
    } cases[] = {
        {"12/1/2000", QDate(2000, 12, 1)},
        {"12/1/00", QDate(2000, 12, 1)},
        {"2026-12-15", QDate(2026, 12, 15)},
        {"  3/4/1999 ", QDate(1999, 3, 4)},
    };
    for (const auto& c : cases) {
        fillBoxes(c.text);
        CJob job;
        pane.ReadJobInfo(job);
        EXPECT_EQ(OleToDate(job.AnalysisDate()), c.date) << c.text;
    }
}

TEST_F(JobHeader, BoxWithoutDateStopsBeforeAnythingChanges)
{
    // "31/13/2000" is no date in either order, as neither 31 nor 13 is a month; "2026-13-01" has
    // the ISO shape but month 13.
    for (const char* bad : {"", "   ", "tomorrow", "31/13/2000", "2026-13-01"}) {
        fillBoxes(bad);
        CJob job;
        // The job starts with values unlike those in the boxes. The other four boxes are valid, so
        // a read that copied them before checking the date would be caught by the comparisons
        // below.
        job.setDepartment("old dept");
        job.setJobTitle("old title");
        job.setAnalyst("old analyst");
        job.setJobDescription("old text");
        job.setAnalysisDate(123.0);
        try {
            pane.ReadJobInfo(job);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const BrennockError& e) {
            EXPECT_EQ(e.number(), ErrorNumber::TypeMismatch);
            EXPECT_TRUE(e.description().startsWith("The Date box")) << e.description().toStdString();
        }
        EXPECT_EQ(job.Department(), "old dept");
        EXPECT_EQ(job.JobTitle(), "old title");
        EXPECT_EQ(job.Analyst(), "old analyst");
        EXPECT_EQ(job.JobDescription(), "old text");
        EXPECT_EQ(job.AnalysisDate(), 123.0);
    }
}

TEST_F(JobHeader, ClearBlanksEveryBox)
{
    // The boxes are filled first, so that their being empty afterwards is the work of
    // ClearJobInfo.
    fillBoxes("12/1/2000");
    pane.ClearJobInfo();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(pane.txtInfo(i).isEmpty()) << i;
}

}  // namespace
