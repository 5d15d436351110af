// The job store: saving a job with its tasks and reading stored jobs and
// tasks back, always through the stored queries of the session it is given.

#include "job_store.h"
#include "layout_steps.h"

#include "engine_metadata.h"
#include "error.h"
#include "frequency_memo.h"
#include "job.h"
#include "job_database.h"
#include "job_delete.h"
#include "job_identity.h"
#include "job_notes.h"
#include "job_revisions.h"
#include "catalogue_upgrade.h"
#include "number_text.h"
#include "stored_query.h"
#include "task_record.h"

#include <QHash>
#include <QSet>
#include <QScopeGuard>

namespace {

const QString kJobsKey = QString::fromLatin1(JobTreeRootKey);
const QString kSource = QStringLiteral("Stored jobs");

// A title, task name or header text that another program left Null reads as
// empty.
QString textOrEmpty(const RecordSet& rs, int field)
{
    return rs.isNull(field) ? QString() : rs.asText(field);
}

[[noreturn]] void damaged(const QString& why)
{
    throw DamagedRecordError(ErrorNumber::Database, kSource, why);
}

// One stored task by its ID; Eof when the task is no longer stored.
RecordSet openTask(Connection& db, int32_t taskID)
{
    QueryDef getTask = db.QueryDefs(QStringLiteral("qryGetTasks"));
    getTask.setInt32(QStringLiteral("TaskID"), taskID);
    return getTask.OpenRecordset();
}

// The header of a job record: its texts (Null read as empty) and its date
// (an empty one read as no date).
void readJobHeader(const RecordSet& rs, StoredJob& job)
{
    job.department = textOrEmpty(rs, rs.fieldIndex(QStringLiteral("Department")));
    job.jobTitle = textOrEmpty(rs, rs.fieldIndex(QStringLiteral("JobTitle")));
    job.analyst = textOrEmpty(rs, rs.fieldIndex(QStringLiteral("Analyst")));
    job.jobDescription = textOrEmpty(rs, rs.fieldIndex(QStringLiteral("JobDescription")));
    const int date = rs.fieldIndex(QStringLiteral("AnalysisDate"));
    if (!rs.isNull(date))
        job.analysisDate = rs.asDate(date);
    // From JobIdentityLayout on; a job stored before has none.
    if (rs.hasField(QStringLiteral("JobUUID")))
        job.identity = textOrEmpty(rs, rs.fieldIndex(QStringLiteral("JobUUID")));
}

QString jobInPlace(int place)
{
    return QStringLiteral("job in place %1 of the list").arg(place);
}

QString linkOfJob(int32_t jobID)
{
    return QStringLiteral("a task link of job %1").arg(jobID);
}

// ------------------------------------------------ the rule for damaged rows
//
// One reading of a stored job (JobAccess::readJob) finds what it cannot read;
// what follows from it is said here, once for every caller. The two
// consequences differ on purpose: a listing is for the eyes, and may show
// what it can read as long as it names what it left out; a copy or an export
// hands the job on, and must never pass on an incomplete job as if it were
// whole, so it names the job and leaves it out (or fails) instead.

// What a listing names: "task 12 of job 7", or the job's link.
LeftOutRecord listedAs(const LeftOutTask& t, int32_t jobID)
{
    if (t.kind == LeftOutTask::Kind::UnreadableLink)
        return {linkOfJob(jobID), t.why};
    return {TaskRecordName(t.taskId, jobID), t.why};
}

// Why a job is not taken whole.
QString refusalOf(const LeftOutTask& t)
{
    switch (t.kind) {
    case LeftOutTask::Kind::UnreadableLink:
        return t.why;
    case LeftOutTask::Kind::NotStored:
        return QStringLiteral("Its task %1 is not stored.").arg(t.taskId);
    case LeftOutTask::Kind::Unreadable:
        break;
    }
    return QStringLiteral("Its task %1: %2").arg(t.taskId).arg(t.why);
}

// The job of a whole reading, or DamagedRecordError saying why there is none.
const StoredJob& wholeJob(const JobReading& reading)
{
    if (!reading.found)
        damaged(QStringLiteral("The stored query qryGetOneJob gives no record for it."));
    if (!reading.leftOut.empty())
        damaged(refusalOf(reading.leftOut.front()));
    return reading.job;
}

// ---------------------------------------------------------------- saving

void saveJobRecord(Connection& db, const CJob& job, Currency cli, const QString& identity)
{
    QueryDef qd = db.QueryDefs(QStringLiteral("qrySaveJob"));
    SetJobParameters(qd, job, cli);
    // From JobIdentityLayout on the job is stored with its identity.
    if (qd.takesParameter(QStringLiteral("JobUUID")))
        qd.setText(QStringLiteral("JobUUID"), identity);
    qd.Execute();
}

// Every field of the task table (calc/task_fields.h) that the database
// stores goes to its parameter: a field added there is saved without a change
// here.
void saveTaskRecord(Connection& db, const CTask& t)
{
    QueryDef qd = db.QueryDefs(QStringLiteral("qrySaveTask"));
    SetTaskParameters(qd, t, db);
    qd.Execute();
}

void saveJobTaskLink(Connection& db, int32_t taskID, int32_t jobID)
{
    QueryDef qd = db.QueryDefs(QStringLiteral("qrySaveJobTask"));
    qd.setInt32(QStringLiteral("TaskID"), taskID);
    qd.setInt32(QStringLiteral("JobID"), jobID);
    qd.Execute();
}

}  // namespace

