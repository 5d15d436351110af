#include "message_box_sink.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon ToBoxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void PrepareMessageBox(QMessageBox& box, const QString& prompt, MsgButtons buttons, MsgIcon icon,
                       const QString& title)
{
    box.setIcon(ToBoxIcon(icon));
    box.setWindowTitle(title);
    box.setText(prompt);
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // The first button is the default, as users of this kind of question
        // expect; Escape answers No.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else if (buttons == MsgButtons::SaveDiscardCancel) {
        // Enter saves; Escape and the window's close button change nothing.
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
}

MsgAnswer MessageBoxAnswer(int result, MsgButtons buttons)
{
    if (buttons == MsgButtons::YesNo)
        return result == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
    if (buttons == MsgButtons::SaveDiscardCancel) {
        if (result == QMessageBox::Save)
            return MsgAnswer::Save;
        return result == QMessageBox::Discard ? MsgAnswer::Discard : MsgAnswer::Cancel;
    }
    return MsgAnswer::OK;
}

MsgAnswer MessageBoxSink::showMessage(const QString& prompt, MsgButtons buttons, MsgIcon icon,
                                      const QString& title)
{
    QWidget* parent = m_parent ? m_parent.data() : QApplication::activeWindow();
    QMessageBox box(parent);
    PrepareMessageBox(box, prompt, buttons, icon, title);
    return MessageBoxAnswer(box.exec(), buttons);
}
