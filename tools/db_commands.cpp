#include "commands.h"
#include "layout_steps.h"

#include "catalogue_upgrade.h"
#include "engine_metadata.h"
#include "error.h"
#include "held_files.h"
#include "job_database.h"
#include "job_database_name.h"
#include "job_identity.h"
#include "terminal_password.h"
#include "number_text.h"
#include "ole_date.h"
#include "output.h"
#include "stored_cli.h"
#include "job_store.h"
#include "job_notes.h"
#include "job_revisions.h"
#include "stored_query.h"
#include "task.h"
#include "task_csv.h"
#include "task_fields.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A job database is a file, or a schema on a server that a postgresql://
// URI names. The password a URI may hold is never written out.
bool refuseMissing(const QString& path)
{
    // Only a file can be looked up on disk; a server URI passes here, and whether it can be
    // reached shows when it is opened. True means the message is already written, so the caller
    // only has to stop.
    if (!IsJobDatabaseFile(path) || QFileInfo::exists(path))
        return false;
    WriteErr(QStringLiteral("%1: no such file").arg(path));
    return true;
}

// The fields a database of `layout` stores, as calc and job read them, so
// that an export can be fed back to them.
QStringList taskTexts(const CTask& t, int layout)
{
    return StoredTaskCsvTexts(t, SingleToText, layout);
}

// ISO 8601, as the file stores it; empty for a job without a date.
QString dateText(const StoredJob& job)
{
    return job.analysisDate ? OleDateToIso(*job.analysisDate) : QString();
}

// What a database's layout keeps beside the jobs, which its exports give.
struct ExportedParts {
    bool notes = false;
    bool revisions = false;
};

ExportedParts PartsOf(const Connection& db)
{
    return {KeepsNotes(db), KeepsRevisions(db)};
}

QString savedAtText(const StoredJob& job)
{
    return job.revision && job.revision->savedAt ? OleDateToIso(*job.revision->savedAt) : QString();
}

OrderedJson jobJson(const StoredJob& job, int layout, ExportedParts parts)
{
    std::vector<QStringList> tasks;
    QStringList columns = StoredTaskCsvColumns(layout);
    if (parts.notes)
        columns << QStringLiteral("Note");
    for (const CTask& t : job.tasks) {
        tasks.push_back(taskTexts(t, layout));
        if (parts.notes)
            tasks.back() << t.note();
    }
    OrderedJson j = OrderedJson::object();
    j.add(QStringLiteral("ID"), QString::number(job.id));
    // From JobIdentityLayout on: the job's identity, which goes with it.
    if (layout >= JobIdentityLayout)
        j.add(QStringLiteral("JobUUID"), JobIdentity(job));
    j.add(QStringLiteral("Department"), job.department)
        .add(QStringLiteral("JobTitle"), job.jobTitle)
        .add(QStringLiteral("Analyst"), job.analyst)
        .add(QStringLiteral("JobDescription"), job.jobDescription)
        .add(QStringLiteral("AnalysisDate"), dateText(job))
        .add(QStringLiteral("CLI"), job.cli);
    // Keys of the later layouts only where the database keeps what they
    // give: an older database exports as it always has.
    if (parts.revisions)
        j.add(QStringLiteral("PreviousJobID"),
              job.revision && job.revision->previous ? QString::number(*job.revision->previous) : QString())
            .add(QStringLiteral("SavedAt"), savedAtText(job))
            .add(QStringLiteral("SavedBy"), job.revision ? job.revision->savedBy : QString());
    if (parts.notes)
        j.add(QStringLiteral("Findings"), job.findings);
    j.add(QStringLiteral("Tasks"), JsonRows(columns, tasks));
    return j;
}

