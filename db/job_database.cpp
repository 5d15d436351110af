#include "job_database.h"

#include "error.h"
#include "pg_catalogue.h"
#include "pg_connection.h"
#include "server_name.h"
#include "sqlite_connection.h"
#include "stored_jobs.h"
#include "stored_query.h"
#include "task_checks.h"
#include "task_fields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kCreateSource = QStringLiteral("CreateJobDatabase");


// The tables behind the catalogue. Currency columns hold the count of
// ten-thousandths; dates are ISO 8601 text. A text longer than a reader takes
// (%1 bytes) is refused when it is stored, whoever stores it.
const char kSchema[] = R"(
CREATE TABLE Jobs (
    ID INTEGER PRIMARY KEY,
    Department TEXT CHECK (length(CAST(Department AS BLOB)) <= %1),
    JobTitle TEXT CHECK (length(CAST(JobTitle AS BLOB)) <= %1),
    Analyst TEXT CHECK (length(CAST(Analyst AS BLOB)) <= %1),
    JobDescription TEXT CHECK (length(CAST(JobDescription AS BLOB)) <= %1),
    AnalysisDate DATE CHECK (length(CAST(AnalysisDate AS BLOB)) <= %1),
    CLI CURRENCY
);
CREATE TABLE Tasks (
    ID INTEGER PRIMARY KEY,
    Taskname TEXT CHECK (length(CAST(Taskname AS BLOB)) <= %1),
    AngleDest INTEGER,
    AngleOrigin INTEGER,
    AvgWgt REAL,
    Coupling TEXT CHECK (length(CAST(Coupling AS BLOB)) <= %1),
    DestControl INTEGER,
    Duration REAL,
    Freq CURRENCY,
    HorizDest INTEGER,
    HorizOrigin INTEGER,
    LC INTEGER,
    MaxWgt REAL,
    VertDest INTEGER,
    VertOrigin INTEGER
);
CREATE TABLE JobTasks (
    ID INTEGER PRIMARY KEY,
    JobID INTEGER NOT NULL REFERENCES Jobs (ID),
    TaskID INTEGER NOT NULL REFERENCES Tasks (ID)
);
CREATE INDEX JobTasksByJob ON JobTasks (JobID, ID, TaskID);
CREATE INDEX JobsByTitle ON Jobs (JobTitle COLLATE NOCASE, ID);
CREATE INDEX TasksByName ON Tasks (Taskname COLLATE NOCASE, ID);
CREATE TABLE StoredQueries (
    Name TEXT PRIMARY KEY,
    Sql TEXT NOT NULL
);
)";

