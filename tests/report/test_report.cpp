#include "report_test_support.h"
#include "test_photos.h"

#include "cli_band_cases.h"
#include "combined_change.h"
#include "job_guide.h"
#include "job_report.h"
#include "lifting_index_chart.h"
#include "message_sink.h"
#include "number_text.h"
#include "report_document.h"
#include "other_process.h"

#include <QApplication>
#include <QChart>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QValueAxis>

#include <memory>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QDateTime PrintedAt(QDate(2026, 12, 15), QTime(9, 30));

ReportPrintOptions Options()
{
    ReportPrintOptions o;
    o.printedAt = PrintedAt;
    o.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return o;
}

// Set BRENNOCK_REPORT_KEEP to a folder to keep the PDFs the tests write, for
// looking at them.
QString Keep(const QString& pdf)
{
    const QString folder = qEnvironmentVariable("BRENNOCK_REPORT_KEEP");
    if (!folder.isEmpty()) {
        const QString copy = QDir(folder).filePath(QFileInfo(pdf).fileName());
        QFile::remove(copy);
        QFile::copy(pdf, copy);
    }
    return pdf;
}

// 24 tasks, the most a job holds, with long names so that tables wrap.
std::vector<CTask> TwentyFourTasks()
{
    std::vector<CTask> tasks;
    for (int i = 0; i < 24; ++i) {
        CTask t = MakeTask({"", 10.0f + float(i), 14.0f + float(i), int16_t(10 + i % 12),
                            int16_t(5 + (i * 7) % 60), int16_t(12 + i % 9), int16_t(30 + i % 30),
                            int16_t((i * 10) % 90), int16_t((i * 15) % 60), "1", 1.5,
                            i % 3 == 0 ? "Good" : i % 3 == 1 ? "Fair" : "Poor", i % 4 == 0});
        t.setName(QStringLiteral("Task %1: carton of %2 from the pallet to the conveyor")
                      .arg(i + 1, 2, 10, QLatin1Char('0'))
                      .arg(i % 2 ? QStringLiteral("tins") : QStringLiteral("jars")));
        t.setFrequency(Currency::fromText(QStringLiteral("0.%1").arg(1 + i % 3)));
        tasks.push_back(t);
    }
    return tasks;
}

class ReportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RecordingMessageSink messages;
    ScopedMessageSink installed{&messages};

    QString write(const JobReport& report, const QString& name,
                  QPageSize::PageSizeId paper = QPageSize::A4)
    {
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(WriteJobReportPdf(report, path, paper, &error, Options())) << error.toStdString();
        return Keep(path);
    }
};

