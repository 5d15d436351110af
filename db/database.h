#pragma once

#include "stored_query.h"

#include <QString>

#include <memory>

// The connection to the one job database of the program. Setting dbName
// opens the file and checks it through (PRAGMA quick_check); a file that is
// missing, is not a database, or is damaged or unreadable fails with ErrorNumber::DatabaseOpen, "CDatabase::dbOpen",
// "Error opening the database.", and db() keeps what it had (nothing at
// start-up). Destroying the object closes the database once the last record
// set opened from it is gone.
class CDatabase {
public:
    CDatabase();
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // The open database, shared with the caller; null until opened.
    std::shared_ptr<Connection> db() const { return m_db; }
    QString dbName() const { return m_dbName; }
    void setdbName(const QString& path);

    // What the user should be told once about the database just opened (see
    // JobDatabaseWarnings): empty for a file as the program made it.
    QStringList OpenWarnings() const { return m_openWarnings; }
    // Why the last opening failed, in words a user can follow; empty after a
    // successful one. The failure itself is the documented one.
    QString OpenFailure() const { return m_openFailure; }

private:
    void dbOpen();

    QString m_dbName;
    std::shared_ptr<Connection> m_db;
    QStringList m_openWarnings;
    QString m_openFailure;
};

extern std::unique_ptr<CDatabase> gDatabase;

// The open database of gDatabase; fails with a readable description naming
// `source` when no job database is open.
Connection& OpenJobDatabase(const char* source);
