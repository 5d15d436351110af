#pragma once

#include "job_tree_nodes.h"
#include "task.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class Connection;
class RecordSet;

// Stored jobs read back whole through the stored queries, for the listings
// that must show every sound job and leave out, and name, a damaged one.

struct StoredJob {
    int32_t id = 0;
    QString department;
    QString jobTitle;
    QString analyst;
    QString jobDescription;
    std::optional<double> analysisDate;  // an OLE date; none when the stored one is empty
    QString cli;              // its text form; empty when none is stored
    std::vector<CTask> tasks;
    std::vector<int32_t> taskIds;  // the stored ID of each task, in the same order
};

// A stored record that a listing left out: which it is, and why it could not
// be read.
struct LeftOutRecord {
    QString record;  // job 7 "Packing", task 12 of job 7, ...
    QString why;
};

// Walks the jobs qryGetJobs lists, in its order, and reads each one whole
// (qryGetOneJob, qryGetJobTask, qryGetTasks) into onJob. A job with any
// record that cannot be read (a value of the wrong kind, a task that a link
// names but that is not stored) goes to onLeftOut instead, and the walk goes
// on. A failure of a query itself ends the walk (BrennockError). On a server
// whose catalogue has qryExportJobs the same comes from that one result.
void ForEachStoredJob(Connection& db, const std::function<void(const StoredJob&)>& onJob,
                      const std::function<void(const LeftOutRecord&)>& onLeftOut);

// One stored job read whole (qryGetOneJob, qryGetJobTask, qryGetTasks), its
// tasks in stored order; its CLI is left empty (qryGetOneJob does not give
// it). DamagedRecordError names what cannot be read: a job that is no longer
// stored, a task that a link names but that is not stored, a value of the
// wrong kind. A failure of a query itself is a BrennockError.
StoredJob ReadStoredJob(Connection& db, int32_t id);

// The STLI and band of stored tasks, by their IDs (qryGetTasks), for a view
// that shows them as the tasks come into sight: nothing for a task that is
// no longer stored, cannot be read or that the calculation fails on, and
// nothing for any when the frequency table cannot be read. A failure of the
// query itself is a BrennockError.
std::vector<std::optional<TaskRisk>> ReadTaskRisks(Connection& db, const std::vector<int32_t>& taskIds);

// Every record qryGetAllTasks lists that cannot be read, to onLeftOut.
void ForEachDamagedTask(Connection& db, const std::function<void(const LeftOutRecord&)>& onLeftOut);
// The same walk, with every record that can be read (its ID and the task) to
// onTask.
void ForEachStoredTask(Connection& db, const std::function<void(int32_t, const CTask&)>& onTask,
                       const std::function<void(const LeftOutRecord&)>& onLeftOut);

// The fourteen task fields of the record set's current record. Throws
// DamagedRecordError for a field that cannot be read.
CTask ReadTaskRecord(const RecordSet& rs);
// The same into `t`, field by field through its setters in the stored order
// (task_fields.h): a field that cannot be read stops the copy there, with the
// fields before it already set.
void ReadTaskFields(const RecordSet& rs, CTask& t);

// How records are named in messages: job 7 "Packing" (the title when it can
// be read), task 12 of job 7.
QString JobRecordName(int32_t id, const QString& title = QString());
QString TaskRecordName(int32_t taskID, int32_t jobID = 0);

// Tells the user once, through the message sink, which records `listing`
// ("the All Jobs view", "the task list") left out and why. Nothing when none.
void ReportLeftOut(const QString& listing, const std::vector<LeftOutRecord>& leftOut);
