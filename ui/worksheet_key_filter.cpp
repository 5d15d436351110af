#include "worksheet_key_filter.h"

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

    // The keypad's decimal key gives a comma on many European layouts; the
    // boxes read only the full stop, so that key types one.
    if ((key->modifiers() & Qt::KeypadModifier) && text == QStringLiteral(",")) {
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
