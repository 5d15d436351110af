/*
 * Saves or reads a whole job with one stored query, and hands over to JobAccess when that query is
 * absent or, for a save, cannot carry all that the job holds. A save turns the tasks into one JSON
 * text, binds it beside the job's own parameters and takes the new ID from the record that comes
 * back. A read first collects every link and its task from the rows, then lets readLinkedTasks
 * apply the rule for damaged records. Whether the save query takes PreviousJobID decides both what
 * is saved in the one run and what refusesConflicts answers.
 */
#include "whole_job_access.h"

#include "job_notes.h"
#include "job_revisions.h"
#include "layout_steps.h"

#include "error.h"
#include "job.h"
#include "stored_query.h"
#include "task_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <cmath>

namespace {

const QString kSave = QStringLiteral("qrySaveWholeJob");
const QString kRead = QStringLiteral("qryGetWholeJob");

}  // namespace

QString SingleAsText(float value)
{
    // Not-a-number and the infinities are handled first, because std::to_chars would write them as
    // nan and inf instead of the words expected here.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[32];
    // Without a precision, std::to_chars writes the shortest text that reads back as the same
    // float: 0.1f gives 0.1. It adds no terminating zero, so the length comes from the end
    // pointer; 32 characters are more than a float needs in this form.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(end - buffer));
}

namespace {

// Everything becomes text, which also leaves room for NaN and Infinity, for which JSON has no
// numbers. A Currency of 12.50 becomes 125000.
QString parameterText(const TaskField& field, const TaskFieldValue& value)
{
    switch (field.kind) {
    case TaskFieldKind::Text:
        return std::get<QString>(value);
    case TaskFieldKind::Whole:
        return QString::number(std::get<int16_t>(value));
    case TaskFieldKind::Single:
        return SingleAsText(std::get<float>(value));
    case TaskFieldKind::Currency:
        return QString::number(std::get<Currency>(value).count());
    case TaskFieldKind::Boolean:
        return std::get<bool>(value) ? QStringLiteral("-1") : QStringLiteral("0");
    case TaskFieldKind::Unit:
        return LengthUnitKey(std::get<LengthUnit>(value));
    }
    return {};
}


}  // namespace

QByteArray TasksAsJson(const CJob& job, int layout)
{
    QJsonArray tasks;
    // Positions in the task collection count from 1, so the last one equals TaskCount().
    for (int32_t p = 1; p <= job.TaskCount(); ++p) {
        const CTask& task = *job.Tasks().item(p);
        QJsonObject values;
        for (const TaskField* f : TaskFieldsInStoredOrder(layout))
            values.insert(QLatin1String(f->parameter), parameterText(*f, f->value(task)));
        // The note is not among the task fields, so the loop above does not cover it.
        if (layout >= JobIdentityLayout)
            values.insert(QStringLiteral("Note"), task.note());
        tasks.append(values);
    }
    return QJsonDocument(tasks).toJson(QJsonDocument::Compact);
}

int32_t WholeJobAccess::saveJob(Connection& db, const CJob& job, Currency cli, const QString& identity,
                                std::optional<int32_t> revises) const
{
    const QByteArray tasks = TasksAsJson(job, db.layout());
    std::optional<QueryDef> save;
    // The query is looked up only if the values fit. A job too large leaves save empty and so
    // takes the same way out as a database without the query.
    if (tasks.size() <= Connection::MaxValueBytes && job.findings().size() <= Connection::MaxValueBytes)
        save = db.findQuery(kSave);
    // What the layout keeps beside the job goes with it where the query
    // takes it (Findings, the tasks' notes, the revision record): else, and
    // for a job with photos, a record at a time.
    const bool besideToo = save && save->takesParameter(QStringLiteral("PreviousJobID"));
    // No parameter bound below carries photos, so a single task with one is enough to matter.
    const bool photos = [&] {
        for (int32_t p = 1; p <= job.TaskCount(); ++p)
            if (!job.Tasks().item(p)->photos().isEmpty())
                return true;
        return false;
    }();
    // Gives up the single run rather than drop something silently. A database that keeps revisions
    // needs a query with PreviousJobID for every job; one that keeps only notes can still save a
    // job without notes through the older query.
    if (save && ((KeepsNotes(db) && HasNotes(job) && (!besideToo || photos)) || (KeepsRevisions(db) && !besideToo)))
        save.reset();
    if (!save) {
        // The store left the question to this save (refusesConflicts).
        if (revises && refusesConflicts(db))
            RequireRevisable(db, *revises);
        return JobAccess::saveJob(db, job, cli, identity, revises);
    }
    SetJobParameters(*save, job, cli);
    // A query may lack this parameter, so it is asked before the identity is bound.
    if (save->takesParameter(QStringLiteral("JobUUID")))
        save->setText(QStringLiteral("JobUUID"), identity);
    save->setText(QStringLiteral("Tasks"), QString::fromUtf8(tasks));
    if (besideToo) {
        save->setText(QStringLiteral("Findings"), job.findings());
        // PreviousJobID is bound in both cases: Null marks a job that revises no other.
        if (revises)
            save->setInt32(QStringLiteral("PreviousJobID"), *revises);
        else
            save->setNull(QStringLiteral("PreviousJobID"));
        save->setDate(QStringLiteral("SavedAt"), RevisionTimeNow());
    }
    RecordSet rs = save->ExecuteForRecords();
    // No job stored: the job it revises is gone, or revised by another.
    if (rs.Eof() && besideToo && revises) {
        rs.Close();
        RequireRevisable(db, *revises);
    }
    if (rs.Eof())
        throw BrennockError(ErrorNumber::Database, QStringLiteral("CJob::SaveJob"),
                            QStringLiteral("The stored query %1 gave no record, so the ID of the "
                                           "job just stored is not known.")
                                .arg(kSave));
    return rs.asInt32(QStringLiteral("ID"));
}

