#include "job_copy.h"

#include "engine_metadata.h"
#include "error.h"
#include "catalogue_upgrade.h"
#include "job.h"
#include "job_database.h"
#include "job_identity.h"
#include "number_text.h"
#include "job_notes.h"
#include "job_revisions.h"
#include "layout_steps.h"
#include "stored_query.h"
#include "task_record.h"
#include "whole_job_access.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

const QString kSource = QStringLiteral("CopyJobDatabase");

[[noreturn]] void failAt(const QString& where, const BrennockError& e)
{
    throw BrennockError(e.number(), kSource, where + QStringLiteral(": ") + e.description());
}

// A value as it is stored: Null, or what it reads as.
template <typename T>
using Stored = std::optional<T>;

// A task as the source stores it: each field of the stored order of every
// field (a field the source's layout lacks reads as a new task's value).
struct CopiedTask {
    int32_t id = 0;
    std::vector<Stored<TaskFieldValue>> values;
};

struct CopiedJob {
    int32_t id = 0;
    Stored<QString> department, jobTitle, analyst, jobDescription;
    Stored<double> analysisDate;
    Stored<Currency> cli;
    QString identity;
    std::vector<CopiedTask> tasks;  // in the order of its links
};

Stored<QString> textOf(const RecordSet& rs, int field)
{
    return rs.isNull(field) ? Stored<QString>() : rs.asText(field);
}

CopiedTask readTask(const RecordSet& rs, int32_t id, int layout)
{
    CopiedTask task;
    task.id = id;
    for (const TaskField* f : TaskFieldsInStoredOrder()) {
        const QString name = QLatin1String(f->storedField);
        if (rs.hasField(name) && rs.isNull(name))
            task.values.emplace_back();
        else
            task.values.emplace_back(ReadStoredTaskField(rs, *f, layout));
    }
    return task;
}

// The header of the current record (qryGetOneJob, qryExportJobs).
void readHeader(const RecordSet& rs, CopiedJob& job)
{
    job.department = textOf(rs, rs.fieldIndex(QStringLiteral("Department")));
    job.jobTitle = textOf(rs, rs.fieldIndex(QStringLiteral("JobTitle")));
    job.analyst = textOf(rs, rs.fieldIndex(QStringLiteral("Analyst")));
    job.jobDescription = textOf(rs, rs.fieldIndex(QStringLiteral("JobDescription")));
    const int date = rs.fieldIndex(QStringLiteral("AnalysisDate"));
    if (!rs.isNull(date))
        job.analysisDate = rs.asDate(date);
    if (rs.hasField(QStringLiteral("JobUUID")))
        job.identity = textOf(rs, rs.fieldIndex(QStringLiteral("JobUUID"))).value_or(QString());
}

// The identity a job goes by: its own, or the one made from it, exactly as
// an export of it makes it (JobIdentity).
void settleIdentity(CopiedJob& job)
{
    if (!job.identity.isEmpty())
        return;
    std::vector<QStringList> tasks;
    for (const CopiedTask& t : job.tasks) {
        QStringList texts;
        for (const Stored<TaskFieldValue>& v : t.values)
            texts << (v ? TaskFieldText(*v, SingleToText) : QString());
        tasks.push_back(texts);
    }
    job.identity = DerivedJobIdentity(
        job.id,
        {job.department.value_or(QString()), job.jobTitle.value_or(QString()), job.analyst.value_or(QString()),
         job.jobDescription.value_or(QString()), job.analysisDate ? OleDateToIso(*job.analysisDate) : QString(),
         job.cli ? CurrencyToText(*job.cli) : QString()},
        tasks);
}

// ------------------------------------------------------------- the source

