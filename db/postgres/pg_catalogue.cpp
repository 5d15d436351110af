#include "pg_catalogue.h"
#include "layout_steps.h"

#include "error.h"
#include "job_listing_queries.h"
#include "pg_connection.h"
#include "server_name.h"
#include "job_notes.h"
#include "layout_steps.h"
#include "task_fields.h"

#include <QUrl>

namespace {

const QString kCreateSource = QStringLiteral("CreateJobDatabase");

// The quotes keep the capitals: PostgreSQL folds a bare name to lower case, and JobTitle would be
// looked for as jobtitle.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The prefix stays outside the quotes, so "t." with LC gives t."LC", a column qualified by its
// table.
QStringList quotedAll(const QStringList& names, const QString& prefix = QString())
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + quoted(n);
    return out;
}

// The order of a file's NOCASE collation: ASCII letters folded, then byte by
// byte; Nulls first. The same jobs so come out in the same order from either
// engine, and a copied database lists them as its source did.
QString folded(const QString& column)
{
    // lower() would not do here: it follows the locale of the database and may fold letters beyond
    // ASCII, which differs from server to server.
    return QStringLiteral("translate(%1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', "
                          "'abcdefghijklmnopqrstuvwxyz')")
        .arg(column);
}

// Collation C compares bytes, whatever the locale. After folding, "apple" and "Apple" are equal,
// and the queries that sort by this settle the tie by ID.
QString nocase(const QString& column)
{
    return folded(column) + QStringLiteral(" COLLATE \"C\"");
}

// The placeholders of a VALUES list: 3 gives "$1, $2, $3", and 0 gives an empty text.
QString numbered(int count)
{
    QStringList p;
    for (int i = 1; i <= count; ++i)
        p << QLatin1Char('$') + QString::number(i);
    return p.join(QStringLiteral(", "));
}

// The type of a task field's column in the Tasks table.
QString serverType(const TaskField& field)
{
    switch (field.kind) {
    case TaskFieldKind::Text:
        return QStringLiteral("text");
    case TaskFieldKind::Whole:
    case TaskFieldKind::Boolean:
        return QStringLiteral("smallint");
    case TaskFieldKind::Single:
        return QStringLiteral("real");
    case TaskFieldKind::Currency:
        return QStringLiteral("currency");
    case TaskFieldKind::Unit:
        return QStringLiteral("text");
    }
    return QStringLiteral("text");
}

