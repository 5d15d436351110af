// Risk at a glance: the bands of the results, the job grid, the CLI box and
// the All Jobs tree; the limiting factors; the guide "What to change"; the
// words for every heading; the grid's CLI working. Driven offscreen through
// the real widgets.

#include "worksheet_fixture.h"

#include "all_jobs_pane.h"
#include "job_tree_model.h"
#include "band_look.h"
#include "banded_grid_model.h"
#include "job_grid_pane.h"
#include "job_node_band.h"
#include "job_tree_model.h"
#include "number_text.h"
#include "risk_guide_pane.h"
#include "whole_text.h"
#include "worksheet_pane.h"

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// googletest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of QString, which is the one these macros open when Qt is built with a namespace. With it a
// failed comparison shows both texts in quotes, instead of googletest's generic rendering of a
// QString.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Fills a worksheet entry from plain texts, given in the order of the worksheet's boxes. As the
// uses below bear out, box 0 is the average weight, 1 the maximum, 2 and 4 the horizontal
// distances at origin and destination, and 9 the frequency. Box 8 is passed empty by the entries
// here, so a text must still stand in its place or the later ones shift by one.
TaskEntry Entry(const char* name, std::array<const char*, 11> boxes, const char* coupling,
                bool destControl = false)
{
    TaskEntry t;
    t.name = QString::fromUtf8(name);
    for (size_t i = 0; i < boxes.size(); ++i)
        t.boxes[i] = QString::fromUtf8(boxes[i]);
    t.coupling = QString::fromUtf8(coupling);
    t.destControl = destControl;
    return t;
}

// A job of four tasks in three bands: STLI 3.6008 (High), 0.3849 and 0.7671
// (Low), 1.3463 (Increased); its CLI is 4.659.
const TaskEntry Trailer =
    Entry("Unload trailer floor", {"40", "48", "20", "6", "14", "40", "45", "30", "", "3", "1.5"}, "Poor");
const TaskEntry Tray =
    Entry("Stack tray", {"15.5", "18", "10", "30", "14", "45", "0", "45", "", "1.5", "1.5"}, "Fair");
const TaskEntry Carton =
    Entry("Lift carton", {"22", "30", "12", "28", "16", "50", "15", "60", "", "2", "1.5"}, "Fair");
const TaskEntry Pallet =
    Entry("Load pallet", {"30", "41", "16", "20", "18", "30", "30", "30", "", "1", "1.5"}, "Fair");
// Hands 30 in out: both weight limits are 0.
const TaskEntry OutOfReach =
    Entry("Out of reach", {"20", "30", "30", "30", "10", "30", "0", "0", "", "1", "1"}, "Good");

// Joins the worksheet window with helpers that name the panes under test. The inheritance from
// WorksheetWindow is public so that lambdas in the test bodies can reach window and click through
// a RiskAtAGlance reference. The helpers below are protected and cannot be reached that way; a
// test body calls them on itself.
class RiskAtAGlance : public ::testing::Test, public WorksheetWindow {
protected:
    WorksheetPane& pane() { return *window.worksheetPane(); }
    RiskGuidePane& guide() { return *pane().guidePane; }
    JobGridPane& jobArea() { return *window.jobGridPane(); }
    // The model behind the visible table, as opposed to window.work().grid(), which holds the
    // job's own texts. Several tests compare the two.
    QAbstractItemModel& shownGrid() { return *window.jobGridPane()->grdJob->model(); }
    // The index counts the results in heading order: 0 to 8 are the multipliers HMO to CM, then
    // come FIRWL, STRWL, FILI and, at 12, STLI.
    QLabel* label(int index) { return window.worksheetPane()->result(WorksheetPane::Result(index)); }
    // The cast yields null if the pane builds this result from another label class, and the tests
    // use the pointer without asking.
    WholeTextLabel* result(int index) { return dynamic_cast<WholeTextLabel*>(label(index)); }
    WholeTextDelegate* cells() { return dynamic_cast<WholeTextDelegate*>(window.jobGridPane()->grdJob->itemDelegate()); }
    // Job grid rows count from 1 here, because row 0 of the grid is not a row of the model:
    // cell(1, col) is model row 0. This keeps the same row number usable for the model and for
    // grid.text(row, col).
    QModelIndex cell(int row, int col) { return shownGrid().index(row - 1, col); }

    // Leaves the task in the worksheet with its results and its guide. The job grid is not
    // touched, which is what sets it apart from addTask.
    void calculate(const TaskEntry& t)
    {
        enter(t);
        click(frmMain::CalculateTask);
    }

