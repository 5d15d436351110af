/*
 * Fills the About dialog once, in its constructor, from three small functions that give the
 * version of the program, of Qt and of SQLite as text. The program text goes into a rich text
 * label and the library versions into a plain one below it, both selectable so that a user can
 * copy them. Nothing is updated after construction.
 */
#include "about_box.h"

#include "brennock_version.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <sqlite3.h>

QString ProgramVersion()
{
    // QStringLiteral works at compile time, so BRENNOCK_VERSION has to be defined as a quoted
    // string literal.
    return QStringLiteral(BRENNOCK_VERSION);
}

QString QtVersionInUse()
{
    // qVersion() asks the loaded library; the macro QT_VERSION_STR would give the version compiled
    // against.
    return QString::fromLatin1(qVersion());
}

QString SqliteVersionInUse()
{
    return QString::fromLatin1(sqlite3_libversion());
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About Brennock II"));

    auto* icon = new QLabel(this);
    const QIcon appIcon = QApplication::windowIcon();
    // Without a window icon the label stays empty and the text is laid out as usual.
    if (!appIcon.isNull())
        icon->setPixmap(appIcon.pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lblAbout = new QLabel(this);
    lblAbout->setObjectName(QStringLiteral("lblAbout"));
    lblAbout->setWordWrap(true);
    lblAbout->setTextFormat(Qt::RichText);
    lblAbout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label reads its text as HTML, so the version is escaped before it replaces %1.
    lblAbout->setText(
        QStringLiteral(
            "<h2>Brennock II</h2>"
            "<p>Version %1</p>"
            "<p>Lifting analysis of jobs made of several lifting tasks by the Revised NIOSH "
            "Lifting Equation: for each task its multipliers, recommended weight limits "
            "(FIRWL, STRWL) and lifting indices (FILI, STLI), and for the job its Composite "
            "Lifting Index (CLI). Jobs and their tasks are kept in job database files.</p>"
            "<p>The equation, the composite lifting index and the frequency multiplier table "
            "are those of:<br>"
            "Waters, T. R., Putz-Anderson, V., Garg, A.: <i>Applications Manual for the Revised "
            "NIOSH Lifting Equation</i>. National Institute for Occupational Safety and Health "
            "(NIOSH), 1994. DHHS (NIOSH) Publication No. 94-110.</p>"
            "<p>A lifting index is a screening measure of the physical stress of a lift, not a "
            "diagnosis.</p>")
            .arg(ProgramVersion().toHtmlEscaped()));

    lblVersions = new QLabel(this);
    lblVersions->setObjectName(QStringLiteral("lblVersions"));
    lblVersions->setTextFormat(Qt::PlainText);
    lblVersions->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblVersions->setText(QStringLiteral("Qt %1, SQLite %2").arg(QtVersionInUse(), SqliteVersionInUse()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role in a button box, so its click arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* text = new QVBoxLayout;
    text->addWidget(lblAbout);
    text->addWidget(lblVersions);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setMinimumWidth(480);
    resize(520, sizeHint().height());
}
