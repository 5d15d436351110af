/*
 * Ties each task variable to its names, its kind and a pair of functions that read and write it on
 * a CTask, in one compile-time table from which the lists below are derived. Table order serves
 * the lookup by enum value and the CSV column names. The stored order is built from it for each
 * layout on first use, and the stored field and parameter names are then taken from that order, so
 * equal positions mean the same variable. Requested layout numbers are clamped before they index a
 * list, and the references handed out point to static data, so callers need not copy it.
 */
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

// T must be exactly the alternative the value holds: std::get converts nothing and throws
// std::bad_variant_access on a mismatch, for example for a float given to an int16_t field. Set is
// auto because the text setters take a const reference and the others take a value.
template <typename T, T (CTask::*Get)() const, auto Set>
void set(CTask& t, const TaskFieldValue& v)
{
    (t.*Set)(std::get<T>(v));
}

// The kind and the type of a row are given separately and nothing here compares them, so they must
// be kept in agreement by hand: Whole with int16_t, Single with float.
#define BRENNOCK_TASK_FIELD(id, csv, stored, parameter, layout, kind, optional, type, getter,     \
                            setter)                                                           \
    TaskField                                                                                 \
    {                                                                                         \
        TaskFieldId::id, csv, stored, parameter, layout, TaskFieldKind::kind, optional,       \
            &get<type, &CTask::getter, &CTask::setter>, &set<type, &CTask::getter, &CTask::setter> \
    }

// Rows must follow the order of TaskFieldId, because TaskFieldOf uses the enum value as index, and
// Name must stay first, because the stored order leaves the first row unsorted.
constexpr std::array<TaskField, TaskFieldCount> kFields = {{
    //                 id             CSV column     stored field   qrySaveTask      layout kind      optional type        getter          setter
    BRENNOCK_TASK_FIELD(Name,          "Taskname",    "Taskname",    "Taskname",      1,     Text,     false,   QString,    Name,           setName),
    BRENNOCK_TASK_FIELD(LC,            "LC",          "LC",          "LC",            1,     Whole,    false,   int16_t,    LC,             setLC),
    BRENNOCK_TASK_FIELD(MaxWgt,        "MaxWgt",      "MaxWgt",      "MaxWgt",        1,     Single,   false,   float,      MaxWgt,         setMaxWgt),
    BRENNOCK_TASK_FIELD(AvgWgt,        "AvgWgt",      "AvgWgt",      "AvgWgt",        1,     Single,   false,   float,      AvgWgt,         setAvgWgt),
    BRENNOCK_TASK_FIELD(HorizonOrigin, "HorizOrigin", "HorizOrigin", "HorizonOrigin", 1,     Whole,    false,   int16_t,    HorizonOrigin,  setHorizonOrigin),
    BRENNOCK_TASK_FIELD(HorizonDest,   "HorizDest",   "HorizDest",   "HorizonDest",   1,     Whole,    false,   int16_t,    HorizonDest,    setHorizonDest),
    BRENNOCK_TASK_FIELD(VertOrigin,    "VertOrigin",  "VertOrigin",  "VertOrigin",    1,     Whole,    false,   int16_t,    VertOrigin,     setVertOrigin),
    BRENNOCK_TASK_FIELD(VertDest,      "VertDest",    "VertDest",    "VertDest",      1,     Whole,    false,   int16_t,    VertDest,       setVertDest),
    BRENNOCK_TASK_FIELD(AngleOrigin,   "AngleOrigin", "AngleOrigin", "AngleOrigin",   1,     Whole,    false,   int16_t,    AngleOrigin,    setAngleOrigin),
    BRENNOCK_TASK_FIELD(AngleDest,     "AngleDest",   "AngleDest",   "AngleDest",     1,     Whole,    false,   int16_t,    AngleDest,      setAngleDest),
    BRENNOCK_TASK_FIELD(Frequency,     "Freq",        "Freq",        "Frequency",     1,     Currency, false,   Currency,   Frequency,      setFrequency),
    BRENNOCK_TASK_FIELD(Duration,      "Duration",    "Duration",    "Duration",      1,     Single,   false,   float,      Duration,       setDuration),
    BRENNOCK_TASK_FIELD(Coupling,      "Coupling",    "Coupling",    "Coupling",      1,     Text,     false,   QString,    Coupling,       setCoupling),
    BRENNOCK_TASK_FIELD(DestControl,   "DestControl", "DestControl", "DestControl",   1,     Boolean,  false,   bool,       DestControl,    setDestControl),
    BRENNOCK_TASK_FIELD(LengthUnit,    "LengthUnit",  "LengthUnit",  "LengthUnit",    2,     Unit,     true,    LengthUnit, lengthUnit,     setLengthUnit),
}};

#undef BRENNOCK_TASK_FIELD