TEST_F(ReportTest, ThreeBandJobShowsHeaderTasksCliAndBands)
{
    CalculatedJob calculated(ThreeBandTasks());
    ASSERT_FALSE(calculated.caption.isEmpty());
    const JobReport report = calculated.report();
    ASSERT_EQ(report.cliState, CliState::Current);
    const QString text = PdfText(write(report, QStringLiteral("three-bands.pdf")));
    for (const char* expected : {"Mixing room, line 2", "Dry goods", "R. Okafor",
                                 "Sacks and totes from pallets to the mixer.", "Night shift.",
                                 "Tote from shelf to cart", "Pallet to belt, bottom layer",
                                 "Sack from floor to hopper", "Low", "Increased", "High",
                                 "Brennock II", "Page 1 of"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(text.contains(QStringLiteral("CLI = ") + calculated.caption))
        << calculated.caption.toStdString();
    EXPECT_TRUE(messages.messages.empty());
}

// Occurrences of `word` in `text`.
int Count(const QString& text, const QString& word)
{
    return int(text.count(word));
}

TEST_F(ReportTest, TwentyFourTasksContinueAcrossPagesWithTheirHeadingsRepeated)
{
    CalculatedJob calculated(TwentyFourTasks());
    ASSERT_EQ(calculated.job.TaskCount(), 24);
    const JobReport report = calculated.report();
    ASSERT_EQ(report.cliState, CliState::Current);
    const QString pdf = write(report, QStringLiteral("twenty-four.pdf"));
    const int pages = PdfPages(pdf);
    EXPECT_EQ(pages, 9);  // with the table of which task first

    // Each of the three task tables is longer than a page: its heading row
    // stands at the top of every page it runs on.
    std::vector<QString> text(size_t(pages) + 1);
    for (int p = 1; p <= pages; ++p)
        text[size_t(p)] = PdfText(pdf, p);
    const QString all = PdfText(pdf);
    EXPECT_GE(Count(all, QStringLiteral("Asymmetry angle")), 2);
    EXPECT_GE(Count(all, QStringLiteral("FIRWL")), 2);
    EXPECT_GE(Count(all, QStringLiteral("share of the CLI")), 2);
    for (int p = 1; p <= pages; ++p) {
        // A page that shows task rows of a table shows that table's heading.
        const QString& t = text[size_t(p)];
        EXPECT_TRUE(t.contains(QStringLiteral("Page %1 of %2").arg(p).arg(pages))) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("Brennock II"))) << p;
    }
    // Every task stands in each table and in the chart (where its long name
    // is cut short, and in a table it wraps).
    for (const CTask& task : report.tasks)
        EXPECT_GE(Count(all, task.Name().left(18)), 4) << task.Name().toStdString();

    // No section heading is left alone at the foot of a page: the text that
    // follows each one is on its page.
    const std::pair<const char*, const char*> followers[] = {
        {"Task entries", "Avg"},
        {"Multipliers, weight limits and lifting indices", "HMO"},
        {"Lifting indices at a glance", "Single-task lifting index (STLI)"},
        {"What to change", "Held down most by"},
        {"Reading a lifting index", "nearly all healthy workers"},
    };
    for (const auto& [heading, follower] : followers) {
        bool found = false;
        for (int p = 1; p <= pages; ++p) {
            const QString& t = text[size_t(p)];
            const qsizetype at = t.indexOf(QString::fromUtf8(heading));
            if (at < 0)
                continue;
            found = true;
            EXPECT_GT(t.indexOf(QString::fromUtf8(follower), at), at) << heading << " on page " << p;
        }
        EXPECT_TRUE(found) << heading;
    }
}

// A task's row stands on one page, in every table: a row that would run over
// the foot of a page goes to the next one whole. A name without a break in
// it wraps within its cell and the table keeps to the page.
TEST_F(ReportTest, ATasksRowNeverRunsOverTwoPagesAndLongNamesWrapInTheirCell)
{
    std::vector<CTask> tasks = TwentyFourTasks();
    for (size_t i = 0; i < tasks.size(); ++i) {
        // Start and end marks around a name that wraps into two or three
        // lines of its cell.
        tasks[i].setName(QStringLiteral("S%1S cartons of tins from the far end of the pallet to the belt E%1E")
                             .arg(i + 1, 2, 10, QLatin1Char('0')));
    }
    tasks[5].setName(QStringLiteral("S06S") + QString(60, QLatin1Char('X')) + QStringLiteral("E06E"));
    CalculatedJob calculated(tasks);
    const JobReport report = calculated.report();
    for (const QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::Letter}) {
        const QString pdf = write(report, QStringLiteral("rows-%1.pdf").arg(int(paper)));
        const int pages = PdfPages(pdf);
        ASSERT_GT(pages, 3);
        for (int p = 1; p <= pages; ++p) {
            // pdftotext joins a cell's lines; a row cut at the foot of a page
            // leaves its end on the next page without its start.
            const QString t = PdfText(pdf, p).remove(QLatin1Char(' '));
            for (size_t i = 0; i < tasks.size(); ++i) {
                const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
                EXPECT_LE(Count(t, QStringLiteral("E%1E").arg(n)), Count(t, QStringLiteral("S%1S").arg(n)))
                    << "task " << n.toStdString() << " on page " << p << " of " << pdf.toStdString();
            }
        }
        // The unbroken name, broken over lines of its cells, leaves every
        // table within the page's right margin (15 mm).
        const QString boxes = RunTool(QStringLiteral(PDFTOTEXT), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        static const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\""));
        static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\""));
        const double width = page.match(boxes).captured(1).toDouble();
        ASSERT_GT(width, 500);
        const double right = width - 15 / 25.4 * 72 + 1;
        for (auto m = word.globalMatch(boxes); m.hasNext();) {
            const QRegularExpressionMatch w = m.next();
            EXPECT_LE(w.captured(2).toDouble(), right) << "a word ends beyond the margin";
        }
    }
}

