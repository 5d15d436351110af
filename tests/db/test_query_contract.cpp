// What every engine under the stored-query layer gives alike: values bound
// by parameter name and read by field name, the same failures in the same
// words, values back exactly as stored.

#include "query_contract.h"

#include "job_identity.h"

#include <sqlite3.h>

#include "db_test_support.h"

#include "error.h"
#include "job_database.h"
#include "ole_date.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// Only BrennockError is caught, so any other exception still fails the test. When nothing is
// thrown the result is a fixed text that matches no expected message, and the mismatch shows what
// happened.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const BrennockError& e) {
        return e.description();
    }
    return QStringLiteral("(no failure)");
}

// Stores one job through qrySaveJob; `fill` sets its values.
int32_t saveJob(Connection& db, const std::function<void(QueryDef&)>& fill)
{
    // Saving and asking for the ID must use the same connection, since the ID query answers for
    // the connection that stored the record.
    QueryDef save = db.QueryDefs(QStringLiteral("qrySaveJob"));
    fill(save);
    save.Execute();
    RecordSet id = db.QueryDefs(QStringLiteral("qryGetJobID")).OpenRecordset();
    return id.asInt32(QStringLiteral("ID"));
}

// Gives every parameter of qrySaveJob a value, so a caller that wants something else, such as
// Null, sets it after this call.
void header(QueryDef& q, Currency cli, double date)
{
    q.setText(QStringLiteral("JobTitle"), QStringLiteral("Title"));
    q.setText(QStringLiteral("JobDescription"), QStringLiteral("Line one\nline two, ü"));
    q.setText(QStringLiteral("Analyst"), QStringLiteral("R. Quill"));
    q.setDate(QStringLiteral("AnalysisDate"), date);
    // A default QString must be stored as empty text and not as Null; the test of exact values
    // relies on the difference.
    q.setText(QStringLiteral("Department"), QString());
    q.setCurrency(QStringLiteral("CLI"), cli);
    // Setting a parameter the query does not have is a failure, so the query is asked first. A
    // catalogue whose qrySaveJob has no JobUUID works as well.
    if (q.takesParameter(QStringLiteral("JobUUID")))
        q.setText(QStringLiteral("JobUUID"), NewJobIdentity());
}

// The record set is used after the local QueryDef is gone and so must not depend on it. An unknown
// ID gives a set that is at its end, not an exception.
RecordSet oneJob(Connection& db, int32_t id)
{
    QueryDef q = db.QueryDefs(QStringLiteral("qryGetOneJob"));
    q.setInt32(QStringLiteral("JID"), id);
    return q.OpenRecordset();
}

}  // namespace

// Each test gets a database of its own from the engine under test. The name is kept because a test
// may open a second connection, and TearDown needs it.
void QueryContract::SetUp()
{
    name = GetParam().create();
    db = Connection::open(name);
}

void QueryContract::TearDown()
{
    // The connection must be closed before the drop, which an engine or file system may refuse
    // while the database is in use.
    db.reset();
    GetParam().drop(name);
}