// What a copy writes a batch of jobs with, and what finds the jobs of a
// list of identities (from JobIdentityLayout on).
std::vector<StoredQueryDefinition> identityQueryList(int layout)
{
    // A task field from its text in the JSON of a copy.
    QStringList fields, values;
    for (const TaskField* f : TaskFieldsInStoredOrder(layout)) {
        fields << quoted(QLatin1String(f->storedField));
        QString value = QStringLiteral("(a.task->>'%1')").arg(QLatin1String(f->storedField));
        if (f->kind != TaskFieldKind::Text && f->kind != TaskFieldKind::Unit)
            value += QStringLiteral("::") + (f->kind == TaskFieldKind::Currency ? QStringLiteral("bigint")
                                                                                 : serverType(*f));
        values << value;
    }
    return {
        // The jobs of those identities that are stored (JobUUIDs: the
        // identities one after the other, 36 characters each).
        {QStringLiteral("qryFindJobs"),
         QStringLiteral("SELECT \"ID\", \"JobUUID\" FROM \"Jobs\"\n"
                        "WHERE \"JobUUID\" IN (SELECT substr($1, 1 + 36 * n, 36)::uuid\n"
                        "                    FROM generate_series(0, length($1) / 36 - 1) AS n)"),
         {QStringLiteral("JobUUIDs")}, {QStringLiteral("ID"), QStringLiteral("JobUUID")}, true},
        // A batch of jobs with their tasks and links in one run, for db copy
        // (Jobs: a JSON array of jobs, each with its header fields, JobUUID
        // and Tasks, and each task either New, with its fields, or the ID of
        // a task stored before, TaskID; Key names the task in the source).
        // Gives the ID each new task was stored under, by its Key.
        {QStringLiteral("qryCopyJobs"),
         QStringLiteral(
             "WITH given AS (\n"
             "  SELECT value AS job, ordinality AS place FROM json_array_elements($1::json) WITH ORDINALITY),\n"
             "job AS (\n"
             "  SELECT nextval(pg_get_serial_sequence('\"Jobs\"', 'ID'))::integer AS \"ID\", place, job\n"
             "  FROM (SELECT * FROM given ORDER BY place) AS g),\n"
             "stored AS (\n"
             "  INSERT INTO \"Jobs\" (\"ID\", \"Department\", \"JobTitle\", \"Analyst\", \"JobDescription\", "
             "\"AnalysisDate\", \"CLI\", \"JobUUID\")\n"
             "  SELECT \"ID\", job->>'Department', job->>'JobTitle', job->>'Analyst', job->>'JobDescription',\n"
             "         (job->>'AnalysisDate')::timestamp, (job->>'CLI')::bigint, (job->>'JobUUID')::uuid FROM job),\n"
             "link AS (\n"
             "  SELECT job.\"ID\" AS \"JobID\", job.place, t.ordinality AS slot, t.value AS task\n"
             "  FROM job, json_array_elements(job.job->'Tasks') WITH ORDINALITY AS t),\n"
             "added AS (\n"
             "  SELECT nextval(pg_get_serial_sequence('\"Tasks\"', 'ID'))::integer AS \"ID\", l.*\n"
             "  FROM (SELECT * FROM link WHERE (task->>'New')::boolean ORDER BY place, slot) AS l),\n"
             "task AS (\n"
             "  INSERT INTO \"Tasks\" (\"ID\", %1)\n  SELECT a.\"ID\", %2 FROM added AS a),\n"
             "linked AS (\n"
             "  INSERT INTO \"JobTasks\" (\"JobID\", \"TaskID\")\n"
             "  SELECT l.\"JobID\", coalesce((l.task->>'TaskID')::integer,\n"
             "         (SELECT a.\"ID\" FROM added AS a WHERE a.task->>'Key' = l.task->>'Key'))\n"
             "  FROM link AS l ORDER BY l.place, l.slot)\n"
             "SELECT (task->>'Key')::integer AS \"Key\", \"ID\" AS \"TaskID\" FROM added")
             .arg(fields.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
         {QStringLiteral("Jobs")}, {QStringLiteral("Key"), QStringLiteral("TaskID")}, true, true},
    };
}

// The catalogue of a layout. A query's text changes only with a step that
// needs it to: the texts of every layout stay as the program wrote them.
// One job, its links, and those of its tasks that no other job uses, with
// what a layout keeps beside them: one statement, whose links are checked
// when it ends.
QString deleteJob(int layout)
{
    QString sql = QStringLiteral("WITH links AS (DELETE FROM \"JobTasks\" WHERE \"JobID\" = $1 RETURNING "
                                 "\"TaskID\"),\n"
                                 "     job AS (DELETE FROM \"Jobs\" WHERE \"ID\" = $1)");
    const QString alone = QStringLiteral("IN (SELECT \"TaskID\" FROM links)\n"
                                         "  AND NOT EXISTS (SELECT 1 FROM \"JobTasks\" AS o "
                                         "WHERE o.\"TaskID\" = %1 AND o.\"JobID\" <> $1)");
    if (layout >= NotesLayout)
        sql += QStringLiteral(",\n     findings AS (DELETE FROM \"JobFindings\" WHERE \"JobID\" = $1),\n"
                              "     notes AS (DELETE FROM \"TaskNotes\" AS n WHERE n.\"TaskID\" %1),\n"
                              "     photos AS (DELETE FROM \"TaskPhotos\" AS p WHERE p.\"TaskID\" %2)")
                   .arg(alone.arg(QStringLiteral("n.\"TaskID\"")), alone.arg(QStringLiteral("p.\"TaskID\"")));
    if (layout >= RevisionsLayout)
        sql += QStringLiteral(",\n     revision AS (DELETE FROM \"JobRevisions\" WHERE \"JobID\" = $1)");
    sql += QStringLiteral("\nDELETE FROM \"Tasks\" AS t\n"
                          "WHERE t.\"ID\" IN (SELECT \"TaskID\" FROM links)\n"
                          "  AND NOT EXISTS (SELECT 1 FROM \"JobTasks\" AS o "
                          "WHERE o.\"TaskID\" = t.\"ID\" AND o.\"JobID\" <> $1)");
    return sql;
}

std::vector<StoredQueryDefinition> makeCatalogue(int layout)
{
    const QStringList& taskFields = TaskFieldNames(layout);
    const QStringList& taskParameters = TaskParameterNames(layout);
    const QString taskColumns = quotedAll(taskFields).join(QStringLiteral(", "));
    // From JobIdentityLayout on a job is stored with its identity.
    const bool identity = layout >= JobIdentityLayout;
    const QStringList identityField = identity ? QStringList{QStringLiteral("JobUUID")} : QStringList();
    const QStringList jobParameters = QStringList{
        QStringLiteral("JobTitle"),     QStringLiteral("JobDescription"),
        QStringLiteral("Analyst"),      QStringLiteral("AnalysisDate"),
        QStringLiteral("Department"),   QStringLiteral("CLI")} + identityField;
    const QString identityColumn = identity ? QStringLiteral(", \"JobUUID\"") : QString();
    const QString jobIdentityColumn = identity ? QStringLiteral(", j.\"JobUUID\"") : QString();
    const QStringList treeFields = {
        QStringLiteral("ID"),       QStringLiteral("JobTitle"), QStringLiteral("CLI"),
        QStringLiteral("AnalysisDate"), QStringLiteral("TaskID"), QStringLiteral("Taskname"),
        QStringLiteral("LC"),       QStringLiteral("AvgWgt"),   QStringLiteral("MaxWgt"),
        QStringLiteral("Freq")};
    // The task columns as the JSON of a whole job's tasks gives them: each
    // parameter of qrySaveTask with the type of its column.
    QStringList typedParameters;
    for (const TaskField* f : TaskFieldsInStoredOrder(layout))
        typedParameters << quoted(QLatin1String(f->parameter)) + QLatin1Char(' ') + serverType(*f);
    const QString taskParameterColumns = typedParameters.join(QStringLiteral(", "));
    const QString id = QStringLiteral("ID");
    const QString jid = QStringLiteral("JID");
    const QString taskId = QStringLiteral("TaskID");

    std::vector<StoredQueryDefinition> catalogue = {
        {QStringLiteral("qrySaveJob"),
         QStringLiteral("INSERT INTO \"Jobs\" (%1)\nVALUES (%2)")
             .arg(quotedAll(jobParameters).join(QStringLiteral(", ")), numbered(int(jobParameters.size()))),
         jobParameters, {}},
        // currval is this session's own: another analyst's save in between
        // does not move it.
        {QStringLiteral("qryGetJobID"),
         QStringLiteral("SELECT currval(pg_get_serial_sequence('\"Jobs\"', 'ID'))::integer AS \"ID\""),
         {}, {id}},
        {QStringLiteral("qrySaveTask"),
         QStringLiteral("INSERT INTO \"Tasks\" (%1)\nVALUES (%2)")
             .arg(taskColumns, numbered(int(taskParameters.size()))),
         taskParameters, {}},
        {QStringLiteral("qryGetTaskID"),
         QStringLiteral("SELECT currval(pg_get_serial_sequence('\"Tasks\"', 'ID'))::integer AS \"ID\""),
         {}, {id}},
        {QStringLiteral("qrySaveJobTask"),
         QStringLiteral("INSERT INTO \"JobTasks\" (\"TaskID\", \"JobID\") VALUES ($1, $2)"),
         {taskId, QStringLiteral("JobID")}, {}},
        {QStringLiteral("qryGetJobs"),
         QStringLiteral("SELECT \"JobTitle\", \"CLI\", \"AnalysisDate\", \"ID\" FROM \"Jobs\"\n"
                        "ORDER BY %1 NULLS FIRST, \"ID\"")
             .arg(nocase(QStringLiteral("\"JobTitle\""))),
         {},
         {QStringLiteral("JobTitle"), QStringLiteral("CLI"), QStringLiteral("AnalysisDate"), id}},
        {QStringLiteral("qryGetJobTask"),
         QStringLiteral("SELECT \"TaskID\" FROM \"JobTasks\" WHERE \"JobID\" = $1 ORDER BY \"ID\""),
         {jid}, {taskId}},
        {QStringLiteral("qryGetTasks"),
         QStringLiteral("SELECT %1\nFROM \"Tasks\" WHERE \"ID\" = $1").arg(taskColumns), {taskId},
         taskFields},
        {QStringLiteral("qryGetOneJob"),
         QStringLiteral("SELECT \"Department\", \"JobTitle\", \"Analyst\", \"JobDescription\", "
                        "\"AnalysisDate\"%1\nFROM \"Jobs\" WHERE \"ID\" = $1")
             .arg(identityColumn),
         {jid},
         QStringList{QStringLiteral("Department"), QStringLiteral("JobTitle"), QStringLiteral("Analyst"),
                     QStringLiteral("JobDescription"), QStringLiteral("AnalysisDate")}
             + identityField},
        {QStringLiteral("qryGetAllTasks"),
         QStringLiteral("SELECT \"ID\", %1\nFROM \"Tasks\" ORDER BY %2 NULLS FIRST, \"ID\"")
             .arg(taskColumns, nocase(QStringLiteral("\"Taskname\""))),
         {}, QStringList{id} + taskFields},
        // The All Jobs tree in one result: every job in the order of
        // qryGetJobs, with its tasks in the order of qryGetJobTask. A job
        // without tasks, and a link whose task is gone, give a row with a
        // Null TaskID.
        {QStringLiteral("qryGetJobTree"),
         QStringLiteral("SELECT j.\"ID\", j.\"JobTitle\", j.\"CLI\", j.\"AnalysisDate\", "
                        "t.\"ID\" AS \"TaskID\",\n       t.\"Taskname\", t.\"LC\", t.\"AvgWgt\", "
                        "t.\"MaxWgt\", t.\"Freq\"\n"
                        "FROM \"Jobs\" AS j\n"
                        "LEFT JOIN \"JobTasks\" AS l ON l.\"JobID\" = j.\"ID\"\n"
                        "LEFT JOIN \"Tasks\" AS t ON t.\"ID\" = l.\"TaskID\"\n"
                        "ORDER BY %1 NULLS FIRST, j.\"ID\", l.\"ID\"")
             .arg(nocase(QStringLiteral("j.\"JobTitle\""))),
         {}, treeFields},
        // One job, its links, and those of its tasks that no other job uses.
        {QStringLiteral("qryDeleteJob"), deleteJob(layout), {jid}, {}},
        // Every job with all its fields and its tasks with theirs, in the
        // order of qryGetJobs and qryGetJobTask, in one result: what an export
        // reads from a server, where a query a job and a task would be a
        // round trip each. A job without tasks gives one row with a Null
        // LinkTaskID; a link whose task is gone, a row with a Null TaskID.
        {QStringLiteral("qryExportJobs"),
         QStringLiteral("SELECT j.\"ID\", j.\"JobTitle\", j.\"CLI\", j.\"Department\", "
                        "j.\"Analyst\", j.\"JobDescription\",\n       j.\"AnalysisDate\"%3, "
                        "l.\"TaskID\" AS \"LinkTaskID\", t.\"ID\" AS \"TaskID\",\n       %1\n"
                        "FROM \"Jobs\" AS j\n"
                        "LEFT JOIN \"JobTasks\" AS l ON l.\"JobID\" = j.\"ID\"\n"
                        "LEFT JOIN \"Tasks\" AS t ON t.\"ID\" = l.\"TaskID\"\n"
                        "ORDER BY %2 NULLS FIRST, j.\"ID\", l.\"ID\"")
             .arg(quotedAll(taskFields, QStringLiteral("t.")).join(QStringLiteral(", ")),
                  nocase(QStringLiteral("j.\"JobTitle\"")), jobIdentityColumn),
         {},
         QStringList{id, QStringLiteral("JobTitle"), QStringLiteral("CLI"),
                     QStringLiteral("Department"), QStringLiteral("Analyst"),
                     QStringLiteral("JobDescription"), QStringLiteral("AnalysisDate")}
             + identityField + QStringList{QStringLiteral("LinkTaskID"), taskId}
             + taskFields,
         true},
        // Who made each job and for which department: what the All Jobs
        // view's find box searches beside the titles and task names.
        {QStringLiteral("qryGetJobPeople"),
         QStringLiteral("SELECT \"ID\", \"Department\", \"Analyst\" FROM \"Jobs\""), {},
         {id, QStringLiteral("Department"), QStringLiteral("Analyst")}, true},
        // Tells every program listening on the channel that jobs were saved
        // or deleted: run by the program right after such a change commits,
        // so that its colleagues' All Jobs views read the list again. No
        // trigger on the job tables: they stay the program's alone to write.
        {QStringLiteral("qryNotifyJobsChanged"),
         QStringLiteral("SELECT FROM pg_notify('%1', '')").arg(QLatin1String(ServerJobsChannel)),
         {}, {}, true},
    };
    const QString jobId = QStringLiteral("JobID");
    if (layout >= NotesLayout) {
        const QStringList photoFields = {QStringLiteral("Position"), QStringLiteral("Part"),
                                         QStringLiteral("Format"), QStringLiteral("Photo")};
        catalogue.insert(catalogue.end(), {
            {QStringLiteral("qrySaveJobFindings"),
             QStringLiteral("INSERT INTO \"JobFindings\" (\"JobID\", \"Findings\") VALUES ($1, $2)"),
             {jobId, QStringLiteral("Findings")}, {}},
            {QStringLiteral("qryGetJobFindings"),
             QStringLiteral("SELECT \"Findings\" FROM \"JobFindings\" WHERE \"JobID\" = $1"), {jid},
             {QStringLiteral("Findings")}},
            {QStringLiteral("qrySaveTaskNote"),
             QStringLiteral("INSERT INTO \"TaskNotes\" (\"TaskID\", \"Note\") VALUES ($1, $2)"),
             {taskId, QStringLiteral("Note")}, {}},
            {QStringLiteral("qryGetTaskNote"),
             QStringLiteral("SELECT \"Note\" FROM \"TaskNotes\" WHERE \"TaskID\" = $1"), {taskId},
             {QStringLiteral("Note")}},
            {QStringLiteral("qryGetJobTaskNotes"),
             QStringLiteral("SELECT n.\"TaskID\", n.\"Note\"\n"
                            "FROM \"JobTasks\" AS l JOIN \"TaskNotes\" AS n ON n.\"TaskID\" = l.\"TaskID\"\n"
                            "WHERE l.\"JobID\" = $1 ORDER BY l.\"ID\""),
             {jid}, {taskId, QStringLiteral("Note")}},
            {QStringLiteral("qrySaveTaskPhoto"),
             QStringLiteral("INSERT INTO \"TaskPhotos\" (\"TaskID\", \"Position\", \"Part\", \"Format\", "
                            "\"Photo\")\nVALUES ($1, $2, $3, $4, $5)"),
             QStringList{taskId} + photoFields, {}},
            {QStringLiteral("qryGetTaskPhotos"),
             QStringLiteral("SELECT \"Position\", \"Part\", \"Format\", \"Photo\" FROM \"TaskPhotos\"\n"
                            "WHERE \"TaskID\" = $1 ORDER BY \"Position\", \"Part\""),
             {taskId}, photoFields},
            {QStringLiteral("qryGetAllJobFindings"),
             QStringLiteral("SELECT \"JobID\", \"Findings\" FROM \"JobFindings\""), {},
             {jobId, QStringLiteral("Findings")}},
            {QStringLiteral("qryGetAllTaskNotes"), QStringLiteral("SELECT \"TaskID\", \"Note\" FROM \"TaskNotes\""),
             {}, {taskId, QStringLiteral("Note")}},
            {QStringLiteral("qryGetJobTaskPhotos"),
             QStringLiteral("SELECT p.\"TaskID\", p.\"Position\", p.\"Part\", p.\"Format\", p.\"Photo\"\n"
                            "FROM \"JobTasks\" AS l JOIN \"TaskPhotos\" AS p ON p.\"TaskID\" = l.\"TaskID\"\n"
                            "WHERE l.\"JobID\" = $1 ORDER BY l.\"ID\", p.\"Position\", p.\"Part\""),
             {jid}, QStringList{taskId} + photoFields},
        });
    }
    if (layout >= RevisionsLayout) {
        const QStringList revisionFields = {QStringLiteral("PreviousJobID"), QStringLiteral("SavedAt"),
                                            QStringLiteral("SavedBy")};
        catalogue.insert(catalogue.end(), {
            // Who saved it is the server's login, never a name the program
            // gives.
            {QStringLiteral("qrySaveJobRevision"),
             QStringLiteral("INSERT INTO \"JobRevisions\" (\"JobID\", \"PreviousJobID\", \"SavedAt\", \"SavedBy\")\n"
                            "VALUES ($1, $2, $3, session_user)"),
             {jobId, QStringLiteral("PreviousJobID"), QStringLiteral("SavedAt")}, {}},
            // A record copied from another job database: who saved it there
            // stays, and who copied it here is added where that is another
            // login, for a name given by the program is no login the server
            // checked.
            {QStringLiteral("qryCopyJobRevision"),
             QStringLiteral("INSERT INTO \"JobRevisions\" (\"JobID\", \"PreviousJobID\", \"SavedAt\", \"SavedBy\")\n"
                            "VALUES ($1, $2, $3, CASE WHEN $4::text = session_user::text THEN $4::text\n"
                            "                         ELSE $4::text || ' (copied by ' || session_user::text || ')' END)"),
             {jobId, QStringLiteral("PreviousJobID"), QStringLiteral("SavedAt"), QStringLiteral("SavedBy")}, {}},
            {QStringLiteral("qryGetJobRevision"),
             QStringLiteral("SELECT \"PreviousJobID\", \"SavedAt\", \"SavedBy\" FROM \"JobRevisions\" "
                            "WHERE \"JobID\" = $1"),
             {jid}, revisionFields},
            {QStringLiteral("qryGetAllRevisions"),
             QStringLiteral("SELECT \"JobID\", \"PreviousJobID\", \"SavedAt\", \"SavedBy\" FROM \"JobRevisions\""),
             {}, QStringList{jobId} + revisionFields},
            {QStringLiteral("qryGetNextRevision"),
             QStringLiteral("SELECT \"JobID\", \"PreviousJobID\", \"SavedAt\", \"SavedBy\" FROM \"JobRevisions\"\n"
                            "WHERE \"PreviousJobID\" = $1"),
             {jid}, QStringList{jobId} + revisionFields},
            {QStringLiteral("qryGetJobHistory"),
             QStringLiteral("WITH RECURSIVE earlier (\"ID\", \"Depth\") AS (\n"
                            "    SELECT \"PreviousJobID\", 1 FROM \"JobRevisions\"\n"
                            "    WHERE \"JobID\" = $1 AND \"PreviousJobID\" IS NOT NULL\n"
                            "    UNION ALL\n"
                            "    SELECT r.\"PreviousJobID\", e.\"Depth\" + 1\n"
                            "    FROM earlier AS e JOIN \"JobRevisions\" AS r ON r.\"JobID\" = e.\"ID\"\n"
                            "    WHERE r.\"PreviousJobID\" IS NOT NULL AND e.\"Depth\" < 10000\n"
                            ")\n"
                            "SELECT j.\"ID\", j.\"JobTitle\", j.\"CLI\", j.\"AnalysisDate\", r.\"PreviousJobID\", "
                            "r.\"SavedAt\", r.\"SavedBy\"\n"
                            "FROM earlier AS e JOIN \"Jobs\" AS j ON j.\"ID\" = e.\"ID\"\n"
                            "LEFT JOIN \"JobRevisions\" AS r ON r.\"JobID\" = j.\"ID\"\n"
                            "ORDER BY e.\"Depth\""),
             {jid},
             QStringList{id, QStringLiteral("JobTitle"), QStringLiteral("CLI"), QStringLiteral("AnalysisDate")}
                 + revisionFields},
            {QStringLiteral("qryGetLatestJobTree"),
             QStringLiteral("SELECT j.\"ID\", j.\"JobTitle\", j.\"CLI\", j.\"AnalysisDate\", "
                            "t.\"ID\" AS \"TaskID\",\n       t.\"Taskname\", t.\"LC\", t.\"AvgWgt\", "
                            "t.\"MaxWgt\", t.\"Freq\", r.\"PreviousJobID\"\n"
                            "FROM \"Jobs\" AS j\n"
                            "LEFT JOIN \"JobRevisions\" AS r ON r.\"JobID\" = j.\"ID\"\n"
                            "LEFT JOIN \"JobTasks\" AS l ON l.\"JobID\" = j.\"ID\"\n"
                            "LEFT JOIN \"Tasks\" AS t ON t.\"ID\" = l.\"TaskID\"\n"
                            "WHERE NOT EXISTS (SELECT 1 FROM \"JobRevisions\" AS n WHERE n.\"PreviousJobID\" = j.\"ID\")\n"
                            "ORDER BY %1 NULLS FIRST, j.\"ID\", l.\"ID\"")
                 .arg(nocase(QStringLiteral("j.\"JobTitle\""))),
             {}, treeFields + QStringList{QStringLiteral("PreviousJobID")}},
        });
    }
    // From the second layout on: a job saved and opened whole in one round
    // trip each, and the All Jobs view's listing a page at a time.
    if (layout < 2)
        return catalogue;
    // From the layout of the job identity on, what the layouts before it
    // keep beside the job goes with it too: its findings (Findings), each
    // task's note (Note in the JSON of its tasks) and its revision record
    // (PreviousJobID, SavedAt; who saved it is the server's login). Photos
    // do not: a job with photos is saved a record at a time.
    const bool beside = layout >= JobIdentityLayout;
    QStringList wholeJobParameters = jobParameters + QStringList{QStringLiteral("Tasks")};
    if (beside)
        wholeJobParameters << QStringLiteral("Findings") << QStringLiteral("PreviousJobID") << QStringLiteral("SavedAt");
    const auto wholeParameter = [&](const char* name) {
        return QLatin1Char('$') + QString::number(wholeJobParameters.indexOf(QLatin1String(name)) + 1);
    };
    // With the revision record, the job is stored only as a revision of a
    // job that is there and that no other revises yet (or as a first save):
    // else the query gives no row and stores nothing that stays (its tasks
    // go with the transaction), and the caller says what happened.
    const QString revisable =
        beside ? QStringLiteral("\n  WHERE %1::integer IS NULL OR (EXISTS (SELECT 1 FROM \"Jobs\" WHERE \"ID\" = %1::integer)\n"
                                "    AND NOT EXISTS (SELECT 1 FROM \"JobRevisions\" WHERE \"PreviousJobID\" = %1::integer))")
                     .arg(wholeParameter("PreviousJobID"))
               : QString();
    QString saveWholeJob =
        QStringLiteral("WITH job AS (\n"
                       "  INSERT INTO \"Jobs\" (%1)\n  %8%2%9\n  RETURNING \"ID\"),\n"
                       "given AS (\n"
                       "  SELECT nextval(pg_get_serial_sequence('\"Tasks\"', 'ID'))::integer AS \"ID\", t.*\n"
                       "  FROM (SELECT * FROM ROWS FROM (json_to_recordset($%7::json) AS (%3))\n"
                       "        WITH ORDINALITY AS t(%4, place) ORDER BY place) AS t),\n"
                       "task AS (\n"
                       "  INSERT INTO \"Tasks\" (\"ID\", %5)\n  SELECT \"ID\", %6 FROM given),\n"
                       "link AS (\n"
                       "  INSERT INTO \"JobTasks\" (\"JobID\", \"TaskID\")\n"
                       "  SELECT job.\"ID\", given.\"ID\" FROM job, given ORDER BY given.place)\n")
            .arg(quotedAll(jobParameters).join(QStringLiteral(", ")), numbered(int(jobParameters.size())),
                 taskParameterColumns + (beside ? QStringLiteral(", \"Note\" text") : QString()),
                 quotedAll(taskParameters).join(QStringLiteral(", ")) + (beside ? QStringLiteral(", \"Note\"") : QString()),
                 taskColumns, quotedAll(taskParameters).join(QStringLiteral(", ")))
            .arg(jobParameters.size() + 1)
            .arg(beside ? QStringLiteral("SELECT ") : QStringLiteral("VALUES ("), beside ? revisable : QStringLiteral(")"));
    if (beside) {
        saveWholeJob.chop(1);  // the line's end, after the links
        saveWholeJob += QStringLiteral(",\n"
                                           "findings AS (\n"
                                           "  INSERT INTO \"JobFindings\" (\"JobID\", \"Findings\")\n"
                                           "  SELECT \"ID\", %1::text FROM job WHERE coalesce(%1::text, '') <> ''),\n"
                                           "note AS (\n"
                                           "  INSERT INTO \"TaskNotes\" (\"TaskID\", \"Note\")\n"
                                           "  SELECT \"ID\", \"Note\" FROM given WHERE coalesce(\"Note\", '') <> ''),\n"
                                           "revision AS (\n"
                                           "  INSERT INTO \"JobRevisions\" (\"JobID\", \"PreviousJobID\", \"SavedAt\", \"SavedBy\")\n"
                                           "  SELECT \"ID\", %2::integer, %3::timestamp, session_user FROM job)\n")
                                .arg(wholeParameter("Findings"), wholeParameter("PreviousJobID"),
                                     wholeParameter("SavedAt"));
    }
    saveWholeJob += QStringLiteral("SELECT \"ID\" FROM job");
    const std::vector<StoredQueryDefinition> whole = {
        // A job with its tasks and their links in one run: Tasks is the
        // job's tasks as a JSON array (TasksAsJson, whole_job_access.h). Each
        // task's ID is drawn before it is stored, so that its link names it;
        // the links are stored in the order of the tasks.
        {QStringLiteral("qrySaveWholeJob"), saveWholeJob, wholeJobParameters, {id}, true, true},
        // One job whole in one result: its header, and each of its links with
        // the task it names, in the order of qryGetJobTask. A job without
        // links gives one row with a Null LinkTaskID; a link whose task is
        // gone, a row with a Null TaskID.
        // From the layout of the job identity on, with what is kept beside
        // the job: its Findings, its revision record (PreviousJobID, SavedAt,
        // SavedBy), each task's Note, and Photos, how many photo parts the
        // job's tasks have (its photos are read apart, only where there are
        // any).
        {QStringLiteral("qryGetWholeJob"),
         QStringLiteral("SELECT j.\"Department\", j.\"JobTitle\", j.\"Analyst\", "
                        "j.\"JobDescription\", j.\"AnalysisDate\"%2,\n       l.\"TaskID\" AS "
                        "\"LinkTaskID\", t.\"ID\" AS \"TaskID\",\n       %1%3\n"
                        "FROM \"Jobs\" AS j\n"
                        "LEFT JOIN \"JobTasks\" AS l ON l.\"JobID\" = j.\"ID\"\n"
                        "LEFT JOIN \"Tasks\" AS t ON t.\"ID\" = l.\"TaskID\"\n%4"
                        "WHERE j.\"ID\" = $1\n"
                        "ORDER BY l.\"ID\"")
             .arg(quotedAll(taskFields, QStringLiteral("t.")).join(QStringLiteral(", ")), jobIdentityColumn,
                  beside ? QStringLiteral(",\n       f.\"Findings\", r.\"PreviousJobID\", r.\"SavedAt\", "
                                          "r.\"SavedBy\", n.\"Note\",\n       (SELECT count(*) FROM \"TaskPhotos\" AS p "
                                          "JOIN \"JobTasks\" AS o ON o.\"TaskID\" = p.\"TaskID\" WHERE o.\"JobID\" = "
                                          "j.\"ID\") AS \"Photos\"")
                         : QString(),
                  beside ? QStringLiteral("LEFT JOIN \"JobFindings\" AS f ON f.\"JobID\" = j.\"ID\"\n"
                                          "LEFT JOIN \"JobRevisions\" AS r ON r.\"JobID\" = j.\"ID\"\n"
                                          "LEFT JOIN \"TaskNotes\" AS n ON n.\"TaskID\" = t.\"ID\"\n")
                         : QString()),
         {jid},
         QStringList{QStringLiteral("Department"), QStringLiteral("JobTitle"),
                     QStringLiteral("Analyst"), QStringLiteral("JobDescription"),
                     QStringLiteral("AnalysisDate")}
             + identityField + QStringList{QStringLiteral("LinkTaskID"), taskId}
             + taskFields
             + (beside ? QStringList{QStringLiteral("Findings"), QStringLiteral("PreviousJobID"),
                                     QStringLiteral("SavedAt"), QStringLiteral("SavedBy"), QStringLiteral("Note"),
                                     QStringLiteral("Photos")}
                       : QStringList()),
         true},
    };
    catalogue.insert(catalogue.end(), whole.begin(), whole.end());
    if (identity)
        for (StoredQueryDefinition& d : identityQueryList(layout))
            catalogue.push_back(std::move(d));
    if (identity)
        // Revision records copied from another job database, a batch at a
        // time (Revisions: a JSON array of JobID, PreviousJobID, SavedAt and
        // SavedBy), each as qryCopyJobRevision stores one.
        catalogue.push_back(
            {QStringLiteral("qryCopyRevisions"),
             QStringLiteral("INSERT INTO \"JobRevisions\" (\"JobID\", \"PreviousJobID\", \"SavedAt\", \"SavedBy\")\n"
                            "SELECT r.\"JobID\", r.\"PreviousJobID\", r.\"SavedAt\",\n"
                            "       CASE WHEN r.\"SavedBy\" = session_user::text THEN r.\"SavedBy\"\n"
                            "            ELSE r.\"SavedBy\" || ' (copied by ' || session_user::text || ')' END\n"
                            "FROM json_to_recordset($1::json) AS r(\"JobID\" integer, \"PreviousJobID\" integer, "
                            "\"SavedAt\" timestamp, \"SavedBy\" text)"),
             {QStringLiteral("Revisions")}, {}, true});
    if (identity)
        // The tasks that have photos: what a copy asks for their photos.
        catalogue.push_back({QStringLiteral("qryGetPhotoTasks"),
                             QStringLiteral("SELECT DISTINCT \"TaskID\" FROM \"TaskPhotos\""), {},
                             {QStringLiteral("TaskID")}, true});
    ListingDialect dialect;
    dialect.column = [](const QString& alias, const QString& column) {
        return alias.isEmpty() ? quoted(column) : alias + QLatin1Char('.') + quoted(column);
    };
    dialect.parameter = [](const QStringList& parameters, const QString& name) {
        return QLatin1Char('$') + QString::number(parameters.indexOf(name) + 1);
    };
    dialect.nocase = [](const QString& expression) { return nocase(expression); };
    // LIKE's own signs in what is sought stand for themselves.
    dialect.holds = [](const QString& expression, const QString& find) {
        return QStringLiteral("%1 ILIKE '%' || replace(replace(replace(%2, '\\', '\\\\'), '%', '\\%'), "
                              "'_', '\\_') || '%'")
            .arg(expression, find);
    };
    dialect.falseWord = QStringLiteral("false");
    dialect.whole = [](const QString& parameter) { return parameter + QStringLiteral("::integer"); };
    dialect.field = [](const QString& name) { return quoted(name); };
    for (StoredQueryDefinition& d : JobListingQueries(dialect, layout))
        catalogue.push_back(std::move(d));
    return catalogue;
}

// The tables behind the catalogue, in the schema of the job database.
// Currency values are the bigint count of ten-thousandths in a column of the
// domain currency; dates are timestamps. A text longer than a reader takes is
// refused when it is stored, whoever stores it.
// The tables of the first layout; a step (kLayoutSteps) adds to them. %1 is
// the schema.
QString schemaSql()
{
    const QString s = QString::fromLatin1(ServerJobSchema);
    QString sql = QStringLiteral(R"(
CREATE SCHEMA %1;
COMMENT ON SCHEMA %1 IS '%2';
CREATE DOMAIN %1.currency AS bigint;
COMMENT ON DOMAIN %1.currency IS 'A Currency value: the count of ten-thousandths (2.35 is 23500)';
CREATE TABLE %1."Jobs" (
    "ID" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    "Department" text CHECK (octet_length("Department") <= %6),
    "JobTitle" text CHECK (octet_length("JobTitle") <= %6),
    "Analyst" text CHECK (octet_length("Analyst") <= %6),
    "JobDescription" text CHECK (octet_length("JobDescription") <= %6),
    "AnalysisDate" timestamp,
    "CLI" %1.currency
);
CREATE TABLE %1."Tasks" (
    "ID" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    "Taskname" text CHECK (octet_length("Taskname") <= %6),
    "AngleDest" smallint,
    "AngleOrigin" smallint,
    "AvgWgt" real,
    "Coupling" text CHECK (octet_length("Coupling") <= %6),
    "DestControl" smallint,
    "Duration" real,
    "Freq" %1.currency,
    "HorizDest" smallint,
    "HorizOrigin" smallint,
    "LC" smallint,
    "MaxWgt" real,
    "VertDest" smallint,
    "VertOrigin" smallint
);
CREATE TABLE %1."JobTasks" (
    "ID" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    "JobID" integer NOT NULL REFERENCES %1."Jobs" ("ID"),
    "TaskID" integer NOT NULL REFERENCES %1."Tasks" ("ID")
);
CREATE INDEX "JobTasksByJob" ON %1."JobTasks" ("JobID", "ID", "TaskID");
CREATE INDEX "JobTasksByTask" ON %1."JobTasks" ("TaskID");
CREATE INDEX "JobsByTitle" ON %1."Jobs" ((%3) COLLATE "C" NULLS FIRST, "ID");
CREATE INDEX "TasksByName" ON %1."Tasks" ((%4) COLLATE "C" NULLS FIRST, "ID");
CREATE TABLE %1."StoredQueries" (
    "Name" text PRIMARY KEY,
    "Sql" text NOT NULL,
    "Parameters" text[] NOT NULL DEFAULT '{}'
);
COMMENT ON COLUMN %1."StoredQueries"."Parameters" IS 'The names of the parameters $1, $2, ... of Sql, in that order';
CREATE FUNCTION %1.catalogue_changed() RETURNS trigger LANGUAGE plpgsql
    SET search_path = pg_catalog
    AS $$BEGIN PERFORM pg_notify('%5', ''); RETURN NULL; END$$;
CREATE TRIGGER "CatalogueChanged" AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE
    ON %1."StoredQueries" FOR EACH STATEMENT EXECUTE FUNCTION %1.catalogue_changed();
)");
    // The index expressions are the very ones the queries sort by.
    return sql.arg(s)
        .arg(ServerLayoutComment(1))
        .arg(folded(QStringLiteral("\"JobTitle\"")), folded(QStringLiteral("\"Taskname\"")),
             QLatin1String(ServerCatalogueChannel))
        .arg(Connection::MaxValueBytes);
}

// What each step of the layout (layout_steps.h) adds to the tables of
// schemaSql(); %1 is the schema.
struct StepSql {
    int layout;
    const char* sql;
};
const StepSql kLayoutSteps[] = {
    // The unit of a task's hand locations; every task stored before is in
    // inches. Nothing else is ever stored in it.
    {2, "ALTER TABLE %1.\"Tasks\" ADD COLUMN \"LengthUnit\" text NOT NULL DEFAULT 'in'\n"
        "    CHECK (\"LengthUnit\" IN ('in', 'cm'))"},
    // A job's findings, a task's note and photos, each beside the record it
    // belongs to; a photo in parts (job_notes.h). The new tables take the
    // rights that the job and the task tables have been given, so that
    // whoever may save a job may save its notes.
    {3, "CREATE TABLE %1.\"JobFindings\" (\n"
        "    \"JobID\" integer PRIMARY KEY REFERENCES %1.\"Jobs\" (\"ID\"),\n"
        "    \"Findings\" text NOT NULL CHECK (octet_length(\"Findings\") <= 1000000)\n"
        ");\n"
        "CREATE TABLE %1.\"TaskNotes\" (\n"
        "    \"TaskID\" integer PRIMARY KEY REFERENCES %1.\"Tasks\" (\"ID\"),\n"
        "    \"Note\" text NOT NULL CHECK (octet_length(\"Note\") <= 1000000)\n"
        ");\n"
        "CREATE TABLE %1.\"TaskPhotos\" (\n"
        "    \"ID\" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,\n"
        "    \"TaskID\" integer NOT NULL REFERENCES %1.\"Tasks\" (\"ID\"),\n"
        "    \"Position\" smallint NOT NULL CHECK (\"Position\" BETWEEN 1 AND 6),\n"
        "    \"Part\" smallint NOT NULL CHECK (\"Part\" BETWEEN 1 AND 100),\n"
        "    \"Format\" text NOT NULL CHECK (\"Format\" IN ('jpeg', 'png')),\n"
        "    \"Photo\" bytea NOT NULL CHECK (octet_length(\"Photo\") BETWEEN 1 AND 480000),\n"
        "    UNIQUE (\"TaskID\", \"Position\", \"Part\")\n"
        ");\n"
        "DO $rights$\n"
        "DECLARE g record;\n"
        "BEGIN\n"
        "    FOR g IN SELECT t.target, x.privilege_type,\n"
        "                    CASE WHEN x.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(x.grantee)) END AS who\n"
        "             FROM (VALUES ('Jobs', 'JobFindings'), ('Tasks', 'TaskNotes'), ('Tasks', 'TaskPhotos'))\n"
        "                  AS t (source, target)\n"
        "             JOIN pg_class AS c ON c.relname = t.source AND c.relnamespace = '%1'::regnamespace\n"
        "             CROSS JOIN LATERAL aclexplode(c.relacl) AS x\n"
        "             WHERE x.grantee <> c.relowner\n"
        "    LOOP\n"
        "        EXECUTE format('GRANT %s ON %1.%I TO %s', g.privilege_type, g.target, g.who);\n"
        "    END LOOP;\n"
        "    FOR g IN SELECT x.privilege_type,\n"
        "                    CASE WHEN x.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(x.grantee)) END AS who\n"
        "             FROM pg_class AS c CROSS JOIN LATERAL aclexplode(c.relacl) AS x\n"
        "             WHERE c.oid = pg_get_serial_sequence('%1.\"Tasks\"', 'ID')::regclass\n"
        "               AND x.grantee <> c.relowner\n"
        "    LOOP\n"
        "        EXECUTE format('GRANT %s ON SEQUENCE %s TO %s', g.privilege_type,\n"
        "                       pg_get_serial_sequence('%1.\"TaskPhotos\"', 'ID'), g.who);\n"
        "    END LOOP;\n"
        "END\n"
        "$rights$"},
    // Each job saved from now on has a revision record: the job it revises
    // (at most one later job revises a job), when and by whom (the server's
    // login) it was saved. It takes the rights of the job table.
    {4, "CREATE TABLE %1.\"JobRevisions\" (\n"
        "    \"JobID\" integer PRIMARY KEY REFERENCES %1.\"Jobs\" (\"ID\"),\n"
        "    \"PreviousJobID\" integer UNIQUE REFERENCES %1.\"Jobs\" (\"ID\") CHECK (\"PreviousJobID\" <> \"JobID\"),\n"
        "    \"SavedAt\" timestamp NOT NULL,\n"
        "    \"SavedBy\" text NOT NULL CHECK (octet_length(\"SavedBy\") <= 1000000)\n"
        ");\n"
        "DO $rights$\n"
        "DECLARE g record;\n"
        "BEGIN\n"
        "    FOR g IN SELECT x.privilege_type,\n"
        "                    CASE WHEN x.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(x.grantee)) END AS who\n"
        "             FROM pg_class AS c CROSS JOIN LATERAL aclexplode(c.relacl) AS x\n"
        "             WHERE c.relname = 'Jobs' AND c.relnamespace = '%1'::regnamespace AND x.grantee <> c.relowner\n"
        "    LOOP\n"
        "        EXECUTE format('GRANT %s ON %1.\"JobRevisions\" TO %s', g.privilege_type, g.who);\n"
        "    END LOOP;\n"
        "END\n"
        "$rights$"},
    // Each job's identity, given when it is first saved; a job stored before
    // has none (JobIdentity makes it one from the job itself). No two jobs
    // have the same.
    // With it, trigram indexes of what the All Jobs find box seeks (the
    // titles, departments and analysts, and the task names), which serve the
    // ILIKE of the listing queries as they stand. They need the extension
    // pg_trgm: made here in the job database's schema where the server has
    // it and the user may (it is a trusted extension: the right to create in
    // the database is enough), used where it is there already. Without it
    // the find reads every job, and db check says so (ServerJobDatabaseNotes).
    {5, "ALTER TABLE %1.\"Jobs\" ADD COLUMN \"JobUUID\" uuid;\n"
        "CREATE UNIQUE INDEX \"JobsByIdentity\" ON %1.\"Jobs\" (\"JobUUID\");\n"
        "DO $step$\n"
        "DECLARE trgm text;\n"
        "BEGIN\n"
        "  IF NOT EXISTS (SELECT FROM pg_extension WHERE extname = 'pg_trgm')\n"
        "     AND EXISTS (SELECT FROM pg_available_extensions WHERE name = 'pg_trgm') THEN\n"
        "    BEGIN\n"
        "      CREATE EXTENSION pg_trgm SCHEMA %1;\n"
        "    EXCEPTION WHEN insufficient_privilege THEN NULL;\n"
        "    END;\n"
        "  END IF;\n"
        "  SELECT quote_ident(nspname) INTO trgm FROM pg_extension JOIN pg_namespace AS n\n"
        "    ON n.oid = extnamespace WHERE extname = 'pg_trgm';\n"
        "  IF trgm IS NOT NULL THEN\n"
        "    EXECUTE format('CREATE INDEX \"JobsByWords\" ON %1.\"Jobs\" USING gin (\"JobTitle\" %s.gin_trgm_ops, '\n"
        "                   '\"Department\" %s.gin_trgm_ops, \"Analyst\" %s.gin_trgm_ops)', trgm, trgm, trgm);\n"
        "    EXECUTE format('CREATE INDEX \"TasksByWords\" ON %1.\"Tasks\" USING gin (\"Taskname\" %s.gin_trgm_ops)',\n"
        "                   trgm);\n"
        "  END IF;\n"
        "END\n"
        "$step$"},
};
static_assert(Connection::MaxValueBytes == 1000000 && PhotoPartBytes == 480000 && CTask::MaxPhotos == 6,
              "the bounds written into the steps above");

// Writes names as the text of a PostgreSQL array: JID and CLI give {"JID","CLI"}, and an empty
// list gives {}.
QString arrayLiteral(const QStringList& names)
{
    QStringList items;
    for (QString n : names) {
        // Backslashes are doubled before quotes are escaped. The other way round, the backslash
        // added before a quote would be doubled too, and the quote would end the item.
        n.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        items << QLatin1Char('"') + n + QLatin1Char('"');
    }
    return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
}

// What the database holds besides the system's own: schemas other than
// public, and tables, views, sequences and functions in public.
QStringList foreignObjects(PgConnection& c)
{
    // In a LIKE pattern a bare underscore stands for any character, so it is escaped: only names
    // that begin with pg_ are passed over, and a schema called pgdata is still found. Three rows
    // are enough to name in a refusal.
    return c.execTrusted(QStringLiteral(
        "SELECT what FROM ("
        " SELECT 'the schema ' || quote_ident(nspname) AS what FROM pg_namespace"
        "  WHERE nspname NOT IN ('public', 'information_schema') AND nspname NOT LIKE 'pg\\_%'"
        " UNION ALL"
        " SELECT 'the table ' || quote_ident(c.relname) FROM pg_class AS c"
        "  JOIN pg_namespace AS n ON n.oid = c.relnamespace WHERE n.nspname = 'public'"
        "  AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f')"
        " UNION ALL"
        " SELECT 'the function ' || quote_ident(p.proname) FROM pg_proc AS p"
        "  JOIN pg_namespace AS n ON n.oid = p.pronamespace WHERE n.nspname = 'public'"
        ") AS found ORDER BY 1 LIMIT 3"));
}

}  // namespace

