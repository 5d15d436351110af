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
        // Names that differ only in letter case fold into one entry, so such a clash leaves the
        // set smaller than the table.
        EXPECT_EQ(seen.size(), TaskFieldCount);
    }
}

TEST(TaskFields, TheStoredOrderIsTheFieldMapOfEachLayoutOfTheJobDatabase)
{
    // The stored queries of every job database of the first layout list the
    // fields so, and must go on doing so.
    const QStringList firstFields = {"Taskname", "AngleDest", "AngleOrigin", "AvgWgt", "Coupling",
                                     "DestControl", "Duration", "Freq", "HorizDest", "HorizOrigin",
                                     "LC", "MaxWgt", "VertDest", "VertOrigin"};
    const QStringList firstParameters = {"Taskname", "AngleDest", "AngleOrigin", "AvgWgt",
                                         "Coupling", "DestControl", "Duration", "Frequency",
                                         "HorizonDest", "HorizonOrigin", "LC", "MaxWgt",
                                         "VertDest", "VertOrigin"};
    // A later layout's fields follow those of the layouts before it.
    struct Case {
        int layout;
        QStringList fields, parameters;
    };
    const Case cases[] = {
        {0, firstFields, firstParameters},
        {1, firstFields, firstParameters},
        {2, firstFields + QStringList{"LengthUnit"}, firstParameters + QStringList{"LengthUnit"}},
        {99, firstFields + QStringList{"LengthUnit"}, firstParameters + QStringList{"LengthUnit"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TaskFieldNames(c.layout), c.fields) << "layout " << c.layout;
        EXPECT_EQ(TaskParameterNames(c.layout), c.parameters) << "layout " << c.layout;
        ASSERT_EQ(TaskFieldsInStoredOrder(c.layout).size(), size_t(c.fields.size()));
        for (const TaskField* f : TaskFieldsInStoredOrder(c.layout))
            EXPECT_TRUE(f->isStoredIn(c.layout)) << f->csvColumn;
    }
    EXPECT_EQ(TaskFieldsInStoredOrder(), TaskFieldsInStoredOrder(99));
    EXPECT_EQ(TaskCsvColumnNames(),
              (QStringList{"Taskname", "LC", "MaxWgt", "AvgWgt", "HorizOrigin", "HorizDest",
                           "VertOrigin", "VertDest", "AngleOrigin", "AngleDest", "Freq",
                           "Duration", "Coupling", "DestControl"}));
}

// The length unit is a task variable that a task file may leave out and that
// the job database stores from its second layout on: a stored task of the
// first layout reads and writes as before the unit existed.
TEST(TaskFields, TheLengthUnitIsStoredFromTheSecondLayoutOn)
{
    const TaskField& unit = TaskFieldOf(TaskFieldId::LengthUnit);
    EXPECT_STREQ(unit.csvColumn, "LengthUnit");
    EXPECT_STREQ(unit.storedField, "LengthUnit");
    EXPECT_STREQ(unit.parameter, "LengthUnit");
    EXPECT_FALSE(unit.isStoredIn(1));
    EXPECT_TRUE(unit.isStoredIn(2));
    EXPECT_TRUE(unit.optionalColumn);
    EXPECT_EQ(TaskFieldText(unit.value(CTask()), nullptr), "in");
    CTask t;
    unit.setValue(t, LengthUnit::Centimetres);
    EXPECT_EQ(t.lengthUnit(), LengthUnit::Centimetres);
    EXPECT_EQ(TaskFieldText(unit.value(t), nullptr), "cm");

    int first = 0;
    for (const TaskField& f : TaskFields()) {
        first += f.isStoredIn(1) ? 1 : 0;
        EXPECT_EQ(f.optionalColumn, f.id == TaskFieldId::LengthUnit) << f.csvColumn;
        EXPECT_EQ(f.isStoredIn(1), f.id != TaskFieldId::LengthUnit) << f.csvColumn;
    }
    EXPECT_EQ(first, StoredTaskFieldCount);
    EXPECT_FALSE(TaskCsvColumnNames().contains("LengthUnit"));
}