bool WholeJobAccess::refusesConflicts(Connection& db) const
{
    // True means that the save query can detect a conflict itself. saveJob may still fall back for
    // a large job or one with photos, which is why it calls RequireRevisable on that path.
    const std::optional<QueryDef> save = db.findQuery(kSave);
    return save && save->takesParameter(QStringLiteral("PreviousJobID"));
}

JobReading WholeJobAccess::readJob(Connection& db, int32_t id, DamagedRecords rule,
                                   const TaskRead& onTask) const
{
    std::optional<QueryDef> read = db.findQuery(kRead);
    if (!read)
        return JobAccess::readJob(db, id, rule, onTask);
    read->setInt32(QStringLiteral("JID"), id);
    RecordSet rows = read->OpenRecordset();
    JobReading reading;
    reading.job.id = id;
    // A job that is not stored gives no row, and the reading goes back without found being set.
    if (rows.Eof())
        return reading;
    readHeader(rows, reading.job);
    reading.found = true;
    // What is kept beside the job, where the query gives it.
    const int fNote = rows.hasField(QStringLiteral("Note")) ? rows.fieldIndex(QStringLiteral("Note")) : -1;
    // The Note column stands for the whole group: where it is present, Findings, Photos and
    // SavedAt are expected too.
    if (fNote >= 0) {
        reading.besideRead = true;
        try {
            if (!rows.isNull(QStringLiteral("Findings")))
                reading.job.findings = rows.asText(QStringLiteral("Findings"));
            reading.hasPhotos = rows.asInt32(QStringLiteral("Photos")) > 0;
            if (!rows.isNull(QStringLiteral("SavedAt")))
                reading.job.revision = ReadRevisionRecord(rows, id);
        } catch (const DamagedRecordError& e) {
            // Damage in this part ends the read whatever the rule says: the header stays, found
            // remains true, and one entry under position 0 gives the reason, with no tasks read.
            reading.leftOut.push_back({LeftOutTask::Kind::UnreadableLink, 0, e.description()});
            return reading;
        }
    }

    // Every row read now, as the rule takes it afterwards: the rows are in
    // memory already.
    const int fLink = rows.fieldIndex(QStringLiteral("LinkTaskID"));
    const int fTask = rows.fieldIndex(QStringLiteral("TaskID"));
    std::vector<Link> links;
    std::vector<LinkedTask> tasks;
    for (; !rows.Eof(); rows.MoveNext()) {
        if (rows.isNull(fLink))
            continue;  // the one row of a job without links
        Link link;
        try {
            link.taskId = rows.asInt32(fLink);
        } catch (const DamagedRecordError& e) {
            link.why = e.description();
        }
        LinkedTask task;
        // Three outcomes are kept apart: an unreadable link leaves its task unread, a Null TaskID
        // leaves stored false, and a damaged task or note is stored but carries its reason in why.
        if (link.why.isEmpty() && !rows.isNull(fTask)) {
            task.stored = true;
            try {
                task.task = ReadTaskRecord(rows, db.layout());
                if (fNote >= 0 && !rows.isNull(fNote))
                    task.task.setNote(rows.asText(fNote));
            } catch (const DamagedRecordError& e) {
                task.why = e.description();
            }
        }
        // Both lists must grow together, since the lookup below uses a link's position as the
        // index of its task: the third link finds tasks[2]. Going by position also keeps two links
        // with the same task ID apart.
        links.push_back(link);
        tasks.push_back(std::move(task));
    }
    // The rule asks about the links it is handed, by reference.
    readLinkedTasks(reading, links, rule,
                    [&](const Link& link) { return tasks[size_t(&link - links.data())]; }, onTask);
    return reading;
}
