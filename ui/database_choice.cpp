#include "database_choice.h"

#include "database.h"
#include "error.h"
#include "job_database.h"
#include "message_sink.h"
#include "program_settings.h"
#include "program_title.h"

#include <QFileInfo>

namespace {

// Told once, right after the file is opened: a file made by a newer version,
// stored queries that are not the program's own, triggers and views.
void ShowOpenWarnings(const QStringList& warnings)
{
    if (warnings.isEmpty())
        return;
    MsgBox(QStringLiteral("This job database is not quite as Brennock II makes it.\n\n")
               + warnings.join(QStringLiteral("\n\n")),
           MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
}

}  // namespace

std::unique_ptr<CDatabase> OpenJobDatabaseFile(const QString& path, ProgramSettings* settings,
                                               PasswordSource* passwords)
{
    auto next = std::make_unique<CDatabase>();
    next->setPasswordSource(passwords);
    try {
        next->setdbName(path);
    } catch (const BrennockError& e) {
        // The documented failure says nothing of its cause; the cause (a
        // damaged file, a server that cannot be reached, a wrong password)
        // is what the user can act on.
        if (next->OpenFailure().isEmpty())
            throw;
        throw BrennockError(e.number(), e.source(),
                            e.description() + QStringLiteral("\n\n") + next->OpenFailure());
    }
    if (settings)
        settings->addRecentDatabase(path);
    ShowOpenWarnings(next->OpenWarnings());
    return next;
}

QString WithJobDatabaseExtension(const QString& path)
{
    const QString extension = QLatin1Char('.') + QString::fromLatin1(JobDatabaseExtension);
    if (path.isEmpty() || path.endsWith(extension, Qt::CaseInsensitive))
        return path;
    return path + extension;
}
