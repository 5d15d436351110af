// No figure is shown cut: the result cells, the grid cells and the CLI box
// draw a long value smaller (or ask for room), and an index from a zero
// weight limit says in its tooltip that the task lies outside the equation.

#include "worksheet_fixture.h"

#include "job_grid_pane.h"
#include "number_text.h"
#include "whole_text.h"
#include "worksheet_pane.h"

#include <QApplication>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FitText, ShrinksBeforeItElides)
{
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    const QFontMetrics fm(font);
    const QString value = QStringLiteral("300000000");
    const int wide = fm.horizontalAdvance(value);

    struct Case {
        std::string what;
        int width;
        bool smaller;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"room to spare", wide + 20, false, true},
        {"just room", wide, false, true},
        {"three quarters of the room", wide * 3 / 4, true, true},
        {"far too little room", wide / 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FittedText f = FitText(value, font, c.width);
        EXPECT_EQ(f.smaller, c.smaller);
        EXPECT_EQ(f.whole, c.whole);
        EXPECT_LE(QFontMetrics(f.font).horizontalAdvance(f.shown), std::max(c.width, 0));
        EXPECT_GE(f.font.pointSizeF(), FloorFont(font).pointSizeF());
        if (c.whole) {
            EXPECT_EQ(f.shown, value);
        } else {
            EXPECT_NE(f.shown, value);
        }
    }
    EXPECT_EQ(FloorFont(font).pointSizeF(), 6.0);
}

// The label asks for the room its text needs at the floor font, so that
// laid out, it always shows the text whole; its room sample keeps the width
// of an ordinary figure.
TEST(WholeTextLabel, AsksForTheRoomItsTextNeeds)
{
    QWidget parent;
    WholeTextLabel label(QStringLiteral("0.0000"), &parent);
    const int ordinary = label.minimumSizeHint().width();
    label.setText(QStringLiteral("0.5"));
    EXPECT_EQ(label.minimumSizeHint().width(), ordinary);
    label.setText(QStringLiteral("922337203685477.5807"));
    EXPECT_GT(label.minimumSizeHint().width(), ordinary);
    EXPECT_GE(label.sizeHint().width(), label.minimumSizeHint().width());
    label.resize(label.minimumSizeHint());
    EXPECT_TRUE(label.fitted().whole);
    EXPECT_TRUE(label.fitted().smaller);
    EXPECT_EQ(label.toolTipText(), QStringLiteral("922337203685477.5807"));

    label.resize(label.sizeHint());
    EXPECT_FALSE(label.fitted().smaller);
    EXPECT_EQ(label.toolTipText(), QString());
    label.setNote(QStringLiteral("922337203685477.5807"), QStringLiteral("a note"));
    EXPECT_EQ(label.toolTipText(), QStringLiteral("a note"));
    label.setText(QStringLiteral("1"));
    EXPECT_EQ(label.toolTipText(), QString()) << "the note went with its text";
}

class NothingClipped : public ::testing::Test, public WorksheetWindow {
protected:
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    WholeTextLabel* result(int index)
    {
        return dynamic_cast<WholeTextLabel*>(window.worksheetPane()->result(WorksheetPane::Result(index)));
    }
    WholeTextLabel* cli() { return dynamic_cast<WholeTextLabel*>(window.jobGridPane()->lblCLI); }
    WholeTextDelegate* cells() { return dynamic_cast<WholeTextDelegate*>(window.jobGridPane()->grdJob->itemDelegate()); }
    QModelIndex cell(int row, int col) { return window.jobGridPane()->grdJob->model()->index(row - 1, col); }

    // Hands 30 in out: HM 0, so both weight limits are 0 and the indices are
    // the weights times 10,000,000.
    TaskEntry outside(const QString& name, const QString& avg, const QString& max)
    {
        TaskEntry t = SampleTask(name);
        t.boxes[0] = avg;
        t.boxes[1] = max;
        t.boxes[2] = QStringLiteral("30");
        return t;
    }
};