QByteArray jobText(const StoredJob& job, int layout, ExportedParts parts)
{
    QString head = QStringLiteral("Job %1: %2\n").arg(job.id).arg(PlainText(job.jobTitle));
    std::vector<std::pair<const char*, QString>> lines = {
        {"Department", job.department},
        {"Analyst", job.analyst},
        {"Job description", job.jobDescription},
        {"Analysis date", dateText(job)},
        {"CLI", job.cli},
        {"Identity", layout >= JobIdentityLayout ? JobIdentity(job) : QString()},
    };
    if (parts.revisions) {
        QString saved = job.revision ? SavedByAndWhen(*job.revision) : QString();
        if (job.revision && job.revision->previous)
            saved += QStringLiteral(", revising job %1").arg(*job.revision->previous);
        lines.push_back({"Saved by", saved});
    }
    if (parts.notes)
        lines.push_back({"Findings", job.findings});
    for (const auto& [label, value] : lines) {
        if (layout < JobIdentityLayout && QLatin1String(label) == QLatin1String("Identity"))
            continue;
        QString v = PlainText(value, true);
        v.replace(QLatin1Char('\n'), QStringLiteral("\n                   "));
        head += QStringLiteral("  %1 %2\n").arg(QLatin1String(label) + QLatin1Char(':'), -16).arg(v);
    }
    QByteArray out = head.toUtf8();
    if (job.tasks.empty())
        return out + "  (no tasks)\n";
    const QStringList columns = StoredTaskCsvColumns(layout);
    // Numbers to the right; the name, coupling, DestControl and unit to the left.
    std::vector<bool> numeric;
    for (const TaskField& f : TaskFields())
        if (f.isStoredIn(layout))
            numeric.push_back(f.kind != TaskFieldKind::Text && f.kind != TaskFieldKind::Boolean
                              && f.kind != TaskFieldKind::Unit);
    TextTable table(columns, numeric);
    for (const CTask& t : job.tasks)
        table.addRow(taskTexts(t, layout));
    out += table.toText("  ");
    if (parts.notes) {
        for (const CTask& t : job.tasks) {
            if (t.note().isEmpty())
                continue;
            QString note = PlainText(t.note(), true);
            note.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
            out += QStringLiteral("  Note on %1:\n    %2\n").arg(PlainText(t.Name()), note).toUtf8();
        }
    }
    return out;
}

}  // namespace

namespace {

// What a job database just made or upgraded lacks that the server could not
// make (the find box's index), said now; db check says it again.
void writeEngineNotes(const QString& path)
{
    try {
        const std::shared_ptr<Connection> db = Connection::open(path, Connection::Mode::ReadOnly, &CliPasswords());
        for (const QString& n : db->engine().notes(*db))
            WriteOut(QStringLiteral("%1: note: %2\n").arg(PlainText(JobDatabaseDisplayName(path)), n).toUtf8());
    } catch (const BrennockError&) {
        // db check says it when the database can be opened
    }
}

}  // namespace

int RunDbInit(const QString& path)
{
    if (IsJobDatabaseFile(path) && QFileInfo::exists(path)) {
        WriteErr(QStringLiteral("%1: the file exists already; db init never overwrites a file").arg(path));
        return ExitStatus::BadInput;
    }
    try {
        CreateJobDatabase(path, &CliPasswords());
    } catch (const BrennockError& e) {
        WriteErr(QStringLiteral("%1: %2").arg(JobDatabaseDisplayName(path), e.description()));
        return ExitStatus::BadInput;
    }
    WriteOut(QStringLiteral("%1: new job database created\n").arg(PlainText(JobDatabaseDisplayName(path))).toUtf8());
    writeEngineNotes(path);
    return ExitStatus::Ok;
}

