// The All Jobs view a page at a time: the listing queries of the catalogue
// (job_listing_queries.h), and a page's rows read by the rule for damaged
// records of every listing.

#include "job_store.h"

#include "error.h"
#include "job_listing_queries.h"
#include "stored_query.h"
#include "task_record.h"

namespace {

// Looks the query up by name in the open database. A catalogue without it ends in a BrennockError
// that names the query and the database path, so callers get a usable QueryDef or an exception.
QueryDef listingQuery(Connection& db, const QString& name)
{
    std::optional<QueryDef> query = db.findQuery(name);
    if (!query)
        throw BrennockError(ErrorNumber::Database, QStringLiteral("All Jobs"),
                            QStringLiteral("The job database has no stored query %1, by which the "
                                           "All Jobs view reads it. The command brennock-cli db "
                                           "upgrade \"%2\" adds it.")
                                .arg(name, db.path()));
    return std::move(*query);
}

// The query for the page, its values given.
QueryDef pageQuery(Connection& db, const JobPageRequest& r)
{
    // The found and sorted queries take these same four parameters. SortBy carries the number of
    // the column's enumerator, so renumbering that enum changes what the stored queries sort by.
    const auto setOrder = [&](QueryDef& q) {
        q.setInt16(QStringLiteral("SortBy"), int16_t(r.order.column));
        q.setInt16(QStringLiteral("Descending"), r.order.descending ? 1 : 0);
        q.setInt32(QStringLiteral("Offset"), int32_t(r.offset));
        q.setInt32(QStringLiteral("Rows"), r.rows);
    };
    // The cases are tried in order of precedence. A search wins over everything: its query takes
    // the order and offset too, and `r.after` is not looked at.
    if (!r.find.isEmpty()) {
        QueryDef q = listingQuery(db, QStringLiteral("qryGetFoundJobPage"));
        q.setText(QStringLiteral("Find"), r.find);
        setOrder(q);
        return q;
    }
    // `r.after` holds just a title and an ID, which mark a place in the listing's own order. Under
    // another order the page is therefore reached by its offset.
    if (!r.order.isListingOrder()) {
        QueryDef q = listingQuery(db, QStringLiteral("qryGetJobPageSorted"));
        setOrder(q);
        return q;
    }
    // Continues from the title and ID of a known job instead of an offset. The ID is needed beside
    // the title because two jobs may have the same title.
    if (r.after) {
        QueryDef q = listingQuery(db, QStringLiteral("qryGetJobPageAfter"));
        q.setText(QStringLiteral("JobTitle"), r.after->title);
        q.setInt32(QStringLiteral("ID"), r.after->id);
        q.setInt32(QStringLiteral("Rows"), r.rows);
        return q;
    }
    QueryDef q = listingQuery(db, QStringLiteral("qryGetJobPage"));
    q.setInt32(QStringLiteral("Offset"), int32_t(r.offset));
    q.setInt32(QStringLiteral("Rows"), r.rows);
    return q;
}

}  // namespace

bool JobStore::HasJobPages()
{
    // Asked of the catalogue at once, and prepared at once where they are
    // there.
    if (!m_db.hasQueries(JobListingQueryNames()))
        return false;
    // Reached once the catalogue has the listing queries; on a false answer nothing is prepared.
    // ReadJobPage does not ask this itself: a query missing there throws from listingQuery.
    m_db.prepareQueries(JobListingQueryNames());
    return true;
}

int64_t JobStore::CountJobs()
{
    RecordSet rs = listingQuery(m_db, QStringLiteral("qryCountJobs")).OpenRecordset();
    return rs.Eof() ? 0 : rs.asInt32(QStringLiteral("Jobs"));
}

