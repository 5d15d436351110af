// brennock-cli compare: two stored jobs, before and after.

#include "compare_command.h"

#include "commands.h"
#include "error.h"
#include "job_database_name.h"
#include "message_sink.h"
#include "number_text.h"
#include "output.h"
#include "job_store.h"
#include "stored_query.h"

#include <map>

namespace {

// Returns the status so that a command can write `return fail(...)`; CompareStoredJobs ignores it
// and returns nothing instead.
int fail(const QString& message)
{
    WriteErr(QStringLiteral("brennock-cli: ") + message);
    return ExitStatus::BadInput;
}

// The CLIs stored with the jobs, by ID, as qryGetJobs lists them (a job
// without one is listed with none).
std::map<int32_t, std::optional<Currency>> storedClis(Connection& db)
{
    std::map<int32_t, std::optional<Currency>> clis;
    for (RecordSet jobs = db.QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset(); !jobs.Eof(); jobs.MoveNext()) {
        try {
            const int32_t id = jobs.asInt32(QStringLiteral("ID"));
            std::optional<Currency> cli;
            if (!jobs.isNull(QStringLiteral("CLI")))
                cli = jobs.asCurrency(QStringLiteral("CLI"));
            clis[id] = cli;
        } catch (const DamagedRecordError&) {
            // A job listed with an ID or CLI that cannot be read: reading it
            // whole names what is wrong, if it is one of the two.
        }
    }
    return clis;
}

// Gives an empty array, not a missing entry, when no field changed.
OrderedJson fieldsJson(const std::vector<FieldChange>& fields)
{
    OrderedJson list = OrderedJson::array();
    for (const FieldChange& f : fields) {
        OrderedJson item = OrderedJson::object();
        item.add(QStringLiteral("Field"), f.key)
            .add(QStringLiteral("Before"), f.before)
            .add(QStringLiteral("After"), f.after);
        list.append(std::move(item));
    }
    return list;
}

// `when` is the end of each key: "Before" gives FILIBefore, FILIBandBefore, STLIBefore and
// STLIBandBefore. A task missing from that side, or not computed there, still gets all four keys
// with empty text, so every task item has the same shape.
void addIndices(OrderedJson& item, const std::optional<ComparedIndices>& side, const QString& when)
{
    // Tests that the side exists before reading it; the conditionals below dereference `side` only
    // when this is true.
    const bool known = side && side->computed;
    item.add(QStringLiteral("FILI") + when, known ? side->fili : QString())
        .add(QStringLiteral("FILIBand") + when, known ? side->filiBand.key() : QString())
        .add(QStringLiteral("STLI") + when, known ? side->stli : QString())
        .add(QStringLiteral("STLIBand") + when, known ? side->stliBand.key() : QString());
}

OrderedJson comparisonJson(const StoredComparison& s, int32_t before, int32_t after)
{
    const JobComparison& c = s.comparison;
    OrderedJson out = OrderedJson::object();
    out.add(QStringLiteral("Before"), QString::number(before)).add(QStringLiteral("After"), QString::number(after));
    out.add(QStringLiteral("Header"), fieldsJson(c.header));
    OrderedJson tasks = OrderedJson::array();
    for (const ComparedTask& t : c.tasks) {
        OrderedJson item = OrderedJson::object();
        item.add(QStringLiteral("Task"), t.name).add(QStringLiteral("Status"), TaskStatusKey(t.status));
        item.add(QStringLiteral("Fields"), fieldsJson(t.fields));
        addIndices(item, t.before, QStringLiteral("Before"));
        addIndices(item, t.after, QStringLiteral("After"));
        tasks.append(std::move(item));
    }
    out.add(QStringLiteral("Tasks"), std::move(tasks));
    // A band is given only for a calculated CLI and is empty otherwise, while the CLI and
    // difference texts are passed on as the comparison holds them.
    out.add(QStringLiteral("CLIBefore"), c.before.text)
        .add(QStringLiteral("CLIBandBefore"), c.before.calculated ? c.before.risk.band.key() : QString())
        .add(QStringLiteral("CLIAfter"), c.after.text)
        .add(QStringLiteral("CLIBandAfter"), c.after.calculated ? c.after.risk.band.key() : QString())
        .add(QStringLiteral("CLIDifference"), c.differenceText);
    return out;
}

QString cliLine(const ComparedCli& cli)
{
    if (!cli.calculated)
        return QStringLiteral("cannot be calculated from its tasks");
    return cli.text + QStringLiteral("  ") + cli.risk.band.name();
}

// Builds the readable form: the two job names, the header changes if there are any, one table row
// for each task, then both CLIs and their difference.
QByteArray comparisonText(const StoredComparison& s)
{
    const JobComparison& c = s.comparison;
    QByteArray text = "Before: " + PlainText(s.before).toUtf8() + "\nAfter:  " + PlainText(s.after).toUtf8() + '\n';
    if (!c.header.empty()) {
        text += "\nHeader:\n";
        for (const FieldChange& f : c.header)
            text += "  " + PlainText(FieldChangeText(f)).toUtf8() + '\n';
    }
    // The flags run parallel to the headings, one for each column, and addRow below gives its
    // cells in the same order; a new column needs a change in all three places.
    TextTable table({QStringLiteral("TASK"), QStringLiteral("STATUS"), QStringLiteral("FILI BEFORE"),
                     QStringLiteral("STLI BEFORE"), QStringLiteral("FILI AFTER"), QStringLiteral("STLI AFTER"),
                     QStringLiteral("CHANGES")},
                    {false, false, false, false, false, false, false});
    for (const ComparedTask& t : c.tasks) {
        // All changes of a task share one cell, separated by "; ", so a task stays on one row;
        // without changes the cell is empty.
        QStringList changes;
        for (const FieldChange& f : t.fields)
            changes << PlainText(FieldChangeText(f));
        // In ComparedIndexText, true picks the FILI and false the STLI, matching the order of the
        // headings.
        table.addRow({PlainText(t.name), TaskStatusKey(t.status), ComparedIndexText(t.before, true),
                      ComparedIndexText(t.before, false), ComparedIndexText(t.after, true), ComparedIndexText(t.after, false),
                      changes.join(QStringLiteral("; "))});
    }
    text += "\n" + table.toText() + '\n';
    text += "CLI before: " + cliLine(c.before).toUtf8() + '\n';
    text += "CLI after:  " + cliLine(c.after).toUtf8() + '\n';
    // Three cases: a difference is printed; two calculated CLIs without one get the explanation;
    // if either CLI was not calculated no line is added, as cliLine has already said so above.
    if (c.difference)
        text += "Difference: " + c.differenceText.toUtf8() + '\n';
    else if (c.before.calculated && c.after.calculated)
        text += "Difference: not given, for a CLI outside the equation's range is no measure\n";
    return text;
}

}  // namespace