const std::vector<StoredQueryDefinition>& ServerJobDatabaseCatalogue(int layout)
{
    return CatalogueOfLayout<makeCatalogue>(layout);
}

QStringList ServerJobDatabaseNotes(PgConnection& connection)
{
    if (connection.layout() < JobIdentityLayout)
        return {};
    const QStringList indexes = connection.execTrusted(
        QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = '%1' "
                       "AND indexname IN ('JobsByWords', 'TasksByWords')")
            .arg(QLatin1String(ServerJobSchema)));
    if (indexes.value(0) == QLatin1String("2"))
        return {};
    return {QStringLiteral(
                "the team database has no trigram index of the jobs' words (the server's extension "
                "pg_trgm was not there, or could not be made, when its layout %1 was made), so the "
                "All Jobs find box reads every job. The server's superuser can add it in the job "
                "database: CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA %2; CREATE INDEX \"JobsByWords\" "
                "ON %2.\"Jobs\" USING gin (\"JobTitle\" %2.gin_trgm_ops, \"Department\" %2.gin_trgm_ops, "
                "\"Analyst\" %2.gin_trgm_ops); CREATE INDEX \"TasksByWords\" ON %2.\"Tasks\" USING gin "
                "(\"Taskname\" %2.gin_trgm_ops);")
                .arg(JobIdentityLayout)
                .arg(QLatin1String(ServerJobSchema))};
}