std::vector<StoredQueryDefinition> makeCatalogue()
{
    const QStringList& kTaskFields = TaskFieldNames();
    const QStringList& kTaskParameters = TaskParameterNames();
    const QString taskColumns = kTaskFields.join(QStringLiteral(", "));
    QStringList taskValues;
    for (const QString& p : kTaskParameters)
        taskValues << QLatin1Char(':') + p;
    return {
        {QStringLiteral("qrySaveJob"),
         QStringLiteral("INSERT INTO Jobs (JobTitle, JobDescription, Analyst, AnalysisDate, "
                        "Department, CLI)\nVALUES (:JobTitle, :JobDescription, :Analyst, "
                        ":AnalysisDate, :Department, :CLI)"),
         {QStringLiteral("JobTitle"), QStringLiteral("JobDescription"), QStringLiteral("Analyst"),
          QStringLiteral("AnalysisDate"), QStringLiteral("Department"), QStringLiteral("CLI")},
         {}},
        {QStringLiteral("qryGetJobID"), QStringLiteral("SELECT last_insert_rowid() AS ID"), {},
         {QStringLiteral("ID")}},
        {QStringLiteral("qrySaveTask"),
         QStringLiteral("INSERT INTO Tasks (%1)\nVALUES (%2)")
             .arg(taskColumns, taskValues.join(QStringLiteral(", "))),
         kTaskParameters, {}},
        {QStringLiteral("qryGetTaskID"), QStringLiteral("SELECT last_insert_rowid() AS ID"), {},
         {QStringLiteral("ID")}},
        {QStringLiteral("qrySaveJobTask"),
         QStringLiteral("INSERT INTO JobTasks (TaskID, JobID) VALUES (:TaskID, :JobID)"),
         {QStringLiteral("TaskID"), QStringLiteral("JobID")}, {}},
        {QStringLiteral("qryGetJobs"),
         QStringLiteral("SELECT JobTitle, CLI, AnalysisDate, ID FROM Jobs\n"
                        "ORDER BY JobTitle COLLATE NOCASE, ID"),
         {},
         {QStringLiteral("JobTitle"), QStringLiteral("CLI"), QStringLiteral("AnalysisDate"),
          QStringLiteral("ID")}},
        {QStringLiteral("qryGetJobTask"),
         QStringLiteral("SELECT TaskID FROM JobTasks WHERE JobID = :JID ORDER BY ID"),
         {QStringLiteral("JID")}, {QStringLiteral("TaskID")}},
        {QStringLiteral("qryGetTasks"),
         QStringLiteral("SELECT %1\nFROM Tasks WHERE ID = :TaskID").arg(taskColumns),
         {QStringLiteral("TaskID")}, kTaskFields},
        {QStringLiteral("qryGetOneJob"),
         QStringLiteral("SELECT Department, JobTitle, Analyst, JobDescription, AnalysisDate\n"
                        "FROM Jobs WHERE ID = :JID"),
         {QStringLiteral("JID")},
         {QStringLiteral("Department"), QStringLiteral("JobTitle"), QStringLiteral("Analyst"),
          QStringLiteral("JobDescription"), QStringLiteral("AnalysisDate")}},
        {QStringLiteral("qryGetAllTasks"),
         QStringLiteral("SELECT ID, %1\nFROM Tasks ORDER BY Taskname COLLATE NOCASE, ID")
             .arg(taskColumns),
         {}, QStringList{QStringLiteral("ID")} + kTaskFields},
        // The All Jobs tree in one result: every job in the order of
        // qryGetJobs, with its tasks in the order of qryGetJobTask. A job
        // without tasks, and a link whose task is gone, give a row with a
        // Null TaskID.
        {QStringLiteral("qryGetJobTree"),
         QStringLiteral("SELECT j.ID, j.JobTitle, j.CLI, j.AnalysisDate, t.ID AS TaskID,\n"
                        "       t.Taskname, t.LC, t.AvgWgt, t.MaxWgt, t.Freq\n"
                        "FROM Jobs AS j\n"
                        "LEFT JOIN JobTasks AS l ON l.JobID = j.ID\n"
                        "LEFT JOIN Tasks AS t ON t.ID = l.TaskID\n"
                        "ORDER BY j.JobTitle COLLATE NOCASE, j.ID, l.ID"),
         {},
         {QStringLiteral("ID"), QStringLiteral("JobTitle"), QStringLiteral("CLI"),
          QStringLiteral("AnalysisDate"), QStringLiteral("TaskID"), QStringLiteral("Taskname"),
          QStringLiteral("LC"), QStringLiteral("AvgWgt"), QStringLiteral("MaxWgt"),
          QStringLiteral("Freq")},
         true},
        // One job, its links, and those of its tasks that no other job uses:
        // three statements that run as one step. The tasks go first, while
        // the links still say whose they are.
        {QStringLiteral("qryDeleteJob"),
         QStringLiteral("DELETE FROM Tasks\n"
                        "WHERE ID IN (SELECT TaskID FROM JobTasks WHERE JobID = :JID)\n"
                        "  AND NOT EXISTS (SELECT 1 FROM JobTasks AS o\n"
                        "                  WHERE o.TaskID = Tasks.ID AND o.JobID <> :JID);\n"
                        "DELETE FROM JobTasks WHERE JobID = :JID;\n"
                        "DELETE FROM Jobs WHERE ID = :JID"),
         {QStringLiteral("JID")}, {}, true},
        // Who made each job and for which department: what the All Jobs
        // view's find box searches beside the titles and task names.
        {QStringLiteral("qryGetJobPeople"), QStringLiteral("SELECT ID, Department, Analyst FROM Jobs"),
         {}, {QStringLiteral("ID"), QStringLiteral("Department"), QStringLiteral("Analyst")}, true},
    };
}