// toInt refuses empty text, words and numbers beyond the int range, such as 3000000000. A negative
// number passes here; whether a job has that ID is for CompareStoredJobs to find out. `option`
// only names the argument in the message.
std::optional<int32_t> JobIdArgument(const QString& option, const QString& text)
{
    bool isNumber = false;
    const int32_t id = text.toInt(&isNumber);
    if (!isNumber) {
        // Both values go in through one arg call, so a "%1" typed by the user is not taken for a
        // placeholder.
        WriteErr(QStringLiteral("brennock-cli: %1: \"%2\" is not a job ID").arg(option, text));
        return std::nullopt;
    }
    return id;
}

// Looks up both jobs, reads them, compares them, then notes stored CLIs that disagree with the
// tasks. An empty result means the reason is already on standard error, so the caller adds no
// message of its own.
std::optional<StoredComparison> CompareStoredJobs(const QString& path, int32_t before, int32_t after)
{
    const std::shared_ptr<Connection> db = OpenForExport(path);
    if (!db)
        return std::nullopt;
    const QString name = JobDatabaseDisplayName(path);
    StoredComparison s;
    try {
        const std::map<int32_t, std::optional<Currency>> stored = storedClis(*db);
        // In these arrays index 0 is the job before and 1 the job after. `names` points into the
        // result, so the loop fills s.before and s.after directly.
        JobContents sides[2];
        QString* names[2] = {&s.before, &s.after};
        const int32_t ids[2] = {before, after};
        std::optional<Currency> storedCli[2];
        for (int i = 0; i < 2; ++i) {
            if (!stored.count(ids[i])) {
                fail(QStringLiteral("%1: there is no job with ID %2 (brennock-cli db export %1 lists the jobs)")
                         .arg(name)
                         .arg(ids[i]));
                return std::nullopt;
            }
            storedCli[i] = stored.at(ids[i]);
            // Caught here, while the job's ID is at hand, so that the message can name the job;
            // the outer catch can name only the database.
            try {
                const StoredJob job = JobStore(*db).ReadJob(ids[i]);
                sides[i] = ContentsOf(job);
                *names[i] = JobRecordName(job.id, job.jobTitle);
            } catch (const DamagedRecordError& e) {
                fail(QStringLiteral("%1: %2 cannot be read: %3").arg(name, JobRecordName(ids[i]), e.description()));
                return std::nullopt;
            }
        }
        // Messages raised during the comparison are collected here and not shown. A single one is
        // enough to set tableFailed, which RunCompare turns into an exit status. `quiet` is
        // declared before `scope` so that it outlives its installation.
        RecordingMessageSink quiet;
        ScopedMessageSink scope(&quiet);
        s.comparison = CompareJobs(sides[0], sides[1]);
        s.tableFailed = !quiet.messages.empty();
        // Points into s.comparison, so it has to come after the assignment above.
        const ComparedCli* clis[2] = {&s.comparison.before, &s.comparison.after};
        // These notes go to standard error and change neither the result nor the exit status. With
        // a stored CLI of 1.2 and tasks that give 1.5, the note names both and the comparison
        // keeps 1.5; an empty stored CLI is noted the same way.
        for (int i = 0; i < 2; ++i) {
            // The comparison shows the CLI of the stored tasks; a stored CLI
            // that differs (saved before "Calculate Job", or by another
            // program) is pointed out, as the report does.
            if (!clis[i]->calculated)
                WriteErr(QStringLiteral("%1: %2: its CLI cannot be calculated from its tasks").arg(name, *names[i]));
            else if (!storedCli[i] || *storedCli[i] != clis[i]->cli)
                WriteErr(QStringLiteral("%1: %2: the stored CLI is %3, but its stored tasks give %4; the "
                                        "comparison shows %4")
                             .arg(name, *names[i],
                                  storedCli[i] ? CurrencyToText(*storedCli[i]) : QStringLiteral("empty"),
                                  clis[i]->text));
        }
    } catch (const BrennockError& e) {
        fail(QStringLiteral("%1: %2").arg(name, e.description()));
        return std::nullopt;
    }
    return s;
}

