#pragma once

#include "currency.h"
#include "task.h"
#include "task_collection.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// The job being built or opened: a header, a current task and the keyed
// collection of its tasks. It knows nothing of the job database: saving it
// and reading stored jobs into it is the job store's (db/job_store.h).
class CJob {
public:
    CJob();
    ~CJob();
    CJob(const CJob&) = delete;
    CJob& operator=(const CJob&) = delete;

    // The job grid has a row for at most this many tasks; AddTask refuses more.
    static constexpr int32_t MaxTasks = 24;

    bool bIsError = false;

    QString Department() const { return m_department; }
    void setDepartment(const QString& strDepartment) { m_department = strDepartment; }
    QString JobTitle() const { return m_jobTitle; }
    void setJobTitle(const QString& strJobTitle) { m_jobTitle = strJobTitle; }
    QString Analyst() const { return m_analyst; }
    void setAnalyst(const QString& strAnalyst) { m_analyst = strAnalyst; }
    QString JobDescription() const { return m_jobDescription; }
    void setJobDescription(const QString& strJobDescription) { m_jobDescription = strJobDescription; }
    // "Findings and recommendations": the analyst's words on the job, plain
    // text. (A task's own note and photos are the task's, CTask.)
    QString findings() const { return m_findings; }
    void setFindings(const QString& findings) { m_findings = findings; }
    // An OLE Automation date (see ole_date.h), or NoDate() for a stored job
    // whose date is empty; such a job is saved with an empty date again.
    double AnalysisDate() const { return m_analysisDate; }
    void setAnalysisDate(double dtAnalysisDate) { m_analysisDate = dtAnalysisDate; }
    static double NoDate() { return std::numeric_limits<double>::quiet_NaN(); }
    bool HasAnalysisDate() const { return !std::isnan(m_analysisDate); }

    int32_t TaskCount() const { return m_taskCount; }
    // The current task itself, not a copy.
    CTask& Task() const { return *m_task; }

    // Adds the current task under its name; the current task and the new
    // entry are then one object until Reset. A duplicate name (letter case
    // ignored), a job that already holds MaxTasks tasks, or any other failure
    // is shown in a message box and sets bIsError, leaving the job unchanged.
    // It never clears bIsError.
    void AddTask();
    // Gives the job a fresh current task holding a copy of the stored task's
    // variables; a name not in the job shows "Try Again" and leaves
    // the fresh task empty.
    void UpdateTaskObjectFromCollection(const QString& strKey);
    // BrennockError (InvalidArgument) for a name not in the job, which is
    // then unchanged. The current task is not touched.
    void RemoveTaskFromCollection(const QString& Taskname);
    // Gives the job a fresh, empty current task.
    void Reset();
    // Gives the job a new, empty task collection (TaskCount 0), as opening a
    // stored job's header does; the current task is kept.
    void ClearTasks();

    // Read-only access for callers that list the job's tasks (position from 1).
    const TaskCollection& Tasks() const { return colTasks; }
    // The ID of the job record that the last save of this job wrote; 0 for
    // a job never saved.
    int32_t JobID() const { return lJobID; }
    void setJobID(int32_t id) { lJobID = id; }
    // The stored job this one was opened whole from, or last saved as, and
    // the job database that holds it (as the session names it): in a job
    // database that keeps revisions, the next save there stores a revision
    // of it. None for a job started afresh (it is saved as a new job).
    struct StoredAs {
        int32_t jobId = 0;
        QString database;
    };
    const std::optional<StoredAs>& revisionOf() const { return m_revisionOf; }
    void setRevisionOf(std::optional<StoredAs> stored) { m_revisionOf = std::move(stored); }

    // A save of this job that the job database could not be asked to
    // confirm (the connection went before the answer came): the identity it
    // was saved under and what was saved. The next save of the same job asks
    // for that identity before it stores the job again, so that it is never
    // stored twice (JobStore::SaveJob). Empty when there is none.
    struct UnconfirmedSave {
        QString identity;
        QByteArray content;
    };
    const UnconfirmedSave& unconfirmedSave() const { return m_unconfirmed; }
    void setUnconfirmedSave(UnconfirmedSave save) { m_unconfirmed = std::move(save); }

private:
    QString m_department;
    QString m_jobTitle;
    QString m_analyst;
    QString m_jobDescription;
    QString m_findings;
    double m_analysisDate = 0;
    int32_t lJobID = 0;
    std::optional<StoredAs> m_revisionOf;
    std::shared_ptr<CTask> m_task;
    TaskCollection colTasks;
    int32_t m_taskCount = 0;
    UnconfirmedSave m_unconfirmed;
};
