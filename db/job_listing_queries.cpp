/*
 * Builds the SQL of the stored queries that count the jobs and page through them, taking the words
 * that differ between engines from a ListingDialect. A Writer holds the dialect, the layout and
 * one query's parameter names, and gives the fragments: columns, orders, limits and the revision
 * condition. Each page query picks and limits its jobs in an inner SELECT, then hands that to
 * withTasks, which joins the links and tasks around it. pageFields lists the result's columns a
 * second time, so a change to the SELECT list needs the same change there.
 */
#include "job_listing_queries.h"

#include "layout_steps.h"
#include "task_fields.h"

namespace {

// The page needs all six: the outer ORDER BY of a sorted listing reads each of them from j. The
// order here is that of the SELECT list and of the declared fields.
const QStringList kJobFields = {QStringLiteral("ID"),           QStringLiteral("JobTitle"),
                                QStringLiteral("CLI"),          QStringLiteral("AnalysisDate"),
                                QStringLiteral("Department"),   QStringLiteral("Analyst")};

// The dialect is held by reference, so a Writer must not outlive it. The page queries store
// parameters in their definitions, in this same order.
struct Writer {
    const ListingDialect& d;
    int layout;
    QStringList parameters;

    QString p(const QString& name) const { return d.parameter(parameters, name); }
    QString col(const QString& alias, const QString& column) const { return d.column(alias, column); }

    QString jobColumns(const QString& alias) const
    {
        QStringList out;
        for (const QString& f : kJobFields)
            out << col(alias, f);
        return out.join(QStringLiteral(", "));
    }

    // The order of qryGetJobs.
    QString defaultOrder(const QString& alias) const
    {
        return d.nocase(col(alias, QStringLiteral("JobTitle"))) + QStringLiteral(" NULLS FIRST, ")
               + col(alias, QStringLiteral("ID"));
    }

    // The order of the view's column SortBy, Descending or not.
    QString sortedOrder(const QString& alias) const
    {
        const QString by = d.whole(p(QStringLiteral("SortBy")));
        const QString descending = d.whole(p(QStringLiteral("Descending")));
        const auto c = [&](const char* column) { return col(alias, QLatin1String(column)); };
        const auto text = [&](const char* column) {
            return QStringLiteral("coalesce(%1, '')").arg(c(column));
        };
        // The first term is false for a job that has the value and true for one without, and false
        // sorts before true whichever way the key runs. SortBy 0 and 1 take the ELSE branch, the
        // same for every job, and leave the order to the later terms.
        QStringList terms;
        // Jobs without the value go last, either way.
        terms << QStringLiteral("CASE %1 WHEN 2 THEN %2 IS NULL WHEN 3 THEN %3 = '' WHEN 4 THEN %4 = '' "
                                "WHEN 5 THEN %5 IS NULL ELSE %6 END")
                     .arg(by, c("AnalysisDate"), text("Analyst"), text("Department"), c("CLI"), d.falseWord);
        const struct {
            int column;
            QString key;
            bool folded;
        } keys[] = {
            {0, text("JobTitle"), true}, {1, c("ID"), false},     {2, c("AnalysisDate"), false},
            {3, text("Analyst"), true},  {4, text("Department"), true}, {5, c("CLI"), false},
        };
        // Six keys in two directions make twelve terms. A term for another column or direction is
        // Null for every job and decides nothing: with SortBy 3 and Descending 1 only the eighth,
        // coalesce(Analyst, '') DESC, has values. Each key has a CASE of its own, since an engine
        // may want one type from all branches of a CASE, and DESC is fixed text that a parameter
        // cannot switch.
        for (const auto& k : keys) {
            for (const int down : {0, 1}) {
                const QString term = QStringLiteral("CASE WHEN %1 = %2 AND %3 = %4 THEN %5 END")
                                         .arg(by)
                                         .arg(k.column)
                                         .arg(descending)
                                         .arg(down)
                                         .arg(k.key);
                terms << (k.folded ? d.nocase(QStringLiteral("(%1)").arg(term)) : term)
                             + (down ? QStringLiteral(" DESC") : QString());
            }
        }
        // Jobs alike in the chosen key fall back to title and ID, so that Offset counts the same
        // places from one page to the next.
        terms << defaultOrder(alias);
        return terms.join(QStringLiteral(",\n         "));
    }

