// The job database as a file: its schema, catalogue, checks, backup and
// upgrade.

#include "sqlite_engine.h"

#include "error.h"
#include "job_listing_queries.h"
#include "sqlite_connection.h"
#include "job_notes.h"
#include "layout_steps.h"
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

// The text of the job j in the index of its words (JobWords).
#define JOB_WORDS                                                                                  \
    "coalesce(j.JobTitle, '') || char(10) || coalesce(j.Department, '') || char(10) || "         \
    "coalesce(j.Analyst, '') || coalesce((SELECT group_concat(char(10) || coalesce(t.Taskname, "  \
    "''), '') FROM JobTasks AS l JOIN Tasks AS t ON t.ID = l.TaskID WHERE l.JobID = j.ID), '')"

// What each step of the layout (layout_steps.h) adds to the tables above,
// which are those of the first layout.
struct StepSql {
    int layout;
    const char* sql;
};
const StepSql kLayoutSteps[] = {
    // The unit of a task's hand locations; every task stored before is in
    // inches. Nothing else is ever stored in it.
    {2, "ALTER TABLE Tasks ADD COLUMN LengthUnit TEXT NOT NULL DEFAULT 'in'\n"
        "    CHECK (LengthUnit IN ('in', 'cm'))"},
    // A job's findings, a task's note and photos, each beside the record it
    // belongs to. A photo is stored in parts (job_notes.h), each a value
    // within the bound every value has; its place among the task's six,
    // its part and its kind are what a reader may rely on.
    {3, "CREATE TABLE JobFindings (\n"
        "    JobID INTEGER PRIMARY KEY REFERENCES Jobs (ID),\n"
        "    Findings TEXT NOT NULL CHECK (length(CAST(Findings AS BLOB)) <= 1000000)\n"
        ");\n"
        "CREATE TABLE TaskNotes (\n"
        "    TaskID INTEGER PRIMARY KEY REFERENCES Tasks (ID),\n"
        "    Note TEXT NOT NULL CHECK (length(CAST(Note AS BLOB)) <= 1000000)\n"
        ");\n"
        "CREATE TABLE TaskPhotos (\n"
        "    ID INTEGER PRIMARY KEY,\n"
        "    TaskID INTEGER NOT NULL REFERENCES Tasks (ID),\n"
        "    Position INTEGER NOT NULL CHECK (Position BETWEEN 1 AND 6),\n"
        "    Part INTEGER NOT NULL CHECK (Part BETWEEN 1 AND 100),\n"
        "    Format TEXT NOT NULL CHECK (Format IN ('jpeg', 'png')),\n"
        "    Photo BLOB NOT NULL CHECK (typeof(Photo) = 'blob' AND length(Photo) BETWEEN 1 AND 480000),\n"
        "    UNIQUE (TaskID, Position, Part)\n"
        ")"},
    // Each job saved from now on has a revision record: the job it revises
    // (at most one later job revises a job), when and by whom it was saved.
    {4, "CREATE TABLE JobRevisions (\n"
        "    JobID INTEGER PRIMARY KEY REFERENCES Jobs (ID),\n"
        "    PreviousJobID INTEGER UNIQUE REFERENCES Jobs (ID) CHECK (PreviousJobID <> JobID),\n"
        "    SavedAt DATE NOT NULL CHECK (length(CAST(SavedAt AS BLOB)) <= 40),\n"
        "    SavedBy TEXT NOT NULL CHECK (length(CAST(SavedBy AS BLOB)) <= 1000000)\n"
        ")"},
    // Each job's identity, given when it is first saved; a job stored before
    // has none (JobIdentity makes it one from the job itself). No two jobs
    // have the same.
    // With it, the words of each job for the find box: an FTS5 table of
    // trigrams, a row for each job (its rowid the job's ID), whose text is
    // the job's title, department and analyst and its tasks' names, a line
    // each, so that what is sought never runs from one into the next. The
    // program keeps it as it saves and deletes (jobsStored, jobGoing): a
    // trigger could not, as a file's triggers may not use a virtual table.
    {5, "ALTER TABLE Jobs ADD COLUMN JobUUID TEXT CHECK (JobUUID IS NULL OR length(JobUUID) = 36);\n"
        "CREATE UNIQUE INDEX JobsByIdentity ON Jobs (JobUUID);\n"
        "CREATE VIRTUAL TABLE JobWords USING fts5(Words, tokenize = 'trigram');\n"
        "INSERT INTO JobWords (rowid, Words) SELECT j.ID, " JOB_WORDS " FROM Jobs AS j"},
};
static_assert(Connection::MaxValueBytes == 1000000 && PhotoPartBytes == 480000 && CTask::MaxPhotos == 6,
              "the bounds written into the steps above");