QString ServerLayoutStepSql(int layout)
{
    for (const StepSql& step : kLayoutSteps)
        if (step.layout == layout)
            return QString::fromLatin1(step.sql).arg(QLatin1String(ServerJobSchema));
    return {};
}

void AddServerLayoutStep(PgConnection& connection, int layout)
{
    const QString sql = ServerLayoutStepSql(layout);
    if (sql.isEmpty())
        throw BrennockError(ErrorNumber::Database, QStringLiteral("UpgradeJobDatabase"),
                            QStringLiteral("This version has no step to layout %1.").arg(layout));
    // The steps run as the role that owns the schema (ServerUpgradeRefusal
    // has found that the user may act as it), until the transaction ends.
    connection.execParams(
        QStringLiteral("SELECT set_config('role', pg_get_userbyid(nspowner)::text, true) "
                       "FROM pg_namespace WHERE nspname = $1 "
                       "AND nspowner <> (SELECT oid FROM pg_roles WHERE rolname = current_user)"),
        {QString::fromLatin1(ServerJobSchema)});
    connection.execTrusted(sql);
}

void WriteServerLayout(PgConnection& connection, int layout)
{
    connection.execTrusted(QStringLiteral("COMMENT ON SCHEMA %1 IS '%2'")
                               .arg(QLatin1String(ServerJobSchema), ServerLayoutComment(layout)));
}

