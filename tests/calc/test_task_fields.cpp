#include "task_fields.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// A value for the field that no other field of the test task holds, so that a
// row whose getter and setter belong to different members shows.
TaskFieldValue distinctValue(const TaskField& f, int row)
{
    switch (f.kind) {
    case TaskFieldKind::Text:
        return QStringLiteral("text %1").arg(row);
    case TaskFieldKind::Whole:
        return int16_t(100 + row);
    case TaskFieldKind::Single:
        return float(200.5 + row);
    case TaskFieldKind::Currency:
        return Currency::fromDouble(300.25 + row);
    case TaskFieldKind::Boolean:
        return true;
    case TaskFieldKind::Unit:
        return LengthUnit::Centimetres;
    }
    return {};
}

}  // namespace

TEST(TaskFields, EachRowReadsBackWhatItsSetterStoredAndNoOtherRowSeesIt)
{
    CTask task;
    for (int row = 0; row < TaskFieldCount; ++row) {
        const TaskField& f = TaskFields()[size_t(row)];
        EXPECT_EQ(int(f.id), row) << f.csvColumn << ": the rows follow the enum";
        EXPECT_EQ(&TaskFieldOf(f.id), &f);
        EXPECT_EQ(f.value(CTask()).index(), distinctValue(f, row).index())
            << f.csvColumn << ": its getter gives the alternative of its kind";
        f.setValue(task, distinctValue(f, row));
    }
    for (int row = 0; row < TaskFieldCount; ++row) {
        const TaskField& f = TaskFields()[size_t(row)];
        EXPECT_EQ(f.value(task), distinctValue(f, row)) << f.csvColumn;
    }
}

TEST(TaskFields, NamesAreUniqueInEachColumn)
{
    for (const auto name : {&TaskField::csvColumn, &TaskField::storedField, &TaskField::parameter}) {
        QSet<QString> seen;
        for (const TaskField& f : TaskFields())
            EXPECT_FALSE(seen.contains(QString::fromLatin1(f.*name).toLower())) << f.*name;
        for (const TaskField& f : TaskFields())
            seen.insert(QString::fromLatin1(f.*name).toLower());
        EXPECT_EQ(seen.size(), TaskFieldCount);
    }
}

TEST(TaskFields, TheStoredOrderIsTheFieldMapOfTheJobDatabase)
{
    // The stored queries of every job database list the fields so.
    EXPECT_EQ(TaskFieldNames(),
              (QStringList{"Taskname", "AngleDest", "AngleOrigin", "AvgWgt", "Coupling",
                           "DestControl", "Duration", "Freq", "HorizDest", "HorizOrigin", "LC",
                           "MaxWgt", "VertDest", "VertOrigin"}));
    EXPECT_EQ(TaskParameterNames(),
              (QStringList{"Taskname", "AngleDest", "AngleOrigin", "AvgWgt", "Coupling",
                           "DestControl", "Duration", "Frequency", "HorizonDest", "HorizonOrigin",
                           "LC", "MaxWgt", "VertDest", "VertOrigin"}));
    EXPECT_EQ(TaskCsvColumnNames(),
              (QStringList{"Taskname", "LC", "MaxWgt", "AvgWgt", "HorizOrigin", "HorizDest",
                           "VertOrigin", "VertDest", "AngleOrigin", "AngleDest", "Freq",
                           "Duration", "Coupling", "DestControl"}));
}

// The length unit is a task variable with no stored field: the walks of the
// stored fields leave it out (a stored task reads and writes as before it
// existed), and a task file may leave its column out.
TEST(TaskFields, TheLengthUnitIsATaskVariableWithoutAStoredField)
{
    const TaskField& unit = TaskFieldOf(TaskFieldId::LengthUnit);
    EXPECT_STREQ(unit.csvColumn, "LengthUnit");
    EXPECT_FALSE(unit.isStored());
    EXPECT_EQ(unit.parameter, nullptr);
    EXPECT_TRUE(unit.optionalColumn);
    EXPECT_EQ(TaskFieldText(unit.value(CTask()), nullptr), "in");
    CTask t;
    unit.setValue(t, LengthUnit::Centimetres);
    EXPECT_EQ(t.lengthUnit(), LengthUnit::Centimetres);
    EXPECT_EQ(TaskFieldText(unit.value(t), nullptr), "cm");

    int stored = 0;
    for (const TaskField& f : TaskFields()) {
        stored += f.isStored() ? 1 : 0;
        EXPECT_EQ(f.optionalColumn, f.id == TaskFieldId::LengthUnit) << f.csvColumn;
    }
    EXPECT_EQ(stored, StoredTaskFieldCount);
    EXPECT_EQ(int(TaskFieldsInStoredOrder().size()), StoredTaskFieldCount);
    for (const TaskField* f : TaskFieldsInStoredOrder())
        EXPECT_NE(f->id, TaskFieldId::LengthUnit);
    EXPECT_FALSE(TaskCsvColumnNames().contains("LengthUnit"));
}
