#pragma once

#include <QWidget>
#include <QtMath>

// The worksheet's proportions are drawn in twips (1/1440 inch); these turn
// them into pixels on the widget's own screen, so sizes follow its DPI.
inline int TwipsToPixelsX(const QWidget* widget, int twips)
{
    return qRound(twips * widget->logicalDpiX() / 1440.0);
}

inline int TwipsToPixelsY(const QWidget* widget, int twips)
{
    return qRound(twips * widget->logicalDpiY() / 1440.0);
}
