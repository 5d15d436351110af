/*
 * Keeps the whole tree in flat vectors of tops, jobs and tasks that refer to one another by
 * position, and shows it as three levels. A rebuild fills m_pending out of sight until publish()
 * swaps it in within one reset. Filtering and sorting rewrite each top's list of shown jobs and
 * the row noted in each job, not the store, so a store position can serve as the identity inside a
 * model index. CLI judgements and task STLIs may come later: judge() asks the risk source, and
 * painting a task queues readWantedRisks.
 */
#include "job_tree_model.h"

#include "band_look.h"
#include "error.h"
#include "job_node_band.h"
#include "number_text.h"
#include "ole_date.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>

namespace {

// Says which figures of a row hold a value, since a CLI or weight of 0 is not the same as none.
// Worded marks a row whose label is its full text, given ready-made by addNode. The values take up
// all eight bits of the byte, so a further flag needs a wider type or a shared bit.
enum : uint8_t {
    HasCli = 1,
    HasDate = 2,
    HasTag = 4,
    Worded = 8,
    Pounds = 16,
    HasAvg = 32,
    HasMax = 64,
    HasFrequency = 128,
};
// A job row's own: it revises an earlier revision (its History). The bit is
// a task row's Pounds, which no job row uses.
constexpr uint8_t RevisesEarlier = 16;


// Being noreturn, it lets callers use an optional straight after the check that refuses an empty
// one.
[[noreturn]] void refuse(const QString& description)
{
    throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("tvwJobs"), description);
}

// The ID in a key of the form JobNodeKey gives.
std::optional<int32_t> idInKey(const QString& key)
{
    if (key.size() < 2 || key[0] != QLatin1Char('J'))
        return std::nullopt;
    bool ok = false;
    const int32_t id = key.mid(1).toInt(&ok);
    // Turning the number back into a key weeds out spellings that toInt accepts but JobNodeKey
    // does not write: "J007" reads as 7 and is turned down unless that is the very key of job 7.
    if (!ok || JobNodeKey(id) != key)
        return std::nullopt;
    return id;
}

}  // namespace

JobTreeModel::JobTreeModel(QObject* parent) : AllJobsModel(parent) {}

JobTreeModel::~JobTreeModel() = default;

void JobTreeModel::clearNodes()
{
    // Shown when complete, never half: a retrieval that waits on a slow
    // query runs the event loop in between (its progress dialog), and a view
    // painted then must still show the whole old tree. A retrieval that stops
    // half-way completes the rebuild with what it added (JobTreeTarget).
    m_building = true;
    // Also drops what an earlier rebuild, begun but not completed, had gathered.
    m_pending = Tree();
}

void JobTreeModel::nodesComplete()
{
    publish();
}

// No reset is signalled, because views were never told of the pending tree; the shown one stays as
// it is.
void JobTreeModel::abandonRebuild()
{
    m_building = false;
    m_pending = Tree();
}

// Does nothing unless a rebuild is under way. node(), setFilter and sort call it first, so calling
// one of them in the middle of a rebuild shows what has been added so far and ends the rebuild;
// later additions then go in row by row with their own signals.
void JobTreeModel::publish()
{
    if (!m_building)
        return;
    beginResetModel();
    m_tree = std::move(m_pending);
    m_pending = Tree();
    m_building = false;
    // A rebuilt tree may hold other jobs under the same IDs (another job
    // database, or a deleted job's ID given again): they are judged afresh.
    m_risks.clear();
    m_wantedJobs.clear();  // they were jobs of the tree given up
    // The filter runs first, over all jobs of the new tree, because it fills the `shown` lists
    // that sortShown then orders.
    applyFilter(m_tree, false);
    sortShown(m_tree);
    endResetModel();
}

// Keys given to addNode are looked up first. A job from addJob has no entry in `keys` and is found
// by the ID in its key through jobById.
std::optional<JobTreeModel::Ref> JobTreeModel::find(const Tree& tree, const QString& key) const
{
    const auto it = tree.keys.constFind(key);
    if (it != tree.keys.constEnd())
        return *it;
    if (const auto id = idInKey(key)) {
        const auto job = tree.jobById.constFind(*id);
        if (job != tree.jobById.constEnd())
            return Ref{JobLevel, *job};
    }
    return std::nullopt;
}

