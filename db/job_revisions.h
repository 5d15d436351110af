#pragma once

#include "currency.h"
#include "error.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class Connection;

// Revisions of a job, in the layout that keeps them (RevisionsLayout,
// layout_steps.h): every job record saved there has a revision record
// (JobRevisions) saying when it was saved and by whom, and the job record it
// revises, if any. Saving a job that was opened whole from the database
// stores a new job record, as every save does, linked to the one it came
// from; nothing stored is changed or taken away. The revisions of a job form
// one line, each naming the one before it (a job is revised by at most one
// later job): its latest revision is the one no other names.
//
// By whom: on a server the server's own login (the stored query takes it
// there, not from the program); in a file the operating-system user that
// saves.

struct JobRevision {
    int32_t jobId = 0;
    std::optional<int32_t> previous;  // the job it revises; none for a first save
    std::optional<double> savedAt;    // an OLE date; none for a job saved before revisions were kept
    QString savedBy;
};

// An earlier revision as the History under a job lists it.
struct HistoryEntry {
    JobRevision revision;
    QString jobTitle;
    std::optional<Currency> cli;
    std::optional<double> analysisDate;
};

// Whether the database's layout keeps revisions.
bool KeepsRevisions(const Connection& db);

// The operating-system user that runs the program, as a file's revisions
// name who saved them.
QString SystemUserName();

// The revision record of stored job `jobId`; nullopt for a job saved before
// the database kept revisions, or one that is no longer stored. Throws
// DamagedRecordError for a record that cannot be read.
std::optional<JobRevision> RevisionOf(Connection& db, int32_t jobId);
// The revision that revises job `jobId`, if someone saved one.
std::optional<JobRevision> NextRevision(Connection& db, int32_t jobId);
// The latest revision of the line that job `jobId` belongs to (the job
// itself when none revises it).
JobRevision LatestRevision(Connection& db, int32_t jobId);
// Every revision record, by the ID of its job: what a copy, a check and an
// export of many jobs read in one result.
QHash<int32_t, JobRevision> ReadAllRevisions(Connection& db);
// What is wrong with the lines of revisions, as lines for a check: a line
// that goes round in a loop, a revision of a job that is not stored.
QStringList RevisionProblems(Connection& db);

// The earlier revisions of job `jobId`, newest first.
std::vector<HistoryEntry> JobHistory(Connection& db, int32_t jobId);

// Writes the revision record of job `jobId`, just saved, inside the caller's
// transaction: it revises `previous` (none for a new job), saved now by the
// user of the connection.
void SaveRevisionRecord(Connection& db, int32_t jobId, std::optional<int32_t> previous);
// When a revision saved now is saved, as its record keeps it: an OLE date
// to the second.
double RevisionTimeNow();
// The revision record of job `jobId` from a row that gives PreviousJobID,
// SavedAt and SavedBy. Throws DamagedRecordError for a value it cannot read.
class RecordSet;
JobRevision ReadRevisionRecord(const RecordSet& rs, int32_t jobId);

// A revision record copied from another job database (db copy), with when
// and by whom it was saved there (qryCopyJobRevision; a server adds the login
// of whoever copies it where that is another).
void CopyRevisionRecord(Connection& db, int32_t jobId, std::optional<int32_t> previous, const JobRevision& revision);

// A save of a revision that would not be the newest, or of a job that is no
// longer stored: the caller asks the user what to do (JobStore::SaveJob).
class RevisionConflictError : public BrennockError {
public:
    enum class Kind { NewerRevision, JobDeleted };
    RevisionConflictError(Kind kind, int32_t openedJob, JobRevision newest, const QString& description)
        : BrennockError(ErrorNumber::Database, QStringLiteral("CJob::SaveJob"), description),
          m_kind(kind), m_opened(openedJob), m_newest(std::move(newest))
    {
    }
    Kind kind() const { return m_kind; }
    // The job that was opened and would be revised.
    int32_t openedJob() const { return m_opened; }
    // NewerRevision: the latest revision saved since (who, when).
    const JobRevision& newest() const { return m_newest; }

private:
    Kind m_kind;
    int32_t m_opened;
    JobRevision m_newest;
};

// Who and when, for a message: "T. Byrne on 1/5/2027 10:14 AM".
QString SavedByAndWhen(const JobRevision& revision);