// The order of the two IDs matters: the first is the job before, the second the job after.
int RunCompare(const QString& path, const QStringList& jobIds, bool json)
{
    if (jobIds.size() != 2)
        return fail(QStringLiteral("compare takes two jobs: compare DB --job A --job B (A before, B after)"));
    const std::optional<int32_t> before = JobIdArgument(QStringLiteral("--job"), jobIds[0]);
    const std::optional<int32_t> after = JobIdArgument(QStringLiteral("--job"), jobIds[1]);
    // Tested only after both were parsed, so two bad IDs are both reported in one run.
    if (!before || !after)
        return ExitStatus::BadInput;
    const std::optional<StoredComparison> s = CompareStoredJobs(path, *before, *after);
    if (!s)
        return ExitStatus::BadInput;
    // Written before the status is decided, so a comparison with a CLI that cannot be calculated
    // is still printed in full although the command then returns BadInput.
    WriteOut(json ? comparisonJson(*s, *before, *after).toJson() : comparisonText(*s));
    // Checked ahead of tableFailed: when both apply, the status is BadInput (2) and not
    // TableUnreadable (3).
    if (!s->comparison.before.calculated || !s->comparison.after.calculated)
        return ExitStatus::BadInput;
    return s->tableFailed ? ExitStatus::TableUnreadable : ExitStatus::Ok;
}