    // Each job of the page `inner` (an alias j) with its links and tasks.
    QString withTasks(const QString& inner, const QString& order, bool found) const
    {
        // The LIMIT is already inside inner, so Rows counts jobs, not rows of the result: 50 jobs
        // with three links each give 150 rows. Both joins are LEFT ones, so a job without links
        // keeps one row. found must be true only where inner selects Found, and pageFields has to
        // be given the same value.
        QStringList tasks;
        for (const QString& f : TaskFieldNames(layout))
            tasks << col(QStringLiteral("t"), f);
        QString jobs = jobColumns(QStringLiteral("j"))
                       + (found ? QStringLiteral(", ") + col(QStringLiteral("j"), QStringLiteral("Found")) : QString());
        // Where it revises an earlier one, that one (its History).
        QString revision;
        // The join adds no rows as long as JobRevisions has at most one row for a JobID; a second
        // one would give each link of the job twice.
        if (revisions()) {
            jobs += QStringLiteral(", ") + col(QStringLiteral("r"), QStringLiteral("PreviousJobID"));
            revision = QStringLiteral("LEFT JOIN %1 AS r ON %2 = %3\n")
                           .arg(col(QString(), QStringLiteral("JobRevisions")), col(QStringLiteral("r"), QStringLiteral("JobID")),
                                col(QStringLiteral("j"), QStringLiteral("ID")));
        }
        // The first arg call fills the nine lowest markers, the second %10 to %16. By then inner
        // is part of the text, so SQL from the dialect must hold no percent sign followed by a
        // digit. The order is stated again here because a join need not keep the order of its
        // subquery; the link's ID then settles the rows within a job.
        return QStringLiteral("SELECT %1,\n       %2 AS %3, %4 AS %5,\n       %6\n"
                              "FROM (%7) AS j\n%16"
                              "LEFT JOIN %8 AS l ON %9 = %10\n"
                              "LEFT JOIN %11 AS t ON %12 = %13\n"
                              "ORDER BY %14, %15")
            .arg(jobs, col(QStringLiteral("l"), QStringLiteral("TaskID")), d.field(QStringLiteral("LinkTaskID")),
                 col(QStringLiteral("t"), QStringLiteral("ID")), d.field(QStringLiteral("TaskID")),
                 tasks.join(QStringLiteral(", ")), inner, col(QString(), QStringLiteral("JobTasks")),
                 col(QStringLiteral("l"), QStringLiteral("JobID")))
            .arg(col(QStringLiteral("j"), QStringLiteral("ID")), col(QString(), QStringLiteral("Tasks")),
                 col(QStringLiteral("t"), QStringLiteral("ID")), col(QStringLiteral("l"), QStringLiteral("TaskID")),
                 order, col(QStringLiteral("l"), QStringLiteral("ID")), revision);
    }

    QString jobsTable() const { return col(QString(), QStringLiteral("Jobs")); }

    // Where the layout keeps revisions, the listing holds each job once, as
    // its latest revision: a job that a later one revises is left out. The
    // condition on the jobs of `alias` (empty: the table itself); empty
    // below that layout.
    bool revisions() const { return layout >= RevisionsLayout; }
    // With a row of JobID 7 and PreviousJobID 3 in JobRevisions, job 3 is left out and job 7
    // stays.
    QString latest(const QString& alias) const
    {
        if (!revisions())
            return {};
        // Without an alias the ID is qualified with the table's name, as a bare ID inside the
        // subquery would be looked for in JobRevisions first.
        return QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 AS n WHERE %2 = %3)")
            .arg(col(QString(), QStringLiteral("JobRevisions")), col(QStringLiteral("n"), QStringLiteral("PreviousJobID")),
                 alias.isEmpty() ? jobsTable() + QLatin1Char('.') + col(QString(), QStringLiteral("ID"))
                                 : col(alias, QStringLiteral("ID")));
    }
    // `where` with the condition of the latest revisions (" WHERE ..." or
    // " AND ..." after a condition).
    QString latestWhere(bool after = false) const
    {
        if (!revisions())
            return {};
        return (after ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + latest(QString());
    }
    QString limit(bool offset) const
    {
        QString text = QStringLiteral(" LIMIT ") + p(QStringLiteral("Rows"));
        if (offset)
            text += QStringLiteral(" OFFSET ") + p(QStringLiteral("Offset"));
        return text;
    }
};

QStringList pageFields(bool found, int layout)
{
    QStringList fields = kJobFields;
    if (found)
        fields << QStringLiteral("Found");
    if (layout >= RevisionsLayout)
        fields << QStringLiteral("PreviousJobID");
    return fields + QStringList{QStringLiteral("LinkTaskID"), QStringLiteral("TaskID")} + TaskFieldNames(layout);
}

}  // namespace

