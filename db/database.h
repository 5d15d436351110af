#pragma once

#include "stored_query.h"

#include <QString>

#include <memory>

// A session on one job database: the window holds one for the database it
// works on, and each brennock-cli command opens its own; the job store
// (job_store.h) works on it. Setting dbName opens the file and checks it
// through (PRAGMA quick_check), or connects to the server that a
// postgresql:// URI names; a database that is missing, is not a job
// database, is damaged or unreadable, or a server that cannot be reached or
// refuses the login fails with ErrorNumber::DatabaseOpen, "CDatabase::dbOpen",
// "Error opening the database.", OpenFailure() says why, and db() keeps what
// it had (nothing in a new session). Destroying the object
// closes the database once the last record set opened from it is gone.
class CDatabase {
public:
    CDatabase();
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // The open database, shared with the caller; null until opened.
    std::shared_ptr<Connection> db() const { return m_db; }
    // The file's path, or the server's URI without any password.
    QString dbName() const { return m_dbName; }
    void setdbName(const QString& path);
    // Asked for a password when a server wants one; nothing by default (the
    // server's password then comes from libpq: ~/.pgpass, PGPASSWORD).
    void setPasswordSource(PasswordSource* passwords) { m_passwords = passwords; }

    // What the user should be told once about the database just opened (see
    // JobDatabaseWarnings): empty for a file as the program made it.
    QStringList OpenWarnings() const { return m_openWarnings; }
    // Why the last opening failed, in words a user can follow; empty after a
    // successful one. The failure itself is the documented one.
    QString OpenFailure() const { return m_openFailure; }

private:
    void dbOpen(const QString& name);

    QString m_dbName;
    PasswordSource* m_passwords = nullptr;
    std::shared_ptr<Connection> m_db;
    QStringList m_openWarnings;
    QString m_openFailure;
};
