#include "job_copy.h"

#include "error.h"
#include "catalogue_upgrade.h"
#include "job.h"
#include "job_database.h"
#include "job_notes.h"
#include "job_revisions.h"
#include "layout_steps.h"
#include "stored_query.h"
#include "task_record.h"

#include <QHash>

namespace {

enum class Type { Text, Int16, Int32, Single, Currency, Boolean, Date };

struct Field {
    const char* field;      // as a select query gives it
    const char* parameter;  // as the save query takes it
    Type type;
};

// The job header as qryGetOneJob gives it.
constexpr Field kJobFields[] = {
    {"Department", "Department", Type::Text},
    {"JobTitle", "JobTitle", Type::Text},
    {"Analyst", "Analyst", Type::Text},
    {"JobDescription", "JobDescription", Type::Text},
    {"AnalysisDate", "AnalysisDate", Type::Date},
};

void copyValue(const RecordSet& from, QueryDef& to, const Field& f)
{
    const QString field = QLatin1String(f.field);
    const QString parameter = QLatin1String(f.parameter);
    if (from.isNull(field)) {
        to.setNull(parameter);
        return;
    }
    switch (f.type) {
    case Type::Text:
        to.setText(parameter, from.asText(field));
        break;
    case Type::Int16:
        to.setInt16(parameter, from.asInt16(field));
        break;
    case Type::Int32:
        to.setInt32(parameter, from.asInt32(field));
        break;
    case Type::Single:
        to.setSingle(parameter, from.asSingle(field));
        break;
    case Type::Currency:
        to.setCurrency(parameter, from.asCurrency(field));
        break;
    case Type::Boolean:
        to.setBoolean(parameter, from.asBoolean(field));
        break;
    case Type::Date:
        to.setDate(parameter, from.asDate(field));
        break;
    }
}

[[noreturn]] void failAt(const QString& where, const BrennockError& e)
{
    throw BrennockError(e.number(), QStringLiteral("CopyJobDatabase"),
                        where + QStringLiteral(": ") + e.description());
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
    const QString kSource = QStringLiteral("CopyJobDatabase");
    Connection::Transaction transaction(target);
    // The target is saved into as Save saves: refused on the same grounds.
    RefuseSavingWithTriggers(target, kSource);

    // Every task first, by the ID it has in the source.
    QHash<int32_t, int32_t> taskIDs;
    {
        QueryDef save = target.QueryDefs(QStringLiteral("qrySaveTask"));
        RecordSet tasks = source.QueryDefs(QStringLiteral("qryGetAllTasks")).OpenRecordset();
        for (; !tasks.Eof(); tasks.MoveNext()) {
            int32_t id = 0;
            try {
                id = tasks.asInt32(QStringLiteral("ID"));
                // The fields of the first layout as they are stored, Nulls
                // as Nulls; a later one (the length unit) as the source's
                // layout gives it, and only where the target can hold it.
                for (const TaskField* f : TaskFieldsInStoredOrder()) {
                    if (f->isStoredIn(1)) {
                        CopyTaskField(tasks, save, *f);
                        continue;
                    }
                    const QString name = tasks.isNull(QStringLiteral("Taskname"))
                                             ? QString()
                                             : tasks.asText(QStringLiteral("Taskname"));
                    SetLaterTaskParameter(save, *f, ReadStoredTaskField(tasks, *f, source.layout()),
                                          name, target);
                }
                save.Execute();
                const int32_t newTask = IdOfRecordJustStored(target, StoredRecordKind::Task, kSource);
                taskIDs.insert(id, newTask);
                // Its note and photos, as they are.
                CTask notes;
                ReadTaskNotes(source, id, notes);
                if (notes.hasNotes()) {
                    requireLayout(target, NotesLayout, QStringLiteral("a note or photos"));
                    SaveTaskNotes(target, newTask, notes);
                    counts.notes += notes.note().isEmpty() ? 0 : 1;
                    counts.photos += notes.photos().size();
                }
            } catch (const BrennockError& e) {
                failAt(QStringLiteral("Task %1").arg(id), e);
            }
            ++counts.tasks;
        }
    }
    QHash<int32_t, int32_t> jobIDs;

    QueryDef saveJob = target.QueryDefs(QStringLiteral("qrySaveJob"));
    QueryDef saveLink = target.QueryDefs(QStringLiteral("qrySaveJobTask"));
    RecordSet jobs = source.QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
    for (; !jobs.Eof(); jobs.MoveNext()) {
        int32_t id = 0;
        try {
            id = jobs.asInt32(QStringLiteral("ID"));
            {
                QueryDef getJob = source.QueryDefs(QStringLiteral("qryGetOneJob"));
                getJob.setInt32(QStringLiteral("JID"), id);
                RecordSet job = getJob.OpenRecordset();
                if (job.Eof())
                    throw BrennockError(ErrorNumber::Database, QStringLiteral("CopyJobDatabase"),
                                        QStringLiteral("qryGetOneJob gives no record for it."));
                for (const Field& f : kJobFields)
                    copyValue(job, saveJob, f);
            }
            copyValue(jobs, saveJob, Field{"CLI", "CLI", Type::Currency});
            saveJob.Execute();
            const int32_t newJob = IdOfRecordJustStored(target, StoredRecordKind::Job, kSource);
            jobIDs.insert(id, newJob);
            if (KeepsNotes(source)) {
                QueryDef getFindings = source.QueryDefs(QStringLiteral("qryGetJobFindings"));
                getFindings.setInt32(QStringLiteral("JID"), id);
                RecordSet found = getFindings.OpenRecordset();
                if (!found.Eof() && !found.isNull(QStringLiteral("Findings"))) {
                    CJob findings;
                    findings.setFindings(found.asText(QStringLiteral("Findings")));
                    found.Close();
                    if (!findings.findings().isEmpty()) {
                        requireLayout(target, NotesLayout, QStringLiteral("findings and recommendations"));
                        SaveJobNotes(target, newJob, findings, {});
                        ++counts.findings;
                    }
                }
            }

            QueryDef getLinks = source.QueryDefs(QStringLiteral("qryGetJobTask"));
            getLinks.setInt32(QStringLiteral("JID"), id);
            for (RecordSet links = getLinks.OpenRecordset(); !links.Eof(); links.MoveNext()) {
                const int32_t task = links.asInt32(QStringLiteral("TaskID"));
                const auto it = taskIDs.constFind(task);
                if (it == taskIDs.constEnd())
                    throw BrennockError(ErrorNumber::Database, QStringLiteral("CopyJobDatabase"),
                                        QStringLiteral("It links to the task %1, which is not "
                                                       "stored (brennock-cli db check lists such "
                                                       "links).")
                                            .arg(task));
                saveLink.setInt32(QStringLiteral("TaskID"), *it);
                saveLink.setInt32(QStringLiteral("JobID"), newJob);
                saveLink.Execute();
                ++counts.links;
            }
        } catch (const BrennockError& e) {
            failAt(QStringLiteral("Job %1").arg(id), e);
        }
        ++counts.jobs;
    }
    jobs.Close();

    // The revision records once every job is there, each link to the job
    // it revises by that job's new ID.
    if (KeepsRevisions(source)) {
        const QHash<int32_t, JobRevision> revisions = ReadAllRevisions(source);
        for (auto it = jobIDs.cbegin(); it != jobIDs.cend(); ++it) {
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
                CopyRevisionRecord(target, *it, previous, *revision);
                ++counts.revisions;
            } catch (const BrennockError& e) {
                failAt(QStringLiteral("Job %1").arg(it.key()), e);
            }
        }
    }
    transaction.Commit();
    return counts;
}
