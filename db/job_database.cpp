/*
 * Creates, backs up and checks job databases through whichever engine holds them, and guards the
 * saving of jobs into them. The functions answer in two ways: the checks gather their findings as
 * lines of text and turn most failures into further lines, while the guards throw BrennockError so
 * that the caller's save stops. Both the full check and the short warnings compare the stored
 * queries with the catalogue for the connection's engine and layout, and look for triggers and
 * views. A save refuses triggers before it writes, and asks for the ID of a record straight after
 * storing it, before anything else is inserted. Nothing is kept here between calls: what is known
 * about a database comes from its connection.
 */
#include "job_database.h"

#include "engine_metadata.h"
#include "error.h"
#include "job_store.h"
#include "job_revisions.h"
#include "stored_query.h"
#include "task_checks.h"

#include <algorithm>

namespace {

// Letter case is ignored, as in FindStoredQuery, so a stored query that gives "cli" where the
// catalogue says "CLI" is no problem.
bool containsName(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// SQL text on one line for a message: blanks and line breaks as one space,
// control characters as U+FFFD, cut short when long.
QString oneLine(const QString& text)
{
    QString line;
    // A blank is only remembered here and written when the next visible character comes, so a run
    // of blanks becomes one space and those at either end vanish: "  SELECT\n  ID " becomes
    // "SELECT ID".
    bool blank = false;
    for (QChar ch : text) {
        if (ch.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !line.isEmpty())
            line += QLatin1Char(' ');
        blank = false;
        // Tabs and line breaks count as spaces and were dealt with above; what is replaced here
        // are the other control characters, such as a bell or a null character.
        line += ch.category() == QChar::Other_Control ? QChar(QChar::ReplacementCharacter) : ch;
    }
    constexpr qsizetype longest = 200;
    // The dots come on top of the limit, so a shortened text has 203 characters.
    if (line.size() > longest)
        line = line.left(longest) + QStringLiteral("...");
    return line;
}

// What holds the jobs, as a message names it.
QString holder(const Connection& connection)
{
    return connection.engine().holderWord();
}

// Each name goes through oneLine first, so a name with line breaks in it cannot break up the
// message.
QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted << QStringLiteral("\"%1\"").arg(oneLine(n));
    return quoted.join(QStringLiteral(", "));
}

}  // namespace

QStringList CatalogueDifferences(Connection& connection, bool withSql)
{
    QStringList lines;
    // The texts are fetched once for the whole comparison, not once for each query.
    const Connection::CatalogueTexts catalogue = connection.catalogueTexts();
    for (const StoredQueryDefinition& d : CatalogueFor(connection)) {
        const QString stored = catalogue.storedSql(d.name);
        // The comparison is exact: a change of letter case or a single blank in the SQL is a
        // difference too. An empty text stands for nothing to compare and is passed over, which
        // keeps missing queries out of this list.
        if (stored.isEmpty() || stored == d.sql)
            continue;
        // The three texts go into one call of arg, which fills all the places in a single pass.
        // With chained calls, a "%2" inside the stored SQL, say in a LIKE pattern, would be taken
        // for a place to fill.
        if (withSql)
            lines << QStringLiteral("The stored query %1 is not the program's own: it holds \"%2\" "
                                    "where the program writes \"%3\".")
                         .arg(d.name, oneLine(stored), oneLine(d.sql));
        else
            lines << d.name;
    }
    return lines;
}

QStringList TriggerNames(Connection& connection)
{
    QStringList names;
    for (const Connection::SchemaObject& o : connection.triggersAndViews())
        if (o.type == QLatin1String("trigger"))
            names << QStringLiteral("%1 on the table %2").arg(o.name, o.table);
    return names;
}

// The consequence follows a semicolon and ends the message, so callers pass it in lower case and
// with its own full stop.
QString TriggersFoundText(const QString& holder, const QString& triggers, const QString& consequence)
{
    return QStringLiteral("%1 holds triggers (%2), which the program never makes; %3")
        .arg(holder, triggers, consequence);
}

// Returns quietly when there are no triggers. Views do not stop a write; they are merely reported
// by the checks.
void RefuseWritingWithTriggers(Connection& connection, const QString& source,
                               const QString& consequence)
{
    const QStringList triggers = TriggerNames(connection);
    if (!triggers.isEmpty())
        throw BrennockError(ErrorNumber::Database, source,
                            TriggersFoundText(QStringLiteral("The job database"),
                                              triggers.join(QStringLiteral(", ")), consequence));
}

