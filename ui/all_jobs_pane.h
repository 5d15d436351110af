#pragma once

#include "job_targets.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

// The "All Jobs" view: the tree of stored jobs and their tasks. Retrieval
// fills it through JobTreeTarget; a click on a node that carries a tag (a job
// node) is passed on as jobNodeClicked with the job's ID.
class AllJobsPane : public QWidget, public JobTreeTarget {
    Q_OBJECT
public:
    explicit AllJobsPane(QWidget* parent = nullptr);

    QTreeWidget* tvwJobs = nullptr;

    // JobTreeTarget
    void clearNodes() override;
    void addNode(const QString& parentKey, const QString& key, const QString& text,
                 std::optional<int32_t> tag) override;

    // For callers and tests that look nodes up the way retrieval adds them.
    QTreeWidgetItem* node(const QString& key) const { return m_nodes.value(key, nullptr); }
    static std::optional<int32_t> nodeTag(const QTreeWidgetItem* item);

    // What a click on the node does: jobNodeClicked when it has a tag,
    // nothing otherwise.
    void tvwJobs_NodeClick(QTreeWidgetItem* Node);

signals:
    void jobNodeClicked(int32_t lJID);

private:
    QHash<QString, QTreeWidgetItem*> m_nodes;
};
