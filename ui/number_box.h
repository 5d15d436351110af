#pragma once

#include <QObject>
#include <QString>
#include <QValidator>

class QLineEdit;

// The worksheet's number boxes hold a plain decimal number: digits with at
// most one full stop. What is typed is filtered key by key first
// (TypedCharacterFilter: a comma types the full stop); these cover every
// other way in.
//
// The validator refuses any edit that would leave more than digits and one
// full stop in the box: a second full stop typed, a text dropped or pasted
// with the middle mouse button (a decimal comma in it becomes the full stop).
// It lets a leading minus sign stay, since the program itself may write a
// negative stored value into a box and the user must be able to edit it; a
// minus cannot be typed or pasted.
class NumberBoxValidator : public QValidator {
public:
    explicit NumberBoxValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
};

// A box's text as a message quotes it: in double quotes, runs of blanks and
// line breaks as one space, a long text cut with an ellipsis.
QString Quoted(const QString& text);

// Digits with at most one full stop and at least one digit ("12", "12.5",
// ".5", "12."): what may be pasted into a number box.
bool IsPlainDecimal(const QString& text);

// A pasted number as the box takes it: blanks around it dropped, and a
// decimal comma ("1,5", as a spreadsheet in a European language copies it)
// turned into the full stop, as a typed comma is. A text with both a comma
// and a full stop is left as it is (which is the thousands separator cannot
// be told), and is refused.
QString PastedNumber(const QString& text);

// Pastes text into a number box as the paste command does (replacing the
// selection), after PastedNumber, when the text is a plain decimal number
// and the box then still holds a number. Otherwise nothing is pasted and a
// short message says why. Returns whether the text went in.
bool PasteIntoNumberBox(QLineEdit* box, const QString& text);

// Gives a number box its validator and routes the paste shortcut and the
// context menu's Paste through PasteIntoNumberBox.
class NumberBoxGuard : public QObject {
public:
    explicit NumberBoxGuard(QObject* parent = nullptr) : QObject(parent) {}

    void install(QLineEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NumberBoxValidator m_validator{this};
};