// The engine's own way is a matter of round trips; what is refused, and in
// which words, is the same for every engine.
void Connection::refuseTriggersWithFirstRequest(const QString& source, const QString& consequence)
{
    // Looks for the triggers at once, so this way gives the same result as TriggerCheck::Now.
    RefuseWritingWithTriggers(*this, source, consequence);
}

void RefuseSavingWithTriggers(Connection& connection, const QString& source, TriggerCheck when)
{
    // The program makes no triggers; one found in the database could change
    // or delete stored jobs the moment a job is added.
    const QString consequence = QStringLiteral("they could change or delete stored jobs, so nothing "
                                               "is saved into this %1. The command brennock-cli db "
                                               "check lists them.")
                                    .arg(holder(connection));
    // Both ways get the same consequence, so the user reads the same refusal whichever one finds
    // the trigger.
    if (when == TriggerCheck::WithFirstRequest)
        connection.refuseTriggersWithFirstRequest(source, consequence);
    else
        RefuseWritingWithTriggers(connection, source, consequence);
}

int32_t IdOfRecordJustStored(Connection& connection, StoredRecordKind kind, const QString& source)
{
    const bool job = kind == StoredRecordKind::Job;
    const QString query = job ? QStringLiteral("qryGetJobID") : QStringLiteral("qryGetTaskID");
    // Taken before the ID query runs, so that it stands for the record the caller stored, whatever
    // that query does. It is empty where the engine does not know the ID.
    const std::optional<int64_t> stored = connection.lastInsertRowId();
    RecordSet rs = connection.QueryDefs(query).OpenRecordset();
    // Without this test the field would be read from a record set that has no record.
    if (rs.Eof())
        throw BrennockError(ErrorNumber::Database, source,
                            QStringLiteral("The stored query %1 gave no record, so the ID of the "
                                           "record just stored is not known.")
                                .arg(query));
    // The comparison below widens this ID to 64 bits, so a row ID of 4294967337 is not mistaken
    // for 41, its lower 32 bits.
    const int32_t id = rs.asInt32(QStringLiteral("ID"));
    // An ID query that gives another record would link the job's tasks to
    // records that are not theirs.
    if (stored && id != *stored)
        throw BrennockError(ErrorNumber::Database, source,
                            job ? QStringLiteral("The stored query qryGetJobID gave the ID %1, but "
                                                 "the job was stored under the ID %2; its tasks "
                                                 "would be linked to the wrong job.")
                                      .arg(id)
                                      .arg(*stored)
                                : QStringLiteral("The stored query qryGetTaskID gave the ID %1, but "
                                                 "the task was stored under the ID %2; the job "
                                                 "would be linked to the wrong task.")
                                      .arg(id)
                                      .arg(*stored));
    // Reached when both IDs agree, or when the engine gave none to compare; in that case the
    // query's answer is taken as it is.
    return id;
}

// Meant for opening a file, so it stays short: queries are named without their SQL, and a
// BrennockError from the lookups becomes one more line instead of keeping the file from being
// opened.
QStringList JobDatabaseWarnings(Connection& connection)
{
    QStringList lines;
    if (!connection.readOnlyReason().isEmpty())
        lines << connection.readOnlyReason();
    // Set by the findings that db check describes at greater length. A reason for being read-only,
    // or a failed lookup, does not by itself add the pointer to that command.
    bool details = false;
    try {
        const QStringList differing = CatalogueDifferences(connection, false);
        if (!differing.isEmpty()) {
            lines << QStringLiteral("Stored queries of this %2 are not the program's own: %1. "
                                    "What they read or store may not be what the program "
                                    "expects.")
                         .arg(differing.join(QStringLiteral(", ")), holder(connection));
            details = true;
        }
        QStringList triggers, views;
        // Whatever is not a trigger is counted as a view here, as in CheckJobDatabase.
        for (const Connection::SchemaObject& o : connection.triggersAndViews())
            (o.type == QLatin1String("trigger") ? triggers : views) << o.name;
        if (!triggers.isEmpty()) {
            lines << TriggersFoundText(QStringLiteral("The %1").arg(holder(connection)),
                                       quotedList(triggers),
                                       QStringLiteral("they could change or delete stored jobs, so "
                                                      "nothing can be saved into this %1.")
                                           .arg(holder(connection)));
            details = true;
        }
        if (!views.isEmpty()) {
            lines << QStringLiteral("The %2 holds views (%1), which the program never makes.")
                         .arg(quotedList(views), holder(connection));
            details = true;
        }
    } catch (const BrennockError& e) {
        // The lines gathered before the failure are kept, and so is the pointer to db check if one
        // of them called for it.
        lines << e.description();
    }
    if (details)
        lines << QStringLiteral("The command brennock-cli db check \"%1\" gives the details.").arg(connection.path());
    return lines;
}