TEST_F(NothingClipped, IndicesOutsideTheEquationAreShownWholeAndSaySo)
{
    struct Case {
        QString avg;
        QString max;
        QString fili;
        QString stli;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("22"), QStringLiteral("30"), QStringLiteral("300000000"),
         QStringLiteral("220000000")},
        {QStringLiteral("90000000"), QStringLiteral("92000000"), QStringLiteral("920000000000000"),
         QStringLiteral("900000000000000")},
    };
    ASSERT_NE(cells(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fili.toStdString());
        window.setJob(std::make_unique<CJob>());
        window.work().grid().InitJobGrid();
        addTask(outside(QStringLiteral("Out of reach"), c.avg, c.max));
        click(frmMain::CalculateJobCommand);
        // The layout gives the labels their room; a label that asks for more
        // room sets off a further round, so let the rounds run out.
        for (int round = 0; round < 10; ++round)
            QApplication::processEvents();

        ASSERT_EQ(window.worksheetPane()->result(WorksheetPane::FILIResult)->text(), c.fili);
        ASSERT_EQ(window.worksheetPane()->result(WorksheetPane::STLIResult)->text(), c.stli);
        ASSERT_EQ(window.jobGridPane()->lblCLI->text(), c.stli);
        for (int index = 0; index < 13; ++index)
            EXPECT_TRUE(result(index)->fitted().whole) << "lblTask " << index;
        EXPECT_TRUE(cli()->fitted().whole);
        EXPECT_TRUE(result(11)->toolTipText().contains(QStringLiteral("outside the range of the lifting equation")));
        EXPECT_TRUE(result(11)->toolTipText().contains(QStringLiteral("FIRWL is 0")));
        EXPECT_TRUE(result(12)->toolTipText().contains(QStringLiteral("STRWL is 0")));
        EXPECT_FALSE(result(9)->toolTipText().contains(QStringLiteral("outside")));

        for (int col : {JobGrid::ColFILI, JobGrid::ColSTLI}) {
            SCOPED_TRACE(col);
            EXPECT_TRUE(cells()->fitted(cell(1, col)).whole);
            EXPECT_TRUE(cells()->toolTipText(cell(1, col)).contains(QStringLiteral("outside the range")));
        }
        // Every result cell is still inside the window.
        for (QLabel* label : window.worksheetPane()->results()) {
            const QRect placed(label->mapTo(&window, QPoint(0, 0)), label->size());
            EXPECT_TRUE(window.rect().contains(placed)) << label->objectName().toStdString();
        }
    }
}

// Only the index's band speaks: no note of a zero limit, no figure repeated.
TEST_F(NothingClipped, AnOrdinaryTaskHasNoNote)
{
    addTask(SampleTask(QStringLiteral("Ordinary")));
    click(frmMain::CalculateJobCommand);
    QApplication::processEvents();
    const QString fili =
        QStringLiteral("FILI %1: Increased. ").arg(window.worksheetPane()->result(WorksheetPane::FILIResult)->text());
    const QString stli =
        QStringLiteral("STLI %1: Low. ").arg(window.worksheetPane()->result(WorksheetPane::STLIResult)->text());
    EXPECT_TRUE(result(11)->toolTipText().startsWith(fili)) << result(11)->toolTipText().toStdString();
    EXPECT_TRUE(result(12)->toolTipText().startsWith(stli)) << result(12)->toolTipText().toStdString();
    EXPECT_FALSE(result(12)->toolTipText().contains(QLatin1Char('\n')));
    EXPECT_FALSE(result(12)->fitted().smaller);
    EXPECT_TRUE(cells()->toolTipText(cell(1, JobGrid::ColSTLI)).startsWith(stli))
        << cells()->toolTipText(cell(1, JobGrid::ColSTLI)).toStdString();
    EXPECT_FALSE(cells()->toolTipText(cell(1, JobGrid::ColSTLI)).contains(QLatin1Char('\n')));
}

// A name too long for its column is elided in the grid, never cut without a
// sign, and its tooltip gives it whole.
TEST_F(NothingClipped, ALongTaskNameHasItsWholeNameInTheTooltip)
{
    const QString name = QStringLiteral("Cartons from the end of line three to the second pallet "
                                        "on the left, top layer, reaching over the guard rail");
    addTask(SampleTask(name));
    QApplication::processEvents();
    const FittedText shown = cells()->fitted(cell(1, JobGrid::ColName));
    EXPECT_FALSE(shown.whole);
    EXPECT_TRUE(shown.shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(cells()->toolTipText(cell(1, JobGrid::ColName)), name);
}

}  // namespace
