/*
 * Reads jobs and tasks back from the database through its stored queries and hands them to
 * callbacks one at a time. Records are read field by field, and a value that cannot be read raises
 * DamagedRecordError; the walks catch it for the record at hand, pass its name and reason to
 * onLeftOut and go on with the next. Other errors, such as a query that fails, end the walk and
 * reach the caller. Jobs come either through several small queries or from one joined result, and
 * both ways share the same header and task readers.
 */
#include "stored_jobs.h"

#include "engine_metadata.h"
#include "error.h"
#include "frequency_memo.h"
#include "message_sink.h"
#include "number_text.h"
#include "stored_query.h"
#include "task_record.h"

namespace {

const QString kSource = QStringLiteral("Stored jobs");

// Texts that another program left Null read as empty, as the window reads them.
QString textOrEmpty(const RecordSet& rs, int field)
{
    return rs.isNull(field) ? QString() : rs.asText(field);
}

// Raises the same error as an unreadable field, so a record that is absent is left out and
// reported in the same way.
[[noreturn]] void damaged(const QString& why)
{
    throw DamagedRecordError(ErrorNumber::Database, kSource, why);
}

// The ID of the job a listing gives at `place`, and its title as far as it
// can be read. A job whose ID cannot be read goes to onLeftOut, named by its
// place (and its title), and gives none.
std::optional<int32_t> listedJobID(const RecordSet& rows, int fID, int fTitle, int place,
                                   QString& title,
                                   const std::function<void(const LeftOutRecord&)>& onLeftOut)
{
    // The title is read first so that a job with an unreadable ID can still be named by it. If the
    // title fails as well, it stays empty and only the place is given.
    try {
        title = textOrEmpty(rows, fTitle);
    } catch (const DamagedRecordError&) {
        // Named by its ID alone; the reason comes later.
    }
    try {
        return rows.asInt32(fID);
    } catch (const DamagedRecordError& e) {
        QString name = QStringLiteral("job in place %1 of the list").arg(place);
        if (!title.isEmpty())
            name += QStringLiteral(" \"%1\"").arg(title);
        onLeftOut({name, e.description()});
        return std::nullopt;
    }
}

// The header of a job record: its texts (Null read as empty) and its date (an
// empty one read as no date), as the window reads them.
void readJobHeader(const RecordSet& rs, StoredJob& job)
{
    job.department = textOrEmpty(rs, rs.fieldIndex(QStringLiteral("Department")));
    job.jobTitle = textOrEmpty(rs, rs.fieldIndex(QStringLiteral("JobTitle")));
    job.analyst = textOrEmpty(rs, rs.fieldIndex(QStringLiteral("Analyst")));
    job.jobDescription = textOrEmpty(rs, rs.fieldIndex(QStringLiteral("JobDescription")));
    const int date = rs.fieldIndex(QStringLiteral("AnalysisDate"));
    // A Null date leaves analysisDate as StoredJob sets it up.
    if (!rs.isNull(date))
        job.analysisDate = rs.asDate(date);
}

// The task of the current record, stored as `taskID`, added to the job; a
// field that cannot be read is named with the task.
void addTaskOfJob(const RecordSet& rs, int32_t taskID, StoredJob& job)
{
    try {
        // The task is read before either list grows. If reading throws, both keep their length, so
        // tasks and taskIds always match by position.
        job.tasks.push_back(ReadTaskRecord(rs));
        job.taskIds.push_back(taskID);
    } catch (const DamagedRecordError& e) {
        throw DamagedRecordError(e.number(), e.source(),
                                 QStringLiteral("Its task %1: %2").arg(taskID).arg(e.description()));
    }
}

// Puts a job together from three queries: its header, the IDs of its tasks and then each task by
// ID. It gives a whole job or throws; one bad task is enough to refuse the job. The CLI is passed
// in because qryGetOneJob does not supply it.
StoredJob readJob(Connection& db, int32_t id, const QString& cli)
{
    StoredJob job;
    job.id = id;
    job.cli = cli;
    {
        QueryDef q = db.QueryDefs(QStringLiteral("qryGetOneJob"));
        q.setInt32(QStringLiteral("JID"), id);
        RecordSet rs = q.OpenRecordset();
        if (rs.Eof())
            damaged(QStringLiteral("The stored query qryGetOneJob gives no record for it."));
        readJobHeader(rs, job);
    }
    // The IDs are collected first and that result is closed with its block, so it is no longer
    // open while the tasks are fetched. Their order is the order of the tasks in the job.
    std::vector<int32_t> taskIDs;
    {
        QueryDef q = db.QueryDefs(QStringLiteral("qryGetJobTask"));
        q.setInt32(QStringLiteral("JID"), id);
        for (RecordSet rs = q.OpenRecordset(); !rs.Eof(); rs.MoveNext())
            taskIDs.push_back(rs.asInt32(QStringLiteral("TaskID")));
    }
    for (int32_t taskID : taskIDs) {
        QueryDef q = db.QueryDefs(QStringLiteral("qryGetTasks"));
        q.setInt32(QStringLiteral("TaskID"), taskID);
        RecordSet rs = q.OpenRecordset();
        if (rs.Eof())
            damaged(QStringLiteral("Its task %1 is not stored.").arg(taskID));
        addTaskOfJob(rs, taskID, job);
    }
    return job;
}

}  // namespace

