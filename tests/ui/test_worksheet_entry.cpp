// Typing into the worksheet's entry row, and how its texts are read into the
// job's current task.

#include "worksheet_fixture.h"

#include "number_text.h"
#include "worksheet_key_filter.h"
#include "worksheet_pane.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

TEST(FilterNumericKey, PassesDigitsFullStopAndBackspaceOnly)
{
    for (int key = 0; key < 256; ++key) {
        const bool passes = (key >= '0' && key <= '9') || key == '.' || key == 8;
        EXPECT_EQ(FilterNumericKey(key), passes ? key : 0) << "key " << key;
    }
}

class WorksheetEntry : public ::testing::Test, public WorksheetWindow {
protected:
    void SetUp() override
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QLineEdit* box(int index) { return window.worksheetPane()->box(WorksheetPane::Box(index)); }
};

// A comma types the full stop (12,5 is 12.5, not 125), and a second full stop
// is refused, so a box never holds two numbers run together.
TEST_F(WorksheetEntry, NumberBoxesKeepDigitsAndOneFullStop)
{
    struct Case {
        const char* typed;
        const char* kept;
    };
    const std::vector<Case> cases = {
        {"1234567890", "1234567890"}, {"12.5", "12.5"},   {"1.2.3", "1.23"},
        {"-5", "5"},                  {"1,5", "1.5"},     {"12,5", "12.5"},
        {"1,2.3", "1.23"},            {"..5", ".5"},      {"1 5", "15"},
        {"a1b2C3", "123"},            {"+7e3", "73"},     {"kg", ""},
        {"1/2", "12"},
    };
    for (int index : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("box ") + std::to_string(index) + ", typed " + c.typed);
            box(index)->clear();
            QTest::keyClicks(box(index), c.typed);
            EXPECT_EQ(box(index)->text(), QString::fromLatin1(c.kept));
        }
    }
}

TEST_F(WorksheetEntry, NonLatinCharactersAreDroppedToo)
{
    QTest::keyClicks(box(0), "4");
    // Typed as one character each, and as one key giving a surrogate pair.
    for (const QString& typed : {QStringLiteral("\u00bd"), QStringLiteral("\u0663"),
                                 QStringLiteral("\u00e9"), QStringLiteral("\U0001F600")}) {
        QTest::sendKeyEvent(QTest::Click, box(0), Qt::Key_unknown, typed, Qt::NoModifier);
    }
    EXPECT_EQ(box(0)->text(), QStringLiteral("4"));
}

TEST_F(WorksheetEntry, EditingAndNavigationKeysWork)
{
    QLineEdit* b = box(2);
    QTest::keyClicks(b, "123");
    QTest::keyClick(b, Qt::Key_Backspace);
    EXPECT_EQ(b->text(), QStringLiteral("12"));
    QTest::keyClick(b, Qt::Key_Home);
    QTest::keyClicks(b, "9");
    EXPECT_EQ(b->text(), QStringLiteral("912"));
    QTest::keyClick(b, Qt::Key_Delete);
    EXPECT_EQ(b->text(), QStringLiteral("92"));
    QTest::keyClick(b, Qt::Key_End);
    QTest::keyClick(b, Qt::Key_Left);
    QTest::keyClicks(b, "5");
    EXPECT_EQ(b->text(), QStringLiteral("952"));
    QTest::keyClick(b, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(b->text(), QStringLiteral("92"));
    QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(b->selectedText(), QStringLiteral("92"));

    // Tab moves on to the next control.
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), b);
}

TEST_F(WorksheetEntry, ClipboardShortcutsWork)
{
    QTest::keyClicks(box(0), "27.5");
    QTest::keyClick(box(0), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box(0), Qt::Key_C, Qt::ControlModifier);
    box(1)->setFocus();
    QTest::keyClick(box(1), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box(1)->text(), QStringLiteral("27.5"));
    QTest::keyClick(box(0), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box(0)->text(), QString());
    QTest::keyClick(box(1), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box(1)->text(), QString());
    EXPECT_TRUE(messages.messages.empty());
}

