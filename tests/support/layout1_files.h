#pragma once

// Job databases of the first layout, as the program made them before the
// layout of its tables grew by steps, made afresh for each test from the
// text in support/layout1/ (its README says how that text was made), and
// what the program gave for them then.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <stdexcept>

// The bytes of support/layout1/`name`.
inline QByteArray Layout1Data(const QString& name)
{
    QFile file(QStringLiteral(BRENNOCK_LAYOUT1_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.fileName().toStdString());
    return file.readAll();
}

// Makes `path` (which must not exist) the job database file of layout 1 with
// two jobs of two tasks each, in pounds and in kilograms (jobs.csv), as the
// program then wrote it: its tables, stored queries, application id, layout
// number and write-ahead log.
inline void MakeLayout1File(const QString& path)
{
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot make " + path.toStdString());
    }
    char* error = nullptr;
    const QByteArray sql = Layout1Data(QStringLiteral("job_database.sql"));
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    const std::string why = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot make " + path.toStdString() + ": " + why);
}

// The stored queries of layout 1 as the program wrote them, for `engine`
// ("sqlite" or "postgres"): name, parameters, fields, whether optional, and
// the SQL, in the program's order.
struct Layout1Query {
    QString name;
    QStringList parameters;
    QStringList fields;
    bool optional = false;
    QString sql;
};

inline std::vector<Layout1Query> Layout1Catalogue(const QString& engine)
{
    const QString text = QString::fromUtf8(Layout1Data(engine + QStringLiteral("_catalogue.txt")));
    std::vector<Layout1Query> queries;
    QStringList sql;
    const auto list = [](const QString& line, const QString& label) {
        const QString rest = line.mid(label.size()).trimmed();
        return rest.isEmpty() ? QStringList() : rest.split(QStringLiteral(", "));
    };
    const auto finish = [&] {
        if (!queries.empty())
            queries.back().sql = sql.join(QLatin1Char('\n'));
        sql.clear();
    };
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral("== "))) {
            finish();
            Layout1Query q;
            q.name = lines[i].mid(3);
            q.parameters = list(lines.value(++i), QStringLiteral("parameters:"));
            q.fields = list(lines.value(++i), QStringLiteral("fields:"));
            q.optional = lines.value(++i) == QLatin1String("optional: yes");
            queries.push_back(q);
            continue;
        }
        sql << lines[i];
    }
    finish();
    return queries;
}

// The stored queries that the steps after the length unit add to a job
// database, in the order the catalogue has them: those of the notes and
// photos, then those of the revisions. An upgrade of a first-layout
// database adds them; it also replaces qryDeleteJob, which deletes what they
// keep along with the job.
inline const QStringList QueriesOfNotesAndRevisions = {
    QStringLiteral("qrySaveJobFindings"), QStringLiteral("qryGetJobFindings"), QStringLiteral("qrySaveTaskNote"),
    QStringLiteral("qryGetTaskNote"), QStringLiteral("qryGetJobTaskNotes"), QStringLiteral("qrySaveTaskPhoto"),
    QStringLiteral("qryGetTaskPhotos"), QStringLiteral("qryGetAllJobFindings"), QStringLiteral("qryGetAllTaskNotes"),
    QStringLiteral("qryGetJobTaskPhotos"), QStringLiteral("qrySaveJobRevision"), QStringLiteral("qryCopyJobRevision"),
    QStringLiteral("qryGetJobRevision"), QStringLiteral("qryGetAllRevisions"),
    QStringLiteral("qryGetNextRevision"), QStringLiteral("qryGetJobHistory"), QStringLiteral("qryGetLatestJobTree"),
};

// The queries that the job identity and the listing a page at a time bring
// after them, in the catalogue's order.
inline const QStringList QueriesOfIdentityAndListing = {
    QStringLiteral("qryFindJobs"),    QStringLiteral("qryGetPhotoTasks"),    QStringLiteral("qryCountJobs"),
    QStringLiteral("qryGetJobPage"),  QStringLiteral("qryGetJobPageAfter"), QStringLiteral("qryGetJobPageSorted"),
    QStringLiteral("qryGetFoundJobPage"),
};
