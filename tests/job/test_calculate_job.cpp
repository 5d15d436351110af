#include "job_test_support.h"
#include "message_sink.h"
#include "number_text.h"

#include <gtest/gtest.h>

#include <vector>

// These tests read the real FMMult.dat beside the test program, so every
// CumFM below is a value of the published frequency multiplier table.

namespace {

using G = JobGrid;

const QString kGridError =
    QStringLiteral("There is an error in the data in Job Grid: check your figures.");

class CalculateJobTest : public ::testing::Test {
protected:
    RecordingMessageSink sink;
    ScopedMessageSink guard{&sink};
    CJob job;
    JobGrid grid;
    Currency curCLI = Currency::fromInteger(7);  // a previous result
    QString caption = QStringLiteral("previous");

    // A job of as many tasks as rows, each row written as AddToGrid would.
    void Fill(const std::vector<TaskRow>& rows, int extraTasksWithoutRow = 0)
    {
        int i = 0;
        for (const TaskRow& r : rows) {
            job.Task().setName(r.name);
            job.AddTask();
            job.Reset();
            WriteRow(grid, ++i, r);
        }
        for (int k = 0; k < extraTasksWithoutRow; ++k) {
            job.Task().setName(QStringLiteral("No row %1").arg(k));
            job.AddTask();
            job.Reset();
        }
        ASSERT_FALSE(job.bIsError);
    }

    bool Calculate() { return CalculateJob(grid, job, curCLI, caption); }

    int n() const { return job.TaskCount(); }

    void ExpectGridErrorMessage() const
    {
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].prompt, kGridError);
        EXPECT_EQ(sink.messages[0].buttons, MsgButtons::OK);
        EXPECT_EQ(sink.messages[0].icon, MsgIcon::Critical);
        EXPECT_EQ(sink.messages[0].title, "Brennock II");
    }
};

// Rows as written, and what Calculate Job makes of them.
struct ResultCase {
    const char* what;
    std::vector<TaskRow> rows;
    QStringList names, cumF, cumFM, subCLI;
    const char* cli;
};

class CalculateJobResultTest : public CalculateJobTest,
                               public ::testing::WithParamInterface<ResultCase> {};

}  // namespace