void insertCatalogue(SqliteConnection& connection)
{
    SqliteConnection::TrustedScope trusted(connection);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(connection.handle(),
                                "INSERT INTO StoredQueries (Name, Sql) VALUES (?1, ?2)", -1, &stmt,
                                nullptr);
    for (const StoredQueryDefinition& d : JobDatabaseCatalogue()) {
        if (rc != SQLITE_OK)
            break;
        const QByteArray name = d.name.toUtf8();
        const QByteArray sql = d.sql.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, sql.constData(), int(sql.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            rc = sqlite3_reset(stmt);
    }
    const QString why = QString::fromUtf8(sqlite3_errmsg(connection.handle()));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK)
        throw BrennockError(ErrorNumber::Database, kCreateSource,
                            QStringLiteral("The stored queries could not be written (%1).").arg(why));
}

bool containsName(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// SQL text on one line for a message: blanks and line breaks as one space,
// control characters as U+FFFD, cut short when long.
QString oneLine(const QString& text)
{
    QString line;
    bool blank = false;
    for (QChar ch : text) {
        if (ch.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !line.isEmpty())
            line += QLatin1Char(' ');
        blank = false;
        line += ch.category() == QChar::Other_Control ? QChar(QChar::ReplacementCharacter) : ch;
    }
    constexpr qsizetype longest = 200;
    if (line.size() > longest)
        line = line.left(longest) + QStringLiteral("...");
    return line;
}

// What holds the jobs, as a message names it.
QString holder(const Connection& connection)
{
    return connection.isServer() ? QStringLiteral("job database") : QStringLiteral("file");
}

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
    for (const StoredQueryDefinition& d : CatalogueFor(connection)) {
        const QString stored = connection.storedSql(d.name);
        if (stored.isEmpty() || stored == d.sql)
            continue;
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

void RefuseSavingWithTriggers(Connection& connection, const QString& source)
{
    // The program makes no triggers; one found in the database could change
    // or delete stored jobs the moment a job is added.
    const QStringList triggers = TriggerNames(connection);
    if (!triggers.isEmpty())
        throw BrennockError(ErrorNumber::Database, source,
                            QStringLiteral("The job database holds triggers (%1), which the program "
                                           "never makes; they could change or delete stored jobs, "
                                           "so nothing is saved into this %2. The command "
                                           "brennock-cli db check lists them.")
                                .arg(triggers.join(QStringLiteral(", ")), holder(connection)));
}

int32_t IdOfRecordJustStored(Connection& connection, StoredRecordKind kind, const QString& source)
{
    const bool job = kind == StoredRecordKind::Job;
    const QString query = job ? QStringLiteral("qryGetJobID") : QStringLiteral("qryGetTaskID");
    const std::optional<int64_t> stored = connection.lastInsertRowId();
    RecordSet rs = connection.QueryDefs(query).OpenRecordset();
    if (rs.Eof())
        throw BrennockError(ErrorNumber::Database, source,
                            QStringLiteral("The stored query %1 gave no record, so the ID of the "
                                           "record just stored is not known.")
                                .arg(query));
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
    return id;
}

QStringList JobDatabaseWarnings(Connection& connection)
{
    QStringList lines;
    if (!connection.readOnlyReason().isEmpty())
        lines << connection.readOnlyReason();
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
        for (const Connection::SchemaObject& o : connection.triggersAndViews())
            (o.type == QLatin1String("trigger") ? triggers : views) << o.name;
        if (!triggers.isEmpty()) {
            lines << QStringLiteral("The %2 holds triggers (%1), which the program never makes; "
                                    "they could change or delete stored jobs, so nothing can be "
                                    "saved into this %2.")
                         .arg(quotedList(triggers), holder(connection));
            details = true;
        }
        if (!views.isEmpty()) {
            lines << QStringLiteral("The %2 holds views (%1), which the program never makes.")
                         .arg(quotedList(views), holder(connection));
            details = true;
        }
    } catch (const BrennockError& e) {
        lines << e.description();
    }
    if (details)
        lines << QStringLiteral("The command brennock-cli db check \"%1\" gives the details.").arg(connection.path());
    return lines;
}

const std::vector<StoredQueryDefinition>& JobDatabaseCatalogue()
{
    static const std::vector<StoredQueryDefinition> catalogue = makeCatalogue();
    return catalogue;
}

const std::vector<StoredQueryDefinition>& CatalogueFor(const Connection& connection)
{
    return connection.isServer() ? ServerJobDatabaseCatalogue() : JobDatabaseCatalogue();
}

void CreateJobDatabase(const QString& path, PasswordSource* passwords)
{
    if (IsServerName(path)) {
        CreateServerJobDatabase(path, passwords);
        return;
    }
    const QString failed = QStringLiteral("The job database \"%1\" could not be created. ").arg(path);
    QFile file(path);
    // NewOnly creates the file or fails if it exists, in one step: an existing
    // file is never taken over.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFile::exists(path))
            throw BrennockError(ErrorNumber::Database, kCreateSource,
                                failed + QStringLiteral("A file of that name exists already."));
        throw BrennockError(ErrorNumber::Database, kCreateSource, failed + file.errorString());
    }
    file.close();
    try {
        std::shared_ptr<SqliteConnection> connection =
            SqliteConnection::open(path, Connection::Mode::NewFile);
        // A write-ahead log, set once here and kept by the file: a save then
        // costs one sync of the log instead of syncing a journal and the file
        // several times, and reading goes on while another program writes.
        // Nothing changes the journal mode of a file later on.
        connection->execTrusted(QStringLiteral("PRAGMA journal_mode = WAL"));
        connection->execTrusted(QStringLiteral("BEGIN IMMEDIATE"));
        connection->execTrusted(QString::fromLatin1(kSchema).arg(Connection::MaxValueBytes));
        insertCatalogue(*connection);
        connection->execTrusted(QStringLiteral("PRAGMA application_id = %1; "
                                               "PRAGMA user_version = %2; COMMIT;")
                                    .arg(JobDatabaseApplicationId)
                                    .arg(JobDatabaseVersion));
    } catch (const BrennockError& e) {
        QFile::remove(path);
        throw BrennockError(ErrorNumber::Database, kCreateSource, failed + e.description());
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

long long BackupJobDatabase(const QString& path, const QString& copy)
{
    const QString failed = QStringLiteral("No backup was made. ");
    std::shared_ptr<SqliteConnection> source;
    try {
        source = SqliteConnection::open(path, Connection::Mode::ReadOnly);
    } catch (const BrennockError& e) {
        throw BrennockError(e.number(), QStringLiteral("BackupJobDatabase"), failed + e.description());
    }
    QFile file(copy);
    // NewOnly creates the file or fails if it exists, in one step: an
    // existing file is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QFileInfo target(copy);
        const QString folder = target.absolutePath();
        QString why;
        if (target.isDir())
            why = QStringLiteral("%1 is a folder. Name the file of the copy in it, such as %2.")
                      .arg(copy, QDir(copy).filePath(QFileInfo(path).completeBaseName()
                                                     + QStringLiteral("-copy.bjd")));
        else if (target.exists() || target.isSymLink())
            why = QStringLiteral("The file %1 exists already; a backup never overwrites a file. "
                                 "Choose another name.")
                      .arg(copy);
        else if (!QFileInfo(folder).isDir())
            why = QStringLiteral("The folder %1 does not exist.").arg(folder);
        else if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) != 0)
            why = QStringLiteral("You may not make files in the folder %1; choose another folder.")
                      .arg(folder);
        else
            why = QStringLiteral("The file %1 cannot be created: %2").arg(copy, file.errorString());
        throw BrennockError(ErrorNumber::Database, QStringLiteral("BackupJobDatabase"), failed + why);
    }
    file.close();
    try {
        source->backupTo(copy);
        source.reset();
        // The copy must be a sound job database in its own right.
        std::shared_ptr<SqliteConnection> made =
            SqliteConnection::open(copy, Connection::Mode::ReadOnly);
        const QStringList check = made->execTrusted(QStringLiteral("PRAGMA quick_check(1)"));
        if (check != QStringList{QStringLiteral("ok")})
            throw BrennockError(ErrorNumber::Database, QStringLiteral("BackupJobDatabase"),
                                QStringLiteral("The copy does not read back soundly: %1")
                                    .arg(check.value(0)));
        try {
            return made->execTrusted(QStringLiteral("SELECT count(*) FROM Jobs")).value(0).toLongLong();
        } catch (const BrennockError&) {
            return -1;  // sound, but without the job table of the program
        }
    } catch (const BrennockError& e) {
        QFile::remove(copy);
        throw BrennockError(e.number(), QStringLiteral("BackupJobDatabase"), failed + e.description());
    } catch (...) {
        QFile::remove(copy);
        throw;
    }
}

