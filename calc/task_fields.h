#pragma once

#include "currency.h"
#include "task.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

// The fourteen variables of a task, described once: every place that moves a
// task between a CTask and something else (the CSV file, the job database,
// a copy of it, the worksheet) walks this table instead of naming the fields
// one by one. A new task variable is one more row here plus its storage.

enum class TaskFieldId {
    Name, LC, MaxWgt, AvgWgt, HorizonOrigin, HorizonDest, VertOrigin, VertDest,
    AngleOrigin, AngleDest, Frequency, Duration, Coupling, DestControl
};

// What a field holds, and so how it is stored, read and written as text.
enum class TaskFieldKind {
    Text,      // QString
    Whole,     // int16_t
    Single,    // float
    Currency,  // Currency
    Boolean,   // bool
};

// One value of a task field, of the alternative its kind names.
using TaskFieldValue = std::variant<QString, int16_t, float, Currency, bool>;

struct TaskField {
    TaskFieldId id;
    const char* csvColumn;    // the column of a task CSV file (header row)
    const char* storedField;  // the field of the Tasks table, as select queries give it
    const char* parameter;    // the parameter of qrySaveTask that stores it
    TaskFieldKind kind;
    TaskFieldValue (*value)(const CTask&);
    void (*setValue)(CTask&, const TaskFieldValue&);
};

inline constexpr int TaskFieldCount = 14;

// Every field in the order of the task CSV file's columns, which is also the
// order in which the export and the report list them.
const std::array<TaskField, TaskFieldCount>& TaskFields();
const TaskField& TaskFieldOf(TaskFieldId id);

// Every field in the order of the field map of the job database: the name
// first, then by stored field name. The stored queries list them so, and a
// stored task is read and checked field by field in this order.
const std::vector<const TaskField*>& TaskFieldsInStoredOrder();

// The storedField and parameter names in the stored order.
const QStringList& TaskFieldNames();
const QStringList& TaskParameterNames();
// The csvColumn names in the table's order.
const QStringList& TaskCsvColumnNames();

// A value as the program writes it (number_text.h): a Single through
// singleText, a Boolean as true or false.
QString TaskFieldText(const TaskFieldValue& value, QString (*singleText)(float));
