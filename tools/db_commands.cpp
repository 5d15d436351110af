#include "commands.h"

#include "error.h"
#include "job_database.h"
#include "number_text.h"
#include "output.h"
#include "stored_query.h"
#include "task.h"
#include "task_csv.h"

#include <QFileInfo>

namespace {

// A job read back through the stored queries, as the window reads it.
struct ExportedJob {
    int32_t id = 0;
    QString department, jobTitle, analyst, jobDescription, analysisDate, cli;
    std::vector<CTask> tasks;
};

bool refuseMissing(const QString& path)
{
    if (QFileInfo::exists(path))
        return false;
    WriteErr(QStringLiteral("%1: no such file").arg(path));
    return true;
}

CTask readTask(const RecordSet& rs)
{
    CTask t;
    t.setName(rs.asText(QStringLiteral("Taskname")));
    t.setLC(rs.asInt16(QStringLiteral("LC")));
    t.setMaxWgt(rs.asSingle(QStringLiteral("MaxWgt")));
    t.setAvgWgt(rs.asSingle(QStringLiteral("AvgWgt")));
    t.setHorizonOrigin(rs.asInt16(QStringLiteral("HorizOrigin")));
    t.setHorizonDest(rs.asInt16(QStringLiteral("HorizDest")));
    t.setVertOrigin(rs.asInt16(QStringLiteral("VertOrigin")));
    t.setVertDest(rs.asInt16(QStringLiteral("VertDest")));
    t.setAngleOrigin(rs.asInt16(QStringLiteral("AngleOrigin")));
    t.setAngleDest(rs.asInt16(QStringLiteral("AngleDest")));
    t.setFrequency(rs.asCurrency(QStringLiteral("Freq")));
    t.setDuration(rs.asSingle(QStringLiteral("Duration")));
    t.setCoupling(rs.asText(QStringLiteral("Coupling")));
    t.setDestControl(rs.asBoolean(QStringLiteral("DestControl")));
    return t;
}

// The fourteen fields in the order and the spelling of the CSV columns, so
// that an export can be fed back to `calc` and `job`.
QStringList taskTexts(const CTask& t)
{
    return {t.Name(),
            IntegerToText(t.LC()),
            SingleToText(t.MaxWgt()),
            SingleToText(t.AvgWgt()),
            IntegerToText(t.HorizonOrigin()),
            IntegerToText(t.HorizonDest()),
            IntegerToText(t.VertOrigin()),
            IntegerToText(t.VertDest()),
            IntegerToText(t.AngleOrigin()),
            IntegerToText(t.AngleDest()),
            CurrencyToText(t.Frequency()),
            SingleToText(t.Duration()),
            t.Coupling(),
            t.DestControl() ? QStringLiteral("true") : QStringLiteral("false")};
}

ExportedJob readJob(Connection& db, int32_t id, Currency cli)
{
    ExportedJob job;
    job.id = id;
    job.cli = CurrencyToText(cli);
    {
        QueryDef q = db.QueryDefs(QStringLiteral("qryGetOneJob"));
        q.setInt32(QStringLiteral("JID"), id);
        RecordSet rs = q.OpenRecordset();
        if (rs.Eof())
            throw BrennockError(ErrorNumber::Database, QStringLiteral("db export"),
                                QStringLiteral("qryGetOneJob gives no record for it"));
        // A header text that another program left Null reads as empty, as in
        // the window; the date, like every task field, must be there.
        auto text = [&rs](const char* field) {
            const QString name = QLatin1String(field);
            return rs.isNull(name) ? QString() : rs.asText(name);
        };
        job.department = text("Department");
        job.jobTitle = text("JobTitle");
        job.analyst = text("Analyst");
        job.jobDescription = text("JobDescription");
        job.analysisDate = OleDateToIso(rs.asDate(QStringLiteral("AnalysisDate")));
    }
    std::vector<int32_t> taskIds;
    {
        QueryDef q = db.QueryDefs(QStringLiteral("qryGetJobTask"));
        q.setInt32(QStringLiteral("JID"), id);
        for (RecordSet rs = q.OpenRecordset(); !rs.Eof(); rs.MoveNext())
            taskIds.push_back(rs.asInt32(QStringLiteral("TaskID")));
    }
    for (int32_t taskId : taskIds) {
        QueryDef q = db.QueryDefs(QStringLiteral("qryGetTasks"));
        q.setInt32(QStringLiteral("TaskID"), taskId);
        RecordSet rs = q.OpenRecordset();
        if (rs.Eof())
            throw BrennockError(ErrorNumber::Database, QStringLiteral("db export"),
                                QStringLiteral("its task %1 is not stored").arg(taskId));
        job.tasks.push_back(readTask(rs));
    }
    return job;
}

}  // namespace

