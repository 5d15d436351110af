/*
 * Stores and reads a job's findings and its tasks' notes and photos through stored queries. A save
 * writes rows only for what is there, so a missing row stands for an empty text or no photo.
 * Photos are cut into numbered parts on the way in and rebuilt by PhotoParts on the way out, which
 * checks position, format and part number as the rows come; what does not fit ends in a
 * DamagedRecordError. The functions that fill a StoredJob rely on its taskIds and tasks being
 * there already and matching place by place.
 */
#include "job_notes.h"

#include "error.h"
#include "job.h"
#include "layout_steps.h"
#include "stored_jobs.h"
#include "stored_query.h"

#include <QHash>

#include <map>

namespace {

const QString kSource = QStringLiteral("Stored notes");

[[noreturn]] void damaged(const QString& why)
{
    throw DamagedRecordError(ErrorNumber::Database, kSource, why);
}

QString textOrEmpty(const RecordSet& rs, int field)
{
    return rs.isNull(field) ? QString() : rs.asText(field);
}

// An empty note runs no query, so saving one does not clear a note stored before.
void saveTaskNote(Connection& db, int32_t taskId, const QString& note)
{
    if (note.isEmpty())
        return;
    QueryDef qd = db.QueryDefs(QStringLiteral("qrySaveTaskNote"));
    qd.setInt32(QStringLiteral("TaskID"), taskId);
    qd.setText(QStringLiteral("Note"), note);
    qd.Execute();
}

void saveTaskPhotos(Connection& db, int32_t taskId, const QList<TaskPhoto>& photos)
{
    if (photos.isEmpty())
        return;
    // This is checked before the first row is written. The checks in the loop are not: a bad third
    // photo throws with the first two already written, which the caller's transaction has to undo.
    if (photos.size() > CTask::MaxPhotos)
        throw BrennockError(ErrorNumber::Database, kSource,
                            QStringLiteral("A task has at most %1 photos.").arg(CTask::MaxPhotos));
    QueryDef qd = db.QueryDefs(QStringLiteral("qrySaveTaskPhoto"));
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const TaskPhoto& photo = photos[i];
        if (photo.bytes.isEmpty() || (photo.format != "jpeg" && photo.format != "png"))
            throw BrennockError(ErrorNumber::Database, kSource,
                                QStringLiteral("Photo %1 of the task is neither a JPEG nor a PNG image.").arg(i + 1));
        int part = 1;
        // A photo of 1000000 bytes goes in as parts 1 and 2 of 480000 bytes and part 3 of 40000;
        // one of exactly 960000 ends after part 2, with no empty part behind it.
        for (qsizetype at = 0; at < photo.bytes.size(); at += PhotoPartBytes, ++part) {
            qd.setInt32(QStringLiteral("TaskID"), taskId);
            qd.setInt16(QStringLiteral("Position"), int16_t(i + 1));
            qd.setInt16(QStringLiteral("Part"), int16_t(part));
            qd.setText(QStringLiteral("Format"), QString::fromLatin1(photo.format));
            qd.setBlob(QStringLiteral("Photo"), photo.bytes.mid(at, PhotoPartBytes));
            qd.Execute();
        }
    }
}

// Puts the parts of a task's photos together again, in their positions.
// Each photo's parts must run 1, 2, ... without a gap, each but the last of
// PhotoPartBytes, all of one format.
class PhotoParts {
public:
    // Rows of different photos may come mixed, but those of one photo must come in the order of
    // their parts, so the query that feeds this has to give them so.
    void add(const RecordSet& rs, int fPosition, int fPart, int fFormat, int fPhoto)
    {
        const int position = rs.asInt16(fPosition);
        const int part = rs.asInt16(fPart);
        const QString format = rs.asText(fFormat);
        if (position < 1 || position > CTask::MaxPhotos)
            damaged(QStringLiteral("A photo is stored in place %1, where a task has places 1 to %2.")
                        .arg(position)
                        .arg(CTask::MaxPhotos));
        if (format != QLatin1String("jpeg") && format != QLatin1String("png"))
            damaged(QStringLiteral("Photo %1 is stored as \"%2\", which is neither jpeg nor png.").arg(position).arg(format));
        // A position seen for the first time starts with no parts, so its first row must be part
        // 1. A later part is taken only while the bytes so far are a multiple of PhotoPartBytes:
        // after a part of 40000 bytes none can follow, as only the last may be short.
        Photo& photo = m_photos[position];
        if (part != photo.parts + 1 || (photo.parts > 0 && photo.format != format)
            || (photo.parts > 0 && photo.bytes.size() % PhotoPartBytes != 0))
            damaged(QStringLiteral("Photo %1 is stored in parts that do not follow each other.").arg(position));
        photo.format = format.toLatin1();
        photo.bytes += rs.asBlob(fPhoto);
        ++photo.parts;
    }

