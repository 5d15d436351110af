/*
 * Serves a tree view from the job pages held in memory and reads further pages as the view nears
 * their end. A reading from the start (reload, setFilter, sort) is gathered aside in a Reading,
 * and show() then swaps it in within one model reset, so a failure on the way leaves the shown
 * list standing. Later pages come through data(), which queues readMore, and readMore appends them
 * as inserted rows. A model index carries the row of its job and task, which stays right because
 * held jobs are appended to or replaced in a reset, never moved.
 */
#include "job_pages_model.h"

#include "error.h"
#include "frequency_memo.h"
#include "stored_jobs.h"

#include <algorithm>

JobPagesModel::JobPagesModel(QObject* parent) : AllJobsModel(parent) {}

JobPagesModel::~JobPagesModel() = default;

// `held` is passed in because readFromStart asks for pages following a list that is not in m_jobs
// yet, while readMore passes m_jobs itself.
JobPageRequest JobPagesModel::request(int64_t offset, int rows, const std::vector<Job>& held) const
{
    JobPageRequest r;
    r.find = m_filter;
    r.order = m_order;
    r.offset = offset;
    r.rows = rows;
    // In the job database's own order the index finds the place after the
    // last job held; a Null title has no place there.
    if (r.find.isEmpty() && r.order.isListingOrder() && offset > 0 && size_t(offset) == held.size()
        && !held.back().titleNull)
        r.after = JobPageRequest::After{held.back().node.title, held.back().node.id};
    // With a filter, another order, or a Null title on the last job held, `after` stays unset and
    // the offset alone says where the page begins.
    return r;
}

// Overwrites `found` with what this page reports, which may be nothing; callers then fall back on
// another count. Each task's figures are copied out of `listed.tasks` rather than moved, since
// StoredJobCLIRisk still needs the tasks after the loop.
std::vector<JobPagesModel::Job> JobPagesModel::readPage(JobStore& store, const JobPageRequest& request,
                                                        std::optional<int64_t>& found)
{
    JobPage page = store.ReadJobPage(request);
    found = page.found;
    std::vector<Job> jobs;
    jobs.reserve(page.jobs.size());
    // One memo serves the whole page, so a failure met at any task is known once the loop is done
    // and takes the STLI off all of the page's tasks.
    FrequencyMemo memo;
    for (ListedJob& listed : page.jobs) {
        Job job;
        job.node = listed.node;
        job.titleNull = listed.titleNull;
        job.department = std::move(listed.department);
        job.analyst = std::move(listed.analyst);
        job.previous = listed.previous;
        // `tasks` and `taskIds` run side by side: entry i of both belongs to the same task.
        for (size_t i = 0; i < listed.tasks.size(); ++i) {
            const CTask& t = listed.tasks[i];
            Task task;
            task.node.name = t.Name();
            task.node.pounds = t.LC() == 51;
            task.node.avgWgt = t.AvgWgt();
            task.node.maxWgt = t.MaxWgt();
            task.node.frequency = t.Frequency();
            task.node.id = listed.taskIds[i];
            task.node.risk = TaskRiskOf(t, memo);
            job.tasks.push_back(std::move(task));
        }
        // The band of the CLI by the stored tasks, as the worksheet works it
        // out; by the CLI's value alone where the tasks could not all be read.
        if (listed.whole && job.node.cli)
            job.risk = StoredJobCLIRisk(listed.tasks, *job.node.cli);
        jobs.push_back(std::move(job));
    }
    // Without its table the multipliers were taken as 0: no STLI is shown.
    if (memo.failed())
        for (Job& job : jobs)
            for (Task& task : job.tasks)
                task.node.risk.reset();
    // m_named outlives the page, so a record met again in the same list is not reported twice.
    // Sorting keeps the set, while reload, clear and a new filter empty it.
    std::vector<LeftOutRecord> unnamed;
    for (const LeftOutRecord& r : page.leftOut)
        if (!m_named.contains(r.record)) {
            m_named.insert(r.record);
            unnamed.push_back(r);
        }
    ReportLeftOut(QStringLiteral("the All Jobs view"), unnamed);
    return jobs;
}

