/*
 * Text is measured against the room it has, and the first font that holds it is taken, falling
 * back to an elided text at the floor font. The label draws and builds its tooltip from the same
 * fit, so the two agree. The delegate shrinks number cells in its style option, while its size
 * hints and tooltips start from the base class's option, which still has the unshrunk font. Fits
 * are not stored: each paint, tooltip or hint measures again, so a resize or a new text needs no
 * refresh of a cached result.
 */
#include "whole_text.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

QFont FloorFont(const QFont& font)
{
    // Qt reports a point size of -1 for a font set in pixels, so each kind of size is handled in
    // its own unit. 12 points give 7.2, 8 points give 6 because 4.8 is below the limit, and 5
    // points stay 5; 16 pixels give 9.
    QFont floor = font;
    if (font.pointSizeF() > 0)
        floor.setPointSizeF(std::min(font.pointSizeF(), std::max(6.0, 0.6 * font.pointSizeF())));
    else if (font.pixelSize() > 0)
        floor.setPixelSize(std::min(font.pixelSize(), std::max(8, font.pixelSize() * 3 / 5)));
    return floor;
}

FittedText FitText(const QString& text, const QFont& font, int width)
{
    if (QFontMetrics(font).horizontalAdvance(text) <= width)
        return {font, text, false, true};
    const QFont floor = FloorFont(font);
    const bool points = font.pointSizeF() > 0;
    const double from = points ? font.pointSizeF() : font.pixelSize();
    const double to = points ? floor.pointSizeF() : floor.pixelSize();
    const double step = points ? 0.5 : 1.0;
    // Starts one step below the given size, which was just measured. From 12 points it tries 11.5,
    // 11 and so on to 7.5, and stops because 7 is under the floor of 7.2. Pixel sizes go down by
    // whole pixels.
    for (double size = from - step; size >= to; size -= step) {
        QFont smaller = font;
        if (points)
            smaller.setPointSizeF(size);
        else
            smaller.setPixelSize(static_cast<int>(size));
        if (QFontMetrics(smaller).horizontalAdvance(text) <= width)
            return {smaller, text, true, true};
    }
    // The width can be negative when margins exceed the widget, so it is raised to 0 before
    // eliding.
    return {floor, QFontMetrics(floor).elidedText(text, Qt::ElideRight, std::max(width, 0)), true,
            false};
}

QString PlainToolTip(const QString& tip)
{
    if (tip.isEmpty())
        return {};
    // Escaping must come before the paragraph tags go in, or the tags would be escaped too. "a<b"
    // and "c" on two lines become "<p>a&lt;b</p><p>c</p>".
    return QStringLiteral("<p>") + tip.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("</p><p>")) +
           QStringLiteral("</p>");
}

// ------------------------------------------------------------ the label

WholeTextLabel::WholeTextLabel(const QString& room, QWidget* parent)
    : QLabel(parent), m_room(room)
{
    // The label draws its text itself, so it offers copying by its menu
    // rather than by selecting.
    setTextInteractionFlags(Qt::NoTextInteraction);
    auto* copy = new QAction(QStringLiteral("&Copy"), this);
    // Copies the label's full text, even while an elided one is drawn.
    connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(text()); });
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void WholeTextLabel::setNote(const QString& forText, const QString& note)
{
    // The note is kept with the text it belongs to and compared when the tooltip is built.
    // Clearing or changing the label therefore silences an old note without a call here.
    m_noteText = forText;
    m_note = note;
}

QRect WholeTextLabel::textRect() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

FittedText WholeTextLabel::fitted() const
{
    return FitText(text(), font(), textRect().width());
}

QString WholeTextLabel::toolTipText() const
{
    if (text().isEmpty())
        return {};
    QStringList parts;
    const FittedText f = fitted();
    if (f.smaller || !f.whole)
        parts << text();
    if (!m_note.isEmpty() && text() == m_noteText)
        parts << m_note;
    return parts.join(QLatin1Char('\n'));
}

QSize WholeTextLabel::roomFor(const QString& text, const QFont& font) const
{
    const QFontMetrics fm(font);
    // Frame and margins together: the difference between the widget and its text area. The height
    // below comes from the label's own font even when the width is measured in the floor font, so
    // shrinking a text does not lower the label.
    const QSize around = size() - textRect().size();
    return QSize(fm.horizontalAdvance(text), QFontMetrics(this->font()).height()) + around;
}

