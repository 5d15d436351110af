/*
 * Draws a frame, rules and coloured column fills behind the widgets of a grid layout. The add and
 * set calls only record column and row numbers and ask for a repaint. Pixel positions are worked
 * out from the layout's cells during each paint, so nothing stored goes stale when the layout
 * changes.
 */
#include "worksheet_ruled_grid.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>

RuledGrid::RuledGrid(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(6, 4, 6, 4);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(2);
}

void RuledGrid::addVerticalRule(int column, int firstRow, int lastRow)
{
    m_verticalRules.push_back({column, firstRow, lastRow});
    update();
}

void RuledGrid::addHorizontalRule(int row)
{
    m_horizontalRules.push_back(row);
    update();
}

void RuledGrid::setColumnFill(int column, int firstRow, int lastRow, const QColor& fill)
{
    // An earlier fill is replaced only when column and both rows match; fills that merely overlap
    // all stay, the later painted over the earlier.
    std::erase_if(m_fills, [&](const Fill& f) {
        return f.column == column && f.firstRow == firstRow && f.lastRow == lastRow;
    });
    if (fill.isValid())
        m_fills.push_back({column, firstRow, lastRow, fill});
    update();
}

// Midway through the spacing between the two columns (or rows), so a rule
// never touches a widget; the frame at either end.
int RuledGrid::columnBoundary(int column) const
{
    if (column <= 0)
        return 0;
    if (column >= m_grid->columnCount())
        return width() - 1;
    const QRect left = m_grid->cellRect(0, column - 1);
    const QRect right = m_grid->cellRect(0, column);
    // With the left cell ending at 99 and the right one starting at 110, this gives (99 + 110 + 1)
    // / 2 = 105.
    return (left.right() + right.left() + 1) / 2;
}

int RuledGrid::rowBoundary(int row) const
{
    if (row <= 0)
        return 0;
    if (row >= m_grid->rowCount())
        return height() - 1;
    const QRect above = m_grid->cellRect(row - 1, 0);
    const QRect below = m_grid->cellRect(row, 0);
    return (above.bottom() + below.top() + 1) / 2;
}

bool RuledGrid::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // The layout has just placed the cells anew (a longer value widened its
    // column): the rules move with them, not only where a cell was redrawn.
    if (event->type() == QEvent::LayoutRequest)
        update();
    return handled;
}

void RuledGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills go first because their rectangles include the boundary pixels, where the rules must
    // stay visible.
    for (const Fill& fill : m_fills) {
        const QRect cells(QPoint(columnBoundary(fill.column), rowBoundary(fill.firstRow)),
                          QPoint(columnBoundary(fill.column + 1), rowBoundary(fill.lastRow + 1)));
        painter.fillRect(cells, fill.colour);
    }
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (const VerticalRule& rule : m_verticalRules) {
        const int x = columnBoundary(rule.column);
        // A negative last row is resolved at paint time, so rows added later are covered: with 5
        // rows, last is 4 and the rule ends at height() - 1.
        const int last = rule.lastRow < 0 ? m_grid->rowCount() - 1 : rule.lastRow;
        painter.drawLine(x, rowBoundary(rule.firstRow), x, rowBoundary(last + 1));
    }
    for (int row : m_horizontalRules) {
        const int y = rowBoundary(row);
        painter.drawLine(0, y, width() - 1, y);
    }
}