// One job, its links, and those of its tasks that no other job uses:
// statements that run as one step. The tasks go first, while the links
// still say whose they are; what a layout keeps beside them goes before
// what it belongs to.
QString deleteJob(int layout)
{
    const QString tasksOfTheJobAlone =
        QStringLiteral("WHERE %1 IN (SELECT TaskID FROM JobTasks WHERE JobID = :JID)\n"
                       "  AND NOT EXISTS (SELECT 1 FROM JobTasks AS o\n"
                       "                  WHERE o.TaskID = %2 AND o.JobID <> :JID);\n");
    QString sql;
    if (layout >= NotesLayout)
        sql += QStringLiteral("DELETE FROM TaskPhotos\n") + tasksOfTheJobAlone.arg(QStringLiteral("TaskID"), QStringLiteral("TaskPhotos.TaskID"))
               + QStringLiteral("DELETE FROM TaskNotes\n") + tasksOfTheJobAlone.arg(QStringLiteral("TaskID"), QStringLiteral("TaskNotes.TaskID"));
    sql += QStringLiteral("DELETE FROM Tasks\n") + tasksOfTheJobAlone.arg(QStringLiteral("ID"), QStringLiteral("Tasks.ID"));
    sql += QStringLiteral("DELETE FROM JobTasks WHERE JobID = :JID;\n");
    if (layout >= NotesLayout)
        sql += QStringLiteral("DELETE FROM JobFindings WHERE JobID = :JID;\n");
    if (layout >= RevisionsLayout)
        sql += QStringLiteral("DELETE FROM JobRevisions WHERE JobID = :JID;\n");
    sql += QStringLiteral("DELETE FROM Jobs WHERE ID = :JID");
    return sql;
}