// Hands every job of the source to onJob, whole, in the order of qryGetJobs.
void readSource(Connection& source, const std::function<void(CopiedJob&)>& onJob)
{
    const int layout = source.layout();
    // A server gives every job with its tasks in one result, a batch at a
    // time.
    if (source.engine().exportsInOneResult() && source.hasQuery(QStringLiteral("qryExportJobs"))) {
        RecordSet rows = source.QueryDefs(QStringLiteral("qryExportJobs")).OpenLargeRecordset();
        if (rows.Eof())
            return;
        const int fID = rows.fieldIndex(QStringLiteral("ID"));
        const int fCLI = rows.fieldIndex(QStringLiteral("CLI"));
        const int fLink = rows.fieldIndex(QStringLiteral("LinkTaskID"));
        const int fTask = rows.fieldIndex(QStringLiteral("TaskID"));
        while (!rows.Eof()) {
            CopiedJob job;
            try {
                job.id = rows.asInt32(fID);
                readHeader(rows, job);
                if (!rows.isNull(fCLI))
                    job.cli = rows.asCurrency(fCLI);
                for (; !rows.Eof() && rows.asInt32(fID) == job.id; rows.MoveNext()) {
                    if (rows.isNull(fLink))
                        continue;
                    const int32_t taskID = rows.asInt32(fLink);
                    if (rows.isNull(fTask))
                        throw BrennockError(ErrorNumber::Database, kSource,
                                            QStringLiteral("It links to the task %1, which is not stored "
                                                           "(brennock-cli db check lists such links).")
                                                .arg(taskID));
                    job.tasks.push_back(readTask(rows, taskID, layout));
                }
            } catch (const BrennockError& e) {
                failAt(QStringLiteral("Job %1").arg(job.id), e);
            }
            onJob(job);
        }
        return;
    }
    // A file is read query by query, which costs nothing.
    RecordSet jobs = source.QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
    for (; !jobs.Eof(); jobs.MoveNext()) {
        CopiedJob job;
        try {
            job.id = jobs.asInt32(QStringLiteral("ID"));
            if (!jobs.isNull(QStringLiteral("CLI")))
                job.cli = jobs.asCurrency(QStringLiteral("CLI"));
            {
                QueryDef getJob = source.QueryDefs(QStringLiteral("qryGetOneJob"));
                getJob.setInt32(QStringLiteral("JID"), job.id);
                RecordSet header = getJob.OpenRecordset();
                if (header.Eof())
                    throw BrennockError(ErrorNumber::Database, kSource,
                                        QStringLiteral("qryGetOneJob gives no record for it."));
                readHeader(header, job);
            }
            QueryDef getLinks = source.QueryDefs(QStringLiteral("qryGetJobTask"));
            getLinks.setInt32(QStringLiteral("JID"), job.id);
            std::vector<int32_t> links;
            for (RecordSet rs = getLinks.OpenRecordset(); !rs.Eof(); rs.MoveNext())
                links.push_back(rs.asInt32(QStringLiteral("TaskID")));
            for (const int32_t taskID : links) {
                QueryDef getTask = source.QueryDefs(QStringLiteral("qryGetTasks"));
                getTask.setInt32(QStringLiteral("TaskID"), taskID);
                RecordSet task = getTask.OpenRecordset();
                if (task.Eof())
                    throw BrennockError(ErrorNumber::Database, kSource,
                                        QStringLiteral("It links to the task %1, which is not stored "
                                                       "(brennock-cli db check lists such links).")
                                            .arg(taskID));
                job.tasks.push_back(readTask(task, taskID, layout));
            }
        } catch (const BrennockError& e) {
            failAt(QStringLiteral("Job %1").arg(job.id), e);
        }
        onJob(job);
    }
}

// ------------------------------------------------------------- the target

void setValue(QueryDef& q, const QString& parameter, const Stored<QString>& v)
{
    if (v)
        q.setText(parameter, *v);
    else
        q.setNull(parameter);
}

// A task's values to the parameters of qrySaveTask: a Null stays Null; a
// field the target's layout lacks goes only where it holds a new task's
// value (the target's default), and is refused otherwise.
void setTask(QueryDef& save, const CopiedTask& task, const Connection& target)
{
    const std::vector<const TaskField*>& fields = TaskFieldsInStoredOrder();
    const QString name = task.values[0] ? std::get<QString>(*task.values[0]) : QString();
    for (size_t i = 0; i < fields.size(); ++i) {
        const TaskField& f = *fields[i];
        const Stored<TaskFieldValue>& v = task.values[i];
        if (!v) {
            save.setNull(QLatin1String(f.parameter));
            continue;
        }
        if (f.isStoredIn(1))
            SetTaskParameter(save, f, *v);
        else
            SetLaterTaskParameter(save, f, *v, name, target);
    }
}

// Stores the jobs a record at a time through the catalogue's save queries.
class RecordWriter {
public:
    explicit RecordWriter(Connection& target)
        : m_target(target),
          m_saveJob(target.QueryDefs(QStringLiteral("qrySaveJob"))),
          m_saveTask(target.QueryDefs(QStringLiteral("qrySaveTask"))),
          m_saveLink(target.QueryDefs(QStringLiteral("qrySaveJobTask")))
    {
    }

