#pragma once

#include "job_tree_nodes.h"
#include "task.h"

#include <QString>

#include <cstdint>
#include <optional>

// What the job's retrieval operations write into. The main window implements
// these with its tree view and list box; tests implement them with recorders.

class JobTreeTarget {
public:
    virtual ~JobTreeTarget() = default;
    // Removes every node.
    virtual void clearNodes() = 0;
    // Adds a node under the node keyed parentKey (an empty parentKey adds a
    // root). An empty key gives the node no key. Adding a key that is already
    // present, or under a parent key that is not present, throws BrennockError
    // (ErrorNumber::InvalidArgument) and adds nothing.
    virtual void addNode(const QString& parentKey, const QString& key, const QString& text,
                         std::optional<int32_t> tag) = 0;
    // A job node under the root, keyed JobNodeKey(job.id) and tagged with the
    // ID, and a task node under the job node of jobId. By default these word
    // the node and add it through addNode; a target may keep the values and
    // word them when shown.
    virtual void addJob(const JobNode& job);
    virtual void addTask(int32_t jobId, const TaskNode& task);
    // The department and analyst of a job added by addJob, which its node
    // does not show but a search may look at. Nothing by default.
    virtual void setJobPeople(int32_t jobId, const QString& department, const QString& analyst)
    {
        (void)jobId, (void)department, (void)analyst;
    }
    // Every node of a rebuild has been added (also after a rebuild that
    // stopped half-way): a target that gathers nodes shows them now.
    virtual void nodesComplete() {}
};

// A stored task as a list of tasks shows it: enough beside its name to tell
// apart tasks of one name (a job saved twice stores its tasks twice).
struct TaskListEntry {
    int32_t taskId = 0;
    CTask task;  // the stored task
    std::optional<TaskRisk> risk;
    // The job the task belongs to (the first one, when jobs share it); 0 when
    // it is not known or the task belongs to none.
    int32_t jobId = 0;
    QString jobTitle;
};

// The entry of stored task `taskId` of job `jobId` (0 for none), its STLI
// computed with the frequency multipliers of `memo` (none when the table
// cannot be read: the multipliers would be taken as 0).
TaskListEntry ListedTask(int32_t taskId, const CTask& task, FrequencyMemo& memo, int32_t jobId,
                         const QString& jobTitle);

class TaskListTarget {
public:
    virtual ~TaskListTarget() = default;
    virtual void clearItems() = 0;
    // Appends an entry whose item data is itemData.
    virtual void addItem(const QString& text, int32_t itemData) = 0;
    // Appends the entry of a stored task, its ID as item data. By default
    // the task's name through addItem; a target may show more of it.
    virtual void addTask(const TaskListEntry& entry);
};
