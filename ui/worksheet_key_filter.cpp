#include "worksheet_key_filter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// Keys such as Backspace, Tab, Return, Delete and Escape carry a control
// character as their text; they edit or move, they type nothing.
bool IsTyped(QChar c)
{
    return c.category() != QChar::Other_Control;
}

}  // namespace

int FilterNumericKey(int KeyAscii)
{
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8 || KeyAscii == '.')
        return KeyAscii;
    return 0;
}

bool TypedCharacterFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;

    if (m_mode == Mode::Choice) {
        if (key->key() == Qt::Key_Space)
            return false;
        // The first letter of a choice selects it; nothing else is typed.
        auto* list = qobject_cast<QComboBox*>(watched);
        if (list && text.size() == 1) {
            for (const QString& choice : m_choices) {
                if (!choice.isEmpty() && choice.front().toCaseFolded() == text.front().toCaseFolded()) {
                    list->setCurrentIndex(list->findText(choice, Qt::MatchExactly | Qt::MatchCaseSensitive));
                    return true;
                }
            }
        }
        for (QChar c : text) {
            if (IsTyped(c))
                return true;
        }
        return false;
    }

    if (m_mode == Mode::NoTyping) {
        // Space opens the list of a drop-down; it types nothing there.
        if (key->key() == Qt::Key_Space)
            return false;
        for (QChar c : text) {
            if (IsTyped(c))
                return true;
        }
        return false;
    }

    // The boxes read only the full stop; a comma, whether the keypad's decimal
    // key on a European layout or the main keyboard's, types one. A second
    // full stop is refused by the box's validator.
    if (text == QStringLiteral(",")) {
        QKeyEvent stop(QEvent::KeyPress, Qt::Key_Period, key->modifiers(), QStringLiteral("."),
                       key->isAutoRepeat(), 1);
        QCoreApplication::sendEvent(watched, &stop);
        return true;
    }

    for (QChar c : text) {
        if (IsTyped(c) && FilterNumericKey(c.unicode()) == 0)
            return true;
    }
    return false;
}