constexpr int storedIn(int layout)
{
    int n = 0;
    for (const TaskField& f : kFields)
        n += f.isStoredIn(layout) ? 1 : 0;
    return n;
}
// Guards the count only, not the order of the rows. LengthUnit starts at layout 2, so storedIn(1)
// is 14 while storedIn(2) is 15.
static_assert(storedIn(1) == StoredTaskFieldCount, "StoredTaskFieldCount counts the rows of layout 1");

// The newest layout that adds a task field; the lists of every later layout
// are its lists.
constexpr int newestFieldLayout()
{
    // Starting at 1 keeps the result a valid layout even if no row came later; with the present
    // rows it becomes 2.
    int newest = 1;
    for (const TaskField& f : kFields)
        if (f.isStored() && f.storedFromLayout > newest)
            newest = f.storedFromLayout;
    return newest;
}

int clampedLayout(int layout)
{
    // With a newest field layout of 2, layout 0 becomes 1 and layout 7 becomes 2, so the result
    // can index lists that have slots 0 to 2.
    return std::clamp(layout, 1, newestFieldLayout());
}

// The member pointer chooses which name is read, so one loop serves both stored fields and
// parameters.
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

const std::vector<const TaskField*>& TaskFieldsInStoredOrder(int layout)
{
    static const std::vector<std::vector<const TaskField*>> byLayout = [] {
        // One slot more than there are layouts, so that a layout number is its own index; slot 0
        // stays empty.
        std::vector<std::vector<const TaskField*>> lists(size_t(newestFieldLayout()) + 1);
        for (int l = 1; l <= newestFieldLayout(); ++l) {
            std::vector<const TaskField*>& fields = lists[size_t(l)];
            // Layout by layout, so that each list begins with the one before.
            for (int added = 1; added <= l; ++added) {
                // Marks where this layout's additions begin. Sorting only from here keeps earlier
                // positions fixed: LengthUnit lands at index 14, after VertOrigin, not between LC
                // and MaxWgt.
                const size_t first = fields.size();
                for (const TaskField& f : kFields)
                    if (f.isStored() && f.storedFromLayout == added)
                        fields.push_back(&f);
                // The name stays first; the rest by stored field name.
                const size_t sortFrom = added == 1 ? first + 1 : first;
                // The min keeps the start within the list if layout 1 had no fields, when first +
                // 1 would lie past the end.
                std::stable_sort(fields.begin() + std::ptrdiff_t(std::min(sortFrom, fields.size())),
                                 fields.end(), [](const TaskField* a, const TaskField* b) {
                                     // Compares bytes, so case counts and the locale does not: LC
                                     // sorts before LengthUnit. The isStored test above keeps null
                                     // names out of strcmp.
                                     return std::strcmp(a->storedField, b->storedField) < 0;
                                 });
            }
        }
        return lists;
    }();
    return byLayout[size_t(clampedLayout(layout))];
}

const std::vector<const TaskField*>& TaskFieldsInStoredOrder()
{
    return TaskFieldsInStoredOrder(newestFieldLayout());
}

namespace {

// The names of `name` of every layout's stored fields, made once.
const QStringList& namesIn(int layout, const char* TaskField::*name)
{
    struct Lists {
        std::vector<QStringList> fields, parameters;
    };
    static const Lists lists = [] {
        Lists all;
        all.fields.resize(size_t(newestFieldLayout()) + 1);
        all.parameters.resize(size_t(newestFieldLayout()) + 1);
        for (int l = 1; l <= newestFieldLayout(); ++l) {
            // Both lists walk the same field order, and the parameters are not sorted by their own
            // names: index 7 is Freq in one and Frequency in the other.
            all.fields[size_t(l)] = namesOf(TaskFieldsInStoredOrder(l), &TaskField::storedField);
            all.parameters[size_t(l)] = namesOf(TaskFieldsInStoredOrder(l), &TaskField::parameter);
        }
        return all;
    }();
    // Any member other than storedField selects the parameter names, so a third kind of name would
    // need a list of its own.
    const auto& list = name == &TaskField::storedField ? lists.fields : lists.parameters;
    return list[size_t(clampedLayout(layout))];
}

}  // namespace

const QStringList& TaskFieldNames(int layout)
{
    return namesIn(layout, &TaskField::storedField);
}

const QStringList& TaskParameterNames(int layout)
{
    return namesIn(layout, &TaskField::parameter);
}

const QStringList& TaskCsvColumnNames()
{
    // Keeps table order, not stored order, and leaves out LengthUnit, the one optional column,
    // which gives 14 names.
    static const QStringList names = [] {
        QStringList all;
        for (const TaskField& f : kFields)
            if (!f.optionalColumn)
                all << QLatin1String(f.csvColumn);
        return all;
    }();
    return names;
}

// Goes by the alternative the value holds, not by a field's kind. singleText is called only for a
// float, and must then not be null.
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
    // Only bool is left at this point. A new alternative in TaskFieldValue needs its own branch
    // above, or std::get would throw for it.
    return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
}
