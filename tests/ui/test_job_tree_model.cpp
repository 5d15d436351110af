// The All Jobs tree's model of compact rows: what it shows is what the tree
// of worded nodes showed, whichever way the nodes came.

#include "all_jobs_pane.h"
#include "error.h"
#include "job_tree_model.h"
#include "ole_date.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QSignalSpy>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QModelIndex child(const QModelIndex& parent, int row)
{
    return parent.model()->index(row, 0, parent);
}

// Every node's whole text, depth first, indented by level.
QStringList outline(QAbstractItemModel& model, const QModelIndex& parent = QModelIndex(), int depth = 0)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex i = model.index(row, 0, parent);
        EXPECT_EQ(i.parent(), parent);
        lines << QString(depth * 2, QLatin1Char(' ')) + i.data(JobTreeModel::NodeTextRole).toString();
        lines += outline(model, i, depth + 1);
    }
    return lines;
}

class JobTreeModelTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    static JobNode job(int32_t id, const QString& title, std::optional<int64_t> cli,
                       std::optional<QDate> date)
    {
        JobNode j;
        j.id = id;
        j.title = title;
        if (cli)
            j.cli = Currency::fromCount(*cli);
        if (date)
            j.analysisDate = DateToOle(*date);
        return j;
    }
    static TaskNode task(const QString& name, bool pounds, std::optional<float> avg,
                         std::optional<float> max, std::optional<int64_t> freq)
    {
        return TaskNode{name, pounds, avg, max,
                        freq ? std::optional<Currency>(Currency::fromCount(*freq)) : std::nullopt, std::nullopt,
                        std::nullopt};
    }
    // The same nodes, to a target of any kind; tasks of job 2 come after
    // job 3 has had its own, as a catalogue in another order would give them.
    static void fill(JobTreeTarget& t)
    {
        t.clearNodes();
        t.addNode(QString(), QStringLiteral("JOBS"), QStringLiteral("JOB DATA"), std::nullopt);
        t.addJob(job(2, QStringLiteral("Packing"), 23500, QDate(2000, 12, 1)));
        t.addTask(2, task(QStringLiteral("Box"), true, 20, 30, 20000));
        t.addJob(job(3, QString(), std::nullopt, std::nullopt));
        t.addTask(3, task(QString(), false, std::nullopt, std::nullopt, std::nullopt));
        t.addTask(2, task(QStringLiteral("Crate"), false, 9.5f, 1e10f, 12345));
        t.addJob(job(-7, QStringLiteral("Ünïcode"), -1, QDate(2026, 12, 15)));
        t.nodesComplete();
    }
};

// A plain target: the default addJob/addTask word the nodes as they are added.
class WordedTree : public JobTreeTarget {
public:
    void clearNodes() override { model.clearNodes(); }
    void addNode(const QString& parentKey, const QString& key, const QString& text,
                 std::optional<int32_t> tag) override
    {
        model.addNode(parentKey, key, text, tag);
    }
    void nodesComplete() override { model.nodesComplete(); }
    JobTreeModel model;
};

}  // namespace

TEST_F(JobTreeModelTest, CompactRowsShowTheTextsOfWordedNodes)
{
    JobTreeModel compact;
    fill(compact);
    WordedTree worded;
    fill(worded);
    const QStringList expected = {
        "JOB DATA",
        "  Packing    CLI =  2.35    Analysis Date 12/1/2000",
        "    Box  Avg. Weight = 20 Lb.  Maximum Wgt. = 30 Lb.   Frequency = 2 Lifts per minute",
        "    Crate  Avg. Weight = 9.5 Kg.  Maximum Wgt. = 10000000000 Kg.   Frequency = 1.2345 Lifts per minute",
        "      CLI =      Analysis Date ",
        "      Avg. Weight =  Kg.  Maximum Wgt. =  Kg.   Frequency =  Lifts per minute",
        "  Ünïcode    CLI =  -0.0001    Analysis Date 12/15/2026",
    };
    EXPECT_EQ(outline(compact), expected);
    EXPECT_EQ(outline(worded.model), expected);
    EXPECT_EQ(compact.jobCount(), 3);
    EXPECT_EQ(compact.taskCount(), 3);

    // Job nodes carry the job's ID, and are found by the key JobNodeKey gives.
    EXPECT_EQ(JobTreeModel::nodeTag(compact.node(QStringLiteral("J-7"))), -7);
    EXPECT_EQ(compact.node(QStringLiteral("J2")).data(JobTreeModel::NodeTextRole).toString(),
              expected[1].trimmed());
    EXPECT_EQ(JobTreeModel::nodeTag(compact.node(QStringLiteral("JOBS"))), std::nullopt);
    EXPECT_EQ(JobTreeModel::nodeTag(child(compact.node(QStringLiteral("J2")), 0)), std::nullopt);
}