int RunDbCheck(const QString& path)
{
    if (refuseMissing(path))
        return ExitStatus::BadInput;
    // One session and one walk of the stored jobs: the checks of the job
    // database, and each stored CLI compared with the one its tasks give.
    QStringList problems;
    QStringList notes;
    QString tableUnreadable;
    std::shared_ptr<Connection> db;
    try {
        db = Connection::open(path, Connection::Mode::ReadOnly, &CliPasswords());
    } catch (const BrennockError& e) {
        problems << e.description();
    }
    StoredCliCheck clis;
    if (db) {
        problems = CheckJobDatabase(*db, [&clis](const StoredJob& job) { clis.check(job); });
        // Beyond the job database itself: stored queries of this version
        // that it lacks (a note: the program works without them), and
        // stored CLIs that their tasks no longer give.
        try {
            QStringList optional;
            for (const StoredQueryDefinition& d : CatalogueFor(*db))
                if (d.optional)
                    optional << d.name;
            QStringList later;
            for (const QString& missing : MissingStoredQueries(*db))
                if (optional.contains(missing))
                    later << missing;
            // An earlier layout is checked against its own catalogue and is
            // sound as it is; what an upgrade would bring is a note.
            const JobDatabaseUpgrade planned = PlannedUpgrade(*db);
            if (planned.stepsUp())
                notes << QStringLiteral("note: the job database has layout %1 and works as it is; "
                                        "brennock-cli db upgrade brings it to layout %2, which adds %3")
                             .arg(EffectiveLayout(planned.fromLayout))
                             .arg(planned.toLayout)
                             .arg(LayoutAdditions(planned.fromLayout));
            for (const QString& n : db->engine().notes(*db))
                notes << QStringLiteral("note: ") + n;
            if (!later.isEmpty())
                notes << QStringLiteral("note: the catalogue lacks %1, which this version of the "
                                        "program adds to new job databases; it works without "
                                        "%2, and brennock-cli db upgrade adds %2")
                             .arg(later.join(QStringLiteral(", ")),
                                  later.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
        } catch (const BrennockError& e) {
            problems << e.description();
        }
        if (clis.result().tableUnreadable)
            tableUnreadable = clis.result().failures.value(0);
    }
    const QString name = PlainText(JobDatabaseDisplayName(path));
    QString out;
    for (const QString& n : notes)
        out += PlainText(QStringLiteral("%1: %2").arg(JobDatabaseDisplayName(path), n)) + QLatin1Char('\n');
    const std::vector<CliDifference>& differences = clis.result().differences;
    const QStringList failures = clis.result().tableUnreadable ? QStringList() : clis.result().failures;
    if (problems.isEmpty() && differences.empty() && failures.isEmpty() && !tableUnreadable.isEmpty()) {
        // Sound as far as it could be checked; the CLIs need the table.
        WriteOut(out.toUtf8());
        WriteErr(QStringLiteral("%1: %2").arg(name, tableUnreadable));
        return ExitStatus::TableUnreadable;
    }
    if (problems.isEmpty() && differences.empty() && failures.isEmpty()) {
        WriteOut((out + name + QStringLiteral(": ok\n")).toUtf8());
        return ExitStatus::Ok;
    }
    // Written as they are worded, a piece at a time: a job database whose
    // CLIs all differ gives a line for every job.
    const auto line = [&](const QString& problem) {
        out += PlainText(QStringLiteral("%1: %2").arg(JobDatabaseDisplayName(path), problem)) + QLatin1Char('\n');
        if (out.size() > 65536) {
            WriteOut(out.toUtf8());
            out.clear();
        }
    };
    for (const QString& p : std::as_const(problems))
        line(p);
    for (const CliDifference& d : differences)
        line(QStringLiteral("The stored %1 has the CLI %2, but its stored tasks give %3.")
                 .arg(d.job(), d.stored ? d.storedText() : QStringLiteral("(none)"),
                      CurrencyToText(d.computed)));
    for (const QString& f : failures)
        line(f);
    if (!tableUnreadable.isEmpty())
        line(tableUnreadable);
    WriteOut(out.toUtf8());
    return ExitStatus::ProblemsFound;
}

namespace {

QString namesText(const QStringList& names, const char* one, const char* several)
{
    return QStringLiteral("%1 %2")
        .arg(QLatin1String(names.size() == 1 ? one : several), names.join(QStringLiteral(", ")));
}

// What a stored query of the newest catalogue takes and gives beyond the
// same query of `layout`: what a query kept as someone changed it lacks.
QString laterNeeds(const QString& name, int layout, bool server)
{
    const EngineMetadata& engine = EngineFor(server ? QStringLiteral("postgresql://") : QString());
    const StoredQueryDefinition* now = FindStoredQuery(engine.newestCatalogue(), name);
    const StoredQueryDefinition* before = FindStoredQuery(engine.catalogue(layout), name);
    if (!now || !before)
        return {};
    QStringList parts;
    QStringList parameters, fields;
    for (const QString& p : now->parameters)
        if (!before->parameters.contains(p, Qt::CaseInsensitive))
            parameters << p;
    for (const QString& f : now->fields)
        if (!before->fields.contains(f, Qt::CaseInsensitive))
            fields << f;
    if (!parameters.isEmpty())
        parts << QStringLiteral("take the %1").arg(namesText(parameters, "parameter", "parameters"));
    if (!fields.isEmpty())
        parts << QStringLiteral("give the %1").arg(namesText(fields, "field", "fields"));
    if (parts.isEmpty())
        return {};
    return QStringLiteral(" At layout %1 it must %2, as the program's own text does.")
        .arg(NewestLayout)
        .arg(parts.join(QStringLiteral(" and ")));
}

}  // namespace

int RunDbUpgrade(const QString& path)
{
    if (refuseMissing(path))
        return ExitStatus::BadInput;
    const QString name = PlainText(JobDatabaseDisplayName(path));
    JobDatabaseUpgrade done;
    try {
        done = UpgradeJobDatabase(path, &CliPasswords());
    } catch (const BrennockError& e) {
        WriteErr(QStringLiteral("%1: nothing was changed. %2").arg(JobDatabaseDisplayName(path), e.description()));
        return ExitStatus::BadInput;
    }
    if (done.changesNothing()) {
        WriteOut(QStringLiteral("%1: up to date: the catalogue holds every stored query of "
                                "this version; nothing was changed\n")
                     .arg(name)
                     .toUtf8());
        return ExitStatus::Ok;
    }
    QString out;
    if (done.stepsUp())
        out += QStringLiteral("%1: brought from layout %2 to layout %3, which adds %4\n")
                   .arg(name)
                   .arg(EffectiveLayout(done.fromLayout))
                   .arg(done.toLayout)
                   .arg(LayoutAdditions(done.fromLayout));
    if (!done.replacedQueries.isEmpty())
        out += QStringLiteral("%1: replaced the stored %2 by the text of layout %3\n")
                   .arg(name, namesText(done.replacedQueries, "query", "queries"))
                   .arg(done.toLayout);
    if (!done.addedQueries.isEmpty())
        out += QStringLiteral("%1: added the stored %2\n")
                   .arg(name, namesText(done.addedQueries, "query", "queries"));
    WriteOut(PlainText(out, true).toUtf8());
    if (done.stepsUp())
        writeEngineNotes(path);
    if (done.keptQueries.isEmpty())
        return ExitStatus::Ok;
    // Someone's own text is theirs to change; the program says what the new
    // layout needs of it.
    for (const QString& kept : done.keptQueries)
        WriteErr(QStringLiteral("%1: the stored query %2 is not the text the program wrote, so it "
                                "was left as it is.%3 The command brennock-cli db check compares "
                                "it with the program's.")
                     .arg(JobDatabaseDisplayName(path), kept,
                          laterNeeds(kept, done.fromLayout, !IsJobDatabaseFile(path))));
    return ExitStatus::ProblemsFound;
}

void NoteNewerLayout(const Connection& db, const QString& name, const QString& what)
{
    if (db.layout() <= NewestLayout)
        return;
    WriteErr(QStringLiteral("warning: %1 has layout %2, newer than this version of the program knows "
                            "(%3): what its later layouts add is not in %4. A version that knows "
                            "layout %2 gives it whole.")
                 .arg(name)
                 .arg(db.layout())
                 .arg(NewestLayout)
                 .arg(what));
}

std::shared_ptr<Connection> OpenForExport(const QString& path)
{
    if (refuseMissing(path))
        return nullptr;
    try {
        return Connection::open(path, Connection::Mode::ReadOnly, &CliPasswords());
    } catch (const BrennockError& e) {
        WriteErr(QStringLiteral("%1: %2").arg(JobDatabaseDisplayName(path), e.description()));
        return nullptr;
    }
}

int RunDbExport(const QString& path, bool json)
{
    const std::shared_ptr<Connection> db = OpenForExport(path);
    if (!db)
        return ExitStatus::BadInput;
    const QString name = JobDatabaseDisplayName(path);
    NoteNewerLayout(*db, name, QStringLiteral("the export"));

    // Each job is written as soon as it is read; one that cannot be read is
    // left out and named, and the others are still exported.
    int status = ExitStatus::Ok;
    JsonArrayWriter array;
    bool any = false;
    const ExportedParts parts = PartsOf(*db);
    const auto onJob = [&](const StoredJob& job) {
        if (const QString why = TasksBeyondLayout(job.tasks, db->layout()); !why.isEmpty()) {
            WriteErr(QStringLiteral("%1: %2 left out: %3").arg(name, JobRecordName(job.id, job.jobTitle), why));
            status = ExitStatus::BadInput;
            return;
        }
        if (json)
            array.add(jobJson(job, db->layout(), parts));
        else
            WriteOut((any ? QByteArray("\n") : QByteArray()) + jobText(job, db->layout(), parts));
        any = true;
    };
    const auto onLeftOut = [&](const LeftOutRecord& r) {
        WriteErr(QStringLiteral("%1: %2 left out: %3").arg(name, r.record, r.why));
        status = ExitStatus::BadInput;
    };
    try {
        JobStore(*db).ForEachJob(onJob, onLeftOut,
                                 parts.notes || parts.revisions ? JobParts::Texts : JobParts::Figures);
    } catch (const BrennockError& e) {
        // What was written stays well-formed; the export is incomplete.
        WriteErr(QStringLiteral("%1: the export stopped: %2").arg(name, e.description()));
        status = ExitStatus::BadInput;
    }
    if (json)
        array.finish();
    else if (!any)
        WriteOut("(no jobs)\n");
    return status;
}

// Both ends must be files. When neither is, the message names the source, since it is tested
// first.
int RunDbBackup(const QString& path, const QString& copy)
{
    if (!IsJobDatabaseFile(path) || !IsJobDatabaseFile(copy)) {
        WriteErr(QStringLiteral("%1: db backup copies job database files; a server's job "
                                "database is backed up with the server's own tools (pg_dump), "
                                "and db copy puts its jobs into a file")
                     .arg(JobDatabaseDisplayName(!IsJobDatabaseFile(path) ? path : copy)));
        return ExitStatus::BadInput;
    }
    if (refuseMissing(path))
        return ExitStatus::BadInput;
    try {
        const long long jobs = BackupJobDatabase(path, copy);
        QString done = QStringLiteral("%1: backup of %2 written").arg(copy, path);
        // A negative count is not shown: 1 gives (1 job), 3 gives (3 jobs), and -1 leaves the
        // message without a number.
        if (jobs >= 0)
            done += jobs == 1 ? QStringLiteral(" (1 job)") : QStringLiteral(" (%1 jobs)").arg(jobs);
        WriteOut(PlainText(done).toUtf8() + '\n');
    } catch (const BrennockError& e) {
        WriteErr(QStringLiteral("%1: %2").arg(copy, e.description()));
        return ExitStatus::BadInput;
    }
    return ExitStatus::Ok;
}

int RunDbCopy(const QString& source, const QString& target)
{
    if (refuseMissing(source))
        return ExitStatus::BadInput;
    const QString from = JobDatabaseDisplayName(source);
    const QString to = JobDatabaseDisplayName(target);
    // The same database twice would copy its jobs into itself; names do not
    // tell (a hard or symbolic link, localhost for 127.0.0.1), what they
    // name does. A file is known by its device and inode before anything
    // opens it: opening one file under two names would give it two logs.
    const QString sameDatabase =
        QStringLiteral("%1: nothing was copied: the source and the target are the same job "
                       "database (%2 and %1 name one and the same). Copy into another job "
                       "database.")
            .arg(to, from);
    if (IsJobDatabaseFile(source) && IsJobDatabaseFile(target) && SameFile(source, target)) {
        WriteErr(sameDatabase);
        return ExitStatus::BadInput;
    }
    std::shared_ptr<Connection> from_db;
    try {
        from_db = Connection::open(source, Connection::Mode::ReadOnly, &CliPasswords());
    } catch (const BrennockError& e) {
        WriteErr(QStringLiteral("%1: %2").arg(from, e.description()));
        return ExitStatus::BadInput;
    }
    // A file that does not exist yet is made for the copy, and goes again
    // when the copy fails.
    bool made = false;
    std::shared_ptr<Connection> to_db;
    try {
        if (IsJobDatabaseFile(target) && !QFileInfo::exists(target)) {
            CreateJobDatabase(target);
            made = true;
        }
        to_db = Connection::open(target, Connection::Mode::ReadWrite, &CliPasswords());
        if (to_db->identity() == from_db->identity()) {
            to_db.reset();
            WriteErr(sameDatabase);
            return ExitStatus::BadInput;
        }
        NoteNewerLayout(*from_db, from, QStringLiteral("the copy"));
        JobStore into(*to_db);
        const CopyCounts counts = JobStore(*from_db).CopyTo(into);
        // What went beside the jobs, where there was any.
        QStringList beside;
        const auto count = [&beside](long n, const char* one, const char* many) {
            if (n > 0)
                beside << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
        };
        count(counts.findings, "job's findings", "jobs' findings");
        count(counts.notes, "task note", "task notes");
        count(counts.photos, "photo", "photos");
        count(counts.revisions, "revision record", "revision records");
        QString done = QStringLiteral("%1: %2 jobs, %3 tasks and %4 links copied from %5%6")
                           .arg(to)
                           .arg(counts.jobs)
                           .arg(counts.tasks)
                           .arg(counts.links)
                           .arg(from)
                           .arg(beside.isEmpty() ? QString() : QStringLiteral(", with ") + beside.join(QStringLiteral(", ")));
        if (counts.skipped > 0)
            done += counts.skipped == 1
                        ? QStringLiteral("; 1 job it holds already was passed over")
                        : QStringLiteral("; %1 jobs it holds already were passed over").arg(counts.skipped);
        WriteOut(PlainText(done).toUtf8() + '\n');
        if (counts.targetKeepsNoIdentities)
            WriteErr(QStringLiteral("%1: note: this job database keeps no identities of its jobs (it is of "
                                    "layout %2), so a second copy into it would store every job again. %3")
                         .arg(to)
                         .arg(to_db->layout())
                         .arg(UpgradeAdvice(*to_db)));
    } catch (const BrennockError& e) {
        to_db.reset();
        if (made)
            QFile::remove(target);
        WriteErr(QStringLiteral("%1: nothing was copied. %2").arg(to, e.description()));
        return ExitStatus::BadInput;
    }
    return ExitStatus::Ok;
}
