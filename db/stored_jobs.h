#pragma once

#include "job_comparison.h"
#include "job_revisions.h"
#include "job_tree_nodes.h"
#include "task.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CJob;
class RecordSet;

// A stored job as it is read back (JobStore, job_store.h), and how its
// records are named when one cannot be read.

struct StoredJob {
    int32_t id = 0;
    // "Findings and recommendations"; its tasks carry their own notes and
    // photos. Read only where a reading asks for them (JobParts).
    QString findings;
    // When it was saved, by whom, and the job it revises: only in a job
    // database that keeps revisions, and for a job saved since.
    std::optional<JobRevision> revision;
    QString department;
    QString jobTitle;
    QString analyst;
    QString jobDescription;
    std::optional<double> analysisDate;  // an OLE date; none when the stored one is empty
    QString cli;              // its text form; empty when none is stored
    QString identity;         // its JobUUID where one is stored (job_identity.h)
    std::vector<CTask> tasks;
    std::vector<int32_t> taskIds;  // the stored ID of each task, in the same order
};

// A stored job as a comparison takes it: its header and its tasks.
JobContents ContentsOf(const StoredJob& stored);

// What a reading of a stored job takes beside its header and tasks: their
// figures alone (for a listing, a comparison), the texts too (findings and
// notes, for an export), or everything, photos included (to open, report or
// copy it).
enum class JobParts { Figures, Texts, Everything };

// The header of a stored job into `job` (its department, title, analyst,
// description and date), as opening the job shows it.
void SetJobHeader(CJob& job, const StoredJob& stored);

// A stored record that a listing or an export left out: which it is, and
// why it could not be read.
struct LeftOutRecord {
    QString record;  // job 7 "Packing", task 12 of job 7, ...
    QString why;
};

// The task fields of the record set's current record, from a job database of
// `layout`: a field that the layout does not store yet reads as a new
// task's value (inches). Throws DamagedRecordError for a field that cannot
// be read.
CTask ReadTaskRecord(const RecordSet& rs, int layout);
// The same into `t`, field by field through its setters in the stored order
// (task_fields.h): a field that cannot be read stops the copy there, with the
// fields before it already set.
void ReadTaskFields(const RecordSet& rs, CTask& t, int layout);

// Why an export of a job database of `layout` cannot give the tasks of a job:
// one of them holds a value of a field that `layout` does not store, which
// the export's columns would drop (a task in centimetres would come out in
// inches). A job database of that layout holds no such task unless its
// layout number was set back outside the program. Empty when they can.
QString TasksBeyondLayout(const std::vector<CTask>& tasks, int layout);

// How records are named in messages: job 7 "Packing" (the title when it can
// be read), task 12 of job 7.
QString JobRecordName(int32_t id, const QString& title = QString());
QString TaskRecordName(int32_t taskID, int32_t jobID = 0);

// Tells the user once, through the message sink, which records `listing`
// ("the All Jobs view", "the task list") left out and why. Nothing when none.
void ReportLeftOut(const QString& listing, const std::vector<LeftOutRecord>& leftOut);