// Leaves the shown jobs and counts alone and returns what it read. With `countAll` false the
// former m_total is carried over, since a filter or an order does not change how many jobs are
// stored.
JobPagesModel::Reading JobPagesModel::readFromStart(int rows, bool countAll)
{
    if (!m_source)
        throw BrennockError(ErrorNumber::Database, QStringLiteral("All Jobs"),
                            QStringLiteral("No job database is open."));
    JobStore store = m_source();
    Reading reading;
    reading.total = m_total;
    std::optional<int64_t> found;
    // The first page of the whole list in its own order counts the jobs too.
    std::optional<int64_t> counted;
    // As many pages as asked for, each from the place after the one before.
    const int wanted = std::max(rows, PageRows);
    // Asks for at most ten pages' worth at a time: with PageRows at 100, rows = 2500 is read as
    // 1000, 1000 and 500, and rows = 30 is raised to 100.
    while (int(reading.jobs.size()) < wanted) {
        const int64_t offset = int64_t(reading.jobs.size());
        std::vector<Job> page =
            readPage(store, request(offset, std::min(wanted - int(offset), 10 * PageRows), reading.jobs), found);
        if (offset == 0 && m_filter.isEmpty())
            counted = found;
        const size_t got = page.size();
        for (Job& job : page)
            reading.jobs.push_back(std::move(job));
        // `offset` still has its value from before the jobs were appended, so this is the number
        // asked for. Fewer jobs than that mark the end. When exactly 100 jobs are stored and 100
        // were asked for, the end is not noticed here; readMore finds it by an empty page.
        if (got < size_t(std::min(wanted - int(offset), 10 * PageRows))) {
            reading.atEnd = true;
            break;
        }
    }
    // The store is asked for a separate count just when the first page did not bring one, as under
    // a filter.
    if (countAll)
        reading.total = counted ? *counted : store.CountJobs();
    if (!m_filter.isEmpty())
        reading.shown = found ? *found : int64_t(reading.jobs.size());
    else
        reading.shown = reading.total;
    // Jobs stored since the count was taken are shown as they come.
    reading.shown = std::max(reading.shown, int64_t(reading.jobs.size()));
    return reading;
}

// m_rowOfJob has to be rebuilt along with m_jobs, because jobRisk, jobFacts and node() look rows
// up in it. Clearing m_failed lets scrolling read pages again after one had failed.
void JobPagesModel::show(Reading reading)
{
    beginResetModel();
    m_jobs = std::move(reading.jobs);
    m_total = reading.total;
    m_shown = reading.shown;
    m_atEnd = reading.atEnd;
    m_failed = false;
    m_listed = true;
    m_rowOfJob.clear();
    for (size_t row = 0; row < m_jobs.size(); ++row)
        m_rowOfJob.insert(m_jobs[row].node.id, int(row));
    endResetModel();
}

// The names are emptied so that the new list reports its unreadable records afresh. If the reading
// throws, the old list is still on show, so its names are put back before the exception goes on to
// the caller.
void JobPagesModel::reload(int rows)
{
    const QSet<QString> named = m_named;
    m_named.clear();
    try {
        show(readFromStart(rows, true));
    } catch (...) {
        m_named = named;
        throw;
    }
}

// A column outside the range, such as -1, leaves the order as it was, while the filter is taken
// over in any case.
void JobPagesModel::prepare(const QString& filter, int column, Qt::SortOrder order)
{
    m_filter = filter;
    if (column >= 0 && column < ColumnCount)
        m_order = JobOrder{JobSortColumn(column), order == Qt::DescendingOrder};
}

// The filter and the order survive. m_listed false makes the root row vanish and, together with
// m_atEnd, keeps hasMore from asking for pages.
void JobPagesModel::clear()
{
    beginResetModel();
    m_jobs.clear();
    m_rowOfJob.clear();
    m_total = m_shown = 0;
    m_atEnd = true;
    m_failed = false;
    m_listed = false;
    m_named.clear();
    endResetModel();
}

