#pragma once

#include "task.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CJob;
class Connection;
struct StoredJob;

// What the analyst wrote and saw, stored beside the jobs and tasks in the
// layout that keeps them (NotesLayout, layout_steps.h): a job's "Findings and
// recommendations", a task's note and its photos, each through stored
// queries of their own (qrySaveJobFindings, qrySaveTaskNote,
// qrySaveTaskPhoto and their readers). A job database of an earlier layout
// holds none: reading gives none, and a save of a job that has any is refused
// (JobStore::LayoutShortfall), never stored without them.
//
// Photos are stored in parts of at most PhotoPartBytes, so that every value
// stays within the bound on a stored value (Connection::MaxValueBytes) on
// both engines, a server's hex form of binary data included; a photo is
// whole again only when all its parts are there in order.

// The most bytes of a photo in one stored value: a server sends binary data
// as text, twice as long and four characters more, which stays within
// Connection::MaxValueBytes.
inline constexpr int PhotoPartBytes = 480000;

// Whether the database's layout keeps notes and photos.
bool KeepsNotes(const Connection& db);
// Whether the job has findings, or a task of it a note or a photo.
bool HasNotes(const CJob& job);

// Stores the findings of job `jobId` and the notes and photos of its tasks,
// whose stored IDs are `taskIds` in the order of the job's tasks, inside the
// caller's transaction. Nothing for what is empty.
void SaveJobNotes(Connection& db, int32_t jobId, const CJob& job, const std::vector<int32_t>& taskIds);
// The same for one stored task, as a copy writes it.
void SaveTaskNotes(Connection& db, int32_t taskId, const CTask& task);

// Reads the findings of `job` and its tasks' notes, and as `photos` says
// their photos (the tasks and their IDs already read), into it, where the
// layout keeps them: all of the job's in one result that comes a batch at a
// time, or task by task (inside the walk of another large result, which a
// server reads one at a time). Throws
// DamagedRecordError for a record that cannot be read: a photo whose parts
// are not all there, a format that is neither JPEG nor PNG, a position out of
// its range, a photo that no task of the job has.
// PhotosOnly: the photos as InBatches reads them, and nothing else (the
// findings and notes were read already).
enum class PhotoReading { None, InBatches, TaskByTask, PhotosOnly };
void ReadJobNotes(Connection& db, StoredJob& job, PhotoReading photos);

// Every job's findings and every task's note, by ID, in two results: what
// an export of a server's jobs attaches to each (attachTexts) rather than
// ask for them job by job.
struct StoredTexts {
    QHash<int32_t, QString> findings;  // by job ID
    QHash<int32_t, QString> notes;     // by task ID
};
StoredTexts ReadAllTexts(Connection& db);
void AttachTexts(const StoredTexts& texts, StoredJob& job);
// The photos of the tasks of `job` (its notes kept as they are), one query a
// task; of only those in `withPhotos` where it is given. Throws
// DamagedRecordError naming the task for a photo that cannot be read.
void ReadTaskPhotos(Connection& db, StoredJob& job, const QSet<int32_t>* withPhotos);
// The tasks that have photos, where the catalogue can say so
// (qryGetPhotoTasks): read once, they spare a walk of every job a query a
// task.
std::optional<QSet<int32_t>> TasksWithPhotos(Connection& db);
// The note and photos of one stored task into `task` (none where the layout
// keeps none).
void ReadTaskNotes(Connection& db, int32_t taskId, CTask& task);
