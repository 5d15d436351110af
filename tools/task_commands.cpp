#include "commands.h"

#include "add_task_to_job.h"
#include "error.h"
#include "job.h"
#include "job_grid.h"
#include "number_text.h"
#include "output.h"
#include "task_csv.h"

#include <QStringList>

namespace {

QString displayName(const QString& path)
{
    return path == QLatin1String("-") ? QStringLiteral("<stdin>") : path;
}

QString taskContext(const QString& path, const CsvTaskRow& row)
{
    return QStringLiteral("%1:%2: task %3")
        .arg(displayName(path))
        .arg(row.line)
        .arg(QString::fromUtf8(JsonQuote(row.task.Name())));
}

QString calculationFailed(const BrennockError& e)
{
    return QStringLiteral("the calculation failed (") + e.description()
           + QStringLiteral("); check the figures");
}

// Reports what reading the file found; returns the status so far.
int reportInput(const CsvTaskFile& file)
{
    for (const QString& p : file.problems)
        WriteErr(p);
    for (const QString& w : file.warnings)
        WriteErr(QStringLiteral("warning: ") + w);
    return file.problems.isEmpty() ? ExitStatus::Ok : ExitStatus::BadInput;
}

const QStringList& calcKeys()
{
    static const QStringList keys = {
        QStringLiteral("Taskname"), QStringLiteral("HMO"),   QStringLiteral("HMD"),
        QStringLiteral("VMO"),      QStringLiteral("VMD"),   QStringLiteral("DM"),
        QStringLiteral("AMO"),      QStringLiteral("AMD"),   QStringLiteral("CMO"),
        QStringLiteral("CMD"),      QStringLiteral("CM"),    QStringLiteral("FM"),
        QStringLiteral("FIRWL"),    QStringLiteral("STRWL"), QStringLiteral("FILI"),
        QStringLiteral("STLI"),
    };
    return keys;
}

// The name and the fifteen computed values, as the worksheet writes them.
QStringList calcValues(const CTask& t)
{
    return {t.Name(),
            CurrencyToText(t.HMO()),   CurrencyToText(t.HMD()),   CurrencyToText(t.VMO()),
            CurrencyToText(t.VMD()),   CurrencyToText(t.DM()),    CurrencyToText(t.AMO()),
            CurrencyToText(t.AMD()),   CurrencyToText(t.CMO()),   CurrencyToText(t.CMD()),
            CurrencyToText(t.CM()),    CurrencyToText(t.FM()),    CurrencyToText(t.FIRWL()),
            CurrencyToText(t.STRWL()), CurrencyToText(t.FILI()),  CurrencyToText(t.STLI())};
}

int worse(int a, int b)
{
    // Bad input outranks an unreadable table: both are failures, the input is
    // the one the user can fix.
    if (a == ExitStatus::BadInput || b == ExitStatus::BadInput)
        return ExitStatus::BadInput;
    return std::max(a, b);
}

// Reads the task file and reports what reading found; a usable file's tasks
// go to body with a sink in place, so that a message from the frequency
// table is told about the task that met it.
template <typename Body>
int withTaskFile(const QString& path, Body body)
{
    const CsvTaskFile file = ReadTaskCsvFile(path);
    const int status = reportInput(file);
    if (!file.usable)
        return ExitStatus::BadInput;

    CliMessageSink sink;
    ScopedMessageSink guard(&sink);
    return body(file, sink, status);
}

// The first column, the task name, is text; the others are numbers.
QByteArray rowsText(const QStringList& keys, const std::vector<QStringList>& rows)
{
    std::vector<bool> numeric(size_t(keys.size()), true);
    numeric[0] = false;
    TextTable table(keys, numeric);
    for (const QStringList& values : rows)
        table.addRow(values);
    return table.toText();
}

}  // namespace

MsgAnswer CliMessageSink::showMessage(const QString& prompt, MsgButtons buttons, MsgIcon,
                                      const QString&)
{
    ++m_count;
    if (prompt != m_last) {
        m_last = prompt;
        WriteErr(m_context.isEmpty() ? prompt : m_context + QStringLiteral(": ") + prompt);
    }
    return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::OK;
}

int RunCalc(const QString& path, bool json)
{
    return withTaskFile(path, [&](const CsvTaskFile& file, CliMessageSink& sink, int status) -> int {
        std::vector<QStringList> results;
        for (const CsvTaskRow& row : file.rows) {
            sink.setContext(taskContext(path, row));
            try {
                results.push_back(calcValues(row.task));
            } catch (const BrennockError& e) {
                WriteErr(taskContext(path, row) + QStringLiteral(": ") + calculationFailed(e));
                status = ExitStatus::BadInput;
            }
        }
        if (sink.count() > 0)
            status = worse(status, ExitStatus::TableUnreadable);

        WriteOut(json ? JsonRows(calcKeys(), results).toJson() : rowsText(calcKeys(), results));
        return status;
    });
}

int RunJob(const QString& path, bool json)
{
    return withTaskFile(path, [&](const CsvTaskFile& file, CliMessageSink& sink, int status) -> int {
        CJob job;
        JobGrid grdJob;
        grdJob.InitJobGrid();
        // Tasks go in as "Add Task to Job" puts them in.
        for (const CsvTaskRow& row : file.rows) {
            sink.setContext(taskContext(path, row));
            const AddedToJob outcome = AddTaskToJob(job, grdJob, row.task);
            if (outcome.added)
                continue;
            if (!outcome.why.isEmpty())
                WriteErr(taskContext(path, row) + QStringLiteral(": left out: ") + outcome.why);
            status = ExitStatus::BadInput;
        }
        const int tableMessages = sink.count();

        sink.setContext(displayName(path));
        Currency curCLI;
        QString lblCLI;
        const int before = sink.count();
        // On failure CalculateJob has said what went wrong through the sink.
        if (!CalculateJob(grdJob, job, curCLI, lblCLI))
            return ExitStatus::BadInput;
        if (tableMessages > 0 || sink.count() > before)
            status = worse(status, ExitStatus::TableUnreadable);

        const QStringList keys = {
            QStringLiteral("TASK NAME"), QStringLiteral("FILI"), QStringLiteral("STLI"),
            QStringLiteral("Freq"),      QStringLiteral("Dur"),  QStringLiteral("Vert"),
            QStringLiteral("CumF"),      QStringLiteral("CumFM"), QStringLiteral("SubCLI"),
        };
        std::vector<QStringList> rows;
        for (int r = 1; r <= job.TaskCount(); ++r) {
            QStringList cells;
            for (int c = JobGrid::ColName; c <= JobGrid::ColSubCLI; ++c)
                cells << grdJob.text(r, c);
            rows.push_back(cells);
        }
        if (json) {
            OrderedJson out = OrderedJson::object();
            out.add(QStringLiteral("rows"), JsonRows(keys, rows));
            out.add(QStringLiteral("CLI"), lblCLI);
            WriteOut(out.toJson());
        } else {
            WriteOut(rowsText(keys, rows) + "\nCLI: " + lblCLI.toUtf8() + '\n');
        }
        return status;
    });
}
