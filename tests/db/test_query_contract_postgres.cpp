#include "query_contract.h"

#include "job_database.h"
#include "pg_test_support.h"

#include <QCoreApplication>

namespace {

QString createServerDatabase()
{
    static int n = 0;
    const QString database = QStringLiteral("contract%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
    ServerAdmin().exec(QStringLiteral("CREATE DATABASE %1").arg(database));
    const QString uri = ServerUri(database);
    CreateJobDatabase(uri);
    return uri;
}

void dropServerDatabase(const QString& uri)
{
    ServerAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(uri.section(QLatin1Char('/'), -1)));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothEngines, QueryContract,
                         ::testing::Values(SqliteContractEngine(),
                                           ContractEngine{"PostgreSQL", &createServerDatabase,
                                                          &dropServerDatabase}),
                         [](const auto& info) { return std::string(info.param.name); });
