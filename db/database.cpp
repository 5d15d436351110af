#include "database.h"

#include "error.h"
#include "job_database.h"
#include "engine_metadata.h"
#include "job_database_name.h"

CDatabase::CDatabase() = default;
CDatabase::~CDatabase() = default;

void CDatabase::setdbName(const QString& path)
{
    // A password written into a server's URI goes to the connection only.
    m_dbName = JobDatabaseDisplayName(path);
    dbOpen(path);
}

void CDatabase::dbOpen(const QString& name)
{
    m_openFailure.clear();
    try {
        std::shared_ptr<Connection> opened =
            Connection::open(name, Connection::Mode::ReadWrite, m_passwords);
        // A damaged database is refused here, not halfway through a later save.
        opened->engine().checkOnOpen(*opened);
        m_openWarnings = JobDatabaseWarnings(*opened);
        m_db = std::move(opened);
    } catch (const BrennockError& e) {
        m_openFailure = e.description();
        // The one documented failure of opening, whatever the cause.
        throw BrennockError(ErrorNumber::DatabaseOpen, QStringLiteral("CDatabase::dbOpen"),
                            QStringLiteral("Error opening the database."));
    }
}