TEST_F(JobTreeModelTest, RefusesWhatTheTreeRefusesAndAddsNothing)
{
    JobTreeModel m;
    fill(m);
    const QStringList before = outline(m);
    const std::function<void()> refused[] = {
        [&] { m.addJob(job(2, QStringLiteral("again"), 1, std::nullopt)); },
        [&] { m.addNode(QStringLiteral("JOBS"), QStringLiteral("J3"), QStringLiteral("x"), 3); },
        [&] { m.addNode(QStringLiteral("JOBS"), QStringLiteral("JOBS"), QStringLiteral("x"), 3); },
        [&] { m.addTask(99, task(QStringLiteral("orphan"), true, 1, 1, 1)); },
        [&] { m.addNode(QStringLiteral("NOPE"), QString(), QStringLiteral("x"), std::nullopt); },
    };
    for (const auto& f : refused) {
        try {
            f();
            ADD_FAILURE() << "accepted";
        } catch (const BrennockError& e) {
            EXPECT_EQ(e.number(), ErrorNumber::InvalidArgument);
        }
    }
    // A job cannot come before its root, nor anything under a task.
    JobTreeModel empty;
    EXPECT_THROW(empty.addJob(job(1, QStringLiteral("x"), 1, std::nullopt)), BrennockError);
    m.addNode(QStringLiteral("J2"), QStringLiteral("T1"), QStringLiteral("keyed task"), std::nullopt);
    EXPECT_THROW(m.addNode(QStringLiteral("T1"), QString(), QStringLiteral("x"), std::nullopt), BrennockError);
    QStringList after = outline(m);
    after.removeAll(QStringLiteral("    keyed task"));
    EXPECT_EQ(after, before);
}

// A rebuild is gathered apart: a view keeps the old tree until the new one is
// complete, also while the event loop runs in the middle of it (the progress
// dialog of a slow query runs it), so that it never shows, or counts, half a
// tree.
TEST_F(JobTreeModelTest, ARebuildIsShownInOneStep)
{
    JobTreeModel m;
    fill(m);
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&m, &QAbstractItemModel::rowsInserted);
    m.clearNodes();
    m.addNode(QString(), QStringLiteral("JOBS"), QStringLiteral("JOB DATA"), std::nullopt);
    m.addJob(job(5, QStringLiteral("New"), 1, std::nullopt));
    QCoreApplication::processEvents();
    m.addJob(job(6, QStringLiteral("Newer"), 1, std::nullopt));
    EXPECT_EQ(m.jobCount(), 3) << "the old tree until the rebuild is complete";
    EXPECT_EQ(resets.count(), 0);
    m.nodesComplete();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m.jobCount(), 2);
    EXPECT_EQ(m.shownJobCount(), 2);
    EXPECT_EQ(inserts.count(), 0);

    // Outside a rebuild a node shows at once, announced as one new row.
    m.addTask(5, task(QStringLiteral("Late"), true, 1, 2, 3));
    ASSERT_EQ(inserts.count(), 1);
    EXPECT_EQ(inserts.at(0).at(0).value<QModelIndex>(), m.node(QStringLiteral("J5")));
    EXPECT_EQ(m.rowCount(m.node(QStringLiteral("J5"))), 1);
}

// The pane opens the root, not the jobs, and reports a click on a job only.
TEST_F(JobTreeModelTest, ThePaneOpensTheRootAndReportsJobClicks)
{
    AllJobsPane pane;
    fill(pane);
    const QModelIndex root = pane.node(QStringLiteral("JOBS"));
    EXPECT_TRUE(pane.tvwJobs->isExpanded(root));
    EXPECT_FALSE(pane.tvwJobs->isExpanded(child(root, 0)));
    QSignalSpy clicks(&pane, &AllJobsPane::jobNodeClicked);
    pane.tvwJobs_NodeClick(child(child(root, 0), 1));
    pane.tvwJobs_NodeClick(root);
    pane.tvwJobs_NodeClick(child(root, 2));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<int32_t>(), -7);
}

namespace {

// The IDs of the jobs under the root, in the order shown.
std::vector<int32_t> shownIds(JobTreeModel& m)
{
    std::vector<int32_t> ids;
    const QModelIndex root = m.node(QStringLiteral("JOBS"));
    for (int row = 0; row < m.rowCount(root); ++row)
        ids.push_back(*JobTreeModel::nodeTag(m.index(row, 0, root)));
    return ids;
}

}  // namespace

