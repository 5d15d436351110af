#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QTextBrowser;
class QUrl;

// The user guide is docs/user-guide.md, installed with the program with its
// pictures beside it. The places it is looked for, in order: in docs/ beside
// the program (a build tree copies it there), in share/brennock/docs of the
// installation the program runs from, and in brennock/docs of the system's
// data folders.
QStringList UserGuideCandidates(const QString& programFolder);
// The first candidate that exists; empty when none does.
QString UserGuidePath();
// The guide's file as it is installed beside the program, for a message
// that says it was not found.
QString UserGuideFileName();

// The anchor of a heading as the README's own links name it: lower case,
// letters, digits, spaces and hyphens kept, spaces turned into hyphens
// ("The job database file" is #the-job-database-file).
QString HeadingAnchor(const QString& heading);

// The user guide window: the guide read from its Markdown in a text browser,
// its pictures beside it, with Back, Forward and Contents (the top, where the
// guide's table of contents stands), and a Find box: Enter finds the next
// place of its text, Shift+Enter the one before (from the end again after the
// last), and the box shows when the text is nowhere in the guide. A link
// within the guide goes to its heading; a link to a web page or to another
// file opens in the desktop's own program. The window opens within the
// screen.
class UserGuideWindow : public QWidget {
    Q_OBJECT
public:
    explicit UserGuideWindow(const QString& guidePath, QWidget* parent = nullptr);

    QTextBrowser* browser = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* forwardButton = nullptr;
    QPushButton* contentsButton = nullptr;
    QLineEdit* txtFind = nullptr;

    // Selects the next (or, backward, the previous) place of `text` in the
    // guide and brings it into sight; false when the guide holds it nowhere.
    bool find(const QString& text, bool backward = false);

    // Whether the guide could be read.
    bool loaded() const { return m_loaded; }
    // The anchors that in-page links can go to.
    QStringList anchors() const { return m_anchors; }

    // What a click on a link does.
    void followLink(const QUrl& link);
    // Back to where the guide was before the last link followed, and
    // forward again.
    void back();
    void forward();
    // Opens a link that leaves the guide; the desktop's program by default.
    std::function<void(const QUrl&)> openExternal;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks the find box when its text was not found.
    void showFound(bool found);
    void nameHeadings();
    void fitPictures();
    void moveTo(int position);
    void updateButtons();

    bool m_loaded = false;
    QStringList m_anchors;
    // Places in the guide (scroll positions) for Back and Forward. The
    // browser's own history would load the guide afresh on each step and
    // lose the headings' anchors.
    QList<int> m_backward;
    QList<int> m_forward;
};
