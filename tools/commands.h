#pragma once

#include "message_sink.h"
#include "task_csv.h"

#include <QString>

#include <memory>

class Connection;

// Exit statuses of brennock-cli.
namespace ExitStatus {
constexpr int Ok = 0;
constexpr int ProblemsFound = 1;  // db check: the file is not a sound job database
constexpr int BadInput = 2;       // usage, unreadable input, a refused task, a failed calculation
constexpr int TableUnreadable = 3;  // results written, but the frequency table could not be read
}  // namespace ExitStatus

int RunCalc(const QString& path, bool json, const TaskCsvOptions& options = {});
int RunJob(const QString& path, bool json, const TaskCsvOptions& options = {});
int RunDbInit(const QString& path);
int RunDbCheck(const QString& path);
int RunDbUpgrade(const QString& path);
int RunDbExport(const QString& path, bool json);
// One row per stored task, the job's columns first, in the CSV that calc,
// job and db import read.
int RunDbExportCsv(const QString& path);
// Every job with its tasks as an .xlsx workbook (jobs_workbook.h).
int RunDbExportXlsx(const QString& path, const QString& workbook);
// The job database an export reads, opened read-only so that an export never
// changes it; nothing, after saying why on standard error, when the file does
// not exist or the database does not open.
std::shared_ptr<Connection> OpenForExport(const QString& path);
// Says on standard error, for a job database of a layout newer than this
// version knows, that what its later layouts add is not in the `what` ("the
// export", "the copy") that this version makes of it.
void NoteNewerLayout(const Connection& db, const QString& name, const QString& what);
// The header a CSV without job columns gives its one job.
struct ImportedJobHeader {
    QString jobTitle;
    QString department;
    QString analyst;
    QString jobDescription;
    QString analysisDate;  // as given (2026-12-15); empty for none
    bool titleGiven = false;  // else the title is the CSV file's name
    bool given = false;       // some option was given
};
int RunDbImport(const QString& path, const QString& csv, const ImportedJobHeader& header,
                const TaskCsvOptions& options);
int RunDbBackup(const QString& path, const QString& copy);
int RunDbCopy(const QString& source, const QString& target);

// The calculation and the job tell the user things through the message sink;
// here each message goes to standard error, prefixed with the file and line of
// the task it concerns. A repeat of the same message for the same task (the
// frequency table is read up to four times per task) is written once.
class CliMessageSink : public MessageSink {
public:
    void setContext(const QString& context)
    {
        m_context = context;
        m_last.clear();
    }
    int count() const { return m_count; }
    MsgAnswer showMessage(const QString& prompt, MsgButtons buttons, MsgIcon icon,
                          const QString& title) override;

private:
    QString m_context;
    QString m_last;
    int m_count = 0;
};
