/*
 * Checks the table that ties a task's fields to their names, getters and setters. The round trip
 * fills one task through the setters of the whole table before it reads anything back, so a setter
 * that writes into another row's member shows as an overwritten value. The other tests pin the
 * names and the three orders in which they are listed.
 */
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
        // The offsets keep the number kinds apart as well as the rows: row 3 gives 103, 203.5 or
        // 303.25. These fractions are exact in float and Currency, so the values can be compared
        // with ==.
        return int16_t(100 + row);
    case TaskFieldKind::Single:
        return float(200.5 + row);
    case TaskFieldKind::Currency:
        return Currency::fromDouble(300.25 + row);
    case TaskFieldKind::Boolean:
        return true;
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
        // Names that differ only in letter case fold into one entry, so such a clash leaves the
        // set smaller than the table.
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
    // This order is that of TaskCsvHeader, not the stored one: LC comes second here and eleventh
    // there.
    EXPECT_EQ(TaskCsvColumnNames(),
              (QStringList{"Taskname", "LC", "MaxWgt", "AvgWgt", "HorizOrigin", "HorizDest",
                           "VertOrigin", "VertDest", "AngleOrigin", "AngleDest", "Freq",
                           "Duration", "Coupling", "DestControl"}));
}
