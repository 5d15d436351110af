/*
 * Keeps a line edit's text to a plain decimal number, whichever way the text comes in.
 * NumberBoxGuard::install gives the box the guard's validator and watches its events; the paste
 * shortcut and the menu's Paste are taken over in eventFilter and go to PasteIntoNumberBox, which
 * tidies the text, tests it alone and then tests the whole text the box would hold. Other edits
 * meet NumberBoxValidator::validate. Two tests are at work: IsBoxText for what may stand in a box,
 * and the stricter IsPlainDecimal for what may be pasted.
 */
#include "number_box.h"

#include "message_sink.h"
#include "program_title.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>

namespace {

// Sign, digits and full stop are each optional, so an empty text, "-" and "." pass too: a box must
// be able to hold them while it is being edited.
bool IsBoxText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
    return form.match(text).hasMatch();
}

void RefusePaste(const QString& text)
{
    MsgBox(QStringLiteral("Nothing was pasted: this box takes a plain number, digits with at most "
                          "one full stop or comma, such as 12.5 or 12,5. %1 is not one.")
               .arg(Quoted(text)),
           MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
}

}  // namespace

QString Quoted(const QString& text)
{
    constexpr int longest = 24;
    QString shown = text.simplified();
    if (shown.size() > longest)
        shown = shown.left(longest - 1) + QChar(0x2026);
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// "12,5" fails the first test, becomes "12.5" and passes; "1,2,3" and "1,234.5" are refused. The
// input is rewritten only when the result is accepted.
QValidator::State NumberBoxValidator::validate(QString& input, int&) const
{
    if (IsBoxText(input))
        return Acceptable;
    // A text dropped or pasted with a decimal comma: the comma becomes the
    // full stop, as when it is typed (the length stays, and so the cursor).
    if (input.count(QLatin1Char(',')) == 1 && !input.contains(QLatin1Char('.'))) {
        QString stop = input;
        stop.replace(QLatin1Char(','), QLatin1Char('.'));
        if (IsBoxText(stop)) {
            input = stop;
            return Acceptable;
        }
    }
    return Invalid;
}

QString PastedNumber(const QString& text)
{
    QString number = text.trimmed();
    if (number.count(QLatin1Char(',')) == 1 && !number.contains(QLatin1Char('.')))
        number.replace(QLatin1Char(','), QLatin1Char('.'));
    return number;
}

// Two forms, because one with all its digits optional would let a lone "." through.
bool IsPlainDecimal(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return plain.match(text).hasMatch();
}

bool PasteIntoNumberBox(QLineEdit* box, const QString& text)
{
    const QString number = PastedNumber(text);
    if (!IsPlainDecimal(number)) {
        RefusePaste(text);
        return false;
    }
    // What the box would hold: the selection replaced, or the number put in
    // at the cursor.
    QString after = box->text();
    if (box->hasSelectedText())
        after.replace(box->selectionStart(), box->selectedText().size(), number);
    else
        after.insert(box->cursorPosition(), number);
    // A number good in itself may not fit: "3.1" put at the end of "12.5" would give "12.53.1".
    // The message then quotes that whole text.
    if (!IsBoxText(after)) {
        RefusePaste(after);
        return false;
    }
    box->insert(number);
    return true;
}

void NumberBoxGuard::install(QLineEdit* box)
{
    box->setValidator(&m_validator);
    box->installEventFilter(this);
}

bool NumberBoxGuard::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || box->isReadOnly())
        return false;

    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        PasteIntoNumberBox(box, QApplication::clipboard()->text());
        // True even when the paste was refused; otherwise the line edit would go on to paste by
        // itself.
        return true;
    }

    if (event->type() == QEvent::ContextMenu) {
        // The box's own menu, with its Paste going through the same check.
        // That item is known by the shortcut written after its caption, which
        // no translation changes.
        QMenu* menu = box->createStandardContextMenu();
        const QString pasteKey =
            QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions()) {
            if (action->text().endsWith(pasteKey)) {
                // The item's built-in paste has to go first, or one click would paste twice.
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, box, [box] {
                    PasteIntoNumberBox(box, QApplication::clipboard()->text());
                });
            }
        }
        // popup() returns at once, so the menu must outlive this call and delete itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return false;
}