const std::vector<StoredQueryDefinition>& CatalogueFor(const Connection& connection)
{
    return connection.engine().catalogue(connection.layout());
}

// The result points into the catalogue passed in, so that vector must outlive it and stay
// unchanged while it is used; do not pass a temporary.
const StoredQueryDefinition* FindStoredQuery(const std::vector<StoredQueryDefinition>& catalogue,
                                             const QString& name)
{
    for (const StoredQueryDefinition& d : catalogue)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

void CreateJobDatabase(const QString& path, PasswordSource* passwords, int layout)
{
    // There is no connection yet, so the engine is chosen by the path. A layout out of range is
    // moved to the nearest one instead of being refused: 0 becomes 1, and one above NewestLayout
    // becomes NewestLayout.
    EngineFor(path).create(path, passwords, std::clamp(layout, 1, NewestLayout));
}

long long BackupJobDatabase(const QString& path, const QString& copy)
{
    // The engine is chosen by the database being copied; the name of the copy has no say in it.
    return EngineFor(path).backup(path, copy);
}

QStringList CheckJobDatabase(const QString& path, PasswordSource* passwords)
{
    std::shared_ptr<Connection> connection;
    try {
        connection = Connection::open(path, Connection::Mode::ReadOnly, passwords);
    } catch (const BrennockError& e) {
        // Without a connection no other check can run, so the reason it did not open is the whole
        // answer.
        return {e.description()};
    }
    // The empty function means that nobody wants the jobs handed on; the walk below tests for
    // that.
    return CheckJobDatabase(*connection, {});
}

// Runs in stages: the catalogue, triggers and views, the jobs, the tasks, and last the revisions
// and the engine's own checks. The stages up to the tasks each catch BrennockError and list it, so
// one that fails does not hide what the later ones find.
QStringList CheckJobDatabase(Connection& opened, const std::function<void(const StoredJob&)>& onJob)
{
    QStringList problems;
    Connection* const connection = &opened;
    // These words serve the messages alone; the tests below go by FieldKind, whatever an engine
    // calls its column types.
    const QString currencyType = connection->engine().currencyColumnWords();
    const QString dateType = connection->engine().dateColumnWords();

    // The layout of a newer version may differ from what is checked here.
    if (!connection->readOnlyReason().isEmpty())
        problems << connection->readOnlyReason();

    // Declared outside the try so that the queries are still checked one by one when the texts
    // cannot be read. The loop consults it for optional queries only.
    Connection::CatalogueTexts catalogue;
    try {
        catalogue = connection->catalogueTexts();
    } catch (const BrennockError& e) {
        problems << e.description();
    }
    for (const StoredQueryDefinition& d : CatalogueFor(*connection)) {
        // The try sits inside the loop, so a query that fails ends its own checks and the next one
        // is still examined.
        try {
            // An optional query that is absent is no problem. A required one is not tested here
            // but goes on to be opened, and the error from that is what gets listed.
            if (d.optional && !catalogue.hasQuery(d.name))
                continue;
            QueryDef query = connection->QueryDefs(d.name);
            const QStringList parameters = query.Parameters();
            const QStringList fields = query.Fields();
            // Parameters and fields are compared in both directions. If the program expects A and
            // B and the stored query takes A and C, two lines result: it lacks B, and it has a C
            // that is given no value.
            for (const QString& p : d.parameters)
                if (!containsName(parameters, p))
                    problems << QStringLiteral("The stored query %1 lacks the parameter %2.")
                                    .arg(d.name, p);
            for (const QString& p : parameters)
                if (!containsName(d.parameters, p))
                    problems << QStringLiteral("The stored query %1 has a parameter %2 that the "
                                               "program never gives a value.")
                                    .arg(d.name, p);
            for (const QString& f : d.fields)
                if (!containsName(fields, f))
                    problems << QStringLiteral("The stored query %1 does not give the field %2.")
                                    .arg(d.name, f);
            for (const QString& f : fields)
                if (!containsName(d.fields, f))
                    problems << QStringLiteral("The stored query %1 gives a field %2 that it "
                                               "should not.")
                                    .arg(d.name, f);
            // A query without fields is there to act on the database, and one marked as writing
            // stores records and gives their ID; both may change it. The test is for the remaining
            // ones, which should only read.
            const bool action = d.fields.isEmpty();
            if (!action && !d.writes && query.changesDatabase())
                problems << QStringLiteral("The stored query %1 changes the database, but it is "
                                           "only meant to read it.")
                                .arg(d.name);
            for (const char* name : {"CLI", "Freq"}) {
                const QString f = QString::fromLatin1(name);
                // A field that is missing was reported above, so its kind is tested only when the
                // query is meant to give it and does. This avoids a second line for the same
                // cause.
                if (containsName(d.fields, f) && containsName(fields, f)
                    && query.fieldKind(f) != FieldKind::Currency)
                    problems << QStringLiteral("The field %1 of the stored query %2 does not "
                                               "come from a column %3.")
                                    .arg(f, d.name, currencyType);
            }
            const QString date = QStringLiteral("AnalysisDate");
            if (containsName(d.fields, date) && containsName(fields, date)
                && query.fieldKind(date) != FieldKind::Date)
                problems << QStringLiteral("The field %1 of the stored query %2 does not come "
                                           "from a column %3.")
                                .arg(date, d.name, dateType);
        } catch (const BrennockError& e) {
            problems << e.description();
        }
    }

    try {
        // Both SQL texts are shown here, unlike in JobDatabaseWarnings, since this is where the
        // user is sent for the details.
        problems << CatalogueDifferences(*connection, true);
        for (const Connection::SchemaObject& o : connection->triggersAndViews()) {
            if (o.type == QLatin1String("trigger"))
                problems << QStringLiteral("The %3 holds a trigger \"%1\" on the table %2, which "
                                           "the program never makes; it could change or delete "
                                           "stored jobs when a job is saved, so saving into this "
                                           "%3 is refused.")
                                .arg(oneLine(o.name), oneLine(o.table), holder(*connection));
            else
                problems << QStringLiteral("The %2 holds a view \"%1\", which the program never "
                                           "makes; a stored query that reads it may not show "
                                           "what is stored.")
                                .arg(oneLine(o.name), holder(*connection));
        }
    } catch (const BrennockError& e) {
        problems << e.description();
    }

    // Every stored job and task is read as the window and the export read
    // them; each one that cannot be read is listed.
    const auto damaged = [&problems](const LeftOutRecord& r) {
        problems << QStringLiteral("The stored %1 cannot be read: %2").arg(r.record, r.why);
    };
    try {
        // Everything beside the jobs too: a photo with a part missing is
        // a damaged record of its job.
        JobStore(*connection).ForEachJob(
            [&onJob](const StoredJob& job) {
                // The overload that takes a path passes an empty function. Calling that would
                // throw std::bad_function_call, which the handler below does not catch.
                if (onJob)
                    onJob(job);
            },
            damaged, JobParts::Everything);
    } catch (const BrennockError& e) {
        // This is for a walk that broke off, as opposed to a single record handed to damaged.
        problems << QStringLiteral("The stored jobs cannot all be read: %1").arg(e.description());
    }
    // A stored task that reads but that the calculation takes otherwise than
    // it was meant: a coupling in another spelling counts as a perfect grip,
    // and an average above the maximum weight cannot be.
    const auto questionable = [&problems](int32_t id, const CTask& task) {
        const QString name = QStringLiteral("%1 \"%2\"").arg(TaskRecordName(id), task.Name());
        // The two tests are independent, so one task can give two lines.
        if (!IsCouplingWord(task.Coupling()))
            problems << QStringLiteral("The stored %1 has the coupling \"%2\", which is not exactly "
                                       "Good, Fair or Poor: it is computed with a multiplier of 1. "
                                       "Choose its coupling in the window and save the job again.")
                            .arg(name, task.Coupling());
        const QString heavier = AverageAboveMaximum(task);
        if (!heavier.isEmpty())
            problems << QStringLiteral("The stored %1 cannot be right: %2.").arg(name, heavier);
    };
    try {
        // The tasks get a walk of their own because a stored task need not belong to a job.
        JobStore(*connection).ForEachTask(questionable, damaged);
    } catch (const BrennockError& e) {
        problems << QStringLiteral("The stored tasks cannot all be read: %1").arg(e.description());
    }

    problems << RevisionProblems(*connection);
    // What can be checked only by knowing the engine is left to the engine itself. An empty list
    // after this means that no stage found anything.
    problems << connection->engine().problems(*connection);
    return problems;
}
