#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <set>

// A figure on the screen is never shown cut. Where its text is wider than its
// place, it is drawn in a smaller font, down to a floor; only a text too long
// even then is elided, and then the whole value is in the tooltip.

struct FittedText {
    QFont font;      // the font to draw in
    QString shown;   // the text to draw: the whole text, or elided at the floor
    bool smaller;    // drawn smaller than the given font
    bool whole;      // shown whole
};

// The smallest font a figure is shrunk to: 60% of the given size, not below
// 6 points (and never larger than the given font).
QFont FloorFont(const QFont& font);
// The largest font from `font` down to its floor in which `text` fits into
// `width` pixels.
FittedText FitText(const QString& text, const QFont& font, int width);

// A label for a figure: the result cells and the CLI box. Its text is drawn
// in a smaller font when it does not fit, and the label asks the layout for
// the room the text needs at the floor font, so a figure is always shown
// whole. `room` is a sample text the label keeps room for at its own font.
//
// Its tooltip (toolTipText) holds the whole value whenever it is drawn
// smaller, and a note set for the text it holds now (setNote), such as why
// an index is out of the ordinary.
class WholeTextLabel : public QLabel {
public:
    explicit WholeTextLabel(const QString& room, QWidget* parent = nullptr);

    // `note` goes with the label's text while that text is `forText`.
    void setNote(const QString& forText, const QString& note);
    QString toolTipText() const;
    // How the current text is drawn at the current size.
    FittedText fitted() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;
    QSize roomFor(const QString& text, const QFont& font) const;

    QString m_room;
    QString m_noteText;
    QString m_note;
};

// The same for the cells of an item view: a number column shrinks its font
// before it elides, and its size hint asks for the room at the view's font
// (so that a view that sizes its columns by their hints shows figures at
// full size); any cell not shown whole, names included, has the whole text
// in its tooltip, followed by the model's own tooltip for the cell and the
// note for the cell, if any.
class WholeTextDelegate : public QStyledItemDelegate {
public:
    using NoteFor = std::function<QString(const QModelIndex&)>;

    WholeTextDelegate(std::set<int> numberColumns, QAbstractItemView* view);

    void setNoteFor(NoteFor note) { m_note = std::move(note); }
    // How a cell's text is drawn at the view's present size, and the
    // cell's tooltip; empty when none.
    FittedText fitted(const QModelIndex& index) const;
    QString toolTipText(const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QString toolTipText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    int textWidth(const QStyleOptionViewItem& option) const;
    QStyleOptionViewItem viewOption(const QModelIndex& index) const;

    std::set<int> m_numberColumns;
    QAbstractItemView* m_view;
    NoteFor m_note;
};

// A tooltip of a text that the user, a file or a job database gave: shown as
// the plain text it is, never read as markup, its lines kept; as rich text
// it wraps instead of running across the screen.
QString PlainToolTip(const QString& tip);