// An empty key means a node without one, and such nodes may be added without limit.
void JobTreeModel::refuseKnownKey(const Tree& tree, const QString& key) const
{
    if (!key.isEmpty() && find(tree, key))
        refuse(QStringLiteral("The All Jobs tree already has a node \"%1\".").arg(key));
}

// The level is checked as well, since addNode may have given a top or a task a key that looks like
// a job's.
uint32_t JobTreeModel::jobFor(Tree& tree, int32_t jobId, const QString& text) const
{
    const auto ref = find(tree, JobNodeKey(jobId));
    if (!ref || ref->level != JobLevel)
        refuse(QStringLiteral("The All Jobs tree has no node \"%1\" to add \"%2\" under.")
                   .arg(JobNodeKey(jobId), text));
    return ref->index;
}

// The parent decides what the node becomes: no parent makes a top, a top gets a job and a job gets
// a task. The refusals come before the first change, so a refused node leaves the tree as it was.
void JobTreeModel::addNode(const QString& parentKey, const QString& key, const QString& text,
                           std::optional<int32_t> tag)
{
    Tree& tree = target();
    std::optional<Ref> parent;
    if (!parentKey.isEmpty()) {
        parent = find(tree, parentKey);
        if (!parent)
            refuse(QStringLiteral("The All Jobs tree has no node \"%1\" to add \"%2\" under.")
                       .arg(parentKey, text));
        if (parent->level == TaskLevel)
            refuse(QStringLiteral("The All Jobs tree holds jobs and their tasks: \"%1\" cannot go "
                                  "under the task \"%2\".")
                       .arg(text, parentKey));
    }
    refuseKnownKey(tree, key);

    if (!parent) {
        const int row = int(tree.tops.size());
        // Signals are sent for the shown tree alone; during a rebuild the reset in publish()
        // covers everything.
        if (!m_building)
            beginInsertRows(QModelIndex(), row, row);
        Top top;
        top.key = key;
        top.text = text;
        top.tag = tag;
        tree.tops.push_back(std::move(top));
        if (!key.isEmpty())
            tree.keys.insert(key, Ref{TopLevel, uint32_t(row)});
        if (!m_building)
            endInsertRows();
        return;
    }
    if (parent->level == TopLevel) {
        JobRow row;
        row.label = text;
        row.flags = Worded;
        if (tag) {
            row.tag = *tag;
            row.flags |= HasTag;
        }
        // The job is entered under its key but not in jobById, so jobFacts and setJobPeople do not
        // find it by its ID.
        appendJob(parent->index, std::move(row), key);
        return;
    }
    TaskRow row;
    row.label = text;
    row.flags = Worded;
    appendTask(parent->index, std::move(row), key);
}

void JobTreeModel::addJob(const JobNode& job)
{
    Tree& tree = target();
    const QString rootKey = QString::fromLatin1(JobTreeRootKey);
    const auto root = find(tree, rootKey);
    if (!root || root->level != TopLevel)
        refuse(QStringLiteral("The All Jobs tree has no node \"%1\" to add \"%2\" under.")
                   .arg(rootKey, job.title));
    if (find(tree, JobNodeKey(job.id)))
        refuse(QStringLiteral("The All Jobs tree already has a node \"%1\".").arg(JobNodeKey(job.id)));
    JobRow row;
    row.label = job.title;
    row.tag = job.id;
    row.flags = HasTag;
    if (job.cli) {
        // Kept as the plain count of the Currency; Currency::fromCount restores it when the row is
        // worded or its cell is filled.
        row.cli = job.cli->count();
        row.flags |= HasCli;
    }
    if (job.analysisDate) {
        row.date = *job.analysisDate;
        row.flags |= HasDate;
    }
    if (job.previous) {
        row.previous = *job.previous;
        row.flags |= RevisesEarlier;
    }
    appendJob(root->index, std::move(row), QString());
    // appendJob puts the row at the end of tree.jobs, so its position is the size less one.
    tree.jobById.insert(job.id, uint32_t(tree.jobs.size() - 1));
}

