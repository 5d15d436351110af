#pragma once

// The stored-query layer's contract, as one table of cases that every engine
// must pass alike: each test program instantiates the suite with the engines
// it can reach.

#include "database.h"
#include "job_store.h"
#include "stored_query.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

struct ContractEngine {
    const char* name;
    // Makes a fresh, empty job database and gives the name it is opened by.
    QString (*create)();
    // Throws it away again.
    void (*drop)(const QString& name);
    // Takes a stored query out of the catalogue, as another program could.
    void (*removeQuery)(const QString& name, const QString& query);
    // Gives a stored query (without parameters) other SQL, as another
    // program could.
    void (*replaceQuery)(const QString& name, const QString& query, const QString& sql);
};

inline void PrintTo(const ContractEngine& e, std::ostream* os)
{
    *os << e.name;
}

class QueryContract : public ::testing::TestWithParam<ContractEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    QString name;
    std::shared_ptr<Connection> db;
};

// The job operations on a fresh job database of the engine, with a session
// open on it.
class JobsOnEngine : public ::testing::TestWithParam<ContractEngine> {
protected:
    void SetUp() override;
    void TearDown() override;
    JobStore store() const { return JobStore(database->db(), QStringLiteral("test")); }
    // Takes the queries of the All Jobs tree in one result out of the
    // catalogue (qryGetJobTree, and qryGetLatestJobTree of a database that
    // keeps revisions): RetrieveJobs then runs the queries one by one.
    void removeTreeQueries()
    {
        GetParam().removeQuery(name, QStringLiteral("qryGetJobTree"));
        GetParam().removeQuery(name, QStringLiteral("qryGetLatestJobTree"));
    }

    QString name;
    std::unique_ptr<CDatabase> database;
};

// The engines, for test programs that instantiate the suites.
ContractEngine SqliteContractEngine();
ContractEngine ServerContractEngine();  // in the server tests only
