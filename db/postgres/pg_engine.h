#pragma once

#include "engine_metadata.h"

// The team's job database on a PostgreSQL server, named by a
// postgresql:// URI (server_name.h).
const EngineMetadata& PostgresEngine();
