// db export --csv and db import: the jobs of a job database as a CSV file of
// tasks, one row per task with its job's columns first, and back.

#include "commands.h"
#include "layout_steps.h"

#include "add_task_to_job.h"
#include "database.h"
#include "error.h"
#include "job.h"
#include "job_grid.h"
#include "number_text.h"
#include "ole_date.h"
#include "output.h"
#include "job_database_name.h"
#include "job_identity.h"
#include "job_store.h"
#include "stored_query.h"
#include "task.h"
#include "task_csv.h"
#include "task_record.h"
#include "terminal_password.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <charconv>
#include <memory>
#include <optional>

namespace {

// The job's columns, in the order they are written and looked for; the
// identity from JobIdentityLayout on (an import takes a file without it too).
enum JobColumn { CJobID, CDepartment, CJobTitle, CAnalyst, CAnalysisDate, CJobDescription, CCLI, CJobUUID };

const QStringList& jobColumns()
{
    static const QStringList names = {
        QStringLiteral("JobID"),        QStringLiteral("Department"),     QStringLiteral("JobTitle"),
        QStringLiteral("Analyst"),      QStringLiteral("AnalysisDate"),   QStringLiteral("JobDescription"),
        QStringLiteral("CLI"),          QStringLiteral("JobUUID"),
    };
    return names;
}

QStringList jobColumnsOf(int layout)
{
    return layout >= JobIdentityLayout ? jobColumns() : jobColumns().mid(0, CJobUUID);
}

// The shortest text that reads back as the very same Single (the reader
// takes the nearest float to a decimal text): weights typed with more
// digits than the worksheet shows come back unchanged.
QString exactSingle(float value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return SingleToText(value);
    return QString::fromLatin1(buffer, int(end - buffer));
}

// RFC 4180: a cell with a comma, a quote or a line break is quoted, and so
// is one with blanks at either end, which an unquoted cell would lose. A
// cell is never otherwise changed: a name that begins with "=" stays that
// name (a spreadsheet may take it for a formula; the file is data).
QByteArray csvCell(const QString& text)
{
    // On a terminal an escape sequence in a stored text would act: there a
    // control character is shown as U+FFFD (line breaks within a cell stay).
    // A file or a pipe gets the text exactly, so that it reads back the same.
    QByteArray cell = (OutputIsTerminal() ? PlainText(text, true) : text).toUtf8();
    const bool quote = cell.contains(',') || cell.contains('"') || cell.contains('\n')
                       || cell.contains('\r')
                       || (!cell.isEmpty()
                           && (cell.front() == ' ' || cell.front() == '\t' || cell.back() == ' '
                               || cell.back() == '\t'));
    if (!quote)
        return cell;
    cell.replace('"', "\"\"");
    return '"' + cell + '"';
}

QByteArray csvLine(const QStringList& cells)
{
    QByteArray line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csvCell(cells[i]);
    }
    return line + '\n';
}


// ---------------------------------------------------------------- import

// A job being gathered from the rows: its header from its first row, its
// tasks added as Add Task to Job adds them.
struct PendingJob {
    int firstLine = 0;
    QStringList header;  // the job's cells of its first row, jobColumns() order
    std::unique_ptr<CJob> job = std::make_unique<CJob>();
    std::unique_ptr<JobGrid> grid = std::make_unique<JobGrid>();
    Currency cli;
};

QString quotedText(const QString& text)
{
    return QLatin1Char('"') + PlainText(text) + QLatin1Char('"');
}

// A date cell: ISO 8601 as db export writes it, or as the window takes a
// typed date; empty for none.
std::optional<double> dateOf(const QString& cell, bool& ok)
{
    ok = true;
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    double ole = 0;
    if (IsoToOleDate(text, ole))
        return ole;
    if (const std::optional<double> typed = TextToOleDate(text))
        return typed;
    ok = false;
    return std::nullopt;
}

}  // namespace

