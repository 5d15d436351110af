/*
 * Finds the user guide on disk and shows it in a window with links, a history and a search.
 * UserGuidePath picks the first candidate that exists; the window reads that file, then names its
 * headings and shrinks its wide pictures, both of which work on the finished document and must
 * follow any new reading of it. The names gathered there decide which in-page links followLink
 * accepts. The history is two stacks of scroll positions, shared by followLink, moveTo, back and
 * forward, each of which ends by updating the buttons.
 */
#include "user_guide.h"

#include "screen_fit.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Relative on purpose of the search: the same path is tried below each folder in
// UserGuideCandidates.
const QString GuideFile = QStringLiteral("docs/user-guide.md");

// Pictures wider than this are shown smaller, so that a screenshot fits the
// window without scrolling sideways.
constexpr int MaxPictureWidth = 760;

}  // namespace

namespace {

// The guide's text browser. The guide is a file like any other: what it holds
// is shown, and acts no further. It reaches no file but the pictures in its
// own folder (a picture named /dev/zero would never finish loading), and its
// Markdown is read without HTML (the tags are shown as they are written).
class GuideBrowser : public QTextBrowser {
public:
    // The folder must be canonical, as loadResource compares it with canonical paths. If it is
    // empty, no picture is loaded.
    GuideBrowser(const QString& folder, QWidget* parent) : QTextBrowser(parent), m_folder(folder) {}

    // The guide's own text goes to the base class, which setSource needs. Anything else is treated
    // as a picture: its name is resolved against the guide's address, checked, and its bytes
    // returned undecoded.
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::MarkdownResource || type == QTextDocument::HtmlResource)
            return QTextBrowser::loadResource(type, name);
        // Refused with an empty picture: given nothing at all, the document
        // would read the file itself.
        const QVariant none = QVariant::fromValue(QImage());
        const QUrl url = source().resolved(name);
        if (!url.isLocalFile() || m_folder.isEmpty())
            return none;
        const QFileInfo file(url.toLocalFile());
        const QString path = file.canonicalFilePath();
        // Both paths are canonical, so links and ".." are already resolved. The added slash keeps
        // out folders that merely begin alike: with /x/docs as the folder, /x/docs-old/a.png does
        // not match /x/docs/. isFile turns down folders and devices.
        if (!file.isFile() || file.size() > MaxPictureBytes || path.isEmpty()
            || !path.startsWith(m_folder + QLatin1Char('/')))
            return none;
        QFile picture(path);
        if (!picture.open(QIODevice::ReadOnly))
            return none;
        // The limit is given again here, so a file that has grown since its size was looked at is
        // still read only up to it.
        return picture.read(MaxPictureBytes);
    }

private:
    // 16 MiB, or 16777216 bytes; a picture of just this size is still read.
    static constexpr qint64 MaxPictureBytes = 16 * 1024 * 1024;
    QString m_folder;  // canonical
};

}  // namespace

// The order is the order of preference: beside the program, then the shared folder two levels up,
// then the system's data folders. For a program in /usr/lib/brennock the second is
// /usr/share/brennock/docs/user-guide.md.
QStringList UserGuideCandidates(const QString& programFolder)
{
    QStringList candidates;
    // An empty name would make QDir stand for the current folder, so it adds nothing.
    if (!programFolder.isEmpty()) {
        const QDir folder(programFolder);
        candidates << folder.filePath(GuideFile);
        candidates << QDir::cleanPath(folder.filePath(QStringLiteral("../../share/brennock/") + GuideFile));
    }
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        candidates << QDir(data).filePath(QStringLiteral("brennock/") + GuideFile);
    // Keeps the first of equal paths, so the order of preference stays.
    candidates.removeDuplicates();
    return candidates;
}

QString UserGuideFileName()
{
    return GuideFile;
}

// Looks at the disk on each call and gives an empty string when no candidate is a file.
QString UserGuidePath()
{
    for (const QString& candidate : UserGuideCandidates(QCoreApplication::applicationDirPath())) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QString HeadingAnchor(const QString& heading)
{
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor += c;
        else if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
    }
    return anchor;
}

