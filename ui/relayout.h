#pragma once

#include <QWidget>

// After a widget's size hints changed (a longer word, a second line): tells
// every widget up to its window to ask its layout again. A widget's own
// updateGeometry() does not always reach the window through a stacked widget
// (the views of the main window), whose layout keeps the old hints, so the
// window would keep a minimum size too small for the new text and squeeze it.
inline void RelayoutUpToWindow(QWidget* widget)
{
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        w->updateGeometry();
}