// ------------------------------------------- the stored-query way of an engine

void SetJobParameters(QueryDef& qd, const CJob& job, Currency cli)
{
    qd.setText(QStringLiteral("JobTitle"), job.JobTitle());
    qd.setText(QStringLiteral("JobDescription"), job.JobDescription());
    qd.setText(QStringLiteral("Analyst"), job.Analyst());
    if (job.HasAnalysisDate())
        qd.setDate(QStringLiteral("AnalysisDate"), job.AnalysisDate());
    else
        qd.setNull(QStringLiteral("AnalysisDate"));
    qd.setText(QStringLiteral("Department"), job.Department());
    qd.setCurrency(QStringLiteral("CLI"), cli);
}

int32_t JobAccess::saveJob(Connection& db, const CJob& job, Currency cli, const QString& identity,
                           std::optional<int32_t> revises) const
{
    saveJobRecord(db, job, cli, identity);
    const int32_t jobID =
        IdOfRecordJustStored(db, StoredRecordKind::Job, QStringLiteral("CJob::GetJobID"));
    // In the order the tasks were added, not the grid's: the entry under
    // each position is the task as it was added.
    std::vector<int32_t> taskIDs;
    for (int32_t p = 1; p <= job.TaskCount(); ++p) {
        saveTaskRecord(db, *job.Tasks().item(p));
        const int32_t taskID =
            IdOfRecordJustStored(db, StoredRecordKind::Task, QStringLiteral("CJob::GetTaskID"));
        saveJobTaskLink(db, taskID, jobID);
        taskIDs.push_back(taskID);
    }
    // What the layout keeps beside the job.
    if (KeepsNotes(db) && HasNotes(job))
        SaveJobNotes(db, jobID, job, taskIDs);
    if (KeepsRevisions(db))
        SaveRevisionRecord(db, jobID, revises);
    return jobID;
}

void JobAccess::readHeader(const RecordSet& rs, StoredJob& job)
{
    readJobHeader(rs, job);
}

void JobAccess::readLinkedTasks(JobReading& reading, const std::vector<Link>& links, DamagedRecords rule,
                                const std::function<LinkedTask(const Link&)>& readTask,
                                const TaskRead& onTask)
{
    const bool whole = rule == DamagedRecords::RefuseJob;
    // The links first: a job whose own links cannot be read is refused
    // before any of its tasks is read.
    if (whole) {
        for (const Link& link : links) {
            if (!link.why.isEmpty()) {
                reading.leftOut.push_back({LeftOutTask::Kind::UnreadableLink, 0, link.why});
                return;
            }
        }
    }
    for (const Link& link : links) {
        if (!link.why.isEmpty()) {
            reading.leftOut.push_back({LeftOutTask::Kind::UnreadableLink, 0, link.why});
            continue;
        }
        LinkedTask read = readTask(link);
        if (!read.stored) {
            reading.leftOut.push_back({LeftOutTask::Kind::NotStored, link.taskId, QString()});
            return;
        }
        if (!read.why.isEmpty()) {
            reading.leftOut.push_back({LeftOutTask::Kind::Unreadable, link.taskId, read.why});
            if (whole)
                return;
            continue;
        }
        reading.job.tasks.push_back(std::move(read.task));
        reading.job.taskIds.push_back(link.taskId);
        if (onTask)
            onTask(reading.job, link.taskId, reading.job.tasks.back());
    }
}

JobReading JobAccess::readJob(Connection& db, int32_t id, DamagedRecords rule,
                              const TaskRead& onTask) const
{
    JobReading reading;
    reading.job.id = id;
    {
        QueryDef getJob = db.QueryDefs(QStringLiteral("qryGetOneJob"));
        getJob.setInt32(QStringLiteral("JID"), id);
        RecordSet rs = getJob.OpenRecordset();
        if (rs.Eof())
            return reading;
        readJobHeader(rs, reading.job);
    }
    reading.found = true;

    std::vector<Link> links;
    {
        QueryDef getLinks = db.QueryDefs(QStringLiteral("qryGetJobTask"));
        getLinks.setInt32(QStringLiteral("JID"), id);
        for (RecordSet rs = getLinks.OpenRecordset(); !rs.Eof(); rs.MoveNext()) {
            try {
                links.push_back({rs.asInt32(QStringLiteral("TaskID")), QString()});
            } catch (const DamagedRecordError& e) {
                links.push_back({0, e.description()});
                // Under RefuseJob the job is refused by this link: nothing
                // after it is needed.
                if (rule == DamagedRecords::RefuseJob)
                    break;
            }
        }
    }
    readLinkedTasks(reading, links, rule, [&db](const Link& link) {
        LinkedTask read;
        RecordSet rs = openTask(db, link.taskId);
        if (rs.Eof())
            return read;
        read.stored = true;
        try {
            read.task = ReadTaskRecord(rs, db.layout());
        } catch (const DamagedRecordError& e) {
            read.why = e.description();
        }
        return read;
    }, onTask);
    return reading;
}

const JobAccess& EngineMetadata::jobAccess() const
{
    static const JobAccess storedQueries;
    return storedQueries;
}

// ------------------------------------------------------------- the store

JobStore::JobStore(const std::shared_ptr<Connection>& db, const QString& source)
    : m_db([&]() -> Connection& {
          if (!db)
              throw BrennockError(ErrorNumber::Database, source,
                                  QStringLiteral("No job database is open."));
          return *db;
      }())
{
}

const JobAccess& JobStore::jobAccess() const
{
    return m_db.engine().jobAccess();
}