// Pasted text goes in only when it is a plain number and the box still holds
// one afterwards; anything else is refused with a message, the box unchanged.
TEST_F(WorksheetEntry, PasteTakesOnlyAPlainNumber)
{
    struct Case {
        const char* before;
        int selectFrom;  // -1: no selection, the cursor at the end
        int selectLength;
        const char* pasted;
        const char* after;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"", -1, 0, "12.25", "12.25", false},
        {"", -1, 0, "  12.25\n", "12.25", false},  // a spreadsheet cell copied
        {"1", -1, 0, "5", "15", false},
        {"1.2", 0, 1, "30", "30.2", false},
        {"1.2", 0, 3, "7.5", "7.5", false},
        {"", -1, 0, "  12.25 kg", "", true},
        {"", -1, 0, "12,5", "12.5", false},  // a decimal comma, as a European spreadsheet copies it
        {"", -1, 0, " 0,75\t", "0.75", false},
        {"", -1, 0, "1.234,5", "", true},  // a thousands separator cannot be told
        {"", -1, 0, "1,234,5", "", true},
        {"1.2", -1, 0, "3,4", "1.2", true},
        {"", -1, 0, "-5", "", true},
        {"", -1, 0, "1e3", "", true},
        {"", -1, 0, "about 3", "", true},
        {"", -1, 0, "", "", true},
        {"1.2", -1, 0, ".5", "1.2", true},  // would hold 1.2.5
        {"1.2", -1, 0, "3.4", "1.2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + c.pasted);
        messages.messages.clear();
        box(3)->setText(QString::fromLatin1(c.before));
        if (c.selectFrom >= 0)
            box(3)->setSelection(c.selectFrom, c.selectLength);
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        box(3)->setFocus();
        QTest::keyClick(box(3), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box(3)->text(), QString::fromLatin1(c.after));
        ASSERT_EQ(messages.messages.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_TRUE(messages.messages[0].prompt.startsWith(QStringLiteral("Nothing was pasted")));
            EXPECT_EQ(messages.messages[0].title, QStringLiteral("Brennock II"));
        }
    }
}

// The box's context menu pastes through the same check; a text put in by any
// other way (dropped, the selection pasted with the middle button) that would
// leave more than a number in the box is refused too.
TEST_F(WorksheetEntry, EveryOtherWayInKeepsTheBoxANumber)
{
    QApplication::clipboard()->setText(QStringLiteral("3 kg"));
    box(2)->setText(QStringLiteral("1"));
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2), box(2)->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(box(2), &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("&Paste")))
            paste = action;
    }
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    EXPECT_EQ(box(2)->text(), QStringLiteral("1"));
    ASSERT_EQ(messages.messages.size(), 1u);

    for (const char* inserted : {"3 kg", ".5.", "x", "-"}) {
        SCOPED_TRACE(inserted);
        box(2)->setText(QStringLiteral("1.5"));
        box(2)->insert(QString::fromLatin1(inserted));
        EXPECT_EQ(box(2)->text(), QStringLiteral("1.5"));
    }
    box(2)->insert(QStringLiteral("25"));
    EXPECT_EQ(box(2)->text(), QStringLiteral("1.525"));
    // A decimal comma dropped in becomes the full stop.
    box(2)->setText(QStringLiteral("1"));
    box(2)->insert(QStringLiteral(",5"));
    EXPECT_EQ(box(2)->text(), QStringLiteral("1.5"));
    // A stored negative value written by the program can still be edited.
    box(2)->setText(QStringLiteral("-3"));
    box(2)->end(false);
    QTest::keyClick(box(2), Qt::Key_Backspace);
    QTest::keyClicks(box(2), "7");
    EXPECT_EQ(box(2)->text(), QStringLiteral("-7"));
}

