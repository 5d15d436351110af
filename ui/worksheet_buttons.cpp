#include "worksheet_buttons.h"

#include <QAction>
#include <QKeySequence>
#include <QPushButton>
#include <QVBoxLayout>

WorksheetButtons::WorksheetButtons(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    static const char* const captions[] = {"New Task", "Calculate Task", "Add Task to Job",
                                           "Remove Task", "Calculate Job"};
    // Each button's key, where it has one, and what it does. The keys stand
    // for the captions' first letters that the menus leave free; they leave
    // the captions as they are.
    const struct {
        QKeySequence key;
        const char* what;
    } commands[] = {
        {QKeySequence(), "Clears the entry row for the next task."},
        {QKeySequence(), "Computes the task in the entry row and shows its results"},
        {QKeySequence(Qt::ALT | Qt::Key_A), "Adds the calculated task to the job grid"},
        {QKeySequence(Qt::ALT | Qt::Key_R), "Drops the task taken out of the job grid"},
        {QKeySequence(Qt::ALT | Qt::Key_J), "Sorts the job grid by STLI and computes the job's CLI"},
    };
    for (int i = 0; i < 5; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("cmdTasks_%1").arg(i));
        QString tip = QString::fromLatin1(commands[i].what);
        if (!commands[i].key.isEmpty()) {
            // The key is an action of the frame: it works wherever the focus
            // is in the worksheet, and not while the worksheet is out of sight.
            auto* key = new QAction(this);
            key->setObjectName(button->objectName() + QStringLiteral("_key"));
            key->setShortcut(commands[i].key);
            key->setShortcutContext(Qt::WindowShortcut);
            addAction(key);
            connect(key, &QAction::triggered, button, [button] {
                if (button->isEnabled())
                    button->click();
            });
            keyActions[i] = key;
            tip += QStringLiteral(" (%1).").arg(commands[i].key.toString(QKeySequence::NativeText));
        } else if (i == 1) {
            tip += QStringLiteral(" (Enter in a box of the entry row).");
        }
        button->setToolTip(tip);
        button->setEnabled(false);
        button->setAutoDefault(false);
        button->setMinimumHeight(button->sizeHint().height() + 8);
        cmdTasks[i] = button;
        layout->addWidget(button);
    }
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}
