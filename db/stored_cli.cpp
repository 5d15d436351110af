/*
 * Recomputes each stored job's CLI from its stored tasks and notes where the result differs from
 * the stored one. RecomputeStoredClis walks the jobs and hands them one by one to
 * StoredCliCheck::check, which rebuilds the job in a fresh grid, calculates it and adds to one
 * shared result. What the job code says meanwhile goes to a recording sink and supplies the reason
 * in a failure line. Once the frequency table proves unreadable, later jobs are passed over.
 */
#include "stored_cli.h"

#include "add_task_to_job.h"
#include "currency.h"
#include "error.h"
#include "job.h"
#include "job_grid.h"
#include "message_sink.h"
#include "number_text.h"
#include "job_store.h"

#include <optional>

namespace {

// The first message the job code gave since `from`, for a failure line.
QString firstMessage(const RecordingMessageSink& sink, size_t from)
{
    return from < sink.messages.size() ? sink.messages[from].prompt : QString();
}

}  // namespace

void StoredCliCheck::check(const StoredJob& stored)
{
    bool& tableUnreadable = m_result.tableUnreadable;
    if (tableUnreadable)
        return;
    RecordingMessageSink sink;
    ScopedMessageSink guard(&sink);
    const QString name = JobRecordName(stored.id, stored.jobTitle);
    CJob job;
    JobGrid grid;
    grid.InitJobGrid();
    for (const CTask& task : stored.tasks) {
        const AddedToJob outcome = AddTaskToJob(job, grid, task);
        // A job short of one task would give another CLI, so one refused task ends the check of
        // this job without a comparison.
        if (!outcome.added) {
            const QString why = outcome.why.isEmpty() ? firstMessage(sink, 0) : outcome.why;
            m_result.failures << QStringLiteral("The CLI of the stored %1 cannot be recomputed: its "
                                                "task \"%2\" cannot go into a job (%3).")
                                     .arg(name, task.Name(), why);
            return;
        }
    }
    Currency cli;
    QString caption;
    const bool calculated = CalculateJob(grid, job, cli, caption);
    // A message matters even when the calculation succeeds, because a missing table may show
    // itself in the message alone. Any other message beside a successful calculation is ignored
    // and the CLIs are still compared.
    if (!calculated || !sink.messages.empty()) {
        const QString why = firstMessage(sink, 0);
        // FM is 0 without its table: every job would differ for the same
        // reason, which is said once.
        if (why.contains(QLatin1String("Frequency Multiplier"))) {
            tableUnreadable = true;
            m_result.failures << QStringLiteral("The stored CLIs were not recomputed: %1").arg(why);
            return;
        }
        if (!calculated) {
            m_result.failures << QStringLiteral("The CLI of the stored %1 cannot be recomputed: %2")
                                     .arg(name, why);
            return;
        }
    }
    std::optional<Currency> storedCli;
    try {
        if (!stored.cli.isEmpty())
            storedCli = TextToCurrency(stored.cli);
    } catch (const BrennockError&) {
        // A CLI that reads as none differs from any computed one.
    }
    // A job with no readable stored CLI counts as a difference, even when the computed one is
    // zero.
    if (!storedCli || *storedCli != cli)
        m_result.differences.push_back({stored.id, stored.jobTitle, storedCli, cli});
}

QString CliDifference::job() const
{
    return JobRecordName(id, title);
}

QString CliDifference::storedText() const
{
    return stored ? CurrencyToText(*stored) : QString();
}

CliRecomputation RecomputeStoredClis(Connection& db)
{
    StoredCliCheck check;
    JobStore(db).ForEachJob([&](const StoredJob& stored) { check.check(stored); },
                            [](const LeftOutRecord&) {});
    return check.result();
}