// The CLI of the job returned is empty, since only the listing queries supply it. An ID that is
// not stored raises DamagedRecordError.
StoredJob ReadStoredJob(Connection& db, int32_t id)
{
    return readJob(db, id, QString());
}

QString JobRecordName(int32_t id, const QString& title)
{
    QString name = QStringLiteral("job %1").arg(id);
    if (!title.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(title);
    return name;
}

QString TaskRecordName(int32_t taskID, int32_t jobID)
{
    QString name = QStringLiteral("task %1").arg(taskID);
    // A jobID of 0 means that no job is known: task 5 of job 7 becomes plain task 5.
    if (jobID != 0)
        name += QStringLiteral(" of job %1").arg(jobID);
    return name;
}

CTask ReadTaskRecord(const RecordSet& rs)
{
    CTask t;
    ReadTaskFields(rs, t);
    return t;
}

// Sets the fields one after the other, so when one cannot be read, t keeps the values set before
// it. ReadTaskRecord fills a task of its own and therefore never hands out a half-read one.
void ReadTaskFields(const RecordSet& rs, CTask& t)
{
    for (const TaskField* f : TaskFieldsInStoredOrder())
        f->setValue(t, ReadTaskField(rs, *f));
}

namespace {

// Whether the current record belongs to job `id`.
bool sameJob(const RecordSet& rows, int field, int32_t id)
{
    // An unreadable ID counts as another job. The current job ends there, and the caller's loop
    // meets the same record again as the start of a new one, where listedJobID reports it.
    try {
        return rows.asInt32(field) == id;
    } catch (const DamagedRecordError&) {
        return false;
    }
}

// ForEachStoredJob through qryExportJobs: one result, the job's records one
// after the other, read as readJob reads a job.
void forEachJobInOneResult(Connection& db, const std::function<void(const StoredJob&)>& onJob,
                           const std::function<void(const LeftOutRecord&)>& onLeftOut)
{
    RecordSet rows = db.QueryDefs(QStringLiteral("qryExportJobs")).OpenLargeRecordset();
    if (rows.Eof())
        return;
    const int fID = rows.fieldIndex(QStringLiteral("ID"));
    const int fTitle = rows.fieldIndex(QStringLiteral("JobTitle"));
    const int fCLI = rows.fieldIndex(QStringLiteral("CLI"));
    const int fLink = rows.fieldIndex(QStringLiteral("LinkTaskID"));
    const int fTask = rows.fieldIndex(QStringLiteral("TaskID"));
    // Each round handles one job, not one record, so place counts jobs. A record without a
    // readable ID is a round of its own and has to be stepped over here, or the loop would stay on
    // it.
    for (int place = 1; !rows.Eof(); ++place) {
        QString title;
        const std::optional<int32_t> listed = listedJobID(rows, fID, fTitle, place, title, onLeftOut);
        if (!listed) {
            rows.MoveNext();
            continue;
        }
        const int32_t id = *listed;
        StoredJob job;
        job.id = id;
        QString why;
        // A bad header is only noted in why. The job's remaining records must still be passed over
        // before the next job can begin.
        try {
            job.cli = rows.isNull(fCLI) ? QString() : CurrencyToText(rows.asCurrency(fCLI));
            readJobHeader(rows, job);
        } catch (const DamagedRecordError& e) {
            why = e.description();
        }
        // Runs at least once, as the first record holds both the header and the first task. With
        // three records of job 7 before one of job 8, it takes three and stops on job 8. This
        // needs the records of a job to lie next to each other. Once why is set, the rest are
        // skipped unread, so a job is reported once with its first fault.
        do {
            if (why.isEmpty() && !rows.isNull(fLink)) {
                try {
                    const int32_t taskID = rows.asInt32(fLink);
                    // A link without a task record means the task is gone. A job that has no tasks
                    // has a Null link instead and does not get here.
                    if (rows.isNull(fTask))
                        damaged(QStringLiteral("Its task %1 is not stored.").arg(taskID));
                    addTaskOfJob(rows, taskID, job);
                } catch (const DamagedRecordError& e) {
                    why = e.description();
                }
            }
            rows.MoveNext();
        } while (!rows.Eof() && sameJob(rows, fID, id));
        if (why.isEmpty())
            onJob(job);
        else
            onLeftOut({JobRecordName(id, title), why});
    }
}

}  // namespace

void ForEachStoredJob(Connection& db, const std::function<void(const StoredJob&)>& onJob,
                      const std::function<void(const LeftOutRecord&)>& onLeftOut)
{
    // Where every query is a round trip (a server) the jobs come in one
    // result when the catalogue has qryExportJobs. Otherwise the queries the
    // window reads are kept to.
    if (db.engine().exportsInOneResult() && db.hasQuery(QStringLiteral("qryExportJobs"))) {
        forEachJobInOneResult(db, onJob, onLeftOut);
        return;
    }
    RecordSet jobs = db.QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
    if (jobs.Eof())
        return;
    const int fID = jobs.fieldIndex(QStringLiteral("ID"));
    const int fTitle = jobs.fieldIndex(QStringLiteral("JobTitle"));
    const int fCLI = jobs.fieldIndex(QStringLiteral("CLI"));
    for (int place = 1; !jobs.Eof(); jobs.MoveNext(), ++place) {
        QString title;
        const std::optional<int32_t> listed = listedJobID(jobs, fID, fTitle, place, title, onLeftOut);
        if (!listed)
            continue;
        const int32_t id = *listed;
        try {
            // Called only for the error it may raise: listedJobID passes over an unreadable title,
            // and here that title makes the job a left-out one with its reason.
            textOrEmpty(jobs, fTitle);
            const QString cli = jobs.isNull(fCLI) ? QString() : CurrencyToText(jobs.asCurrency(fCLI));
            StoredJob job = readJob(db, id, cli);
            // The callback runs inside the try, so a DamagedRecordError it throws also reports the
            // job as left out.
            onJob(job);
        } catch (const DamagedRecordError& e) {
            onLeftOut({JobRecordName(id, title), e.description()});
        }
    }
}

std::vector<std::optional<TaskRisk>> ReadTaskRisks(Connection& db, const std::vector<int32_t>& taskIds)
{
    // One place for each ID asked for, in the same order. A task that is not stored or cannot be
    // read leaves its place empty: for IDs 4 and 9 with 9 gone, the second entry has no value.
    std::vector<std::optional<TaskRisk>> risks(taskIds.size());
    FrequencyMemo memo;
    for (size_t i = 0; i < taskIds.size(); ++i) {
        QueryDef getTask = db.QueryDefs(QStringLiteral("qryGetTasks"));
        getTask.setInt32(QStringLiteral("TaskID"), taskIds[i]);
        RecordSet rs = getTask.OpenRecordset();
        if (rs.Eof())
            continue;
        try {
            risks[i] = TaskRiskOf(ReadTaskRecord(rs), memo);
        } catch (const DamagedRecordError&) {
        }
    }
    // One memo serves all the tasks, so its failure puts every result in doubt. All are dropped
    // then, but the list keeps its length.
    if (memo.failed())
        return std::vector<std::optional<TaskRisk>>(taskIds.size());
    return risks;
}

void ForEachDamagedTask(Connection& db, const std::function<void(const LeftOutRecord&)>& onLeftOut)
{
    // The walk reads each task in full anyway, so an empty onTask is enough to find the damaged
    // ones.
    ForEachStoredTask(db, [](int32_t, const CTask&) {}, onLeftOut);
}

void ForEachStoredTask(Connection& db, const std::function<void(int32_t, const CTask&)>& onTask,
                       const std::function<void(const LeftOutRecord&)>& onLeftOut)
{
    RecordSet tasks = db.QueryDefs(QStringLiteral("qryGetAllTasks")).OpenRecordset();
    if (tasks.Eof())
        return;
    const int fID = tasks.fieldIndex(QStringLiteral("ID"));
    for (int place = 1; !tasks.Eof(); tasks.MoveNext(), ++place) {
        // The ID starts at 0 in each round and tells the handler how far reading came: still 0,
        // the task is named by its place in the list, otherwise by its ID.
        int32_t id = 0;
        CTask task;
        try {
            id = tasks.asInt32(fID);
            task = ReadTaskRecord(tasks);
        } catch (const DamagedRecordError& e) {
            onLeftOut({id != 0 ? TaskRecordName(id)
                               : QStringLiteral("task in place %1 of the list").arg(place),
                       e.description()});
            continue;
        }
        // Outside the try, so an error thrown by the callback goes to the caller and is not taken
        // for a damaged record.
        onTask(id, task);
    }
}

void ReportLeftOut(const QString& listing, const std::vector<LeftOutRecord>& leftOut)
{
    if (leftOut.empty())
        return;
    // At most ten records are described, which keeps the message box readable: with 12 left out,
    // ten are listed and the text ends with 2 more.
    constexpr size_t shown = 10;
    QString text = leftOut.size() == 1
                       ? QStringLiteral("A stored record could not be read and is left out of %1:")
                             .arg(listing)
                       : QStringLiteral("%1 stored records could not be read and are left out of "
                                        "%2:")
                             .arg(leftOut.size())
                             .arg(listing);
    // Both texts go into one arg call, which fills the markers in a single pass. A title that
    // itself contains %2 is therefore shown as it is.
    for (size_t i = 0; i < leftOut.size() && i < shown; ++i)
        text += QStringLiteral("\n\n%1: %2").arg(leftOut[i].record, leftOut[i].why);
    if (leftOut.size() > shown)
        text += QStringLiteral("\n\n... and %1 more.").arg(leftOut.size() - shown);
    text += QStringLiteral("\n\nThe others are all shown. The command brennock-cli db check "
                           "lists every damaged record of the file.");
    MsgBox(text, MsgButtons::OK, MsgIcon::Exclamation, QStringLiteral("Brennock II"));
}