// The catalogue of a layout. A query's text changes only with a step that
// needs it to: the texts of every layout stay as the program wrote them.
std::vector<StoredQueryDefinition> makeCatalogue(int layout)
{
    const QStringList& kTaskFields = TaskFieldNames(layout);
    const QStringList& kTaskParameters = TaskParameterNames(layout);
    const QString taskColumns = kTaskFields.join(QStringLiteral(", "));
    QStringList taskValues;
    for (const QString& p : kTaskParameters)
        taskValues << QLatin1Char(':') + p;
    // From JobIdentityLayout on a job is stored with its identity.
    const bool identity = layout >= JobIdentityLayout;
    const QStringList identityField = identity ? QStringList{QStringLiteral("JobUUID")} : QStringList();
    std::vector<StoredQueryDefinition> catalogue = {
        {QStringLiteral("qrySaveJob"),
         QStringLiteral("INSERT INTO Jobs (JobTitle, JobDescription, Analyst, AnalysisDate, "
                        "Department, CLI%1)\nVALUES (:JobTitle, :JobDescription, :Analyst, "
                        ":AnalysisDate, :Department, :CLI%2)")
             .arg(identity ? QStringLiteral(", JobUUID") : QString(),
                  identity ? QStringLiteral(", :JobUUID") : QString()),
         QStringList{QStringLiteral("JobTitle"), QStringLiteral("JobDescription"), QStringLiteral("Analyst"),
                     QStringLiteral("AnalysisDate"), QStringLiteral("Department"), QStringLiteral("CLI")}
             + identityField,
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
         QStringLiteral("SELECT Department, JobTitle, Analyst, JobDescription, AnalysisDate%1\n"
                        "FROM Jobs WHERE ID = :JID")
             .arg(identity ? QStringLiteral(", JobUUID") : QString()),
         {QStringLiteral("JID")},
         QStringList{QStringLiteral("Department"), QStringLiteral("JobTitle"), QStringLiteral("Analyst"),
                     QStringLiteral("JobDescription"), QStringLiteral("AnalysisDate")}
             + identityField},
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
        {QStringLiteral("qryDeleteJob"), deleteJob(layout), {QStringLiteral("JID")}, {}, true},
        // Who made each job and for which department: what the All Jobs
        // view's find box searches beside the titles and task names.
        {QStringLiteral("qryGetJobPeople"), QStringLiteral("SELECT ID, Department, Analyst FROM Jobs"),
         {}, {QStringLiteral("ID"), QStringLiteral("Department"), QStringLiteral("Analyst")}, true},
    };
    const QString jid = QStringLiteral("JID");
    const QString taskId = QStringLiteral("TaskID");
    const QString jobId = QStringLiteral("JobID");
    if (layout >= NotesLayout) {
        const QStringList photoFields = {QStringLiteral("Position"), QStringLiteral("Part"),
                                         QStringLiteral("Format"), QStringLiteral("Photo")};
        catalogue.insert(catalogue.end(), {
            {QStringLiteral("qrySaveJobFindings"),
             QStringLiteral("INSERT INTO JobFindings (JobID, Findings) VALUES (:JobID, :Findings)"),
             {jobId, QStringLiteral("Findings")}, {}},
            {QStringLiteral("qryGetJobFindings"), QStringLiteral("SELECT Findings FROM JobFindings WHERE JobID = :JID"),
             {jid}, {QStringLiteral("Findings")}},
            {QStringLiteral("qrySaveTaskNote"),
             QStringLiteral("INSERT INTO TaskNotes (TaskID, Note) VALUES (:TaskID, :Note)"),
             {taskId, QStringLiteral("Note")}, {}},
            {QStringLiteral("qryGetTaskNote"), QStringLiteral("SELECT Note FROM TaskNotes WHERE TaskID = :TaskID"),
             {taskId}, {QStringLiteral("Note")}},
            // The notes of a job's tasks, in the order of its links.
            {QStringLiteral("qryGetJobTaskNotes"),
             QStringLiteral("SELECT n.TaskID, n.Note\n"
                            "FROM JobTasks AS l JOIN TaskNotes AS n ON n.TaskID = l.TaskID\n"
                            "WHERE l.JobID = :JID ORDER BY l.ID"),
             {jid}, {taskId, QStringLiteral("Note")}},
            {QStringLiteral("qrySaveTaskPhoto"),
             QStringLiteral("INSERT INTO TaskPhotos (TaskID, Position, Part, Format, Photo)\n"
                            "VALUES (:TaskID, :Position, :Part, :Format, :Photo)"),
             QStringList{taskId} + photoFields, {}},
            {QStringLiteral("qryGetTaskPhotos"),
             QStringLiteral("SELECT Position, Part, Format, Photo FROM TaskPhotos\n"
                            "WHERE TaskID = :TaskID ORDER BY Position, Part"),
             {taskId}, photoFields},
            // Every job's findings and every task's note: what an export
            // attaches to the jobs it writes.
            {QStringLiteral("qryGetAllJobFindings"), QStringLiteral("SELECT JobID, Findings FROM JobFindings"), {},
             {jobId, QStringLiteral("Findings")}},
            {QStringLiteral("qryGetAllTaskNotes"), QStringLiteral("SELECT TaskID, Note FROM TaskNotes"), {},
             {taskId, QStringLiteral("Note")}},
            // The photos of a job's tasks, in the order of its links, each
            // photo's parts in order.
            {QStringLiteral("qryGetJobTaskPhotos"),
             QStringLiteral("SELECT p.TaskID, p.Position, p.Part, p.Format, p.Photo\n"
                            "FROM JobTasks AS l JOIN TaskPhotos AS p ON p.TaskID = l.TaskID\n"
                            "WHERE l.JobID = :JID ORDER BY l.ID, p.Position, p.Part"),
             {jid}, QStringList{taskId} + photoFields},
        });
    }
    if (layout >= RevisionsLayout) {
        const QStringList revisionFields = {QStringLiteral("PreviousJobID"), QStringLiteral("SavedAt"),
                                            QStringLiteral("SavedBy")};
        catalogue.insert(catalogue.end(), {
            {QStringLiteral("qrySaveJobRevision"),
             QStringLiteral("INSERT INTO JobRevisions (JobID, PreviousJobID, SavedAt, SavedBy)\n"
                            "VALUES (:JobID, :PreviousJobID, :SavedAt, :SavedBy)"),
             {jobId, QStringLiteral("PreviousJobID"), QStringLiteral("SavedAt"), QStringLiteral("SavedBy")}, {}},
            // A record copied from another job database, as it was saved there.
            {QStringLiteral("qryCopyJobRevision"),
             QStringLiteral("INSERT INTO JobRevisions (JobID, PreviousJobID, SavedAt, SavedBy)\n"
                            "VALUES (:JobID, :PreviousJobID, :SavedAt, :SavedBy)"),
             {jobId, QStringLiteral("PreviousJobID"), QStringLiteral("SavedAt"), QStringLiteral("SavedBy")}, {}},
            {QStringLiteral("qryGetJobRevision"),
             QStringLiteral("SELECT PreviousJobID, SavedAt, SavedBy FROM JobRevisions WHERE JobID = :JID"),
             {jid}, revisionFields},
            // Every revision record: what a copy and a check read at once.
            {QStringLiteral("qryGetAllRevisions"),
             QStringLiteral("SELECT JobID, PreviousJobID, SavedAt, SavedBy FROM JobRevisions"), {},
             QStringList{jobId} + revisionFields},
            // The revision saved after job JID, if any.
            {QStringLiteral("qryGetNextRevision"),
             QStringLiteral("SELECT JobID, PreviousJobID, SavedAt, SavedBy FROM JobRevisions\n"
                            "WHERE PreviousJobID = :JID"),
             {jid}, QStringList{jobId} + revisionFields},
            // The earlier revisions of job JID, the newest first (a line
            // that goes round in a loop, which only other means can make,
            // is followed no further than 10000 revisions).
            {QStringLiteral("qryGetJobHistory"),
             QStringLiteral("WITH RECURSIVE earlier (ID, Depth) AS (\n"
                            "    SELECT PreviousJobID, 1 FROM JobRevisions\n"
                            "    WHERE JobID = :JID AND PreviousJobID IS NOT NULL\n"
                            "    UNION ALL\n"
                            "    SELECT r.PreviousJobID, e.Depth + 1\n"
                            "    FROM earlier AS e JOIN JobRevisions AS r ON r.JobID = e.ID\n"
                            "    WHERE r.PreviousJobID IS NOT NULL AND e.Depth < 10000\n"
                            ")\n"
                            "SELECT j.ID, j.JobTitle, j.CLI, j.AnalysisDate, r.PreviousJobID, r.SavedAt, "
                            "r.SavedBy\n"
                            "FROM earlier AS e JOIN Jobs AS j ON j.ID = e.ID\n"
                            "LEFT JOIN JobRevisions AS r ON r.JobID = j.ID\n"
                            "ORDER BY e.Depth"),
             {jid},
             QStringList{QStringLiteral("ID"), QStringLiteral("JobTitle"), QStringLiteral("CLI"),
                         QStringLiteral("AnalysisDate")}
                 + revisionFields},
            // The All Jobs tree of the latest revisions: qryGetJobTree
            // without the jobs that a later revision revises, each with the
            // job it revises itself (the History under it).
            {QStringLiteral("qryGetLatestJobTree"),
             QStringLiteral("SELECT j.ID, j.JobTitle, j.CLI, j.AnalysisDate, t.ID AS TaskID,\n"
                            "       t.Taskname, t.LC, t.AvgWgt, t.MaxWgt, t.Freq, r.PreviousJobID\n"
                            "FROM Jobs AS j\n"
                            "LEFT JOIN JobRevisions AS r ON r.JobID = j.ID\n"
                            "LEFT JOIN JobTasks AS l ON l.JobID = j.ID\n"
                            "LEFT JOIN Tasks AS t ON t.ID = l.TaskID\n"
                            "WHERE NOT EXISTS (SELECT 1 FROM JobRevisions AS n WHERE n.PreviousJobID = j.ID)\n"
                            "ORDER BY j.JobTitle COLLATE NOCASE, j.ID, l.ID"),
             {},
             {QStringLiteral("ID"), QStringLiteral("JobTitle"), QStringLiteral("CLI"),
              QStringLiteral("AnalysisDate"), QStringLiteral("TaskID"), QStringLiteral("Taskname"),
              QStringLiteral("LC"), QStringLiteral("AvgWgt"), QStringLiteral("MaxWgt"),
              QStringLiteral("Freq"), QStringLiteral("PreviousJobID")}},
        });
    }
    // From the second layout on, the All Jobs view's listing a page at a
    // time. casefold() is the program's own (sqlite_connection.cpp): letter
    // case ignored beyond ASCII too, as the window ignores it.
    if (layout < 2)
        return catalogue;
    if (identity)
        // The jobs of those identities that are stored (JobUUIDs: the
        // identities one after the other, 36 characters each).
        catalogue.push_back({QStringLiteral("qryFindJobs"),
                           QStringLiteral("WITH RECURSIVE given(at) AS (\n"
                                          "  SELECT 1 UNION ALL SELECT at + 36 FROM given WHERE at + 36 <= "
                                          "length(:JobUUIDs))\n"
                                          "SELECT ID, JobUUID FROM Jobs\n"
                                          "WHERE JobUUID IN (SELECT substr(:JobUUIDs, at, 36) FROM given)"),
                           {QStringLiteral("JobUUIDs")}, {QStringLiteral("ID"), QStringLiteral("JobUUID")},
                           true});
    if (identity)
        // The tasks that have photos: what a copy asks for their photos.
        catalogue.push_back({QStringLiteral("qryGetPhotoTasks"),
                             QStringLiteral("SELECT DISTINCT TaskID FROM TaskPhotos"), {},
                             {QStringLiteral("TaskID")}, true});
    ListingDialect dialect;
    dialect.column = [](const QString& alias, const QString& column) {
        return alias.isEmpty() ? column : alias + QLatin1Char('.') + column;
    };
    dialect.parameter = [](const QStringList&, const QString& name) { return QLatin1Char(':') + name; };
    dialect.nocase = [](const QString& expression) { return expression + QStringLiteral(" COLLATE NOCASE"); };
    dialect.holds = [](const QString& expression, const QString& find) {
        return QStringLiteral("instr(casefold(%1), casefold(%2)) > 0").arg(expression, find);
    };
    dialect.falseWord = QStringLiteral("0");
    dialect.whole = [](const QString& parameter) { return parameter; };
    dialect.field = [](const QString& name) { return name; };
    if (identity) {
        // The index of the jobs' words (JobWords) finds what is sought of 3
        // characters or more; a trigram index cannot tell a shorter one, for
        // which the words of every job are read (one row a job, rather than
        // every job and task).
        dialect.candidates = [](const QString& find) {
            return QStringLiteral("SELECT rowid AS ID FROM JobWords WHERE JobWords MATCH "
                                  "'\"' || replace(%1, '\"', '\"\"') || '\"'\n"
                                  "      UNION ALL SELECT rowid FROM JobWords WHERE length(%1) < 3 "
                                  "AND instr(casefold(Words), casefold(%1)) > 0")
                .arg(find);
        };
    }
    for (StoredQueryDefinition& d : JobListingQueries(dialect, layout))
        catalogue.push_back(std::move(d));
    return catalogue;
}


