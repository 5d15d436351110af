/*
 * Keeps a top-level window within its screen and scrolls the pane inside it when room runs short.
 * FitOnScreen limits a size by RoomOnScreen, then shifts the frame. FittingScrollArea sizes its
 * pane by hand on each resize; a layout request from the pane leads, on a later turn of the event
 * loop, to growing the window and then fitting the pane again.
 */
#include "screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>

QSize RoomOnScreen(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Before the window is shown its frame is not known; a title bar and a
    // border are taken for it then.
    QSize frame = window.frameGeometry().size() - window.size();
    if (!window.isVisible() || frame.isEmpty())
        frame = QSize(8, 32);
    // The result is a size without the frame, as QWidget::resize takes it: 1920 x 1040 available
    // less the assumed 8 x 32 gives 1912 x 1008.
    return screen->availableGeometry().size() - frame;
}

void FitOnScreen(QWidget& window, QSize wanted)
{
    const QSize room = RoomOnScreen(window);
    const QSize size = wanted.boundedTo(room).expandedTo(window.minimumSize());
    if (size != window.size())
        window.resize(size);
    const QScreen* screen = window.screen();
    if (!screen || !window.isVisible())
        return;
    const QRect available = screen->availableGeometry();
    QRect frame = window.frameGeometry();
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    // Left and top are settled last so that they win when the frame is larger than the screen:
    // 2000 wide on 0 to 1919, moveRight gives left -80, and this brings it back to 0.
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    if (frame.topLeft() != window.frameGeometry().topLeft())
        window.move(frame.topLeft());
}

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
}

void FittingScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fitPane();
}

void FittingScrollArea::fitPane()
{
    QWidget* pane = widget();
    if (!pane)
        return;
    // The scroll bars take room only when the pane does not fit without them.
    const QSize least = pane->minimumSizeHint().expandedTo(pane->minimumSize());
    QSize room = maximumViewportSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool wide = least.width() > room.width();
    const bool tall = least.height() > room.height() - (wide ? bar : 0);
    if (tall)
        room.rwidth() -= bar;
    // A vertical bar can itself make the horizontal one necessary. With a bar of 16, room 400 x
    // 300 and least 390 x 350, the width left is 384, less than 390, so the height drops to 284
    // and the pane gets 390 x 350.
    if (wide || (tall && least.width() > room.width()))
        room.rheight() -= bar;
    const QSize size = room.expandedTo(least);
    if (pane->size() != size)
        pane->resize(size);
}

QSize FittingScrollArea::sizeHint() const
{
    // The pane's own wish, not QScrollArea's guess (which it keeps small).
    if (!widget())
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(frame, frame);
}

QSize FittingScrollArea::minimumSizeHint() const
{
    const int bars = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * frameWidth();
    return QSize(120 + bars, 80 + bars);
}

bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // QScrollArea::setWidget installs this filter on the pane. m_pending folds a burst of layout
    // requests into one pass, and the timer lets the pane's layout settle before it is measured.
    if (watched == widget() && event->type() == QEvent::LayoutRequest && !m_pending) {
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            growWindow();
            fitPane();
        });
    }
    return QScrollArea::eventFilter(watched, event);
}

void FittingScrollArea::growWindow()
{
    QWidget* top = window();
    if (!widget() || !top || !top->isVisible() || (top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QSize need = widget()->minimumSizeHint();
    const QSize have = viewport()->size();
    const QSize more(std::max(0, need.width() - have.width()), std::max(0, need.height() - have.height()));
    if (more.isNull())
        return;
    FitOnScreen(*top, top->size() + more);
}