UserGuideWindow::UserGuideWindow(const QString& guidePath, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("userGuideWindow"));
    setWindowTitle(QStringLiteral("Brennock II User Guide"));
    openExternal = [](const QUrl& link) { QDesktopServices::openUrl(link); };

    // canonicalPath is empty for a guide that does not exist, and the browser then loads no
    // pictures.
    browser = new GuideBrowser(QFileInfo(guidePath).canonicalPath(), this);
    browser->setObjectName(QStringLiteral("txtGuide"));
    // Links are followed here: in-page ones move within the guide, others go
    // to the desktop instead of replacing the guide.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    connect(browser, &QTextBrowser::anchorClicked, this, &UserGuideWindow::followLink);

    backButton = new QPushButton(QStringLiteral("&Back"), this);
    backButton->setObjectName(QStringLiteral("cmdGuideBack"));
    forwardButton = new QPushButton(QStringLiteral("&Forward"), this);
    forwardButton->setObjectName(QStringLiteral("cmdGuideForward"));
    contentsButton = new QPushButton(QStringLiteral("&Contents"), this);
    contentsButton->setObjectName(QStringLiteral("cmdGuideContents"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdGuideClose"));
    for (QPushButton* button : {backButton, forwardButton, contentsButton, close})
        button->setAutoDefault(false);
    backButton->setEnabled(false);
    forwardButton->setEnabled(false);
    connect(backButton, &QPushButton::clicked, this, &UserGuideWindow::back);
    connect(forwardButton, &QPushButton::clicked, this, &UserGuideWindow::forward);
    connect(contentsButton, &QPushButton::clicked, this, [this] { moveTo(0); });
    // A plain QWidget does not close on Escape by itself, as a QDialog does.
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtGuideFind"));
    txtFind->setPlaceholderText(QStringLiteral("Find in the guide"));
    txtFind->setAccessibleName(QStringLiteral("Find in the guide"));
    txtFind->setToolTip(QStringLiteral("Enter finds the next place, Shift+Enter the one before (Ctrl+F comes here)."));
    txtFind->setClearButtonEnabled(true);
    txtFind->setMinimumWidth(fontMetrics().averageCharWidth() * 24);
    // The filter sees the key with its modifiers, which the returnPressed signal does not tell;
    // Shift+Enter needs them.
    txtFind->installEventFilter(this);
    // A new search text takes away the colour of a failed search at once; the search itself waits
    // for Enter.
    connect(txtFind, &QLineEdit::textEdited, this, [this] { showFound(true); });
    auto* findKey = new QAction(this);
    findKey->setShortcut(QKeySequence::Find);
    connect(findKey, &QAction::triggered, this, [this] {
        txtFind->setFocus();
        txtFind->selectAll();
    });
    addAction(findKey);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(backButton);
    buttons->addWidget(forwardButton);
    buttons->addWidget(contentsButton);
    buttons->addSpacing(12);
    buttons->addWidget(txtFind, 1);
    buttons->addStretch(0);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser, 1);

    const QFileInfo guide(guidePath);
    if (guide.isFile()) {
        // Gives the browser its source address, against which loadResource and followLink resolve
        // names, before the text is set a second time.
        browser->setSource(QUrl::fromLocalFile(guide.absoluteFilePath()), QTextDocument::MarkdownResource);
        // Read again without HTML: a tag in the guide is text, never markup.
        QFile text(guide.absoluteFilePath());
        if (text.open(QIODevice::ReadOnly))
            browser->document()->setMarkdown(
                QString::fromUtf8(text.readAll()),
                QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                | QTextDocument::MarkdownNoHTML));
        // A guide without any content counts as not loaded and gets the message below.
        m_loaded = !browser->document()->isEmpty();
    }
    if (m_loaded) {
        nameHeadings();
        fitPictures();
    } else {
        browser->setPlainText(QStringLiteral("The user guide could not be read from %1.")
                                  .arg(QDir::toNativeSeparators(guidePath)));
    }
    // Never larger than the screen it opens on (at a scale of 1.5 its usual
    // size would be); the guide scrolls.
    FitOnScreen(*this, QSize(900, 720));
}

// Searches from the cursor on, without regard to case, and once more from the other end if nothing
// is found. An empty text counts as found and moves nothing. The second search covers the whole
// guide, so a sole match is found again; if it fails too, the cursor stays at the end it was put
// to.
bool UserGuideWindow::find(const QString& text, bool backward)
{
    if (text.isEmpty())
        return true;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (browser->find(text, flags))
        return true;
    // Past the end (or the start): round again from the other end.
    QTextCursor from = browser->textCursor();
    from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    browser->setTextCursor(from);
    return browser->find(text, flags);
}

void UserGuideWindow::showFound(bool found)
{
    QPalette colours = txtFind->palette();
    if (found) {
        // A palette with nothing set lets the field take its colours from its surroundings again.
        colours = QPalette();
        txtFind->setToolTip(QStringLiteral("Enter finds the next place, Shift+Enter the one before (Ctrl+F comes here)."));
    } else {
        // Picks pale red on a light field and dark red on a dark one. A second failure picks the
        // same again: the pale red has a lightness of 229 and the dark one 69, on either side of
        // 127.
        const bool light = colours.color(QPalette::Base).lightness() > 127;
        colours.setColor(QPalette::Base, light ? QColor(0xf6, 0xd5, 0xd5) : QColor(0x6a, 0x20, 0x20));
        // Escaped because the tip is HTML: a typed "<b>" is shown as typed.
        txtFind->setToolTip(QStringLiteral("<p>\"%1\" is nowhere in the guide.</p>").arg(txtFind->text().toHtmlEscaped()));
    }
    txtFind->setPalette(colours);
}