TEST_P(CalculateJobResultTest, SortsFillsTheWorkingColumnsAndAddsUp)
{
    const ResultCase& k = GetParam();
    Fill(k.rows);
    ASSERT_TRUE(Calculate());
    EXPECT_EQ(Column(grid, G::ColName, n()), k.names);
    EXPECT_EQ(Column(grid, G::ColCumF, n()), k.cumF);
    EXPECT_EQ(Column(grid, G::ColCumFM, n()), k.cumFM);
    EXPECT_EQ(Column(grid, G::ColSubCLI, n()), k.subCLI);
    EXPECT_EQ(curCLI, TextToCurrency(k.cli));
    EXPECT_EQ(caption, k.cli);
    EXPECT_TRUE(sink.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculateJobResultTest,
    ::testing::Values(
        // One task: FM(1 h, V >= 30, F 3) = .88; the CLI is its STLI.
        ResultCase{"one task",
                   {{"A", "0.6", "1.5", "3", "1", "30"}},
                   {"A"}, {"3"}, {"0.88"}, {"1.5"}, "1.5"},
        // Given in the wrong order. After the sort, row 1 has STLI 1.5 and row 2
        // FILI 0.6; CumFM(1) = FM(1 h, V < 30, F 5) = .80 and CumFM(2) =
        // FM(1.5 h, V < 30, F 6) = .50: 0.6 x (1/0.5 - 1/0.8) = 0.45.
        ResultCase{"two tasks",
                   {{"B", "0.6", "0.9", "1", "1.5", "10"}, {"A", "1", "1.5", "5", "1", "10"}},
                   {"A", "B"}, {"5", "6"}, {"0.8", "0.5"}, {"1.5", "0.45"}, "1.95"},
        // CumFM(2) = FM(8 h, V < 30, F 9) = 0 stands in as 0.0001:
        // 1.1 x (1/0.0001 - 1/0.55) = 10998.
        ResultCase{"zero multiplier",
                   {{"A", "1", "2", "3", "8", "10"}, {"B", "1.1", "1", "6", "8", "10"}},
                   {"A", "B"}, {"3", "9"}, {"0.55", "0"}, {"2", "10998"}, "11000"},
        // CumF is a Double sum written with 15 significant digits; 0.1 + 0.2
        // is written 0.3, and F 0.3 reads the 0.5 row: FM(1 h) = .97.
        ResultCase{"fractional frequencies",
                   {{"A", "0.5", "1", "0.1", "1", "30"}, {"B", "0.5", "0.5", "0.2", "1", "30"}},
                   {"A", "B"}, {"0.1", "0.3"}, {"1", "0.97"}, {"1", "0.0154639175257733"},
                   "1.0155"},
        // A job may mix tasks in inches and in centimetres: each row's CumFM takes
        // the split of its own unit, 30 in or 75 cm. At 8 hours the table gives,
        // below the split and from it: F 5 .35 and .35, F 9 0 and .15.
        //   Row 2 at 40 in (from 30 in) and CumF 9: .15, so 0.5 x (1/0.15 - 1/0.35)
        //   = 1.9047619..; CLI 2 + 1.9048 = 3.9048. The same at 75 cm.
        //   Row 2 at 74 cm (below 75 cm): 0, as 0.0001, so 0.5 x (10000 - 1/0.35)
        //   = 4998.5714..; CLI 2 + 4998.5714 = 5000.5714. Read as inches (74 from
        //   30 in up) it would have been .15.
        ResultCase{"inches after centimetres",
                   {{"A", "1", "2", "5", "8", "80 cm"}, {"B", "0.5", "1", "4", "8", "40"}},
                   {"A", "B"}, {"5", "9"}, {"0.35", "0.15"}, {"2", "1.9047619047619"}, "3.9048"},
        ResultCase{"centimetres at the split",
                   {{"A", "1", "2", "5", "8", "40"}, {"B", "0.5", "1", "4", "8", "75 cm"}},
                   {"A", "B"}, {"5", "9"}, {"0.35", "0.15"}, {"2", "1.9047619047619"}, "3.9048"},
        ResultCase{"centimetres below the split",
                   {{"A", "1", "2", "5", "8", "40"}, {"B", "0.5", "1", "4", "8", "74 cm"}},
                   {"A", "B"}, {"5", "9"}, {"0.35", "0"}, {"2", "4998.57142857143"},
                   "5000.5714"}),
    [](const ::testing::TestParamInfo<ResultCase>& info) {
        std::string s = info.param.what;
        for (char& c : s) {
            if (!isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return s;
    });

struct SortCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> keys;  // (STLI, Freq) as written
    QStringList order;                                       // row numbers as written
};

class CalculateJobSortTest : public CalculateJobTest,
                             public ::testing::WithParamInterface<SortCase> {};

// Descending on STLI then Freq, as numbers; rows equal in both keep their
// order; every cell of a row moves with it.
TEST_P(CalculateJobSortTest, OrdersRowsByStliThenFreq)
{
    const SortCase& k = GetParam();
    std::vector<TaskRow> rows;
    int i = 0;
    for (auto [stli, freq] : k.keys) {
        ++i;
        rows.push_back({QString::number(i), "0.5", stli, freq, "1", QString::number(30 + i)});
    }
    Fill(rows);
    ASSERT_TRUE(Calculate());
    EXPECT_EQ(Column(grid, G::ColName, n()), k.order);
    for (int r = 1; r <= n(); ++r) {
        const TaskRow& was = rows[static_cast<size_t>(grid.text(r, G::ColName).toInt() - 1)];
        EXPECT_EQ(grid.text(r, G::ColSTLI), was.stli);
        EXPECT_EQ(grid.text(r, G::ColFreq), was.freq);
        EXPECT_EQ(grid.text(r, G::ColVert), was.vert);
    }
    EXPECT_TRUE(grid.text(n() + 1, G::ColName).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculateJobSortTest,
    ::testing::Values(
        SortCase{"STLI then Freq", {{"0.8", "1"}, {"1.2", "2"}, {"1.2", "5"}}, {"3", "2", "1"}},
        // As texts "9" would come before "10" and "12".
        SortCase{"numbers, not texts", {{"9", "1"}, {"10", "1"}, {"9.5", "1"}, {"12", "0.5"}},
                 {"4", "2", "3", "1"}},
        SortCase{"Freq as a number", {{"1", "0.5"}, {"1", "10"}, {"1", "2"}}, {"2", "3", "1"}},
        SortCase{"equal rows keep their order",
                 {{"1", "2"}, {"1.5", "1"}, {"1", "2"}, {"1", "2"}}, {"2", "1", "3", "4"}},
        SortCase{"already in order", {{"3", "1"}, {"2", "1"}, {"1", "1"}}, {"1", "2", "3"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(CalculateJobTest, TwiceGivesTheSameTexts)
{
    Fill({{"B", "0.6", "0.9", "1", "1.5", "10"},
          {"A", "1", "1.5", "5", "1", "10"},
          {"C", "0.7", "0.9", "1", "8", "40"},
          {"D", "0.4", "0.2", "2.5", "2", "20"}});
    ASSERT_TRUE(Calculate());
    const QStringList first = AllCells(grid);
    const Currency firstCLI = curCLI;
    ASSERT_TRUE(Calculate());
    EXPECT_EQ(AllCells(grid), first);
    EXPECT_EQ(curCLI, firstCLI);
    EXPECT_EQ(caption, CurrencyToText(firstCLI));
}

TEST_F(CalculateJobTest, NoTasksGivesZeroAndLeavesTheRows)
{
    grid.setText(3, G::ColName, "left over");
    const QStringList before = AllCells(grid);
    ASSERT_TRUE(Calculate());
    EXPECT_EQ(AllCells(grid), before);
    EXPECT_EQ(curCLI, Currency());
    EXPECT_EQ(caption, "0");
    EXPECT_TRUE(sink.messages.empty());
}

namespace {

// A failing grid: what stands in the working columns afterwards, and the CLI
// as far as it got.
struct FailureCase {
    const char* what;
    std::vector<TaskRow> rows;
    int tasksWithoutRow;
    QStringList names, cumF, cumFM, subCLI;
    const char* cli;
};

class CalculateJobFailureTest : public CalculateJobTest,
                                public ::testing::WithParamInterface<FailureCase> {};

}  // namespace

TEST_P(CalculateJobFailureTest, StopsAtTheFirstFailureKeepingWhatItWrote)
{
    const FailureCase& k = GetParam();
    Fill(k.rows, k.tasksWithoutRow);
    EXPECT_FALSE(Calculate());
    ExpectGridErrorMessage();
    EXPECT_EQ(Column(grid, G::ColName, n()), k.names);
    EXPECT_EQ(Column(grid, G::ColCumF, n()), k.cumF);
    EXPECT_EQ(Column(grid, G::ColCumFM, n()), k.cumFM);
    EXPECT_EQ(Column(grid, G::ColSubCLI, n()), k.subCLI);
    EXPECT_EQ(curCLI, TextToCurrency(k.cli));
    EXPECT_EQ(caption, "previous");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculateJobFailureTest,
    ::testing::Values(
        // The keys are all read before anything moves.
        FailureCase{"unreadable sort key",
                    {{"A", "1", "1", "1", "1", "30"}, {"B", "1", "1.x", "2", "1", "30"},
                     {"C", "1", "2", "1", "1", "30"}},
                    0,
                    {"A", "B", "C"}, {"", "", ""}, {"", "", ""}, {"", "", ""}, "0"},
        // Sorted, every CumF written, then the lookup of row 2 cannot read its
        // duration.
        FailureCase{"unreadable duration",
                    {{"A", "1", "1", "1", "one", "30"}, {"B", "1", "2", "2", "1", "30"},
                     {"C", "1", "0.5", "1", "1", "30"}},
                    0,
                    {"B", "A", "C"}, {"2", "3", "4"}, {"0.91", "", ""}, {"", "", ""}, "0"},
        FailureCase{"vertical location beyond 16 bits",
                    {{"A", "1", "1", "1", "1", "40000"}},
                    0,
                    {"A"}, {"1"}, {""}, {""}, "0"},
        // A task of the job without its row: the empty row stays below and its
        // empty duration stops the lookups.
        FailureCase{"task without a row",
                    {{"A", "1", "1", "3", "1", "30"}},
                    1,
                    {"A", ""}, {"3", "3"}, {"0.88", ""}, {"", ""}, "0"},
        // Row 2's multiplier is 0 (F 16), so its share, 9e14 x (1/0.0001 -
        // 1/0.94), is far beyond Currency: the sum stops after row 1.
        FailureCase{"sum beyond Currency",
                    {{"A", "1", "900000000000000", "1", "1", "30"},
                     {"B", "900000000000000", "1", "15", "1", "30"}},
                    0,
                    {"A", "B"}, {"1", "16"}, {"0.94", "0"},
                    {"900000000000000", "8999042553191490000"}, "900000000000000"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        std::string s = info.param.what;
        for (char& c : s) {
            if (!isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return s;
    });

// A job of three tasks from the worksheet to the CLI, worked by hand.
//
// Every task: LC 51, HorizonOrigin and HorizonDest as below, VertDest =
// VertOrigin (DM 1), Coupling "Good" (CM 1), no destination control, Duration
// 1 h or less.
//
//   Lift A: H 10 (HM 1), V 30 (VM 1), angle 0 (AM 1): FIRWL 51.
//           MaxWgt 40: FILI 40/51 = 0.78431 -> 0.7843.
//           F 2, 1 h, V >= 30: FM .91; STRWL 51 x .91 = 46.41;
//           AvgWgt 30: STLI 30/46.41 = 0.64641 -> 0.6464.
//   Lift B: H 20 (HM 0.5), V 10 (VM 1 - 0.0075 x 20 = 0.85), angle 0:
//           FIRWL 51 x 0.5 = 25.5, x 0.85 = 21.675.
//           MaxWgt 20: FILI 20/21.675 = 0.92272 -> 0.9227.
//           F 1, 0.75 h, V < 30: FM .94; STRWL 21.675 x .94 = 20.3745;
//           AvgWgt 15: STLI 15/20.3745 = 0.73621 -> 0.7362.
//   Lift C: H 10, V 30, angle 45 (AM 1 - 0.0032 x 45 = 0.856): FIRWL 43.656.
//           MaxWgt 25: FILI 25/43.656 = 0.57266 -> 0.5727.
//           F 4, 1 h, V >= 30: FM .84; STRWL 43.656 x .84 = 36.67104 -> 36.671;
//           AvgWgt 25: STLI 25/36.671 = 0.68174 -> 0.6817.
//
// By decreasing STLI: B (0.7362), C (0.6817), A (0.6464).
//   CumF:   1, 1 + 4 = 5, 5 + 2 = 7.
//   CumFM:  B: F 1, V < 30 -> .94;  C: F 5, V >= 30 -> .80;  A: F 7 -> .70.
//   SubCLI: B: 0.7362.
//           C: 0.5727 x (1/0.80 - 1/0.94) = 0.5727 x 0.186170 = 0.106620 -> 0.1066.
//           A: 0.7843 x (1/0.70 - 1/0.80) = 0.7843 x 0.178571 = 0.140054 -> 0.1401.
//   CLI = 0.7362 + 0.1066 + 0.1401 = 0.9829.
TEST_F(CalculateJobTest, ThreeTaskJobWorkedByHand)
{
    struct Lift {
        const char* name;
        int16_t h, v, angle;
        float maxWgt, avgWgt;
        int16_t freq;
        float dur;
    } lifts[] = {
        {"Lift A", 10, 30, 0, 40, 30, 2, 1.0f},
        {"Lift B", 20, 10, 0, 20, 15, 1, 0.75f},
        {"Lift C", 10, 30, 45, 25, 25, 4, 1.0f},
    };
    for (const Lift& l : lifts) {
        CTask& t = job.Task();
        t.setName(l.name);
        t.setLC(51);
        t.setHorizonOrigin(l.h);
        t.setHorizonDest(l.h);
        t.setVertOrigin(l.v);
        t.setVertDest(l.v);
        t.setAngleOrigin(l.angle);
        t.setAngleDest(l.angle);
        t.setCoupling("Good");
        t.setMaxWgt(l.maxWgt);
        t.setAvgWgt(l.avgWgt);
        t.setFrequency(Currency::fromInteger(l.freq));
        t.setDuration(l.dur);
        job.AddTask();
        ASSERT_FALSE(job.bIsError);
        grid.AddToGrid(job);
        job.Reset();
    }
    EXPECT_EQ(Column(grid, G::ColFILI, 3), (QStringList{"0.7843", "0.9227", "0.5727"}));
    EXPECT_EQ(Column(grid, G::ColSTLI, 3), (QStringList{"0.6464", "0.7362", "0.6817"}));

    ASSERT_TRUE(Calculate());
    EXPECT_EQ(Column(grid, G::ColName, 3), (QStringList{"Lift B", "Lift C", "Lift A"}));
    EXPECT_EQ(Column(grid, G::ColDur, 3), (QStringList{"0.75", "1", "1"}));
    EXPECT_EQ(Column(grid, G::ColCumF, 3), (QStringList{"1", "5", "7"}));
    EXPECT_EQ(Column(grid, G::ColCumFM, 3), (QStringList{"0.94", "0.8", "0.7"}));
    EXPECT_EQ(Column(grid, G::ColSubCLI, 3),
              (QStringList{"0.7362", "0.106619680851064", "0.140053571428571"}));
    EXPECT_EQ(curCLI, TextToCurrency("0.9829"));
    EXPECT_EQ(caption, "0.9829");
    EXPECT_TRUE(sink.messages.empty());
}
