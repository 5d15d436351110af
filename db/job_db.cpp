// The job's database operations: saving a job with its tasks and reading
// jobs and tasks back, always through the stored queries of gDatabase.

#include "database.h"
#include "error.h"
#include "job.h"
#include "job_database.h"
#include "number_text.h"
#include "ole_date.h"
#include "stored_jobs.h"
#include "stored_query.h"

#include <QScopeGuard>

namespace {

const QString kJobsKey = QStringLiteral("JOBS");

// Job nodes are keyed by the job's ID: a job saved twice is stored twice under
// one title, and a title key would refuse the second node.
QString jobKey(int32_t id)
{
    return QStringLiteral("J") + QString::number(id);
}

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
        // The program makes no triggers; one found in the file could change
        // or delete stored jobs the moment this job is added.
        const QStringList triggers = TriggerNames(db);
        if (!triggers.isEmpty())
            throw BrennockError(ErrorNumber::Database, QStringLiteral("CJob::SaveJob"),
                                QStringLiteral("The job database holds triggers (%1), which the "
                                               "program never makes; they could change or delete "
                                               "stored jobs, so nothing is saved into this file. "
                                               "The command brennock-cli db check lists them.")
                                    .arg(triggers.join(QStringLiteral(", "))));
        SaveJobRecord(CLI);
        const int64_t stored = db.lastInsertRowId();
        lJobID = GetJobID();
        // An ID query that gives another record would link every task of the
        // job to that record.
        if (lJobID != stored)
            throw BrennockError(ErrorNumber::Database, QStringLiteral("CJob::GetJobID"),
                                QStringLiteral("The stored query qryGetJobID gave the ID %1, but "
                                               "the job was stored under the ID %2; its tasks "
                                               "would be linked to the wrong job.")
                                    .arg(lJobID)
                                    .arg(stored));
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

namespace {

int32_t firstID(const QString& queryName, const char* source)
{
    RecordSet rs = OpenJobDatabase(source).QueryDefs(queryName).OpenRecordset();
    if (rs.Eof())
        throw BrennockError(ErrorNumber::Database, QString::fromLatin1(source),
                            QStringLiteral("The stored query %1 gave no record, so the ID of the "
                                           "record just stored is not known.")
                                .arg(queryName));
    return rs.asInt32(QStringLiteral("ID"));
}

}  // namespace

int32_t CJob::GetJobID()
{
    return firstID(QStringLiteral("qryGetJobID"), "CJob::GetJobID");
}

int32_t CJob::GetTaskID()
{
    return firstID(QStringLiteral("qryGetTaskID"), "CJob::GetTaskID");
}

void CJob::SaveJobTasks()
{
    for (int32_t p = 1; p <= TaskCount(); ++p) {
        // The key the task was added under always finds it, even when its
        // name was changed afterwards through the current task.
        UpdateTaskObjectFromCollection(colTasks.key(p));
        SaveTaskRecord();
        const int64_t stored = OpenJobDatabase("CJob::SaveJobTasks").lastInsertRowId();
        const int32_t taskID = GetTaskID();
        if (taskID != stored)
            throw BrennockError(ErrorNumber::Database, QStringLiteral("CJob::GetTaskID"),
                                QStringLiteral("The stored query qryGetTaskID gave the ID %1, but "
                                               "the task was stored under the ID %2; the job "
                                               "would be linked to the wrong task.")
                                    .arg(taskID)
                                    .arg(stored));
        SaveJobTaskLink(taskID);
    }
}

void CJob::SaveTaskRecord()
{
    const CTask& t = Task();
    QueryDef qd = OpenJobDatabase("CJob::SaveTaskRecord").QueryDefs(QStringLiteral("qrySaveTask"));
    qd.setText(QStringLiteral("Taskname"), t.Name());
    qd.setInt16(QStringLiteral("AngleDest"), t.AngleDest());
    qd.setInt16(QStringLiteral("AngleOrigin"), t.AngleOrigin());
    qd.setSingle(QStringLiteral("AvgWgt"), t.AvgWgt());
    qd.setText(QStringLiteral("Coupling"), t.Coupling());
    qd.setBoolean(QStringLiteral("DestControl"), t.DestControl());
    qd.setSingle(QStringLiteral("Duration"), t.Duration());
    qd.setCurrency(QStringLiteral("Frequency"), t.Frequency());
    qd.setInt16(QStringLiteral("HorizonDest"), t.HorizonDest());
    qd.setInt16(QStringLiteral("HorizonOrigin"), t.HorizonOrigin());
    qd.setInt16(QStringLiteral("LC"), t.LC());
    qd.setSingle(QStringLiteral("MaxWgt"), t.MaxWgt());
    qd.setInt16(QStringLiteral("VertDest"), t.VertDest());
    qd.setInt16(QStringLiteral("VertOrigin"), t.VertOrigin());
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

void CJob::RetrieveJobs(JobTreeTarget& tvwJobs)
{
    Connection& db = OpenJobDatabase("CJob::RetrieveJobs");
    tvwJobs.clearNodes();
    tvwJobs.addNode(QString(), kJobsKey, QStringLiteral("JOB DATA"), std::nullopt);

    const QString qryGetJobTask = QStringLiteral("qryGetJobTask");
    const QString JID = QStringLiteral("JID");
    const QString TaskIDName = QStringLiteral("TaskID");
    const QString pounds = QStringLiteral(" Lb.");
    const QString kilograms = QStringLiteral(" Kg.");
    // A job or task whose values cannot be read is left out, and said once;
    // every other one is listed.
    std::vector<LeftOutRecord> leftOut;

    RecordSet jobs = db.QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
    const int fTitle = jobs.fieldIndex(QStringLiteral("JobTitle"));
    const int fCLI = jobs.fieldIndex(QStringLiteral("CLI"));
    const int fDate = jobs.fieldIndex(QStringLiteral("AnalysisDate"));
    const int fID = jobs.fieldIndex(QStringLiteral("ID"));
    for (int place = 1; !jobs.Eof(); jobs.MoveNext(), ++place) {
        QString text;
        int32_t jobID = 0;
        try {
            jobID = jobs.asInt32(fID);
            text = textOrEmpty(jobs, fTitle);
            text += QStringLiteral("    CLI =  ");
            if (!jobs.isNull(fCLI))
                text += CurrencyToText(jobs.asCurrency(fCLI));
            text += QStringLiteral("    Analysis Date ");
            if (!jobs.isNull(fDate))
                text += OleDateToText(jobs.asDate(fDate));
        } catch (const DamagedRecordError& e) {
            leftOut.push_back({jobID != 0 ? JobRecordName(jobID)
                                          : QStringLiteral("job in place %1 of the list").arg(place),
                               e.description()});
            continue;
        }
        lJobID = jobID;
        const QString key = jobKey(lJobID);
        tvwJobs.addNode(kJobsKey, key, text, lJobID);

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
            RecordSet task = openTask(db, taskID);
            if (task.Eof())
                continue;  // the task record is gone: no node
            const int fName = task.fieldIndex(QStringLiteral("Taskname"));
            const int fLC = task.fieldIndex(QStringLiteral("LC"));
            const int fAvg = task.fieldIndex(QStringLiteral("AvgWgt"));
            const int fMax = task.fieldIndex(QStringLiteral("MaxWgt"));
            const int fFreq = task.fieldIndex(QStringLiteral("Freq"));
            for (; !task.Eof(); task.MoveNext()) {
                QString node;
                try {
                    const QString& unit =
                        !task.isNull(fLC) && task.asInt16(fLC) == 51 ? pounds : kilograms;
                    node = textOrEmpty(task, fName);
                    node += QStringLiteral("  Avg. Weight = ");
                    if (!task.isNull(fAvg))
                        node += SingleToText(task.asSingle(fAvg));
                    node += unit;
                    node += QStringLiteral("  Maximum Wgt. = ");
                    if (!task.isNull(fMax))
                        node += SingleToText(task.asSingle(fMax));
                    node += unit;
                    node += QStringLiteral("   Frequency = ");
                    if (!task.isNull(fFreq))
                        node += CurrencyToText(task.asCurrency(fFreq));
                    node += QStringLiteral(" Lifts per minute");
                } catch (const DamagedRecordError& e) {
                    leftOut.push_back({TaskRecordName(taskID, lJobID), e.description()});
                    continue;
                }
                tvwJobs.addNode(key, QString(), node, std::nullopt);
            }
        }
    }
    ReportLeftOut(QStringLiteral("the All Jobs view"), leftOut);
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
        lstTasks.addItem(Task().Name(), taskID);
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
    DetachOnExit detach(rsTasks);
    rsTasks.reset();
    rsTasks = std::make_shared<RecordSet>(db.QueryDefs(QStringLiteral("qryGetAllTasks")).OpenRecordset());
    if (rsTasks->Eof())
        return;
    std::vector<LeftOutRecord> leftOut;
    const int fID = rsTasks->fieldIndex(QStringLiteral("ID"));
    for (int place = 1; !rsTasks->Eof(); rsTasks->MoveNext(), ++place) {
        int32_t id = 0;
        try {
            id = rsTasks->asInt32(fID);
        } catch (const DamagedRecordError& e) {
            leftOut.push_back({QStringLiteral("task in place %1 of the list").arg(place), e.description()});
            continue;
        }
        if (UpdateTaskOrLeaveOut(TaskRecordName(id), leftOut))
            lstTasks.addItem(Task().Name(), id);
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
    CTask& t = Task();
    // Field by field through the setters, in this order: a field that cannot
    // be read stops the copy there, with the fields before it already set.
    t.setName(textOrEmpty(rs, rs.fieldIndex(QStringLiteral("Taskname"))));
    t.setAngleDest(rs.asInt16(QStringLiteral("AngleDest")));
    t.setAngleOrigin(rs.asInt16(QStringLiteral("AngleOrigin")));
    t.setAvgWgt(rs.asSingle(QStringLiteral("AvgWgt")));
    t.setCoupling(rs.asText(QStringLiteral("Coupling")));
    t.setDestControl(rs.asBoolean(QStringLiteral("DestControl")));
    t.setDuration(rs.asSingle(QStringLiteral("Duration")));
    t.setFrequency(rs.asCurrency(QStringLiteral("Freq")));
    t.setHorizonDest(rs.asInt16(QStringLiteral("HorizDest")));
    t.setHorizonOrigin(rs.asInt16(QStringLiteral("HorizOrigin")));
    t.setLC(rs.asInt16(QStringLiteral("LC")));
    t.setMaxWgt(rs.asSingle(QStringLiteral("MaxWgt")));
    t.setVertDest(rs.asInt16(QStringLiteral("VertDest")));
    t.setVertOrigin(rs.asInt16(QStringLiteral("VertOrigin")));
}