JobPage JobStore::ReadJobPage(const JobPageRequest& request)
{
    JobPage page;
    RecordSet rows = pageQuery(m_db, request).OpenRecordset();
    // The number found comes with the rows, so an empty result leaves `page.found` at its initial
    // value.
    if (rows.Eof())
        return page;
    const int fID = rows.fieldIndex(QStringLiteral("ID"));
    const int fTitle = rows.fieldIndex(QStringLiteral("JobTitle"));
    const int fCLI = rows.fieldIndex(QStringLiteral("CLI"));
    const int fDate = rows.fieldIndex(QStringLiteral("AnalysisDate"));
    const int fDepartment = rows.fieldIndex(QStringLiteral("Department"));
    const int fAnalyst = rows.fieldIndex(QStringLiteral("Analyst"));
    const int fLink = rows.fieldIndex(QStringLiteral("LinkTaskID"));
    const int fTask = rows.fieldIndex(QStringLiteral("TaskID"));
    // Not every listing query gives this field; -1 marks it as absent, so that it is never read
    // from such a result.
    const int fFound = rows.hasField(QStringLiteral("Found")) ? rows.fieldIndex(QStringLiteral("Found")) : -1;
    const int fPrevious =
        rows.hasField(QStringLiteral("PreviousJobID")) ? rows.fieldIndex(QStringLiteral("PreviousJobID")) : -1;
    if (fFound >= 0)
        page.found = rows.asInt32(fFound);

    // The rows of a job follow each other; its first row gives its header.
    int place = 0;
    while (!rows.Eof()) {
        // Counts jobs, not rows. With offset 100, a first job of three task rows is place 1; if
        // the ID of the next row cannot be read, it is named as the job in place 102.
        ++place;
        int32_t id = 0;
        try {
            id = rows.asInt32(fID);
        } catch (const DamagedRecordError& e) {
            page.leftOut.push_back(
                {QStringLiteral("job in place %1 of the list").arg(request.offset + place), e.description()});
            // The inner loop, which otherwise moves the cursor, is not reached from here; without
            // this step the same row would be read for ever.
            rows.MoveNext();
            continue;
        }
        ListedJob job;
        job.node.id = id;
        // Each header field is read in its own try, so a damaged one costs the job that field
        // alone. The job stays in the page, marked as not whole.
        const auto readHeader = [&](auto&& read) {
            try {
                read();
            } catch (const DamagedRecordError& e) {
                job.whole = false;
                page.leftOut.push_back({JobRecordName(id, job.node.title), e.description()});
            }
        };
        // The title is read first because the names given to later damaged fields include it.
        // `titleNull` keeps apart a Null and an empty title, which both read as empty text.
        readHeader([&] {
            job.titleNull = rows.isNull(fTitle);
            job.node.title = rows.asTextOrEmpty(fTitle);
        });
        readHeader([&] {
            if (!rows.isNull(fCLI))
                job.node.cli = rows.asCurrency(fCLI);
        });
        readHeader([&] {
            if (!rows.isNull(fDate))
                job.node.analysisDate = rows.asDate(fDate);
        });
        readHeader([&] { job.department = rows.asTextOrEmpty(fDepartment); });
        readHeader([&] { job.analyst = rows.asTextOrEmpty(fAnalyst); });
        readHeader([&] {
            if (fPrevious >= 0 && !rows.isNull(fPrevious))
                job.previous = rows.asInt32(fPrevious);
        });

        // As the tree reads them: a link whose task is gone adds no task, a
        // link or a task that cannot be read is left out and named.
        for (; !rows.Eof(); rows.MoveNext()) {
            // The first pass sees the row that gave the header, since that row may also carry the
            // first task.
            try {
                if (rows.asInt32(fID) != id)
                    break;
            } catch (const DamagedRecordError&) {
                // The cursor stays on this row: the outer loop reads its ID again and names it as
                // a job of its own.
                break;
            }
            if (rows.isNull(fLink))
                continue;  // the one row of a job without links
            int32_t taskId = 0;
            try {
                taskId = rows.asInt32(fLink);
            } catch (const DamagedRecordError& e) {
                job.whole = false;
                page.leftOut.push_back({QStringLiteral("a task link of job %1").arg(id), e.description()});
                continue;
            }
            // A link with no task beside it: the task is gone. The job is no longer whole, but
            // nothing is added to `leftOut`.
            if (rows.isNull(fTask)) {
                job.whole = false;
                continue;
            }
            try {
                // The record is read before either list grows, so a throw leaves both untouched
                // and `tasks[i]` keeps matching `taskIds[i]`.
                job.tasks.push_back(ReadTaskRecord(rows, m_db.layout()));
                job.taskIds.push_back(taskId);
            } catch (const DamagedRecordError& e) {
                job.whole = false;
                page.leftOut.push_back({TaskRecordName(taskId, id), e.description()});
            }
        }
        page.jobs.push_back(std::move(job));
    }
    return page;
}
