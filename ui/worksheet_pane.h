#pragma once

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The worksheet's controls: the task name and destination-control line, the
// ruled entry table (number boxes, coupling list, headings, weight unit), the
// framed result table, and beside and below them the places of the job area
// (grid and CLI box) and of the command buttons, which other panes supply.
// It only builds and arranges widgets; the window gives them their meaning.
class WorksheetPane : public QWidget {
public:
    // Number boxes 0..7, 9, 10 and the name box 11; there is no box 8.
    static constexpr int NameBox = 11;
    static bool isNumberBox(int index) { return index >= 0 && index <= 10 && index != 8; }
    static bool isBox(int index) { return isNumberBox(index) || index == NameBox; }

    WorksheetPane(QWidget* jobArea, QWidget* buttons, QWidget* parent = nullptr);

    std::array<QLineEdit*, 12> txtTask{};  // txtTask[8] stays null
    QComboBox* cboTask = nullptr;
    QCheckBox* chkDestControl = nullptr;
    QLabel* lblWeight = nullptr;
    std::array<QLabel*, 13> lblTask{};

private:
    QWidget* buildTitleLine();
    QWidget* buildEntryTable();
    QWidget* buildResultTable();
};
