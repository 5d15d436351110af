// brennock-cli report: the job report as a PDF file, of a job made from a CSV
// file as `job` makes it, or of a job stored in a job database.

#include "report_command.h"

#include "add_task_to_job.h"
#include "commands.h"
#include "compare_command.h"
#include "database.h"
#include "job_store.h"
#include "error.h"
#include "job.h"
#include "job_grid.h"
#include "job_report.h"
#include "number_text.h"
#include "ole_date.h"
#include "output.h"
#include "report_document.h"
#include "job_database_name.h"
#include "stored_query.h"
#include "task_csv.h"
#include "terminal_password.h"
#include "working_job.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <optional>

namespace {

// Options whose value is the next word, for the scan in IsReportCommand, which runs before a
// parser exists. An option that takes a value but is absent here would have that value taken for
// the command. The match is on the whole word, so "--job=5" does not match and rightly skips
// nothing after it.
const char* const ValueOptions[] = {"--job",     "-o",   "--output",    "--title",    "--department",
                                    "--analyst", "--date", "--separator", "--description", "--compare"};

QCommandLineOption jobOption()
{
    return QCommandLineOption(QStringLiteral("job"), QStringLiteral("report: the ID of the stored job."),
                              QStringLiteral("ID"));
}
QCommandLineOption compareOption()
{
    return QCommandLineOption(QStringLiteral("compare"),
                              QStringLiteral("report of a stored job: the ID of the job before it, for a "
                                             "\"Before and after\" section."),
                              QStringLiteral("ID"));
}
QCommandLineOption outputOption()
{
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("report: the PDF file to write."), QStringLiteral("FILE.pdf"));
}
QCommandLineOption headerOption(const char* name, const char* what)
{
    return QCommandLineOption(QString::fromLatin1(name),
                              QStringLiteral("report of a CSV file: the job's %1.").arg(QLatin1String(what)),
                              QStringLiteral("TEXT"));
}

// Option name and the label for its help text. AddReportOptions registers from this table and
// RunReport refuses from it with a stored job, so a new row takes part in both; reading its value
// in reportCsv, ValueOptions and ReportOptionGiven have to be extended by hand.
const char* const HeaderOptions[][2] = {{"title", "Job Title"},
                                        {"department", "Department"},
                                        {"analyst", "Analyst"},
                                        {"date", "Analysis Date (2026-12-15)"}};

// Gives the exit status as well as printing, so that a caller can end with "return fail(...)".
int fail(const QString& message)
{
    WriteErr(QStringLiteral("brennock-cli: ") + message);
    return ExitStatus::BadInput;
}

// For failures found before the PDF is begun. "Cannot open x." becomes "Cannot open x; no PDF
// written", while a message that ends in "..." keeps its dots.
int failNoPdf(QString message)
{
    // A reason from below ends its sentence; this one goes on after it.
    if (message.endsWith(QLatin1Char('.')) && !message.endsWith(QLatin1String("...")))
        message.chop(1);
    return fail(message + QStringLiteral("; no PDF written"));
}

// Adds the tasks as the window does, each as "Add Task to Job" adds it;
// false (after saying why) when one of them is left out.
bool addTasks(WorkingJob& built, const std::vector<std::pair<QString, CTask>>& tasks)
{
    // The loop goes on after a task is left out, so that one run names each of them; the callers
    // then refuse the report as a whole.
    bool all = true;
    for (const auto& [context, task] : tasks) {
        const AddedToJob outcome = built.addTask(task);
        if (outcome.added)
            continue;
        all = false;
        // An outcome without a reason prints nothing here but still counts as left out.
        if (!outcome.why.isEmpty())
            WriteErr(context + QStringLiteral(": left out: ") + outcome.why);
    }
    return all;
}

// Both kinds of report end here, with a job that has already been calculated. The status passed in
// survives a successful write, so a PDF can be written and the command still end with
// TableUnreadable; only a failed write replaces it.
int writeReport(const WorkingJob& built, const ReportHeader& header, const QString& output, int status,
                const std::optional<StoredComparison>& comparison = std::nullopt)
{
    JobReport report = MakeJobReport(built, header);
    if (comparison) {
        report.comparison = comparison->comparison;
        report.comparedWith = comparison->before;
    }
    QString error;
    if (!WriteJobReportPdf(report, output, PaperFor(QLocale()), &error))
        return fail(error);
    return status;
}

// Quotes a task name for a message. JSON escaping turns a line break or a quote inside the name
// into an escape, so the message stays on one line and the end of the name is clear.
QString quoted(const QString& name)
{
    return QString::fromUtf8(JsonQuote(name));
}

