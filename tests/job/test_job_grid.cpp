/*
 * Checks JobGrid both as a table of texts and as the Qt model a view reads, then the functions
 * that fill its rows and read its Vert cells. The table counts task rows from 1 and keeps the
 * header in row 0, whereas the model counts them from 0, so grid row 3 is model row 2. SignalLog
 * records what the model announces. AddToGridTest runs the worksheet's sequence of AddTask,
 * AddToGrid and Reset, in which a failure at either of the first two steps leaves a different
 * state behind.
 */
#include "error.h"
#include "job_test_support.h"
#include "message_sink.h"
#include "number_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// The position in the list is the column number. Column 0 has no title, which is why expected rows
// start with an empty text.
const QStringList kHeaders = {"",    "TASK NAME", "FILI", "STLI",  "Freq",
                              "Dur", "Vert",      "CumF", "CumFM", "SubCLI"};

// Looks at the rows from "from" to the last, column 0 included. The default of 1 leaves out the
// header row.
bool TaskRowsEmpty(const JobGrid& g, int from = 1)
{
    for (int r = from; r < JobGrid::Rows; ++r) {
        for (int c = 0; c < JobGrid::Cols; ++c) {
            if (!g.text(r, c).isEmpty()) {
                return false;
            }
        }
    }
    return true;
}

QStringList RowCells(const JobGrid& g, int r)
{
    QStringList cells;
    for (int c = 0; c < JobGrid::Cols; ++c) {
        cells << g.text(r, c);
    }
    return cells;
}

QStringList HeaderRow(const JobGrid& g)
{
    return RowCells(g, 0);
}

// What a view connected to the model would be told.
struct SignalLog {
    // First and last row of each signal, in model numbering: one less than the grid row.
    std::vector<std::pair<int, int>> changedRows;  // model rows of dataChanged
    std::vector<int> headerSections;
    int resets = 0;

    // The connections hold this, so the log must stay where it was built and the grid must send
    // nothing once the log is gone. A log made after the rows are filled does not count those
    // writes.
    explicit SignalLog(JobGrid& g)
    {
        QObject::connect(&g, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& a, const QModelIndex& b) {
                             changedRows.emplace_back(a.row(), b.row());
                         });
        QObject::connect(&g, &QAbstractItemModel::headerDataChanged,
                         [this](Qt::Orientation, int first, int) { headerSections.push_back(first); });
        QObject::connect(&g, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
};

}  // namespace