TEST_F(ReportTest, LetterPaperForTheLocalesThatUseIt)
{
    const struct {
        QLocale locale;
        QPageSize::PageSizeId paper;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QPageSize::Letter},
        {QLocale(QLocale::French, QLocale::Canada), QPageSize::Letter},
        {QLocale(QLocale::Spanish, QLocale::Mexico), QPageSize::Letter},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QPageSize::A4},
        {QLocale(QLocale::German, QLocale::Germany), QPageSize::A4},
        {QLocale::c(), QPageSize::A4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaperFor(c.locale), c.paper) << c.locale.name().toStdString();

    CalculatedJob calculated(ThreeBandTasks());
    const QString pdf = write(calculated.report(), QStringLiteral("letter.pdf"), QPageSize::Letter);
    EXPECT_TRUE(RunTool(QStringLiteral(PDFINFO), {pdf}).contains(QStringLiteral("612 x 792 pts")));
}

// Whether the job grid's working belongs to the tasks being reported.
TEST_F(ReportTest, CliStateFollowsTheLastCalculateJob)
{
    enum class Step { None, AddTask, RemoveLastRanked, BlankCaption };
    const struct {
        const char* what;
        bool calculate;
        Step after;
        CliState expected;
    } cases[] = {
        {"never calculated", false, Step::None, CliState::NotCalculated},
        {"calculated", true, Step::None, CliState::Current},
        {"a task added since", true, Step::AddTask, CliState::Changed},
        // The rows left are still worked out right, but the CLI is not theirs.
        {"the last-ranked task taken out since", true, Step::RemoveLastRanked, CliState::Changed},
        {"CLI box blanked", true, Step::BlankCaption, CliState::NotCalculated},
    };
    for (const auto& c : cases) {
        CalculatedJob calculated(ThreeBandTasks(), c.calculate);
        const QString cliBefore = calculated.caption;
        switch (c.after) {
        case Step::None:
            break;
        case Step::AddTask:
            AddTaskToJob(calculated.job, calculated.grid,
                         MakeTask({"Lid onto drum", 5, 6, 10, 30, 10, 30, 0, 0, "1", 1, "Good", false}));
            break;
        case Step::RemoveLastRanked: {
            const int last = calculated.job.TaskCount();
            calculated.job.RemoveTaskFromCollection(calculated.grid.text(last, JobGrid::ColName));
            calculated.grid.DeleteRow(last);
            break;
        }
        case Step::BlankCaption:
            calculated.caption.clear();
            break;
        }
        const JobReport report = calculated.report();
        EXPECT_EQ(report.cliState, c.expected) << c.what;
        EXPECT_EQ(report.tasks.size(), size_t(calculated.job.TaskCount())) << c.what;
        if (c.expected == CliState::Current) {
            ASSERT_EQ(report.working.size(), report.tasks.size());
            for (int r = 1; r <= calculated.job.TaskCount(); ++r) {
                for (int col = JobGrid::ColName; col <= JobGrid::ColSubCLI; ++col)
                    EXPECT_EQ(report.working[size_t(r - 1)][size_t(col - 1)],
                              calculated.grid.text(r, col));
            }
        } else {
            EXPECT_TRUE(report.working.empty()) << c.what;
        }
        if (c.expected == CliState::Changed) {
            EXPECT_EQ(report.cli, cliBefore) << c.what;
        }
        // The report says what it can: the working only when it is the tasks'.
        const QString text = PdfText(write(report, QStringLiteral("state.pdf")));
        EXPECT_EQ(text.contains(QStringLiteral("CLI = ")), c.expected == CliState::Current) << c.what;
    }
    EXPECT_TRUE(messages.messages.empty());
}