// Checks run from the cheapest to the dearest: the date, the kind of file, its rows, then the job
// and its CLI. Each failure returns before writeReport, the only step that touches the output
// file.
int reportCsv(const QCommandLineParser& parser, const QString& path, const QString& output,
              const TaskCsvOptions& options)
{
    ReportHeader header;
    header.jobTitle = parser.value(QStringLiteral("title"));
    header.department = parser.value(QStringLiteral("department"));
    header.analyst = parser.value(QStringLiteral("analyst"));
    // Without --date the header keeps the analysis date it was constructed with. A date that
    // cannot be read stops the command instead of falling back to that one.
    if (parser.isSet(QStringLiteral("date"))) {
        const std::optional<double> date = TextToOleDate(parser.value(QStringLiteral("date")));
        if (!date)
            return failNoPdf(QStringLiteral("--date: \"%1\" is not a date (write it as 2026-12-15)")
                                 .arg(parser.value(QStringLiteral("date"))));
        header.analysisDate = ReportDate(*date);
    }

    const QString name = path == QLatin1String("-") ? QStringLiteral("<stdin>") : path;
    QFile probe(path);
    // An SQLite file starts with this text, so a job database given without --job gets a hint
    // instead of a list of CSV errors. Standard input is not probed, since the bytes read here
    // would be gone for the CSV reader. A file that cannot be opened falls through to
    // ReadTaskCsvFile.
    if (path != QLatin1String("-") && probe.open(QIODevice::ReadOnly) && probe.read(16).startsWith("SQLite format 3"))
        return failNoPdf(QStringLiteral("%1 is a job database: name the job with --job ID "
                                        "(brennock-cli db export %1 lists the jobs)")
                             .arg(path));

    // A job holds at most 24 tasks: the rows are kept up to one more than
    // that, so that the job says which task did not fit; the rest are read
    // for their errors only.
    const size_t keep = size_t(JobGrid::Rows);
    std::vector<CsvTaskRow> rows;
    TaskCsvHandlers handlers;
    handlers.row = [&](const CsvTaskRow& row) {
        if (rows.size() < keep)
            rows.push_back(row);
    };
    handlers.problem = [](const QString& p) { WriteErr(p); };
    handlers.warning = [](const QString& w) { WriteErr(QStringLiteral("warning: ") + w); };
    const TaskCsvOutcome input = ReadTaskCsvFile(path, handlers, options);
    // One bad row refuses the file even when sound rows were kept, because the CLI of the
    // remaining rows would be that of another job. Warnings alone do not stop the report.
    if (input.problems || !input.usable)
        return failNoPdf(QStringLiteral("%1 has errors").arg(name));
    if (rows.empty())
        return failNoPdf(QStringLiteral("%1 holds no task: there is nothing to report").arg(name));

    // The sink is declared before its guard and so outlives it. It has to be in place before the
    // tasks are added and calculated, because its count decides the exit status below.
    CliMessageSink sink;
    ScopedMessageSink guard(&sink);
    WorkingJob built;
    built.job().setJobTitle(header.jobTitle);
    std::vector<std::pair<QString, CTask>> tasks;
    for (const CsvTaskRow& row : rows)
        tasks.emplace_back(QStringLiteral("%1:%2: task %3").arg(name).arg(row.line).arg(quoted(row.task.Name())),
                           row.task);
    if (!addTasks(built, tasks))
        return failNoPdf(QStringLiteral("%1: not every task could go into the job").arg(name));
    // Set before calculate(), so that a message raised there names the whole file and not a single
    // task.
    sink.setContext(name);
    if (!built.calculate())
        return failNoPdf(QStringLiteral("%1: the job's CLI cannot be calculated").arg(name));
    // The sink counts repeated messages too, even those it does not print again. Any message at
    // all gives TableUnreadable, but the report is still written.
    const int status = sink.count() > 0 ? ExitStatus::TableUnreadable : ExitStatus::Ok;
    return writeReport(built, header, output, status);
}

