/*
 * Runs the shared query contract and job suites with the SQLite engine as their only parameter.
 */
#include "query_contract.h"

INSTANTIATE_TEST_SUITE_P(File, QueryContract, ::testing::Values(SqliteContractEngine()),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(File, JobsOnEngine, ::testing::Values(SqliteContractEngine()),
                         [](const auto& info) { return std::string(info.param.name); });
