#include "commands.h"

#include "add_task_to_job.h"
#include "error.h"
#include "job.h"
#include "guide_output.h"
#include "job_grid.h"
#include "job_guide.h"
#include "job_risk.h"
#include "number_text.h"
#include "output.h"
#include "risk_output.h"
#include "task_csv.h"
#include "working_job.h"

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

// The task's name as plain output gives it: a task in centimetres says so
// after its name, "Sack (cm)", since its figures come from the metric form.
QString plainName(const CTask& t)
{
    if (t.lengthUnit() == LengthUnit::Inches)
        return t.Name();
    return QStringLiteral("%1 (%2)").arg(t.Name(), LengthUnitKey(t.lengthUnit()));
}

// The name and the fifteen computed values, as the worksheet writes them.
QStringList calcValues(const CTask& t, bool json)
{
    return {json ? t.Name() : plainName(t),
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

// Reads the task file row by row: each sound row goes to onRow with a sink
// in place, so that a message from the frequency table is told about the
// task that met it; problems and warnings go to standard error as they are
// found. Gives the outcome of the reading.
template <typename OnRow>
TaskCsvOutcome readTasks(const QString& path, const TaskCsvOptions& options, CliMessageSink& sink,
                         OnRow onRow)
{
    ScopedMessageSink guard(&sink);
    TaskCsvHandlers handlers;
    handlers.row = [&](const CsvTaskRow& row) {
        sink.setContext(taskContext(path, row));
        onRow(row);
    };
    handlers.problem = [](const QString& p) { WriteErr(p); };
    handlers.warning = [](const QString& w) { WriteErr(QStringLiteral("warning: ") + w); };
    return ReadTaskCsvFile(path, handlers, options);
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
    return ChangesNothing(buttons);
}

int RunCalc(const QString& path, bool json, const TaskCsvOptions& options)
{
    // Each row is computed and written as it is read: the file is never held.
    const QStringList keys = calcKeys() + TaskBandKeys();
    std::vector<bool> numeric(size_t(keys.size()), true);
    numeric[0] = false;  // the task name
    for (qsizetype i = calcKeys().size(); i < keys.size(); ++i)
        numeric[size_t(i)] = false;  // the bands' words
    RowWriter writer(keys, numeric, json);
    CliMessageSink sink;
    int status = ExitStatus::Ok;
    const TaskCsvOutcome input = readTasks(path, options, sink, [&](const CsvTaskRow& row) {
        try {
            QStringList values = calcValues(row.task, json);
            values << TaskBandValues(row.task, json);
            if (json) {
                std::vector<std::pair<QString, OrderedJson>> members;
                members.emplace_back(QStringLiteral("LengthUnit"),
                                     OrderedJson::string(LengthUnitKey(row.task.lengthUnit())));
                members.emplace_back(QStringLiteral("Guide"), TaskGuideJson(row.task));
                if (!row.warnings.isEmpty())
                    members.emplace_back(QStringLiteral("Warnings"), JsonStrings(row.warnings));
                writer.add(values, std::move(members));
            } else {
                writer.add(values);
            }
        } catch (const BrennockError& e) {
            WriteErr(taskContext(path, row) + QStringLiteral(": ") + calculationFailed(e));
            status = ExitStatus::BadInput;
        }
    });
    if (!input.usable)
        return ExitStatus::BadInput;
    writer.finish();
    if (input.problems)
        status = ExitStatus::BadInput;
    if (sink.count() > 0)
        status = worse(status, ExitStatus::TableUnreadable);
    return status;
}

int RunJob(const QString& path, bool json, const TaskCsvOptions& options)
{
    WorkingJob work;
    CliMessageSink sink;
    int status = ExitStatus::Ok;
    QStringList warnings;
    // Tasks go in as "Add Task to Job" puts them in; the job holds at most its
    // 24 tasks, and the rows beyond are read and left out.
    const TaskCsvOutcome input = readTasks(path, options, sink, [&](const CsvTaskRow& row) {
        for (const QString& w : row.warnings)
            warnings << taskContext(path, row) + QStringLiteral(": ") + w;
        const AddedToJob outcome = work.addTask(row.task);
        if (outcome.added)
            return;
        if (!outcome.why.isEmpty())
            WriteErr(taskContext(path, row) + QStringLiteral(": left out: ") + outcome.why);
        status = ExitStatus::BadInput;
    });
    if (!input.usable)
        return ExitStatus::BadInput;
    // A job's CLI exists only for the whole job: the CLI of the rows that
    // were read would be the CLI of another job.
    if (input.problems || status == ExitStatus::BadInput) {
        WriteErr(QStringLiteral("%1: no CLI: not every row of the file went into the job; correct "
                                "the rows named above and run the job again")
                     .arg(displayName(path)));
        return ExitStatus::BadInput;
    }
    const int tableMessages = sink.count();

    ScopedMessageSink guard(&sink);
    sink.setContext(displayName(path));
    const int before = sink.count();
    // On failure CalculateJob has said what went wrong through the sink.
    if (!work.calculate())
        return ExitStatus::BadInput;
    if (tableMessages > 0 || sink.count() > before)
        status = worse(status, ExitStatus::TableUnreadable);

    const QStringList keys = {
        QStringLiteral("TASK NAME"), QStringLiteral("FILI"), QStringLiteral("STLI"),
        QStringLiteral("Freq"),      QStringLiteral("Dur"),  QStringLiteral("Vert"),
        QStringLiteral("CumF"),      QStringLiteral("CumFM"), QStringLiteral("SubCLI"),
    };
    std::vector<QStringList> rows;
    for (int r = 1; r <= work.job().TaskCount(); ++r) {
        QStringList cells;
        for (int c = JobGrid::ColName; c <= JobGrid::ColSubCLI; ++c)
            cells << work.grid().text(r, c);
        rows.push_back(cells);
    }
    const CLIRisk risk = work.cliRisk();
    const std::optional<JobGuide> guide = JobGuideFor(TasksOf(work.job()));
    if (json) {
        // The grid's Vert cell names a unit other than inches ("74 cm"); in
        // JSON the number stands alone and each row gives its LengthUnit.
        std::vector<QStringList> jsonRows;
        const qsizetype vert = JobGrid::ColVert - JobGrid::ColName;
        for (QStringList cells : rows) {
            const GridVert v = TextToVert(cells[vert]);
            cells[vert] = IntegerToText(v.value);
            cells << LengthUnitKey(v.unit);
            jsonRows.push_back(cells);
        }
        OrderedJson out = OrderedJson::object();
        out.add(QStringLiteral("rows"),
                JsonRows(QStringList(keys) << QStringLiteral("LengthUnit"), jsonRows));
        out.add(QStringLiteral("CLI"), work.cliText());
        out.add(QStringLiteral("CLIBand"), risk.band.key());
        out.add(QStringLiteral("CLIReason"), risk.reason);
        if (!warnings.isEmpty())
            out.add(QStringLiteral("Warnings"), JsonStrings(warnings));
        if (guide)
            out.add(QStringLiteral("JobGuide"), JobGuideJson(*guide));
        WriteOut(out.toJson());
    } else {
        QByteArray text = rowsText(keys, rows) + "\nCLI: " + work.cliText().toUtf8() + '\n'
                          + "Band: " + PlainText(risk.band.name()).toUtf8() + '\n';
        if (!risk.reason.isEmpty())
            text += "Why: " + PlainText(risk.reason).toUtf8() + '\n';
        if (guide)
            text += '\n' + JobGuideText(*guide);
        WriteOut(text);
    }
    return status;
}