void JobTreeModel::addTask(int32_t jobId, const TaskNode& task)
{
    Tree& tree = target();
    const uint32_t job = jobFor(tree, jobId, task.name);
    TaskRow row;
    row.label = task.name;
    row.flags = task.pounds ? Pounds : 0;
    if (task.avgWgt) {
        row.avgWgt = *task.avgWgt;
        row.flags |= HasAvg;
    }
    if (task.maxWgt) {
        row.maxWgt = *task.maxWgt;
        row.flags |= HasMax;
    }
    if (task.frequency) {
        row.frequency = task.frequency->count();
        row.flags |= HasFrequency;
    }
    // A task arrives with its STLI worked out, or with an ID by which it can be read later;
    // NotRead is what makes taskData ask for it. Without either, the row keeps its default band.
    if (task.risk) {
        row.stli = task.risk->stli.count();
        row.stliBand = int8_t(task.risk->band.level());
    } else if (task.id) {
        row.id = *task.id;
        row.stliBand = NotRead;
    }
    appendTask(job, std::move(row), QString());
}

// Adds the job at the end of the store and, if it is shown, at the end of its top's shown rows
// whatever the sort column; the next sort puts it in its place.
void JobTreeModel::appendJob(uint32_t top, JobRow row, const QString& key)
{
    Tree& tree = target();
    Top& parent = tree.tops[top];
    row.top = top;
    row.firstTask = uint32_t(tree.tasks.size());
    const uint32_t index = uint32_t(tree.jobs.size());
    // A rebuild is filtered as a whole when it is shown; a job added to the
    // shown tree is shown when the filter lets its title through.
    const bool shown = !m_building
                       && (m_filter.isEmpty()
                           || QStringMatcher(m_filter, Qt::CaseInsensitive).indexIn(row.label) >= 0);
    // The row counts the shown jobs, not all of them: under a top with five jobs of which two are
    // shown, the next shown job gets row 2.
    row.row = shown ? uint32_t(parent.shown.size()) : Hidden;
    if (shown)
        beginInsertRows(createIndex(int(top), 0, id(TopLevel, top)), int(row.row), int(row.row));
    tree.jobs.push_back(std::move(row));
    parent.jobs.push_back(index);
    if (shown)
        parent.shown.push_back(index);
    if (!key.isEmpty())
        tree.keys.insert(key, Ref{JobLevel, index});
    if (shown)
        endInsertRows();
}

// Keeps the rule on which index(), parent() and the filter rest: a job's tasks are the unbroken
// run of taskCount entries from firstTask.
void JobTreeModel::appendTask(uint32_t job, TaskRow row, const QString& key)
{
    Tree& tree = target();
    // The reference stays good while tasks are added, since tree.jobs does not grow in here.
    JobRow& parent = tree.jobs[job];
    // A job's tasks lie side by side. Tasks come job after job; a task for a
    // job whose run of tasks is not the last one moves that run to the end.
    if (parent.taskCount == 0) {
        parent.firstTask = uint32_t(tree.tasks.size());
    } else if (parent.firstTask + parent.taskCount != tree.tasks.size()) {
        // Shown rows change their place in the store: a view must let go of them.
        const bool shown = !m_building && parent.row != Hidden;
        if (shown)
            beginResetModel();
        // Say job A holds tasks 0 and 1 and job B holds 2 to 4. A new task for A first copies 0
        // and 1 to 5 and 6, sets firstTask to 5, and then lands at 7. Entries 0 and 1 stay behind,
        // belonging to no run.
        const uint32_t moved = uint32_t(tree.tasks.size());
        for (uint32_t i = 0; i < parent.taskCount; ++i)
            tree.tasks.push_back(tree.tasks[parent.firstTask + i]);
        // Keys of the moved tasks must follow them to their new positions. The count of keyed
        // tasks spares the walk over all keys when no task has one.
        if (tree.keyedTasks > 0)
            for (Ref& ref : tree.keys)
                if (ref.level == TaskLevel && ref.index >= parent.firstTask
                    && ref.index < parent.firstTask + parent.taskCount)
                    ref.index = ref.index - parent.firstTask + moved;
        parent.firstTask = moved;
        if (shown)
            endResetModel();
    }
    row.job = job;
    const int position = int(parent.taskCount);
    // Worked out anew for the insertion proper: a move above has already closed its own reset, and
    // the two must not be nested.
    const bool shown = !m_building && parent.row != Hidden;
    if (shown)
        beginInsertRows(createIndex(int(parent.row), 0, id(JobLevel, job)), position, position);
    tree.tasks.push_back(std::move(row));
    ++parent.taskCount;
    if (!key.isEmpty()) {
        tree.keys.insert(key, Ref{TaskLevel, uint32_t(tree.tasks.size() - 1)});
        ++tree.keyedTasks;
    }
    if (shown)
        endInsertRows();
}