QString JobStore::LayoutShortfall(const CJob& job)
{
    const auto shortfall = [&]() -> QString {
        for (int32_t p = 1; p <= job.TaskCount(); ++p)
            if (QString why = TaskLayoutRefusal(*job.Tasks().item(p), m_db); !why.isEmpty())
                return why;
        return {};
    };
    const auto notesShortfall = [&]() -> QString {
        if (KeepsNotes(m_db) || !HasNotes(job))
            return {};
        return QStringLiteral("The job has findings, a task's note or photos, which the job database %1 cannot "
                              "hold: it has layout %2, and notes and photos are kept from layout %3 on. %4")
            .arg(m_db.path())
            .arg(EffectiveLayout(m_db.layout()))
            .arg(NotesLayout)
            .arg(UpgradeAdvice(m_db));
    };
    if (shortfall().isEmpty() && notesShortfall().isEmpty())
        return {};
    m_db.refreshLayout();
    if (QString why = shortfall(); !why.isEmpty())
        return why;
    return notesShortfall();
}

std::optional<int32_t> JobStore::FindJobByIdentity(const QString& identity)
{
    std::optional<QueryDef> find = m_db.findQuery(QStringLiteral("qryFindJobs"));
    if (!find)
        return std::nullopt;
    find->setText(QStringLiteral("JobUUIDs"), identity);
    RecordSet rs = find->OpenRecordset();
    if (rs.Eof())
        return std::nullopt;
    return rs.asInt32(QStringLiteral("ID"));
}

namespace {

bool jobIsStored(Connection& db, int32_t jobId)
{
    QueryDef find = db.QueryDefs(QStringLiteral("qryGetOneJob"));
    find.setInt32(QStringLiteral("JID"), jobId);
    return !find.OpenRecordset().Eof();
}

}  // namespace

// Throws RevisionConflictError when a revision of `previous` may not be
// saved as its newest: it is no longer stored, or someone saved a revision
// of it since.
void RequireRevisable(Connection& db, int32_t previous)
{
    if (!jobIsStored(db, previous))
        throw RevisionConflictError(RevisionConflictError::Kind::JobDeleted, previous, JobRevision{},
                                    QStringLiteral("The job %1 was deleted from the job database after you "
                                                   "opened it.")
                                        .arg(previous));
    if (NextRevision(db, previous)) {
        const JobRevision newest = LatestRevision(db, previous);
        throw RevisionConflictError(RevisionConflictError::Kind::NewerRevision, previous, newest,
                                    QStringLiteral("Since you opened this job, %1 saved a newer revision of "
                                                   "it (job %2).")
                                        .arg(SavedByAndWhen(newest))
                                        .arg(newest.jobId));
    }
}


int32_t JobStore::SaveJob(CJob& job, Currency cli, SaveOutcome* outcome, const QString& given)
{
    const QString source = QStringLiteral("CJob::SaveJob");
    // The same job after a save that was never confirmed goes under the same
    // identity, which the job database is asked for first: it is never
    // stored twice. Anything else saved is a job of its own.
    const QByteArray content = SavedContent(job, cli);
    const bool again = !job.unconfirmedSave().identity.isEmpty() && job.unconfirmedSave().content == content;
    const QString identity = again ? job.unconfirmedSave().identity : !given.isEmpty() ? given : NewJobIdentity();
    if (outcome)
        *outcome = SaveOutcome{identity, false};
    std::optional<int32_t> previous;
    bool revisions = false;
    const auto stored = [&](int32_t jobID, bool before) {
        job.setJobID(jobID);
        job.setUnconfirmedSave({});
        // The job in the window is now that record: its next save revises it.
        if (revisions)
            job.setRevisionOf(CJob::StoredAs{jobID, m_db.path()});
        if (outcome)
            outcome->storedBefore = before;
        return jobID;
    };
    try {
        // A task that the database would read back as another is never
        // stored.
        if (const QString why = LayoutShortfall(job); !why.isEmpty())
            throw BrennockError(ErrorNumber::Database, source, why);
        revisions = KeepsRevisions(m_db);
        // A revision of a job of this database only: one opened from
        // another is a new job here.
        if (revisions && job.revisionOf() && job.revisionOf()->database == m_db.path())
            previous = job.revisionOf()->jobId;
        if (again)
            if (const std::optional<int32_t> found = FindJobByIdentity(identity))
                return stored(*found, true);
        // One transaction: a save that fails anywhere leaves the file as it was.
        Connection::Transaction transaction(m_db);
        // The check goes with the save's first request where the engine can:
        // on a server that costs no round trip of its own.
        RefuseSavingWithTriggers(m_db, source, TriggerCheck::WithFirstRequest);
        // Nothing is saved over a revision someone else saved meanwhile, nor
        // as a revision of a job that is gone.
        if (previous && !jobAccess().refusesConflicts(m_db))
            RequireRevisable(m_db, *previous);
        const int32_t jobID = jobAccess().saveJob(m_db, job, cli, identity, previous);
        m_db.engine().jobsStored(m_db, {jobID});
        transaction.Commit();
        return stored(jobID, false);
    } catch (const RevisionConflictError&) {
        throw;
    } catch (const CommitUnconfirmedError& e) {
        // The job database is asked (on a new connection) whether it holds
        // the job: the answer that never came, by the job's identity.
        std::optional<int32_t> found;
        try {
            if (m_db.findQuery(QStringLiteral("qryFindJobs")))
                found = FindJobByIdentity(identity);
            else
                throw ConnectionLostError(source, QStringLiteral("This job database keeps no identities "
                                                                 "of its jobs (it is of an earlier layout), "
                                                                 "so it cannot be asked."));
        } catch (const BrennockError& asking) {
            job.setUnconfirmedSave({identity, content});
            throw CommitUnconfirmedError(
                source, QStringLiteral("Whether the job was saved is not known: %1 The job database could "
                                       "not be asked whether it holds the job (%2) Save it again when "
                                       "the job database can be reached: it is asked first, and the "
                                       "job is not stored twice.")
                            .arg(e.description(), asking.description()));
        }
        if (found)
            return stored(*found, false);
        throw ConnectionLostError(source, QStringLiteral("The job was not saved; nothing of it was stored. %1 "
                                                         "Asked again, the job database does not hold it.")
                                              .arg(e.description()));
    } catch (const BrennockError& e) {
        // Two saves of a revision of one job at the same moment: the
        // database took the other one, and says so by the failure of this
        // one. It is the same conflict, told the same way.
        if (previous) {
            try {
                RequireRevisable(m_db, *previous);
            } catch (const RevisionConflictError&) {
                throw;
            } catch (const BrennockError&) {
            }
        }
        throw BrennockError(e.number(), source,
                            QStringLiteral("The job was not saved; nothing of it was stored. ")
                                + e.description());
    }
}