QStringList CheckJobDatabase(const QString& path, PasswordSource* passwords)
{
    QStringList problems;
    std::shared_ptr<Connection> connection;
    try {
        connection = Connection::open(path, Connection::Mode::ReadOnly, passwords);
    } catch (const BrennockError& e) {
        return {e.description()};
    }
    const bool server = connection->isServer();
    const QString currencyType = server ? QStringLiteral("of the domain currency")
                                        : QStringLiteral("declared CURRENCY");
    const QString dateType = server ? QStringLiteral("of the type timestamp")
                                    : QStringLiteral("declared DATE");

    // The layout of a newer version may differ from what is checked here.
    if (!connection->readOnlyReason().isEmpty())
        problems << connection->readOnlyReason();

    for (const StoredQueryDefinition& d : CatalogueFor(*connection)) {
        try {
            if (d.optional && !connection->hasQuery(d.name))
                continue;
            QueryDef query = connection->QueryDefs(d.name);
            const QStringList parameters = query.Parameters();
            const QStringList fields = query.Fields();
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
            const bool action = d.fields.isEmpty();
            if (!action && query.changesDatabase())
                problems << QStringLiteral("The stored query %1 changes the database, but it is "
                                           "only meant to read it.")
                                .arg(d.name);
            for (const char* name : {"CLI", "Freq"}) {
                const QString f = QString::fromLatin1(name);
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
        ForEachStoredJob(*connection, [](const StoredJob&) {}, damaged);
    } catch (const BrennockError& e) {
        problems << QStringLiteral("The stored jobs cannot all be read: %1").arg(e.description());
    }
    // A stored task that reads but that the calculation takes otherwise than
    // it was meant: a coupling in another spelling counts as a perfect grip,
    // and an average above the maximum weight cannot be.
    const auto questionable = [&problems](int32_t id, const CTask& task) {
        const QString name = QStringLiteral("%1 \"%2\"").arg(TaskRecordName(id), task.Name());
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
        ForEachStoredTask(*connection, questionable, damaged);
    } catch (const BrennockError& e) {
        problems << QStringLiteral("The stored tasks cannot all be read: %1").arg(e.description());
    }

    if (server) {
        problems << ServerJobDatabaseProblems(static_cast<PgConnection&>(*connection));
        return problems;
    }
    auto& file = static_cast<SqliteConnection&>(*connection);
    try {
        const QStringList integrity =
            file.execTrusted(QStringLiteral("PRAGMA integrity_check(20)"));
        if (integrity != QStringList{QStringLiteral("ok")})
            for (const QString& line : integrity)
                problems << QStringLiteral("The file is damaged: %1").arg(line);
        const QStringList links = file.execTrusted(
            QStringLiteral("SELECT count(*) FROM pragma_foreign_key_check"));
        if (!links.isEmpty() && links.first() != QLatin1String("0"))
            problems << QStringLiteral("%1 stored records refer to a job or task that is not "
                                       "stored.")
                            .arg(links.first());
    } catch (const BrennockError& e) {
        problems << e.description();
    }
    return problems;
}
