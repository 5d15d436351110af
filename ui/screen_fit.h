#pragma once

#include <QScrollArea>

class QScreen;
class QWidget;

// A window is never larger than the screen it is on: where its panes need
// more room than that, they scroll.

// The largest size a top-level window may take on its screen, frame
// included: the screen's available area less the frame.
QSize RoomOnScreen(const QWidget& window);

// Resizes the top-level window toward `wanted`, never beyond RoomOnScreen,
// and moves it back onto the screen where its frame would stick out.
void FitOnScreen(QWidget& window, QSize wanted);

// A scroll area around a pane (the worksheet) that asks for the pane's own
// size, so that a window opens as large as the pane needs where the screen
// has room, but lets the window be smaller than the pane, which then
// scrolls. When the pane comes to need more room than it has (a long index
// in the results, the guide beside the worksheet opened), the window grows
// as far as the screen allows, and no further.
class FittingScrollArea : public QScrollArea {
public:
    explicit FittingScrollArea(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The pane takes the room there is, but never less than its minimum:
    // beyond that it scrolls. (QScrollArea's own resizing would keep a pane
    // of wrapped text at its preferred height and scroll sooner.)
    void fitPane();
    void growWindow();
    bool m_pending = false;
};