// A job's row holds its title, ID, date, analyst, department and CLI with
// the CLI's band, each in a column of its own; any column sorts the jobs,
// those without the value last either way, and the order holds while the
// find box filters.
TEST_F(JobTreeModelTest, JobsStandInColumnsAndSortByAnyOfThem)
{
    JobTreeModel m;
    fill(m);
    m.setJobPeople(2, QStringLiteral("Shipping"), QStringLiteral("R. Quill"));
    m.setJobPeople(-7, QStringLiteral("assembly"), QStringLiteral("A. Ng"));
    QStringList headings;
    for (int col = 0; col < m.columnCount(); ++col)
        headings << m.headerData(col, Qt::Horizontal).toString();
    EXPECT_EQ(headings, QStringList({"Job", "ID", "Date", "Analyst", "Department", "CLI"}));
    const QModelIndex packing = m.node(QStringLiteral("J2"));
    QStringList cells;
    for (int col = 0; col < m.columnCount(); ++col)
        cells << packing.siblingAtColumn(col).data().toString();
    EXPECT_EQ(cells, QStringList({"Packing", "2", "12/1/2000", "R. Quill", "Shipping", "2.35  Increased"}));
    // Every cell of the row stands for the job.
    EXPECT_EQ(JobTreeModel::nodeTag(packing.siblingAtColumn(JobTreeModel::ColDepartment)), 2);

    const struct {
        int column;
        Qt::SortOrder order;
        std::vector<int32_t> ids;
    } cases[] = {
        {JobTreeModel::ColJob, Qt::AscendingOrder, {3, 2, -7}},
        {JobTreeModel::ColJob, Qt::DescendingOrder, {-7, 2, 3}},
        {JobTreeModel::ColID, Qt::AscendingOrder, {-7, 2, 3}},
        {JobTreeModel::ColID, Qt::DescendingOrder, {3, 2, -7}},
        {JobTreeModel::ColDate, Qt::AscendingOrder, {2, -7, 3}},
        {JobTreeModel::ColDate, Qt::DescendingOrder, {-7, 2, 3}},
        {JobTreeModel::ColAnalyst, Qt::AscendingOrder, {-7, 2, 3}},
        {JobTreeModel::ColAnalyst, Qt::DescendingOrder, {2, -7, 3}},
        {JobTreeModel::ColDepartment, Qt::AscendingOrder, {-7, 2, 3}},
        {JobTreeModel::ColDepartment, Qt::DescendingOrder, {2, -7, 3}},
        {JobTreeModel::ColCLI, Qt::AscendingOrder, {-7, 2, 3}},
        {JobTreeModel::ColCLI, Qt::DescendingOrder, {2, -7, 3}},
    };
    for (const auto& c : cases) {
        m.sort(c.column, c.order);
        EXPECT_EQ(shownIds(m), c.ids) << "column " << c.column << (c.order == Qt::AscendingOrder ? " up" : " down");
    }

    // A job the view holds on to follows it; the filter keeps the order.
    const QPersistentModelIndex held(m.node(QStringLiteral("J-7")));
    m.sort(JobTreeModel::ColID, Qt::DescendingOrder);
    EXPECT_EQ(held.row(), 2);
    EXPECT_EQ(JobTreeModel::nodeTag(held), -7);
    m.setFilter(QStringLiteral("a"));  // Packing's title, Ünïcode's department
    EXPECT_EQ(shownIds(m), std::vector<int32_t>({2, -7}));
    m.setFilter(QString());
    EXPECT_EQ(shownIds(m), std::vector<int32_t>({3, 2, -7}));
}

