// The job's database operations: saving a job with its tasks and reading
// jobs and tasks back, always through the stored queries of gDatabase.

#include "database.h"
#include "error.h"
#include "frequency_memo.h"
#include "job.h"
#include "job_database.h"
#include "number_text.h"
#include "ole_date.h"
#include "stored_jobs.h"
#include "stored_query.h"
#include "task_record.h"

#include <QScopeGuard>

namespace {

const QString kJobsKey = QString::fromLatin1(JobTreeRootKey);

// A title or task name that another program left Null is shown as empty.
QString textOrEmpty(const RecordSet& rs, int field)
{
    return rs.isNull(field) ? QString() : rs.asText(field);
}

// One stored task by its ID; Eof when the task is no longer stored.
RecordSet openTask(Connection& db, int32_t taskID)
{
    QueryDef getTask = db.QueryDefs(QStringLiteral("qryGetTasks"));
    getTask.setInt32(QStringLiteral("TaskID"), taskID);
    return getTask.OpenRecordset();
}

// Lets the job's kept record set go of the file when an operation ends, so
// that no read lock outlives the operation.
class DetachOnExit {
public:
    explicit DetachOnExit(std::shared_ptr<RecordSet>& rs) : m_rs(rs) {}
    ~DetachOnExit()
    {
        if (m_rs) {
            try {
                m_rs->Detach();
            } catch (...) {
                m_rs->Close();
            }
        }
    }
    DetachOnExit(const DetachOnExit&) = delete;
    DetachOnExit& operator=(const DetachOnExit&) = delete;

private:
    std::shared_ptr<RecordSet>& m_rs;
};

}  // namespace

// ---------------------------------------------------------------- saving

void CJob::SaveJob(Currency CLI)
{
    Connection& db = OpenJobDatabase("CJob::SaveJob");
    const int32_t previousJobID = lJobID;
    // Saving walks the tasks through the current task; the task on the
    // worksheet is the current task again afterwards, whatever happens.
    const std::shared_ptr<CTask> worksheetTask = m_task;
    const auto keepCurrentTask = qScopeGuard([&] { m_task = worksheetTask; });
    try {
        // One transaction: a save that fails anywhere leaves the file as it was.
        Connection::Transaction transaction(db);
        RefuseSavingWithTriggers(db, QStringLiteral("CJob::SaveJob"));
        SaveJobRecord(CLI);
        lJobID = GetJobID();
        SaveJobTasks();
        transaction.Commit();
    } catch (const BrennockError& e) {
        lJobID = previousJobID;
        throw BrennockError(e.number(), QStringLiteral("CJob::SaveJob"),
                            QStringLiteral("The job was not saved; nothing of it was stored. ")
                                + e.description());
    } catch (...) {
        lJobID = previousJobID;
        throw;
    }
}

void CJob::SaveJobRecord(Currency CLI)
{
    QueryDef qd = OpenJobDatabase("CJob::SaveJobRecord").QueryDefs(QStringLiteral("qrySaveJob"));
    qd.setText(QStringLiteral("JobTitle"), JobTitle());
    qd.setText(QStringLiteral("JobDescription"), JobDescription());
    qd.setText(QStringLiteral("Analyst"), Analyst());
    if (HasAnalysisDate())
        qd.setDate(QStringLiteral("AnalysisDate"), AnalysisDate());
    else
        qd.setNull(QStringLiteral("AnalysisDate"));
    qd.setText(QStringLiteral("Department"), Department());
    qd.setCurrency(QStringLiteral("CLI"), CLI);
    qd.Execute();
}

int32_t CJob::GetJobID()
{
    return IdOfRecordJustStored(OpenJobDatabase("CJob::GetJobID"), StoredRecordKind::Job,
                                QStringLiteral("CJob::GetJobID"));
}

int32_t CJob::GetTaskID()
{
    return IdOfRecordJustStored(OpenJobDatabase("CJob::GetTaskID"), StoredRecordKind::Task,
                                QStringLiteral("CJob::GetTaskID"));
}

void CJob::SaveJobTasks()
{
    for (int32_t p = 1; p <= TaskCount(); ++p) {
        // The key the task was added under always finds it, even when its
        // name was changed afterwards through the current task.
        UpdateTaskObjectFromCollection(colTasks.key(p));
        SaveTaskRecord();
        const int32_t taskID = GetTaskID();
        SaveJobTaskLink(taskID);
    }
}

void CJob::SaveTaskRecord()
{
    const CTask& t = Task();
    QueryDef qd = OpenJobDatabase("CJob::SaveTaskRecord").QueryDefs(QStringLiteral("qrySaveTask"));
    for (const TaskField* f : TaskFieldsInStoredOrder())
        SetTaskParameter(qd, *f, f->value(t));
    qd.Execute();
}

void CJob::SaveJobTaskLink(int32_t lTaskID)
{
    QueryDef qd =
        OpenJobDatabase("CJob::SaveJobTaskLink").QueryDefs(QStringLiteral("qrySaveJobTask"));
    qd.setInt32(QStringLiteral("TaskID"), lTaskID);
    qd.setInt32(QStringLiteral("JobID"), lJobID);
    qd.Execute();
}

