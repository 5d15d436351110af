#pragma once

#include <QString>

#include <cstdint>

class Connection;

// Removing a stored job: its record, its links and those of its tasks that no
// other job uses, in one transaction, through the stored query qryDeleteJob.

// Why jobs cannot be deleted in this job database, in words for a tooltip;
// empty when they can. A catalogue without qryDeleteJob (a file made by an
// earlier version) and a database open for reading only cannot.
QString DeleteJobUnavailable(Connection& db);

// Deletes the job with that ID, and where the job database keeps revisions
// every earlier revision of it. On any failure nothing is changed and
// BrennockError says why. A job that is no longer stored is a failure too,
// so that the user is not told that something was deleted when nothing was.
void DeleteStoredJob(Connection& db, int32_t jobId);
