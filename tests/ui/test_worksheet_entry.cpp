// Typing into the worksheet's entry row, and how its texts are read into the
// job's current task.

#include "worksheet_fixture.h"

#include "number_text.h"
#include "worksheet_key_filter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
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

    QLineEdit* box(int index) { return window.txtTask[index]; }
};

TEST_F(WorksheetEntry, NumberBoxesKeepOnlyDigitsAndFullStops)
{
    struct Case {
        const char* typed;
        const char* kept;
    };
    const std::vector<Case> cases = {
        {"1234567890", "1234567890"}, {"12.5", "12.5"},   {"1.2.3", "1.2.3"},
        {"-5", "5"},                  {"1,5", "15"},      {"1 5", "15"},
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

TEST_F(WorksheetEntry, ClipboardShortcutsWorkAndPastedTextIsReadByItsLeadingNumber)
{
    QTest::keyClicks(box(0), "27.5");
    QTest::keyClick(box(0), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box(0), Qt::Key_C, Qt::ControlModifier);
    box(1)->setFocus();
    QTest::keyClick(box(1), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box(1)->text(), QStringLiteral("27.5"));
    QTest::keyClick(box(0), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box(0)->text(), QString());

    // Pasted text is not filtered; it is read by its leading number.
    QApplication::clipboard()->setText(QStringLiteral("  12.25 kg"));
    box(0)->setFocus();
    QTest::keyClick(box(0), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box(0)->text(), QStringLiteral("  12.25 kg"));
    QApplication::clipboard()->setText(QStringLiteral("about 3"));
    box(3)->setFocus();
    QTest::keyClick(box(3), Qt::Key_V, Qt::ControlModifier);
    window.txtTask[11]->setText(QStringLiteral("Pasted"));
    click(frmMain::CalculateTask);
    EXPECT_EQ(window.job().Task().AvgWgt(), 12.25f);
    EXPECT_EQ(window.job().Task().MaxWgt(), 27.5f);
    EXPECT_EQ(window.job().Task().VertOrigin(), 0);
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
    QTest::keyClicks(window.txtTask[11], "Lift A, -1 kg/2 (floor)");
    EXPECT_EQ(window.txtTask[11]->text(), QStringLiteral("Lift A, -1 kg/2 (floor)"));
}

TEST_F(WorksheetEntry, CouplingBoxTakesNoTypedCharacter)
{
    QTest::keyClicks(window.cboTask, "PGfp");
    EXPECT_EQ(window.cboTask->currentIndex(), -1);
    window.cboTask->setCurrentIndex(0);
    QTest::keyClicks(window.cboTask, "Poor");
    EXPECT_EQ(window.cboTask->currentText(), QStringLiteral("Good"));
    // Choosing from the list with the arrow keys still works.
    QTest::keyClick(window.cboTask, Qt::Key_Down);
    EXPECT_EQ(window.cboTask->currentText(), QStringLiteral("Fair"));
}

TEST_F(WorksheetEntry, EmptyBoxesReadAsZero)
{
    window.txtTask[11]->setText(QStringLiteral("Empty"));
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
    EXPECT_EQ(t.Coupling(), QString());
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
        {9, "0.33333", 0.3333},  {9, "1.2.3", 1.2},       {2, "10.5", 10},       {2, "11.5", 12},
        {7, "32767", 32767},     {0, "0.1", 0.1f},      {10, "8", 8},
    };
    window.txtTask[11]->setText(QStringLiteral("Rounding"));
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

TEST_F(WorksheetEntry, OutOfRangeIntegerStopsTheReadingAtItsMember)
{
    // A first calculation gives every member a known value.
    TaskEntry first = SampleTask(QStringLiteral("First"));
    enter(first);
    click(frmMain::CalculateTask);
    const CTask previous = window.job().Task();

    // The copy order is LC, AngleDest, AngleOrigin, AvgWgt, Coupling, ...:
    // 40000 in the origin angle box stops it there.
    window.varLC = 23;
    TaskEntry second = SampleTask(QStringLiteral("Second"));
    second.boxes = {QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
                    QStringLiteral("14"), QStringLiteral("15"), QStringLiteral("16"),
                    QStringLiteral("40000"), QStringLiteral("18"), QString(),
                    QStringLiteral("3"),  QStringLiteral("2")};
    second.coupling = QStringLiteral("Good");
    second.destControl = true;
    enter(second);
    window.cmdTasks[frmMain::AddTaskToJob]->setEnabled(false);
    click(frmMain::CalculateTask);

    const CTask& t = window.job().Task();
    EXPECT_EQ(t.LC(), 23);
    EXPECT_EQ(t.AngleDest(), 18);
    EXPECT_EQ(t.AngleOrigin(), previous.AngleOrigin());
    EXPECT_EQ(t.AvgWgt(), previous.AvgWgt());
    EXPECT_EQ(t.Coupling(), previous.Coupling());
    EXPECT_EQ(t.Duration(), previous.Duration());
    EXPECT_EQ(t.Frequency(), previous.Frequency());
    EXPECT_EQ(t.Name(), QStringLiteral("First"));
    EXPECT_EQ(t.VertOrigin(), previous.VertOrigin());
    EXPECT_EQ(t.DestControl(), previous.DestControl());
    // "Calculate Task" goes on: results shown, Add enabled, no message.
    EXPECT_EQ(window.lblTask[12]->text(), CurrencyToText(t.STLI()));
    EXPECT_TRUE(enabled(frmMain::AddTaskToJob));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(WorksheetEntry, HugeNumbersNeverCrashTheWorksheet)
{
    const QString huge = QString(400, QLatin1Char('9'));
    window.txtTask[11]->setText(QStringLiteral("Huge"));
    for (int index : {0, 1, 9, 10}) {
        SCOPED_TRACE(index);
        box(index)->setText(huge);
        click(frmMain::CalculateTask);
        click(frmMain::AddTaskToJob);
        if (window.job().TaskCount() > 0) {
            window.grdJob_Click(1);
            click(frmMain::RemoveTask);
        }
        click(frmMain::CalculateJobCommand);
        box(index)->clear();
    }
    SUCCEED();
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

    struct Coupling {
        const char* stored;
        const char* shown;
    };
    for (const Coupling& c : {Coupling{"Fair", "Fair"}, Coupling{"poor", "Poor"},
                              Coupling{"", ""}, Coupling{"Excellent", ""}}) {
        SCOPED_TRACE(c.stored);
        t.setCoupling(QString::fromLatin1(c.stored));
        window.ShowTaskInEntry();
        EXPECT_EQ(window.cboTask->currentText(), QString::fromLatin1(c.shown));
    }
    const QStringList expected = {"0.1", "12.75", "-3", "30", "25", "0", "90", "135", "", "0.2", "8",
                                  "Stored"};
    for (int i = 0; i < 12; ++i) {
        if (window.txtTask[i]) {
            EXPECT_EQ(window.txtTask[i]->text(), expected[i]) << "box " << i;
        }
    }
    EXPECT_TRUE(window.chkDestControl->isChecked());
}