TEST_P(QueryContract, FailuresNameTheQueryParameterOrFieldInTheSameWords)
{
    Connection& c = *db;
    // Shared by several cases, which capture it by reference. The order matters: no case before
    // the missing-value one may give it a JobID.
    QueryDef save = c.QueryDefs(QStringLiteral("qrySaveJobTask"));
    QueryDef jobs = c.QueryDefs(QStringLiteral("qryGetJobs"));
    const struct {
        const char* what;
        std::function<void()> run;
        const char* description;
    } cases[] = {
        {"no such query", [&] { c.QueryDefs(QStringLiteral("qryNoSuch")); },
         "The job database has no stored query qryNoSuch."},
        {"no such parameter", [&] { save.setInt32(QStringLiteral("JID"), 1); },
         "The stored query qrySaveJobTask has no parameter JID."},
        {"a parameter left without a value",
         [&] {
             // TaskID is set and JobID is not, so the message must name exactly the one that is
             // missing.
             save.setInt32(QStringLiteral("TaskID"), 1);
             save.Execute();
         },
         "The stored query qrySaveJobTask was run without a value for its parameter JobID."},
        {"a select run as an action", [&] { jobs.Execute(); },
         "The stored query qryGetJobs gives records; it cannot be run as an action query."},
        {"an action opened as a select",
         [&] {
             // Both parameters have values here, so the failure can only come from opening an
             // action query and not from a missing value.
             QueryDef q = c.QueryDefs(QStringLiteral("qrySaveJobTask"));
             q.setInt32(QStringLiteral("TaskID"), 1);
             q.setInt32(QStringLiteral("JobID"), 1);
             q.OpenRecordset();
         },
         "The stored query qrySaveJobTask changes the database; it cannot be opened as a record "
         "set."},
        {"no such field", [&] { oneJob(c, 1).asText(QStringLiteral("Title")); },
         "The stored query qryGetOneJob gives no field Title."},
        {"no current record", [&] { oneJob(c, 999).asText(QStringLiteral("JobTitle")); },
         "The stored query qryGetOneJob has no current record to read the field JobTitle from."},
        {"moving past the end", [&] { oneJob(c, 999).MoveNext(); },
         "The stored query qryGetOneJob has no further record to move to."},
    };
    // The database holds no jobs. The case of the unknown field therefore also requires the field
    // name to be checked before the current record, or the other message would come.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(failureOf(k.run), QString::fromUtf8(k.description));
    }
}