int RunDbExportCsv(const QString& path)
{
    const std::shared_ptr<Connection> db = OpenForExport(path);
    if (!db)
        return ExitStatus::BadInput;
    const QString name = JobDatabaseDisplayName(path);
    NoteNewerLayout(*db, name, QStringLiteral("the export"));
    // A database of an earlier layout gives the columns it always gave.
    const int layout = db->layout();
    WriteOut(csvLine(jobColumnsOf(layout) + StoredTaskCsvColumns(layout)));
    int status = ExitStatus::Ok;
    // Each job is written as soon as it is read.
    const auto onJob = [&](const StoredJob& job) {
        if (job.tasks.empty()) {
            WriteErr(QStringLiteral("%1: %2 has no tasks and has no row in the CSV")
                         .arg(name, PlainText(JobRecordName(job.id, job.jobTitle))));
            return;
        }
        if (const QString why = TasksBeyondLayout(job.tasks, layout); !why.isEmpty()) {
            WriteErr(QStringLiteral("%1: %2 left out: %3").arg(name, JobRecordName(job.id, job.jobTitle), why));
            status = ExitStatus::BadInput;
            return;
        }
        QStringList head = {QString::number(job.id),
                            job.department,
                            job.jobTitle,
                            job.analyst,
                            job.analysisDate ? OleDateToIso(*job.analysisDate) : QString(),
                            job.jobDescription,
                            job.cli};
        if (layout >= JobIdentityLayout)
            head << JobIdentity(job);
        QByteArray rows;
        for (const CTask& t : job.tasks)
            rows += csvLine(head + StoredTaskCsvTexts(t, exactSingle, layout));
        WriteOut(rows);
    };
    const auto onLeftOut = [&](const LeftOutRecord& r) {
        WriteErr(QStringLiteral("%1: %2 left out: %3").arg(name, r.record, r.why));
        status = ExitStatus::BadInput;
    };
    try {
        JobStore(*db).ForEachJob(onJob, onLeftOut);
    } catch (const BrennockError& e) {
        WriteErr(QStringLiteral("%1: the export stopped: %2").arg(name, e.description()));
        status = ExitStatus::BadInput;
    }
    return status;
}