TEST(JobGrid, IsLaidOutFromTheStart)
{
    JobGrid g;
    EXPECT_EQ(HeaderRow(g), kHeaders);
    // A width of 0 and a hidden column go together: the name, FILI and STLI show, the other seven
    // columns do not.
    const int widths[] = {0, 4500, 1100, 1100, 0, 0, 0, 0, 0, 0};
    for (int c = 0; c < JobGrid::Cols; ++c) {
        EXPECT_EQ(g.columnWidth(c), widths[c]) << "column " << c;
        EXPECT_EQ(g.isColumnHidden(c), widths[c] == 0);
    }
    EXPECT_TRUE(TaskRowsEmpty(g));
    EXPECT_TRUE(g.Enabled());

    // As a model: 24 task rows, row 0 as the header.
    EXPECT_EQ(g.rowCount(), 24);
    EXPECT_EQ(g.columnCount(), 10);
    EXPECT_EQ(g.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "TASK NAME");
    EXPECT_EQ(g.headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(), "SubCLI");
    // The first and last task rows pin the shift between the two numberings: grid row 1 is index
    // row 0 and grid row 24 is index row 23, while columns keep their number.
    g.setText(1, 1, "Lift A");
    g.setText(24, 3, "0.5");
    EXPECT_EQ(g.data(g.index(0, 1), Qt::DisplayRole).toString(), "Lift A");
    EXPECT_EQ(g.data(g.index(23, 3), Qt::DisplayRole).toString(), "0.5");
    // The role also carries a vertical part, so the mask leaves just the horizontal alignment to
    // compare. Names stand left, figures right.
    EXPECT_EQ(g.data(g.index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    EXPECT_EQ(g.data(g.index(0, 3), Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
}

TEST(JobGrid, CellsOutsideTheTableAreRefused)
{
    JobGrid g;
    // One step past each edge, as valid rows end at 24 and columns at 9, and one cell far outside
    // both.
    const std::pair<int, int> outside[] = {{-1, 1}, {25, 1}, {1, -1}, {1, 10}, {100, 100}};
    for (auto [r, c] : outside) {
        SCOPED_TRACE(testing::Message() << "row " << r << ", column " << c);
        // Reading and writing are refused alike. Both calls are wrapped in std::function because
        // the elements of the list need one common type.
        for (const std::function<void()>& f :
             {std::function<void()>([&] { g.text(r, c); }),
              std::function<void()>([&] { g.setText(r, c, "x"); })}) {
            try {
                f();
                ADD_FAILURE() << "no failure";
            } catch (const BrennockError& e) {
                EXPECT_EQ(e.number(), ErrorNumber::SubscriptOutOfRange);
            }
        }
    }
    // A refused write must not have landed in some other cell or in the header.
    EXPECT_TRUE(TaskRowsEmpty(g));
    EXPECT_EQ(HeaderRow(g), kHeaders);
}

TEST(JobGrid, ClearAllBlanksEveryCellAndInitLaysOutAgain)
{
    JobGrid g;
    WriteRow(g, 1, {"A", "1", "2", "3", "1", "30"});
    // The last cell of the table, so that blanking which stops a row or a column short is noticed.
    g.setText(24, 9, "x");
    SignalLog log(g);

    g.ClearAll();
    // The header row is blanked as well; the titles return with InitJobGrid.
    EXPECT_EQ(HeaderRow(g), QStringList(JobGrid::Cols, QString()));
    EXPECT_TRUE(TaskRowsEmpty(g));
    EXPECT_EQ(g.rowCount(), 24);
    EXPECT_EQ(g.columnWidth(1), 4500);  // blanking is not a new layout

    WriteRow(g, 2, {"B", "1", "2", "3", "1", "30"});
    g.InitJobGrid();
    EXPECT_EQ(HeaderRow(g), kHeaders);
    EXPECT_TRUE(TaskRowsEmpty(g));
    // One reset for each of the two calls. The WriteRow between them changes cells singly and adds
    // none.
    EXPECT_EQ(log.resets, 2);
}

TEST(JobGrid, CellChangesReachTheView)
{
    JobGrid g;
    SignalLog log(g);
    g.setText(3, 2, "0.5");
    g.setText(3, 2, "0.5");  // no change, no signal
    g.setText(0, 4, "Frequency");
    // Three writes give one entry: the second repeats the text already there, and the third goes
    // to row 0, which is announced as a header change for section 4 instead.
    EXPECT_EQ(log.changedRows, (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(log.headerSections, std::vector<int>{4});
    EXPECT_EQ(g.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Frequency");
}

TEST(JobGrid, DeleteRowMovesTheRowsBelowUp)
{
    JobGrid g;
    WriteRow(g, 1, {"A", "1", "1", "1", "1", "10"});
    WriteRow(g, 2, {"B", "2", "2", "2", "2", "20"});
    WriteRow(g, 3, {"C", "3", "3", "3", "3", "30"});
    g.setText(3, JobGrid::ColSubCLI, "0.3");
    SignalLog log(g);

    g.DeleteRow(2);
    EXPECT_EQ(Column(g, JobGrid::ColName, 3), (QStringList{"A", "C", ""}));
    EXPECT_EQ(Column(g, JobGrid::ColVert, 2), (QStringList{"10", "30"}));
    EXPECT_EQ(g.text(2, JobGrid::ColSubCLI), "0.3");  // whole rows move
    EXPECT_TRUE(TaskRowsEmpty(g, 3));
    EXPECT_EQ(g.rowCount(), 24);
    EXPECT_EQ(HeaderRow(g), kHeaders);
    // A single signal spans everything that moved, from the deleted grid row 2 (model row 1) to
    // the last grid row 24 (model row 23). The model keeps its 24 rows, so the deletion shows as
    // changed data.
    EXPECT_EQ(log.changedRows, (std::vector<std::pair<int, int>>{{1, 23}}));
}

TEST(JobGrid, DeleteRowOfAFullGridAndOutsideIt)
{
    JobGrid g;
    for (int r = 1; r <= 24; ++r) {
        g.setText(r, JobGrid::ColName, QString::number(r));
    }
    // No row lies below the last one, so this deletion has nothing to move up and must simply
    // blank it.
    g.DeleteRow(24);
    EXPECT_TRUE(g.text(24, JobGrid::ColName).isEmpty());
    g.DeleteRow(1);
    // Row r now holds the number r + 1, up to 23 in row 22. Rows 23 and 24 are empty, one for each
    // deletion.
    EXPECT_EQ(g.text(1, JobGrid::ColName), "2");
    EXPECT_EQ(g.text(22, JobGrid::ColName), "23");
    EXPECT_TRUE(TaskRowsEmpty(g, 23));

    // Row 0 is refused like the rows outside the table, so the header cannot be deleted.
    for (int r : {0, 25, -1}) {
        try {
            g.DeleteRow(r);
            ADD_FAILURE() << "row " << r << " deleted";
        } catch (const BrennockError& e) {
            EXPECT_EQ(e.number(), ErrorNumber::SubscriptOutOfRange);
        }
    }
    EXPECT_EQ(HeaderRow(g), kHeaders);
}

class AddToGridTest : public ::testing::Test {
protected:
    RecordingMessageSink sink;
    ScopedMessageSink guard{&sink};
    CJob job;
    JobGrid grid;

    // "Add Task to Job" as the worksheet runs it; false when it stopped.
    bool AddTaskToJob()
    {
        // AddTask reports failure through bIsError, not by throwing. The flag is cleared here so
        // that it cannot fail the next call, and Reset is skipped, so this path does not clear the
        // current task.
        job.AddTask();
        if (job.bIsError) {
            job.bIsError = false;
            return false;
        }
        // AddToGrid comes after AddTask because the task count gives the row, and before Reset
        // because it writes from the current task. When it throws, the task has already been
        // counted in the job and is not taken out again.
        try {
            grid.AddToGrid(job);
        } catch (const BrennockError&) {
            job.Reset();
            return false;
        }
        job.Reset();
        return true;
    }
};

TEST_F(AddToGridTest, WritesTheNextRowFromTheCurrentTask)
{
    // The cases cover a name whose blanks must be kept, a negative and a zero height, and a
    // duration of 0.1, which has no exact float value but must still be written as 0.1.
    struct Case {
        const char* name;
        const char* freq;
        float dur;
        int16_t vert;
        const char* freqText;
        const char* durText;
        const char* vertText;
    } cases[] = {
        {"Lift A", "2.5", 1.5f, 30, "2.5", "1.5", "30"},
        {"Lift B", "0.2", 0.1f, -5, "0.2", "0.1", "-5"},
        {"  Lift  C ", "12", 8.0f, 0, "12", "8", "0"},
    };
    int row = 0;
    for (const Case& k : cases) {
        CTask& t = job.Task();
        t.setName(k.name);
        t.setLC(51);
        t.setHorizonOrigin(10);
        t.setVertOrigin(k.vert);
        t.setVertDest(k.vert);
        t.setCoupling("Good");
        t.setMaxWgt(20);
        t.setAvgWgt(15);
        t.setFrequency(Currency::fromText(k.freq));
        t.setDuration(k.dur);
        // Taken before the call, since t refers to the current task and AddTaskToJob ends by
        // resetting it.
        const QString fili = CurrencyToText(t.FILI());
        const QString stli = CurrencyToText(t.STLI());
        ASSERT_TRUE(AddTaskToJob());
        ++row;
        SCOPED_TRACE(k.name);
        // The last three columns stay empty here; they are filled when the job is calculated.
        EXPECT_EQ(RowCells(grid, row), (QStringList{"", k.name, fili, stli, k.freqText, k.durText,
                                           k.vertText, "", "", ""}));
    }
    EXPECT_TRUE(TaskRowsEmpty(grid, 4));
    EXPECT_TRUE(sink.messages.empty());
}

// A task whose indices cannot be computed: the name is written, the grid
// write stops at FILI, and the task stays in the job without its figures.
TEST_F(AddToGridTest, AFailureLeavesTheCellsWrittenBeforeIt)
{
    job.Task().setName("Lift A");
    job.Task().setVertOrigin(-32768);  // V - 30 leaves the 16-bit range
    EXPECT_FALSE(AddTaskToJob());
    EXPECT_EQ(job.TaskCount(), 1);
    EXPECT_EQ(RowCells(grid, 1), (QStringList{"", "Lift A", "", "", "", "", "", "", "", ""}));
    EXPECT_TRUE(TaskRowsEmpty(grid, 2));
}

TEST_F(AddToGridTest, TwentyFifthTaskLeavesJobAndGridAsTheyWere)
{
    for (int i = 1; i <= 24; ++i) {
        job.Task().setName(QStringLiteral("Task %1").arg(i));
        job.Task().setFrequency(Currency::fromInteger(1));
        ASSERT_TRUE(AddTaskToJob());
    }
    const QStringList before = AllCells(grid);
    job.Task().setName("Task 25");
    // The refusal comes from AddTask, so AddToGrid is not reached and there is no half-written row
    // to undo.
    EXPECT_FALSE(AddTaskToJob());
    EXPECT_EQ(job.TaskCount(), 24);
    EXPECT_EQ(AllCells(grid), before);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].title, "Brennock II");
}

// A job without tasks has no row to write: the header row is never a task row.
TEST_F(AddToGridTest, HeaderRowIsNeverATaskRow)
{
    job.Task().setName("Nowhere");
    try {
        // Called directly, because AddTaskToJob would first raise the count to 1 and so give the
        // task a valid row.
        grid.AddToGrid(job);  // TaskCount 0
        ADD_FAILURE() << "written to the header row";
    } catch (const BrennockError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::SubscriptOutOfRange);
    }
    EXPECT_EQ(HeaderRow(grid), kHeaders);
    EXPECT_TRUE(TaskRowsEmpty(grid));
}

// A task in centimetres carries its unit into the Vert cell, which Calculate
// Job reads for the row's split; a task in inches writes the bare number.
TEST_F(AddToGridTest, ATaskInCentimetresWritesItsUnitInTheVertCell)
{
    CTask& t = job.Task();
    t.setName("Metric");
    t.setLengthUnit(LengthUnit::Centimetres);
    t.setLC(23);
    t.setHorizonOrigin(25);
    t.setVertOrigin(50);
    t.setVertDest(50);
    t.setCoupling("Good");
    t.setMaxWgt(10);
    t.setAvgWgt(8);
    t.setFrequency(Currency::fromInteger(1));
    t.setDuration(1);
    const QString fili = CurrencyToText(t.FILI());
    const QString stli = CurrencyToText(t.STLI());
    ASSERT_TRUE(AddTaskToJob());
    EXPECT_EQ(RowCells(grid, 1),
              (QStringList{"", "Metric", fili, stli, "1", "1", "50 cm", "", "", ""}));
    EXPECT_TRUE(sink.messages.empty());
}

TEST(JobGrid, VertCellsReadBackWithTheirUnit)
{
    const struct {
        // A bare number means inches. VertText must give back the same text, so writing and
        // reading a cell lose neither value nor unit.
        const char* text;
        int16_t value;
        LengthUnit unit;
    } readable[] = {{"50", 50, LengthUnit::Inches},
                    {"50 cm", 50, LengthUnit::Centimetres},
                    {"-5 cm", -5, LengthUnit::Centimetres},
                    {"0", 0, LengthUnit::Inches}};
    for (const auto& c : readable) {
        const GridVert v = TextToVert(c.text);
        EXPECT_EQ(v.value, c.value) << c.text;
        EXPECT_EQ(v.unit, c.unit) << c.text;
        EXPECT_EQ(VertText(c.value, c.unit), c.text);
    }
    // The suffix has to be one blank and a lower-case cm, and inches are never spelled out. 40000
    // is well formed but exceeds 32767, the 16-bit limit; the test accepts either error number for
    // any of these texts.
    for (const char* text : {"", "cm", " cm", "50cm", "50 in", "50 CM", "abc", "40000 cm"}) {
        try {
            TextToVert(text);
            ADD_FAILURE() << "read: " << text;
        } catch (const BrennockError& e) {
            EXPECT_TRUE(e.number() == ErrorNumber::TypeMismatch
                        || e.number() == ErrorNumber::Overflow)
                << text;
        }
    }
}

// Where a job's tasks differ in their units, the grid names each task's
// after its name; only the unit that differs is named.
TEST(JobGrid, UnitsBesideTheNameNameWhatDiffers)
{
    // The weight unit is not stored separately: it follows from the load constant, lb for 51 and
    // kg for 23.
    struct Units {
        int16_t lc;
        LengthUnit length;
    };
    const Units lbIn{51, LengthUnit::Inches};
    const Units kgIn{23, LengthUnit::Inches};
    const Units kgCm{23, LengthUnit::Centimetres};
    const struct {
        const char* what;
        std::vector<Units> tasks;
        // One text per task in the order added, weight unit before length unit. With 23 throughout
        // and mixed lengths, kg is left out and just in and cm remain.
        QStringList beside;
    } cases[] = {
        {"one system", {kgCm, kgCm}, {"", ""}},
        {"pounds and kilograms", {lbIn, kgIn}, {"lb", "kg"}},
        {"inches and centimetres", {kgIn, kgCm}, {"in", "cm"}},
        {"both", {lbIn, kgCm, kgIn}, {"lb, in", "kg, cm", "kg, in"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CJob job;
        int i = 0;
        for (const Units& u : c.tasks) {
            job.Task().setName(QStringLiteral("Task %1").arg(++i));
            job.Task().setLC(u.lc);
            job.Task().setLengthUnit(u.length);
            job.AddTask();
            job.Reset();
        }
        QStringList beside;
        // Tasks are added as "Task 1" but looked up as "TASK 1", so the search has to ignore
        // letter case.
        for (int k = 1; k <= i; ++k)
            beside << UnitsBesideTaskName(job.Tasks(), QStringLiteral("TASK %1").arg(k));
        EXPECT_EQ(beside, c.beside);
        EXPECT_EQ(UnitsBesideTaskName(job.Tasks(), "Not in the job"), "");
        EXPECT_EQ(UnitsBesideTaskName(job.Tasks(), ""), "");
    }
}