// Gives an invalid index for an unknown key and also for a job the filter hides, or a task of such
// a job, as neither has a row to point at.
QModelIndex JobTreeModel::node(const QString& key)
{
    publish();
    const auto ref = find(m_tree, key);
    if (!ref)
        return {};
    switch (ref->level) {
    case TopLevel:
        return createIndex(int(ref->index), 0, id(TopLevel, ref->index));
    case JobLevel:
        if (m_tree.jobs[ref->index].row == Hidden)
            return {};
        return createIndex(int(m_tree.jobs[ref->index].row), 0, id(JobLevel, ref->index));
    case TaskLevel: {
        const TaskRow& task = m_tree.tasks[ref->index];
        if (m_tree.jobs[task.job].row == Hidden)
            return {};
        // A task's row is its distance from the start of its job's run.
        return createIndex(int(ref->index - m_tree.jobs[task.job].firstTask), 0,
                           id(TaskLevel, ref->index));
    }
    }
    return {};
}

// Adds up the runs instead of taking the size of the store, which may also hold entries left
// behind when a run was moved.
int JobTreeModel::taskCount() const
{
    int n = 0;
    for (const JobRow& job : m_tree.jobs)
        n += int(job.taskCount);
    return n;
}

// Stores each distinct text once and returns its position. Position 0 stands for no text, which
// sortShown, jobMatches and jobData rely on, so `words` must have its entry 0 before a real text
// is added. Equal texts share a position, which lets the sort skip comparing them.
uint32_t JobTreeModel::word(Tree& tree, const QString& text)
{
    if (text.isEmpty())
        return 0;
    const auto it = tree.wordIndex.constFind(text);
    if (it != tree.wordIndex.constEnd())
        return *it;
    const uint32_t index = uint32_t(tree.words.size());
    tree.words.push_back(text);
    tree.wordIndex.insert(text, index);
    return index;
}

void JobTreeModel::setJobPeople(int32_t jobId, const QString& department, const QString& analyst)
{
    Tree& tree = target();
    const auto job = tree.jobById.constFind(jobId);
    // People of a job the tree does not hold are passed over without an error.
    if (job == tree.jobById.constEnd())
        return;
    JobRow& row = tree.jobs[*job];
    row.department = word(tree, department);
    row.analyst = word(tree, analyst);
}

// Looks at the title, the department, the analyst and then the task names, stopping at the first
// hit. Rows built from figures match by title or name, not by the CLI, date or weights in their
// text; a worded row matches by its whole text.
bool JobTreeModel::jobMatches(const Tree& tree, const JobRow& job, const QStringMatcher& matcher) const
{
    if (matcher.indexIn(job.label) >= 0)
        return true;
    if (job.department != 0 && matcher.indexIn(tree.words[job.department]) >= 0)
        return true;
    if (job.analyst != 0 && matcher.indexIn(tree.words[job.analyst]) >= 0)
        return true;
    for (uint32_t t = job.firstTask; t < job.firstTask + job.taskCount; ++t)
        if (matcher.indexIn(tree.tasks[t].label) >= 0)
            return true;
    return false;
}

void JobTreeModel::applyFilter(Tree& tree, bool within) const
{
    const QStringMatcher matcher(m_filter, Qt::CaseInsensitive);
    for (Top& top : tree.tops) {
        // Takes the rows away from the jobs shown until now; those that pass get new ones at the
        // end of the loop.
        for (uint32_t job : top.shown)
            tree.jobs[job].row = Hidden;
        if (m_filter.isEmpty()) {
            top.shown = top.jobs;
        } else {
            std::vector<uint32_t> shown;
            // Narrowing walks the shown jobs and so keeps their sorted order. The full search
            // walks them as they were added, after which the caller has to sort again.
            for (uint32_t job : within ? top.shown : top.jobs)
                if (jobMatches(tree, tree.jobs[job], matcher))
                    shown.push_back(job);
            top.shown = std::move(shown);
        }
        // Before the first filtering every job still has the row it was added at.
        if (!within)
            for (uint32_t job : top.jobs)
                tree.jobs[job].row = Hidden;
        for (uint32_t row = 0; row < top.shown.size(); ++row)
            tree.jobs[top.shown[row]].row = row;
    }
}