void CreateServerJobDatabase(const QString& uri, PasswordSource* passwords, int layout)
{
    std::shared_ptr<PgConnection> c;
    const QString name = ServerNameWithoutPassword(uri);
    try {
        c = PgConnection::open(uri, Connection::Mode::ReadWrite, passwords, false);
        c->beginTransaction();
        const QStringList schema = c->execTrusted(
            QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = '%1'")
                .arg(QLatin1String(ServerJobSchema)));
        if (!schema.isEmpty())
            throw BrennockError(ErrorNumber::Database, kCreateSource,
                                QStringLiteral("It already holds a job database (schema %1).")
                                    .arg(QLatin1String(ServerJobSchema)));
        const QStringList found = foreignObjects(*c);
        if (!found.isEmpty())
            throw BrennockError(
                ErrorNumber::Database, kCreateSource,
                QStringLiteral("It is not empty: it holds %1. A job database is only created in "
                               "an empty database (make one with createdb), so that nothing "
                               "else in it is touched.")
                    .arg(found.join(QStringLiteral(", "))));
        c->execTrusted(schemaSql());
        // A new database's tables are those of an older one brought up to
        // date: every layout holds the same tables however it was made.
        for (int step = 2; step <= layout; ++step)
            AddServerLayoutStep(*c, step);
        if (layout != 1)
            WriteServerLayout(*c, layout);
        for (const StoredQueryDefinition& d : ServerJobDatabaseCatalogue(layout))
            AddServerStoredQuery(*c, d);
        c->commitTransaction();
    } catch (const BrennockError& e) {
        if (c)
            c->rollbackTransaction();
        throw BrennockError(ErrorNumber::Database, kCreateSource,
                            QStringLiteral("The job database %1 could not be created. %2")
                                .arg(name, e.description()));
    }
}