QSize WholeTextLabel::sizeHint() const
{
    return roomFor(m_room, font()).expandedTo(roomFor(text(), font()));
}

QSize WholeTextLabel::minimumSizeHint() const
{
    // The sample text counts at full size but the current text only at the floor font, so a layout
    // may squeeze a long figure to its smallest font before it reaches this minimum.
    return roomFor(m_room, font()).expandedTo(roomFor(text(), FloorFont(font())));
}

bool WholeTextLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString tip = toolTipText();
        if (tip.isEmpty()) {
            // Takes down a tip still on screen from an earlier text.
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), PlainToolTip(tip), this);
        }
        return true;
    }
    return QLabel::event(event);
}

void WholeTextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const FittedText f = fitted();
    painter.setFont(f.font);
    style()->drawItemText(&painter, textRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), f.shown, foregroundRole());
}

// ---------------------------------------------------------- the delegate

WholeTextDelegate::WholeTextDelegate(std::set<int> numberColumns, QAbstractItemView* view)
    : QStyledItemDelegate(view), m_numberColumns(std::move(numberColumns)), m_view(view)
{
}

// The option must already be filled from the cell, since an icon or check box takes room away from
// the text rectangle.
int WholeTextDelegate::textWidth(const QStyleOptionViewItem& option) const
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    // The style keeps this margin free on each side of the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return rect.width() - 2 * margin;
}

void WholeTextDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->text.isEmpty() || !m_numberColumns.count(index.column()))
        return;
    // Only the font is taken from the fit. The option keeps the full text, and the style elides it
    // when painting if the floor font is still too wide.
    option->font = FitText(option->text, option->font, textWidth(*option)).font;
    // The metrics are a separate copy and would go on measuring the old font.
    option->fontMetrics = QFontMetrics(option->font);
}

QSize WholeTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_numberColumns.count(index.column()))
        return QStyledItemDelegate::sizeHint(option, index);
    // The room a figure takes at the view's own font, however small it is
    // drawn in the room it has now.
    QStyleOptionViewItem opt = option;
    // Calls the base class by name because the override would shrink the font to the present
    // column width, and a column sized by this hint could then stay narrow.
    QStyledItemDelegate::initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
}

QString WholeTextDelegate::toolTipText(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    QStyledItemDelegate::initStyleOption(&opt, index);
    QStringList parts;
    // Measured in the unshrunk font, so a number that fits only by shrinking also gets its full
    // text in the tooltip.
    if (!opt.text.isEmpty() && QFontMetrics(opt.font).horizontalAdvance(opt.text) > textWidth(opt))
        parts << opt.text;
    // What the model says of the cell (its risk band, for instance).
    const QString own = index.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty())
        parts << own;
    if (m_note) {
        const QString note = m_note(index);
        if (!note.isEmpty())
            parts << note;
    }
    return parts.join(QLatin1Char('\n'));
}

QStyleOptionViewItem WholeTextDelegate::viewOption(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    // Comes first because it also sets the rectangle and metrics, which are then replaced by those
    // of the cell.
    option.initFrom(m_view->viewport());
    option.rect = m_view->visualRect(index);
    option.font = m_view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.widget = m_view;
    option.textElideMode = m_view->textElideMode();
    return option;
}

FittedText WholeTextDelegate::fitted(const QModelIndex& index) const
{
    QStyleOptionViewItem option = viewOption(index);
    QStyledItemDelegate::initStyleOption(&option, index);
    const int width = textWidth(option);
    if (!m_numberColumns.count(index.column())) {
        // Other texts keep their font and are elided by the style.
        const QString shown = option.fontMetrics.elidedText(option.text, option.textElideMode, width);
        return {option.font, shown, false, shown == option.text};
    }
    return FitText(option.text, option.font, width);
}

QString WholeTextDelegate::toolTipText(const QModelIndex& index) const
{
    return toolTipText(viewOption(index), index);
}

bool WholeTextDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString tip = toolTipText(option, index);
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), PlainToolTip(tip), view, option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
