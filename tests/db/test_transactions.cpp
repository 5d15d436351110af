// Saves inside one outer transaction: what db import does to store a whole
// file of jobs all or nothing.

#include "db_test_support.h"

#include "stored_query.h"

namespace {

class OuterTransactionTest : public JobDbTest {
protected:
    // A job of one task saved through the program's own save.
    void save(const QString& title, const QString& taskName)
    {
        CJob job;
        job.setJobTitle(title);
        addTask(job, *sampleTask(taskName));
        store().SaveJob(job, Currency::fromCount(12345));
    }
};

TEST_F(OuterTransactionTest, SavesInsideItAreKeptTogetherOrNotAtAll)
{
    Connection& db = *database->db();
    {
        Connection::Transaction outer(db);
        save(QStringLiteral("First"), QStringLiteral("Lift"));
        save(QStringLiteral("Second"), QStringLiteral("Carry"));
        // Nothing is visible to another program before the outer commit.
        RawDb other(path);
        EXPECT_EQ(other.count(QStringLiteral("SELECT count(*) FROM Jobs")), 0);
        outer.Commit();
    }
    RawDb raw(path);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Jobs")), 2);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM JobTasks")), 2);

    // Left without its commit, the outer transaction takes every save back.
    const QString before = raw.dump();
    {
        Connection::Transaction outer(db);
        save(QStringLiteral("Third"), QStringLiteral("Push"));
    }
    EXPECT_EQ(raw.dump().toStdString(), before.toStdString());

    // A save that fails inside it, even when the failure is caught, makes the
    // outer commit fail: a part is never kept without the rest. Here the
    // job "Fifth" cannot be stored (an integer overflow), "Fourth" can.
    replaceQuery(QStringLiteral("qrySaveJob"),
                 QStringLiteral("INSERT INTO Jobs (JobTitle, JobDescription, Analyst, AnalysisDate, "
                                "Department, CLI) VALUES (:JobTitle, :JobDescription, :Analyst, "
                                ":AnalysisDate, :Department, :CLI + abs(CASE WHEN :JobTitle = 'Fifth' "
                                "THEN -9223372036854775807 - 1 ELSE 0 END))"));
    const QString broken = raw.dump();
    {
        Connection::Transaction outer(db);
        save(QStringLiteral("Fourth"), QStringLiteral("Pull"));
        expectFailure([this] { save(QStringLiteral("Fifth"), QStringLiteral("Hold")); },
                      QStringLiteral("The job was not saved"));
        expectFailure([&] { outer.Commit(); }, QStringLiteral("none of them was kept"));
    }
    EXPECT_EQ(raw.dump().toStdString(), broken.toStdString());

    // And the connection is fit for the next save.
    save(QStringLiteral("Sixth"), QStringLiteral("Hold"));
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Jobs")), 3);
}

}  // namespace