void JobTreeModel::setFilter(const QString& text)
{
    publish();
    if (text == m_filter)
        return;
    // Whatever contains "pal" also contains "pa", so going from "pa" to "pal" searches the shown
    // jobs alone. Shortening or emptying the filter starts again from all jobs.
    const bool within = !m_filter.isEmpty() && text.contains(m_filter, Qt::CaseInsensitive);
    // A reset rather than a layout change, because rows appear and vanish here, while sort()
    // merely moves them.
    beginResetModel();
    m_filter = text;
    applyFilter(m_tree, within);
    // Filtering within the jobs shown keeps their order.
    if (!within)
        sortShown(m_tree);
    endResetModel();
}

void JobTreeModel::sortShown(Tree& tree) const
{
    // A negative column means that no order has been asked for, and the jobs stay as they were
    // added.
    if (m_sortColumn < 0)
        return;
    const int column = m_sortColumn;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    const auto text = [&tree](uint32_t word) -> const QString& { return tree.words[word]; };
    const auto threeWay = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    // Whether job a goes before job b: jobs without the value last, jobs
    // alike in the order they were added.
    const auto before = [&](uint32_t a, uint32_t b) {
        const JobRow& x = tree.jobs[a];
        const JobRow& y = tree.jobs[b];
        bool xMissing = false, yMissing = false;
        int c = 0;
        switch (column) {
        case ColJob:
            c = QString::compare(x.label, y.label, Qt::CaseInsensitive);
            break;
        case ColID:
            xMissing = !(x.flags & HasTag);
            yMissing = !(y.flags & HasTag);
            c = threeWay(x.tag, y.tag);
            break;
        case ColDate:
            xMissing = !(x.flags & HasDate);
            yMissing = !(y.flags & HasDate);
            c = threeWay(x.date, y.date);
            break;
        case ColAnalyst:
        case ColDepartment: {
            const uint32_t xw = column == ColAnalyst ? x.analyst : x.department;
            const uint32_t yw = column == ColAnalyst ? y.analyst : y.department;
            xMissing = xw == 0;
            yMissing = yw == 0;
            c = xw == yw ? 0 : QString::compare(text(xw), text(yw), Qt::CaseInsensitive);
            break;
        }
        case ColCLI:
            xMissing = !(x.flags & HasCli);
            yMissing = !(y.flags & HasCli);
            c = threeWay(x.cli, y.cli);
            break;
        default:
            break;
        }
        // Settled before `descending` turns the result round, so jobs without the value stay last
        // in both directions.
        if (xMissing != yMissing)
            return yMissing;
        // Two jobs that both lack the value count as alike, whatever their unused fields hold.
        if (xMissing)
            c = 0;
        if (descending)
            c = -c;
        // The store position breaks ties, since std::sort does not keep equal elements in order by
        // itself. By CLI descending, with jobs 4 and 7 both at 1.5 and job 2 without a CLI, the
        // order is 4, 7, 2.
        return c != 0 ? c < 0 : a < b;
    };
    for (Top& top : tree.tops) {
        std::sort(top.shown.begin(), top.shown.end(), before);
        for (uint32_t row = 0; row < top.shown.size(); ++row)
            tree.jobs[top.shown[row]].row = row;
    }
}

