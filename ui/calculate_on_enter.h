#pragma once

#include <QObject>

class QPushButton;
class frmMain;

// Enter (Return or the keypad's Enter, without Ctrl, Alt or Shift) in a box
// of the task entry row presses "Calculate Task" while that button is
// enabled. While it is disabled the key goes to the box as before.
class CalculateOnEnter : public QObject {
public:
    CalculateOnEnter(QPushButton* calculate, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* m_calculate;
};

// Watches the eleven task boxes, the coupling list and the destination
// control box of the window.
void InstallCalculateOnEnter(frmMain& w);