// Writes one row of the file's catalogue by `sql`, which takes the query's
// name as ?1 and its text as ?2; gives SQLite's words when it fails, empty
// otherwise.
QString writeCatalogueRow(SqliteConnection& file, const char* sql, const StoredQueryDefinition& d)
{
    SqliteConnection::TrustedScope trusted(file);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(file.handle(), sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray name = d.name.toUtf8();
        const QByteArray text = d.sql.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
    }
    const QString why = QString::fromUtf8(sqlite3_errmsg(file.handle()));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? QString() : why;
}

QString insertStoredQuery(SqliteConnection& file, const StoredQueryDefinition& d)
{
    return writeCatalogueRow(file, "INSERT INTO StoredQueries (Name, Sql) VALUES (?1, ?2)", d);
}

QString updateStoredQuery(SqliteConnection& file, const StoredQueryDefinition& d)
{
    return writeCatalogueRow(file, "UPDATE StoredQueries SET Sql = ?2 WHERE Name = ?1 COLLATE NOCASE", d);
}

QString stepSql(int layout)
{
    for (const StepSql& step : kLayoutSteps)
        if (step.layout == layout)
            return QString::fromLatin1(step.sql);
    return {};
}

class FileEngine final : public EngineMetadata {
public:
    QString key() const override { return QStringLiteral("sqlite"); }
    // True for any name at all, so an engine asked after this one would never get its turn.
    bool claims(const QString&) const override { return true; }
    bool isFile() const override { return true; }
    QString displayName(const QString& name) const override { return name; }
    // Drops the folders: /data/jobs.bjd is shown as jobs.bjd.
    QString shortName(const QString& name) const override { return QFileInfo(name).fileName(); }

