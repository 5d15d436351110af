#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

class QGridLayout;

// A table of widgets laid out by a grid layout and ruled with thin lines: a
// frame round the whole, vertical rules between chosen columns and horizontal
// rules between chosen rows. The rules follow the layout, so they stay in
// place at any size and screen resolution.
class RuledGrid : public QWidget {
public:
    explicit RuledGrid(QWidget* parent = nullptr);

    QGridLayout* grid() const { return m_grid; }

    // A rule between column - 1 and column, over rows firstRow..lastRow
    // (lastRow -1: down to the last row).
    void addVerticalRule(int column, int firstRow = 0, int lastRow = -1);
    // A rule between row - 1 and row, over every column.
    void addHorizontalRule(int row);
    // Fills the cells of `column`, rows firstRow..lastRow, from rule to rule
    // with `fill` (an invalid colour takes the fill away).
    void setColumnFill(int column, int firstRow, int lastRow, const QColor& fill);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct VerticalRule {
        int column;
        int firstRow;
        int lastRow;
    };
    struct Fill {
        int column;
        int firstRow;
        int lastRow;
        QColor colour;
    };

    int columnBoundary(int column) const;
    int rowBoundary(int row) const;

    QGridLayout* m_grid;
    std::vector<VerticalRule> m_verticalRules;
    std::vector<int> m_horizontalRules;
    std::vector<Fill> m_fills;
};
