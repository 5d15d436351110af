#pragma once

#include "all_jobs_model.h"
#include "job_store.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <vector>

// The All Jobs view a page at a time, for a job database whose catalogue
// holds the listing queries (JobStore::HasJobPages): the engine counts,
// finds and orders the jobs, and the view reads the jobs it shows, a page
// more each time it is scrolled near the end of what it holds: when a view
// asks for one of the last rows held, the next page is read at the next
// turn of the event loop. (Qt's own fetchMore is not taken up: a tree view
// asks for it at every layout, scrolled or not.) A page brings its jobs' tasks
// with it, whole, so that opening a job costs nothing more and its CLI's
// band is judged from its stored tasks as the page comes; each task's STLI
// is worked out then too.
//
// The window holds what was read, about a hundred bytes a job and a task:
// a first screen of any job database costs the same, and a view scrolled
// through ten thousand jobs a few megabytes.
//
// A page's records that cannot be read are named once through the message
// sink (ReportLeftOut); a page that cannot be read at all while the view
// scrolls stops the reading until the list is read again, and says why
// (pageFailed). Where the window opens a job whole, a History node under it
// would be a further child after its tasks (a child row kind beside the
// task rows of a job, and its count in rowCount).
class JobPagesModel : public AllJobsModel {
    Q_OBJECT
public:
    // A store on the job database the view lists; asked afresh at every
    // read (the window's session may have changed).
    using StoreSource = std::function<JobStore()>;

    static constexpr int PageRows = 100;
    // How near the end of the jobs held a row in sight reads the next page.
    static constexpr size_t ReadAheadRows = 20;

    explicit JobPagesModel(QObject* parent = nullptr);
    ~JobPagesModel() override;

    void setSource(StoreSource source) { m_source = std::move(source); }
    // The filter and the order of the next reading (reload), which reads by
    // them; nothing is read now.
    void prepare(const QString& filter, int column, Qt::SortOrder order);

    // Reads the list anew, keeping the filter and the order: how many jobs
    // there are, and the first `rows` of them (at least a page). Throws
    // BrennockError when it cannot, and the list shown stays as it was.
    void reload(int rows = PageRows);
    // Shows nothing (the job database was given up).
    void clear();

    // AllJobsModel
    void setFilter(const QString& text) override;
    int jobCount() const override { return int(m_total); }
    int shownJobCount() const override { return int(m_shown); }
    std::optional<CLIRisk> jobRisk(int32_t jobId) const override;
    std::optional<JobFacts> jobFacts(int32_t jobId) const override;
    QModelIndex node(const QString& key) override;
    // Orders the jobs by the column, the engine doing it: titles, analysts
    // and departments by their text (letter case ignored), the rest by value;
    // jobs without the value last either way, jobs alike in the order of the
    // job database's listing. Read anew from the first page.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // How many jobs the view holds so far (the rest are read as it scrolls).
    int heldJobCount() const { return int(m_jobs.size()); }
    // Whether there are jobs beyond those held, and reading the next page of
    // them (what scrolling near the end does).
    bool hasMore() const { return m_listed && !m_atEnd && !m_failed; }
    void readMore();

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // A page could not be read while the view scrolled; why, for the status
    // bar. Nothing more is read until the list is read again.
    void pageFailed(const QString& why);

private:
    struct Task {
        TaskNode node;  // its text's figures, its ID and its STLI
    };
    struct Job {
        JobNode node;
        bool titleNull = false;
        QString department;
        QString analyst;
        std::optional<int32_t> previous;  // the earlier revision it revises
        std::vector<Task> tasks;
        std::optional<CLIRisk> risk;  // judged from its stored tasks, where they were read whole
    };
    // What a reading gives, before it is shown.
    struct Reading {
        std::vector<Job> jobs;
        int64_t total = 0;
        int64_t shown = 0;
        bool atEnd = false;
    };

    JobPageRequest request(int64_t offset, int rows, const std::vector<Job>& held) const;
    // Reads a page and makes its jobs ready to show; names what it left out.
    std::vector<Job> readPage(JobStore& store, const JobPageRequest& request, std::optional<int64_t>& found);
    Reading readFromStart(int rows, bool countAll);
    void show(Reading reading);

    enum Level : quintptr { RootLevel = 0, JobLevel = 1, TaskLevel = 2 };
    static quintptr id(Level level, quintptr job, quintptr task = 0) { return level | (job << 2) | (task << 34); }
    static Level levelOf(const QModelIndex& index) { return Level(index.internalId() & 3); }
    static size_t jobOf(const QModelIndex& index) { return size_t((index.internalId() >> 2) & 0xffffffffu); }
    static size_t taskOf(const QModelIndex& index) { return size_t(index.internalId() >> 34); }

    StoreSource m_source;
    std::vector<Job> m_jobs;
    QHash<int32_t, int> m_rowOfJob;
    int64_t m_total = 0;
    int64_t m_shown = 0;
    bool m_atEnd = true;
    bool m_failed = false;
    bool m_listed = false;  // a list has been read (the root is shown)
    mutable bool m_moreQueued = false;  // readMore is to run at the next turn
    JobOrder m_order;
    QSet<QString> m_named;  // the records left out and named in this list
};