void JobPagesModel::setFilter(const QString& text)
{
    if (text == m_filter)
        return;
    const QString before = m_filter;
    // Set before the reading because request() takes the filter from m_filter; hence the way back
    // in the catch.
    m_filter = text;
    m_named.clear();
    try {
        show(readFromStart(PageRows, false));
    } catch (const BrennockError& e) {
        // The list shown stays, with the filter it was found by.
        m_filter = before;
        emit pageFailed(e.description());
    }
}

void JobPagesModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    const JobOrder before = m_order;
    m_order.column = JobSortColumn(column);
    m_order.descending = order == Qt::DescendingOrder;
    // Before a list has been read the order is just remembered for the reload to come. Asking for
    // the order already in force costs no reading.
    if (!m_listed || (m_order.column == before.column && m_order.descending == before.descending))
        return;
    try {
        show(readFromStart(PageRows, false));
    } catch (const BrennockError& e) {
        m_order = before;
        emit pageFailed(e.description());
    }
}

void JobPagesModel::readMore()
{
    // Lowered first, so that data() can queue the next reading however this one ends.
    m_moreQueued = false;
    // A queued call may arrive after the list was cleared or read to its end.
    if (!hasMore())
        return;
    const QModelIndex parent = index(0, 0);
    std::vector<Job> page;
    // The page is read before beginInsertRows: an exception between the begin and end calls would
    // leave views waiting for an insertion that never finishes.
    try {
        if (!m_source)
            throw BrennockError(ErrorNumber::Database, QStringLiteral("All Jobs"),
                                QStringLiteral("No job database is open."));
        JobStore store = m_source();
        std::optional<int64_t> found;
        page = readPage(store, request(int64_t(m_jobs.size()), PageRows, m_jobs), found);
    } catch (const BrennockError& e) {
        // Stops hasMore, so that repainting the same last rows does not repeat the failing query;
        // show() lifts it.
        m_failed = true;
        emit pageFailed(QStringLiteral("The next jobs could not be read: %1 Press F5 to read the list "
                                       "again.")
                            .arg(e.description()));
        return;
    }
    if (page.size() < size_t(PageRows))
        m_atEnd = true;
    if (page.empty())
        return;
    const int first = int(m_jobs.size());
    const int last = first + int(page.size()) - 1;
    beginInsertRows(parent, first, last);
    for (Job& job : page) {
        // The size before push_back is the row the job is about to take, so the insert has to come
        // first.
        m_rowOfJob.insert(job.node.id, int(m_jobs.size()));
        m_jobs.push_back(std::move(job));
    }
    // Jobs the count did not know of yet (saved since it was taken) count
    // once they are read.
    m_shown = std::max<int64_t>(m_shown, int64_t(m_jobs.size()));
    if (m_filter.isEmpty())
        m_total = std::max(m_total, m_shown);
    endInsertRows();
}

// Gives nullopt both for a job not held so far and for a held one whose CLI could not be judged
// from its stored tasks.
std::optional<CLIRisk> JobPagesModel::jobRisk(int32_t jobId) const
{
    const auto row = m_rowOfJob.constFind(jobId);
    if (row == m_rowOfJob.constEnd())
        return std::nullopt;
    return m_jobs[size_t(*row)].risk;
}

std::optional<AllJobsModel::JobFacts> JobPagesModel::jobFacts(int32_t jobId) const
{
    const auto row = m_rowOfJob.constFind(jobId);
    if (row == m_rowOfJob.constEnd())
        return std::nullopt;
    const Job& job = m_jobs[size_t(*row)];
    return JobFacts{job.node.title, job.node.cli, int(job.tasks.size()), job.previous};
}

// Compares the key with that of each job held, so the cost grows with the jobs read. A job on a
// page not read yet, or a task's key, gives an invalid index.
QModelIndex JobPagesModel::node(const QString& key)
{
    if (!m_listed)
        return {};
    if (key == QLatin1String(JobTreeRootKey))
        return createIndex(0, 0, id(RootLevel, 0));
    for (auto it = m_rowOfJob.constBegin(); it != m_rowOfJob.constEnd(); ++it)
        if (JobNodeKey(it.key()) == key)
            return createIndex(it.value(), 0, id(JobLevel, quintptr(it.value())));
    return {};
}

