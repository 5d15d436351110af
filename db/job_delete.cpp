/*
 * Deletes a stored job and its earlier revisions inside one transaction. The check that words a
 * refusal for the user runs again before the deletion, so a caller that did not ask first is still
 * refused. A refusal is thrown before the commit, so the transaction ends with nothing stored.
 */
#include "job_delete.h"

#include "error.h"
#include "job_database.h"
#include "engine_metadata.h"
#include "job_revisions.h"
#include "stored_query.h"

namespace {

const QString kSource = QStringLiteral("DeleteStoredJob");
const QString kQuery = QStringLiteral("qryDeleteJob");

[[noreturn]] void fail(const QString& why)
{
    throw BrennockError(ErrorNumber::Database, kSource, why);
}

}  // namespace

QString DeleteJobUnavailable(Connection& db)
{
    // The order decides which reason is told: a read-only database that also lacks the query is
    // reported as read-only.
    if (db.isReadOnly() || !db.readOnlyReason().isEmpty())
        return QStringLiteral("This job database is open for reading only, so no job can be "
                              "deleted from it.");
    if (!db.hasQuery(kQuery))
        return QStringLiteral("This job database was made by an earlier version and lacks the "
                              "stored query %1. The command brennock-cli db upgrade \"%2\" adds "
                              "it.")
            .arg(kQuery, db.path());
    // The engine is asked last; an empty text from it means that jobs can be deleted.
    return db.engine().deleteRefusal(db);
}

void DeleteStoredJob(Connection& db, int32_t jobId)
{
    const QString unavailable = DeleteJobUnavailable(db);
    if (!unavailable.isEmpty())
        fail(unavailable);
    Connection::Transaction transaction(db);
    // Triggers are never the program's: one could delete or change other
    // stored jobs along with this one.
    RefuseWritingWithTriggers(db, kSource,
                              QStringLiteral("they could change or delete other stored jobs, so "
                                             "nothing is deleted from it. The command brennock-cli "
                                             "db check lists them."));
    {
        // The inner block lets the lookup's query go before the deletions start.
        QueryDef find = db.QueryDefs(QStringLiteral("qryGetOneJob"));
        find.setInt32(QStringLiteral("JID"), jobId);
        if (find.OpenRecordset().Eof())
            fail(QStringLiteral("The job (ID %1) is no longer in the job database.").arg(jobId));
    }
    // A job goes with its whole history: its latest revision first, then
    // each earlier one, each no longer revised by another when it goes.
    std::vector<int32_t> revisions{jobId};
    // The order matters: if job 9 revises 7 and 7 revises 4, the list must be 9, 7, 4.
    for (const HistoryEntry& earlier : JobHistory(db, jobId))
        revisions.push_back(earlier.revision.jobId);
    QueryDef remove = db.QueryDefs(kQuery);
    for (const int32_t id : revisions) {
        // The engine is told of each job while its record is still stored.
        db.engine().jobGoing(db, id);
        remove.setInt32(QStringLiteral("JID"), id);
        remove.Execute();
    }
    transaction.Commit();
}
