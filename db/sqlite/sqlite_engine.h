#pragma once

#include "engine_metadata.h"

// The job database as a file (SQLite): every name that no other engine
// claims is a file's path.
const EngineMetadata& SqliteEngine();

// The stored queries a job database file of `layout` holds: the ten the job
// operations run; qryGetJobTree, the All Jobs tree in one result;
// qryDeleteJob, one job removed; qryGetJobPeople, each job's department and
// analyst.
const std::vector<StoredQueryDefinition>& JobDatabaseCatalogue(int layout = NewestLayout);
