#pragma once

#include "main_window.h"
#include "message_sink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <array>

// A main window with a recorder for its messages, and the steps an analyst
// takes on the worksheet.
struct TaskEntry {
    QString name;
    // Boxes 0..7, 9, 10 as typed (index 8 unused).
    std::array<QString, 11> boxes;
    QString coupling;
    bool destControl = false;
};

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
    return t;
}

class WorksheetWindow {
public:
    RecordingMessageSink messages;
    ScopedMessageSink installed{&messages};
    frmMain window;

    bool enabled(int command) const { return window.cmdTasks[command]->isEnabled(); }

    // Fills the entry row through the widgets' own setters (the change event
    // of the name box runs as it would for typing).
    void enter(const TaskEntry& t)
    {
        window.txtTask[11]->setText(t.name);
        for (int i = 0; i <= 10; ++i) {
            if (i != 8)
                window.txtTask[i]->setText(t.boxes[i]);
        }
        window.cboTask->setCurrentIndex(window.cboTask->findText(t.coupling));
        window.chkDestControl->setChecked(t.destControl);
    }

    void click(int command) { window.cmdTasks_Click(command); }

    // Type, calculate, add.
    void addTask(const TaskEntry& t)
    {
        enter(t);
        click(frmMain::CalculateTask);
        click(frmMain::AddTaskToJob);
    }

    QString gridName(int row) const { return window.work().grid().text(row, JobGrid::ColName); }
};
