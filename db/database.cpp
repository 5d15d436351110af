#include "database.h"

#include "error.h"
#include "job_database.h"
#include "server_name.h"
#include "sqlite_connection.h"

std::unique_ptr<CDatabase> gDatabase;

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
        // A damaged file is refused here, not halfway through a later save.
        // The check reads the whole file once (tens of milliseconds for ten
        // thousand jobs), which also fills the page cache for the All Jobs tree.
        if (auto* file = dynamic_cast<SqliteConnection*>(opened.get())) {
            const QStringList check = file->execTrusted(QStringLiteral("PRAGMA quick_check(1)"));
            if (check != QStringList{QStringLiteral("ok")})
                throw BrennockError(ErrorNumber::Database, QStringLiteral("CDatabase::dbOpen"),
                                    QStringLiteral("The job database file is damaged."));
        }
        m_openWarnings = JobDatabaseWarnings(*opened);
        m_db = std::move(opened);
    } catch (const BrennockError& e) {
        m_openFailure = e.description();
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