TEST_F(WorksheetEntry, KeypadDecimalKeyTypesAFullStop)
{
    QTest::keyClicks(box(9), "1");
    QTest::sendKeyEvent(QTest::Click, box(9), Qt::Key_Comma, QStringLiteral(","),
                        Qt::KeypadModifier);
    QTest::keyClicks(box(9), "5");
    EXPECT_EQ(box(9)->text(), QStringLiteral("1.5"));
}

TEST_F(WorksheetEntry, NameBoxTakesEveryCharacter)
{
    QTest::keyClicks(window.worksheetPane()->box(WorksheetPane::NameBox), "Lift A, -1 kg/2 (floor)");
    EXPECT_EQ(window.worksheetPane()->box(WorksheetPane::NameBox)->text(), QStringLiteral("Lift A, -1 kg/2 (floor)"));
}

// G, F and P choose a coupling, in either letter case; nothing else can be
// typed into the list.
TEST_F(WorksheetEntry, CouplingBoxTakesTheFirstLettersOfItsChoices)
{
    struct Case {
        const char* typed;
        const char* chosen;
    };
    const std::vector<Case> cases = {
        {"G", "Good"}, {"f", "Fair"}, {"p", "Poor"}, {"PGF", "Fair"},
        {"x", ""},     {"Gx", "Good"}, {"gz9.", "Good"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        window.worksheetPane()->cboTask->setCurrentIndex(-1);
        QTest::keyClicks(window.worksheetPane()->cboTask, c.typed);
        EXPECT_EQ(window.worksheetPane()->cboTask->currentText(), QString::fromLatin1(c.chosen));
        EXPECT_EQ(window.worksheetPane()->cboTask->count(), 3);
    }
    // Choosing from the list with the arrow keys still works.
    window.worksheetPane()->cboTask->setCurrentIndex(0);
    QTest::keyClick(window.worksheetPane()->cboTask, Qt::Key_Down);
    EXPECT_EQ(window.worksheetPane()->cboTask->currentText(), QStringLiteral("Fair"));
}

// Without a coupling the task would count as Good without a word: it is asked
// for instead, and nothing is computed.
TEST_F(WorksheetEntry, CalculateTaskAsksForTheCoupling)
{
    TaskEntry t = SampleTask(QStringLiteral("No grip chosen"));
    t.coupling.clear();
    enter(t);
    const CTask before = window.job().Task();
    click(frmMain::CalculateTask);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].prompt,
              QStringLiteral("Choose the coupling of this task, Good, Fair or Poor, and calculate it again."));
    EXPECT_EQ(QApplication::focusWidget(), window.worksheetPane()->cboTask);
    for (QLabel* label : window.worksheetPane()->results())
        EXPECT_EQ(label->text(), QString());
    EXPECT_FALSE(enabled(frmMain::AddTaskToJob));
    EXPECT_EQ(window.job().Task().Name(), before.Name());

    QTest::keyClicks(window.worksheetPane()->cboTask, "p");
    click(frmMain::CalculateTask);
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(window.job().Task().Coupling(), QStringLiteral("Poor"));
    EXPECT_EQ(window.worksheetPane()->result(WorksheetPane::CMResult)->text(), QStringLiteral("0.9"));
    EXPECT_TRUE(enabled(frmMain::AddTaskToJob));
}

TEST_F(WorksheetEntry, EmptyBoxesReadAsZero)
{
    window.worksheetPane()->box(WorksheetPane::NameBox)->setText(QStringLiteral("Empty"));
    window.worksheetPane()->cboTask->setCurrentIndex(0);
    CTask& before = window.job().Task();
    before.setAvgWgt(5);
    before.setAngleDest(7);
    before.setFrequency(Currency::fromInteger(3));
    click(frmMain::CalculateTask);
    const CTask& t = window.job().Task();
    EXPECT_EQ(t.AvgWgt(), 0.0f);
    EXPECT_EQ(t.MaxWgt(), 0.0f);
    EXPECT_EQ(t.HorizonOrigin(), 0);
    EXPECT_EQ(t.VertOrigin(), 0);
    EXPECT_EQ(t.HorizonDest(), 0);
    EXPECT_EQ(t.VertDest(), 0);
    EXPECT_EQ(t.AngleOrigin(), 0);
    EXPECT_EQ(t.AngleDest(), 0);
    EXPECT_EQ(t.Frequency(), Currency());
    EXPECT_EQ(t.Duration(), 0.0f);
    EXPECT_EQ(t.Coupling(), QStringLiteral("Good"));
    EXPECT_FALSE(t.DestControl());
    EXPECT_EQ(t.Name(), QStringLiteral("Empty"));
}

