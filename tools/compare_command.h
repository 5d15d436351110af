#pragma once

#include "job_comparison.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// brennock-cli compare DB --job A --job B [--json]: job A before, job B
// after. Both are read whole from the job database on a read-only connection
// of the command's own; their CLIs are calculated afresh from their tasks.

int RunCompare(const QString& path, const QStringList& jobIds, bool json);

// Two stored jobs of the job database `path` read and compared, job
// `before` with job `after`. nullopt, after saying why on standard error,
// when the database does not open or a job is not there or cannot be read.
// A stored CLI that is not what its job's tasks give is pointed out there
// too, as is a CLI that cannot be calculated.
struct StoredComparison {
    JobComparison comparison;
    QString before;  // job 3 "Goods in"
    QString after;
    // The frequency table could not be read for one of them.
    bool tableFailed = false;
};
std::optional<StoredComparison> CompareStoredJobs(const QString& path, int32_t before, int32_t after);

// A job ID as typed; nullopt (after saying why) for anything else.
std::optional<int32_t> JobIdArgument(const QString& option, const QString& text);
