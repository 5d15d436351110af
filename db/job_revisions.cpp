/*
 * Reads, follows, checks and writes the records that link each saved job to the one it revises.
 * Rows become JobRevision values through one shared reader, and the reading functions first ask
 * KeepsRevisions, giving an empty answer for a database of an earlier layout. A record names just
 * its predecessor, so going forward takes a query per step (NextRevision, LatestRevision), while
 * the check loads all records and walks back in memory. The two writing functions do not test the
 * layout: their callers must.
 */
#include "job_revisions.h"

#include "layout_steps.h"
#include "ole_date.h"
#include "stored_query.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString kSource = QStringLiteral("Stored revisions");

// A revision record as a query gives it; `jobField` names the field of the
// job it belongs to (or none, when the caller knows it).
JobRevision readRevision(const RecordSet& rs, int32_t jobId, const QString& previousField)
{
    // The job's ID comes from the caller because the queries name that field differently, or do
    // not give it. Null fields leave the optional values unset and `savedBy` empty.
    JobRevision r;
    r.jobId = jobId;
    const int previous = rs.fieldIndex(previousField);
    if (!rs.isNull(previous))
        r.previous = rs.asInt32(previous);
    const int at = rs.fieldIndex(QStringLiteral("SavedAt"));
    if (!rs.isNull(at))
        r.savedAt = rs.asDate(at);
    const int by = rs.fieldIndex(QStringLiteral("SavedBy"));
    if (!rs.isNull(by))
        r.savedBy = rs.asText(by);
    return r;
}

}  // namespace

bool KeepsRevisions(const Connection& db)
{
    // A comparison by order, so layouts after RevisionsLayout count as keeping revisions too.
    return EffectiveLayout(db.layout()) >= RevisionsLayout;
}

QString SystemUserName()
{
    // The effective user is asked for, not the real one, so a program run under another identity
    // records that one. The passwd entry lies in storage that a later call may overwrite, hence
    // the immediate conversion to a QString.
    if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_name && *user->pw_name)
        return QString::fromLocal8Bit(user->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    // The last resort when neither the user database nor USER gives a name: effective user 1001
    // becomes "user 1001".
    return fromEnvironment.isEmpty() ? QStringLiteral("user %1").arg(::geteuid()) : fromEnvironment;
}

JobRevision ReadRevisionRecord(const RecordSet& rs, int32_t jobId)
{
    return readRevision(rs, jobId, QStringLiteral("PreviousJobID"));
}

std::optional<JobRevision> RevisionOf(Connection& db, int32_t jobId)
{
    // Tested before the query is asked for. A caller cannot tell this nullopt from that of a job
    // without a record.
    if (!KeepsRevisions(db))
        return std::nullopt;
    QueryDef qd = db.QueryDefs(QStringLiteral("qryGetJobRevision"));
    qd.setInt32(QStringLiteral("JID"), jobId);
    RecordSet rs = qd.OpenRecordset();
    if (rs.Eof())
        return std::nullopt;
    return readRevision(rs, jobId, QStringLiteral("PreviousJobID"));
}

std::optional<JobRevision> NextRevision(Connection& db, int32_t jobId)
{
    if (!KeepsRevisions(db))
        return std::nullopt;
    QueryDef qd = db.QueryDefs(QStringLiteral("qryGetNextRevision"));
    qd.setInt32(QStringLiteral("JID"), jobId);
    RecordSet rs = qd.OpenRecordset();
    if (rs.Eof())
        return std::nullopt;
    // The result describes the later job, so its ID is taken from the row; `jobId` is the one it
    // revises.
    JobRevision r = readRevision(rs, rs.asInt32(QStringLiteral("JobID")), QStringLiteral("PreviousJobID"));
    return r;
}

JobRevision LatestRevision(Connection& db, int32_t jobId)
{
    // Starts from a bare record with the ID alone, so a job saved before revisions were kept still
    // gives a valid answer when nothing revises it.
    JobRevision latest;
    latest.jobId = jobId;
    if (const std::optional<JobRevision> own = RevisionOf(db, jobId))
        latest = *own;
    // A line of revisions has no loop (db check says so); one made by other
    // means is not followed round for ever.
    QSet<int32_t> seen{jobId};
    // With job 9 revising 4 and job 12 revising 9, a call for 4 steps to 9, then to 12, finds no
    // further revision and returns the record of 12.
    while (const std::optional<JobRevision> next = NextRevision(db, latest.jobId)) {
        if (seen.contains(next->jobId))
            throw DamagedRecordError(ErrorNumber::Database, kSource,
                                     QStringLiteral("The revisions of job %1 go round in a loop.").arg(jobId));
        seen.insert(next->jobId);
        latest = *next;
    }
    return latest;
}

QHash<int32_t, JobRevision> ReadAllRevisions(Connection& db)
{
    QHash<int32_t, JobRevision> all;
    if (!KeepsRevisions(db))
        return all;
    RecordSet rs = db.QueryDefs(QStringLiteral("qryGetAllRevisions")).OpenRecordset();
    for (; !rs.Eof(); rs.MoveNext()) {
        const int32_t id = rs.asInt32(QStringLiteral("JobID"));
        // A value that cannot be read throws out of the loop, and the caller gets no partial
        // result. RevisionProblems turns that into a line of its check.
        all.insert(id, readRevision(rs, id, QStringLiteral("PreviousJobID")));
    }
    return all;
}

