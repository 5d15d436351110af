#pragma once

#include <QFrame>

#include <array>

class QPushButton;

// The frame of the five worksheet commands, stacked in their fixed order:
// "New Task", "Calculate Task", "Add Task to Job", "Remove Task",
// "Calculate Job". All start disabled.
class WorksheetButtons : public QFrame {
public:
    explicit WorksheetButtons(QWidget* parent = nullptr);

    std::array<QPushButton*, 5> cmdTasks{};
};
