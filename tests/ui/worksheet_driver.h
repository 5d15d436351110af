#pragma once

#include "job_grid_pane.h"
#include "main_window.h"
#include "number_text.h"
#include "task.h"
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

// The task the window computes for an entry typed in with a load constant
// and a length unit in force.
inline CTask TaskOf(const TaskEntry& t, int16_t lc, LengthUnit unit = LengthUnit::Inches)
{
    CTask task;
    task.setName(t.name);
    task.setLC(lc);
    task.setLengthUnit(unit);
    task.setAvgWgt(TextToSingle(t.boxes[0]));
    task.setMaxWgt(TextToSingle(t.boxes[1]));
    task.setHorizonOrigin(TextToInteger(t.boxes[2]));
    task.setVertOrigin(TextToInteger(t.boxes[3]));
    task.setHorizonDest(TextToInteger(t.boxes[4]));
    task.setVertDest(TextToInteger(t.boxes[5]));
    task.setAngleOrigin(TextToInteger(t.boxes[6]));
    task.setAngleDest(TextToInteger(t.boxes[7]));
    task.setFrequency(TextToCurrency(t.boxes[9]));
    task.setDuration(TextToSingle(t.boxes[10]));
    task.setCoupling(t.coupling);
    task.setDestControl(t.destControl.value_or(false));
    return task;
}

// Works a main window's worksheet as an analyst does: types a task into the
// entry row through the widgets' own setters (the change events run as they
// would for typing) and runs the worksheet's commands.
class WorksheetDriver {
public:
    explicit WorksheetDriver(frmMain& window) : m_window(window) {}

    void enter(const TaskEntry& t) const
    {
        WorksheetPane& pane = *m_window.worksheetPane();
        pane.box(WorksheetPane::NameBox)->setText(t.name);
        for (const WorksheetPane::Box box : WorksheetPane::Boxes) {
            if (box != WorksheetPane::NameBox)
                pane.box(box)->setText(t.boxes[box]);
        }
        pane.cboTask->setCurrentIndex(pane.cboTask->findText(t.coupling));
        if (t.destControl)
            pane.chkDestControl->setChecked(*t.destControl);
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
