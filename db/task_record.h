#pragma once

#include "task_fields.h"

class Connection;
class QueryDef;
class RecordSet;

// A task field between a CTask and a stored query, by its kind.

// The field of the current record, as its storedField. Throws
// DamagedRecordError when it cannot be read: a length unit other than
// exactly "in" or "cm" among them. Only the task name may be Null (another
// program may leave it so): it reads as empty.
TaskFieldValue ReadTaskField(const RecordSet& rs, const TaskField& field);
// The same for a job database of `layout`: a field that the layout does not
// store yet, and that the record lacks, reads as a new task's value (a task
// of a database of the first layout is in inches). A record of a layout that
// stores the field must give it.
TaskFieldValue ReadStoredTaskField(const RecordSet& rs, const TaskField& field, int layout);

// Binds the value to the field's parameter of a save query.
void SetTaskParameter(QueryDef& query, const TaskField& field, const TaskFieldValue& value);

// Binds every stored field of `task` to the parameters of qrySaveTask of
// `target`: the fields of the first layout always, a field of a later layout
// where the query takes its parameter. A later field that the query does not
// take may only hold a new task's value (inches): any other value would read
// back as that one, so BrennockError says why it cannot be stored and what
// to do, and the caller's transaction stores nothing.
void SetTaskParameters(QueryDef& save, const CTask& task, const Connection& target);
// The same for one field of a later layout, its value already read.
void SetLaterTaskParameter(QueryDef& save, const TaskField& field, const TaskFieldValue& value,
                           const QString& taskName, const Connection& target);

// The field of the current record to the field's parameter, as it is stored:
// a Null stays Null. For a field of the first layout.
void CopyTaskField(const RecordSet& from, QueryDef& to, const TaskField& field);

// Why `task` cannot be stored in the job database of `target`, as its layout
// stands: it holds a value of a field that the layout does not store (a task
// in centimetres in a database of the first layout). Says what to do; empty
// when it can be stored.
QString TaskLayoutRefusal(const CTask& task, const Connection& target);
