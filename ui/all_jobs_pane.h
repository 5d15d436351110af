#pragma once

#include "job_revisions.h"
#include "job_targets.h"

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AllJobsModel;
class JobPagesModel;
class JobTreeModel;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;
class QTreeWidget;

// The "All Jobs" view: the tree of stored jobs and their tasks, in columns (Job, ID, Date, Analyst, Department, CLI
// with its band; a task's STLI with its band) that sort the jobs when their
// heading is clicked. It shows one of two models (all_jobs_model.h): the
// jobs a page at a time as the view scrolls (pagesModel, showPages), where
// the job database's catalogue has the listing queries, or else the whole
// tree that retrieval fills through JobTreeTarget (treeModel, a model of
// compact rows that holds a team's hundred thousand jobs). A click on a
// node that carries a tag (a job node) is passed on as jobNodeClicked with
// the job's ID.
//
// Above the tree a find box filters the jobs as the user types (by title,
// department, analyst or task name), and a line below it says how many are
// shown. On a job node, a double click, Enter or the context menu's "Open in
// Worksheet" asks for the job whole (openJobRequested); the Delete key or the
// context menu's "Delete Job..." asks for it to be deleted
// (deleteJobRequested). With two job nodes chosen (Ctrl+click adds the
// second), the context menu's "Compare Jobs" asks for the two side by side
// (compareJobsRequested), the one saved first (the lower ID) before.
//
// In a job database that keeps revisions each job is listed once, as its
// latest revision; a job with earlier ones carries a clock beside its title,
// and while it is the current job the History under the tree lists them,
// newest first, with when and by whom each was saved. "Open Read-Only" (a
// double click, Enter) opens one to be read (openRevisionRequested);
// "Compare with the Next" compares one with the revision saved after it,
// and the job's own "Compare with Previous Revision" the job with the one
// before it. The window answers them all.
class AllJobsPane : public QWidget, public JobTreeTarget {
    Q_OBJECT
public:
    explicit AllJobsPane(QWidget* parent = nullptr);
    ~AllJobsPane() override;

    QLineEdit* txtFindJobs = nullptr;
    QLabel* lblJobsShown = nullptr;
    QTreeView* tvwJobs = nullptr;
    JobTreeModel* treeModel = nullptr;
    JobPagesModel* pagesModel = nullptr;
    // The model shown.
    AllJobsModel* model() const { return m_model; }
    // Shows the jobs a page at a time (pagesModel), with the find box's text
    // and the order of the headings; the caller reads them
    // (JobPagesModel::reload). Filling the tree (JobTreeTarget) shows it
    // again.
    void showPages();
    // How many jobs there are, and how many of them the find box lets through.
    int jobCount() const;
    int shownJobCount() const;
    // The context menu of a job node and its items.
    QMenu* mnuJobNode = nullptr;
    QAction* mnuJobOpen = nullptr;
    QAction* mnuJobDelete = nullptr;
    QAction* mnuJobCompare = nullptr;
    QAction* mnuJobComparePrevious = nullptr;
    // The History of the current job.
    QWidget* historyBox = nullptr;
    QLabel* lblJobHistory = nullptr;
    QTreeWidget* lstJobHistory = nullptr;
    QPushButton* cmdOpenRevision = nullptr;
    QPushButton* cmdCompareRevision = nullptr;
    enum HistoryColumn { ColSavedAt, ColSavedBy, ColRevisionTitle, ColRevisionID, ColRevisionCLI, HistoryColumns };

    // Reads the revisions of a job for its History: the job itself first,
    // then its earlier revisions, newest first. May throw: the History then
    // says it cannot be read.
    using HistoryReader = std::function<std::vector<HistoryEntry>(int32_t jobId)>;
    void setHistoryReader(HistoryReader reader) { m_historyReader = std::move(reader); }
    // Shows the History of the job, or hides it for a job without one.
    void showHistoryOf(std::optional<int32_t> jobId);
    // The earlier revision chosen in the History, if any.
    std::optional<int32_t> chosenRevision() const;

    // Why deleting is not possible (shown as the item's tooltip, the item
    // disabled); an empty text enables it.
    void setDeleteUnavailable(const QString& why);
    // The job node the keyboard is on, if any.
    std::optional<int32_t> currentJob() const;
    // The jobs whose nodes are chosen, in the order of their IDs.
    std::vector<int32_t> selectedJobs() const;
    // Chooses exactly these jobs' nodes (those the view shows).
    void selectJobs(const std::vector<int32_t>& jobIds);
    // Puts the keyboard on the job's node and brings it into sight, when the
    // view shows it.
    void showJob(int32_t lJID);

    // Where the user is in the view, to be found again once the list has
    // been read again: the node the keyboard is on (a job, or a task of it
    // by its row), the first job in sight, the jobs whose tasks are shown.
    struct Place {
        std::optional<int32_t> currentJob;
        int currentTaskRow = -1;
        int currentRow = -1;  // the current job's row among the jobs shown
        std::optional<int32_t> topJob;
        int topRow = -1;
        QList<int32_t> openJobs;
    };
    Place place() const;
    // Opens the jobs that were open, puts the keyboard back on the node it
    // was on (a job gone since: the one that took its row) and brings the
    // same first job into sight, without taking the keyboard from where it
    // is now.
    void restorePlace(const Place& place);

    // JobTreeTarget
    void clearNodes() override;
    void addNode(const QString& parentKey, const QString& key, const QString& text,
                 std::optional<int32_t> tag) override;
    void addJob(const JobNode& job) override;
    void addTask(int32_t jobId, const TaskNode& task) override;
    void nodesComplete() override;
    void setJobPeople(int32_t jobId, const QString& department, const QString& analyst) override;

    // For callers and tests that look nodes up the way retrieval adds them.
    QModelIndex node(const QString& key) const;
    static std::optional<int32_t> nodeTag(const QModelIndex& index);
    // A node's whole text in one line, as the tree words it: a job's title,
    // CLI and date, a task's name, weights and frequency (the view shows
    // them in columns).
    static QString nodeText(const QModelIndex& index);

    // What a click on the node does: jobNodeClicked when it has a tag,
    // nothing otherwise.
    void tvwJobs_NodeClick(const QModelIndex& Node);

signals:
    void jobNodeClicked(int32_t lJID);
    // The jobs could not all be read as the view scrolled (why).
    void listingFailed(const QString& why);
    void openJobRequested(int32_t lJID);
    void deleteJobRequested(int32_t lJID);
    void compareJobsRequested(int32_t before, int32_t after);
    void openRevisionRequested(int32_t revisionId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openRoots();
    // Has the model judge the CLIs of the job nodes in sight (the rest are
    // judged as they come into sight); runs at the next turn of the event
    // loop, once for any number of changes of the view.
    void judgeJobsInSight();
    void showJobCount();
    void showNodeMenu(const QPoint& position);
    void showModel(AllJobsModel* model);
    void watchModel(AllJobsModel* model);
    // "Compare Jobs" is there for two chosen jobs, and says how otherwise.
    void updateCompareItem();

    void compareChosenRevision();

    QTimer m_judgeSoon;
    AllJobsModel* m_model = nullptr;
    QList<QMetaObject::Connection> m_watching;  // of the model shown
    HistoryReader m_historyReader;
    std::vector<HistoryEntry> m_history;  // the job shown first
};
