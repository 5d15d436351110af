#pragma once

#include "all_jobs_model.h"
#include "currency.h"
#include "job_risk.h"
#include "job_targets.h"

#include <QHash>
#include <QString>
#include <QStringMatcher>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The All Jobs tree as a model over compact rows: a job or task node keeps
// the stored values it shows (about 40 bytes beside its title or name) and
// words them only when a view asks for the text, so that a hundred thousand
// jobs with half a million tasks fit in tens of megabytes and are shown at
// once. Three levels: the root nodes, the jobs under a root, the tasks under
// a job.
//
// Columns: a job row shows its title, ID, analysis date, analyst,
// department and CLI with the CLI's band; a task row its name with its
// weights and frequency (the node text of the tree) and its STLI with the
// STLI's band. The STLI needs the whole stored task, which the tree's
// queries do not give: it is read (setRiskReader) for the tasks that come
// into sight, a few at a time once the event loop runs, so that a hundred
// thousand jobs cost nothing more until their tasks are opened. NodeTextRole gives a node's whole text in one line, as the
// tree words it (JobNodeText, TaskNodeText). The jobs under a root sort by
// any column (sort()); the order holds across filtering and rebuilds.
//
// A rebuild (clearNodes, then the nodes) is gathered apart and shown in one
// step at nodesComplete(); until then a view keeps showing the tree as it
// was, also while the event loop runs in between (a slow query's progress
// dialog runs it). Nodes added outside a rebuild are shown at once.
//
// Like the tree it replaces it refuses a key that is present already and a
// parent key that is not (BrennockError, ErrorNumber::InvalidArgument), and
// adds nothing then; it also refuses a node under a task.
//
// The All Jobs view shows it for a job database whose catalogue lacks the
// listing queries that read the jobs a page at a time (JobPagesModel).
class JobTreeModel : public AllJobsModel, public JobTreeTarget {
    Q_OBJECT
public:
    explicit JobTreeModel(QObject* parent = nullptr);
    ~JobTreeModel() override;

    // JobTreeTarget
    void clearNodes() override;
    void addNode(const QString& parentKey, const QString& key, const QString& text,
                 std::optional<int32_t> tag) override;
    void addJob(const JobNode& job) override;
    void addTask(int32_t jobId, const TaskNode& task) override;
    void nodesComplete() override;
    void setJobPeople(int32_t jobId, const QString& department, const QString& analyst) override;

    // Shows only the jobs whose title, department, analyst or a task name
    // holds `text` (letter case ignored), each with all its tasks; an empty
    // text shows every job. Kept across rebuilds. A text that extends the one
    // before searches only the jobs shown, so that typing stays quick.
    void setFilter(const QString& text) override;
    // How many jobs the filter lets through, of jobCount().
    int shownJobCount() const override;

    // Judges the CLI of a stored job from its stored tasks (the window reads
    // the job and asks StoredJobCLIRisk); nullopt when it cannot, and the
    // marker then follows the CLI's value alone. With a source, a job's
    // marker is shown once judge() has judged its job (the view judges the
    // jobs in sight, AllJobsPane). Without one (the default) the markers
    // follow the CLI's value at once, which cannot see a CLI that the method
    // does not define.
    using RiskSource = std::function<std::optional<CLIRisk>(int32_t jobId, Currency cli)>;
    void setRiskSource(RiskSource source);
    // Whether a node is a job that carries a CLI and waits to be judged
    // (there is a source, and its job has not been judged).
    bool needsJudging(const QModelIndex& node) const override;
    // Judges the jobs of these nodes that need it; their markers then show.
    // Other nodes are passed over.
    void judge(const QModelIndexList& jobNodes) override;
    // The band and reason the tree shows for a job's CLI; nothing while it
    // has not been judged.
    std::optional<CLIRisk> jobRisk(int32_t jobId) const override;

    // Reads the STLI of stored tasks by their IDs (JobStore::TaskRisks); nothing
    // for a task it cannot give one for. May throw: the tasks asked for then
    // show none until the tree is read again.
    using RiskReader = std::function<std::vector<std::optional<TaskRisk>>(const std::vector<int32_t>&)>;
    void setRiskReader(RiskReader reader) { m_riskReader = std::move(reader); }
    // Reads the STLIs of the tasks shown so far that lack one. The model
    // does it itself when the event loop next runs after a view asked.
    void readWantedRisks();

    // What the tree holds of a job added by addJob; nothing for another ID.
    std::optional<JobFacts> jobFacts(int32_t jobId) const override;

