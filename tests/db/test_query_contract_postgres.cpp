/*
 * Runs the shared query contract and job suites against both SQLite and PostgreSQL. Each server
 * database gets a fresh name, and its URI is the handle the other helpers work from: they take the
 * text after the last slash as the database name. ServerContractEngine hands these helpers to the
 * suites as function pointers.
 */
#include "query_contract.h"

#include "job_database.h"
#include "pg_test_support.h"

#include <QCoreApplication>

namespace {

QString createServerDatabase()
{
    static int n = 0;
    // The counter separates databases within one run and the process ID separates runs: process
    // 812 gets contract812_1, then contract812_2.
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

void removeServerQuery(const QString& uri, const QString& query)
{
    ServerAdmin(uri.section(QLatin1Char('/'), -1))
        .exec(QStringLiteral("DELETE FROM brennock.\"StoredQueries\" WHERE \"Name\" = '%1'").arg(query));
}

void replaceServerQuery(const QString& uri, const QString& query, const QString& sql)
{
    QString literal = sql;
    // Doubled quotes keep the query inside its SQL literal.
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    ServerAdmin(uri.section(QLatin1Char('/'), -1))
        .exec(QStringLiteral("UPDATE brennock.\"StoredQueries\" SET \"Sql\" = '%1', \"Parameters\" = '{}' "
                             "WHERE \"Name\" = '%2'")
                  .arg(literal, query));
}

}  // namespace

ContractEngine ServerContractEngine()
{
    return {"PostgreSQL", &createServerDatabase, &dropServerDatabase, &removeServerQuery,
            &replaceServerQuery};
}

INSTANTIATE_TEST_SUITE_P(BothEngines, QueryContract,
                         ::testing::Values(SqliteContractEngine(), ServerContractEngine()),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(BothEngines, JobsOnEngine, ::testing::Values(SqliteContractEngine(), ServerContractEngine()),
                         [](const auto& info) { return std::string(info.param.name); });