    // Needed by the tests that measure widths and heights, since a layout has no final sizes
    // before its window is shown. The ASSERT leaves this helper only; the calling test goes on
    // after a failure.
    void show()
    {
        pane().setGuideShown(true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }

    // Nothing of a task's risk is in sight.
    void expectNoTaskRisk()
    {
        for (int index = 0; index < 13; ++index) {
            EXPECT_EQ(pane().resultNote(WorksheetPane::Result(index))->text(), QString()) << index;
            EXPECT_FALSE(label(index)->font().bold()) << index;
        }
        // Asks whether a text colour was set on the label at all. Comparing colours would not tell
        // a band colour left behind from a default that happens to look the same.
        for (int index : {WorksheetPane::FILIResult, WorksheetPane::STLIResult})
            EXPECT_FALSE(label(index)->palette().isBrushSet(QPalette::Active, QPalette::WindowText))
                << index;
        // The guide and its rows are checked separately, so that a guide that is dropped while its
        // rows stay in the list is noticed.
        EXPECT_FALSE(guide().hasGuide());
        EXPECT_EQ(guide().lstGuide->topLevelItemCount(), 0);
    }
};

TEST_F(RiskAtAGlance, AHighTaskShowsItsBandInTheResultsTheGridAndTheCLIBox)
{
    calculate(Trailer);
    // The lifting equation gives Trailer a limit of about 14.1 lb before frequency and, times 0.79
    // for its frequency, about 11.1 lb. So the STLI is 40 / 11.1, about 3.6, and the FILI 48 /
    // 14.1, about 3.4, which puts both indexes in the same band.
    ASSERT_EQ(window.worksheetPane()->result(WorksheetPane::STLIResult)->text(), QStringLiteral("3.6008"));
    EXPECT_EQ(pane().resultNote(WorksheetPane::STLIResult)->text(), QStringLiteral("High"));
    EXPECT_EQ(pane().resultNote(WorksheetPane::FILIResult)->text(), QStringLiteral("High"));
    EXPECT_TRUE(result(12)->toolTipText().startsWith(
        QStringLiteral("STLI 3.6008: High. Redesign first: many workers are at increased risk.")));
    EXPECT_EQ(window.worksheetPane()->result(WorksheetPane::STLIResult)->palette().color(QPalette::WindowText),
              ToQColor(RiskBand::of(RiskLevel::High).text()));

    click(frmMain::AddTaskToJob);
    // Fetched after the task was added, because a plain model index is good only until the model
    // next changes its rows.
    const QModelIndex stli = cell(1, JobGrid::ColSTLI);
    EXPECT_EQ(stli.data(Qt::DisplayRole).toString(), QStringLiteral("3.6008"));
    EXPECT_TRUE(stli.data(Qt::ToolTipRole).toString().contains(QStringLiteral("High")));
    // The model's tooltip is the raw material; the delegate's text is what the view would show for
    // the cell. Both have to name the band.
    EXPECT_TRUE(cells()->toolTipText(stli).contains(QStringLiteral("STLI 3.6008: High.")));
    EXPECT_EQ(stli.data(Qt::BackgroundRole).value<QBrush>().color(),
              ToQColor(RiskBand::of(RiskLevel::High).background()));
    // The name cell and the empty rows have no band.
    EXPECT_FALSE(cell(1, JobGrid::ColName).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(cell(2, JobGrid::ColSTLI).data(Qt::BackgroundRole).isValid());

    EXPECT_EQ(jobArea().lblCLIBand->text(), QString()) << "no CLI yet";
    click(frmMain::CalculateJobCommand);
    // With a single task there is nothing to add to the largest STLI, so the CLI is the STLI
    // itself.
    EXPECT_EQ(window.jobGridPane()->lblCLI->text(), QStringLiteral("3.6008"));
    EXPECT_EQ(jobArea().lblCLIBand->text(), QStringLiteral("High"));
    // The optional is dereferenced on the next line, so the test has to stop here if it is empty.
    ASSERT_TRUE(jobArea().cliBand().has_value());
    EXPECT_EQ(jobArea().cliBand()->level(), RiskLevel::High);
    EXPECT_TRUE(dynamic_cast<WholeTextLabel*>(window.jobGridPane()->lblCLI)->toolTipText().startsWith(
        QStringLiteral("CLI 3.6008: High.")));
}

// The bands only colour the grid: every text "Calculate Job" reads is the
// grid's own, and the CLI comes out as a job computed without any window.
TEST_F(RiskAtAGlance, TheGridKeepsItsTextsAndTheCLIToTheLastDigit)
{
    for (const TaskEntry& t : {Trailer, Tray, Carton, Pallet})
        addTask(t);
    click(frmMain::CalculateJobCommand);
    // The second click works on a grid whose rows and working columns the first one has already
    // filled. The comparison below is with a job computed once, so it also shows that calculating
    // again changes nothing.
    click(frmMain::CalculateJobCommand);

    // The reference job and grid, which no widget sees. Only the reading of the boxes is borrowed
    // from the window.
    CJob job;
    JobGrid grid;
    for (const TaskEntry& t : {Trailer, Tray, Carton, Pallet}) {
        // Entering a task again changes the worksheet but must leave the window's grid and CLI
        // alone, as both are compared with the reference afterwards.
        enter(t);
        ASSERT_TRUE(window.ReadTaskEntry());
        job.Task() = window.job().Task();
        job.AddTask();
        grid.AddToGrid(job);
        // The row is written from the job's current task, so the reset comes after AddToGrid and
        // before the next task is read.
        job.Reset();
    }
    Currency cli;
    QString caption;
    ASSERT_TRUE(CalculateJob(grid, job, cli, caption));
    EXPECT_EQ(window.work().cli(), cli);
    // The three lighter tasks add 1.0582 to Trailer's own 3.6008.
    EXPECT_EQ(window.jobGridPane()->lblCLI->text(), QStringLiteral("4.659"));
    EXPECT_EQ(jobArea().lblCLIBand->text(), QStringLiteral("High"));

    // Runs over the empty rows and the hidden columns too, so a stray text there is found as well.
    // The first comparison covers the window's grid, the second what the model hands to the view.
    for (int row = 1; row < JobGrid::Rows; ++row) {
        for (int col = 0; col < JobGrid::Cols; ++col) {
            EXPECT_EQ(window.work().grid().text(row, col), grid.text(row, col)) << row << ", " << col;
            EXPECT_EQ(cell(row, col).data(Qt::DisplayRole).toString(), grid.text(row, col))
                << row << ", " << col;
        }
    }
    // Rows sorted by STLI: High, Increased, Low, Low.
    const std::vector<RiskLevel> bands = {RiskLevel::High, RiskLevel::Increased, RiskLevel::Low,
                                          RiskLevel::Low};
    // Pallet was added last but is the only Increased task, so finding that band in row 2 also
    // proves the sorting.
    for (int row = 1; row <= 4; ++row) {
        const std::optional<RiskBand> band = jobArea().bandedGrid->band(row, JobGrid::ColSTLI);
        ASSERT_TRUE(band.has_value()) << row;
        EXPECT_EQ(band->level(), bands[static_cast<size_t>(row - 1)]) << row;
        EXPECT_TRUE(cell(row, JobGrid::ColSTLI).data(Qt::ToolTipRole).toString().contains(band->name()));
    }
}

// Each band's word is shown whole, a long one on two lines, under the index
// in the results and under the CLI.
TEST_F(RiskAtAGlance, EveryBandsWordIsShownWhole)
{
    struct Case {
        TaskEntry task;
        QString word;
    };
    const std::vector<Case> cases = {
        {Tray, QStringLiteral("Low")},
        {Pallet, QStringLiteral("Increased")},
        {Trailer, QStringLiteral("High")},
        {OutOfReach, QStringLiteral("Outside the\nequation's range")},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task.name.toStdString());
        // A new job and an emptied grid for each case. With one task in the job the CLI equals the
        // STLI, and so a single word can be expected in both places; tasks left from earlier cases
        // would raise the CLI.
        window.setJob(std::make_unique<CJob>());
        window.work().grid().InitJobGrid();
        addTask(c.task);
        click(frmMain::CalculateJobCommand);
        QLabel* stliWord = pane().resultNote(WorksheetPane::STLIResult);
        // The line break of the long word is part of the label's text. The All Jobs tree shows the
        // same name on one line.
        EXPECT_EQ(stliWord->text(), c.word);
        EXPECT_EQ(jobArea().lblCLIBand->text(), c.word);
        // Every layout up to the window settles (later on a busy machine); the
        // checks below say which word did not get its room.
        (void)QTest::qWaitFor([&] {
            for (QLabel* word : {stliWord, jobArea().lblCLIBand})
                if (word->width() < word->sizeHint().width() || word->height() < word->sizeHint().height())
                    return false;
            return true;
        }, 3000);
        for (QLabel* word : {stliWord, jobArea().lblCLIBand}) {
            EXPECT_GE(word->width(), word->sizeHint().width()) << word->objectName().toStdString();
            EXPECT_GE(word->height(), word->sizeHint().height()) << word->objectName().toStdString();
        }
    }
}

// No colour, word, mark or guide outlives the figures it belongs to.
TEST_F(RiskAtAGlance, BandsMarksAndGuideGoWithTheResults)
{
    // The edit takes the fixture as an argument, so that the table can hold steps of quite
    // different kinds: keys typed, a box checked, a command clicked.
    struct Edit {
        std::string what;
        std::function<void(RiskAtAGlance&)> edit;
    };
    const std::vector<Edit> edits = {
        {"a digit typed",
         [](RiskAtAGlance& f) { QTest::keyClicks(f.window.worksheetPane()->box(WorksheetPane::AvgWeightBox), "5"); }},
        {"another coupling", [](RiskAtAGlance& f) { QTest::keyClicks(f.window.worksheetPane()->cboTask, "g"); }},
        {"the check box", [](RiskAtAGlance& f) { f.window.worksheetPane()->chkDestControl->setChecked(true); }},
        {"New Task", [](RiskAtAGlance& f) { f.click(frmMain::NewTask); }},
        {"a task that cannot be computed", [](RiskAtAGlance& f) {
             f.window.worksheetPane()->box(WorksheetPane::AvgWeightBox)
                 ->setText(QStringLiteral("99999999999999999999"));
             f.click(frmMain::CalculateTask);
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        calculate(Trailer);
        // Makes sure there is something to lose. Without a band and a guide in place before the
        // edit, their absence afterwards would prove nothing.
        ASSERT_TRUE(guide().hasGuide());
        ASSERT_EQ(pane().resultNote(WorksheetPane::STLIResult)->text(), QStringLiteral("High"));
        e.edit(*this);
        expectNoTaskRisk();
    }
    // Drops what the edits may have reported, such as the task that cannot be computed, before the
    // part on the CLI starts.
    messages.messages.clear();

    // The CLI's band goes with the CLI.
    addTask(Trailer);
    click(frmMain::CalculateJobCommand);
    ASSERT_TRUE(jobArea().cliBand().has_value());
    TaskEntry other = Tray;
    // A further task makes the calculated CLI out of date, so the value, its band and its word all
    // have to go until the job is calculated again.
    addTask(other);
    EXPECT_EQ(window.jobGridPane()->lblCLI->text(), QString());
    EXPECT_FALSE(jobArea().cliBand().has_value());
    EXPECT_EQ(jobArea().lblCLIBand->text(), QString());
    // Calculated anew so that New Task has a band to remove; adding the task has just cleared the
    // earlier one.
    click(frmMain::CalculateJobCommand);
    ASSERT_TRUE(jobArea().cliBand().has_value());
    click(frmMain::NewTask);
    EXPECT_FALSE(jobArea().cliBand().has_value()) << "New Task blanks the CLI box";
    EXPECT_EQ(jobArea().lblCLIBand->text(), QString());

    // A task taken out of the grid is shown with its results, and so with
    // its risk.
    window.grdJob_Click(1);
    EXPECT_EQ(pane().resultNote(WorksheetPane::STLIResult)->text(), QStringLiteral("High"));
    EXPECT_TRUE(guide().hasGuide());
}

TEST_F(RiskAtAGlance, TheSmallestMultipliersAreMarkedWithTheirRule)
{
    calculate(Trailer);  // HMO 0.5 is the smallest that counts
    for (int index = 0; index < 9; ++index) {
        SCOPED_TRACE(index);
        // HMO is 10 / 20 = 0.5. The next smallest that counts is FM, 0.79 for 3 lifts a minute
        // over 1.5 hours, so index 0 alone is marked.
        const bool limiting = index == 0;
        EXPECT_EQ(label(index)->font().bold(), limiting);
        EXPECT_EQ(pane().resultNote(WorksheetPane::Result(index))->text(),
                  limiting ? QStringLiteral("limiting") : QString());
    }
    EXPECT_EQ(result(0)->toolTipText(),
              QStringLiteral("HM at origin 0.5: the load is 20 in out; the rule gives 1 at 10 in or closer"));
    // Without control at the destination, its multipliers say they do not count.
    EXPECT_FALSE(result(2)->toolTipText().isEmpty());
    // A weight limit is a product of the multipliers and not one of them, so it gets no mark.
    EXPECT_FALSE(window.worksheetPane()->result(WorksheetPane::FIRWLResult)->font().bold());
}

// Each line's value, entered through the guide, reads back exactly, and
// "Calculate Task" then shows the index the line promised.
TEST_F(RiskAtAGlance, WhatTheGuidePromisesCalculateTaskShows)
{
    // The third task is the one with control at the destination; for the others a change of the
    // destination boxes has no effect on the limits. The tasks also differ in coupling, frequency
    // and duration, so that different factors can be the ones that help.
    const std::vector<TaskEntry> tasks = {
        Pallet,
        Trailer,
        Entry("Reach over bin", {"25", "30", "18", "24", "12", "40", "40", "20", "", "4", "1"}, "Poor", true),
        Entry("Kilograms", {"12", "16", "15", "50", "12", "20", "20", "0", "", "5", "2"}, "Fair"),
    };
    int reached = 0;
    for (const TaskEntry& t : tasks) {
        SCOPED_TRACE(t.name.toStdString());
        calculate(t);
        ASSERT_TRUE(guide().hasGuide());
        // A copy, because the laps below edit the worksheet and so do away with the guide these
        // lines came from.
        const std::vector<GuideLine> lines = guide().guide()->lines;
        ASSERT_EQ(lines.size(), 10u);
        for (size_t i = 0; i < lines.size(); ++i) {
            const GuideLine& line = lines[i];
            if (line.status != GuideStatus::Reached)
                continue;
            SCOPED_TRACE(line.key.toStdString());
            ++reached;
            // The lap before has entered its value and used up its guide, so every line starts
            // again from the unchanged task.
            calculate(t);
            guide().setCurrentLine(static_cast<int>(i));
            ASSERT_TRUE(guide().cmdUseValue->isEnabled());
            guide().cmdUseValue->click();
            EXPECT_FALSE(guide().hasGuide()) << "entering the value is an edit";
            if (line.factor == GuideFactor::Coupling) {
                EXPECT_EQ(window.worksheetPane()->cboTask->currentText(), line.needed);
            } else {
                // For factors 0 to 7 the number of the factor is the number of its box. The one
                // other factor with a box is the frequency, whose box is 9 because box 8 lies
                // between.
                const int box = static_cast<int>(line.factor) <= 7 ? static_cast<int>(line.factor) : 9;
                EXPECT_EQ(window.worksheetPane()->box(WorksheetPane::Box(box))->text(), line.needed);
            }
            click(frmMain::CalculateTask);
            // A line may aim at one index or at both: the average weight, for one, has no part in
            // the FILI. Only a promised index is compared, and as displayed text, so to the last
            // digit.
            if (line.aimsAtSTLI) {
                EXPECT_EQ(window.worksheetPane()->result(WorksheetPane::STLIResult)->text(), line.stli.toText());
            }
            if (line.aimsAtFILI) {
                EXPECT_EQ(window.worksheetPane()->result(WorksheetPane::FILIResult)->text(), line.fili.toText());
            }
            // The guide is a new one, built from the entered value. That it asks for no further
            // change of this factor shows that the value was enough, and not merely close.
            EXPECT_EQ(guide().guide()->lines[i].status, GuideStatus::NoChangeNeeded);
        }
        // A line that is no change on its own cannot be entered.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].status == GuideStatus::Reached)
                continue;
            // The loop above may have left an entered value in the worksheet, so the task is
            // calculated afresh before its other lines are tried.
            calculate(t);
            guide().setCurrentLine(static_cast<int>(i));
            EXPECT_FALSE(guide().cmdUseValue->isEnabled()) << i;
        }
    }
    // Keeps the test from passing idly: if no line were Reached, the first loop would skip them
    // all and check nothing.
    EXPECT_GE(reached, 6) << "the table of tasks must try several factors";
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(RiskAtAGlance, TheGuideShowsEachLinesValuesAndFoldsAway)
{
    show();
    calculate(Pallet);
    ASSERT_TRUE(guide().hasGuide());
    QTreeWidget* list = guide().lstGuide;
    ASSERT_EQ(list->topLevelItemCount(), 10);
    // Average weight: 30 lb now, 22.2 lb enough (on a step of 0.1 lb), the
    // STLI then 0.9963.
    const QTreeWidgetItem* avg = list->topLevelItem(0);
    EXPECT_EQ(avg->text(RiskGuidePane::ColFactor), QStringLiteral("Average weight"));
    EXPECT_EQ(avg->text(RiskGuidePane::ColNow), QStringLiteral("30 lb"));
    // The limit is 30 / 1.3463, about 22.28 lb. On steps of 0.1 lb, 22.2 is the largest weight
    // that fits: 22.2 / 22.28 gives 0.9963, while 22.3 would already lie above 1.
    EXPECT_EQ(avg->text(RiskGuidePane::ColTo), QStringLiteral("22.2 lb"));
    EXPECT_EQ(avg->text(RiskGuidePane::ColSTLI), QStringLiteral("0.9963"));
    // The maximum weight cannot come below the average alone: both are named.
    const QTreeWidgetItem* max = list->topLevelItem(1);
    // The maximum would have to fall to about 41 / 1.6192 = 25.3 lb, which is less than the
    // present average of 30 lb. Hence the average stands first and the maximum after the slash.
    EXPECT_EQ(max->text(RiskGuidePane::ColTo), guide().guide()->lines[1].neededAverage + QStringLiteral(" / ")
                                                   + guide().guide()->lines[1].needed + QStringLiteral(" lb"));
    // H at destination counts only with control at the destination.
    EXPECT_EQ(list->topLevelItem(4)->text(RiskGuidePane::ColTo), QStringLiteral("no effect"));
    // The first line that is enough is the current one, its sentence in full.
    EXPECT_EQ(guide().currentLine()->factor, GuideFactor::AvgWgt);
    EXPECT_EQ(guide().lblSentence->text(), guide().guide()->lines[0].sentence);
    EXPECT_TRUE(guide().lblSTLIBand->text().startsWith(
        QStringLiteral("STLI 1.3463 and FILI 1.6192: Increased.")));
    // Every figure of the list is shown whole.
    const QAbstractItemView* view = list;
    for (int col = 0; col < RiskGuidePane::Columns; ++col)
        EXPECT_GE(list->columnWidth(col), view->sizeHintForColumn(col)) << col;

    guide().cmdFold->click();
    EXPECT_TRUE(guide().isHidden());
    // The fold button in the guide and the switch in the worksheet pane act on one state, so
    // folding by the one must release the other.
    EXPECT_FALSE(pane().cmdShowGuide->isChecked());
    pane().cmdShowGuide->click();
    EXPECT_FALSE(guide().isHidden());
    EXPECT_TRUE(guide().hasGuide()) << "folding changes nothing of the guide";
}

TEST_F(RiskAtAGlance, EveryHeadingSaysWhatItIs)
{
    // The result headings are the labels in row 0 of the result table.
    const QStringList headings = {"HMO", "VMO", "HMD", "VMD", "AMO", "AMD", "FM",
                                  "DM", "CM", "FIRWL", "STRWL", "FILI", "STLI"};
    QStringList found;
    for (QLabel* label : pane().findChildren<QLabel*>()) {
        // Labels placed directly in the guide pane are left out, as the guide may use the same
        // short words for its own purposes.
        if (headings.contains(label->text()) && label->parentWidget() != pane().guidePane) {
            found << label->text();
            EXPECT_TRUE(label->toolTip().contains(QStringLiteral("<b>%1</b>").arg(label->text())))
                << label->text().toStdString();
        }
    }
    // findChildren does not promise the order on screen, so both lists are sorted. Comparing them
    // whole shows that each heading occurs exactly once: a missing or a doubled one makes the
    // lists differ.
    found.sort();
    QStringList expected = headings;
    expected.sort();
    EXPECT_EQ(found, expected);

    // Every heading of the entry table has one, and so has every box for
    // assistive technology.
    const QStringList entryHeadings = {"Weight", "Avg", "Max", "Hand Location", "(in)", "Origin",
                                       "Destination", "H", "V", "Asymmetry Angle (degs)",
                                       "Frequency ", "Lifts/min", "Duration", "Hours", "Coupling"};
    for (QLabel* label : pane().findChildren<QLabel*>()) {
        // The whole text has to match, which is why "Frequency " stands in the list with its
        // trailing space.
        if (entryHeadings.contains(label->text())) {
            EXPECT_FALSE(label->toolTip().isEmpty()) << label->text().toStdString();
        }
    }
    for (QLineEdit* box : window.worksheetPane()->boxes()) {
        // The list of boxes can hold an empty place, which is skipped.
        if (box) {
            EXPECT_FALSE(box->accessibleDescription().isEmpty()) << box->objectName().toStdString();
        }
    }

    // The job grid's headings and the CLI box.
    for (int col : {JobGrid::ColName, JobGrid::ColFILI, JobGrid::ColSTLI, JobGrid::ColCumF,
                    JobGrid::ColCumFM, JobGrid::ColSubCLI})
        EXPECT_FALSE(shownGrid().headerData(col, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty())
            << col;
    bool cliHeading = false;
    for (QLabel* label : jobArea().findChildren<QLabel*>())
        cliHeading = cliHeading || (label->text() == "CLI" && label->toolTip().contains("<b>CLI</b>"));
    EXPECT_TRUE(cliHeading);
}

TEST_F(RiskAtAGlance, ShowCLIWorkingShowsTheWorkingColumnsAndChangesNoText)
{
    for (const TaskEntry& t : {Trailer, Tray})
        addTask(t);
    click(frmMain::CalculateJobCommand);
    // Kept for the last check: neither showing the columns nor laying out the grid again may alter
    // the shown CLI.
    const QString cli = window.jobGridPane()->lblCLI->text();
    const std::vector<int> working = {JobGrid::ColCumF, JobGrid::ColCumFM, JobGrid::ColSubCLI};
    for (int col : working)
        EXPECT_TRUE(window.jobGridPane()->grdJob->isColumnHidden(col)) << col;

    jobArea().chkShowWorking->setChecked(true);
    for (int col : working) {
        EXPECT_FALSE(window.jobGridPane()->grdJob->isColumnHidden(col)) << col;
        EXPECT_GT(window.jobGridPane()->grdJob->columnWidth(col), 0) << col;
    }
    // The check box opens the three columns of the CLI's working and no others; these stay hidden.
    for (int col : {JobGrid::ColFreq, JobGrid::ColDur, JobGrid::ColVert})
        EXPECT_TRUE(window.jobGridPane()->grdJob->isColumnHidden(col)) << col;
    EXPECT_EQ(cell(2, JobGrid::ColSubCLI).data().toString(), window.work().grid().text(2, JobGrid::ColSubCLI));
    EXPECT_EQ(window.work().grid().columnWidth(JobGrid::ColSubCLI), 0) << "the grid's own widths stay";

    // A new job lays the grid out again; the choice stays.
    window.work().grid().InitJobGrid();
    for (int col : working)
        EXPECT_FALSE(window.jobGridPane()->grdJob->isColumnHidden(col)) << col;
    jobArea().chkShowWorking->setChecked(false);
    for (int col : working)
        EXPECT_TRUE(window.jobGridPane()->grdJob->isColumnHidden(col)) << col;
    EXPECT_EQ(window.jobGridPane()->lblCLI->text(), cli);
}

TEST(JobNodeBand, TheCLIOfTheNodeTextGivesTheBand)
{
    struct Case {
        QString text;
        std::optional<RiskLevel> band;
        QString cli;
    };
    // The cases fix the edges. A CLI of 1 is still Low and 1.0001 is Increased; 0 or an empty
    // value gives no band. A title may itself contain "CLI =", so the last one in the text counts:
    // reading the first would give 9 where 0.5 is right.
    const std::vector<Case> cases = {
        {"Palletiser    CLI =  4.659    Analysis Date 12/15/2026", RiskLevel::High, "4.659"},
        {"Shelves    CLI =  1    Analysis Date 12/14/2026", RiskLevel::Low, "1"},
        {"Shelves    CLI =  1.0001    Analysis Date ", RiskLevel::Increased, "1.0001"},
        {"Out    CLI =  300000000    Analysis Date ", RiskLevel::OutsideRange, "300000000"},
        {"Title with    CLI =  9 in it    CLI =  0.5    Analysis Date ", RiskLevel::Low, "0.5"},
        {"Never calculated    CLI =  0    Analysis Date ", std::nullopt, {}},
        {"No CLI stored    CLI =      Analysis Date ", std::nullopt, {}},
        {"JOB DATA", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<JobNodeRisk> risk = JobNodeBand(c.text);
        ASSERT_EQ(risk.has_value(), c.band.has_value());
        if (risk) {
            EXPECT_EQ(risk->band.level(), *c.band);
            EXPECT_EQ(risk->cli, c.cli);
        }
    }
}

// The marker and the band's word stand in the CLI column; the node keeps its
// text, and assistive technology hears the band on the node itself.
TEST(AllJobsMarker, AJobNodeGetsAMarkerAndKeepsItsText)
{
    AllJobsPane pane;
    const QString job = QStringLiteral("Palletiser    CLI =  4.659    Analysis Date 12/15/2026");
    const QString task = QStringLiteral("Stack tray  Avg. Weight = 15.5 Lb.");
    // A node is added under the key of its parent, so the parent comes first. The second argument
    // is the node's own key, by which node() finds it later, and the last one its tag, where there
    // is one.
    pane.addNode(QString(), QStringLiteral("root"), QStringLiteral("JOB DATA"), std::nullopt);
    pane.addNode(QStringLiteral("root"), QStringLiteral("J1"), job, 1);
    pane.addNode(QStringLiteral("J1"), QString(), task, std::nullopt);
    pane.nodesComplete();
    const QModelIndex jobNode = pane.node(QStringLiteral("J1"));
    EXPECT_EQ(AllJobsPane::nodeText(jobNode), job);
    const QModelIndex cliCell = jobNode.siblingAtColumn(JobTreeModel::ColCLI);
    EXPECT_FALSE(cliCell.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(cliCell.data().toString(), QStringLiteral("4.659  High"));
    EXPECT_TRUE(cliCell.data(Qt::ToolTipRole).toString().contains(QStringLiteral("CLI 4.659: High.")));
    EXPECT_TRUE(jobNode.data(Qt::AccessibleDescriptionRole).toString().contains(QStringLiteral("High")));
    EXPECT_FALSE(pane.node(QStringLiteral("root")).siblingAtColumn(JobTreeModel::ColCLI)
                     .data(Qt::DecorationRole).isValid());
    // The task was added without a key, so it is reached as the first child of its job.
    const QModelIndex taskNode = jobNode.model()->index(0, 0, jobNode);
    EXPECT_EQ(AllJobsPane::nodeText(taskNode), task);
    EXPECT_FALSE(taskNode.siblingAtColumn(JobTreeModel::ColCLI).data(Qt::DecorationRole).isValid());
    EXPECT_EQ(AllJobsPane::nodeTag(jobNode), 1);
}

// With a source that judges a stored job by its tasks, a job shows no marker
// until it is judged (its CLI's value alone could call a CLI that the method
// does not define Low); then the judgement's band and reason. A job the
// source cannot judge falls back on its CLI's value.
TEST(AllJobsMarker, AJobIsMarkedAsItsTasksAreJudged)
{
    AllJobsPane pane;
    pane.addNode(QString(), QStringLiteral("root"), QStringLiteral("JOB DATA"), std::nullopt);
    pane.addNode(QStringLiteral("root"), QStringLiteral("J1"),
                 QStringLiteral("Goods in    CLI =  0.84    Analysis Date 12/15/2026"), 1);
    pane.addNode(QStringLiteral("root"), QStringLiteral("J2"),
                 QStringLiteral("Goods out    CLI =  4.659    Analysis Date 12/15/2026"), 2);
    pane.nodesComplete();
    std::vector<int32_t> asked;
    // The source notes every id it is asked for, so the test can tell when and how often it is
    // called. For job 2 it returns nothing, which stands for a job it cannot judge.
    pane.treeModel->setRiskSource([&asked](int32_t id, Currency cli) -> std::optional<CLIRisk> {
        asked.push_back(id);
        if (id == 2)
            return std::nullopt;
        EXPECT_EQ(cli, Currency::fromText(QStringLiteral("0.84")));
        CLIRisk risk;
        risk.band = RiskBand::of(RiskLevel::OutsideRange);
        risk.reason = QStringLiteral("The tasks lie in different duration bands.");
        return risk;
    });
    // These indexes are taken before the judging and read again after it, so judge has to update
    // the nodes in place; a reset of the model would make them invalid.
    const QModelIndex firstNode = pane.node(QStringLiteral("J1"));
    const QModelIndex first = firstNode.siblingAtColumn(JobTreeModel::ColCLI);
    const QModelIndex second = pane.node(QStringLiteral("J2")).siblingAtColumn(JobTreeModel::ColCLI);
    EXPECT_FALSE(first.data(Qt::DecorationRole).isValid()) << "not judged yet";
    EXPECT_EQ(first.data().toString(), QStringLiteral("0.84")) << "the value, without a band";
    EXPECT_TRUE(asked.empty()) << "showing a node reads nothing";

    // The root is passed along with the jobs but has no tag, and the source is not asked about it.
    pane.treeModel->judge({firstNode, pane.node(QStringLiteral("J2")), pane.node(QStringLiteral("root"))});
    EXPECT_EQ(asked, (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(first.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(),
              QStringLiteral("<p>CLI 0.84: Outside the equation's range. The tasks lie in different "
                             "duration bands.</p>"));
    // The source gave no answer here, so the band comes from the value 4.659.
    EXPECT_TRUE(second.data(Qt::ToolTipRole).toString().contains(QStringLiteral("CLI 4.659: High.")));
    EXPECT_EQ(first.data().toString(), QStringLiteral("0.84  Outside the equation's range"));
    EXPECT_TRUE(firstNode.data(Qt::AccessibleDescriptionRole).toString().contains(QStringLiteral("different")));
    pane.treeModel->judge({firstNode});
    EXPECT_EQ(asked.size(), 2u) << "a job is judged once";
}

// The four markers differ in shape, not only in colour.
TEST(BandMarker, EachBandHasAShapeOfItsOwn)
{
    std::vector<QImage> shapes;
    for (RiskLevel level : {RiskLevel::Low, RiskLevel::Increased, RiskLevel::High, RiskLevel::OutsideRange}) {
        // The shape alone: every drawn pixel black.
        QImage image = BandMarker(RiskBand::of(level)).pixmap(QSize(16, 16)).toImage();
        // A new QImage holds undefined pixels, so the loops write every one of them. They run over
        // the size of the image itself, which can be larger than the 16 by 16 asked for on a
        // screen with a higher pixel ratio.
        QImage mask(image.size(), QImage::Format_Mono);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                mask.setPixel(x, y, qAlpha(image.pixel(x, y)) > 127 ? 1 : 0);
        // Each mask is compared with those before it, so after four bands all six pairs have been
        // tried.
        for (const QImage& other : shapes)
            EXPECT_NE(mask, other) << static_cast<int>(level);
        shapes.push_back(mask);
    }
}

}  // namespace
