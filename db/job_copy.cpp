#include "job_copy.h"

#include "error.h"
#include "job_database.h"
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
                taskIDs.insert(id, IdOfRecordJustStored(target, StoredRecordKind::Task, kSource));
            } catch (const BrennockError& e) {
                failAt(QStringLiteral("Task %1").arg(id), e);
            }
            ++counts.tasks;
        }
    }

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
    transaction.Commit();
    return counts;
}