void AddServerStoredQuery(PgConnection& connection, const StoredQueryDefinition& d)
{
    // The array travels as its text form and is cast on the server. Name is the primary key, so
    // adding a name that is already there, in the same spelling, raises BrennockError and does not
    // replace the entry.
    connection.execParams(QStringLiteral("INSERT INTO %1.\"StoredQueries\" (\"Name\", \"Sql\", "
                                         "\"Parameters\") VALUES ($1, $2, $3::text[])")
                              .arg(QLatin1String(ServerJobSchema)),
                          {d.name, d.sql, arrayLiteral(d.parameters)}, PGRES_COMMAND_OK);
}

void ReplaceServerStoredQuery(PgConnection& connection, const StoredQueryDefinition& d)
{
    connection.execParams(QStringLiteral("UPDATE %1.\"StoredQueries\" SET \"Sql\" = $2, "
                                         "\"Parameters\" = $3::text[] WHERE lower(\"Name\") = "
                                         "lower($1)")
                              .arg(QLatin1String(ServerJobSchema)),
                          {d.name, d.sql, arrayLiteral(d.parameters)}, PGRES_COMMAND_OK);
}

QString ServerUpgradeRefusal(PgConnection& connection)
{
    // Changing the tables is for the role that owns them: in a team set up
    // as the administrator's guide has it, a role nobody logs in as. Whoever
    // may act as that role (a member of it, or the server's superuser) may
    // upgrade; the steps then run as that role, so that what they make
    // belongs to it too. An analyst of the team may only read and add jobs.
    const PgResultHandle r = connection.execParams(
        QStringLiteral("SELECT current_user::text, pg_get_userbyid(n.nspowner)::text, "
                       "pg_has_role(n.nspowner, 'MEMBER') "
                       "AND coalesce(bool_and(pg_has_role(c.relowner, 'MEMBER')), true), current_database() "
                       "FROM pg_namespace AS n LEFT JOIN pg_class AS c ON c.relnamespace = n.oid "
                       "AND c.relname IN ('Jobs', 'Tasks', 'JobTasks', 'StoredQueries') "
                       "WHERE n.nspname = $1 GROUP BY n.nspowner"),
        {QString::fromLatin1(ServerJobSchema)});
    if (PQntuples(r.get()) == 0 || QByteArray(PQgetvalue(r.get(), 0, 2)) == "t")
        return {};
    // The command that works: the superuser's, on the server itself, where
    // the server lets its own postgres user in through its socket.
    const QString database = QString::fromUtf8(PQgetvalue(r.get(), 0, 3));
    return QStringLiteral("Only the role that owns the tables of the team database (%1), or a "
                          "member of it, may change them, and you are connected as %2. The "
                          "administrator runs the upgrade on the server, as its superuser: "
                          "runuser -u postgres -- brennock-cli db upgrade postgresql:///%3")
        .arg(QString::fromUtf8(PQgetvalue(r.get(), 0, 1)), QString::fromUtf8(PQgetvalue(r.get(), 0, 0)),
             QString::fromUtf8(QUrl::toPercentEncoding(database)));
}

