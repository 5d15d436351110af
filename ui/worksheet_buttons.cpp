#include "worksheet_buttons.h"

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
    for (int i = 0; i < 5; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("cmdTasks_%1").arg(i));
        button->setEnabled(false);
        button->setAutoDefault(false);
        button->setMinimumHeight(button->sizeHint().height() + 8);
        cmdTasks[i] = button;
        layout->addWidget(button);
    }
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}
