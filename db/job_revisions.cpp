#include "job_revisions.h"

#include "layout_steps.h"
#include "ole_date.h"
#include "stored_query.h"

#include <QDateTime>
#include <QSet>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString kSource = QStringLiteral("Stored revisions");

// A revision record as a query gives it; `jobField` names the field of the
// job it belongs to (or none, when the caller knows it).
JobRevision readRevision(const RecordSet& rs, int32_t jobId, const QString& previousField)
{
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
    return EffectiveLayout(db.layout()) >= RevisionsLayout;
}

QString SystemUserName()
{
    if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_name && *user->pw_name)
        return QString::fromLocal8Bit(user->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? QStringLiteral("user %1").arg(::geteuid()) : fromEnvironment;
}

std::optional<JobRevision> RevisionOf(Connection& db, int32_t jobId)
{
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
    JobRevision r = readRevision(rs, rs.asInt32(QStringLiteral("JobID")), QStringLiteral("PreviousJobID"));
    return r;
}

JobRevision LatestRevision(Connection& db, int32_t jobId)
{
    JobRevision latest;
    latest.jobId = jobId;
    if (const std::optional<JobRevision> own = RevisionOf(db, jobId))
        latest = *own;
    // A line of revisions has no loop (db check says so); one made by other
    // means is not followed round for ever.
    QSet<int32_t> seen{jobId};
    while (const std::optional<JobRevision> next = NextRevision(db, latest.jobId)) {
        if (seen.contains(next->jobId))
            throw DamagedRecordError(ErrorNumber::Database, kSource,
                                     QStringLiteral("The revisions of job %1 go round in a loop.").arg(jobId));
        seen.insert(next->jobId);
        latest = *next;
    }
    return latest;
}

std::vector<HistoryEntry> JobHistory(Connection& db, int32_t jobId)
{
    std::vector<HistoryEntry> history;
    if (!KeepsRevisions(db))
        return history;
    QueryDef qd = db.QueryDefs(QStringLiteral("qryGetJobHistory"));
    qd.setInt32(QStringLiteral("JID"), jobId);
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

void SaveRevisionRecord(Connection& db, int32_t jobId, std::optional<int32_t> previous)
{
    QueryDef qd = db.QueryDefs(QStringLiteral("qrySaveJobRevision"));
    qd.setInt32(QStringLiteral("JobID"), jobId);
    if (previous)
        qd.setInt32(QStringLiteral("PreviousJobID"), *previous);
    else
        qd.setNull(QStringLiteral("PreviousJobID"));
    const QDateTime now = QDateTime::currentDateTime();
    qd.setDate(QStringLiteral("SavedAt"), DateAndTimeToOle(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
    // A server's query names its own login; only a file's takes the user's
    // name from the program.
    if (qd.Parameters().contains(QStringLiteral("SavedBy"), Qt::CaseInsensitive))
        qd.setText(QStringLiteral("SavedBy"), SystemUserName());
    qd.Execute();
}

QString SavedByAndWhen(const JobRevision& revision)
{
    const QString who = revision.savedBy.isEmpty() ? QStringLiteral("someone") : revision.savedBy;
    if (!revision.savedAt)
        return who;
    return QStringLiteral("%1 on %2").arg(who, OleDateToText(*revision.savedAt));
}