// ------------------------------------------------------------- the tree

namespace {

// The fields of a job node and of a task node in a result, found once.
struct JobNodeFields {
    int id, title, cli, date;
    explicit JobNodeFields(const RecordSet& rs)
        : id(rs.fieldIndex(QStringLiteral("ID"))),
          title(rs.fieldIndex(QStringLiteral("JobTitle"))),
          cli(rs.fieldIndex(QStringLiteral("CLI"))),
          date(rs.fieldIndex(QStringLiteral("AnalysisDate")))
    {
    }
    // Throws DamagedRecordError for a value that cannot be read.
    JobNode read(const RecordSet& rs, int32_t jobID) const
    {
        JobNode node;
        node.id = jobID;
        node.title = textOrEmpty(rs, title);
        if (!rs.isNull(cli))
            node.cli = rs.asCurrency(cli);
        if (!rs.isNull(date))
            node.analysisDate = rs.asDate(date);
        return node;
    }
};

struct TaskNodeFields {
    int name, lc, avg, max, freq;
    explicit TaskNodeFields(const RecordSet& rs)
        : name(rs.fieldIndex(QStringLiteral("Taskname"))),
          lc(rs.fieldIndex(QStringLiteral("LC"))),
          avg(rs.fieldIndex(QStringLiteral("AvgWgt"))),
          max(rs.fieldIndex(QStringLiteral("MaxWgt"))),
          freq(rs.fieldIndex(QStringLiteral("Freq")))
    {
    }
    TaskNode read(const RecordSet& rs) const
    {
        TaskNode node;
        node.pounds = !rs.isNull(lc) && rs.asInt16(lc) == 51;
        node.name = textOrEmpty(rs, name);
        if (!rs.isNull(avg))
            node.avgWgt = rs.asSingle(avg);
        if (!rs.isNull(max))
            node.maxWgt = rs.asSingle(max);
        if (!rs.isNull(freq))
            node.frequency = rs.asCurrency(freq);
        return node;
    }
};

// The tree reads only the figures its nodes show, not whole tasks; a job or
// task whose figures cannot be read is left out of it and named, as a
// listing leaves out what it cannot read.

// The tree from `query` (qryGetJobTree, or qryGetLatestJobTree where the
// job database keeps revisions), in one result.
void retrieveJobTree(Connection& db, CJob& working, JobTreeTarget& tvwJobs,
                     std::vector<LeftOutRecord>& leftOut, const QString& query)
{
    RecordSet rows = db.QueryDefs(query).OpenRecordset();
    if (rows.Eof())
        return;
    const JobNodeFields job(rows);
    const TaskNodeFields task(rows);
    const int fTaskID = rows.fieldIndex(QStringLiteral("TaskID"));
    const int fPrevious = rows.hasField(QStringLiteral("PreviousJobID"))
                              ? rows.fieldIndex(QStringLiteral("PreviousJobID"))
                              : -1;
    // The rows of one job follow each other; its first row makes its node.
    bool inJob = false;
    bool jobLeftOut = false;
    int32_t jobID = 0;
    int place = 0;
    for (; !rows.Eof(); rows.MoveNext()) {
        int32_t id = 0;
        try {
            id = rows.asInt32(job.id);
        } catch (const DamagedRecordError& e) {
            leftOut.push_back({jobInPlace(place + 1), e.description()});
            inJob = false;
            continue;
        }
        if (!inJob || id != jobID) {
            inJob = true;
            jobID = id;
            ++place;
            try {
                JobNode node = job.read(rows, jobID);
                if (fPrevious >= 0 && !rows.isNull(fPrevious))
                    node.previous = rows.asInt32(fPrevious);
                jobLeftOut = false;
                working.setJobID(jobID);
                tvwJobs.addJob(node);
            } catch (const DamagedRecordError& e) {
                leftOut.push_back({JobRecordName(jobID), e.description()});
                jobLeftOut = true;
            }
        }
        // A job without tasks, and a link whose task is gone, add no task.
        if (jobLeftOut || rows.isNull(fTaskID))
            continue;
        int32_t taskID = 0;
        try {
            taskID = rows.asInt32(fTaskID);
            TaskNode node = task.read(rows);
            node.id = taskID;
            tvwJobs.addTask(jobID, node);
        } catch (const DamagedRecordError& e) {
            leftOut.push_back({TaskRecordName(taskID, jobID), e.description()});
        }
    }
}

// The tree as the catalogue's ten queries give it: the jobs, then for each
// job its links and for each link its task. Gives the jobs it listed.
std::vector<int32_t> retrieveJobsOneByOne(Connection& db, CJob& working, JobTreeTarget& tvwJobs,
                                          std::vector<LeftOutRecord>& leftOut)
{
    // Where the database keeps revisions, only the latest of each job, as
    // qryGetLatestJobTree lists them.
    const bool latestOnly = KeepsRevisions(db);
    const QString qryGetJobTask = QStringLiteral("qryGetJobTask");
    const QString JID = QStringLiteral("JID");
    const QString TaskIDName = QStringLiteral("TaskID");

    std::vector<int32_t> listed;
    RecordSet jobs = db.QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
    const JobNodeFields job(jobs);
    for (int place = 1; !jobs.Eof(); jobs.MoveNext(), ++place) {
        JobNode node;
        int32_t jobID = 0;
        try {
            jobID = jobs.asInt32(job.id);
            node = job.read(jobs, jobID);
        } catch (const DamagedRecordError& e) {
            leftOut.push_back({jobID != 0 ? JobRecordName(jobID) : jobInPlace(place),
                               e.description()});
            continue;
        }
        if (latestOnly) {
            try {
                if (NextRevision(db, jobID))
                    continue;
                if (const std::optional<JobRevision> own = RevisionOf(db, jobID))
                    node.previous = own->previous;
            } catch (const DamagedRecordError& e) {
                leftOut.push_back({JobRecordName(jobID), e.description()});
                continue;
            }
        }
        working.setJobID(jobID);
        tvwJobs.addJob(node);
        listed.push_back(jobID);

        QueryDef getLinks = db.QueryDefs(qryGetJobTask);
        getLinks.setInt32(JID, jobID);
        RecordSet links = getLinks.OpenRecordset();
        if (links.Eof())
            continue;
        const int fTaskID = links.fieldIndex(TaskIDName);
        for (; !links.Eof(); links.MoveNext()) {
            int32_t taskID = 0;
            try {
                taskID = links.asInt32(fTaskID);
            } catch (const DamagedRecordError& e) {
                leftOut.push_back({linkOfJob(jobID), e.description()});
                continue;
            }
            RecordSet taskRecord = openTask(db, taskID);
            if (taskRecord.Eof())
                continue;  // the task record is gone: no node
            const TaskNodeFields task(taskRecord);
            for (; !taskRecord.Eof(); taskRecord.MoveNext()) {
                try {
                    TaskNode node = task.read(taskRecord);
                    node.id = taskID;
                    tvwJobs.addTask(jobID, node);
                } catch (const DamagedRecordError& e) {
                    leftOut.push_back({TaskRecordName(taskID, jobID), e.description()});
                }
            }
        }
    }
    return listed;
}

// Each job's department and analyst, for a search of the tree: from
// qryGetJobPeople in one result, or else from qryGetOneJob job by job (a file
// made by an earlier version), which costs a query a job on top of the ones
// the tree took that way. A record that cannot be read gives its job none:
// the job is listed all the same.
void retrieveJobPeople(Connection& db, JobTreeTarget& tvwJobs, const std::vector<int32_t>& listed)
{
    const QString department = QStringLiteral("Department");
    const QString analyst = QStringLiteral("Analyst");
    if (db.hasQuery(QStringLiteral("qryGetJobPeople"))) {
        RecordSet rows = db.QueryDefs(QStringLiteral("qryGetJobPeople")).OpenRecordset();
        if (rows.Eof())
            return;
        const int fID = rows.fieldIndex(QStringLiteral("ID"));
        const int fDepartment = rows.fieldIndex(department);
        const int fAnalyst = rows.fieldIndex(analyst);
        for (; !rows.Eof(); rows.MoveNext()) {
            try {
                tvwJobs.setJobPeople(rows.asInt32(fID), textOrEmpty(rows, fDepartment),
                                     textOrEmpty(rows, fAnalyst));
            } catch (const DamagedRecordError&) {
            }
        }
        return;
    }
    if (db.hasQuery(QStringLiteral("qryGetJobTree")))
        return;  // a catalogue made with the tree query but before this one
    for (const int32_t id : listed) {
        QueryDef getJob = db.QueryDefs(QStringLiteral("qryGetOneJob"));
        getJob.setInt32(QStringLiteral("JID"), id);
        RecordSet rs = getJob.OpenRecordset();
        if (rs.Eof())
            continue;
        try {
            tvwJobs.setJobPeople(id, textOrEmpty(rs, rs.fieldIndex(department)),
                                 textOrEmpty(rs, rs.fieldIndex(analyst)));
        } catch (const DamagedRecordError&) {
        }
    }
}

// For each stored task, the first job that lists it (its ID and title): from
// qryGetJobTree in one result where the catalogue has it, else job by job.
// A record that cannot be read gives no job; a failure of a query itself is
// the listing's failure.
struct TaskJobs {
    std::vector<std::pair<int32_t, QString>> jobs;
    QHash<int32_t, uint32_t> jobOfTask;  // task ID -> index into jobs
};

TaskJobs readTaskJobs(Connection& db)
{
    TaskJobs found;
    const auto note = [&](int32_t taskID) {
        if (!found.jobOfTask.contains(taskID))
            found.jobOfTask.insert(taskID, uint32_t(found.jobs.size() - 1));
    };
    if (db.hasQuery(QStringLiteral("qryGetJobTree"))) {
        RecordSet rows = db.QueryDefs(QStringLiteral("qryGetJobTree")).OpenRecordset();
        if (rows.Eof())
            return found;
        const int fID = rows.fieldIndex(QStringLiteral("ID"));
        const int fTitle = rows.fieldIndex(QStringLiteral("JobTitle"));
        const int fTaskID = rows.fieldIndex(QStringLiteral("TaskID"));
        for (; !rows.Eof(); rows.MoveNext()) {
            try {
                const int32_t id = rows.asInt32(fID);
                if (found.jobs.empty() || found.jobs.back().first != id)
                    found.jobs.emplace_back(id, textOrEmpty(rows, fTitle));
                if (!rows.isNull(fTaskID))
                    note(rows.asInt32(fTaskID));
            } catch (const DamagedRecordError&) {
            }
        }
        return found;
    }
    RecordSet jobs = db.QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
    if (jobs.Eof())
        return found;
    const int fID = jobs.fieldIndex(QStringLiteral("ID"));
    const int fTitle = jobs.fieldIndex(QStringLiteral("JobTitle"));
    for (; !jobs.Eof(); jobs.MoveNext()) {
        try {
            found.jobs.emplace_back(jobs.asInt32(fID), textOrEmpty(jobs, fTitle));
        } catch (const DamagedRecordError&) {
            continue;
        }
        QueryDef getLinks = db.QueryDefs(QStringLiteral("qryGetJobTask"));
        getLinks.setInt32(QStringLiteral("JID"), found.jobs.back().first);
        RecordSet links = getLinks.OpenRecordset();
        if (links.Eof())
            continue;
        const int fTaskID = links.fieldIndex(QStringLiteral("TaskID"));
        for (; !links.Eof(); links.MoveNext()) {
            try {
                note(links.asInt32(fTaskID));
            } catch (const DamagedRecordError&) {
            }
        }
    }
    return found;
}

}  // namespace