// Reads the job inside the try block and builds it after, so that the calculation works on copied
// tasks only. The header travels through built.job(): SetJobHeader puts it in and HeaderOf takes
// it out for the report.
int reportStoredJob(const QString& path, const QString& jobText, const QString& output,
                    const QString& compareText)
{
    bool isNumber = false;
    // The whole text has to be a number that fits an int: "12" passes, "12a" and an empty text do
    // not.
    const int32_t id = jobText.toInt(&isNumber);
    if (!isNumber)
        return failNoPdf(QStringLiteral("--job: \"%1\" is not a job ID").arg(jobText));
    std::optional<int32_t> compareId;
    // A null text means that --compare was not given. Text that is present but no number is
    // refused, not taken as "no comparison".
    if (!compareText.isNull()) {
        bool isId = false;
        compareId = compareText.toInt(&isId);
        if (!isId)
            return failNoPdf(QStringLiteral("--compare: \"%1\" is not a job ID").arg(compareText));
    }
    // A file, or a team database on a server (named without its password).
    if (IsJobDatabaseFile(path) && !QFileInfo::exists(path))
        return failNoPdf(QStringLiteral("%1: no such file").arg(path));
    const QString name = JobDatabaseDisplayName(path);

    CliMessageSink sink;
    ScopedMessageSink guard(&sink);
    CDatabase database;
    // Has to come before setdbName, since opening a team database may ask for the password.
    database.setPasswordSource(&CliPasswords());
    WorkingJob built;
    std::optional<Currency> storedCli;
    std::vector<std::pair<QString, CTask>> tasks;
    try {
        // The inner try covers opening alone, where OpenFailure may know a better reason than the
        // exception. Errors from the queries and from reading the job go to the outer catch.
        try {
            database.setdbName(path);
        } catch (const BrennockError& e) {
            const QString why = database.OpenFailure();
            return failNoPdf(QStringLiteral("%1: %2").arg(name, why.isEmpty() ? e.description() : why));
        }
        JobStore store(database.db(), QStringLiteral("report"));
        // The stored CLI is read from the list of jobs, which is also where
        // an ID that is not there shows.
        RecordSet jobs = store.connection().QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
        bool found = false;
        for (; !jobs.Eof(); jobs.MoveNext()) {
            if (jobs.asInt32(QStringLiteral("ID")) != id)
                continue;
            found = true;
            // An empty CLI in the database leaves storedCli unset, which is kept apart from a
            // stored zero and is shown as "empty" below.
            if (!jobs.isNull(QStringLiteral("CLI")))
                storedCli = jobs.asCurrency(QStringLiteral("CLI"));
        }
        if (!found)
            return failNoPdf(QStringLiteral("%1: there is no job with ID %2 (brennock-cli db export %1 "
                                            "lists the jobs)")
                                 .arg(name)
                                 .arg(id));
        // The job is read whole, as Open in Worksheet reads it: a report of
        // a job with a task left out would show a CLI the job does not have.
        StoredJob stored;
        // Caught apart from other database errors so that the message can name the damaged job
        // record.
        try {
            stored = store.ReadJob(id, JobParts::Everything);
        } catch (const DamagedRecordError& e) {
            return failNoPdf(QStringLiteral("%1: %2 cannot be read completely: %3")
                                 .arg(name, JobRecordName(id), e.description()));
        }
        SetJobHeader(built.job(), stored);
        for (const CTask& task : stored.tasks)
            tasks.emplace_back(QStringLiteral("%1: job %2: task %3").arg(name).arg(id).arg(quoted(task.Name())), task);
    } catch (const BrennockError& e) {
        return failNoPdf(QStringLiteral("%1: %2").arg(name, e.description()));
    }
    if (tasks.empty())
        return failNoPdf(QStringLiteral("%1: job %2 has no tasks: there is nothing to report").arg(name).arg(id));
    if (!addTasks(built, tasks))
        return failNoPdf(QStringLiteral("%1: job %2: not every task could go into the job").arg(name).arg(id));
    sink.setContext(QStringLiteral("%1: job %2").arg(name).arg(id));
    if (!built.calculate())
        return failNoPdf(QStringLiteral("%1: job %2: the job's CLI cannot be calculated").arg(name).arg(id));
    // The report shows the CLI of the stored tasks; a stored CLI that differs
    // (saved before "Calculate Job", or by another program) is pointed out.
    const QString stored = storedCli ? CurrencyToText(*storedCli) : QStringLiteral("empty");
    // The unset case is tested first because the comparison dereferences storedCli. With 1.2
    // stored and 1.4 computed, the note names both and the PDF shows 1.4; the exit status does not
    // change.
    if (!storedCli || *storedCli != built.cli())
        WriteErr(QStringLiteral("%1: job %2: the stored CLI is %3, but its stored tasks give %4; "
                                "the report shows %4")
                     .arg(name)
                     .arg(id)
                     .arg(stored, built.cliText()));
    int status = sink.count() > 0 ? ExitStatus::TableUnreadable : ExitStatus::Ok;
    std::optional<StoredComparison> comparison;
    if (compareId) {
        // The earlier job goes first, the reported one second; swapped, "before" and "after" would
        // change places. A comparison that fails refuses the whole report instead of dropping its
        // section.
        comparison = CompareStoredJobs(path, *compareId, id);
        if (!comparison)
            return failNoPdf(QStringLiteral("%1: job %2 cannot be compared with job %3").arg(name).arg(id).arg(*compareId));
        if (comparison->tableFailed)
            status = ExitStatus::TableUnreadable;
    }
    return writeReport(built, HeaderOf(built.job()), output, status, comparison);
}

}  // namespace