    int32_t write(const CopiedJob& job, QHash<int32_t, int32_t>& stored, CopyCounts& counts)
    {
        setValue(m_saveJob, QStringLiteral("Department"), job.department);
        setValue(m_saveJob, QStringLiteral("JobTitle"), job.jobTitle);
        setValue(m_saveJob, QStringLiteral("Analyst"), job.analyst);
        setValue(m_saveJob, QStringLiteral("JobDescription"), job.jobDescription);
        if (job.analysisDate)
            m_saveJob.setDate(QStringLiteral("AnalysisDate"), *job.analysisDate);
        else
            m_saveJob.setNull(QStringLiteral("AnalysisDate"));
        if (job.cli)
            m_saveJob.setCurrency(QStringLiteral("CLI"), *job.cli);
        else
            m_saveJob.setNull(QStringLiteral("CLI"));
        if (m_saveJob.takesParameter(QStringLiteral("JobUUID")))
            m_saveJob.setText(QStringLiteral("JobUUID"), job.identity);
        m_saveJob.Execute();
        const int32_t newJob = IdOfRecordJustStored(m_target, StoredRecordKind::Job, kSource);
        for (const CopiedTask& task : job.tasks) {
            auto it = stored.constFind(task.id);
            if (it == stored.constEnd()) {
                it = stored.insert(task.id, writeTask(task));
                ++counts.tasks;
            }
            m_saveLink.setInt32(QStringLiteral("TaskID"), *it);
            m_saveLink.setInt32(QStringLiteral("JobID"), newJob);
            m_saveLink.Execute();
            ++counts.links;
        }
        return newJob;
    }

    int32_t writeTask(const CopiedTask& task)
    {
        try {
            setTask(m_saveTask, task, m_target);
            m_saveTask.Execute();
            return IdOfRecordJustStored(m_target, StoredRecordKind::Task, kSource);
        } catch (const BrennockError& e) {
            failAt(QStringLiteral("Task %1").arg(task.id), e);
        }
    }

private:
    Connection& m_target;
    QueryDef m_saveJob;
    QueryDef m_saveTask;
    QueryDef m_saveLink;
};

