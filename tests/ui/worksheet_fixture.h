#pragma once

#include "main_window.h"
#include "message_sink.h"
#include "worksheet_driver.h"
#include "worksheet_pane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <array>

// A task whose multipliers all differ from one another, so a value shown in
// the wrong label shows up.
inline TaskEntry SampleTask(const QString& name)
{
    TaskEntry t;
    t.name = name;
    t.boxes = {QStringLiteral("22"), QStringLiteral("30"), QStringLiteral("12"),
               QStringLiteral("20"), QStringLiteral("16"), QStringLiteral("50"),
               QStringLiteral("30"), QStringLiteral("60"), QString(),
               QStringLiteral("2"),  QStringLiteral("1.5")};
    t.coupling = QStringLiteral("Fair");
    t.destControl = false;
    return t;
}

// A main window with a recorder for its messages.
class WorksheetWindow {
public:
    RecordingMessageSink messages;
    ScopedMessageSink installed{&messages};
    frmMain window;

    bool enabled(frmMain::Command command) const { return window.button(command)->isEnabled(); }

    // The steps an analyst takes on the worksheet.
    void enter(const TaskEntry& t) { WorksheetDriver(window).enter(t); }
    void click(int command) { WorksheetDriver(window).click(command); }
    void addTask(const TaskEntry& t) { WorksheetDriver(window).addTask(t); }
    QString gridName(int row) const { return window.work().grid().text(row, JobGrid::ColName); }
};
