#include "database.h"

#include "error.h"

std::unique_ptr<CDatabase> gDatabase;

CDatabase::CDatabase() = default;
CDatabase::~CDatabase() = default;

void CDatabase::setdbName(const QString& path)
{
    m_dbName = path;
    dbOpen();
}

void CDatabase::dbOpen()
{
    try {
        m_db = Connection::open(m_dbName);
    } catch (const BrennockError&) {
        // The one documented failure of opening, whatever the cause.
        throw BrennockError(ErrorNumber::DatabaseOpen, QStringLiteral("CDatabase::dbOpen"),
                            QStringLiteral("Error opening the database."));
    }
}

Connection& OpenJobDatabase(const char* source)
{
    if (!gDatabase || !gDatabase->db())
        throw BrennockError(ErrorNumber::Database, QString::fromLatin1(source),
                            QStringLiteral("No job database is open."));
    return *gDatabase->db();
}