// A value as the JSON of qryCopyJobs gives it: text as the field's
// parameter would be given it, Null as null.
QJsonValue jsonText(const Stored<QString>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QString exactText(const TaskField& f, const TaskFieldValue& v)
{
    switch (f.kind) {
    case TaskFieldKind::Single:
        return SingleAsText(std::get<float>(v));
    case TaskFieldKind::Currency:
        return QString::number(std::get<Currency>(v).count());
    case TaskFieldKind::Boolean:
        return std::get<bool>(v) ? QStringLiteral("-1") : QStringLiteral("0");
    case TaskFieldKind::Whole:
        return QString::number(std::get<int16_t>(v));
    case TaskFieldKind::Text:
        return std::get<QString>(v);
    case TaskFieldKind::Unit:
        return LengthUnitKey(std::get<LengthUnit>(v));
    }
    return {};
}

// Stores a batch of jobs in one run of qryCopyJobs.
class BatchWriter {
public:
    // Bytes of JSON a batch holds at most: within what a parameter may take.
    static constexpr qsizetype BatchBytes = Connection::MaxValueBytes * 3 / 4;

    BatchWriter(Connection& target, QueryDef copy) : m_target(target), m_copy(std::move(copy)) {}

    // The JSON of one job, its new tasks marked; `pending` are the tasks new
    // in this batch (to be stored by it, under their Key).
    QJsonObject jobJson(const CopiedJob& job, const QHash<int32_t, int32_t>& stored, QSet<int32_t>& pending,
                        CopyCounts& counts) const
    {
        QJsonObject j;
        j.insert(QStringLiteral("Department"), jsonText(job.department));
        j.insert(QStringLiteral("JobTitle"), jsonText(job.jobTitle));
        j.insert(QStringLiteral("Analyst"), jsonText(job.analyst));
        j.insert(QStringLiteral("JobDescription"), jsonText(job.jobDescription));
        j.insert(QStringLiteral("AnalysisDate"),
                 job.analysisDate ? QJsonValue(OleDateToIso(*job.analysisDate)) : QJsonValue(QJsonValue::Null));
        j.insert(QStringLiteral("CLI"),
                 job.cli ? QJsonValue(QString::number(job.cli->count())) : QJsonValue(QJsonValue::Null));
        j.insert(QStringLiteral("JobUUID"), job.identity);
        QJsonArray tasks;
        const std::vector<const TaskField*>& fields = TaskFieldsInStoredOrder();
        for (const CopiedTask& task : job.tasks) {
            QJsonObject t;
            t.insert(QStringLiteral("Key"), QString::number(task.id));
            const auto known = stored.constFind(task.id);
            if (known != stored.constEnd()) {
                t.insert(QStringLiteral("TaskID"), QString::number(*known));
            } else if (pending.contains(task.id)) {
                // Stored by this batch under its Key.
            } else {
                pending.insert(task.id);
                t.insert(QStringLiteral("New"), QStringLiteral("true"));
                for (size_t i = 0; i < fields.size(); ++i)
                    t.insert(QLatin1String(fields[i]->storedField),
                             task.values[i] ? QJsonValue(exactText(*fields[i], *task.values[i]))
                                            : QJsonValue(QJsonValue::Null));
                ++counts.tasks;
            }
            tasks.append(t);
            ++counts.links;
        }
        j.insert(QStringLiteral("Tasks"), tasks);
        return j;
    }

    void write(const QByteArray& jobs, QHash<int32_t, int32_t>& stored)
    {
        m_copy.setText(QStringLiteral("Jobs"), QString::fromUtf8(jobs));
        for (RecordSet rs = m_copy.ExecuteForRecords(); !rs.Eof(); rs.MoveNext())
            stored.insert(rs.asInt32(QStringLiteral("Key")), rs.asInt32(QStringLiteral("TaskID")));
    }

private:
    Connection& m_target;
    QueryDef m_copy;
};

// The identities of `jobs` that the target holds already, with the ID of
// the job of each there.
QHash<QString, int32_t> heldIdentities(Connection& target, const std::vector<const CopiedJob*>& jobs)
{
    QHash<QString, int32_t> held;
    std::optional<QueryDef> find = target.findQuery(QStringLiteral("qryFindJobs"));
    if (!find || jobs.empty())
        return held;
    QString identities;
    for (const CopiedJob* j : jobs)
        identities += j->identity;
    find->setText(QStringLiteral("JobUUIDs"), identities);
    for (RecordSet rs = find->OpenRecordset(); !rs.Eof(); rs.MoveNext())
        held.insert(rs.asText(QStringLiteral("JobUUID")).toLower(), rs.asInt32(QStringLiteral("ID")));
    return held;
}

std::vector<const CopiedJob*> pointersTo(const std::vector<CopiedJob>& jobs)
{
    std::vector<const CopiedJob*> out;
    for (const CopiedJob& j : jobs)
        out.push_back(&j);
    return out;
}

}  // namespace

namespace {

// Refuses, before anything of it is written, what the target's layout
// cannot hold.
void requireLayout(Connection& target, int layout, const QString& what)
{
    if (EffectiveLayout(target.layout()) >= layout)
        return;
    throw BrennockError(ErrorNumber::Database, QStringLiteral("CopyJobDatabase"),
                        QStringLiteral("It has %1, which the job database %2 cannot hold: it has layout %3, and they "
                                       "are kept from layout %4 on. %5")
                            .arg(what, target.path())
                            .arg(EffectiveLayout(target.layout()))
                            .arg(layout)
                            .arg(UpgradeAdvice(target)));
}

}  // namespace

