#pragma once

#include <QObject>
#include <QStringList>

// The key code filter of the number boxes: a digit (48..57), backspace (8) or
// the full stop (46) comes back unchanged, every other code gives 0, which
// means the key is dropped.
int FilterNumericKey(int KeyAscii);

// Filters what is typed into a box, character by character. Only typed
// characters are filtered: keys that type nothing (arrows, Home/End, Delete,
// Tab, Return, Escape) and shortcuts held with Ctrl or Meta (clipboard, undo,
// select all) always reach the box. Pasted and dropped text is not filtered
// here (see number_box.h).
class TypedCharacterFilter : public QObject {
public:
    enum class Mode {
        Numeric,   // digits, the full stop and backspace only; a comma types a full stop
        NoTyping,  // no character at all (a list to choose from)
        Choice,    // a drop-down list: the first letter of a choice selects it
    };

    explicit TypedCharacterFilter(Mode mode, QObject* parent = nullptr)
        : QObject(parent), m_mode(mode)
    {
    }
    // Mode::Choice on a QComboBox: typing the first letter of one of
    // `choices` (letter case ignored) selects the item of exactly that text.
    TypedCharacterFilter(const QStringList& choices, QObject* parent = nullptr)
        : QObject(parent), m_mode(Mode::Choice), m_choices(choices)
    {
    }

    Mode mode() const { return m_mode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Mode m_mode;
    QStringList m_choices;
};
