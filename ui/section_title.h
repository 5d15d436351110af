#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

// The bold title over a part of a pane ("Enter Task Variable Data",
// "Tasks, matched by name").
inline QLabel* SectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}