int RunDbImport(const QString& path, const QString& csvPath, const ImportedJobHeader& given,
                const TaskCsvOptions& csvOptions)
{
    const QString name = JobDatabaseDisplayName(path);
    const QString csvName = csvPath == QLatin1String("-") ? QStringLiteral("<stdin>") : csvPath;
    if (IsJobDatabaseFile(path) && !QFileInfo::exists(path)) {
        WriteErr(QStringLiteral("%1: no such file (brennock-cli db init makes a new job database)")
                     .arg(path));
        return ExitStatus::BadInput;
    }
    std::optional<double> givenDate;
    if (!given.analysisDate.isEmpty()) {
        givenDate = TextToOleDate(given.analysisDate);
        if (!givenDate) {
            WriteErr(QStringLiteral("brennock-cli: --date: \"%1\" is not a date (write it as "
                                    "2026-12-15)")
                         .arg(given.analysisDate));
            return ExitStatus::BadInput;
        }
    }

    // Every row is read and every job built before anything is written: a
    // bad row stops the import with the database as it was.
    TaskCsvOptions options = csvOptions;
    options.extraColumns = jobColumns();
    RecordingMessageSink sink;
    ScopedMessageSink guard(&sink);
    std::vector<PendingJob> jobs;
    QHash<QPair<QString, QString>, size_t> jobOf;
    bool problems = false;
    bool tableUnreadable = false;
    bool jobColumnsPresent = false;
    std::vector<std::pair<int, CTask>> centimetreRows;
    const auto problem = [&](int line, const QString& column, const QString& what) {
        WriteErr(QStringLiteral("%1:%2: column %3: %4").arg(csvName).arg(line).arg(column, what));
        problems = true;
    };

    TaskCsvHandlers handlers;
    handlers.problem = [&](const QString& p) {
        WriteErr(p);
        problems = true;
    };
    handlers.warning = [](const QString& w) { WriteErr(QStringLiteral("warning: ") + w); };
    handlers.row = [&](const CsvTaskRow& row) {
        // Whether the database can hold it is known once it is open.
        if (row.task.lengthUnit() != LengthUnit::Inches)
            centimetreRows.push_back({row.line, row.task});
        QStringList cells;
        for (const std::optional<QString>& cell : row.extra)
            cells << cell.value_or(QString());
        jobColumnsPresent = row.extra[CJobTitle].has_value();
        QPair<QString, QString> key;
        if (jobColumnsPresent)
            key = {cells[CJobID], cells[CJobTitle]};
        auto found = jobOf.find(key);
        if (found == jobOf.end()) {
            PendingJob pending;
            pending.firstLine = row.line;
            pending.header = cells;
            bool dateOk = true;
            if (jobColumnsPresent) {
                const std::optional<double> date = dateOf(cells[CAnalysisDate], dateOk);
                if (!dateOk)
                    problem(row.line, jobColumns()[CAnalysisDate],
                            QStringLiteral("%1 is not a date (write it as 2026-12-15)")
                                .arg(quotedText(cells[CAnalysisDate])));
                CJob& job = *pending.job;
                job.setDepartment(cells[CDepartment]);
                job.setJobTitle(cells[CJobTitle]);
                job.setAnalyst(cells[CAnalyst]);
                job.setJobDescription(cells[CJobDescription]);
                job.setAnalysisDate(date.value_or(CJob::NoDate()));
                // An identity is a UUID, written as db export writes it.
                if (!cells[CJobUUID].isEmpty()
                    && (QUuid::fromString(cells[CJobUUID]).isNull() || cells[CJobUUID].size() != 36))
                    problem(row.line, jobColumns()[CJobUUID],
                            QStringLiteral("%1 is not the identity of a job (a UUID such as "
                                           "0e3c8f4a-51d2-4c7e-9b1a-2f6d8e0a4b7c)")
                                .arg(quotedText(cells[CJobUUID])));
                const QString cli = CsvNumberText(cells[CCLI], options.separator);
                if (!cli.isEmpty()) {
                    try {
                        TextToCurrency(cli);
                    } catch (const BrennockError&) {
                        problem(row.line, jobColumns()[CCLI],
                                QStringLiteral("%1 is not a number").arg(quotedText(cells[CCLI])));
                    }
                }
            }
            pending.grid->InitJobGrid();
            found = jobOf.insert(key, jobs.size());
            jobs.push_back(std::move(pending));
        } else if (jobColumnsPresent) {
            // The job's cells repeat on each of its rows; rows that disagree
            // would leave it open which one is meant.
            const PendingJob& first = jobs[*found];
            for (int c : {CDepartment, CAnalyst, CAnalysisDate, CJobDescription, CCLI, CJobUUID})
                if (cells[c] != first.header[c])
                    problem(row.line, jobColumns()[c],
                            QStringLiteral("%1 differs from the job's row on line %2 (%3)")
                                .arg(quotedText(cells[c]))
                                .arg(first.firstLine)
                                .arg(quotedText(first.header[c])));
        }
        PendingJob& pending = jobs[*found];
        const size_t before = sink.messages.size();
        const AddedToJob outcome = AddTaskToJob(*pending.job, *pending.grid, row.task);
        for (size_t m = before; m < sink.messages.size(); ++m)
            if (sink.messages[m].prompt.contains(QLatin1String("Frequency Multiplier")))
                tableUnreadable = true;
        if (!outcome.added) {
            QString why = outcome.why;
            if (why.isEmpty() && before < sink.messages.size())
                why = sink.messages[before].prompt;
            problem(row.line, QStringLiteral("Taskname"),
                    QStringLiteral("task %1 cannot go into its job: %2")
                        .arg(quotedText(row.task.Name()), why));
        }
    };
    const TaskCsvOutcome input = ReadTaskCsvFile(csvPath, handlers, options);
    if (!input.usable || problems) {
        WriteErr(QStringLiteral("%1: nothing was imported into %2").arg(csvName, name));
        return ExitStatus::BadInput;
    }
    if (jobs.empty()) {
        WriteErr(QStringLiteral("%1: the file holds no task; nothing was imported").arg(csvName));
        return ExitStatus::BadInput;
    }
    if (jobColumnsPresent && given.given) {
        WriteErr(QStringLiteral("brennock-cli: %1 has a JobTitle column, which gives each job its "
                                "header; --title, --department, --analyst, --date and "
                                "--description go with a file of tasks alone")
                     .arg(csvName));
        return ExitStatus::BadInput;
    }
    if (tableUnreadable) {
        WriteErr(QStringLiteral("%1: the frequency multiplier table could not be read, so the "
                                "tasks cannot be calculated; nothing was imported")
                     .arg(csvName));
        return ExitStatus::TableUnreadable;
    }
    if (!jobColumnsPresent) {
        CJob& job = *jobs.front().job;
        job.setJobTitle(given.titleGiven || csvPath == QLatin1String("-")
                            ? given.jobTitle
                            : QFileInfo(csvPath).completeBaseName());
        job.setDepartment(given.department);
        job.setAnalyst(given.analyst);
        job.setJobDescription(given.jobDescription);
        job.setAnalysisDate(givenDate.value_or(CJob::NoDate()));
    }

    // Calculate Job for each, as the window does before it saves.
    for (PendingJob& pending : jobs) {
        QString caption;
        const size_t before = sink.messages.size();
        if (!CalculateJob(*pending.grid, *pending.job, pending.cli, caption)) {
            WriteErr(QStringLiteral("%1:%2: the CLI of the job %3 cannot be calculated (%4); "
                                    "nothing was imported")
                         .arg(csvName)
                         .arg(pending.firstLine)
                         .arg(quotedText(pending.job->JobTitle()),
                              before < sink.messages.size() ? sink.messages[before].prompt
                                                            : QString()));
            return ExitStatus::BadInput;
        }
        const QString stored = CsvNumberText(pending.header[CCLI], options.separator);
        if (jobColumnsPresent && !stored.isEmpty() && TextToCurrency(stored) != pending.cli)
            WriteErr(QStringLiteral("warning: %1:%2: column CLI: the file says %3, but the job's "
                                    "tasks give %4; the job is saved with %4")
                         .arg(csvName)
                         .arg(pending.firstLine)
                         .arg(PlainText(pending.header[CCLI]), CurrencyToText(pending.cli)));
    }

    // Saved through the program's own save, all jobs in one transaction.
    CDatabase database;
    database.setPasswordSource(&CliPasswords());
    int tasks = 0;
    int skipped = 0;
    QStringList saved;
    try {
        try {
            database.setdbName(path);
        } catch (const BrennockError& e) {
            const QString why = database.OpenFailure();
            WriteErr(QStringLiteral("%1: %2").arg(name, why.isEmpty() ? e.description() : why));
            return ExitStatus::BadInput;
        }
        JobStore store(database.db(), QStringLiteral("db import"));
        // A task in centimetres stored where the layout lacks the unit would
        // read back in inches: each is named, and nothing is imported.
        bool unstorable = false;
        for (const auto& [line, task] : centimetreRows) {
            const QString why = TaskLayoutRefusal(task, store.connection());
            if (why.isEmpty())
                continue;
            WriteErr(QStringLiteral("%1:%2: column LengthUnit: %3").arg(csvName).arg(line).arg(why));
            unstorable = true;
        }
        if (unstorable) {
            WriteErr(QStringLiteral("%1: nothing was imported into %2").arg(csvName, name));
            return ExitStatus::BadInput;
        }
        Connection::Transaction transaction(store.connection());
        // A job of an identity the job database holds already (imported
        // before, or copied) is passed over: nothing is stored twice.
        QSet<QString> identities;
        for (PendingJob& pending : jobs) {
            const QString identity = pending.header[CJobUUID].toLower();
            if (!identity.isEmpty()) {
                if (identities.contains(identity) || store.FindJobByIdentity(identity)) {
                    ++skipped;
                    continue;
                }
                identities.insert(identity);
            }
            store.SaveJob(*pending.job, pending.cli, nullptr, identity);
            tasks += pending.job->TaskCount();
            saved << QStringLiteral("%1: job %2 %3 saved: %4 %5, CLI %6")
                         .arg(name)
                         .arg(pending.job->JobID())
                         .arg(quotedText(pending.job->JobTitle()))
                         .arg(pending.job->TaskCount())
                         .arg(pending.job->TaskCount() == 1 ? QStringLiteral("task")
                                                            : QStringLiteral("tasks"),
                              CurrencyToText(pending.cli));
        }
        transaction.Commit();
    } catch (const BrennockError& e) {
        WriteErr(QStringLiteral("%1: nothing was imported. %2").arg(name, e.description()));
        return ExitStatus::BadInput;
    }
    QByteArray out;
    for (const QString& line : saved)
        out += PlainText(line).toUtf8() + '\n';
    if (skipped > 0)
        out += PlainText(skipped == 1 ? QStringLiteral("%1: 1 job it holds already was passed over").arg(name)
                                      : QStringLiteral("%1: %2 jobs it holds already were passed over")
                                            .arg(name)
                                            .arg(skipped))
                   .toUtf8()
               + '\n';
    WriteOut(out);
    return ExitStatus::Ok;
}
