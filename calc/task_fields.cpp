#include "task_fields.h"

#include "number_text.h"

#include <algorithm>
#include <cstring>

namespace {

// A row's getter and setter from the CTask member functions of its kind.
template <typename T, T (CTask::*Get)() const, auto Set>
TaskFieldValue get(const CTask& t)
{
    return (t.*Get)();
}

template <typename T, T (CTask::*Get)() const, auto Set>
void set(CTask& t, const TaskFieldValue& v)
{
    (t.*Set)(std::get<T>(v));
}

#define BRENNOCK_TASK_FIELD(id, csv, stored, parameter, kind, optional, type, getter, setter)     \
    TaskField                                                                                 \
    {                                                                                         \
        TaskFieldId::id, csv, stored, parameter, TaskFieldKind::kind, optional,               \
            &get<type, &CTask::getter, &CTask::setter>, &set<type, &CTask::getter, &CTask::setter> \
    }

constexpr std::array<TaskField, TaskFieldCount> kFields = {{
    //                 id             CSV column     stored field   qrySaveTask      kind      optional type        getter          setter
    BRENNOCK_TASK_FIELD(Name,          "Taskname",    "Taskname",    "Taskname",      Text,     false,   QString,    Name,           setName),
    BRENNOCK_TASK_FIELD(LC,            "LC",          "LC",          "LC",            Whole,    false,   int16_t,    LC,             setLC),
    BRENNOCK_TASK_FIELD(MaxWgt,        "MaxWgt",      "MaxWgt",      "MaxWgt",        Single,   false,   float,      MaxWgt,         setMaxWgt),
    BRENNOCK_TASK_FIELD(AvgWgt,        "AvgWgt",      "AvgWgt",      "AvgWgt",        Single,   false,   float,      AvgWgt,         setAvgWgt),
    BRENNOCK_TASK_FIELD(HorizonOrigin, "HorizOrigin", "HorizOrigin", "HorizonOrigin", Whole,    false,   int16_t,    HorizonOrigin,  setHorizonOrigin),
    BRENNOCK_TASK_FIELD(HorizonDest,   "HorizDest",   "HorizDest",   "HorizonDest",   Whole,    false,   int16_t,    HorizonDest,    setHorizonDest),
    BRENNOCK_TASK_FIELD(VertOrigin,    "VertOrigin",  "VertOrigin",  "VertOrigin",    Whole,    false,   int16_t,    VertOrigin,     setVertOrigin),
    BRENNOCK_TASK_FIELD(VertDest,      "VertDest",    "VertDest",    "VertDest",      Whole,    false,   int16_t,    VertDest,       setVertDest),
    BRENNOCK_TASK_FIELD(AngleOrigin,   "AngleOrigin", "AngleOrigin", "AngleOrigin",   Whole,    false,   int16_t,    AngleOrigin,    setAngleOrigin),
    BRENNOCK_TASK_FIELD(AngleDest,     "AngleDest",   "AngleDest",   "AngleDest",     Whole,    false,   int16_t,    AngleDest,      setAngleDest),
    BRENNOCK_TASK_FIELD(Frequency,     "Freq",        "Freq",        "Frequency",     Currency, false,   Currency,   Frequency,      setFrequency),
    BRENNOCK_TASK_FIELD(Duration,      "Duration",    "Duration",    "Duration",      Single,   false,   float,      Duration,       setDuration),
    BRENNOCK_TASK_FIELD(Coupling,      "Coupling",    "Coupling",    "Coupling",      Text,     false,   QString,    Coupling,       setCoupling),
    BRENNOCK_TASK_FIELD(DestControl,   "DestControl", "DestControl", "DestControl",   Boolean,  false,   bool,       DestControl,    setDestControl),
    // Not stored yet: the job database holds inch tasks only.
    BRENNOCK_TASK_FIELD(LengthUnit,    "LengthUnit",  nullptr,       nullptr,         Unit,     true,    LengthUnit, lengthUnit,     setLengthUnit),
}};

#undef BRENNOCK_TASK_FIELD

constexpr int storedCount()
{
    int n = 0;
    for (const TaskField& f : kFields)
        n += f.isStored() ? 1 : 0;
    return n;
}
static_assert(storedCount() == StoredTaskFieldCount, "StoredTaskFieldCount counts the stored rows");

QStringList namesOf(const std::vector<const TaskField*>& fields, const char* TaskField::*name)
{
    QStringList names;
    for (const TaskField* f : fields)
        names << QLatin1String(f->*name);
    return names;
}

}  // namespace

const std::array<TaskField, TaskFieldCount>& TaskFields()
{
    return kFields;
}

const TaskField& TaskFieldOf(TaskFieldId id)
{
    // The rows are in the order of the enum.
    return kFields[size_t(id)];
}

const std::vector<const TaskField*>& TaskFieldsInStoredOrder()
{
    static const std::vector<const TaskField*> fields = [] {
        std::vector<const TaskField*> all;
        for (const TaskField& f : kFields)
            if (f.isStored())
                all.push_back(&f);
        std::stable_sort(all.begin() + 1, all.end(), [](const TaskField* a, const TaskField* b) {
            return std::strcmp(a->storedField, b->storedField) < 0;
        });
        return all;
    }();
    return fields;
}

const QStringList& TaskFieldNames()
{
    static const QStringList names = namesOf(TaskFieldsInStoredOrder(), &TaskField::storedField);
    return names;
}

const QStringList& TaskParameterNames()
{
    static const QStringList names = namesOf(TaskFieldsInStoredOrder(), &TaskField::parameter);
    return names;
}

const QStringList& TaskCsvColumnNames()
{
    static const QStringList names = [] {
        QStringList all;
        for (const TaskField& f : kFields)
            if (!f.optionalColumn)
                all << QLatin1String(f.csvColumn);
        return all;
    }();
    return names;
}

QString TaskFieldText(const TaskFieldValue& value, QString (*singleText)(float))
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* whole = std::get_if<int16_t>(&value))
        return IntegerToText(*whole);
    if (const auto* single = std::get_if<float>(&value))
        return singleText(*single);
    if (const auto* currency = std::get_if<Currency>(&value))
        return CurrencyToText(*currency);
    if (const auto* unit = std::get_if<LengthUnit>(&value))
        return LengthUnitKey(*unit);
    return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
}