void JobTreeModel::sort(int column, Qt::SortOrder order)
{
    publish();
    if (column < 0 || column >= ColumnCount)
        return;
    // Has to go out before the rows change, so that views can note their selection and open nodes
    // as persistent indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_sortColumn = column;
    m_sortOrder = order;
    sortShown(m_tree);
    // A job keeps its identity (its place in the store) and takes its new
    // row; roots and tasks keep theirs.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // Old and new indexes are matched by position in the two lists, so those that do not move are
    // added as well. Only the row of a job's index changes; its internal ID stays, and thereby the
    // parent of its tasks' indexes.
    for (const QModelIndex& index : before) {
        const uint32_t i = indexOf(index);
        if (levelOf(index) == JobLevel && i < m_tree.jobs.size() && m_tree.jobs[i].row != Hidden)
            after << createIndex(int(m_tree.jobs[i].row), index.column(), index.internalId());
        else
            after << index;
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int JobTreeModel::shownJobCount() const
{
    size_t n = 0;
    for (const Top& top : m_tree.tops)
        n += top.shown.size();
    return int(n);
}

// Reads the tree on show, even while a rebuild is gathering another.
std::optional<JobTreeModel::JobFacts> JobTreeModel::jobFacts(int32_t jobId) const
{
    const auto it = m_tree.jobById.constFind(jobId);
    if (it == m_tree.jobById.constEnd())
        return std::nullopt;
    const JobRow& row = m_tree.jobs[*it];
    JobFacts facts;
    facts.title = row.label;
    if (row.flags & HasCli)
        facts.cli = Currency::fromCount(row.cli);
    facts.taskCount = int(row.taskCount);
    if (row.flags & RevisesEarlier)
        facts.previous = row.previous;
    return facts;
}

QModelIndex JobTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    if (!parent.isValid()) {
        if (row >= int(m_tree.tops.size()))
            return {};
        return createIndex(row, column, id(TopLevel, uint32_t(row)));
    }
    const uint32_t p = indexOf(parent);
    switch (levelOf(parent)) {
    case TopLevel:
        if (p >= m_tree.tops.size() || row >= int(m_tree.tops[p].shown.size()))
            return {};
        // Turns the row in the shown list into the job's store position, which is what the index
        // carries from then on.
        return createIndex(row, column, id(JobLevel, m_tree.tops[p].shown[size_t(row)]));
    case JobLevel:
        if (p >= m_tree.jobs.size() || row >= int(m_tree.jobs[p].taskCount))
            return {};
        return createIndex(row, column, id(TaskLevel, m_tree.jobs[p].firstTask + uint32_t(row)));
    case TaskLevel:
        break;
    }
    return {};
}

QModelIndex JobTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const uint32_t i = indexOf(child);
    switch (levelOf(child)) {
    case TopLevel:
        return {};
    case JobLevel: {
        if (i >= m_tree.jobs.size())
            return {};
        const uint32_t top = m_tree.jobs[i].top;
        return createIndex(int(top), 0, id(TopLevel, top));
    }
    case TaskLevel: {
        if (i >= m_tree.tasks.size())
            return {};
        const uint32_t job = m_tree.tasks[i].job;
        // The task knows its job by store position and looks the row up now, so the answer is
        // right after a sort as well.
        return createIndex(int(m_tree.jobs[job].row), 0, id(JobLevel, job));
    }
    }
    return {};
}

int JobTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_tree.tops.size());
    if (parent.column() != 0)
        return 0;
    const uint32_t i = indexOf(parent);
    switch (levelOf(parent)) {
    case TopLevel:
        return i < m_tree.tops.size() ? int(m_tree.tops[i].shown.size()) : 0;
    case JobLevel:
        return i < m_tree.jobs.size() ? int(m_tree.jobs[i].taskCount) : 0;
    case TaskLevel:
        break;
    }
    return 0;
}

// Goes by the shown rows: a top whose jobs are all filtered out has no children.
bool JobTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

// The text is put together on demand from the stored figures, except for a worded row, which has
// nothing but its text.
QString JobTreeModel::wordJob(const JobRow& row) const
{
    if (row.flags & Worded)
        return row.label;
    JobNode job;
    job.id = row.tag;
    job.title = row.label;
    if (row.flags & HasCli)
        job.cli = Currency::fromCount(row.cli);
    if (row.flags & HasDate)
        job.analysisDate = row.date;
    return JobNodeText(job);
}

QString JobTreeModel::wordTask(const TaskRow& row) const
{
    if (row.flags & Worded)
        return row.label;
    TaskNode task;
    task.name = row.label;
    task.pounds = (row.flags & Pounds) != 0;
    if (row.flags & HasAvg)
        task.avgWgt = row.avgWgt;
    if (row.flags & HasMax)
        task.maxWgt = row.maxWgt;
    if (row.flags & HasFrequency)
        task.frequency = Currency::fromCount(row.frequency);
    return TaskNodeText(task);
}

// Judgements of the former source are dropped before the signal, so a listener that asks again
// finds the jobs unjudged.
void JobTreeModel::setRiskSource(RiskSource source)
{
    m_riskSource = std::move(source);
    m_risks.clear();
    emit judgementsForgotten();
}

