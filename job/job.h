#pragma once

#include "currency.h"
#include "job_targets.h"
#include "task.h"
#include "task_collection.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class RecordSet;  // db/: an open result of a stored query
struct LeftOutRecord;  // db/: a stored record a listing left out
class Connection;      // db/: an open job database

// The job being built or opened: a header, a current task and the keyed
// collection of its tasks. The in-memory side is defined in job/, the
// database operations (SaveJob, Retrieve...) in db/.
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

    // Database operations, defined in db/. They run the stored queries of
    // gDatabase and let every failure (BrennockError) reach the caller.
    // SaveJob leaves the current task as it found it.
    void SaveJob(Currency CLI);
    void RetrieveJobs(JobTreeTarget& tvwJobs);
    void RetrieveOneJob(int32_t lJID, TaskListTarget& lstTasks);
    void RetrieveOneTask(int32_t lTaskID);
    void RetrieveAllTasks(TaskListTarget& lstTasks);

    // Read-only access for callers that list the job's tasks (position from 1).
    const TaskCollection& Tasks() const { return colTasks; }
    // The ID of the job record that the last SaveJob wrote.
    int32_t JobID() const { return lJobID; }

private:
    // Database helpers, defined in db/.
    void SaveJobRecord(Currency CLI);
    int32_t GetJobID();
    void SaveJobTasks();
    void SaveTaskRecord();
    int32_t GetTaskID();
    void SaveJobTaskLink(int32_t lTaskID);
    void UpdateJobObjectFromRecordset(RecordSet& rs);
    void UpdateTaskObjectFromRecordset();
    // UpdateTaskObjectFromRecordset for a listing: false, with the task left
    // as it was and the record noted, when the record cannot be read.
    bool UpdateTaskOrLeaveOut(const QString& record, std::vector<LeftOutRecord>& leftOut);
    // The two ways RetrieveJobs reads the tree: qryGetJobTree in one
    // result, or the catalogue's qryGetJobs, qryGetJobTask and qryGetTasks.
    void RetrieveJobTree(Connection& db, JobTreeTarget& tvwJobs,
                         std::vector<LeftOutRecord>& leftOut);
    void RetrieveJobsOneByOne(Connection& db, JobTreeTarget& tvwJobs,
                              std::vector<LeftOutRecord>& leftOut);
    void RetrieveJobPeople(Connection& db, JobTreeTarget& tvwJobs);

    QString m_department;
    QString m_jobTitle;
    QString m_analyst;
    QString m_jobDescription;
    double m_analysisDate = 0;
    int32_t lJobID = 0;
    std::shared_ptr<CTask> m_task;
    TaskCollection colTasks;
    int32_t m_taskCount = 0;
    // shared_ptr so that the job library links without the db library.
    std::shared_ptr<RecordSet> rsTasks;
    // The jobs RetrieveJobsOneByOne listed, while RetrieveJobs runs.
    std::vector<int32_t> m_treeJobIds;
};