int RunDbInit(const QString& path)
{
    if (QFileInfo::exists(path)) {
        WriteErr(QStringLiteral("%1: the file exists already; db init never overwrites a file").arg(path));
        return ExitStatus::BadInput;
    }
    try {
        CreateJobDatabase(path);
    } catch (const BrennockError& e) {
        WriteErr(QStringLiteral("%1: %2").arg(path, e.description()));
        return ExitStatus::BadInput;
    }
    WriteOut(QStringLiteral("%1: new job database created\n").arg(path).toUtf8());
    return ExitStatus::Ok;
}

int RunDbCheck(const QString& path)
{
    if (refuseMissing(path))
        return ExitStatus::BadInput;
    const QStringList problems = CheckJobDatabase(path);
    if (problems.isEmpty()) {
        WriteOut(QStringLiteral("%1: ok\n").arg(path).toUtf8());
        return ExitStatus::Ok;
    }
    QString out;
    for (const QString& p : problems)
        out += QStringLiteral("%1: %2\n").arg(path, p);
    WriteOut(out.toUtf8());
    return ExitStatus::ProblemsFound;
}

int RunDbExport(const QString& path, bool json)
{
    if (refuseMissing(path))
        return ExitStatus::BadInput;
    int status = ExitStatus::Ok;
    std::vector<ExportedJob> jobs;
    try {
        // Read-only: an export never changes the file, even by accident.
        std::shared_ptr<Connection> db = Connection::open(path, Connection::Mode::ReadOnly);
        std::vector<std::pair<int32_t, Currency>> ids;
        for (RecordSet rs = db->QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset(); !rs.Eof();
             rs.MoveNext())
            ids.emplace_back(rs.asInt32(QStringLiteral("ID")), rs.asCurrency(QStringLiteral("CLI")));
        // One damaged job does not keep the others from being exported.
        for (const auto& [id, cli] : ids) {
            try {
                jobs.push_back(readJob(*db, id, cli));
            } catch (const BrennockError& e) {
                WriteErr(QStringLiteral("%1: job %2 left out: %3").arg(path).arg(id).arg(e.description()));
                status = ExitStatus::BadInput;
            }
        }
    } catch (const BrennockError& e) {
        WriteErr(QStringLiteral("%1: %2").arg(path, e.description()));
        return ExitStatus::BadInput;
    }

    const QStringList& columns = TaskCsvColumns();
    if (json) {
        OrderedJson out = OrderedJson::array();
        for (const ExportedJob& job : jobs) {
            std::vector<QStringList> tasks;
            for (const CTask& t : job.tasks)
                tasks.push_back(taskTexts(t));
            OrderedJson j = OrderedJson::object();
            j.add(QStringLiteral("ID"), QString::number(job.id))
                .add(QStringLiteral("Department"), job.department)
                .add(QStringLiteral("JobTitle"), job.jobTitle)
                .add(QStringLiteral("Analyst"), job.analyst)
                .add(QStringLiteral("JobDescription"), job.jobDescription)
                .add(QStringLiteral("AnalysisDate"), job.analysisDate)
                .add(QStringLiteral("CLI"), job.cli)
                .add(QStringLiteral("Tasks"), JsonRows(columns, tasks));
            out.append(std::move(j));
        }
        WriteOut(out.toJson());
        return status;
    }

    QByteArray out;
    for (const ExportedJob& job : jobs) {
        if (!out.isEmpty())
            out += '\n';
        QString head = QStringLiteral("Job %1: %2\n").arg(job.id).arg(job.jobTitle);
        const std::pair<const char*, QString> lines[] = {
            {"Department", job.department},       {"Analyst", job.analyst},
            {"Job description", job.jobDescription}, {"Analysis date", job.analysisDate},
            {"CLI", job.cli},
        };
        for (const auto& [label, value] : lines) {
            QString v = value;
            v.replace(QLatin1Char('\n'), QStringLiteral("\n                   "));
            head += QStringLiteral("  %1 %2\n").arg(QLatin1String(label) + QLatin1Char(':'), -16).arg(v);
        }
        out += head.toUtf8();
        if (job.tasks.empty()) {
            out += "  (no tasks)\n";
            continue;
        }
        std::vector<bool> numeric(size_t(columns.size()), true);
        numeric[0] = false;
        numeric[12] = false;  // Coupling
        numeric[13] = false;  // DestControl
        TextTable table(columns, numeric);
        for (const CTask& t : job.tasks)
            table.addRow(taskTexts(t));
        for (const QByteArray& line : table.toText().split('\n')) {
            if (!line.isEmpty())
                out += "  " + line + '\n';
        }
    }
    if (jobs.empty())
        out = "(no jobs)\n";
    WriteOut(out);
    return status;
}