// Judgements are kept by job ID, not by row or position, and so outlast sorting and filtering; a
// published rebuild clears them.
std::optional<CLIRisk> JobTreeModel::jobRisk(int32_t jobId) const
{
    const auto it = m_risks.constFind(jobId);
    if (it == m_risks.constEnd())
        return std::nullopt;
    return *it;
}

bool JobTreeModel::needsJudging(const QModelIndex& node) const
{
    // The model is compared before the index is decoded, since an index of another model, such as
    // a proxy, carries an internal ID that means something else.
    if (!m_riskSource || !node.isValid() || node.model() != this || levelOf(node) != JobLevel
        || indexOf(node) >= m_tree.jobs.size())
        return false;
    const JobRow& row = m_tree.jobs[indexOf(node)];
    // A job with no CLI in its text, or a CLI of 0, gives no band here and is never put to the
    // source.
    return (row.flags & HasTag) && !m_risks.contains(row.tag) && JobNodeBand(wordJob(row));
}

void JobTreeModel::judge(const QModelIndexList& jobNodes)
{
    if (!m_riskSource)
        return;
    // The nodes judged, by their parent: the first and last row.
    QHash<QPersistentModelIndex, std::pair<int, int>> changed;
    for (const QModelIndex& node : jobNodes) {
        // A node listed twice is skipped the second time, because its risk is in m_risks by then.
        if (!needsJudging(node))
            continue;
        const JobRow& row = m_tree.jobs[indexOf(node)];
        // Can be dereferenced below without a test: needsJudging has just found a band in the same
        // text.
        const std::optional<JobNodeRisk> shown = JobNodeBand(wordJob(row));
        const Currency cli = TextToCurrency(shown->cli);
        std::optional<CLIRisk> risk = m_riskSource(row.tag, cli);
        // When the source has no answer, the band of the CLI's value stands in. It is stored like
        // any other judgement, so the source is not asked again for this job.
        if (!risk) {
            risk = CLIRisk();
            risk->band = shown->band;
        }
        m_risks.insert(row.tag, *risk);
        const QPersistentModelIndex parent(node.parent());
        const auto it = changed.find(parent);
        if (it == changed.end()) {
            changed.insert(parent, {node.row(), node.row()});
        } else {
            // Widens the span to take in the row: judging rows 3, 9 and 5 of one parent ends in a
            // single change from 3 to 9, which also covers rows that were not judged.
            it->first = std::min(it->first, node.row());
            it->second = std::max(it->second, node.row());
        }
    }
    // Only the CLI column and the markers change; once for the lot, since a view may measure
    // every row it shows at each change.
    const QList<int> roles = {Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole};
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        emit dataChanged(index(it->first, 0, it.key()), index(it->second, ColCLI, it.key()),
                         roles + QList<int>{Qt::DisplayRole});
}

QVariant JobTreeModel::jobData(const JobRow& row, int column, int role) const
{
    JobCell cell;
    cell.text = wordJob(row);
    cell.label = row.label;
    if (row.flags & HasTag)
        cell.tag = row.tag;
    if (row.flags & HasDate)
        cell.analysisDate = row.date;
    if (row.flags & HasCli)
        cell.cli = Currency::fromCount(row.cli);
    if (row.analyst != 0)
        cell.analyst = m_tree.words[row.analyst];
    if (row.department != 0)
        cell.department = m_tree.words[row.department];
    cell.revisesEarlier = (row.flags & RevisesEarlier) != 0;
    // A job counts as waiting just when there is a source that could still judge it. The pointer
    // set for a judged one leads into m_risks and serves for the call below.
    if (m_riskSource && (row.flags & HasTag)) {
        const auto judged = m_risks.constFind(row.tag);
        if (judged == m_risks.constEnd())
            cell.waiting = true;
        else
            cell.judged = &*judged;
    }
    return jobCellData(cell, column, role);
}