// A task under its job shows its STLI with the STLI's band, where the whole
// task could be read.
TEST_F(JobTreeModelTest, ATaskShowsItsStliAndBand)
{
    JobTreeModel m;
    fill(m);
    TaskNode risky = task(QStringLiteral("Reach"), true, 30, 40, 20000);
    risky.risk = TaskRisk{Currency::fromCount(12046), RiskBand::of(RiskLevel::Increased)};
    m.addTask(2, risky);
    const QModelIndex reach = child(m.node(QStringLiteral("J2")), 2);
    const QModelIndex cell = reach.siblingAtColumn(JobTreeModel::ColCLI);
    EXPECT_EQ(cell.data().toString(), QStringLiteral("STLI 1.2046  Increased"));
    EXPECT_FALSE(cell.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(cell.data(Qt::ToolTipRole).toString().contains(QStringLiteral("STLI 1.2046: Increased.")));
    EXPECT_EQ(reach.data().toString(), TaskNodeText(risky));
    // A task read without its figures shows none.
    EXPECT_FALSE(child(m.node(QStringLiteral("J2")), 0).siblingAtColumn(JobTreeModel::ColCLI).data().isValid());
}

// A task's STLI is read by its ID once a view shows it, when the event loop
// runs, for the jobs in sight only and in one go; a failed reading shows none.
TEST_F(JobTreeModelTest, AShownTasksStliIsReadWhenItComesIntoSight)
{
    JobTreeModel m;
    std::vector<std::vector<int32_t>> asked;
    bool fail = false;
    m.setRiskReader([&](const std::vector<int32_t>& ids) {
        asked.push_back(ids);
        if (fail)
            throw BrennockError(ErrorNumber::Database, QStringLiteral("test"), QStringLiteral("gone"));
        std::vector<std::optional<TaskRisk>> risks;
        for (const int32_t id : ids)
            risks.push_back(id == 21 ? std::nullopt
                                     : std::optional<TaskRisk>(TaskRisk{Currency::fromCount(id * 1000),
                                                                        RiskBand::forIndex(Currency::fromCount(id * 1000))}));
        return risks;
    });
    m.clearNodes();
    m.addNode(QString(), QStringLiteral("JOBS"), QStringLiteral("JOB DATA"), std::nullopt);
    for (int32_t j = 1; j <= 3; ++j) {
        m.addJob(job(j, QStringLiteral("Job %1").arg(j), 10000, std::nullopt));
        for (int32_t t = 0; t < 2; ++t) {
            TaskNode node = task(QStringLiteral("T%1").arg(j * 10 + t), true, 1, 2, 3);
            node.id = j * 10 + t;
            m.addTask(j, node);
        }
    }
    m.nodesComplete();
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    const QModelIndex job1 = m.node(QStringLiteral("J1"));
    const QModelIndex cell = child(job1, 0).siblingAtColumn(JobTreeModel::ColCLI);
    EXPECT_FALSE(cell.data().isValid()) << "not read while the view paints";
    EXPECT_FALSE(child(job1, 1).siblingAtColumn(JobTreeModel::ColCLI).data().isValid());
    EXPECT_TRUE(asked.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::vector<int32_t>({10, 11}));
    EXPECT_EQ(cell.data().toString(), QStringLiteral("STLI 1  Low"));
    EXPECT_EQ(child(job1, 1).siblingAtColumn(JobTreeModel::ColCLI).data().toString(), QStringLiteral("STLI 1.1  Increased"));
    EXPECT_EQ(changed.count(), 1);

    // Job 2's second task has no STLI to give; it is not asked for again.
    const QModelIndex job2 = m.node(QStringLiteral("J2"));
    child(job2, 0).siblingAtColumn(JobTreeModel::ColCLI).data();
    QCoreApplication::processEvents();
    EXPECT_EQ(child(job2, 1).siblingAtColumn(JobTreeModel::ColCLI).data(), QVariant());
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.size(), 2u);

    // A reading that fails leaves the tasks without one, and asks no more.
    fail = true;
    child(m.node(QStringLiteral("J3")), 0).siblingAtColumn(JobTreeModel::ColCLI).data();
    QCoreApplication::processEvents();
    EXPECT_EQ(child(m.node(QStringLiteral("J3")), 0).siblingAtColumn(JobTreeModel::ColCLI).data(), QVariant());
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.size(), 3u);
}

// The line under the tree counts what the tree holds, also when the event
// loop runs in the middle of a rebuild (as the progress dialog of a slow
// query makes it run) and at a team's scale.
TEST_F(JobTreeModelTest, TheCountUnderTheTreeIsRightAtAnyScale)
{
    for (const int jobs : {5, 25000, 100000}) {
        SCOPED_TRACE(jobs);
        AllJobsPane pane;
        pane.clearNodes();
        pane.addNode(QString(), QStringLiteral("JOBS"), QStringLiteral("JOB DATA"), std::nullopt);
        for (int id = 1; id <= jobs; ++id) {
            pane.addJob(job(id, QStringLiteral("Job %1").arg(id), id, std::nullopt));
            if (id % 2000 == 1 || id == 3)
                QCoreApplication::processEvents();
        }
        pane.nodesComplete();
        const QLocale locale;
        EXPECT_EQ(pane.lblJobsShown->text(), QStringLiteral("%1 jobs").arg(locale.toString(jobs)));
        pane.txtFindJobs->setText(QStringLiteral("Job 4"));
        // 4, 40..49, 400..499, 4000..4999, 40000..49999
        const int shown = jobs == 100000 ? 11111 : jobs == 25000 ? 1111 : 1;
        EXPECT_EQ(pane.lblJobsShown->text(),
                  QStringLiteral("%1 of %2 jobs shown").arg(locale.toString(shown), locale.toString(jobs)));
    }
}

// A click on a column's heading sorts the jobs by it.
TEST_F(JobTreeModelTest, AHeadingClickSortsThePane)
{
    AllJobsPane pane;
    fill(pane);
    EXPECT_EQ(shownIds(*pane.treeModel), std::vector<int32_t>({2, 3, -7})) << "as the job database lists them";
    pane.tvwJobs->header()->setSortIndicator(JobTreeModel::ColCLI, Qt::DescendingOrder);
    EXPECT_EQ(shownIds(*pane.treeModel), std::vector<int32_t>({2, -7, 3}));
}