    // Shows a rebuild gathered so far; nothing when there is none.
    void publish();
    // Lets a rebuild gathered so far go: the tree shown stays as it was.
    void abandonRebuild();
    // The node added under that key (a job added by addJob under
    // JobNodeKey(id)); invalid when there is none.
    QModelIndex node(const QString& key) override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Orders the jobs under each root by the column: titles, analysts and
    // departments by their text (letter case ignored), the rest by value;
    // jobs without the value come last either way, and jobs alike keep the
    // order they were added in. Tasks keep their order under their job.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // How many job and task nodes the shown tree holds.
    int jobCount() const override { return int(m_tree.jobs.size()); }
    int taskCount() const;

private:
    enum Level : uint8_t { TopLevel = 0, JobLevel = 1, TaskLevel = 2 };
    struct Ref {
        Level level;
        uint32_t index;
    };
    struct Top {
        QString key;
        QString text;
        std::optional<int32_t> tag;
        std::vector<uint32_t> jobs;
        std::vector<uint32_t> shown;  // the jobs the filter lets through, in order
    };
    struct JobRow {
        QString label;  // the title, or the whole text of a node added worded
        int64_t cli = 0;
        double date = 0;
        int32_t tag = 0;
        uint32_t top = 0;
        uint32_t row = 0;  // among the shown jobs of its top; Hidden when not shown
        uint32_t firstTask = 0;
        uint32_t department = 0;  // in Tree::words
        uint32_t analyst = 0;
        uint32_t taskCount = 0;
        int32_t previous = 0;  // with RevisesEarlier
        uint8_t flags = 0;
    };
    struct TaskRow {
        QString label;  // the name, or the whole text of a node added worded
        int64_t frequency = 0;
        int64_t stli = 0;
        float avgWgt = 0;
        float maxWgt = 0;
        uint32_t job = 0;
        int32_t id = 0;  // the stored task's, when stliBand is NotRead
        uint8_t flags = 0;
        int8_t stliBand = NoStli;  // a RiskLevel, or NotRead, or NoStli
    };
    static constexpr int8_t NotRead = -1;  // to be read by its ID
    static constexpr int8_t NoStli = -2;
    struct Tree {
        std::vector<Top> tops;
        std::vector<JobRow> jobs;
        std::vector<TaskRow> tasks;
        QHash<int32_t, uint32_t> jobById;  // jobs added by addJob
        QHash<QString, Ref> keys;          // nodes added by addNode with a key
        int keyedTasks = 0;
        // Departments and analysts, each text once (a team has few of them);
        // words[0] is the empty text.
        std::vector<QString> words{QString()};
        QHash<QString, uint32_t> wordIndex;
    };
    static constexpr uint32_t Hidden = UINT32_MAX;

    Tree& target() { return m_building ? m_pending : m_tree; }
    std::optional<Ref> find(const Tree& tree, const QString& key) const;
    void refuseKnownKey(const Tree& tree, const QString& key) const;
    uint32_t jobFor(Tree& tree, int32_t jobId, const QString& text) const;
    // Appends a job to top `top`; tasks to job `job`.
    void appendJob(uint32_t top, JobRow row, const QString& key);
    void appendTask(uint32_t job, TaskRow row, const QString& key);
    QString wordJob(const JobRow& row) const;
    QString wordTask(const TaskRow& row) const;
    static uint32_t word(Tree& tree, const QString& text);
    // Which jobs the filter lets through, and their rows. `within` searches
    // only the jobs shown already.
    void applyFilter(Tree& tree, bool within) const;
    bool jobMatches(const Tree& tree, const JobRow& job, const QStringMatcher& matcher) const;
    // The shown jobs of every root in the order of the sort column.
    void sortShown(Tree& tree) const;
    QVariant jobData(const JobRow& row, int column, int role) const;
    QVariant taskData(const TaskRow& row, int column, int role) const;

    static quintptr id(Level level, uint32_t index) { return (quintptr(index) << 2) | level; }
    static Level levelOf(const QModelIndex& index) { return Level(index.internalId() & 3); }
    static uint32_t indexOf(const QModelIndex& index) { return uint32_t(index.internalId() >> 2); }

    // A view asked for the STLI of a task of this job (an index into the
    // shown tree's jobs).
    void wantRisks(uint32_t job) const;

    Tree m_tree;
    Tree m_pending;
    RiskReader m_riskReader;
    mutable std::vector<uint32_t> m_wantedJobs;
    mutable bool m_readQueued = false;
    bool m_building = false;
    RiskSource m_riskSource;
    // Judged jobs of the tree shown, by ID; a rebuild forgets them.
    QHash<int32_t, CLIRisk> m_risks;
    int m_sortColumn = -1;  // none: the order the jobs were added in
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