void JobStore::RetrieveJobs(CJob& job, JobTreeTarget& tvwJobs)
{
    tvwJobs.clearNodes();
    // What was added is shown, also when the rebuild stops half-way.
    auto complete = qScopeGuard([&] { tvwJobs.nodesComplete(); });
    tvwJobs.addNode(QString(), kJobsKey, QStringLiteral("JOB DATA"), std::nullopt);
    // A job or task whose values cannot be read is left out, and said once;
    // every other one is listed.
    std::vector<LeftOutRecord> leftOut;
    std::vector<int32_t> listed;
    // One query for the whole tree where the catalogue has it: on a server
    // that is one round trip instead of one per job and one per task.
    // Where the database keeps revisions, each job once, as its latest.
    if (KeepsRevisions(m_db) && m_db.hasQuery(QStringLiteral("qryGetLatestJobTree")))
        retrieveJobTree(m_db, job, tvwJobs, leftOut, QStringLiteral("qryGetLatestJobTree"));
    else if (!KeepsRevisions(m_db) && m_db.hasQuery(QStringLiteral("qryGetJobTree")))
        retrieveJobTree(m_db, job, tvwJobs, leftOut, QStringLiteral("qryGetJobTree"));
    else
        listed = retrieveJobsOneByOne(m_db, job, tvwJobs, leftOut);
    retrieveJobPeople(m_db, tvwJobs, listed);
    complete.dismiss();
    tvwJobs.nodesComplete();
    ReportLeftOut(QStringLiteral("the All Jobs view"), leftOut);
}