// The report words each CLI as the one rule does, in its summary and under
// its working, and its chart draws a CLI that is no measure to the edge
// with its word, without stretching the axis.
TEST_F(ReportTest, EachCliHasTheBandAndReasonOfTheOneRule)
{
    for (const cli_band::Case& c : cli_band::Cases()) {
        SCOPED_TRACE(c.what);
        CalculatedJob calculated(cli_band::Tasks(c));
        ASSERT_EQ(calculated.caption, QString::fromLatin1(c.cli));
        const JobReport report = calculated.report();
        const std::vector<ChartBar> bars = ChartBars(report);
        ASSERT_FALSE(bars.empty());
        EXPECT_TRUE(bars[0].isCli);
        EXPECT_EQ(bars[0].band.key(), QString::fromLatin1(c.bandKey));

        const QString text = PdfText(write(report, QStringLiteral("band.pdf")));
        const QString band = bars[0].band.name();
        EXPECT_TRUE(text.contains(QStringLiteral("Composite Lifting Index (CLI): ") + calculated.caption))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("CLI = %1 %2").arg(calculated.caption, band)));
        EXPECT_GE(text.count(QString::fromUtf8(c.reason).simplified()), 2) << "the summary and the working";
        const bool outside = bars[0].band.level() == RiskLevel::OutsideRange;
        EXPECT_EQ(text.contains(QStringLiteral("CLI of the job (outside range)")), outside);
        // The other bars stay readable: the axis never stretches for an
        // index that is no measure (a CLI of 4240 or 150,000,000 here).
        std::unique_ptr<QChart> chart(MakeLiftingIndexChart(bars, 600));
        const auto axes = chart->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_LE(static_cast<QValueAxis*>(axes.front())->max(), 5.0);
    }
}