TEST_F(WorksheetEntry, NumbersAreRoundedToTheirMembersTypes)
{
    struct Case {
        int box;
        const char* text;
        double expected;  // as the member holds it
    };
    const std::vector<Case> cases = {
        {9, "0.33333", 0.3333},  {9, "1.2.3", 1.2},       {2, "10.0", 10},       {2, "11.", 11},
        {7, "32767", 32767},     {0, "0.1", 0.1f},      {10, "8", 8},
    };
    window.worksheetPane()->box(WorksheetPane::NameBox)->setText(QStringLiteral("Rounding"));
    window.worksheetPane()->cboTask->setCurrentIndex(1);
    box(1)->setText(QStringLiteral("40"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("box ") + std::to_string(c.box) + " " + c.text);
        box(c.box)->setText(QString::fromLatin1(c.text));
        click(frmMain::CalculateTask);
        const CTask& t = window.job().Task();
        switch (c.box) {
        case 9: EXPECT_EQ(t.Frequency(), Currency::fromDouble(c.expected)); break;
        case 2: EXPECT_EQ(t.HorizonOrigin(), c.expected); break;
        case 7: EXPECT_EQ(t.AngleDest(), c.expected); break;
        case 0: EXPECT_EQ(t.AvgWgt(), static_cast<float>(c.expected)); break;
        case 10: EXPECT_EQ(t.Duration(), static_cast<float>(c.expected)); break;
        }
    }
    box(9)->setText(QStringLiteral("0.33333"));
    click(frmMain::CalculateTask);
    EXPECT_EQ(window.job().Task().Frequency().count(), 3333);
}

