#pragma once

#include "message_sink.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;

// Shows the core's messages as real modal message boxes.
//
// The main window does not install it itself, so that window tests (which
// install a RecordingMessageSink) can never block on a modal box. The
// program's main() installs one for the whole run:
//
//     MessageBoxSink boxes;
//     ScopedMessageSink installed(&boxes);
//
// and may point it at the main window with setParentWidget() once that exists,
// so the boxes are centred on it; otherwise they are parented to whichever
// window is active.
class MessageBoxSink : public MessageSink {
public:
    explicit MessageBoxSink(QWidget* parent = nullptr) : m_parent(parent) {}

    void setParentWidget(QWidget* parent) { m_parent = parent; }

    MsgAnswer showMessage(const QString& prompt, MsgButtons buttons, MsgIcon icon,
                          const QString& title) override;

private:
    QPointer<QWidget> m_parent;
};

// Sets a box up as showMessage shows it: its text as plain text (never read as
// markup), title, icon, buttons, and for a question its default answer
// (see MsgButtons) and the one on Escape. Apart so that tests can look at a
// box without running it.
void PrepareMessageBox(QMessageBox& box, const QString& prompt, MsgButtons buttons, MsgIcon icon,
                       const QString& title);
// The answer that a box's result (QMessageBox::exec) and the button clicked
// stand for.
MsgAnswer MessageBoxAnswer(const QMessageBox& box, int result, MsgButtons buttons);
// The same for a box of standard buttons only.
MsgAnswer MessageBoxAnswer(int result, MsgButtons buttons);