// These are the names JobListingQueries defines, so a query added there has to be added here too.
// The list is built once, on the first call.
const QStringList& JobListingQueryNames()
{
    static const QStringList names = {QStringLiteral("qryCountJobs"), QStringLiteral("qryGetJobPage"),
                                      QStringLiteral("qryGetJobPageAfter"), QStringLiteral("qryGetJobPageSorted"),
                                      QStringLiteral("qryGetFoundJobPage")};
    return names;
}

std::vector<StoredQueryDefinition> JobListingQueries(const ListingDialect& d, int layout)
{
    std::vector<StoredQueryDefinition> queries;
    const QString none;

    {
        Writer w{d, layout, {}};
        queries.push_back({QStringLiteral("qryCountJobs"),
                           QStringLiteral("SELECT count(*) AS %1 FROM %2%3")
                               .arg(d.field(QStringLiteral("Jobs")), w.jobsTable(), w.latestWhere()),
                           {}, {QStringLiteral("Jobs")}, true});
    }
    {
        // The count is a subquery that Rows and Offset do not limit. An Offset beyond the last job
        // gives no rows, and so no Found either.
        Writer w{d, layout, {QStringLiteral("Offset"), QStringLiteral("Rows")}};
        // With the count of every job listed (Found, as qryCountJobs gives
        // it), so that the first screen costs one query, not two.
        const QString inner = QStringLiteral("SELECT %1, (SELECT count(*) FROM %2%5) AS %6 FROM %2%5 ORDER BY %3%4")
                                  .arg(w.jobColumns(none), w.jobsTable(), w.defaultOrder(none), w.limit(true),
                                       w.latestWhere(), d.field(QStringLiteral("Found")));
        queries.push_back({QStringLiteral("qryGetJobPage"),
                           w.withTasks(inner, w.defaultOrder(QStringLiteral("j")), true), w.parameters,
                           pageFields(true, layout), true});
    }
    {
        // After the job titled Roof with ID 12 come roof with ID 15 and Shed with ID 2, but not
        // Roof with ID 9. A job without a title never comes here, because a comparison with Null
        // is not true; in this order such jobs stand before every title.
        Writer w{d, layout, {QStringLiteral("JobTitle"), QStringLiteral("ID"), QStringLiteral("Rows")}};
        // Written so that the index of the titles finds the place: the title
        // at least the one given, and beyond it or beyond its ID.
        const QString title = d.nocase(w.col(none, QStringLiteral("JobTitle")));
        const QString given = d.nocase(w.p(QStringLiteral("JobTitle")));
        const QString inner =
            QStringLiteral("SELECT %1 FROM %2\n  WHERE %3 >= %4 AND (%3 > %4 OR %5 > %6)%9\n  ORDER BY %7%8")
                .arg(w.jobColumns(none), w.jobsTable(), title, given, w.col(none, QStringLiteral("ID")),
                     w.p(QStringLiteral("ID")), w.defaultOrder(none), w.limit(false), w.latestWhere(true));
        queries.push_back({QStringLiteral("qryGetJobPageAfter"),
                           w.withTasks(inner, w.defaultOrder(QStringLiteral("j")), false), w.parameters,
                           pageFields(false, layout), true});
    }
    {
        Writer w{d, layout, {QStringLiteral("SortBy"), QStringLiteral("Descending"), QStringLiteral("Offset"),
                     QStringLiteral("Rows")}};
        const QString inner = QStringLiteral("SELECT %1 FROM %2%5\n  ORDER BY %3%4")
                                  .arg(w.jobColumns(none), w.jobsTable(), w.sortedOrder(none), w.limit(true),
                                       w.latestWhere());
        queries.push_back({QStringLiteral("qryGetJobPageSorted"),
                           w.withTasks(inner, w.sortedOrder(QStringLiteral("j")), false), w.parameters,
                           pageFields(false, layout), true});
    }
    {
        Writer w{d, layout, {QStringLiteral("Find"), QStringLiteral("SortBy"), QStringLiteral("Descending"),
                     QStringLiteral("Offset"), QStringLiteral("Rows")}};
        const QString find = w.p(QStringLiteral("Find"));
        const bool indexed = bool(d.candidates);
        const QString jobHolds = QStringLiteral("%1 OR %2 OR %3")
                                     .arg(d.holds(w.col(none, QStringLiteral("JobTitle")), find),
                                          d.holds(w.col(none, QStringLiteral("Department")), find),
                                          d.holds(w.col(none, QStringLiteral("Analyst")), find));
        const QString taskHolds = d.holds(w.col(QStringLiteral("t"), QStringLiteral("Taskname")), find);
        QString found =
            QStringLiteral("SELECT %1 FROM %2 WHERE %3\n"
                           "    UNION SELECT %4 FROM %5 AS l JOIN %6 AS t ON %7 = %8 WHERE %9")
                .arg(w.col(none, QStringLiteral("ID")), w.jobsTable(), jobHolds,
                     w.col(QStringLiteral("l"), QStringLiteral("JobID")), w.col(none, QStringLiteral("JobTasks")),
                     w.col(none, QStringLiteral("Tasks")), w.col(QStringLiteral("t"), QStringLiteral("ID")),
                     w.col(QStringLiteral("l"), QStringLiteral("TaskID")), taskHolds);
        // The WHERE drops a candidate that does not match, but a match the index does not give is
        // lost, so candidates may give too many jobs and never too few. An engine without an index
        // leaves the function empty, and calling it would throw.
        if (indexed)
            // The jobs the index gives, each judged as above: the index
            // only narrows the jobs down.
            found = QStringLiteral("SELECT j.%1 FROM (%2) AS c JOIN %3 AS j ON %4 = %5\n"
                                    "      WHERE %6 OR %7 OR %8 OR EXISTS (SELECT 1 FROM %9 AS l JOIN %10 AS t "
                                    "ON %11 = %12\n"
                                    "        WHERE %13 = %4 AND %14)")
                         .arg(w.col(none, QStringLiteral("ID")), d.candidates(find), w.jobsTable(),
                              w.col(QStringLiteral("j"), QStringLiteral("ID")),
                              w.col(QStringLiteral("c"), QStringLiteral("ID")),
                              d.holds(w.col(QStringLiteral("j"), QStringLiteral("JobTitle")), find),
                              d.holds(w.col(QStringLiteral("j"), QStringLiteral("Department")), find),
                              d.holds(w.col(QStringLiteral("j"), QStringLiteral("Analyst")), find),
                              w.col(none, QStringLiteral("JobTasks")))
                         .arg(w.col(none, QStringLiteral("Tasks")), w.col(QStringLiteral("t"), QStringLiteral("ID")),
                              w.col(QStringLiteral("l"), QStringLiteral("TaskID")),
                              w.col(QStringLiteral("l"), QStringLiteral("JobID")),
                              d.holds(w.col(QStringLiteral("t"), QStringLiteral("Taskname")), find));
        // The window count is taken after the WHERE and before the LIMIT, so Found covers all
        // matching jobs: with 130 of them, Rows 50 and Offset 100, the page has 30 jobs and every
        // row says 130. IN tests a job once, so an ID given twice adds nothing. The revision
        // condition applies to the same job, so a match in an earlier revision does not bring in
        // the latest one.
        const QString inner = QStringLiteral("SELECT %1, count(*) OVER () AS %2 FROM %3\n"
                                             "  WHERE %4 IN (%5)%8\n  ORDER BY %6%7")
                                  .arg(w.jobColumns(none), d.field(QStringLiteral("Found")), w.jobsTable(),
                                       w.col(none, QStringLiteral("ID")), found, w.sortedOrder(none),
                                       w.limit(true), w.latestWhere(true));
        queries.push_back({QStringLiteral("qryGetFoundJobPage"),
                           w.withTasks(inner, w.sortedOrder(QStringLiteral("j")), true), w.parameters,
                           pageFields(true, layout), true});
    }
    return queries;
}