// A number its member cannot hold is named with the box and the range, a
// fraction in a whole-number box and an average above the maximum with
// their figures; the focus goes to the box and nothing of the task before
// is left looking current: no results, no "Add Task to Job", the current
// task unchanged.
TEST_F(WorksheetEntry, BoxThatCannotBeReadIsNamed)
{
    struct Case {
        int box;
        QString text;
        QString prompt;
    };
    const QString nines = QString(400, QLatin1Char('9'));
    const QString whole = QStringLiteral("The %1 box takes %2: \"%3\" is not a whole number. Type a "
                                         "whole number and calculate the task again.");
    const std::vector<Case> cases = {
        {6, QStringLiteral("40000"),
         QStringLiteral("The Asymmetry Angle, Origin box cannot take \"40000\": it holds whole "
                        "numbers from -32768 to 32767. Correct it and calculate the task again.")},
        {2, QStringLiteral("99999"),
         QStringLiteral("The Hand Location, Origin H box cannot take \"99999\": it holds whole "
                        "numbers from -32768 to 32767. Correct it and calculate the task again.")},
        {0, nines,
         QStringLiteral("The Weight, Avg box cannot take \"99999999999999999999999\u2026\": it "
                        "holds numbers from -3.4E+38 to 3.4E+38. Correct it and calculate the task "
                        "again.")},
        {10, QStringLiteral("1") + QString(39, QLatin1Char('0')),
         QStringLiteral("The Duration box cannot take \"10000000000000000000000\u2026\": it holds "
                        "numbers from -3.4E+38 to 3.4E+38. Correct it and calculate the task again.")},
        {9, QStringLiteral("1000000000000000"),
         QStringLiteral("The Frequency box cannot take \"1000000000000000\": it holds numbers from "
                        "-922337203685477.5808 to 922337203685477.5807. Correct it and calculate "
                        "the task again.")},
        // The hand locations are whole inches and the angles whole degrees: a
        // fraction is refused by the box's name, never rounded without a word.
        {2, QStringLiteral("15.7"), whole.arg(QStringLiteral("Hand Location, Origin H"),
                                              QStringLiteral("whole inches"), QStringLiteral("15.7"))},
        {3, QStringLiteral("29.5"), whole.arg(QStringLiteral("Hand Location, Origin V"),
                                              QStringLiteral("whole inches"), QStringLiteral("29.5"))},
        {4, QStringLiteral("0.25"), whole.arg(QStringLiteral("Hand Location, Destination H"),
                                              QStringLiteral("whole inches"), QStringLiteral("0.25"))},
        {5, QStringLiteral("50.01"), whole.arg(QStringLiteral("Hand Location, Destination V"),
                                               QStringLiteral("whole inches"), QStringLiteral("50.01"))},
        {6, QStringLiteral("44.9"), whole.arg(QStringLiteral("Asymmetry Angle, Origin"),
                                              QStringLiteral("whole degrees"), QStringLiteral("44.9"))},
        {7, QStringLiteral("60.5"), whole.arg(QStringLiteral("Asymmetry Angle, Destination"),
                                              QStringLiteral("whole degrees"), QStringLiteral("60.5"))},
        // An average weight above the maximum, with both weights.
        {0, QStringLiteral("30.5"),
         QStringLiteral("This task cannot be calculated: the average weight, 30.5 lb, is above the "
                        "maximum weight, 30 lb. An average cannot be heavier than the heaviest load; "
                        "correct the weights and calculate the task again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        messages.messages.clear();
        TaskEntry first = SampleTask(QStringLiteral("First"));
        enter(first);
        click(frmMain::CalculateTask);
        ASSERT_TRUE(enabled(frmMain::AddTaskToJob));
        const CTask previous = window.job().Task();

        TaskEntry second = SampleTask(QStringLiteral("Second"));
        second.boxes[c.box] = c.text;
        enter(second);
        click(frmMain::CalculateTask);

        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].prompt, c.prompt);
        EXPECT_EQ(messages.messages[0].title, QStringLiteral("Brennock II"));
        EXPECT_EQ(QApplication::focusWidget(), box(c.box));
        for (QLabel* label : window.worksheetPane()->results())
            EXPECT_EQ(label->text(), QString());
        EXPECT_FALSE(enabled(frmMain::AddTaskToJob));
        const CTask& t = window.job().Task();
        EXPECT_EQ(t.Name(), previous.Name());
        EXPECT_EQ(t.AngleDest(), previous.AngleDest());
        EXPECT_EQ(t.AvgWgt(), previous.AvgWgt());
        EXPECT_EQ(t.Frequency(), previous.Frequency());
    }
}

// A duration above 8 hours is computed as 8 hours, the table's last column,
// and the status bar says so.
TEST_F(WorksheetEntry, ADurationAboveEightHoursIsReadAsEight)
{
    TaskEntry twelve = SampleTask(QStringLiteral("Long shift"));
    twelve.boxes[10] = QStringLiteral("12");
    enter(twelve);
    click(frmMain::CalculateTask);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(enabled(frmMain::AddTaskToJob));
    const QString stli = window.worksheetPane()->result(WorksheetPane::STLIResult)->text();
    EXPECT_TRUE(window.statusBar()->currentMessage().startsWith(
        QStringLiteral("The frequency table covers up to 8 hours of lifting; 12 hours is read as 8")))
        << window.statusBar()->currentMessage().toStdString();

    TaskEntry eight = twelve;
    eight.boxes[10] = QStringLiteral("8");
    enter(eight);
    click(frmMain::CalculateTask);
    EXPECT_EQ(window.worksheetPane()->result(WorksheetPane::STLIResult)->text(), stli);
}