// Enter in the search field is used up here; all other events go on as usual.
bool UserGuideWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtFind && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            showFound(find(txtFind->text(), key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Markdown headings carry no anchor of their own: give each the name the
// guide's links use for it.
void UserGuideWindow::nameHeadings()
{
    QTextDocument* document = browser->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A heading without text has no characters that could carry an anchor.
        if (block.blockFormat().headingLevel() == 0 || block.text().trimmed().isEmpty())
            continue;
        const QString anchor = HeadingAnchor(block.text());
        QTextCursor cursor(block);
        // The anchor is a character format, so the heading's whole text is selected. Merging it
        // leaves the other formats of the text as they are.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorNames({anchor});
        cursor.mergeCharFormat(format);
        m_anchors << anchor;
    }
}

void UserGuideWindow::fitPictures()
{
    // Each picture once, by its name: a smoothly scaled copy takes the place
    // of the file's picture in the document's resources.
    QTextDocument* document = browser->document();
    QStringList done;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            if (done.contains(name))
                continue;
            done << name;
            const QVariant picture = document->resource(QTextDocument::ImageResource, QUrl(name));
            // The resource may come as an image, a pixmap or the raw bytes that loadResource
            // returns, so each form is tried in turn.
            QImage image = picture.value<QImage>();
            if (image.isNull())
                image = picture.value<QPixmap>().toImage();
            if (image.isNull() && picture.typeId() == QMetaType::QByteArray)
                image = QImage::fromData(picture.toByteArray());
            // A picture of 760 pixels stays as it is; one of 1520 by 900 becomes 760 by 450.
            if (image.isNull() || image.width() <= MaxPictureWidth)
                continue;
            // Looked up by the address the name resolves to, as the document
            // itself looks pictures up.
            document->addResource(QTextDocument::ImageResource, document->baseUrl().resolved(QUrl(name)),
                                  image.scaledToWidth(MaxPictureWidth, Qt::SmoothTransformation));
        }
    }
}

// A link such as "#saving" resolves to the guide's own address with a fragment, and so counts as
// in-page. An in-page link to an unknown name does nothing and leaves the history alone. Other
// links are handed to openExternal in their resolved form.
void UserGuideWindow::followLink(const QUrl& link)
{
    const QUrl here = browser->source();
    const QUrl target = here.resolved(link);
    const auto withoutFragment = [](const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); };
    if (target.isLocalFile() && withoutFragment(target) == withoutFragment(here)) {
        // Decoded fully, since letters beyond ASCII may be percent-encoded in a link but stand
        // plain in the heading names.
        const QString anchor = target.fragment(QUrl::FullyDecoded);
        if (!m_anchors.contains(anchor))
            return;
        m_backward << browser->verticalScrollBar()->value();
        m_forward.clear();
        browser->scrollToAnchor(anchor);
        updateButtons();
        return;
    }
    if (openExternal)
        openExternal(target);
}

// A move to the position already shown adds no step to the history. A real move drops the forward
// steps, as following a link does.
void UserGuideWindow::moveTo(int position)
{
    if (position != browser->verticalScrollBar()->value()) {
        m_backward << browser->verticalScrollBar()->value();
        m_forward.clear();
    }
    browser->verticalScrollBar()->setValue(position);
    updateButtons();
}

// Trades the present position for the last one kept. After a jump from 0 to 300, back puts 300 on
// the forward stack and scrolls to 0; forward does the reverse.
void UserGuideWindow::back()
{
    if (m_backward.isEmpty())
        return;
    m_forward << browser->verticalScrollBar()->value();
    browser->verticalScrollBar()->setValue(m_backward.takeLast());
    updateButtons();
}

void UserGuideWindow::forward()
{
    if (m_forward.isEmpty())
        return;
    m_backward << browser->verticalScrollBar()->value();
    browser->verticalScrollBar()->setValue(m_forward.takeLast());
    updateButtons();
}

// Has to run after each change of the two stacks, or a button would not match its history.
void UserGuideWindow::updateButtons()
{
    backButton->setEnabled(!m_backward.isEmpty());
    forwardButton->setEnabled(!m_forward.isEmpty());
}
