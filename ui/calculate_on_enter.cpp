/*
 * Makes a plain Enter in the worksheet's edit boxes, cboTask and chkDestControl click the
 * calculate button. They share one filter object, which the window owns as its parent.
 */
#include "calculate_on_enter.h"

#include "main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

CalculateOnEnter::CalculateOnEnter(QPushButton* calculate, QObject* parent)
    : QObject(parent), m_calculate(calculate)
{
}

bool CalculateOnEnter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // KeypadModifier is left out of the mask, so the keypad's Enter still counts as plain, while
    // Shift+Enter does not.
    const Qt::KeyboardModifiers held =
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (!enter || held != Qt::NoModifier || !m_calculate->isEnabled())
        return QObject::eventFilter(watched, event);
    // The click runs its handlers before returning; true then keeps the key from the focused
    // widget.
    m_calculate->click();
    return true;
}

void InstallCalculateOnEnter(frmMain& w)
{
    auto* filter = new CalculateOnEnter(w.button(frmMain::CalculateTask), &w);
    WorksheetPane& pane = *w.worksheetPane();
    for (QLineEdit* box : pane.boxes())
        box->installEventFilter(filter);
    pane.cboTask->installEventFilter(filter);
    pane.chkDestControl->installEventFilter(filter);
}
