#pragma once

#include "task_fields.h"

class QueryDef;
class RecordSet;

// A task field between a CTask and a stored query, by its kind.

// The field of the current record, as its storedField. Throws
// DamagedRecordError when it cannot be read. Only the task name may be Null
// (another program may leave it so): it reads as empty.
TaskFieldValue ReadTaskField(const RecordSet& rs, const TaskField& field);

// Binds the value to the field's parameter of a save query.
void SetTaskParameter(QueryDef& query, const TaskField& field, const TaskFieldValue& value);

// The field of the current record to the field's parameter, as it is stored:
// a Null stays Null.
void CopyTaskField(const RecordSet& from, QueryDef& to, const TaskField& field);
