#pragma once

#include <QObject>

// The key code filter of the number boxes: a digit (48..57), backspace (8) or
// the full stop (46) comes back unchanged, every other code gives 0, which
// means the key is dropped.
int FilterNumericKey(int KeyAscii);

// Filters what is typed into a box, character by character. Only typed
// characters are filtered: keys that type nothing (arrows, Home/End, Delete,
// Tab, Return, Escape) and shortcuts held with Ctrl or Meta (clipboard, undo,
// select all) always reach the box. Pasted and dropped text is not filtered;
// the worksheet reads it with the leading-number reading.
class TypedCharacterFilter : public QObject {
public:
    enum class Mode {
        Numeric,   // digits, the full stop and backspace only
        NoTyping,  // no character at all (a list to choose from)
    };

    explicit TypedCharacterFilter(Mode mode, QObject* parent = nullptr)
        : QObject(parent), m_mode(mode)
    {
    }

    Mode mode() const { return m_mode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Mode m_mode;
};
