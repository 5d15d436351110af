/*
 * Puts up a modal QMessageBox for a message request and turns the user's choice back into a
 * MsgAnswer. showMessage makes the box, has PrepareMessageBox fill it, runs it and then hands it
 * to MessageBoxAnswer. Standard buttons are told apart by the result of exec, the buttons with
 * their own captions by object name. The names set while preparing and those compared while
 * answering therefore have to stay the same; a name changed on one side only would turn that
 * choice into Cancel.
 */
#include "message_box_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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
    // Reached for None and for a value outside the enumerators, so the function returns an icon in
    // every case.
    return QMessageBox::NoIcon;
}

}  // namespace

void PrepareMessageBox(QMessageBox& box, const QString& prompt, MsgButtons buttons, MsgIcon icon,
                       const QString& title)
{
    box.setIcon(ToBoxIcon(icon));
    box.setWindowTitle(title);
    // Names of jobs, tasks and files come from users, files and databases:
    // shown as they are typed, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(prompt);
    if (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoDefaultNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // The first button is the default, as users of this kind of question
        // expect, unless Yes destroys something; Escape answers No.
        box.setDefaultButton(buttons == MsgButtons::YesNo ? QMessageBox::Yes : QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else if (buttons == MsgButtons::AddBackSaveWithoutCancel
               || buttons == MsgButtons::AddSaveWithoutCancel) {
        // Only the caption depends on which of the two sets was asked for; the object name is
        // shared, so both captions lead to the answer AddTask.
        QPushButton* add = box.addButton(buttons == MsgButtons::AddBackSaveWithoutCancel
                                             ? QStringLiteral("Add it back and save")
                                             : QStringLiteral("Add it and save"),
                                         QMessageBox::AcceptRole);
        add->setObjectName(QStringLiteral("cmdAddTaskAndSave"));
        box.addButton(QStringLiteral("Save without it"), QMessageBox::DestructiveRole)
            ->setObjectName(QStringLiteral("cmdSaveWithoutTask"));
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(add);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons == MsgButtons::NewestTheirsNewCancel || buttons == MsgButtons::NewJobCancel) {
        // NewestTheirsNewCancel gets four buttons, NewJobCancel only the last two: saving as a new
        // job, and Cancel.
        if (buttons == MsgButtons::NewestTheirsNewCancel) {
            box.addButton(QStringLiteral("Save Mine as the Newest"), QMessageBox::AcceptRole)
                ->setObjectName(QStringLiteral("cmdSaveAsNewest"));
            box.addButton(QStringLiteral("Open Theirs"), QMessageBox::DestructiveRole)
                ->setObjectName(QStringLiteral("cmdOpenTheirs"));
        }
        box.addButton(buttons == MsgButtons::NewJobCancel ? QStringLiteral("Save as a New Job")
                                                          : QStringLiteral("Save Mine as a New Job"),
                      QMessageBox::AcceptRole)
            ->setObjectName(QStringLiteral("cmdSaveAsNewJob"));
        // Cancel is the default as well as the Escape button, so pressing Enter at once neither
        // saves nor opens anything.
        box.setDefaultButton(box.addButton(QMessageBox::Cancel));
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons == MsgButtons::SaveDiscardCancel) {
        // Enter saves; Escape and the window's close button change nothing.
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        // Any other set of buttons gets a single OK, which Enter and Escape both press.
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
}

// For buttons added with their own text, exec returns a value that does not identify them, so
// those sets are read from the clicked button. The other sets go on to the overload that needs
// only the result.
MsgAnswer MessageBoxAnswer(const QMessageBox& box, int result, MsgButtons buttons)
{
    if (buttons == MsgButtons::AddBackSaveWithoutCancel || buttons == MsgButtons::AddSaveWithoutCancel) {
        const QAbstractButton* clicked = box.clickedButton();
        if (!clicked)
            return MsgAnswer::Cancel;
        if (clicked->objectName() == QLatin1String("cmdAddTaskAndSave"))
            return MsgAnswer::AddTask;
        if (clicked->objectName() == QLatin1String("cmdSaveWithoutTask"))
            return MsgAnswer::SaveWithout;
        return MsgAnswer::Cancel;
    }
    if (buttons == MsgButtons::NewestTheirsNewCancel || buttons == MsgButtons::NewJobCancel) {
        const QAbstractButton* clicked = box.clickedButton();
        // With no button clicked the name stays empty, matches none of the three and ends as
        // Cancel, as the Cancel button does.
        const QString name = clicked ? clicked->objectName() : QString();
        if (name == QLatin1String("cmdSaveAsNewest"))
            return MsgAnswer::SaveAsNewest;
        if (name == QLatin1String("cmdOpenTheirs"))
            return MsgAnswer::OpenTheirs;
        if (name == QLatin1String("cmdSaveAsNewJob"))
            return MsgAnswer::SaveAsNewJob;
        return MsgAnswer::Cancel;
    }
    return MessageBoxAnswer(result, buttons);
}

// Only an exact Yes, Save or Discard gives that answer; any other result falls to No or Cancel. A
// result of 0 with SaveDiscardCancel, for example, gives Cancel. Sets with their own captions must
// not come here directly, since they would be answered OK.
MsgAnswer MessageBoxAnswer(int result, MsgButtons buttons)
{
    if (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoDefaultNo)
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
    // The QPointer turns null when the parent widget is destroyed, so a box shown later falls back
    // to the active window instead of a dangling pointer.
    QWidget* parent = m_parent ? m_parent.data() : QApplication::activeWindow();
    QMessageBox box(parent);
    PrepareMessageBox(box, prompt, buttons, icon, title);
    const int result = box.exec();
    // The box must still exist here, because the clicked button belongs to it.
    return MessageBoxAnswer(box, result, buttons);
}
