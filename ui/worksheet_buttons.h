#pragma once

#include <QFrame>

#include <array>

class QAction;
class QPushButton;

// The frame of the five worksheet commands, stacked in their fixed order:
// "New Task", "Calculate Task", "Add Task to Job", "Remove Task",
// "Calculate Job". All start disabled. Add Task to Job, Remove Task and
// Calculate Job have keys (Alt+A, Alt+R, Alt+J), named in their tooltips.
class WorksheetButtons : public QFrame {
public:
    explicit WorksheetButtons(QWidget* parent = nullptr);

    std::array<QPushButton*, 5> cmdTasks{};
    // The key of each button that has one; null for the others.
    std::array<QAction*, 5> keyActions{};
};