// ------------------------------------------------------- the task lists

void JobStore::RetrieveOneJob(CJob& job, int32_t jobId, TaskListTarget& lstTasks)
{
    job.ClearTasks();
    FrequencyMemo memo;
    // Listed as each task is read: what was listed stays, also when the
    // reading fails further on.
    const JobReading reading = jobAccess().readJob(
        m_db, jobId, DamagedRecords::LeaveOut,
        [&](const StoredJob& header, int32_t taskID, const CTask& task) {
            job.Task() = task;
            lstTasks.addTask(ListedTask(taskID, task, memo, jobId, header.jobTitle));
        });
    if (!reading.found)
        throw BrennockError(ErrorNumber::Database, QStringLiteral("CJob::RetrieveOneJob"),
                            QStringLiteral("The job (ID %1) is no longer in the job database.")
                                .arg(jobId));
    SetJobHeader(job, reading.job);
    std::vector<LeftOutRecord> leftOut;
    for (const LeftOutTask& t : reading.leftOut) {
        // A link to a task that is gone: the job is not as its links say.
        if (t.kind == LeftOutTask::Kind::NotStored)
            throw BrennockError(ErrorNumber::Database, QStringLiteral("CJob::RetrieveOneJob"),
                                QStringLiteral("A task of this job (task ID %1) is no longer in "
                                               "the job database.")
                                    .arg(t.taskId));
        leftOut.push_back(listedAs(t, jobId));
    }
    ReportLeftOut(QStringLiteral("the task list"), leftOut);
}

