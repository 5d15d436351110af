/*
 * Converts task fields between a stored query's record, a CTask and the parameters of a save
 * query. Reading and binding each switch on the field's kind, so the two switches have to agree on
 * the type that a TaskFieldValue holds. Fields newer than the first layout take a more careful
 * path, because the database or its query may have no place for them: reading then supplies a new
 * task's value, and saving accepts that value only. The value of a new task is therefore what ties
 * reading, saving and the refusal message together.
 */
#include "task_record.h"

#include "catalogue_upgrade.h"
#include "error.h"
#include "stored_query.h"

namespace {

// What a new task holds: the value a database that does not store a field
// gives back for it.
TaskFieldValue newTaskValue(const TaskField& field)
{
    // Built once, on the first call, and read through the same accessor as a real task, so the
    // result can be compared directly with a task's own value.
    static const CTask fresh;
    return field.value(fresh);
}

// Keeps a message short when a damaged column holds long text: 20 characters are quoted whole,
// while 21 give the first 20 and three dots inside the quotes.
QString quotedStart(const QString& text)
{
    constexpr qsizetype shown = 20;
    return QLatin1Char('"') + (text.size() > shown ? text.left(shown) + QStringLiteral("...") : text)
           + QLatin1Char('"');
}

// "the task "Lift" is in centimetres", or for another field "the task "Lift"
// has X = value".
QString taskWithValue(const TaskField& field, const TaskFieldValue& value, const QString& taskName)
{
    if (field.kind == TaskFieldKind::Unit)
        return QStringLiteral("the task \"%1\" is in %2")
            .arg(taskName, std::get<LengthUnit>(value) == LengthUnit::Centimetres
                               ? QStringLiteral("centimetres")
                               : QStringLiteral("inches"));
    return QStringLiteral("the task \"%1\" has %2 %3")
        .arg(taskName, QLatin1String(field.csvColumn), TaskFieldText(value, nullptr));
}

// Lets the wording of taskWithValue open a sentence. The test for empty text guards the access to
// the first character.
QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// A value of a field that the target's layout does not store.
QString beyondLayout(const TaskField& field, const TaskFieldValue& value, const QString& taskName,
                     const Connection& target)
{
    // Names the effective layout, the figure both callers tested with isStoredIn, so the message
    // agrees with the decision.
    return QStringLiteral("%1, which the job database %2 cannot hold: it has layout %3, and tasks "
                          "keep their %4 from layout %5 on. %6")
        .arg(capitalised(taskWithValue(field, value, taskName)), target.path())
        .arg(EffectiveLayout(target.layout()))
        .arg(field.kind == TaskFieldKind::Unit ? QStringLiteral("length unit")
                                               : QLatin1String(field.csvColumn))
        .arg(field.storedFromLayout)
        .arg(UpgradeAdvice(target));
}

}  // namespace

TaskFieldValue ReadTaskField(const RecordSet& rs, const TaskField& field)
{
    const QString name = QLatin1String(field.storedField);
    switch (field.kind) {
    case TaskFieldKind::Text:
        // The name is tested for Null before it is read, and one index serves both steps.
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
    case TaskFieldKind::Unit: {
        // Only the program's own two words: anything else is no unit the
        // program wrote, and guessing one would compute the task in a form
        // it was not measured in.
        const QString text = rs.asText(name);
        // The comparison is exact, so "IN" or "cm" with a trailing space ends in the error below.
        if (text == QLatin1String("in"))
            return LengthUnit::Inches;
        if (text == QLatin1String("cm"))
            return LengthUnit::Centimetres;
        throw DamagedRecordError(ErrorNumber::Database, QStringLiteral("Job database"),
                                 QStringLiteral("The field %1 of the stored query %2 holds %3, "
                                                "which is not a length unit (in or cm).")
                                     .arg(name, rs.QueryName(), quotedStart(text)));
    }
    }
    return {};
}

TaskFieldValue ReadStoredTaskField(const RecordSet& rs, const TaskField& field, int layout)
{
    // Both conditions are needed. A column that the record gives is read even if the layout number
    // says it is not stored, and a column missing from a layout that does store it goes on to
    // ReadTaskField rather than being hidden by a default.
    if (!field.isStoredIn(EffectiveLayout(layout)) && !rs.hasField(QLatin1String(field.storedField)))
        return newTaskValue(field);
    return ReadTaskField(rs, field);
}

// The value must hold the type that belongs to the field's kind: std::get throws
// std::bad_variant_access for any other.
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
    case TaskFieldKind::Unit:
        query.setText(name, LengthUnitKey(std::get<LengthUnit>(value)));
        break;
    }
}

void SetLaterTaskParameter(QueryDef& save, const TaskField& field, const TaskFieldValue& value,
                           const QString& taskName, const Connection& target)
{
    const QString parameter = QLatin1String(field.parameter);
    // The query itself is asked first, ahead of the layout number: where it takes the parameter,
    // the value is bound whatever it is.
    if (save.takesParameter(parameter)) {
        SetTaskParameter(save, field, value);
        return;
    }
    if (value == newTaskValue(field))
        return;  // the column's default is this very value
    // Two causes need different advice: a layout too old for the field calls for an upgrade, while
    // a layout that stores it points to a foreign query.
    if (!field.isStoredIn(EffectiveLayout(target.layout())))
        throw BrennockError(ErrorNumber::Database, QStringLiteral("Job database"),
                            beyondLayout(field, value, taskName, target));
    throw BrennockError(ErrorNumber::Database, QStringLiteral("Job database"),
                        QStringLiteral("%1, but the stored query %2 takes no parameter %3, so it "
                                       "cannot be stored: the query is not the program's own. The "
                                       "command brennock-cli db check compares it with the "
                                       "program's.")
                            .arg(capitalised(taskWithValue(field, value, taskName)), save.Name(),
                                 parameter));
}

void SetTaskParameters(QueryDef& save, const CTask& task, const Connection& target)
{
    // Fields of the first layout are bound without asking the query. This only binds: the caller
    // runs the query, so a refusal here comes before this task is written.
    for (const TaskField* f : TaskFieldsInStoredOrder()) {
        if (f->isStoredIn(1))
            SetTaskParameter(save, *f, f->value(task));
        else
            SetLaterTaskParameter(save, *f, f->value(task), task.Name(), target);
    }
}

void CopyTaskField(const RecordSet& from, QueryDef& to, const TaskField& field)
{
    const QString name = QLatin1String(field.storedField);
    // Tested before the read, because ReadTaskField turns a Null name into an empty one and the
    // copy would then differ from its source.
    if (from.isNull(name)) {
        to.setNull(QLatin1String(field.parameter));
        return;
    }
    SetTaskParameter(to, field, ReadTaskField(from, field));
}

QString TaskLayoutRefusal(const CTask& task, const Connection& target)
{
    // Goes by the layout alone, without a save query, and reports the first offending field in
    // stored order.
    for (const TaskField* f : TaskFieldsInStoredOrder()) {
        if (f->isStoredIn(EffectiveLayout(target.layout())))
            continue;
        const TaskFieldValue value = f->value(task);
        // Leaving out a field at its new-task value loses nothing, since ReadStoredTaskField gives
        // the same value back.
        if (value != newTaskValue(*f))
            return beyondLayout(*f, value, task.Name(), target);
    }
    return {};
}