QModelIndex JobPagesModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    if (!parent.isValid())
        return m_listed && row == 0 ? createIndex(0, column, id(RootLevel, 0)) : QModelIndex();
    switch (levelOf(parent)) {
    case RootLevel:
        // Bounded by the jobs counted, not those held, so an index may exist for a row still
        // unread; data() answers such a row with an empty value.
        if (row >= int(m_shown))
            return {};
        return createIndex(row, column, id(JobLevel, quintptr(row)));
    case JobLevel: {
        const size_t job = jobOf(parent);
        if (job >= m_jobs.size() || size_t(row) >= m_jobs[job].tasks.size())
            return {};
        // Task row 1 of job row 3 is packed as 2 | (3 << 2) | (1 << 34); parent() gets the 3 back
        // through jobOf.
        return createIndex(row, column, id(TaskLevel, job, quintptr(row)));
    }
    case TaskLevel:
        break;
    }
    return {};
}

QModelIndex JobPagesModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    switch (levelOf(child)) {
    case RootLevel:
        return {};
    case JobLevel:
        return createIndex(0, 0, id(RootLevel, 0));
    case TaskLevel:
        return createIndex(int(jobOf(child)), 0, id(JobLevel, jobOf(child)));
    }
    return {};
}

int JobPagesModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_listed ? 1 : 0;
    if (parent.column() != 0)
        return 0;
    switch (levelOf(parent)) {
    case RootLevel:
        // The jobs held; the view asks for more (fetchMore) as it scrolls
        // to their end.
        return int(std::min<int64_t>(m_shown, int64_t(m_jobs.size())));
    case JobLevel: {
        const size_t job = jobOf(parent);
        return job < m_jobs.size() ? int(m_jobs[job].tasks.size()) : 0;
    }
    case TaskLevel:
        break;
    }
    return 0;
}

// The root goes by the count of jobs to show rather than by the rows held.
bool JobPagesModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.isValid() && levelOf(parent) == RootLevel)
        return m_shown > 0;
    return rowCount(parent) > 0;
}

QVariant JobPagesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (levelOf(index)) {
    case RootLevel:
        return rootCellData(QString::fromLatin1(JobTreeRootText), std::nullopt, index.column(), role);
    case JobLevel: {
        const size_t row = jobOf(index);
        if (row >= m_jobs.size())
            return {};
        // A row near the end of those held is in sight: the next page comes.
        if (role == Qt::DisplayRole && !m_moreQueued && hasMore() && row + ReadAheadRows >= m_jobs.size()) {
            // With 100 jobs held, rows 80 to 99 get here. The reading is queued because inserting
            // rows inside data() would change the model while a view is reading it; the flag keeps
            // a paint of many rows to one call.
            m_moreQueued = true;
            QMetaObject::invokeMethod(const_cast<JobPagesModel*>(this), &JobPagesModel::readMore,
                                      Qt::QueuedConnection);
        }
        const Job& job = m_jobs[row];
        JobCell cell;
        cell.text = JobNodeText(job.node);
        cell.label = job.node.title;
        cell.tag = job.node.id;
        cell.analysisDate = job.node.analysisDate;
        cell.cli = job.node.cli;
        cell.analyst = job.analyst;
        cell.department = job.department;
        cell.revisesEarlier = job.previous.has_value();
        // Points into m_jobs, which is good for the call below but must not be kept beyond it.
        cell.judged = job.risk ? &*job.risk : nullptr;
        return jobCellData(cell, index.column(), role);
    }
    case TaskLevel: {
        const size_t job = jobOf(index);
        const size_t task = taskOf(index);
        if (job >= m_jobs.size() || task >= m_jobs[job].tasks.size())
            return {};
        const TaskNode& node = m_jobs[job].tasks[task].node;
        return taskCellData(TaskNodeText(node), node.risk, index.column(), role);
    }
    }
    return {};
}