    // The photos in their places, which must follow each other from 1.
    QList<TaskPhoto> photos() const
    {
        QList<TaskPhoto> list;
        int expected = 1;
        for (const auto& [position, photo] : m_photos) {
            // The map gives its positions in ascending order. With photos 1 and 3 stored, the 3
            // meets an expected 2, which has become 3 by the time the message is made, hence the 1
            // taken off to name photo 2.
            if (position != expected++)
                damaged(QStringLiteral("The task's photo %1 is missing.").arg(expected - 1));
            list.push_back({photo.bytes, photo.format});
        }
        return list;
    }

private:
    struct Photo {
        QByteArray bytes;
        QByteArray format;
        int parts = 0;
    };
    std::map<int, Photo> m_photos;
};

}  // namespace

bool KeepsNotes(const Connection& db)
{
    return EffectiveLayout(db.layout()) >= NotesLayout;
}

bool HasNotes(const CJob& job)
{
    if (!job.findings().isEmpty())
        return true;
    for (int p = 1; p <= job.Tasks().count(); ++p) {
        if (job.Tasks().item(p)->hasNotes())
            return true;
    }
    return false;
}

void SaveJobNotes(Connection& db, int32_t jobId, const CJob& job, const std::vector<int32_t>& taskIds)
{
    if (!job.findings().isEmpty()) {
        QueryDef qd = db.QueryDefs(QStringLiteral("qrySaveJobFindings"));
        qd.setInt32(QStringLiteral("JobID"), jobId);
        qd.setText(QStringLiteral("Findings"), job.findings());
        qd.Execute();
    }
    // Tasks count from 1 and taskIds from 0, so task p has the ID at p - 1. The loop ends with the
    // shorter of the two.
    for (int p = 1; p <= job.Tasks().count() && size_t(p) <= taskIds.size(); ++p)
        SaveTaskNotes(db, taskIds[size_t(p - 1)], *job.Tasks().item(p));
}

void SaveTaskNotes(Connection& db, int32_t taskId, const CTask& task)
{
    saveTaskNote(db, taskId, task.note());
    saveTaskPhotos(db, taskId, task.photos());
}

// A null withPhotos means every task. A task that the set leaves out is not touched and keeps the
// photos it has in memory.
void ReadTaskPhotos(Connection& db, StoredJob& job, const QSet<int32_t>* withPhotos)
{
    for (size_t i = 0; i < job.taskIds.size(); ++i) {
        if (withPhotos && !withPhotos->contains(job.taskIds[i]))
            continue;
        try {
            // ReadTaskNotes empties and reads both the note and the photos, so the note is put
            // aside and set again afterwards.
            const QString note = job.tasks[i].note();
            ReadTaskNotes(db, job.taskIds[i], job.tasks[i]);
            job.tasks[i].setNote(note);
        } catch (const DamagedRecordError& e) {
            damaged(QStringLiteral("Task %1: %2").arg(job.taskIds[i]).arg(e.description()));
        }
    }
}

// No value means that the database has no such query and nothing is known, while an empty set
// means that no task has photos; a caller must not take one for the other.
std::optional<QSet<int32_t>> TasksWithPhotos(Connection& db)
{
    std::optional<QueryDef> q = db.findQuery(QStringLiteral("qryGetPhotoTasks"));
    if (!q)
        return std::nullopt;
    QSet<int32_t> tasks;
    for (RecordSet rs = q->OpenLargeRecordset(); !rs.Eof(); rs.MoveNext())
        tasks.insert(rs.asInt32(QStringLiteral("TaskID")));
    return tasks;
}