// Finds the first word that is no option. In "--separator ; report x.csv" the option matches, ";"
// is skipped as its value and "report" gives true; "calc report" gives false at "calc". A lone "-"
// counts as a word, and an option at the very end just ends the loop.
bool IsReportCommand(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' && arg[1] != '\0') {
            for (const char* option : ValueOptions) {
                if (std::strcmp(arg, option) == 0)
                    ++i;  // its value follows
            }
            continue;
        }
        return std::strcmp(arg, "report") == 0;
    }
    return false;
}

namespace {
// Qt's own notes about the session (no runtime folder on a server, for one)
// say nothing about the report; everything else is let through.
QtMessageHandler qtDefaultHandler = nullptr;
// Needs qtDefaultHandler, which MakeApplication fills with the handler that was installed before.
// Both type and prefix must match for a message to be dropped.
void quietSessionNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    qtDefaultHandler(type, context, message);
}
}  // namespace

// Has to decide from the raw arguments, because the application object exists before any parsing.
// Qt keeps the reference to argc, so argc and argv must outlive the returned object.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv)
{
    if (!IsReportCommand(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    qtDefaultHandler = qInstallMessageHandler(quietSessionNotes);
    // The chart needs the graphics framework, which needs a QApplication; the
    // report never shows a window, so it needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

void AddReportOptions(QCommandLineParser& parser)
{
    parser.addOption(jobOption());
    parser.addOption(compareOption());
    parser.addOption(outputOption());
    for (const auto& h : HeaderOptions)
        parser.addOption(headerOption(h[0], h[1]));
}

// Has to list every option that AddReportOptions adds. The first one set in this order is
// returned, not the first on the command line, and "-o" comes back as "--output".
QString ReportOptionGiven(const QCommandLineParser& parser)
{
    for (const char* name : {"job", "compare", "output", "title", "department", "analyst", "date"}) {
        if (parser.isSet(QString::fromLatin1(name)))
            return QStringLiteral("--") + QLatin1String(name);
    }
    return {};
}

// Settles which options go together before any file is opened, then hands over to one of the two
// report functions. The parser must already know --json, which AddReportOptions does not add.
int RunReport(const QCommandLineParser& parser, const QStringList& args, const TaskCsvOptions& csv)
{
    if (args.size() != 2)
        return fail(QStringLiteral("report takes one file: a job database with --job ID, or a CSV file"));
    if (!parser.isSet(QStringLiteral("output")))
        return fail(QStringLiteral("report needs the PDF file to write: -o FILE.pdf"));
    const QString output = parser.value(QStringLiteral("output"));
    if (output.isEmpty())
        return fail(QStringLiteral("-o: the PDF file needs a name"));
    if (parser.isSet(QStringLiteral("json")))
        return fail(QStringLiteral("--json does not go with report"));
    if (!parser.isSet(QStringLiteral("job"))) {
        if (parser.isSet(QStringLiteral("compare")))
            return fail(QStringLiteral("--compare goes with a stored job: report DB --job B --compare A -o FILE.pdf"));
        return reportCsv(parser, args[1], output, csv);
    }
    // Refused because reportStoredJob never looks at these options, so a title given here would
    // vanish silently.
    for (const auto& h : HeaderOptions) {
        if (parser.isSet(QString::fromLatin1(h[0])))
            return fail(QStringLiteral("--%1 goes with a CSV file; a stored job has its own header")
                            .arg(QLatin1String(h[0])));
    }
    // One report is of one job, beside at most one job before it: a second
    // ID would otherwise be dropped without a word.
    for (const char* option : {"job", "compare"}) {
        // values() holds every occurrence while value() gives the last: "--job 3 --job 4" would
        // report job 4 alone.
        if (parser.values(QString::fromLatin1(option)).size() > 1)
            return fail(QStringLiteral("report takes one --%1 ID: report DB --job B [--compare A] -o FILE.pdf")
                            .arg(QLatin1String(option)));
    }
    // The null QString is how reportStoredJob learns that no comparison is wanted.
    return reportStoredJob(args[1], parser.value(QStringLiteral("job")), output,
                           parser.isSet(QStringLiteral("compare")) ? parser.value(QStringLiteral("compare")) : QString());
}
