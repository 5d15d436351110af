// The one place that lists the engines: a new engine is its folder plus one
// line here.

#include "engine_metadata.h"
#include "job_database_name.h"
#include "pg_engine.h"
#include "sqlite_engine.h"

const std::vector<const EngineMetadata*>& RegisteredEngines()
{
    static const std::vector<const EngineMetadata*> engines = {
        &PostgresEngine(),
        &SqliteEngine(),  // last: it claims every other name
    };
    return engines;
}

const EngineMetadata& EngineFor(const QString& name)
{
    for (const EngineMetadata* engine : RegisteredEngines())
        if (engine->claims(name))
            return *engine;
    return *RegisteredEngines().back();
}

bool IsJobDatabaseFile(const QString& name)
{
    return EngineFor(name).isFile();
}

QString JobDatabaseDisplayName(const QString& name)
{
    return EngineFor(name).displayName(name);
}

QString JobDatabaseShortName(const QString& name)
{
    return EngineFor(name).shortName(name);
}
