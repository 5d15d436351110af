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

CliRecomputation RecomputeStoredClis(Connection& db)
{
    CliRecomputation result;
    RecordingMessageSink sink;
    ScopedMessageSink guard(&sink);
    bool& tableUnreadable = result.tableUnreadable;
    const auto onJob = [&](const StoredJob& stored) {
        if (tableUnreadable)
            return;
        const QString name = JobRecordName(stored.id, stored.jobTitle);
        CJob job;
        JobGrid grid;
        grid.InitJobGrid();
        const size_t before = sink.messages.size();
        for (const CTask& task : stored.tasks) {
            const AddedToJob outcome = AddTaskToJob(job, grid, task);
            if (!outcome.added) {
                const QString why = outcome.why.isEmpty() ? firstMessage(sink, before) : outcome.why;
                result.failures << QStringLiteral("The CLI of the stored %1 cannot be recomputed: its "
                                                  "task \"%2\" cannot go into a job (%3).")
                                       .arg(name, task.Name(), why);
                return;
            }
        }
        Currency cli;
        QString caption;
        const bool calculated = CalculateJob(grid, job, cli, caption);
        if (!calculated || sink.messages.size() > before) {
            const QString why = firstMessage(sink, before);
            // FM is 0 without its table: every job would differ for the same
            // reason, which is said once.
            if (why.contains(QLatin1String("Frequency Multiplier"))) {
                tableUnreadable = true;
                result.failures << QStringLiteral("The stored CLIs were not recomputed: %1").arg(why);
                return;
            }
            if (!calculated) {
                result.failures << QStringLiteral("The CLI of the stored %1 cannot be recomputed: %2")
                                       .arg(name, why);
                return;
            }
        }
        std::optional<Currency> storedCli;
        try {
            if (!stored.cli.isEmpty())
                storedCli = TextToCurrency(stored.cli);
        } catch (const BrennockError&) {
        }
        if (!storedCli || *storedCli != cli)
            result.differences.push_back({name, stored.cli, CurrencyToText(cli)});
    };
    JobStore(db).ForEachJob(onJob, [](const LeftOutRecord&) {});
    return result;
}