CopyCounts CopyJobDatabase(Connection& source, Connection& target)
{
    CopyCounts counts;
    Connection::Transaction transaction(target);
    // The target is saved into as Save saves: refused on the same grounds.
    RefuseSavingWithTriggers(target, kSource);
    const bool identities = target.findQuery(QStringLiteral("qryFindJobs")).has_value();
    counts.targetKeepsNoIdentities = !identities;

    // The source's task ID -> the target's, for the tasks stored so far.
    QHash<int32_t, int32_t> stored;
    // Every task a job of the source links to, copied or not.
    QSet<int32_t> linked;
    std::optional<RecordWriter> records;
    std::optional<BatchWriter> batches;
    if (std::optional<QueryDef> copy = target.findQuery(QStringLiteral("qryCopyJobs")))
        batches.emplace(target, std::move(*copy));
    else
        records.emplace(target);

    // What the source keeps beside its jobs goes with them: the findings and
    // notes read at once, the photos of the tasks that have any.
    const bool notesThere = KeepsNotes(source);
    const bool revisionsThere = KeepsRevisions(source);
    const StoredTexts texts = notesThere ? ReadAllTexts(source) : StoredTexts{};
    std::optional<QSet<int32_t>> photoTasks;
    if (notesThere)
        if (std::optional<QueryDef> q = source.findQuery(QStringLiteral("qryGetPhotoTasks"))) {
            photoTasks.emplace();
            for (RecordSet rs = q->OpenLargeRecordset(); !rs.Eof(); rs.MoveNext())
                photoTasks->insert(rs.asInt32(QStringLiteral("TaskID")));
        }
    // The source's job ID -> the target's, for the revision records; and the
    // jobs copied now (not those the target held already).
    QHash<int32_t, int32_t> jobIDs;
    QSet<int32_t> copiedJobs;
    QSet<int32_t> notesCopied;
    const auto copyTaskNotes = [&](int32_t sourceTask, int32_t newTask) {
        if (!notesThere || notesCopied.contains(sourceTask))
            return;
        notesCopied.insert(sourceTask);
        CTask notes;
        if (photoTasks && !photoTasks->contains(sourceTask))
            notes.setNote(texts.notes.value(sourceTask));
        else
            ReadTaskNotes(source, sourceTask, notes);
        if (!notes.hasNotes())
            return;
        requireLayout(target, NotesLayout, QStringLiteral("a note or photos"));
        SaveTaskNotes(target, newTask, notes);
        counts.notes += notes.note().isEmpty() ? 0 : 1;
        counts.photos += notes.photos().size();
    };
    const auto copyBeside = [&](const CopiedJob& job, int32_t newJob) {
        jobIDs.insert(job.id, newJob);
        copiedJobs.insert(job.id);
        if (!notesThere)
            return;
        const QString findings = texts.findings.value(job.id);
        if (!findings.isEmpty()) {
            requireLayout(target, NotesLayout, QStringLiteral("findings and recommendations"));
            CJob beside;
            beside.setFindings(findings);
            SaveJobNotes(target, newJob, beside, {});
            ++counts.findings;
        }
        for (const CopiedTask& t : job.tasks)
            copyTaskNotes(t.id, stored.value(t.id));
    };

    // Jobs are gathered into a batch, asked for at the target together, and
    // the new ones stored together.
    std::vector<CopiedJob> batch;
    qsizetype batchBytes = 0;
    // The jobs stored a record at a time, for the target's index of words.
    std::vector<int32_t> written;
    const auto flush = [&] {
        if (batch.empty())
            return;
        const QHash<QString, int32_t> held =
            identities ? heldIdentities(target, pointersTo(batch)) : QHash<QString, int32_t>();
        const auto skip = [&](const CopiedJob& job) {
            const auto there = held.constFind(job.identity);
            if (there == held.constEnd())
                return false;
            jobIDs.insert(job.id, *there);
            ++counts.skipped;
            return true;
        };
        if (batches) {
            QJsonArray jobs;
            QSet<int32_t> pending;
            std::vector<const CopiedJob*> fresh;
            for (const CopiedJob& job : batch) {
                if (skip(job))
                    continue;
                jobs.append(batches->jobJson(job, stored, pending, counts));
                fresh.push_back(&job);
                ++counts.jobs;
            }
            if (!jobs.isEmpty()) {
                try {
                    batches->write(QJsonDocument(jobs).toJson(QJsonDocument::Compact), stored);
                    // The new jobs' IDs, by their identities, where something
                    // goes beside them.
                    if (notesThere || revisionsThere) {
                        const QHash<QString, int32_t> now = heldIdentities(target, fresh);
                        for (const CopiedJob* job : fresh)
                            copyBeside(*job, now.value(job->identity));
                    }
                } catch (const BrennockError& e) {
                    failAt(QStringLiteral("Jobs %1 to %2").arg(batch.front().id).arg(batch.back().id), e);
                }
            }
        } else {
            for (const CopiedJob& job : batch) {
                if (skip(job))
                    continue;
                try {
                    const int32_t newJob = records->write(job, stored, counts);
                    written.push_back(newJob);
                    copyBeside(job, newJob);
                } catch (const BrennockError& e) {
                    failAt(QStringLiteral("Job %1").arg(job.id), e);
                }
                ++counts.jobs;
            }
        }
        batch.clear();
        batchBytes = 0;
    };
    readSource(source, [&](CopiedJob& job) {
        settleIdentity(job);
        job.identity = job.identity.toLower();
        for (const CopiedTask& t : job.tasks)
            linked.insert(t.id);
        // Roughly the JSON it takes: its values and their names.
        qsizetype bytes = 200;
        for (const CopiedTask& t : job.tasks)
            bytes += 60 + qsizetype(t.values.size()) * 24
                     + (t.values[0] ? std::get<QString>(*t.values[0]).size() * 3 : 0);
        for (const Stored<QString>* v : {&job.department, &job.jobTitle, &job.analyst, &job.jobDescription})
            bytes += *v ? (*v)->size() * 3 : 0;
        if (!batch.empty() && batchBytes + bytes > BatchWriter::BatchBytes)
            flush();
        batchBytes += bytes;
        batch.push_back(std::move(job));
    });
    flush();
    target.engine().jobsStored(target, written);

    // The tasks that no job uses go with a first copy only: they have no
    // identity to be known by in a second.
    if (counts.skipped == 0) {
        RecordWriter orphans(target);
        RecordSet tasks = source.QueryDefs(QStringLiteral("qryGetAllTasks")).OpenLargeRecordset();
        for (; !tasks.Eof(); tasks.MoveNext()) {
            int32_t id = 0;
            try {
                id = tasks.asInt32(QStringLiteral("ID"));
                if (linked.contains(id))
                    continue;
                const int32_t newTask = orphans.writeTask(readTask(tasks, id, source.layout()));
                stored.insert(id, newTask);
                // Its note and photos, as they are.
                copyTaskNotes(id, newTask);
            } catch (const BrennockError& e) {
                failAt(QStringLiteral("Task %1").arg(id), e);
            }
            ++counts.tasks;
        }
    }
    // The revision records once every job is there, each link to the job
    // it revises by that job's new ID: a batch at a time where the target
    // takes them so (qryCopyRevisions), else one by one.
    std::optional<QueryDef> copyRevisions = target.findQuery(QStringLiteral("qryCopyRevisions"));
    QJsonArray revisionBatch;
    qsizetype revisionBytes = 0;
    const auto flushRevisions = [&] {
        if (revisionBatch.isEmpty())
            return;
        copyRevisions->setText(QStringLiteral("Revisions"),
                               QString::fromUtf8(QJsonDocument(revisionBatch).toJson(QJsonDocument::Compact)));
        try {
            copyRevisions->Execute();
        } catch (const BrennockError& e) {
            failAt(QStringLiteral("The revision records"), e);
        }
        revisionBatch = QJsonArray();
        revisionBytes = 0;
    };
    if (KeepsRevisions(source)) {
        const QHash<int32_t, JobRevision> revisions = ReadAllRevisions(source);
        for (auto it = jobIDs.cbegin(); it != jobIDs.cend(); ++it) {
            // A job the target held already has its record there.
            if (!copiedJobs.contains(it.key()))
                continue;
            try {
                const auto found = revisions.constFind(it.key());
                if (found == revisions.constEnd())
                    continue;
                const JobRevision* revision = &*found;
                // A job's first save says only when and by whom; a target
                // that keeps no revisions takes the job without it, as it
                // always took jobs. A revision of another job it cannot hold.
                if (!KeepsRevisions(target) && !revision->previous)
                    continue;
                requireLayout(target, RevisionsLayout, QStringLiteral("revisions of its jobs"));
                std::optional<int32_t> previous;
                if (revision->previous) {
                    const auto newPrevious = jobIDs.constFind(*revision->previous);
                    if (newPrevious == jobIDs.constEnd())
                        throw BrennockError(ErrorNumber::Database, kSource,
                                            QStringLiteral("It revises the job %1, which is not stored (brennock-cli "
                                                           "db check lists such links).")
                                                .arg(*revision->previous));
                    previous = *newPrevious;
                }
                if (copyRevisions) {
                    if (!revision->savedAt)
                        throw BrennockError(ErrorNumber::Database, kSource,
                                            QStringLiteral("Its revision record says not when it was saved."));
                    QJsonObject r;
                    r.insert(QStringLiteral("JobID"), *it);
                    r.insert(QStringLiteral("PreviousJobID"), previous ? QJsonValue(*previous) : QJsonValue());
                    r.insert(QStringLiteral("SavedAt"), OleDateToIso(*revision->savedAt));
                    r.insert(QStringLiteral("SavedBy"), revision->savedBy);
                    revisionBytes += 80 + revision->savedBy.size() * 3;
                    revisionBatch.append(r);
                    if (revisionBytes > BatchWriter::BatchBytes)
                        flushRevisions();
                } else {
                    CopyRevisionRecord(target, *it, previous, *revision);
                }
                ++counts.revisions;
            } catch (const BrennockError& e) {
                failAt(QStringLiteral("Job %1").arg(it.key()), e);
            }
        }
    }
    flushRevisions();
    transaction.Commit();
    return counts;
}
