#include "database_choice.h"

#include "database.h"
#include "job_database.h"
#include "program_settings.h"

#include <QFileInfo>

void OpenJobDatabaseFile(const QString& path, ProgramSettings* settings)
{
    auto next = std::make_unique<CDatabase>();
    next->setdbName(path);
    gDatabase = std::move(next);
    if (settings)
        settings->addRecentDatabase(path);
}

QString WithJobDatabaseExtension(const QString& path)
{
    const QString extension = QLatin1Char('.') + QString::fromLatin1(JobDatabaseExtension);
    if (path.isEmpty() || path.endsWith(extension, Qt::CaseInsensitive))
        return path;
    return path + extension;
}
