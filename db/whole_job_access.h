#pragma once

#include "job_store.h"

#include <QString>

class CJob;

// Saving and reading a job whole with one stored query each, where the
// catalogue holds them (a server's, where every query is a round trip):
//
// - qrySaveWholeJob stores the job record, its tasks and their links in one
//   run and gives the new job's ID. It takes the six parameters of
//   qrySaveJob and Tasks, the job's tasks as TasksAsJson() writes them.
// - qryGetWholeJob (JID) gives the job's header with each of its links and
//   the task the link names, one row a link in the links' order: the fields
//   of qryGetOneJob, LinkTaskID (the link's TaskID), TaskID (the stored
//   task's ID, Null where the task is not stored) and the task's fields. A
//   job without links gives one row with LinkTaskID Null; a job not stored,
//   none.
//
// A job database that lacks either (made before they were part of the
// catalogue) is read and written query by query, as JobAccess does; so is
// a job whose tasks take more than a stored query's value may hold.
class WholeJobAccess : public JobAccess {
public:
    int32_t saveJob(Connection& db, const CJob& job, Currency cli, const QString& identity,
                    std::optional<int32_t> revises) const override;
    bool refusesConflicts(Connection& db) const override;
    JobReading readJob(Connection& db, int32_t id, DamagedRecords rule,
                       const TaskRead& onTask) const override;
};

// The job's tasks, in the order they were added, as the Tasks parameter of
// qrySaveWholeJob takes them: a JSON array of one object a task, its keys
// the parameters of qrySaveTask, each value the text the parameter would be
// given (a Single to its last digit, Infinity and NaN as words; a Currency
// as its count of ten-thousandths; a Boolean as -1 or 0; a length unit as
// in or cm): the fields a job database of `layout` stores.
QByteArray TasksAsJson(const CJob& job, int layout);

// A Single as the shortest text that reads back as the very same value
// (Infinity and NaN as words).
QString SingleAsText(float value);
