/*
 * Makes identity texts for jobs and a byte string of a job's content. A stored job that carries an
 * identity keeps it; for one without, the text is computed from its ID, header and tasks, so the
 * same values give the same identity again.
 */
#include "job_identity.h"

#include "job.h"
#include "layout_steps.h"
#include "number_text.h"
#include "ole_date.h"
#include "stored_jobs.h"
#include "stored_query.h"
#include "task_fields.h"
#include "whole_job_access.h"

#include <QUuid>

namespace {

// The namespace of the identities made from stored jobs.
const QUuid kStoredJobs(QStringLiteral("69066f36-8b6e-411e-a378-0fcad6488d05"));

// A value with its length before it, so that no two lists of values give
// the same bytes.
void append(QByteArray& out, const QString& value)
{
    // The length counts UTF-8 bytes, not characters. "ab", "c" gives 2:ab1:c, while "a", "bc"
    // gives 1:a2:bc.
    const QByteArray bytes = value.toUtf8();
    out += QByteArray::number(bytes.size()) + ':' + bytes;
}

}  // namespace

QString NewJobIdentity()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString DerivedJobIdentity(int32_t id, const QStringList& header, const std::vector<QStringList>& tasks)
{
    // ID 7 with the header value "A" and one task holding "B" gives 7/1:A|1:B.
    QByteArray values = QByteArray::number(id) + '/';
    for (const QString& v : header)
        append(values, v);
    for (const QStringList& task : tasks) {
        values += '|';
        for (const QString& v : task)
            append(values, v);
    }
    // A version 5 UUID is a hash of namespace and values, so changing the namespace, the order of
    // the fields or a number's text form changes the derived identities.
    return QUuid::createUuidV5(kStoredJobs, values).toString(QUuid::WithoutBraces);
}

QStringList IdentityTexts(const CTask& task)
{
    QStringList texts;
    for (const TaskField* f : TaskFieldsInStoredOrder())
        texts << TaskFieldText(f->value(task), SingleToText);
    return texts;
}

QString JobIdentity(const StoredJob& job)
{
    if (!job.identity.isEmpty())
        return job.identity;
    std::vector<QStringList> tasks;
    for (const CTask& task : job.tasks)
        tasks.push_back(IdentityTexts(task));
    // A missing date goes in as an empty text, written 0: and so still holding its place.
    return DerivedJobIdentity(job.id,
                              {job.department, job.jobTitle, job.analyst, job.jobDescription,
                               job.analysisDate ? OleDateToIso(*job.analysisDate) : QString(), job.cli},
                              tasks);
}

QByteArray SavedContent(const CJob& job, Currency cli)
{
    QByteArray out;
    for (const QString& v : {job.Department(), job.JobTitle(), job.Analyst(), job.JobDescription(),
                             job.HasAnalysisDate() ? OleDateToIso(job.AnalysisDate()) : QString(),
                             CurrencyToText(cli)})
        append(out, v);
    // The tasks need no length before them, since they follow the sixth header value and run to
    // the end.
    return out + TasksAsJson(job, NewestLayout);
}