void JobStore::RetrieveOneTask(CJob& job, int32_t taskId)
{
    RecordSet rs = openTask(m_db, taskId);
    if (rs.Eof())
        throw BrennockError(ErrorNumber::Database, QStringLiteral("CJob::RetrieveOneTask"),
                            QStringLiteral("The task (ID %1) is no longer in the job database.")
                                .arg(taskId));
    // Field by field into the current task: a field that cannot be read
    // stops the copy there.
    ReadTaskFields(rs, job.Task(), m_db.layout());
    rs.Close();
    // Its note and photos come with it, as they would with its job.
    ReadTaskNotes(m_db, taskId, job.Task());
}

void JobStore::RetrieveAllTasks(CJob& job, TaskListTarget& lstTasks)
{
    // Which job each task came from, to tell tasks of one name apart.
    const TaskJobs jobs = readTaskJobs(m_db);
    // Each revision of a job stores its tasks anew: the tasks of an earlier
    // revision, which its History keeps, are not listed again.
    QSet<int32_t> earlier;
    for (const JobRevision& r : ReadAllRevisions(m_db))
        if (r.previous)
            earlier.insert(*r.previous);
    std::vector<LeftOutRecord> leftOut;
    FrequencyMemo memo;
    ForEachTask(
        [&](int32_t id, const CTask& task) {
            const auto found = jobs.jobOfTask.constFind(id);
            if (found != jobs.jobOfTask.constEnd() && earlier.contains(jobs.jobs[*found].first))
                return;
            job.Task() = task;
            if (found == jobs.jobOfTask.constEnd())
                lstTasks.addTask(ListedTask(id, task, memo, 0, QString()));
            else
                lstTasks.addTask(ListedTask(id, task, memo, jobs.jobs[*found].first, jobs.jobs[*found].second));
        },
        [&](const LeftOutRecord& record) { leftOut.push_back(record); });
    ReportLeftOut(QStringLiteral("the task list"), leftOut);
}

std::vector<std::optional<TaskRisk>> JobStore::TaskRisks(const std::vector<int32_t>& taskIds)
{
    std::vector<std::optional<TaskRisk>> risks(taskIds.size());
    FrequencyMemo memo;
    for (size_t i = 0; i < taskIds.size(); ++i) {
        RecordSet rs = openTask(m_db, taskIds[i]);
        if (rs.Eof())
            continue;
        try {
            risks[i] = TaskRiskOf(ReadTaskRecord(rs, m_db.layout()), memo);
        } catch (const DamagedRecordError&) {
        }
    }
    if (memo.failed())
        return std::vector<std::optional<TaskRisk>>(taskIds.size());
    return risks;
}

void JobStore::ForEachTask(const std::function<void(int32_t, const CTask&)>& onTask,
                           const std::function<void(const LeftOutRecord&)>& onLeftOut)
{
    // Every task there is: on a server a batch at a time.
    RecordSet tasks = m_db.QueryDefs(QStringLiteral("qryGetAllTasks")).OpenLargeRecordset();
    if (tasks.Eof())
        return;
    const int fID = tasks.fieldIndex(QStringLiteral("ID"));
    for (int place = 1; !tasks.Eof(); tasks.MoveNext(), ++place) {
        int32_t id = 0;
        bool idRead = false;
        CTask task;
        try {
            id = tasks.asInt32(fID);
            idRead = true;
            task = ReadTaskRecord(tasks, m_db.layout());
        } catch (const DamagedRecordError& e) {
            onLeftOut({idRead ? TaskRecordName(id) : QStringLiteral("task in place %1 of the list").arg(place),
                       e.description()});
            continue;
        }
        onTask(id, task);
    }
}

// ------------------------------------------------------------ whole jobs

StoredJob JobStore::ReadJob(int32_t id, JobParts parts)
{
    const JobReading reading = jobAccess().readJob(m_db, id, DamagedRecords::RefuseJob, {});
    StoredJob job = wholeJob(reading);
    if (!reading.besideRead) {
        readBeside(job, parts);
    } else if (parts == JobParts::Figures) {
        // As a reading of the figures alone gives it.
        job.findings.clear();
        job.revision.reset();
        for (CTask& t : job.tasks)
            t.setNote(QString());
    } else if (parts == JobParts::Everything && reading.hasPhotos) {
        ReadJobNotes(m_db, job, PhotoReading::PhotosOnly);
    }
    return job;
}

void JobStore::readBeside(StoredJob& job, JobParts parts)
{
    if (parts == JobParts::Figures)
        return;
    ReadJobNotes(m_db, job, parts == JobParts::Everything ? PhotoReading::InBatches : PhotoReading::None);
    job.revision = RevisionOf(m_db, job.id);
}

