#include "job_tree_model.h"

#include "band_look.h"
#include "error.h"
#include "job_node_band.h"
#include "number_text.h"

#include <QIcon>
#include <QMetaObject>

#include <array>

namespace {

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
    if (!ok || JobNodeKey(id) != key)
        return std::nullopt;
    return id;
}

}  // namespace

JobTreeModel::JobTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

JobTreeModel::~JobTreeModel() = default;

void JobTreeModel::clearNodes()
{
    if (!m_building) {
        m_building = true;
        // A rebuild that nobody completes (it failed half-way and its caller
        // went on to show a message) is shown once the event loop runs again.
        QMetaObject::invokeMethod(this, &JobTreeModel::publish, Qt::QueuedConnection);
    }
    m_pending = Tree();
}

void JobTreeModel::nodesComplete()
{
    publish();
}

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
    applyFilter(m_tree, false);
    endResetModel();
}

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

void JobTreeModel::refuseKnownKey(const Tree& tree, const QString& key) const
{
    if (!key.isEmpty() && find(tree, key))
        refuse(QStringLiteral("The All Jobs tree already has a node \"%1\".").arg(key));
}

uint32_t JobTreeModel::jobFor(Tree& tree, int32_t jobId, const QString& text) const
{
    const auto ref = find(tree, JobNodeKey(jobId));
    if (!ref || ref->level != JobLevel)
        refuse(QStringLiteral("The All Jobs tree has no node \"%1\" to add \"%2\" under.")
                   .arg(JobNodeKey(jobId), text));
    return ref->index;
}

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
        row.cli = job.cli->count();
        row.flags |= HasCli;
    }
    if (job.analysisDate) {
        row.date = *job.analysisDate;
        row.flags |= HasDate;
    }
    appendJob(root->index, std::move(row), QString());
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
    appendTask(job, std::move(row), QString());
}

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

void JobTreeModel::appendTask(uint32_t job, TaskRow row, const QString& key)
{
    Tree& tree = target();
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
        const uint32_t moved = uint32_t(tree.tasks.size());
        for (uint32_t i = 0; i < parent.taskCount; ++i)
            tree.tasks.push_back(tree.tasks[parent.firstTask + i]);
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
        return createIndex(int(ref->index - m_tree.jobs[task.job].firstTask), 0,
                           id(TaskLevel, ref->index));
    }
    }
    return {};
}

std::optional<int32_t> JobTreeModel::nodeTag(const QModelIndex& index)
{
    const QVariant v = index.data(TagRole);
    if (!v.isValid())
        return std::nullopt;
    return v.value<qint32>();
}

int JobTreeModel::taskCount() const
{
    int n = 0;
    for (const JobRow& job : m_tree.jobs)
        n += int(job.taskCount);
    return n;
}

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
    if (job == tree.jobById.constEnd())
        return;
    JobRow& row = tree.jobs[*job];
    row.department = word(tree, department);
    row.analyst = word(tree, analyst);
}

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
        for (uint32_t job : top.shown)
            tree.jobs[job].row = Hidden;
        if (m_filter.isEmpty()) {
            top.shown = top.jobs;
        } else {
            std::vector<uint32_t> shown;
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
    const bool within = !m_filter.isEmpty() && text.contains(m_filter, Qt::CaseInsensitive);
    beginResetModel();
    m_filter = text;
    applyFilter(m_tree, within);
    endResetModel();
}

int JobTreeModel::shownJobCount() const
{
    size_t n = 0;
    for (const Top& top : m_tree.tops)
        n += top.shown.size();
    return int(n);
}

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
    return facts;
}