// ------------------------------------------------------------- retrieving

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

QString jobInPlace(int place)
{
    return QStringLiteral("job in place %1 of the list").arg(place);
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

void CJob::RetrieveJobs(JobTreeTarget& tvwJobs)
{
    Connection& db = OpenJobDatabase("CJob::RetrieveJobs");
    tvwJobs.clearNodes();
    // What was added is shown, also when the rebuild stops half-way.
    auto complete = qScopeGuard([&] { tvwJobs.nodesComplete(); });
    tvwJobs.addNode(QString(), kJobsKey, QStringLiteral("JOB DATA"), std::nullopt);
    m_treeJobIds.clear();
    const auto forgetIds = qScopeGuard([&] { m_treeJobIds = {}; });
    // A job or task whose values cannot be read is left out, and said once;
    // every other one is listed.
    std::vector<LeftOutRecord> leftOut;
    // One query for the whole tree where the catalogue has it: on a server
    // that is one round trip instead of one per job and one per task.
    if (db.hasQuery(QStringLiteral("qryGetJobTree")))
        RetrieveJobTree(db, tvwJobs, leftOut);
    else
        RetrieveJobsOneByOne(db, tvwJobs, leftOut);
    RetrieveJobPeople(db, tvwJobs);
    complete.dismiss();
    tvwJobs.nodesComplete();
    ReportLeftOut(QStringLiteral("the All Jobs view"), leftOut);
}

void CJob::RetrieveJobTree(Connection& db, JobTreeTarget& tvwJobs, std::vector<LeftOutRecord>& leftOut)
{
    RecordSet rows = db.QueryDefs(QStringLiteral("qryGetJobTree")).OpenRecordset();
    if (rows.Eof())
        return;
    const JobNodeFields job(rows);
    const TaskNodeFields task(rows);
    const int fTaskID = rows.fieldIndex(QStringLiteral("TaskID"));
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
                const JobNode node = job.read(rows, jobID);
                jobLeftOut = false;
                lJobID = jobID;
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

// Each job's department and analyst, for a search of the tree: from
// qryGetJobPeople in one result, or else from qryGetOneJob job by job (a file
// made by an earlier version), which costs a query a job on top of the ones
// the tree took that way. A record that cannot be read gives its job none:
// the job is listed all the same.
void CJob::RetrieveJobPeople(Connection& db, JobTreeTarget& tvwJobs)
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
    for (const int32_t id : m_treeJobIds) {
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

// The tree as the catalogue's ten queries give it: the jobs, then for each
// job its links and for each link its task.
void CJob::RetrieveJobsOneByOne(Connection& db, JobTreeTarget& tvwJobs,
                                std::vector<LeftOutRecord>& leftOut)
{
    const QString qryGetJobTask = QStringLiteral("qryGetJobTask");
    const QString JID = QStringLiteral("JID");
    const QString TaskIDName = QStringLiteral("TaskID");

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
        lJobID = jobID;
        tvwJobs.addJob(node);
        m_treeJobIds.push_back(jobID);

        QueryDef getLinks = db.QueryDefs(qryGetJobTask);
        getLinks.setInt32(JID, lJobID);
        RecordSet links = getLinks.OpenRecordset();
        if (links.Eof())
            continue;
        const int fTaskID = links.fieldIndex(TaskIDName);
        for (; !links.Eof(); links.MoveNext()) {
            int32_t taskID = 0;
            try {
                taskID = links.asInt32(fTaskID);
            } catch (const DamagedRecordError& e) {
                leftOut.push_back({QStringLiteral("a task link of job %1").arg(lJobID), e.description()});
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
                    tvwJobs.addTask(lJobID, node);
                } catch (const DamagedRecordError& e) {
                    leftOut.push_back({TaskRecordName(taskID, lJobID), e.description()});
                }
            }
        }
    }
}

void CJob::RetrieveOneJob(int32_t lJID, TaskListTarget& lstTasks)
{
    Connection& db = OpenJobDatabase("CJob::RetrieveOneJob");
    DetachOnExit detach(rsTasks);
    colTasks.clear();
    m_taskCount = colTasks.count();

    {
        QueryDef getJob = db.QueryDefs(QStringLiteral("qryGetOneJob"));
        getJob.setInt32(QStringLiteral("JID"), lJID);
        RecordSet job = getJob.OpenRecordset();
        if (job.Eof())
            throw BrennockError(ErrorNumber::Database, QStringLiteral("CJob::RetrieveOneJob"),
                                QStringLiteral("The job (ID %1) is no longer in the job database.")
                                    .arg(lJID));
        UpdateJobObjectFromRecordset(job);
    }

    std::vector<LeftOutRecord> leftOut;
    FrequencyMemo memo;
    QueryDef getLinks = db.QueryDefs(QStringLiteral("qryGetJobTask"));
    getLinks.setInt32(QStringLiteral("JID"), lJID);
    for (RecordSet links = getLinks.OpenRecordset(); !links.Eof(); links.MoveNext()) {
        int32_t taskID = 0;
        try {
            taskID = links.asInt32(QStringLiteral("TaskID"));
        } catch (const DamagedRecordError& e) {
            leftOut.push_back({QStringLiteral("a task link of job %1").arg(lJID), e.description()});
            continue;
        }
        // The previous task's record set goes first, so that its statement
        // can serve this run.
        rsTasks.reset();
        rsTasks = std::make_shared<RecordSet>(openTask(db, taskID));
        if (rsTasks->Eof())
            throw BrennockError(ErrorNumber::Database, QStringLiteral("CJob::RetrieveOneJob"),
                                QStringLiteral("A task of this job (task ID %1) is no longer in "
                                               "the job database.")
                                    .arg(taskID));
        if (!UpdateTaskOrLeaveOut(TaskRecordName(taskID, lJID), leftOut))
            continue;
        lstTasks.addTask(ListedTask(taskID, Task(), memo, lJID, JobTitle()));
    }
    ReportLeftOut(QStringLiteral("the task list"), leftOut);
}

bool CJob::UpdateTaskOrLeaveOut(const QString& record, std::vector<LeftOutRecord>& leftOut)
{
    // A task that cannot be read leaves the current task as it was.
    const CTask before = Task();
    try {
        UpdateTaskObjectFromRecordset();
        return true;
    } catch (const DamagedRecordError& e) {
        Task() = before;
        leftOut.push_back({record, e.description()});
        return false;
    }
}

void CJob::UpdateJobObjectFromRecordset(RecordSet& rs)
{
    // Another program may leave any header field Null: it reads as empty.
    setDepartment(textOrEmpty(rs, rs.fieldIndex(QStringLiteral("Department"))));
    setJobTitle(textOrEmpty(rs, rs.fieldIndex(QStringLiteral("JobTitle"))));
    setAnalyst(textOrEmpty(rs, rs.fieldIndex(QStringLiteral("Analyst"))));
    setJobDescription(textOrEmpty(rs, rs.fieldIndex(QStringLiteral("JobDescription"))));
    const int date = rs.fieldIndex(QStringLiteral("AnalysisDate"));
    setAnalysisDate(rs.isNull(date) ? NoDate() : rs.asDate(date));
}

void CJob::RetrieveOneTask(int32_t lTaskID)
{
    Connection& db = OpenJobDatabase("CJob::RetrieveOneTask");
    DetachOnExit detach(rsTasks);
    rsTasks.reset();
    rsTasks = std::make_shared<RecordSet>(openTask(db, lTaskID));
    if (rsTasks->Eof())
        throw BrennockError(ErrorNumber::Database, QStringLiteral("CJob::RetrieveOneTask"),
                            QStringLiteral("The task (ID %1) is no longer in the job database.")
                                .arg(lTaskID));
    UpdateTaskObjectFromRecordset();
}

void CJob::RetrieveAllTasks(TaskListTarget& lstTasks)
{
    Connection& db = OpenJobDatabase("CJob::RetrieveAllTasks");
    // Which job each task came from, to tell tasks of one name apart; read
    // before the list's own query, whose record set the job keeps.
    const TaskJobs jobs = readTaskJobs(db);
    DetachOnExit detach(rsTasks);
    rsTasks.reset();
    rsTasks = std::make_shared<RecordSet>(db.QueryDefs(QStringLiteral("qryGetAllTasks")).OpenRecordset());
    if (rsTasks->Eof())
        return;
    std::vector<LeftOutRecord> leftOut;
    FrequencyMemo memo;
    const int fID = rsTasks->fieldIndex(QStringLiteral("ID"));
    for (int place = 1; !rsTasks->Eof(); rsTasks->MoveNext(), ++place) {
        int32_t id = 0;
        try {
            id = rsTasks->asInt32(fID);
        } catch (const DamagedRecordError& e) {
            leftOut.push_back({QStringLiteral("task in place %1 of the list").arg(place), e.description()});
            continue;
        }
        if (UpdateTaskOrLeaveOut(TaskRecordName(id), leftOut)) {
            const auto job = jobs.jobOfTask.constFind(id);
            if (job == jobs.jobOfTask.constEnd())
                lstTasks.addTask(ListedTask(id, Task(), memo, 0, QString()));
            else
                lstTasks.addTask(ListedTask(id, Task(), memo, jobs.jobs[*job].first, jobs.jobs[*job].second));
        }
    }
    ReportLeftOut(QStringLiteral("the task list"), leftOut);
}

void CJob::UpdateTaskObjectFromRecordset()
{
    if (!rsTasks)
        throw BrennockError(ErrorNumber::Database,
                            QStringLiteral("CJob::UpdateTaskObjectFromRecordset"),
                            QStringLiteral("No task record has been read."));
    const RecordSet& rs = *rsTasks;
    ReadTaskFields(rs, Task());
}
