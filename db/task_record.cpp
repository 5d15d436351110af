#include "task_record.h"

#include "stored_query.h"

TaskFieldValue ReadTaskField(const RecordSet& rs, const TaskField& field)
{
    const QString name = QLatin1String(field.storedField);
    switch (field.kind) {
    case TaskFieldKind::Text:
        if (field.id == TaskFieldId::Name) {
            const int index = rs.fieldIndex(name);
            return rs.isNull(index) ? QString() : rs.asText(index);
        }
        return rs.asText(name);
    case TaskFieldKind::Whole:
        return rs.asInt16(name);
    case TaskFieldKind::Single:
        return rs.asSingle(name);
    case TaskFieldKind::Currency:
        return rs.asCurrency(name);
    case TaskFieldKind::Boolean:
        return rs.asBoolean(name);
    case TaskFieldKind::Unit:  // not stored: the stored order leaves it out
        break;
    }
    return {};
}

void SetTaskParameter(QueryDef& query, const TaskField& field, const TaskFieldValue& value)
{
    const QString name = QLatin1String(field.parameter);
    switch (field.kind) {
    case TaskFieldKind::Text:
        query.setText(name, std::get<QString>(value));
        break;
    case TaskFieldKind::Whole:
        query.setInt16(name, std::get<int16_t>(value));
        break;
    case TaskFieldKind::Single:
        query.setSingle(name, std::get<float>(value));
        break;
    case TaskFieldKind::Currency:
        query.setCurrency(name, std::get<Currency>(value));
        break;
    case TaskFieldKind::Boolean:
        query.setBoolean(name, std::get<bool>(value));
        break;
    case TaskFieldKind::Unit:  // not stored: the stored order leaves it out
        break;
    }
}

void CopyTaskField(const RecordSet& from, QueryDef& to, const TaskField& field)
{
    const QString name = QLatin1String(field.storedField);
    if (from.isNull(name)) {
        to.setNull(QLatin1String(field.parameter));
        return;
    }
    SetTaskParameter(to, field, ReadTaskField(from, field));
}