TEST_P(QueryContract, ValuesComeBackExactlyAndNamesIgnoreLetterCase)
{
    // The quarter second tests the fraction of the day: 14:30:05.250 is about 0.60423 of a day,
    // and the double must come back unchanged.
    const double date = DateTimeToOle(QDateTime(QDate(2026, 12, 15), QTime(14, 30, 5, 250)));
    // Covers both ends of the 64-bit count and of the date range, an ordinary 2.35 (count 23500),
    // and a plain zero. The day 1899-12-30 is zero in OLE dates, so the last row shows that zeros
    // are not taken for Null.
    const struct {
        Currency cli;
        double date;
    } jobs[] = {
        {Currency::fromCount(INT64_MAX), date},
        {Currency::fromCount(INT64_MIN), DateToOle(QDate(100, 1, 1))},
        {Currency::fromCount(23500), DateToOle(QDate(9999, 12, 31))},
        {Currency(), DateToOle(QDate(1899, 12, 30))},
    };
    for (const auto& j : jobs) {
        SCOPED_TRACE(j.cli.count());
        const int32_t id = saveJob(*db, [&](QueryDef& q) { header(q, j.cli, j.date); });
        RecordSet job = oneJob(*db, id);
        ASSERT_FALSE(job.Eof());
        // The field name is in lower case on purpose, and the comparison is exact, without a
        // tolerance.
        EXPECT_EQ(job.asDate(QStringLiteral("analysisdate")), j.date);
        EXPECT_EQ(job.asText(QStringLiteral("AnalysisDate")), OleDateToText(j.date));
        EXPECT_EQ(job.asText(QStringLiteral("JobDescription")), QStringLiteral("Line one\nline two, ü"));
        EXPECT_EQ(job.asText(QStringLiteral("Department")), QString());
        // Reading empty text would fail on a Null, and this states the difference outright: empty
        // is a value.
        EXPECT_FALSE(job.isNull(QStringLiteral("Department")));
        bool found = false;
        // Jobs of earlier rounds are still stored, so the loop walks the whole list and picks the
        // new one by its ID.
        for (RecordSet all = db->QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset(); !all.Eof();
             all.MoveNext()) {
            if (all.asInt32(QStringLiteral("ID")) != id)
                continue;
            found = true;
            EXPECT_EQ(all.asCurrency(QStringLiteral("CLI")), j.cli);
            EXPECT_EQ(all.asText(QStringLiteral("cli")), j.cli.toText());
        }
        // Without this, a list that lacked the job would skip the checks in the loop and pass
        // unnoticed.
        EXPECT_TRUE(found);
    }

    // Every task type at the ends of its range, and floats bit for bit.
    QueryDef save = db->QueryDefs(QStringLiteral("qrySaveTask"));
    const int16_t ends[] = {INT16_MIN, INT16_MAX};
    // One QueryDef is executed twice; each round sets every value anew, so the second run must not
    // keep anything of the first.
    for (int16_t end : ends) {
        save.setText(QStringLiteral("taskname"), QStringLiteral("T"));
        for (const char* p : {"AngleDest", "AngleOrigin", "HorizonDest", "HorizonOrigin", "LC",
                              "VertDest", "VertOrigin"})
            save.setInt16(QLatin1String(p), end);
        save.setSingle(QStringLiteral("AvgWgt"), 20.1f);
        // The first is the largest finite float with a minus sign; the second rounds to the
        // smallest positive float, which is lost if an engine flushes tiny values to zero.
        save.setSingle(QStringLiteral("MaxWgt"), end < 0 ? -3.4028235e38f : 1e-45f);
        save.setSingle(QStringLiteral("Duration"), 1.5f);
        save.setText(QStringLiteral("Coupling"), QStringLiteral("Fair"));
        save.setBoolean(QStringLiteral("DestControl"), end > 0);
        save.setCurrency(QStringLiteral("Frequency"), Currency::fromCount(12345));
        save.setText(QStringLiteral("LengthUnit"), end < 0 ? QStringLiteral("cm") : QStringLiteral("in"));
        save.Execute();
        RecordSet id = db->QueryDefs(QStringLiteral("qryGetTaskID")).OpenRecordset();
        QueryDef get = db->QueryDefs(QStringLiteral("qryGetTasks"));
        get.setInt32(QStringLiteral("TaskID"), id.asInt32(QStringLiteral("ID")));
        RecordSet t = get.OpenRecordset();
        ASSERT_FALSE(t.Eof());
        // Parameter and field names differ in places: HorizonDest is stored through the parameter
        // but read as HorizDest, and Frequency is read as Freq.
        for (const char* f : {"AngleDest", "AngleOrigin", "HorizDest", "HorizOrigin", "LC",
                              "VertDest", "VertOrigin"})
            EXPECT_EQ(t.asInt16(QLatin1String(f)), end) << f;
        EXPECT_EQ(t.asSingle(QStringLiteral("AvgWgt")), 20.1f);
        EXPECT_EQ(t.asSingle(QStringLiteral("MaxWgt")), end < 0 ? -3.4028235e38f : 1e-45f);
        EXPECT_EQ(t.asBoolean(QStringLiteral("DestControl")), end > 0);
        // Read as a 16-bit integer, true is -1 and not 1, whichever engine stores it.
        EXPECT_EQ(t.asInt16(QStringLiteral("DestControl")), end > 0 ? -1 : 0);
        EXPECT_EQ(t.asCurrency(QStringLiteral("Freq")), Currency::fromCount(12345));
        // The count 12345 is 1.2345 as text, since a count is in ten-thousandths.
        EXPECT_EQ(t.asText(QStringLiteral("Freq")), QStringLiteral("1.2345"));
        EXPECT_EQ(t.asText(QStringLiteral("Coupling")), QStringLiteral("Fair"));
        EXPECT_EQ(t.asText(QStringLiteral("LengthUnit")), end < 0 ? QStringLiteral("cm") : QStringLiteral("in"));
        t.MoveNext();
        EXPECT_TRUE(t.Eof());
    }
}

