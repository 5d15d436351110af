#pragma once

// A test's own session on a job database, and the jobs in it: what the
// window holds and what each brennock-cli command opens, for the tests that
// put jobs in place or read them back without going through either.

#include "database.h"
#include "job_store.h"

#include <QString>

#include <memory>

// A session on the job database `name` (a file or a server's URI).
inline std::unique_ptr<CDatabase> OpenSession(const QString& name)
{
    auto session = std::make_unique<CDatabase>();
    session->setdbName(name);
    return session;
}

// The jobs of a session's database (none: "No job database is open.").
inline JobStore StoreOf(const std::unique_ptr<CDatabase>& session)
{
    return JobStore(session ? session->db() : nullptr, QStringLiteral("test"));
}
