/*
 * Builds the form for a team database's address and the prompt for its password. Between the form
 * and its caller goes a single URI: setUri splits one into the five fields, and uri puts the
 * fields together again. Accepting the form only closes it, so the caller reads uri afterwards and
 * does the connecting. The password takes a separate path, through askPassword, which sets up a
 * dialog with Configure, runs it and returns the text.
 */
#include "team_database_dialog.h"

#include "program_title.h"
#include "server_name.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The placeholder is only drawn while the box is empty and is no part of its text, so a field left
// alone still reads as empty in uri. The parent owns the box.
QLineEdit* field(QWidget* parent, const char* name, const QString& placeholder)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setPlaceholderText(placeholder);
    return box;
}

}  // namespace

TeamDatabaseDialog::TeamDatabaseDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgTeamDatabase"));
    setWindowTitle(QStringLiteral("Open Team Database"));

    lblIntro = new QLabel(
        QStringLiteral("The job database your team shares on a PostgreSQL server. Leave a "
                       "field empty for your usual setting; the password is asked for only "
                       "when the server wants one, and is never kept."),
        this);
    lblIntro->setObjectName(QStringLiteral("lblIntro"));
    lblIntro->setWordWrap(true);

    txtServer = field(this, "txtServer", QStringLiteral("localhost"));
    txtPort = field(this, "txtPort", QStringLiteral("5432"));
    // The range of TCP port numbers. The validator belongs to the field and goes with it.
    txtPort->setValidator(new QIntValidator(1, 65535, txtPort));
    txtDatabase = field(this, "txtDatabase", QStringLiteral("the same as the user"));
    txtUser = field(this, "txtUser", QStringLiteral("your login name"));
    txtOptions = field(this, "txtOptions", QStringLiteral("sslmode=verify-full&sslrootcert=..."));
    txtOptions->setToolTip(QStringLiteral(
        "Other settings of the connection, as libpq names them, joined by &: "
        "sslmode=verify-full&sslrootcert=/home/ann/team-ca.crt, or service=team for an entry "
        "of pg_service.conf. A password is never kept here."));

    // The layout has no parent until addLayout takes it in below. Each label with an & becomes the
    // buddy of its field, so the marked letters S, O, D, U and T have to stay different.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Server:"), txtServer);
    form->addRow(QStringLiteral("P&ort:"), txtPort);
    form->addRow(QStringLiteral("&Database:"), txtDatabase);
    form->addRow(QStringLiteral("&User:"), txtUser);
    form->addRow(QStringLiteral("Op&tions:"), txtOptions);

    buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblIntro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Measured in characters, so that the width follows the font.
    setMinimumWidth(fontMetrics().averageCharWidth() * 64);
}

// Blanks at either end are dropped, so a field that holds only blanks counts as empty.
QString TeamDatabaseDialog::uri() const
{
    return MakeServerUri(txtServer->text().trimmed(), txtPort->text().trimmed(),
                         txtDatabase->text().trimmed(), txtUser->text().trimmed(),
                         txtOptions->text().trimmed());
}

// Sets all five fields, the empty ones too, so nothing of an earlier address stays behind.
void TeamDatabaseDialog::setUri(const QString& uri)
{
    const ServerFields f = SplitServerUri(uri);
    txtServer->setText(f.host);
    txtPort->setText(f.port);
    txtDatabase->setText(f.database);
    txtUser->setText(f.user);
    txtOptions->setText(f.options);
    // Their beginning in sight, which says what they are.
    txtOptions->setCursorPosition(0);
}

void PasswordDialogSource::Configure(QInputDialog& dialog, const QString& server,
                                     const QString& user)
{
    dialog.setObjectName(QStringLiteral("dlgPassword"));
    dialog.setWindowTitle(ProgramTitle());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setTextValue(QString());
    // Server and user go in with one arg call: a server name that holds "%2" is not filled with
    // the user's name.
    dialog.setLabelText(user.isEmpty()
                            ? QStringLiteral("The database server %1 wants a password.").arg(server)
                            : QStringLiteral("The database server %1 wants the password of %2.")
                                  .arg(server, user));
    dialog.setOkButtonText(QStringLiteral("Connect"));
    // The server's name and the user come from what was typed: shown as text,
    // an "&" of the address too (a label with a buddy would take it for the
    // mark of an access key).
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // This comes after the settings above, which give the dialog its label and input box.
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(nullptr);
    }
}

// Cancel gives nullopt, which differs from an empty password confirmed with Connect.
std::optional<QString> PasswordDialogSource::askPassword(const QString& server, const QString& user)
{
    // The parent is held by a QPointer: if that widget is gone, the dialog opens without one.
    QInputDialog dialog(m_parent);
    Configure(dialog, server, user);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QString password = dialog.textValue();
    // The box is emptied before the dialog goes, so no copy stays in it.
    dialog.setTextValue(QString());
    return password;
}