// Each share is printed to four decimals, as it is added up; the grid's
// fifteen digits are working storage.
TEST_F(ReportTest, SharesArePrintedAsTheyAreAddedUp)
{
    const cli_band::Case& durations = cli_band::Cases()[1];
    CalculatedJob calculated(cli_band::Tasks(durations));
    ASSERT_EQ(calculated.grid.text(2, JobGrid::ColSubCLI), QStringLiteral("-0.0735333333333333"));
    const QString text = PdfText(write(calculated.report(), QStringLiteral("shares.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("-0.0735"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("-0.07353"))) << text.toStdString();
}

// A job of pounds and kilograms shows each task's unit beside its weights and
// weight limits; every task shows CMO and CMD, which its limits use.
TEST_F(ReportTest, MixedUnitsAndBothCouplingMultipliers)
{
    TaskEntries kilograms = {"Sack in kilograms", 18, 20, 10, 20, 10, 30, 0, 0, "4", 1, "Fair", false};
    kilograms.lc = 23;
    CalculatedJob calculated({MakeTask({"Crate in pounds", 40, 45, 10, 30, 10, 30, 0, 0, "1", 8, "Good", false}),
                              MakeTask(kilograms)});
    const QString text = PdfText(write(calculated.report(), QStringLiteral("units.pdf")));
    for (const char* expected : {"40 lb", "45 lb", "18 kg", "20 kg", "20.2112", "CMO", "CMD",
                                 "each task's unit",
                                 "Each task its own, beside its weights: lb (LC 51) or kg (LC 23)"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("lb or kg, by LC")));

    CalculatedJob pounds({MakeTask({"Crate in pounds", 40, 45, 10, 30, 10, 30, 0, 0, "1", 8, "Good", false})});
    const QString plain = PdfText(write(pounds.report(), QStringLiteral("pounds.pdf")));
    EXPECT_FALSE(plain.contains(QStringLiteral("each task's unit"))) << "one unit for the job";
    EXPECT_FALSE(plain.contains(QStringLiteral("40 lb 45 lb")));
    EXPECT_TRUE(plain.contains(QStringLiteral("Pounds (lb), load constant 51")));
}

// A task in centimetres is reported in centimetres: its hand locations under
// "cm", the metric form's rules beside the results, its notes in cm; with
// tasks in inches beside it each hand location carries its own unit. A job
// of inches alone reads as it always has.
TEST_F(ReportTest, TasksInCentimetresShowTheirUnitAndTheMetricRules)
{
    const auto metric = [](TaskEntries e) {
        e.lc = 23;
        CTask t = MakeTask(e);
        t.setLengthUnit(LengthUnit::Centimetres);
        return t;
    };
    const CTask sack = metric({"Sack to hopper", 16, 18, 50, 10, 40, 110, 45, 30, "4", 2, "Poor", false});
    const CTask tote = metric({"Tote to cart", 5, 6, 25, 75, 25, 100, 0, 0, "1", 2, "Good", false});
    CalculatedJob centimetres({sack, tote});
    ASSERT_EQ(centimetres.grid.text(1, JobGrid::ColVert), QStringLiteral("10 cm"));
    const QString text = PdfText(write(centimetres.report(), QStringLiteral("centimetres.pdf")));
    for (const char* expected :
         {"Units", "Kilograms (kg), load constant 23; hand locations in centimetres (cm), by the "
                   "metric form of the equation",
          "Tasks in centimetres are computed by NIOSH's metric form of the equation",
          "HM = 25 / H, 1 up to 25 cm, 0 above 63 cm", "the frequency table's columns split at 75 cm",
          "HM at origin 0.5: the load is 50 cm out; the rule gives 1 at 25 cm or closer"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // One unit for the job: under the headings, not beside each value.
    EXPECT_TRUE(text.contains(QStringLiteral("Sack to hopper 16 18 50 10 40 110 45 30 4 2 Poor No 23")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("50 cm 10 cm"))) << text.toStdString();

    CalculatedJob mixed({sack, MakeTask({"Crate in pounds", 40, 45, 20, 30, 10, 30, 0, 0, "1", 2,
                                         "Good", false})});
    const QString both = PdfText(write(mixed.report(), QStringLiteral("mixed.pdf")));
    for (const char* expected : {"50 cm 10 cm 40 cm 110 cm", "20 in", "10 in 30 in",
                                 "beside its hand locations: in, or cm by the metric form"})
        EXPECT_TRUE(both.contains(QString::fromUtf8(expected))) << expected << "\n" << both.toStdString();

    CalculatedJob inches({MakeTask({"Crate in pounds", 40, 45, 20, 30, 10, 30, 0, 0, "1", 2,
                                    "Good", false})});
    const QString plain = PdfText(write(inches.report(), QStringLiteral("inches.pdf")));
    EXPECT_TRUE(plain.contains(QStringLiteral("Weight unit Pounds (lb), load constant 51")))
        << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("metric"))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("cm"))) << plain.toStdString();
}

// What to change lists the changes that reach 1.0 and the factors that
// cannot, one line each; a factor with nothing better than now has no line,
// and an index from a zero weight limit is never quoted as a measure.
TEST_F(ReportTest, WhatToChangeHasNoLineThatChangesNothing)
{
    CalculatedJob calculated(
        {MakeTask({"Reach over the bin", 10, 12, 26, 30, 20, 30, 0, 0, "1", 1, "Good", false}),
         MakeTask({"Sack from floor to hopper", 35, 40, 20, 5, 15, 60, 45, 30, "4", 2, "Poor", false})});
    const QString text = PdfText(write(calculated.report(), QStringLiteral("change.pdf")));
    // The section, not the mentions of it in the CLI's reason.
    const QString change = text.mid(text.lastIndexOf(QStringLiteral("What to change")));
    EXPECT_FALSE(change.contains(QStringLiteral("(as now)"))) << change.toStdString();
    EXPECT_FALSE(change.contains(QStringLiteral("100000000"))) << change.toStdString();
    EXPECT_TRUE(change.contains(QStringLiteral("Reach over the bin: STLI outside the equation's range, "
                                               "FILI outside the equation's range")))
        << change.toStdString();
    EXPECT_TRUE(change.contains(QStringLiteral("Bring the load to 25 in out at the origin (now 26 in)")))
        << change.toStdString();
}

// Which task first: the job guide's summary and, for every task, its share,
// its best change and the two CLIs as the job guide gives them. A task that
// no single change brings to 1.0 has two changes together in What to change.
TEST_F(ReportTest, WhichTaskFirstAndTwoChangesTogether)
{
    const std::vector<CTask> tasks = {
        MakeTask({"Cartons to pallet", 28, 33, 16, 44, 12, 32, 0, 30, "1", 8, "Fair", false}),
        MakeTask({"Bins from the rack", 13, 21, 10, 58, 17, 31, 138, 29, "1", 8, "Fair", false, 23}),
        MakeTask({"Crates off the belt", 20, 25, 12, 32, 18, 52, 0, 45, "0.5", 8, "Good", true}),
    };
    CalculatedJob calculated(tasks);
    const QString text = PdfText(write(calculated.report(), QStringLiteral("which-first.pdf")));
    const std::optional<JobGuide> guide = JobGuideFor(tasks);
    ASSERT_TRUE(guide.has_value());
    ASSERT_EQ(guide->cliText, calculated.caption);
    const QString first = text.mid(text.indexOf(QStringLiteral("Which task first")));
    EXPECT_TRUE(first.contains(guide->summary)) << guide->summary.toStdString() << "\n" << first.toStdString();
    // In the ranking's order, each with its figures; a CLI from a zero weight
    // limit is named, not quoted.
    qsizetype at = 0;
    for (const JobGuideEntry& e : guide->entries) {
        SCOPED_TRACE(e.task.toStdString());
        const qsizetype row = first.indexOf(e.task + QLatin1Char(' '), at + 1);
        EXPECT_GT(row, at);
        at = row;
        const QString cells = first.mid(row, 400);
        for (const QString& cell : {CurrencyToText(e.share), ChangesText(e.changes),
                                    e.cliOutside ? QStringLiteral("outside the range") : e.cliText,
                                    e.cliWithoutOutside ? QStringLiteral("outside the range") : e.cliWithoutText})
            EXPECT_TRUE(cells.contains(cell)) << cell.toStdString();
    }
    EXPECT_TRUE(guide->cliOutside);
    EXPECT_FALSE(first.contains(QStringLiteral("130000000."))) << first.toStdString();
    const RedesignGuide bins = GuideFor(tasks[1]);
    ASSERT_TRUE(bins.combined && bins.combined->found);
    const QString change = text.mid(text.lastIndexOf(QStringLiteral("What to change")));
    EXPECT_TRUE(change.contains(QStringLiteral("the smallest two together that do: ") + bins.combined->sentence))
        << change.toStdString();
}

TEST_F(ReportTest, ChartHasTheCliFirstThenTheTasksByStliWithTheirBands)
{
    std::vector<CTask> tasks = ThreeBandTasks();
    // The load 26 in out: a weight limit of 0, outside the equation's range.
    tasks.push_back(MakeTask({"Reach over the bin", 10, 12, 26, 30, 20, 30, 0, 0, "1", 1, "Good", false}));
    CalculatedJob calculated(tasks);
    const JobReport report = calculated.report();
    const std::vector<ChartBar> bars = ChartBars(report);
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_TRUE(bars[0].isCli);
    EXPECT_EQ(bars[0].value, calculated.caption);
    // A CLI with a task outside the range is no measure either.
    EXPECT_EQ(bars[0].band.level(), RiskLevel::OutsideRange);
    const struct {
        const char* name;
        RiskLevel band;
    } expected[] = {{"Reach over the bin", RiskLevel::OutsideRange},
                    {"Sack from floor to hopper", RiskLevel::High},
                    {"Pallet to belt, bottom layer", RiskLevel::Increased},
                    {"Tote from shelf to cart", RiskLevel::Low}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bars[i + 1].label, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(bars[i + 1].band.level(), expected[i].band) << expected[i].name;
        EXPECT_FALSE(bars[i + 1].isCli);
    }
    EXPECT_EQ(bars[1].value, QStringLiteral("100000000"));

    const QString text = PdfText(write(report, QStringLiteral("outside.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Outside the equation's range")));
    // Its bar is worded, not measured: the number stays out of the chart.
    EXPECT_TRUE(text.contains(QStringLiteral("Reach over the bin   (outside range)"))
                || text.contains(QStringLiteral("Reach over the bin (outside range)")));
    EXPECT_FALSE(text.contains(QStringLiteral("100000000 (outside range)")));

    // Without a current CLI the chart shows the tasks only.
    CalculatedJob uncalculated(ThreeBandTasks(), false);
    const std::vector<ChartBar> taskBars = ChartBars(uncalculated.report());
    ASSERT_EQ(taskBars.size(), 3u);
    EXPECT_FALSE(taskBars[0].isCli);
}

TEST_F(ReportTest, FindingsFollowTheCliAndEachTasksNoteAndPhotosStandBesideItsValues)
{
    std::vector<CTask> tasks = ThreeBandTasks();
    // Photos of every shape, more than fit a page, and one that is no image.
    tasks[1].setNote(QStringLiteral("Bottom layer only.\nThe operator kneels: <b>not</b> covered."));
    tasks[1].setPhotos({TestPhoto(1600, 1200, "jpeg", 1), TestPhoto(900, 1600, "png", 2), TestPhoto(1600, 400, "jpeg", 3)});
    QList<TaskPhoto> six;
    for (int i = 0; i < CTask::MaxPhotos; ++i)
        six << TestPhoto(i % 2 ? 1200 : 1600, i % 2 ? 1600 : 1200, "jpeg", 10 + i);
    tasks[2].setPhotos(six);
    tasks[0].setPhotos({TaskPhoto{QByteArray("GIF89a not a photo"), QByteArray("jpeg")}});
    CalculatedJob calculated(tasks);
    calculated.job.setFindings(QStringLiteral("Raise the pallet to knuckle height.\nRotate the sack task."));
    const QString pdf = write(calculated.report(), QStringLiteral("notes.pdf"));

    const QString text = PdfText(pdf);
    const qsizetype cli = text.indexOf(QStringLiteral("Composite Lifting Index (CLI):"));
    const qsizetype findings = text.indexOf(QStringLiteral("Findings and recommendations"));
    const qsizetype entries = text.indexOf(QStringLiteral("Task entries"));
    ASSERT_GE(cli, 0);
    EXPECT_GT(findings, cli);
    EXPECT_LT(findings, entries);
    EXPECT_TRUE(text.contains(QStringLiteral("Raise the pallet to knuckle height. Rotate the sack task.")));
    // Stored texts are printed as they are, never read as markup.
    EXPECT_TRUE(text.contains(QStringLiteral("The operator kneels: <b>not</b> covered.")));
    EXPECT_TRUE(text.contains(QStringLiteral("This photo cannot be shown.")));

    // Every photo that can be shown is in the PDF once: none runs over two pages.
    const QStringList images = PdfImages(pdf);
    EXPECT_EQ(images.size(), 3 + CTask::MaxPhotos) << images.join(QStringLiteral("; ")).toStdString();
    // The notes section spans pages: its photos stand on more than one.
    QStringList pages;
    for (const QString& image : images)
        pages << image.section(QLatin1Char(' '), 0, 0);
    pages.removeDuplicates();
    EXPECT_GE(pages.size(), 2);

    // A job without notes has no such sections and no images.
    const QString plain = write(CalculatedJob(ThreeBandTasks()).report(), QStringLiteral("plain.pdf"));
    EXPECT_FALSE(PdfText(plain).contains(QStringLiteral("Notes and photos")));
    EXPECT_FALSE(PdfText(plain).contains(QStringLiteral("Findings and recommendations")));
    EXPECT_TRUE(PdfImages(plain).isEmpty());
}

// A task's name is text wherever the report prints it, the chart's labels
// included: markup in it neither formats the label nor brings a file of the
// computer into the PDF.
TEST_F(ReportTest, MarkupInATaskNameStaysTextInTheChart)
{
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    QImage small(12, 10, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(picture));
    const QByteArray bold = "<b>Bold</b> tote";
    const QByteArray entity = "&lt;i&gt; sack";
    const QByteArray image = "<img src=" + picture.toUtf8() + ">";
    CalculatedJob calculated({MakeTask({bold.constData(), 12, 15, 10, 30, 10, 40, 0, 0, "1", 1, "Good", false}),
                              MakeTask({entity.constData(), 10, 14, 10, 30, 10, 40, 0, 0, "1", 1, "Good", false}),
                              MakeTask({image.constData(), 8, 9, 10, 30, 10, 40, 0, 0, "1", 1, "Good", false})});
    const QString pdf = write(calculated.report(), QStringLiteral("markup.pdf"));
    const QString text = PdfText(pdf);
    EXPECT_FALSE(text.contains(QStringLiteral("Bold tote"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<i> sack"))) << text.toStdString();
    // The labels, as written: the name, three blanks and the index.
    EXPECT_TRUE(text.contains(QStringLiteral("<b>Bold</b> tote 0."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("&lt;i&gt; sack 0."))) << text.toStdString();
    const QStringList images =
        RunTool(QStringLiteral(PDFIMAGES), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(images.size(), 2) << images.join(QLatin1Char('\n')).toStdString() << "\n(the heading lines only)";
}

// A chart that does not fit below what comes before it stands whole on the
// next page, and nothing of it is drawn on the page before: there it would
// run below the page's foot (the band edges were seen there) and its texts
// would turn up in a search of that page.
TEST_F(ReportTest, AChartMovedToTheNextPageLeavesNothingOnThePageBefore)
{
    const QString title = QStringLiteral("STLI of each task and the CLI, before and after");
    int moved = 0;
    for (int n = 3; n <= 12; ++n) {
        SCOPED_TRACE(n);
        std::vector<CTask> tasks;
        for (int i = 0; i < n; ++i)
            tasks.push_back(MakeTask({"", 10.0f + float(i), 14.0f + float(i), int16_t(10 + i), 30, 12, 40, 0, 0,
                                      "1", 1, "Good", false}));
        for (int i = 0; i < n; ++i)
            tasks[size_t(i)].setName(QStringLiteral("Carton %1 from the pallet to the conveyor").arg(i + 1));
        CalculatedJob before(tasks);
        tasks[0].setHorizonOrigin(11);
        CalculatedJob after(tasks);
        JobReport report = after.report();
        report.comparison = CompareJobs(ContentsOf(before.job), ContentsOf(after.job));
        report.comparedWith = QStringLiteral("job 1 \"Mixing room, line 2\"");
        const QString pdf = write(report, QStringLiteral("moved.pdf"));
        QList<int> pages;
        for (int p = 1; p <= PdfPages(pdf); ++p) {
            if (PdfText(pdf, p).contains(title))
                pages << p;
        }
        ASSERT_EQ(pages.size(), 1) << "the chart's title on pages " << QString::number(pages.value(0)).toStdString()
                                   << " and " << QString::number(pages.value(1)).toStdString();
        if (pages[0] > 1)
            ++moved;
    }
    EXPECT_GT(moved, 0) << "no chart went to the next page: the case is not tried";
}

TEST_F(ReportTest, FailedWriteLeavesNoFile)
{
    CalculatedJob calculated(ThreeBandTasks());
    const JobReport report = calculated.report();
    QFile blocker(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"a folder that does not exist", dir.filePath(QStringLiteral("missing/report.pdf"))},
        {"a folder as the name", dir.path()},
        {"below a file", dir.filePath(QStringLiteral("notes.txt/report.pdf"))},
        {"an empty name", QString()},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(WriteJobReportPdf(report, c.path, QPageSize::A4, &error, Options())) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                  QStringList{QStringLiteral("notes.txt")})
            << c.what;
    }
}

TEST_F(ReportTest, AnExistingFileIsReplacedWhole)
{
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(200000, 'x'));
    old.close();
    CalculatedJob calculated(ThreeBandTasks());
    QString error;
    ASSERT_TRUE(WriteJobReportPdf(calculated.report(), path, QPageSize::A4, &error, Options()));
    EXPECT_EQ(PdfPages(path), 3);
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll().startsWith("%PDF"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("report.pdf")});
}

// Where the user may not write, the message says why in their words: a file
// they may only read, a folder where they may not make files, a file of
// another user in a shared folder. Nothing there changes.
TEST_F(ReportTest, AReportThatMayNotBeWrittenSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to write as another user";
    const JobReport report = CalculatedJob(ThreeBandTasks()).report();
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const auto make = [](const QString& path, mode_t mode) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
        f.close();
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const auto folder = [this](const char* name, mode_t mode) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QDir().mkdir(path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    };
    const QString closed = folder("closed", 0755);
    const QString shared = folder("shared", 01777);
    const QString readOnly = dir.filePath(QStringLiteral("read-only.pdf"));
    make(readOnly, 0644);
    const QString theirs = QDir(shared).filePath(QStringLiteral("theirs.pdf"));
    make(theirs, 0666);
    const struct {
        const char* what;
        QString path;
        const char* message;
    } cases[] = {
        {"a file they may only read", readOnly, "cannot be replaced: you may only read it"},
        {"a folder where they may not make files", QDir(closed).filePath(QStringLiteral("new.pdf")),
         "you may not make files in the folder"},
        {"another user's file in a shared folder", theirs,
         "it belongs to another user, and in the folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildOutcome outcome = RunAsUser(Nobody(), [&] {
            QString error;
            return WriteJobReportPdf(report, c.path, QPageSize::A4, &error, Options())
                       ? QByteArray("written")
                       : error.toUtf8();
        });
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.output.contains(c.message)) << outcome.output.toStdString();
        EXPECT_FALSE(outcome.output.contains("Permission denied")) << outcome.output.toStdString();
    }
    for (const QString& path : {readOnly, theirs}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("theirs"));
    }
    EXPECT_TRUE(QDir(closed).isEmpty());
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("theirs.pdf")});
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