namespace {

// The ID of the job a listing gives at `place`, and its title as far as it
// can be read. A job whose ID cannot be read goes to onLeftOut, named by its
// place (and its title), and gives none.
std::optional<int32_t> listedJobID(const RecordSet& rows, int fID, int fTitle, int place,
                                   QString& title,
                                   const std::function<void(const LeftOutRecord&)>& onLeftOut)
{
    try {
        title = textOrEmpty(rows, fTitle);
    } catch (const DamagedRecordError&) {
        // Named by its ID alone; the reason comes later.
    }
    try {
        return rows.asInt32(fID);
    } catch (const DamagedRecordError& e) {
        QString name = jobInPlace(place);
        if (!title.isEmpty())
            name += QStringLiteral(" \"%1\"").arg(title);
        onLeftOut({name, e.description()});
        return std::nullopt;
    }
}

// Whether the current record belongs to job `id`.
bool sameJob(const RecordSet& rows, int field, int32_t id)
{
    try {
        return rows.asInt32(field) == id;
    } catch (const DamagedRecordError&) {
        return false;
    }
}

// ForEachJob through qryExportJobs: one result, the job's records one after
// the other, each job taken by the same rule as a job read query by query.
void forEachJobInOneResult(Connection& db, const std::function<void(const StoredJob&)>& onJob,
                           const std::function<void(const LeftOutRecord&)>& onLeftOut, JobParts parts)
{
    // The texts of all the jobs come first, in two results, rather than
    // two queries a job; photos are read task by task, as the jobs come.
    const StoredTexts texts = parts == JobParts::Figures ? StoredTexts{} : ReadAllTexts(db);
    const QHash<int32_t, JobRevision> revisions =
        parts == JobParts::Figures ? QHash<int32_t, JobRevision>{} : ReadAllRevisions(db);
    const std::optional<QSet<int32_t>> withPhotos =
        parts == JobParts::Everything && KeepsNotes(db) ? TasksWithPhotos(db) : std::nullopt;
    RecordSet rows = db.QueryDefs(QStringLiteral("qryExportJobs")).OpenLargeRecordset();
    if (rows.Eof())
        return;
    const int fID = rows.fieldIndex(QStringLiteral("ID"));
    const int fTitle = rows.fieldIndex(QStringLiteral("JobTitle"));
    const int fCLI = rows.fieldIndex(QStringLiteral("CLI"));
    const int fLink = rows.fieldIndex(QStringLiteral("LinkTaskID"));
    const int fTask = rows.fieldIndex(QStringLiteral("TaskID"));
    for (int place = 1; !rows.Eof(); ++place) {
        QString title;
        const std::optional<int32_t> listed = listedJobID(rows, fID, fTitle, place, title, onLeftOut);
        if (!listed) {
            rows.MoveNext();
            continue;
        }
        const int32_t id = *listed;
        JobReading reading;
        reading.found = true;
        reading.job.id = id;
        QString headerWhy;
        try {
            reading.job.cli = rows.isNull(fCLI) ? QString() : CurrencyToText(rows.asCurrency(fCLI));
            readJobHeader(rows, reading.job);
        } catch (const DamagedRecordError& e) {
            headerWhy = e.description();
        }
        do {
            if (headerWhy.isEmpty() && reading.leftOut.empty() && !rows.isNull(fLink)) {
                int32_t taskID = 0;
                try {
                    taskID = rows.asInt32(fLink);
                } catch (const DamagedRecordError& e) {
                    reading.leftOut.push_back({LeftOutTask::Kind::UnreadableLink, 0, e.description()});
                }
                if (reading.leftOut.empty() && rows.isNull(fTask)) {
                    reading.leftOut.push_back({LeftOutTask::Kind::NotStored, taskID, QString()});
                } else if (reading.leftOut.empty()) {
                    try {
                        reading.job.tasks.push_back(ReadTaskRecord(rows, db.layout()));
                        reading.job.taskIds.push_back(taskID);
                    } catch (const DamagedRecordError& e) {
                        reading.leftOut.push_back({LeftOutTask::Kind::Unreadable, taskID, e.description()});
                    }
                }
            }
            rows.MoveNext();
        } while (!rows.Eof() && sameJob(rows, fID, id));
        if (!headerWhy.isEmpty())
            onLeftOut({JobRecordName(id, title), headerWhy});
        else if (!reading.whole())
            onLeftOut({JobRecordName(id, title), refusalOf(reading.leftOut.front())});
        else {
            try {
                if (parts != JobParts::Figures) {
                    AttachTexts(texts, reading.job);
                    if (parts == JobParts::Everything && KeepsNotes(db))
                        ReadTaskPhotos(db, reading.job, withPhotos ? &*withPhotos : nullptr);
                    if (const auto r = revisions.constFind(id); r != revisions.constEnd())
                        reading.job.revision = *r;
                }
            } catch (const DamagedRecordError& e) {
                onLeftOut({JobRecordName(id, title), e.description()});
                continue;
            }
            onJob(reading.job);
        }
    }
}

}  // namespace

void JobStore::ForEachJob(const std::function<void(const StoredJob&)>& onJob,
                          const std::function<void(const LeftOutRecord&)>& onLeftOut, JobParts parts)
{
    // Where every query is a round trip (a server) the jobs come in one
    // result when the catalogue has qryExportJobs. Otherwise the queries the
    // window reads are kept to.
    if (m_db.engine().exportsInOneResult() && m_db.hasQuery(QStringLiteral("qryExportJobs"))) {
        forEachJobInOneResult(m_db, onJob, onLeftOut, parts);
        return;
    }
    RecordSet jobs = m_db.QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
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
            textOrEmpty(jobs, fTitle);
            const QString cli = jobs.isNull(fCLI) ? QString() : CurrencyToText(jobs.asCurrency(fCLI));
            StoredJob job = wholeJob(jobAccess().readJob(m_db, id, DamagedRecords::RefuseJob, {}));
            job.cli = cli;
            readBeside(job, parts);
            onJob(job);
        } catch (const DamagedRecordError& e) {
            onLeftOut({JobRecordName(id, title), e.description()});
        }
    }
}

// ---------------------------------------------------- changing and copying

QString JobStore::DeleteUnavailable()
{
    return DeleteJobUnavailable(m_db);
}

void JobStore::DeleteJob(int32_t jobId)
{
    DeleteStoredJob(m_db, jobId);
}

CopyCounts JobStore::CopyTo(JobStore& target)
{
    return CopyJobDatabase(m_db, target.m_db);
}
