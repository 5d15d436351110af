#pragma once

#include "password_source.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

class QDialogButtonBox;
class QInputDialog;
class QLabel;
class QLineEdit;

// File › "Open Team Database...": where the team's job database is, on a
// PostgreSQL server. An empty field is left to libpq, which takes it from its
// environment variables (PGHOST, PGPORT, PGDATABASE, PGUSER) or its defaults;
// ~/.pgpass, PGSSLMODE and pg_service.conf apply as they always do. Options
// holds libpq's other settings of the URI (sslmode=verify-full&sslrootcert=
// ...), kept as they were when the dialog is filled from a remembered URI.
// There is no password field, and a password among the options is left
// out: a password is asked for only when the server wants one.
class TeamDatabaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit TeamDatabaseDialog(QWidget* parent = nullptr);

    QLabel* lblIntro = nullptr;
    QLineEdit* txtServer = nullptr;
    QLineEdit* txtPort = nullptr;
    QLineEdit* txtDatabase = nullptr;
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtOptions = nullptr;
    QDialogButtonBox* buttons = nullptr;

    // The URI that the fields name; it never holds a password.
    QString uri() const;
    // Fills the fields from a URI (one remembered earlier, say).
    void setUri(const QString& uri);
};

// Asks for a password in a small dialog; the text typed goes to the caller
// and nowhere else.
class PasswordDialogSource : public PasswordSource {
public:
    explicit PasswordDialogSource(QWidget* parent = nullptr) : m_parent(parent) {}
    std::optional<QString> askPassword(const QString& server, const QString& user) override;

    // Sets a dialog up as askPassword shows it, so that tests can look at it
    // without running it.
    static void Configure(QInputDialog& dialog, const QString& server, const QString& user);

private:
    QPointer<QWidget> m_parent;
};