// Figures that read but give results too large to hold are said so, with no
// half-filled result row.
TEST_F(WorksheetEntry, ResultsTooLargeToHoldAreSaidSo)
{
    TaskEntry t = SampleTask(QStringLiteral("Heavy"));
    t.boxes[1] = QStringLiteral("100000000000");
    t.boxes[2] = QStringLiteral("30");  // HM 0: FIRWL 0, FILI = weight x 10,000,000
    enter(t);
    click(frmMain::CalculateTask);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.startsWith(
        QStringLiteral("The results of this task are too large to be held.")));
    for (QLabel* label : window.worksheetPane()->results())
        EXPECT_EQ(label->text(), QString());
    EXPECT_FALSE(enabled(frmMain::AddTaskToJob));
}

// A number far beyond what a box's member holds is refused with one message
// naming the box, and the job stays as it was: no task added (not even by
// the commands run anyway), the current task unchanged.
TEST_F(WorksheetEntry, HugeNumbersNeverCrashTheWorksheet)
{
    const auto members = [](const CTask& t) {
        return std::make_tuple(t.Name(), t.MaxWgt(), t.AvgWgt(), t.HorizonOrigin(), t.HorizonDest(),
                               t.VertOrigin(), t.VertDest(), t.AngleOrigin(), t.AngleDest(),
                               t.Frequency(), t.Duration(), t.Coupling(), t.DestControl());
    };
    const QString huge = QString(400, QLatin1Char('9'));
    window.worksheetPane()->box(WorksheetPane::NameBox)->setText(QStringLiteral("Huge"));
    window.worksheetPane()->cboTask->setCurrentIndex(0);
    for (int index : {0, 1, 9, 10}) {
        SCOPED_TRACE(index);
        messages.messages.clear();
        const CTask before = window.job().Task();
        box(index)->setText(huge);
        click(frmMain::CalculateTask);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_TRUE(messages.messages[0].prompt.contains(QStringLiteral("box cannot take")))
            << messages.messages[0].prompt.toStdString();
        EXPECT_FALSE(enabled(frmMain::AddTaskToJob));
        click(frmMain::AddTaskToJob);
        click(frmMain::CalculateJobCommand);
        EXPECT_EQ(window.job().TaskCount(), 0);
        EXPECT_TRUE(members(window.job().Task()) == members(before));
        box(index)->clear();
    }
}

TEST_F(WorksheetEntry, ShowTaskInEntryWritesEachMemberInItsTextForm)
{
    CTask& t = window.job().Task();
    t.setName(QStringLiteral("Stored"));
    t.setAvgWgt(0.1f);
    t.setMaxWgt(12.75f);
    t.setHorizonOrigin(-3);
    t.setVertOrigin(30);
    t.setHorizonDest(25);
    t.setVertDest(0);
    t.setAngleOrigin(90);
    t.setAngleDest(135);
    t.setFrequency(Currency::fromDouble(0.2));
    t.setDuration(8);
    t.setDestControl(true);

    // A coupling is shown exactly as the task holds it, so that what is
    // shown is what is computed; one that is not offered joins the list
    // until the next task is shown.
    struct Coupling {
        const char* stored;
        const char* shown;
        int items;
    };
    for (const Coupling& c : {Coupling{"Fair", "Fair", 3}, Coupling{"poor", "poor", 4},
                              Coupling{"", "", 3}, Coupling{"Excellent", "Excellent", 4},
                              Coupling{"Good", "Good", 3}}) {
        SCOPED_TRACE(c.stored);
        t.setCoupling(QString::fromLatin1(c.stored));
        window.ShowTaskInEntry();
        EXPECT_EQ(window.worksheetPane()->cboTask->currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(window.worksheetPane()->cboTask->count(), c.items);
    }
    const QStringList expected = {"0.1", "12.75", "-3", "30", "25", "0", "90", "135", "", "0.2", "8",
                                  "Stored"};
    for (int i = 0; i < 12; ++i) {
        if (window.worksheetPane()->box(WorksheetPane::Box(i))) {
            EXPECT_EQ(window.worksheetPane()->box(WorksheetPane::Box(i))->text(), expected[i]) << "box " << i;
        }
    }
    EXPECT_TRUE(window.worksheetPane()->chkDestControl->isChecked());
}