QStringList RevisionProblems(Connection& db)
{
    QStringList problems;
    if (!KeepsRevisions(db))
        return problems;
    QHash<int32_t, JobRevision> all;
    try {
        all = ReadAllRevisions(db);
    } catch (const BrennockError& e) {
        // The tests below need the full set of records, so this one line is the whole answer.
        return {QStringLiteral("The revision records cannot all be read: %1").arg(e.description())};
    }
    QSet<int32_t> jobs;
    try {
        for (RecordSet rs = db.QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset(); !rs.Eof(); rs.MoveNext()) {
            try {
                jobs.insert(rs.asInt32(QStringLiteral("ID")));
            } catch (const DamagedRecordError&) {
            }
        }
    } catch (const BrennockError&) {
        // The list of jobs cannot be read: the check says so of its query.
        return problems;
    }
    QSet<int32_t> inLoop;
    QList<int32_t> ids = all.keys();
    // A QHash has no fixed order; sorting gives the same lines in the same order on each run.
    std::sort(ids.begin(), ids.end());
    for (const int32_t id : ids) {
        const JobRevision& r = all[id];
        if (!jobs.contains(id))
            problems << QStringLiteral("The revision record of job %1 belongs to no stored job.").arg(id);
        if (r.previous && !jobs.contains(*r.previous))
            problems << QStringLiteral("The job %1 revises the job %2, which is not stored.").arg(id).arg(*r.previous);
        // Back along the line: it must come to its first revision.
        QSet<int32_t> seen{id};
        // `value` gives an empty record for an ID without one, which ends the walk. It also
        // inserts nothing, so the reference `r` into the same hash stays valid.
        for (std::optional<int32_t> at = r.previous; at; at = all.value(*at).previous) {
            if (seen.contains(*at)) {
                if (!inLoop.contains(id))
                    problems << QStringLiteral("The revisions of job %1 go round in a loop: the jobs it "
                                               "revises, one after another, lead back to it.")
                                    .arg(id);
                // The whole walk is marked, so its other jobs are not reported again. If 3 revises
                // 7 and 7 revises 3, the walk from 3 reports the loop and marks both; the walk
                // from 7 meets it again and stays silent.
                inLoop.unite(seen);
                break;
            }
            seen.insert(*at);
        }
    }
    return problems;
}

std::vector<HistoryEntry> JobHistory(Connection& db, int32_t jobId)
{
    std::vector<HistoryEntry> history;
    if (!KeepsRevisions(db))
        return history;
    QueryDef qd = db.QueryDefs(QStringLiteral("qryGetJobHistory"));
    qd.setInt32(QStringLiteral("JID"), jobId);
    // The entries keep the order in which the query gives them; nothing is sorted here.
    for (RecordSet rs = qd.OpenRecordset(); !rs.Eof(); rs.MoveNext()) {
        HistoryEntry e;
        e.revision = readRevision(rs, rs.asInt32(QStringLiteral("ID")), QStringLiteral("PreviousJobID"));
        const int title = rs.fieldIndex(QStringLiteral("JobTitle"));
        if (!rs.isNull(title))
            e.jobTitle = rs.asText(title);
        const int cli = rs.fieldIndex(QStringLiteral("CLI"));
        if (!rs.isNull(cli))
            e.cli = rs.asCurrency(cli);
        const int date = rs.fieldIndex(QStringLiteral("AnalysisDate"));
        if (!rs.isNull(date))
            e.analysisDate = rs.asDate(date);
        history.push_back(std::move(e));
    }
    return history;
}

double RevisionTimeNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The time is rebuilt without its milliseconds: 10:14:37.820 is kept as 10:14:37. It is local
    // time, not UTC.
    return DateAndTimeToOle(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

void SaveRevisionRecord(Connection& db, int32_t jobId, std::optional<int32_t> previous)
{
    // JobAccess::saveJob calls this after the job and its tasks are stored. An exception from here
    // passes up to JobStore::SaveJob before its Commit, and is there checked for a conflict with
    // another user's revision.
    QueryDef qd = db.QueryDefs(QStringLiteral("qrySaveJobRevision"));
    qd.setInt32(QStringLiteral("JobID"), jobId);
    if (previous)
        qd.setInt32(QStringLiteral("PreviousJobID"), *previous);
    else
        qd.setNull(QStringLiteral("PreviousJobID"));
    qd.setDate(QStringLiteral("SavedAt"), RevisionTimeNow());
    // A server's query names its own login; only a file's takes the user's
    // name from the program.
    if (qd.Parameters().contains(QStringLiteral("SavedBy"), Qt::CaseInsensitive))
        qd.setText(QStringLiteral("SavedBy"), SystemUserName());
    qd.Execute();
}

void CopyRevisionRecord(Connection& db, int32_t jobId, std::optional<int32_t> previous, const JobRevision& revision)
{
    QueryDef qd = db.QueryDefs(QStringLiteral("qryCopyJobRevision"));
    qd.setInt32(QStringLiteral("JobID"), jobId);
    // The caller gives the predecessor separately, as an ID of the target database;
    // `revision.previous` is not used here.
    if (previous)
        qd.setInt32(QStringLiteral("PreviousJobID"), *previous);
    else
        qd.setNull(QStringLiteral("PreviousJobID"));
    // A record without a time is refused before Execute, so nothing is written for it.
    if (revision.savedAt)
        qd.setDate(QStringLiteral("SavedAt"), *revision.savedAt);
    else
        throw BrennockError(ErrorNumber::Database, kSource, QStringLiteral("Its revision record says not when it was saved."));
    qd.setText(QStringLiteral("SavedBy"), revision.savedBy);
    qd.Execute();
}

QString SavedByAndWhen(const JobRevision& revision)
{
    const QString who = revision.savedBy.isEmpty() ? QStringLiteral("someone") : revision.savedBy;
    if (!revision.savedAt)
        return who;
    // Both texts go into one `arg` call, which fills the places in a single pass: a user name that
    // contains "%2" is left as it is.
    return QStringLiteral("%1 on %2").arg(who, OleDateToText(*revision.savedAt));
}
