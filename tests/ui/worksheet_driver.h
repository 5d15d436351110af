#pragma once

#include "main_window.h"
#include "worksheet_pane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QString>

#include <array>
#include <optional>

// A task as an analyst types it into the worksheet's entry row.
struct TaskEntry {
    QString name;
    // Boxes 0..7, 9, 10 as typed (index 8 unused): avg, max, HO, VO, HD, VD,
    // AO, AD, -, freq, dur.
    std::array<QString, 11> boxes;
    QString coupling;
    // The destination-control check box; left as it is when not given.
    std::optional<bool> destControl;
};

// Works a main window's worksheet as an analyst does: types a task into the
// entry row through the widgets' own setters (the change events run as they
// would for typing) and runs the worksheet's commands.
class WorksheetDriver {
public:
    explicit WorksheetDriver(frmMain& window) : m_window(window) {}

    void enter(const TaskEntry& t) const
    {
        m_window.txtTask[WorksheetPane::NameBox]->setText(t.name);
        for (int i = 0; i <= 10; ++i) {
            if (WorksheetPane::isNumberBox(i))
                m_window.txtTask[i]->setText(t.boxes[i]);
        }
        m_window.cboTask->setCurrentIndex(m_window.cboTask->findText(t.coupling));
        if (t.destControl)
            m_window.chkDestControl->setChecked(*t.destControl);
    }

    void click(int command) const { m_window.cmdTasks_Click(command); }

    // Type, calculate, add.
    void addTask(const TaskEntry& t) const
    {
        enter(t);
        click(frmMain::CalculateTask);
        click(frmMain::AddTaskToJob);
    }

private:
    frmMain& m_window;
};
