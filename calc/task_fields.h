#pragma once

#include "currency.h"
#include "task.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

// The fifteen variables of a task, described once: every place that moves a
// task between a CTask and something else (the CSV file, the job database,
// a copy of it, the worksheet) walks this table instead of naming the fields
// one by one. A new task variable is one more row here plus its storage.
//
// The job database stores them all, each from the layout of its tables that
// first holds it (db/layout_steps.h): the first fourteen from layout 1, the
// length unit from layout 2. A database of an earlier layout lacks the later
// fields, and its stored queries are written without them, so that a stored
// task of such a database is read and written exactly as before they existed.

enum class TaskFieldId {
    Name, LC, MaxWgt, AvgWgt, HorizonOrigin, HorizonDest, VertOrigin, VertDest,
    AngleOrigin, AngleDest, Frequency, Duration, Coupling, DestControl, LengthUnit
};

// What a field holds, and so how it is stored, read and written as text.
enum class TaskFieldKind {
    Text,      // QString
    Whole,     // int16_t
    Single,    // float
    Currency,  // Currency
    Boolean,   // bool
    Unit,      // LengthUnit, written "in" or "cm"
};

// One value of a task field, of the alternative its kind names.
using TaskFieldValue = std::variant<QString, int16_t, float, Currency, bool, LengthUnit>;

struct TaskField {
    TaskFieldId id;
    const char* csvColumn;    // the column of a task CSV file (header row)
    // The field of the Tasks table, as select queries give it, and the
    // parameter of qrySaveTask that stores it; both null for a variable the
    // job database does not store.
    const char* storedField;
    const char* parameter;
    // The layout of the job database's tables that first stores the field.
    int storedFromLayout;
    TaskFieldKind kind;
    // A task file may leave the column out, or a cell empty: the task then
    // keeps a new task's value (inches, for the length unit).
    bool optionalColumn;
    TaskFieldValue (*value)(const CTask&);
    void (*setValue)(CTask&, const TaskFieldValue&);

    constexpr bool isStored() const { return storedField != nullptr; }
    // Whether a job database of that layout stores the field (a layout
    // below the first counts as the first).
    constexpr bool isStoredIn(int layout) const
    {
        return isStored() && storedFromLayout <= (layout < 1 ? 1 : layout);
    }
};

inline constexpr int TaskFieldCount = 15;
// The fields a job database of the first layout stores: all but the length
// unit.
inline constexpr int StoredTaskFieldCount = 14;

// Every field in the order of the task CSV file's columns, which is also the
// order in which the export and the report list them.
const std::array<TaskField, TaskFieldCount>& TaskFields();
const TaskField& TaskFieldOf(TaskFieldId id);

// The fields a job database of `layout` stores, in the order of its field
// map: those of the first layout (the name first, then by stored field name),
// then those each later layout adds, in the same order. The stored queries of
// that layout list them so, and a stored task is read and checked field by
// field in this order. A layout below the first counts as the first; without
// a layout, every stored field.
const std::vector<const TaskField*>& TaskFieldsInStoredOrder(int layout);
const std::vector<const TaskField*>& TaskFieldsInStoredOrder();

// The storedField and parameter names in the stored order of `layout`.
const QStringList& TaskFieldNames(int layout);
const QStringList& TaskParameterNames(int layout);
// The csvColumn names in the table's order of the columns every task file
// has (the optional ones left out).
const QStringList& TaskCsvColumnNames();

// A value as the program writes it (number_text.h): a Single through
// singleText, a Boolean as true or false, a length unit as "in" or "cm".
QString TaskFieldText(const TaskFieldValue& value, QString (*singleText)(float));