// A query that fails becomes one more problem in the list instead of an exception, so the caller
// still gets an answer to show.
QStringList ServerJobDatabaseProblems(PgConnection& connection)
{
    QStringList problems;
    try {
        // A schema without a comment gives an empty text through coalesce, and a missing schema
        // gives no row, which value(0) turns into an empty text as well. Both then count as layout
        // 0.
        const QString comment =
            connection
                .execTrusted(QStringLiteral("SELECT coalesce(obj_description(oid, 'pg_namespace'), "
                                            "'') FROM pg_namespace WHERE nspname = '%1'")
                                 .arg(QLatin1String(ServerJobSchema)))
                .value(0);
        const int layout = ServerLayoutOf(comment);
        // Layout 0 stands for a comment that cannot be read as one of a job database. A layout
        // equal to the program's own or older is no problem here.
        if (layout == 0)
            problems << QStringLiteral("The schema %1 does not say that it holds a Brennock II job "
                                       "database (its comment is \"%2\").")
                            .arg(QLatin1String(ServerJobSchema), comment);
        else if (layout > ServerJobDatabaseVersion)
            problems << QStringLiteral("The job database has layout %1, newer than this program "
                                       "knows (%2).")
                            .arg(layout)
                            .arg(ServerJobDatabaseVersion);
    } catch (const BrennockError& e) {
        problems << e.description();
    }
    return problems;
}
