/*
 * Turns a stored job and its task records into the program's own objects, and words the messages
 * about records that cannot be read or exported. Task fields are handled through the table of
 * field descriptions, so reading and the layout check follow the same list of fields.
 */
#include "stored_jobs.h"

#include "job.h"
#include "message_sink.h"
#include "stored_query.h"
#include "task_fields.h"
#include "task_record.h"

JobContents ContentsOf(const StoredJob& stored)
{
    JobContents c;
    c.department = stored.department;
    c.jobTitle = stored.jobTitle;
    c.analyst = stored.analyst;
    c.jobDescription = stored.jobDescription;
    c.analysisDate = stored.analysisDate;
    c.tasks = stored.tasks;
    return c;
}

void SetJobHeader(CJob& job, const StoredJob& stored)
{
    job.setDepartment(stored.department);
    job.setJobTitle(stored.jobTitle);
    job.setAnalyst(stored.analyst);
    job.setJobDescription(stored.jobDescription);
    // A job stored without a date gets the NoDate value, so that a date already in `job` does not
    // survive from before.
    job.setAnalysisDate(stored.analysisDate ? *stored.analysisDate : CJob::NoDate());
    job.setFindings(stored.findings);
}

QString JobRecordName(int32_t id, const QString& title)
{
    QString name = QStringLiteral("job %1").arg(id);
    if (!title.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(title);
    return name;
}

QString TaskRecordName(int32_t taskID, int32_t jobID)
{
    QString name = QStringLiteral("task %1").arg(taskID);
    // A job ID of 0 means that the job is not known: 12 and 7 give "task 12 of job 7", 12 and 0
    // give "task 12".
    if (jobID != 0)
        name += QStringLiteral(" of job %1").arg(jobID);
    return name;
}

CTask ReadTaskRecord(const RecordSet& rs, int layout)
{
    CTask t;
    ReadTaskFields(rs, t, layout);
    return t;
}

void ReadTaskFields(const RecordSet& rs, CTask& t, int layout)
{
    for (const TaskField* f : TaskFieldsInStoredOrder())
        f->setValue(t, ReadStoredTaskField(rs, *f, layout));
}

void ReportLeftOut(const QString& listing, const std::vector<LeftOutRecord>& leftOut)
{
    if (leftOut.empty())
        return;
    // Keeps the message box to a readable length: of 12 records left out, ten are listed and the
    // text goes on with "... and 2 more."
    constexpr size_t shown = 10;
    QString text = leftOut.size() == 1
                       ? QStringLiteral("A stored record could not be read and is left out of %1:")
                             .arg(listing)
                       : QStringLiteral("%1 stored records could not be read and are left out of "
                                        "%2:")
                             .arg(leftOut.size())
                             .arg(listing);
    for (size_t i = 0; i < leftOut.size() && i < shown; ++i)
        text += QStringLiteral("\n\n%1: %2").arg(leftOut[i].record, leftOut[i].why);
    if (leftOut.size() > shown)
        text += QStringLiteral("\n\n... and %1 more.").arg(leftOut.size() - shown);
    text += QStringLiteral("\n\nThe others are all shown. The command brennock-cli db check "
                           "lists every damaged record of the file.");
    MsgBox(text, MsgButtons::OK, MsgIcon::Exclamation, QStringLiteral("Brennock II"));
}

QString TasksBeyondLayout(const std::vector<CTask>& tasks, int layout)
{
    // A new task supplies the default of each field. A value equal to its default is no loss,
    // since a field that the layout lacks reads back as that default.
    static const CTask fresh;
    for (const CTask& t : tasks) {
        for (const TaskField& f : TaskFields()) {
            // Three kinds of field are passed over: those that are not stored at all, those that
            // this layout does store, and those still at their default. The first field left over
            // decides the answer, so one task and one field are named even if more are affected.
            if (!f.isStored() || f.isStoredIn(layout) || f.value(t) == f.value(fresh))
                continue;
            const QString holds = f.kind == TaskFieldKind::Unit
                                      ? QStringLiteral("is in centimetres")
                                      : QStringLiteral("has %1 %2").arg(QLatin1String(f.csvColumn),
                                                                         TaskFieldText(f.value(t), nullptr));
            // The text goes on from the caller's own words, which is why it starts in lower case.
            // A layout number below 1 is shown as 1.
            return QStringLiteral("its task \"%1\" %2, but the job database says it has layout %3, "
                                  "which does not store the %4: its export would drop it. Its tables "
                                  "hold more than its layout number says; brennock-cli db check "
                                  "compares them with the program's.")
                .arg(t.Name(), holds)
                .arg(layout < 1 ? 1 : layout)
                .arg(f.kind == TaskFieldKind::Unit ? QStringLiteral("length unit")
                                                   : QLatin1String(f.csvColumn));
        }
    }
    return {};
}