TEST_P(QueryContract, NullsReadAsNullAndFailAsAnyType)
{
    const int32_t id = saveJob(*db, [](QueryDef& q) {
        header(q, Currency(), 0);
        // These follow header() so that Null replaces the values it has just set; in the other
        // order the values would win.
        q.setNull(QStringLiteral("CLI"));
        q.setNull(QStringLiteral("AnalysisDate"));
        q.setNull(QStringLiteral("Analyst"));
    });
    RecordSet job = oneJob(*db, id);
    EXPECT_TRUE(job.isNull(QStringLiteral("Analyst")));
    EXPECT_TRUE(job.isNull(QStringLiteral("AnalysisDate")));
    EXPECT_FALSE(job.isNull(QStringLiteral("JobTitle")));
    EXPECT_EQ(failureOf([&] { job.asText(QStringLiteral("Analyst")); }),
              QStringLiteral("The field Analyst of the stored query qryGetOneJob is empty (Null) and "
                             "cannot be read as text."));
    EXPECT_EQ(failureOf([&] { job.asDate(QStringLiteral("AnalysisDate")); }),
              QStringLiteral("The field AnalysisDate of the stored query qryGetOneJob is empty "
                             "(Null) and cannot be read as a date."));
    // This is the only job in the database, so the first record is the one just saved.
    RecordSet all = db->QueryDefs(QStringLiteral("qryGetJobs")).OpenRecordset();
    ASSERT_FALSE(all.Eof());
    EXPECT_TRUE(all.isNull(QStringLiteral("CLI")));
    EXPECT_EQ(failureOf([&] { all.asCurrency(QStringLiteral("CLI")); }),
              QStringLiteral("The field CLI of the stored query qryGetJobs is empty (Null) and "
                             "cannot be read as a Currency value."));
    // The same Null field asked for as another type: the wording follows the type that was
    // requested, and Null is reported before any conversion.
    EXPECT_EQ(failureOf([&] { all.asInt16(QStringLiteral("CLI")); }),
              QStringLiteral("The field CLI of the stored query qryGetJobs is empty (Null) and "
                             "cannot be read as a 16-bit integer."));
}

// The ID queries give the record this connection has just stored, whatever
// another connection stores in between.
TEST_P(QueryContract, IdQueriesGiveThisConnectionsOwnRecord)
{
    // A second connection to the same database, by the name SetUp kept.
    std::shared_ptr<Connection> other = Connection::open(name);
    const int32_t mine = saveJob(*db, [](QueryDef& q) { header(q, Currency(), 0); });
    const int32_t theirs = saveJob(*other, [](QueryDef& q) { header(q, Currency(), 0); });
    EXPECT_NE(mine, theirs);
    // Asked again after the other connection has stored its job. A query that took the highest ID
    // in the table would now give theirs.
    RecordSet again = db->QueryDefs(QStringLiteral("qryGetJobID")).OpenRecordset();
    EXPECT_EQ(again.asInt32(QStringLiteral("ID")), mine);
    RecordSet job = oneJob(*db, mine);
    EXPECT_FALSE(job.Eof());
}

// ------------------------------------------------------------- SQLite

namespace {

// Created on first use and shared by all tests of the program; the folder is removed with its
// contents when the program ends.
QTemporaryDir& contractFolder()
{
    static QTemporaryDir dir;
    return dir;
}

QString createFile()
{
    // Counts across tests, so no two databases share a file name: contract1.bjd, contract2.bjd and
    // so on.
    static int n = 0;
    const QString path = contractFolder().filePath(QStringLiteral("contract%1.bjd").arg(++n));
    CreateJobDatabase(path);
    return path;
}

void dropFile(const QString& path)
{
    QFile::remove(path);
}

void removeFileQuery(const QString& path, const QString& query)
{
    // Deletes the row directly in the file, past the program's own layer, to give a test a
    // catalogue that lacks a query.
    RawDb(path).exec(QStringLiteral("DELETE FROM StoredQueries WHERE Name = '%1'").arg(query));
}

void replaceFileQuery(const QString& path, const QString& query, const QString& sql)
{
    RawDb raw(path);
    sqlite3_stmt* stmt = nullptr;
    // The new SQL is bound as a value, so it may contain quotes without breaking the statement.
    sqlite3_prepare_v2(raw.handle(), "UPDATE StoredQueries SET Sql = ?1 WHERE Name = ?2", -1, &stmt,
                       nullptr);
    const QByteArray s = sql.toUtf8();
    const QByteArray n = query.toUtf8();
    // The lengths are in bytes of UTF-8, not characters. SQLITE_TRANSIENT makes SQLite take its
    // own copy of the text.
    sqlite3_bind_text(stmt, 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    // The statement must be finalized before the database handle is closed, which happens after
    // this line when raw goes out of scope.
    sqlite3_finalize(stmt);
}

}  // namespace

// Bundles the SQLite functions for the parameterised tests, which reach them through GetParam().
// The values are given by position, so their order must follow the members of ContractEngine.
ContractEngine SqliteContractEngine()
{
    return {"SQLite", &createFile, &dropFile, &removeFileQuery, &replaceFileQuery};
}
