#pragma once

#include "job_targets.h"

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class JobTreeModel;
class QTreeView;

// The "All Jobs" view: the tree of stored jobs and their tasks, a tree view
// over a model of compact rows (job_tree_model.h) that holds a team's
// hundred thousand jobs. Retrieval fills it through JobTreeTarget; a click on
// a node that carries a tag (a job node) is passed on as jobNodeClicked with
// the job's ID.
class AllJobsPane : public QWidget, public JobTreeTarget {
    Q_OBJECT
public:
    explicit AllJobsPane(QWidget* parent = nullptr);

    QTreeView* tvwJobs = nullptr;
    JobTreeModel* model = nullptr;

    // JobTreeTarget
    void clearNodes() override;
    void addNode(const QString& parentKey, const QString& key, const QString& text,
                 std::optional<int32_t> tag) override;
    void addJob(const JobNode& job) override;
    void addTask(int32_t jobId, const TaskNode& task) override;
    void nodesComplete() override;

    // For callers and tests that look nodes up the way retrieval adds them.
    QModelIndex node(const QString& key) const;
    static std::optional<int32_t> nodeTag(const QModelIndex& index);
    // The text a node shows.
    static QString nodeText(const QModelIndex& index);

    // What a click on the node does: jobNodeClicked when it has a tag,
    // nothing otherwise.
    void tvwJobs_NodeClick(const QModelIndex& Node);

signals:
    void jobNodeClicked(int32_t lJID);

private:
    void openRoots();
};