void ReadJobNotes(Connection& db, StoredJob& job, PhotoReading photos)
{
    if (!KeepsNotes(db))
        return;
    if (photos != PhotoReading::PhotosOnly) {
        // Without a row job.findings stays as the caller passed it.
        QueryDef qd = db.QueryDefs(QStringLiteral("qryGetJobFindings"));
        qd.setInt32(QStringLiteral("JID"), job.id);
        RecordSet rs = qd.OpenRecordset();
        if (!rs.Eof())
            job.findings = textOrEmpty(rs, rs.fieldIndex(QStringLiteral("Findings")));
    }
    QHash<int32_t, qsizetype> place;  // a task's ID to its place in the job
    for (size_t i = 0; i < job.taskIds.size(); ++i)
        place.insert(job.taskIds[i], qsizetype(i));
    const auto taskOf = [&](int32_t id) -> CTask& {
        const auto it = place.constFind(id);
        if (it == place.constEnd())
            damaged(QStringLiteral("A note or photo is stored for the task %1, which the job does not have.").arg(id));
        return job.tasks[size_t(*it)];
    };
    if (photos != PhotoReading::PhotosOnly) {
        QueryDef qd = db.QueryDefs(QStringLiteral("qryGetJobTaskNotes"));
        qd.setInt32(QStringLiteral("JID"), job.id);
        RecordSet rs = qd.OpenRecordset();
        if (!rs.Eof()) {
            const int fTask = rs.fieldIndex(QStringLiteral("TaskID"));
            const int fNote = rs.fieldIndex(QStringLiteral("Note"));
            for (; !rs.Eof(); rs.MoveNext())
                taskOf(rs.asInt32(fTask)).setNote(textOrEmpty(rs, fNote));
        }
    }
    if (photos == PhotoReading::None)
        return;
    if (photos == PhotoReading::TaskByTask) {
        ReadTaskPhotos(db, job, nullptr);
        return;
    }
    // A job's photos may be more than a server's result should hold at once:
    // they come a batch at a time.
    QueryDef qd = db.QueryDefs(QStringLiteral("qryGetJobTaskPhotos"));
    qd.setInt32(QStringLiteral("JID"), job.id);
    RecordSet rs = qd.OpenLargeRecordset();
    if (rs.Eof())
        return;
    const int fTask = rs.fieldIndex(QStringLiteral("TaskID"));
    const int fPosition = rs.fieldIndex(QStringLiteral("Position"));
    const int fPart = rs.fieldIndex(QStringLiteral("Part"));
    const int fFormat = rs.fieldIndex(QStringLiteral("Format"));
    const int fPhoto = rs.fieldIndex(QStringLiteral("Photo"));
    // Parts are gathered by task over the whole result, so its rows may change between tasks, and
    // a task gets its photos only after every row has been read and checked.
    std::map<int32_t, PhotoParts> parts;
    for (; !rs.Eof(); rs.MoveNext()) {
        const int32_t task = rs.asInt32(fTask);
        taskOf(task);
        parts[task].add(rs, fPosition, fPart, fFormat, fPhoto);
    }
    for (const auto& [task, photos] : parts) {
        // PhotoParts knows a photo's position but not its task, so the error is thrown again with
        // the task's ID in front.
        try {
            taskOf(task).setPhotos(photos.photos());
        } catch (const DamagedRecordError& e) {
            damaged(QStringLiteral("Task %1: %2").arg(task).arg(e.description()));
        }
    }
}

void ReadTaskNotes(Connection& db, int32_t taskId, CTask& task)
{
    // Both are emptied before the layout is asked, so a task object used before keeps nothing of
    // its earlier note and photos where none are stored.
    task.setNote(QString());
    task.setPhotos({});
    if (!KeepsNotes(db))
        return;
    {
        QueryDef qd = db.QueryDefs(QStringLiteral("qryGetTaskNote"));
        qd.setInt32(QStringLiteral("TaskID"), taskId);
        RecordSet rs = qd.OpenRecordset();
        if (!rs.Eof())
            task.setNote(textOrEmpty(rs, rs.fieldIndex(QStringLiteral("Note"))));
    }
    QueryDef qd = db.QueryDefs(QStringLiteral("qryGetTaskPhotos"));
    qd.setInt32(QStringLiteral("TaskID"), taskId);
    RecordSet rs = qd.OpenRecordset();
    if (rs.Eof())
        return;
    PhotoParts parts;
    const int fPosition = rs.fieldIndex(QStringLiteral("Position"));
    const int fPart = rs.fieldIndex(QStringLiteral("Part"));
    const int fFormat = rs.fieldIndex(QStringLiteral("Format"));
    const int fPhoto = rs.fieldIndex(QStringLiteral("Photo"));
    for (; !rs.Eof(); rs.MoveNext())
        parts.add(rs, fPosition, fPart, fFormat, fPhoto);
    task.setPhotos(parts.photos());
}

StoredTexts ReadAllTexts(Connection& db)
{
    StoredTexts texts;
    if (!KeepsNotes(db))
        return texts;
    for (RecordSet rs = db.QueryDefs(QStringLiteral("qryGetAllJobFindings")).OpenRecordset(); !rs.Eof(); rs.MoveNext())
        texts.findings.insert(rs.asInt32(QStringLiteral("JobID")), rs.asText(QStringLiteral("Findings")));
    for (RecordSet rs = db.QueryDefs(QStringLiteral("qryGetAllTaskNotes")).OpenRecordset(); !rs.Eof(); rs.MoveNext())
        texts.notes.insert(rs.asInt32(QStringLiteral("TaskID")), rs.asText(QStringLiteral("Note")));
    return texts;
}

void AttachTexts(const StoredTexts& texts, StoredJob& job)
{
    // The lookup gives an empty text for an ID that has none, so findings and notes set before are
    // overwritten, also when the texts are empty because the layout keeps none.
    job.findings = texts.findings.value(job.id);
    for (size_t i = 0; i < job.taskIds.size() && i < job.tasks.size(); ++i)
        job.tasks[i].setNote(texts.notes.value(job.taskIds[i]));
}
