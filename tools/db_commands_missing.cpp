// Stands in for the database commands in a build without the job database library.
#include "commands.h"
#include "output.h"

namespace {
// Stands in for the db commands with functions that ignore their arguments, report one fixed
// message through WriteErr and return BadInput, so a db command still links and ends with exit
// status 2.
int unavailable()
{
    WriteErr(QStringLiteral("brennock-cli: this build has no job database support"));
    return ExitStatus::BadInput;
}
}  // namespace

int RunDbInit(const QString&) { return unavailable(); }
int RunDbCheck(const QString&) { return unavailable(); }
int RunDbExport(const QString&, bool) { return unavailable(); }
int RunDbBackup(const QString&, const QString&) { return unavailable(); }
int RunDbCopy(const QString&, const QString&) { return unavailable(); }
int RunDbUpgrade(const QString&) { return unavailable(); }
int RunDbExportCsv(const QString&) { return unavailable(); }
int RunDbExportXlsx(const QString&, const QString&) { return unavailable(); }
// Takes the same four parameters as the call in main.cpp; a different list would define another
// overload and leave that call unresolved.
int RunDbImport(const QString&, const QString&, const ImportedJobHeader&, const TaskCsvOptions&)
{
    return unavailable();
}