QVariant JobTreeModel::taskData(const TaskRow& row, int column, int role) const
{
    // Showing the CLI cell is what sets off the reading of STLIs; a tooltip or another column does
    // not. The cell stays without an STLI until readWantedRisks announces the values.
    if (column == ColCLI && row.stliBand == NotRead && m_riskReader
        && (role == Qt::DisplayRole || role == Qt::DecorationRole))
        wantRisks(row.job);
    std::optional<TaskRisk> risk;
    // The marks for an STLI not read and for none at all have to lie below zero, as a band from
    // zero up is taken as a RiskLevel.
    if (row.stliBand >= 0)
        risk = TaskRisk{Currency::fromCount(row.stli), RiskBand::of(RiskLevel(row.stliBand))};
    return taskCellData(wordTask(row), risk, column, role);
}

QVariant JobTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const uint32_t i = indexOf(index);
    switch (levelOf(index)) {
    case TopLevel:
        if (i >= m_tree.tops.size())
            return {};
        return rootCellData(m_tree.tops[i].text, m_tree.tops[i].tag, index.column(), role);
    case JobLevel:
        if (i >= m_tree.jobs.size())
            return {};
        return jobData(m_tree.jobs[i], index.column(), role);
    case TaskLevel:
        if (i >= m_tree.tasks.size())
            return {};
        return taskData(m_tree.tasks[i], index.column(), role);
    }
    return {};
}

// Called from data(), so it only notes the job and queues one reading for however many cells ask
// before it runs.
void JobTreeModel::wantRisks(uint32_t job) const
{
    // Drops just immediate repeats, as when the tasks of one job are painted in a row;
    // readWantedRisks removes the others.
    if (m_wantedJobs.empty() || m_wantedJobs.back() != job)
        m_wantedJobs.push_back(job);
    if (!m_readQueued) {
        m_readQueued = true;
        // Not while the view paints: a query may take its time.
        QMetaObject::invokeMethod(const_cast<JobTreeModel*>(this), &JobTreeModel::readWantedRisks,
                                  Qt::QueuedConnection);
    }
}

void JobTreeModel::readWantedRisks()
{
    // Lowered before the work, so that a cell painted from here on can queue another reading.
    m_readQueued = false;
    // During a rebuild the jobs asked for belong to the tree being given up.
    if (m_building || !m_riskReader) {
        m_wantedJobs.clear();
        return;
    }
    std::vector<uint32_t> jobs = std::move(m_wantedJobs);
    // A vector that was moved from may hold anything, so it is emptied explicitly before new
    // requests are added.
    m_wantedJobs.clear();
    std::sort(jobs.begin(), jobs.end());
    jobs.erase(std::unique(jobs.begin(), jobs.end()), jobs.end());
    std::vector<uint32_t> tasks;
    std::vector<int32_t> ids;
    // Collects the unread tasks of all wanted jobs for one call to the reader. `tasks` and `ids`
    // stay in step, which is how the answers find their rows again.
    for (const uint32_t j : jobs) {
        if (j >= m_tree.jobs.size())
            continue;
        const JobRow& job = m_tree.jobs[j];
        for (uint32_t t = job.firstTask; t < job.firstTask + job.taskCount; ++t) {
            if (m_tree.tasks[t].stliBand == NotRead) {
                tasks.push_back(t);
                ids.push_back(m_tree.tasks[t].id);
            }
        }
    }
    if (ids.empty())
        return;
    std::vector<std::optional<TaskRisk>> risks;
    try {
        risks = m_riskReader(ids);
    } catch (...) {
        // Not asked again: the tasks show no STLI until the tree is read anew.
    }
    // Answers are matched by position. Where one is missing, as for all tasks after an exception,
    // the row goes from NotRead to NoStli and taskData no longer asks for it.
    for (size_t i = 0; i < tasks.size(); ++i) {
        TaskRow& row = m_tree.tasks[tasks[i]];
        if (i < risks.size() && risks[i]) {
            row.stli = risks[i]->stli.count();
            row.stliBand = int8_t(risks[i]->band.level());
        } else {
            row.stliBand = NoStli;
        }
    }
    for (const uint32_t j : jobs) {
        const JobRow& job = m_tree.jobs[j];
        // Tasks of a hidden job have their values by now but no rows to announce; they show them
        // once the filter lets the job through.
        if (job.row == Hidden || job.taskCount == 0)
            continue;
        const QModelIndex parent = createIndex(int(job.row), 0, id(JobLevel, j));
        emit dataChanged(index(0, ColCLI, parent), index(int(job.taskCount) - 1, ColCLI, parent));
    }
}