    std::shared_ptr<Connection> open(const QString& name, Connection::Mode mode,
                                     PasswordSource*) const override
    {
        return SqliteConnection::open(name, mode);
    }

    void create(const QString& path, PasswordSource*, int layout) const override
    {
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
            // A new file's tables are those of an older file brought up to
            // date: every layout holds the same tables however it was made.
            for (int step = 2; step <= layout; ++step)
                addLayoutStep(*connection, step);
            for (const StoredQueryDefinition& d : JobDatabaseCatalogue(layout)) {
                const QString why = insertStoredQuery(*connection, d);
                if (!why.isEmpty())
                    throw BrennockError(ErrorNumber::Database, kCreateSource,
                                        QStringLiteral("The stored queries could not be written "
                                                       "(%1).")
                                            .arg(why));
            }
            connection->execTrusted(QStringLiteral("PRAGMA application_id = %1; "
                                                   "PRAGMA user_version = %2; COMMIT;")
                                        .arg(JobDatabaseApplicationId)
                                        .arg(layout));
        } catch (const BrennockError& e) {
            QFile::remove(path);
            throw BrennockError(ErrorNumber::Database, kCreateSource, failed + e.description());
        } catch (...) {
            QFile::remove(path);
            throw;
        }
    }

    // Copies the database at path into a new file and gives the number of jobs in the copy, or -1
    // when they cannot be counted. The copy is opened again and checked before success is
    // reported, and it is removed if the copying or the check throws.
    long long backup(const QString& path, const QString& copy) const override
    {
        const QString failed = QStringLiteral("No backup was made. ");
        std::shared_ptr<SqliteConnection> source;
        // The source is opened before the target is made, so a source that cannot be opened leaves
        // no empty file behind under the copy's name.
        try {
            source = SqliteConnection::open(path, Connection::Mode::ReadOnly);
        } catch (const BrennockError& e) {
            throw BrennockError(e.number(), QStringLiteral("BackupJobDatabase"), failed + e.description());
        }
        QFile file(copy);
        // NewOnly creates the file or fails if it exists, in one step: an
        // existing file is never overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The file could not be made; what follows only finds the most useful reason. The
            // order matters: a folder also counts as existing, so it is tested first. A link that
            // points nowhere does not count as existing yet still occupies the name, hence the
            // separate test for links. AT_EACCESS asks with the effective user's rights, the ones
            // that opening a file uses.
            const QFileInfo target(copy);
            const QString folder = target.absolutePath();
            QString why;
            // The suggestion is built from the source's name: for a source jobs.bjd and a copy
            // given as /backup it reads /backup/jobs-copy.bjd.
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
        // Closed before SQLite works on the file, for the sake of its locks as in create. The
        // empty file goes on holding the name.
        file.close();
        try {
            source->backupTo(copy);
            // The source is let go here, so the checks that follow concern the copy alone.
            source.reset();
            // The copy must be a sound job database in its own right.
            std::shared_ptr<SqliteConnection> made =
                SqliteConnection::open(copy, Connection::Mode::ReadOnly);
            // The argument 1 stops the check at the first problem found. A sound file answers with
            // the single row ok; any other answer, an empty one included, counts as a failure, and
            // its first line goes into the message.
            const QStringList check = made->execTrusted(QStringLiteral("PRAGMA quick_check(1)"));
            if (check != QStringList{QStringLiteral("ok")})
                throw BrennockError(ErrorNumber::Database, QStringLiteral("BackupJobDatabase"),
                                    QStringLiteral("The copy does not read back soundly: %1")
                                        .arg(check.value(0)));
            // This inner try keeps a failed count from reaching the handlers below, which would
            // delete a copy that has just passed its check. An empty job table gives 0, so -1
            // stays distinct from it.
            try {
                return made->execTrusted(QStringLiteral("SELECT count(*) FROM Jobs")).value(0).toLongLong();
            } catch (const BrennockError&) {
                return -1;  // sound, but without the job table of the program
            }
        } catch (const BrennockError& e) {
            // The unsound copy reported above also ends here. The caught error's number is kept,
            // and its description follows the words saying that no backup was made.
            QFile::remove(copy);
            throw BrennockError(e.number(), QStringLiteral("BackupJobDatabase"), failed + e.description());
        } catch (...) {
            QFile::remove(copy);
            throw;
        }
    }

    const std::vector<StoredQueryDefinition>& catalogue(int layout) const override
    {
        return JobDatabaseCatalogue(layout);
    }

    // Writes one query into the catalogue of a database that is already open. It starts no
    // transaction of its own, so a caller adding several queries as one step must open one around
    // the calls. A name the catalogue holds already makes the insert fail and this method throw.
    void addStoredQuery(Connection& connection, const StoredQueryDefinition& d) const override
    {
        const QString why = insertStoredQuery(static_cast<SqliteConnection&>(connection), d);
        if (!why.isEmpty())
            throw BrennockError(ErrorNumber::Database, QStringLiteral("UpgradeJobDatabase"),
                                QStringLiteral("The stored query %1 could not be added (%2).")
                                    .arg(d.name, why));
    }

    void replaceStoredQuery(Connection& connection, const StoredQueryDefinition& d) const override
    {
        const QString why = updateStoredQuery(static_cast<SqliteConnection&>(connection), d);
        if (!why.isEmpty())
            throw BrennockError(ErrorNumber::Database, QStringLiteral("UpgradeJobDatabase"),
                                QStringLiteral("The stored query %1 could not be replaced (%2).")
                                    .arg(d.name, why));
    }

    QString layoutStepSql(int layout) const override { return stepSql(layout); }

    void jobsStored(Connection& connection, const std::vector<int32_t>& ids) const override
    {
        if (connection.layout() < JobIdentityLayout)
            return;
        auto& file = static_cast<SqliteConnection&>(connection);
        for (std::size_t at = 0; at < ids.size(); at += 500) {
            QStringList some;
            for (std::size_t i = at; i < std::min(ids.size(), at + 500); ++i)
                some << QString::number(ids[i]);
            file.execTrusted(QStringLiteral("INSERT INTO JobWords (rowid, Words) SELECT j.ID, " JOB_WORDS
                                            " FROM Jobs AS j WHERE j.ID IN (%1)")
                                 .arg(some.join(QLatin1Char(','))));
        }
    }

    void jobGoing(Connection& connection, int32_t id) const override
    {
        if (connection.layout() >= JobIdentityLayout)
            static_cast<SqliteConnection&>(connection)
                .execTrusted(QStringLiteral("DELETE FROM JobWords WHERE rowid = %1").arg(id));
    }

    void addLayoutStep(Connection& connection, int layout) const override
    {
        const QString sql = stepSql(layout);
        if (sql.isEmpty())
            throw BrennockError(ErrorNumber::Database, QStringLiteral("UpgradeJobDatabase"),
                                QStringLiteral("This version has no step to layout %1.").arg(layout));
        static_cast<SqliteConnection&>(connection).execTrusted(sql);
    }

    void writeLayout(Connection& connection, int layout) const override
    {
        static_cast<SqliteConnection&>(connection)
            .execTrusted(QStringLiteral("PRAGMA user_version = %1").arg(layout));
    }

    void checkOnOpen(Connection& connection) const override
    {
        // A damaged file is refused here, not halfway through a later save.
        // The check reads the whole file once (tens of milliseconds for ten
        // thousand jobs), which also fills the page cache for the All Jobs tree.
        auto& file = static_cast<SqliteConnection&>(connection);
        const QStringList check = file.execTrusted(QStringLiteral("PRAGMA quick_check(1)"));
        // The comparison is with the whole list, so an empty answer is refused just like a list of
        // faults. The details are left out of the message; problems gathers them.
        if (check != QStringList{QStringLiteral("ok")})
            throw BrennockError(ErrorNumber::Database, QStringLiteral("CDatabase::dbOpen"),
                                QStringLiteral("The job database file is damaged."));
    }

    // Collects what is wrong as lines of text instead of throwing at the first fault; an empty
    // list means that neither check found anything. When a query itself fails, its error becomes
    // one more line and the lines found before are kept, but the checks after it are not run.
    QStringList problems(Connection& connection) const override
    {
        QStringList problems;
        auto& file = static_cast<SqliteConnection&>(connection);
        try {
            // Unlike quick_check this also compares the indexes with their tables, which takes
            // longer. It stops after 20 faults, so a badly damaged file does not flood the list.
            const QStringList integrity =
                file.execTrusted(QStringLiteral("PRAGMA integrity_check(20)"));
            if (integrity != QStringList{QStringLiteral("ok")})
                for (const QString& line : integrity)
                    problems << QStringLiteral("The file is damaged: %1").arg(line);
            // The check gives one row for each broken reference, so a link whose job and task are
            // both gone counts as 2. The count arrives as text and is compared as text.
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

    // Because of this, ForEachStoredJob reads a file with separate queries for each job and never
    // looks for qryExportJobs.
    bool exportsInOneResult() const override { return false; }
    QString holderWord() const override { return QStringLiteral("file"); }
    QString currencyColumnWords() const override { return QStringLiteral("declared CURRENCY"); }
    QString dateColumnWords() const override { return QStringLiteral("declared DATE"); }
};

}  // namespace

const std::vector<StoredQueryDefinition>& JobDatabaseCatalogue(int layout)
{
    return CatalogueOfLayout<makeCatalogue>(layout);
}

const EngineMetadata& SqliteEngine()
{
    static const FileEngine engine;
    return engine;
}