QModelIndex JobTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return {};
    if (!parent.isValid()) {
        if (row >= int(m_tree.tops.size()))
            return {};
        return createIndex(row, 0, id(TopLevel, uint32_t(row)));
    }
    const uint32_t p = indexOf(parent);
    switch (levelOf(parent)) {
    case TopLevel:
        if (p >= m_tree.tops.size() || row >= int(m_tree.tops[p].shown.size()))
            return {};
        return createIndex(row, 0, id(JobLevel, m_tree.tops[p].shown[size_t(row)]));
    case JobLevel:
        if (p >= m_tree.jobs.size() || row >= int(m_tree.jobs[p].taskCount))
            return {};
        return createIndex(row, 0, id(TaskLevel, m_tree.jobs[p].firstTask + uint32_t(row)));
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

int JobTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool JobTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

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

void JobTreeModel::setRiskSource(RiskSource source)
{
    m_riskSource = std::move(source);
    m_risks.clear();
    emit judgementsForgotten();
}

std::optional<CLIRisk> JobTreeModel::jobRisk(int32_t jobId) const
{
    const auto it = m_risks.constFind(jobId);
    if (it == m_risks.constEnd())
        return std::nullopt;
    return *it;
}

// A job node's risk band as a marker before its text, which stays as it is;
// the band's word, and why a CLI is no measure, are in the tooltip and the
// accessible description. Worded, like the text, only when the view asks for
// it.
QVariant JobTreeModel::riskData(const JobRow& row, int role) const
{
    const std::optional<JobNodeRisk> shown = JobNodeBand(wordJob(row));
    if (!shown)
        return {};
    CLIRisk risk;
    risk.band = shown->band;
    if (m_riskSource && (row.flags & HasTag)) {
        // No marker until the job is judged: a CLI's value alone would call
        // a CLI the method does not define Low.
        const auto judged = m_risks.constFind(row.tag);
        if (judged == m_risks.constEnd())
            return {};
        risk = *judged;
    }
    if (role == Qt::DecorationRole) {
        // One icon a band, drawn the first time it is shown.
        static std::array<QIcon, 4> icons;
        QIcon& icon = icons[size_t(risk.band.level())];
        if (icon.isNull())
            icon = BandMarker(risk.band);
        return icon;
    }
    const QString sentence = CLISentence(shown->cli, risk);
    if (role == Qt::ToolTipRole)
        return QStringLiteral("<p>%1</p>").arg(sentence.toHtmlEscaped());
    return sentence;
}

bool JobTreeModel::needsJudging(const QModelIndex& node) const
{
    if (!m_riskSource || !node.isValid() || node.model() != this || levelOf(node) != JobLevel
        || indexOf(node) >= m_tree.jobs.size())
        return false;
    const JobRow& row = m_tree.jobs[indexOf(node)];
    return (row.flags & HasTag) && !m_risks.contains(row.tag) && JobNodeBand(wordJob(row));
}

void JobTreeModel::judge(const QModelIndexList& jobNodes)
{
    if (!m_riskSource)
        return;
    // The nodes judged, by their parent: the first and last row.
    QHash<QPersistentModelIndex, std::pair<int, int>> changed;
    for (const QModelIndex& node : jobNodes) {
        if (!needsJudging(node))
            continue;
        const JobRow& row = m_tree.jobs[indexOf(node)];
        const std::optional<JobNodeRisk> shown = JobNodeBand(wordJob(row));
        const Currency cli = TextToCurrency(shown->cli);
        std::optional<CLIRisk> risk = m_riskSource(row.tag, cli);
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
            it->first = std::min(it->first, node.row());
            it->second = std::max(it->second, node.row());
        }
    }
    // Only the markers change; once for the lot, since a view may measure
    // every row it shows at each change.
    const QList<int> roles = {Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole};
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        emit dataChanged(index(it->first, 0, it.key()), index(it->second, 0, it.key()), roles);
}

QVariant JobTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DecorationRole || role == Qt::ToolTipRole
        || role == Qt::AccessibleDescriptionRole) {
        if (levelOf(index) != JobLevel || indexOf(index) >= m_tree.jobs.size())
            return {};
        return riskData(m_tree.jobs[indexOf(index)], role);
    }
    if (role != Qt::DisplayRole && role != TagRole)
        return {};
    const uint32_t i = indexOf(index);
    switch (levelOf(index)) {
    case TopLevel:
        if (i >= m_tree.tops.size())
            return {};
        if (role == TagRole)
            return m_tree.tops[i].tag ? QVariant::fromValue<qint32>(*m_tree.tops[i].tag) : QVariant();
        return m_tree.tops[i].text;
    case JobLevel:
        if (i >= m_tree.jobs.size())
            return {};
        if (role == TagRole)
            return (m_tree.jobs[i].flags & HasTag) ? QVariant::fromValue<qint32>(m_tree.jobs[i].tag)
                                                   : QVariant();
        return wordJob(m_tree.jobs[i]);
    case TaskLevel:
        if (i >= m_tree.tasks.size() || role == TagRole)
            return {};
        return wordTask(m_tree.tasks[i]);
    }
    return {};
}

Qt::ItemFlags JobTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
