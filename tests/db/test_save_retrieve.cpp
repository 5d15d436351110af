// Saving jobs and reading them back through the stored queries.

#include "db_test_support.h"

#include "ole_date.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <sqlite3.h>

#include <csignal>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

// Every header field and all fourteen task variables come back unchanged,
// whatever the texts hold and at the ends of their ranges.
TEST_F(JobDbTest, EveryValueRoundTrips)
{
    // Each row tries a different danger: plain values, quotes and SQL that would break a query
    // built by joining texts, characters beyond ASCII next to words that look like query
    // parameters, and empty texts. The dates and amounts go to their ends as well. 30 December
    // 1899 is day 0 of an OLE date, so a stored date of zero must not be taken for a missing one.
    const struct {
        QString title;
        QString other;  // department, analyst and description
        double date;
        Currency cli;
    } headers[] = {
        {QStringLiteral("Packing line 3"), QStringLiteral("Shipping"), DateToOle(QDate(2000, 12, 1)),
         Currency::fromCount(23500)},
        {QStringLiteral("O'Brien's \"lift\"; DROP TABLE Jobs; --"),
         QStringLiteral("'); DELETE FROM Tasks WHERE ('1'='1"),
         DateTimeToOle(QDateTime(QDate(2026, 12, 15), QTime(14, 30))), Currency::max()},
        {QStringLiteral("Lager Süd — Ωμέγα 倉庫 📦"), QStringLiteral("SELECT * FROM Jobs; :JID @x $y"),
         DateToOle(QDate(1899, 12, 30)), Currency::min()},
        {QString(), QString(), DateToOle(QDate(9999, 12, 31)), Currency()},
    };

    std::vector<std::shared_ptr<CTask>> tasks;
    auto t1 = sampleTask(QStringLiteral("Lift 'A'; --"));
    tasks.push_back(t1);
    auto t2 = sampleTask(QStringLiteral("Hebe 📦 ключ"));
    t2->setLC(23);
    // A float widens to a double without loss, so even the largest and the smallest positive float
    // must come back exactly equal. Writing either through rounded text on the way would show
    // here.
    t2->setMaxWgt(std::numeric_limits<float>::max());
    t2->setAvgWgt(std::numeric_limits<float>::denorm_min());
    t2->setFrequency(Currency::fromCount(1));  // 0.0001
    t2->setDestControl(false);
    t2->setCoupling(QStringLiteral("fair"));
    // 0.1f has no exact binary form, so its nearest float has to survive unchanged, not just a
    // value that prints as 0.1.
    t2->setDuration(0.1f);
    // The angles and distances are 16-bit. Both ends and a negative value show that the sign is
    // kept and nothing is narrowed or wrapped while copying.
    t2->setAngleOrigin(INT16_MIN);
    t2->setAngleDest(INT16_MAX);
    t2->setHorizonOrigin(-1);
    t2->setVertDest(INT16_MIN);
    tasks.push_back(t2);
    auto t3 = std::make_shared<CTask>();  // a new task: zeros and empty texts
    t3->setName(QStringLiteral("Empty"));
    tasks.push_back(t3);

    // The same three tasks are saved again under each of the four headers, which is why the
    // closing counts expect 4 jobs and 4 x 3 = 12 task records rather than 3 shared ones.
    for (const auto& h : headers) {
        SCOPED_TRACE(h.title.toStdString());
        CJob job;
        job.setJobTitle(h.title);
        // The three endings keep department, analyst and description different from one another.
        // Two columns swapped in a stored query or in the copying code would otherwise go
        // unnoticed.
        job.setDepartment(h.other + QStringLiteral(" dept"));
        job.setAnalyst(h.other + QStringLiteral(" analyst"));
        job.setJobDescription(h.other + QStringLiteral("\nline two\ttab"));
        job.setAnalysisDate(h.date);
        for (const auto& t : tasks)
            addTask(job, *t);
        store().SaveJob(job, h.cli);
        const int32_t id = job.JobID();

        CJob back;
        RecordingListTarget list;
        // RetrieveOneJob fills the header and gives the list a name and an ID per task. The ID is
        // what RetrieveOneTask needs below to bring the full task into back.Task().
        store().RetrieveOneJob(back, id, list);
        EXPECT_EQ(back.JobTitle(), h.title);
        EXPECT_EQ(back.Department(), h.other + QStringLiteral(" dept"));
        EXPECT_EQ(back.Analyst(), h.other + QStringLiteral(" analyst"));
        EXPECT_EQ(back.JobDescription(), h.other + QStringLiteral("\nline two\ttab"));
        // The doubles are compared exactly although the file keeps the date as ISO text. 14:30 is
        // the day fraction 870 / 1440 = 0.604166..., which binary cannot hold exactly, so the
        // conversion back from text has to arrive at the very same double.
        EXPECT_EQ(back.AnalysisDate(), h.date);
        ASSERT_EQ(list.items.size(), tasks.size());
        for (size_t i = 0; i < tasks.size(); ++i) {
            EXPECT_EQ(list.items[i].first, tasks[i]->Name());
            store().RetrieveOneTask(back, list.items[i].second);
            expectSameTask(back.Task(), *tasks[i]);
        }

        // The round trip alone would also pass if writing and reading shared the same mistake.
        // Looking at the columns directly pins down the stored form that other programs meet.
        RawDb raw(path);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT CLI FROM Jobs WHERE ID = %1").arg(id)),
                  QString::number(h.cli.count()));
        // CLI is kept as a whole count of ten-thousandths, 23500 for 2.35. As a REAL, counts
        // beyond 2^53 would lose their last digits, and the largest and smallest Currency could
        // not come back.
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT typeof(CLI) FROM Jobs WHERE ID = %1").arg(id)),
                  QStringLiteral("integer"));
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT AnalysisDate FROM Jobs WHERE ID = %1").arg(id)),
                  OleDateToIso(h.date));
    }
    RawDb raw(path);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Jobs")), 4);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Tasks")), 12);
    // Pins two storage forms: a true DestControl is -1, not 1, and a frequency is a count of
    // ten-thousandths, so 12345 means 1.2345. Four records carry this name, one per header, hence
    // the LIMIT.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT DestControl || ',' || Freq FROM Tasks "
                                        "WHERE Taskname = 'Lift ''A''; --' LIMIT 1")),
              QStringLiteral("-1,12345"));
}

TEST_F(JobDbTest, ASaveStoresTasksInTheOrderAddedEachTimeAfresh)
{
    CJob job;
    job.setJobTitle(QStringLiteral("Twice"));
    // The names are out of alphabetical order on purpose: sorting by name would give ABC, while
    // the order of adding gives CAB.
    for (const char* name : {"C", "A", "B"})
        addTask(job, *sampleTask(QString::fromLatin1(name)));
    // The worksheet task is changed but not added to the job, so it must neither count in
    // TaskCount nor appear among the stored names.
    job.Task().setName(QStringLiteral("On the worksheet"));
    // The address is taken before the save so that the check afterwards notices a task replaced by
    // an equal copy, which would leave other holders of a reference to it with the wrong object.
    const CTask* worksheetTask = &job.Task();
    store().SaveJob(job, Currency::fromCount(15000));
    const int32_t first = job.JobID();
    // The task on the worksheet is still the current task, the same object.
    EXPECT_EQ(&job.Task(), worksheetTask);
    EXPECT_EQ(job.Task().Name(), QStringLiteral("On the worksheet"));
    EXPECT_EQ(job.TaskCount(), 3);
    store().SaveJob(job, Currency::fromCount(15000));
    // A second save inserts a new record and moves JobID on to it, so a caller that still needs
    // the earlier record must keep its ID, as first does here.
    EXPECT_NE(job.JobID(), first);

    RawDb raw(path);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Jobs")), 2);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Tasks")), 6);
    for (int32_t id : {first, job.JobID()}) {
        // The order of a job's tasks lives in the rising IDs of its JobTasks records. The inner
        // SELECT sorts by them before group_concat joins the names, so a save that linked tasks in
        // another order would not give CAB.
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT group_concat(Taskname, '') FROM (SELECT "
                                            "Taskname FROM JobTasks JOIN Tasks ON Tasks.ID = "
                                            "TaskID WHERE JobID = %1 ORDER BY JobTasks.ID)")
                                 .arg(id)),
                  QStringLiteral("CAB"));
    }
    // Each save has task records of its own.
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(DISTINCT TaskID) FROM JobTasks")), 6);
}

TEST_F(JobDbTest, AJobWithoutTasksStoresOnlyItsRecord)
{
    CJob job;
    job.setJobTitle(QStringLiteral("Header only"));
    // A name typed on the worksheet does not make a task of the job. With nothing added, the save
    // must write a Jobs record and leave Tasks and JobTasks untouched.
    job.Task().setName(QStringLiteral("Being typed"));
    store().SaveJob(job, Currency::fromCount(5));
    EXPECT_GT(job.JobID(), 0);
    EXPECT_EQ(job.Task().Name(), QStringLiteral("Being typed"));
    RawDb raw(path);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Jobs")), 1);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Tasks")), 0);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM JobTasks")), 0);
}

// The third task's link fails: nothing of the job stays, the file is exactly
// as it was, and the caller learns what failed.
TEST_F(JobDbTest, AFailureInTheThirdTaskRollsBackTheWholeSave)
{
    // This job is needed for the failure below: its link supplies the ID that the replaced query
    // uses a second time. It also gives the rollback something older that must survive.
    CJob earlier;
    earlier.setJobTitle(QStringLiteral("Earlier"));
    addTask(earlier, *sampleTask(QStringLiteral("E")));
    store().SaveJob(earlier, Currency::fromCount(10000));
    // A link query that breaks on the third link of a job: it reuses an ID.
    replaceQuery(QStringLiteral("qrySaveJobTask"),
                 QStringLiteral("INSERT INTO JobTasks (ID, TaskID, JobID) VALUES (CASE WHEN "
                                "(SELECT count(*) FROM JobTasks WHERE JobID = :JobID) >= 2 THEN "
                                "(SELECT min(ID) FROM JobTasks) END, :TaskID, :JobID)"));
    // The snapshots come after replaceQuery, because that call changes the database too. The bytes
    // catch a change to the file itself, the dump one in what SQL reads out of it.
    const QByteArray before = fileBytes(path);
    const QString contentsBefore = RawDb(path).dump();

    // Traced through the replaced query: for A and B the job has 0 and 1 links, so the CASE gives
    // Null and SQLite picks an ID. For C it has 2, so the query asks for the ID of the link of
    // "Earlier" and the insert fails. By then a job, several records of tasks and two links are
    // written, and D is still to come.
    CJob job;
    job.setJobTitle(QStringLiteral("Broken"));
    for (const char* name : {"A", "B", "C", "D"})
        addTask(job, *sampleTask(QString::fromLatin1(name)));
    const int32_t jobIdBefore = job.JobID();
    job.Task().setName(QStringLiteral("Typed"));
    const BrennockError e = expectFailure([&] { store().SaveJob(job, Currency::fromCount(20000)); },
                                          QStringLiteral("The job was not saved"));
    EXPECT_EQ(job.Task().Name(), QStringLiteral("Typed"));
    EXPECT_TRUE(e.description().contains(QStringLiteral("qrySaveJobTask"))) << e.what();
    EXPECT_EQ(e.source(), QStringLiteral("CJob::SaveJob"));
    // The ID handed out inside the failed transaction belongs to no record after the rollback.
    // Keeping it would make the job point at nothing, or later at some other job given the same
    // number.
    EXPECT_EQ(job.JobID(), jobIdBefore);
    EXPECT_EQ(fileBytes(path), before);
    RawDb raw(path);
    EXPECT_EQ(raw.dump(), contentsBefore);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Jobs")), 1);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Tasks")), 1);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM JobTasks")), 1);
}

TEST_F(JobDbTest, MissingQueriesAndParametersFailAtTheStepThatNeedsThem)
{
    CJob job;
    job.setJobTitle(QStringLiteral("J"));
    addTask(job, *sampleTask(QStringLiteral("A")));
    // The replaced query is valid SQL with a fixed 1 in place of :JobID. It therefore fails only
    // when the save looks for the parameter by name, not when SQLite compiles it.
    replaceQuery(QStringLiteral("qrySaveJobTask"),
                 QStringLiteral("INSERT INTO JobTasks (TaskID, JobID) VALUES (:TaskID, 1)"));
    expectFailure([&] { store().SaveJob(job, Currency()); },
                  QStringLiteral("The stored query qrySaveJobTask has no parameter JobID."));

    replaceQuery(QStringLiteral("qryGetTasks"),
                 QStringLiteral("SELECT Taskname, AngleDest FROM Tasks WHERE ID = :TaskID"));
    {
        RawDb raw(path);
        // The record T gets ID 1, which the retrieval below relies on. That works because the
        // failed save above left no task record behind.
        raw.exec(QStringLiteral("INSERT INTO Tasks (Taskname, AngleDest) VALUES ('T', 5); "
                                "DELETE FROM StoredQueries WHERE Name = 'qryGetAllTasks'"));
    }
    // The query now gives just Taskname and AngleDest, the first two fields in the copying order.
    // The copy stops at the third, AngleOrigin, when T and 5 are already in the task: a failed
    // read can leave a task partly overwritten.
    job.Task().setAngleOrigin(77);
    expectFailure([&] { store().RetrieveOneTask(job, 1); },
                  QStringLiteral("The stored query qryGetTasks gives no field AngleOrigin."));
    EXPECT_EQ(job.Task().Name(), QStringLiteral("T"));
    EXPECT_EQ(job.Task().AngleDest(), 5);
    RecordingListTarget list;
    expectFailure([&] { store().RetrieveAllTasks(job, list); },
                  QStringLiteral("The job database has no stored query qryGetAllTasks."));
}

// A Null Coupling stops the copy at that field: the fields before it in the
// copying order are already set, the ones after are not.
TEST_F(JobDbTest, ANullCouplingFailsAfterTheFieldsBeforeItWereCopied)
{
    CJob job;
    addTask(job, *sampleTask(QStringLiteral("Stored")));
    store().SaveJob(job, Currency());
    RawDb raw(path);
    raw.exec(QStringLiteral("UPDATE Tasks SET Coupling = NULL"));
    const int32_t taskID = int32_t(raw.count(QStringLiteral("SELECT ID FROM Tasks")));

    // The reader starts with values of its own, so that a field the copy reached can be told from
    // one it did not.
    CJob reader;
    CTask& t = reader.Task();
    t.setName(QStringLiteral("old"));
    t.setDuration(7.0f);
    t.setLC(23);
    t.setCoupling(QStringLiteral("Good"));
    expectFailure([&] { store().RetrieveOneTask(reader, taskID); },
                  QStringLiteral("The field Coupling of the stored query qryGetTasks is empty "
                                 "(Null) and cannot be read as text."));
    const auto stored = sampleTask(QStringLiteral("Stored"));
    EXPECT_EQ(t.Name(), QStringLiteral("Stored"));
    EXPECT_EQ(t.AngleDest(), stored->AngleDest());
    EXPECT_EQ(t.AngleOrigin(), stored->AngleOrigin());
    EXPECT_EQ(t.AvgWgt(), stored->AvgWgt());
    // The order seen here is name, AngleDest, AngleOrigin and AvgWgt before Coupling, with
    // Duration and LC after it. Changing the copying order in the store changes which fields a
    // failed read leaves behind, and so breaks these checks.
    EXPECT_EQ(t.Coupling(), QStringLiteral("Good"));
    EXPECT_EQ(t.Duration(), 7.0f);
    EXPECT_EQ(t.LC(), 23);
}

// ------------------------------------------------------------ the tree

TEST_F(JobDbTest, NodeTextsShowTheStoredValues)
{
    CJob job;
    job.setJobTitle(QStringLiteral("T"));
    job.setAnalysisDate(DateToOle(QDate(2000, 12, 1)));
    // An lc of 51 shows pounds, while 23 and the odd value 7 show kilograms. The frequencies are
    // counts of ten-thousandths: 20000 reads 2, 1 reads 0.0001 and 123456 reads 12.3456. The
    // weights must print as short decimals, so 0.1f is not shown as 0.100000001 and 1e10f gets no
    // exponent.
    const struct {
        const char* name;
        int16_t lc;
        float avg, max;
        int64_t freq;
        const char* text;
    } tasks[] = {
        {"N", 51, 20, 30, 20000,
         "N  Avg. Weight = 20 Lb.  Maximum Wgt. = 30 Lb.   Frequency = 2 Lifts per minute"},
        {"K", 23, 9.5f, 12.25f, 1,
         "K  Avg. Weight = 9.5 Kg.  Maximum Wgt. = 12.25 Kg.   Frequency = 0.0001 Lifts per "
         "minute"},
        {"Odd", 7, 0.1f, 1e10f, 123456,
         "Odd  Avg. Weight = 0.1 Kg.  Maximum Wgt. = 10000000000 Kg.   Frequency = 12.3456 Lifts "
         "per minute"},
    };
    for (const auto& s : tasks) {
        CTask t;
        t.setName(QString::fromLatin1(s.name));
        t.setLC(s.lc);
        t.setAvgWgt(s.avg);
        t.setMaxWgt(s.max);
        t.setFrequency(Currency::fromCount(s.freq));
        addTask(job, t);
    }
    store().SaveJob(job, Currency::fromCount(23500));

    RecordingTreeTarget tree;
    store().RetrieveJobs(job, tree);
    // Five nodes are the root, the job and its three tasks. Job nodes carry a key, J and the ID,
    // plus the ID as tag; task nodes have neither and hang on their job's key.
    ASSERT_EQ(tree.nodes.size(), 5u);
    EXPECT_EQ(tree.nodes[0].parentKey, QString());
    EXPECT_EQ(tree.nodes[0].key, QStringLiteral("JOBS"));
    EXPECT_EQ(tree.nodes[0].text, QStringLiteral("JOB DATA"));
    EXPECT_FALSE(tree.nodes[0].tag.has_value());
    const auto& jobNode = tree.nodes[1];
    EXPECT_EQ(jobNode.parentKey, QStringLiteral("JOBS"));
    EXPECT_EQ(jobNode.key, QStringLiteral("J%1").arg(job.JobID()));
    EXPECT_EQ(jobNode.tag, job.JobID());
    // The count 23500 shows as 2.35 without trailing zeros. The date has no leading zero in its
    // day, and since it falls on midnight no time follows it.
    EXPECT_EQ(jobNode.text, QStringLiteral("T    CLI =  2.35    Analysis Date 12/1/2000"));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tree.nodes[2 + i].parentKey, jobNode.key);
        EXPECT_EQ(tree.nodes[2 + i].key, QString());
        EXPECT_FALSE(tree.nodes[2 + i].tag.has_value());
        EXPECT_EQ(tree.nodes[2 + i].text, QString::fromUtf8(tasks[i].text));
    }

    // Empty (Null) values add nothing; a Null LC shows kilograms; a Null
    // title or name shows as empty text.
    RawDb raw(path);
    // The statements run in order, so the last one gives AnalysisDate a value again after the
    // first set it to Null. What remains is a Null CLI and title, and a date with a time of day,
    // which adds the time in the locale's short form to the node text.
    raw.exec(QStringLiteral("UPDATE Jobs SET CLI = NULL, AnalysisDate = NULL, JobTitle = NULL; "
                            "UPDATE Tasks SET AvgWgt = NULL, MaxWgt = NULL, Freq = NULL, "
                            "LC = NULL, Taskname = NULL WHERE Taskname = 'N'; "
                            "UPDATE Jobs SET AnalysisDate = '2000-12-01T14:30:00'"));
    store().RetrieveJobs(job, tree);
    ASSERT_EQ(tree.nodes.size(), 5u);
    EXPECT_EQ(tree.nodes[1].text,
              QStringLiteral("    CLI =      Analysis Date 12/1/2000 ") +
                  QLocale().toString(QTime(14, 30), QLocale::ShortFormat));
    EXPECT_EQ(tree.nodes[2].text,
              QStringLiteral("  Avg. Weight =  Kg.  Maximum Wgt. =  Kg.   Frequency =  Lifts per "
                             "minute"));
    // Numbers go back into the emptied task so that its name is the one Null left from that update
    // when the job is opened below. The task has to be found by IS NULL, since its name N is gone.
    raw.exec(QStringLiteral("UPDATE Tasks SET AvgWgt = 1, MaxWgt = 1, Freq = 1, LC = 51 "
                            "WHERE Taskname IS NULL"));
    CJob opened;
    RecordingListTarget list;
    // A title set beforehand shows that a Null in the file overwrites the field with empty text
    // instead of leaving the old one standing.
    opened.setJobTitle(QStringLiteral("before"));
    store().RetrieveOneJob(opened, job.JobID(), list);
    EXPECT_EQ(opened.JobTitle(), QString());
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].first, QString());
}

// Jobs that share a title are two nodes (saving a job twice stores it twice);
// rebuilding the tree leaves one copy of each node.
TEST_F(JobDbTest, SameTitlesAndRebuildsGiveOneNodePerJob)
{
    CJob job;
    job.setJobTitle(QStringLiteral("Same"));
    addTask(job, *sampleTask(QStringLiteral("A")));
    addTask(job, *sampleTask(QStringLiteral("B")));
    store().SaveJob(job, Currency());
    const int32_t first = job.JobID();
    // Saved again as a new job of the same title, not as a revision.
    job.setRevisionOf(std::nullopt);
    store().SaveJob(job, Currency());
    const int32_t second = job.JobID();

    RecordingTreeTarget tree;
    // The second call must clear the target before filling it again. The result is 7 nodes, from
    // the root, two jobs and two tasks under each; without the clearing there would be 14.
    store().RetrieveJobs(job, tree);
    store().RetrieveJobs(job, tree);
    EXPECT_EQ(tree.clears, 2);
    ASSERT_EQ(tree.nodes.size(), 7u);
    EXPECT_EQ(tree.childTexts(QStringLiteral("JOBS")).size(), 2);
    EXPECT_EQ(tree.childTexts(QStringLiteral("J%1").arg(first)).size(), 2);
    EXPECT_EQ(tree.childTexts(QStringLiteral("J%1").arg(second)).size(), 2);
    EXPECT_EQ(job.JobID(), second);  // the last job listed

    // A task linked to two jobs shows under both; a link whose task record is
    // gone shows nothing.
    RawDb raw(path);
    // The smallest TaskID of the first job is its task A, saved before B. Linking it to the second
    // job adds the newest link there, so it comes third under that job, after the job's own A and
    // B.
    raw.exec(QStringLiteral("INSERT INTO JobTasks (JobID, TaskID) SELECT %1, min(TaskID) FROM "
                            "JobTasks WHERE JobID = %2")
                 .arg(second)
                 .arg(first));
    // No task has the ID 999. The first job must still show two tasks: in the tree a dangling link
    // is skipped, whereas opening such a job fails.
    raw.exec(QStringLiteral("INSERT INTO JobTasks (JobID, TaskID) VALUES (%1, 999)").arg(first));
    store().RetrieveJobs(job, tree);
    EXPECT_EQ(tree.childTexts(QStringLiteral("J%1").arg(first)).size(), 2);
    const QStringList underSecond = tree.childTexts(QStringLiteral("J%1").arg(second));
    ASSERT_EQ(underSecond.size(), 3);
    EXPECT_TRUE(underSecond[2].startsWith(QStringLiteral("A  Avg.")));
}

TEST_F(JobDbTest, AnEmptyDatabaseGivesOnlyTheRoot)
{
    CJob job;
    RecordingTreeTarget tree;
    // The stale node shows that the target is cleared even when there are no jobs to list.
    tree.addNode(QString(), QStringLiteral("OLD"), QStringLiteral("stale"), std::nullopt);
    store().RetrieveJobs(job, tree);
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_EQ(tree.nodes[0].key, QStringLiteral("JOBS"));
    RecordingListTarget list;
    store().RetrieveAllTasks(job, list);
    EXPECT_TRUE(list.items.empty());
}

// Another SQLite tool may leave any header field Null; the job opens with
// those fields empty, and saved again it keeps the date empty.
TEST_F(JobDbTest, NullHeaderFieldsOpenAsEmpty)
{
    CJob saved;
    saved.setJobTitle(QStringLiteral("Filled elsewhere"));
    saved.setAnalysisDate(DateToOle(QDate(2026, 12, 15)));
    addTask(saved, *sampleTask(QStringLiteral("T")));
    store().SaveJob(saved, Currency::fromCount(12500));
    RawDb(path).exec(QStringLiteral("UPDATE Jobs SET Department = NULL, Analyst = NULL, "
                                    "JobDescription = NULL, AnalysisDate = NULL"));

    CJob job;
    // The three texts are filled first, so that empty results prove they were overwritten and not
    // simply left alone.
    job.setDepartment(QStringLiteral("before"));
    job.setAnalyst(QStringLiteral("before"));
    job.setJobDescription(QStringLiteral("before"));
    RecordingListTarget list;
    store().RetrieveOneJob(job, saved.JobID(), list);
    EXPECT_EQ(job.Department(), QString());
    EXPECT_EQ(job.Analyst(), QString());
    EXPECT_EQ(job.JobDescription(), QString());
    EXPECT_EQ(job.JobTitle(), QStringLiteral("Filled elsewhere"));
    EXPECT_FALSE(job.HasAnalysisDate());
    ASSERT_EQ(list.items.size(), 1u);

    store().SaveJob(job, Currency::fromCount(12500));
    // quote() turns a Null into the word NULL and an empty text into two quote marks, so this
    // tells a date that stayed Null from one saved as empty text. JobID is by now that of the new
    // record.
    EXPECT_EQ(RawDb(path).scalar(QStringLiteral("SELECT quote(AnalysisDate) FROM Jobs WHERE ID = %1")
                                     .arg(job.JobID())),
              QStringLiteral("NULL"));
}

// ------------------------------------------------------------ the task list

TEST_F(JobDbTest, OpeningAJobListsItsTasksAndEmptiesTheJob)
{
    CJob saved;
    saved.setJobTitle(QStringLiteral("Three"));
    saved.setDepartment(QStringLiteral("Dock"));
    for (const char* name : {"X", "Y", "Z"})
        addTask(saved, *sampleTask(QString::fromLatin1(name)));
    store().SaveJob(saved, Currency());

    CJob job;
    // The job starts with two tasks that are not in the file, to show that opening another job
    // drops them. The stored tasks go to the list and are not added to the job, so its count is 0,
    // not 3.
    addTask(job, *sampleTask(QStringLiteral("in the job")));
    addTask(job, *sampleTask(QStringLiteral("also")));
    ASSERT_EQ(job.TaskCount(), 2);
    RecordingListTarget list;
    store().RetrieveOneJob(job, saved.JobID(), list);
    EXPECT_EQ(job.TaskCount(), 0);
    EXPECT_EQ(job.Tasks().count(), 0);
    EXPECT_EQ(job.Department(), QStringLiteral("Dock"));
    ASSERT_EQ(list.items.size(), 3u);
    RawDb raw(path);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.items[i].first, QString(QChar(u'X' + int(i))));
        // The name and the ID of a list entry must belong to the same record, because the ID is
        // all that a later RetrieveOneTask has to go by.
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT Taskname FROM Tasks WHERE ID = %1")
                                 .arg(list.items[i].second)),
                  list.items[i].first);
    }
    EXPECT_EQ(job.Task().Name(), QStringLiteral("Z"));  // the last task read
    // What the job keeps of its last read holds no read of the file open.
    EXPECT_FALSE(anyStatementBusy(fileHandle(database->db())));
    // Reading a single task has to end its statement too. A SELECT left unfinished keeps its read
    // transaction open, which can hold up another program's write to the same file.
    store().RetrieveOneTask(job, list.items[0].second);
    EXPECT_FALSE(anyStatementBusy(fileHandle(database->db())));
}

TEST_F(JobDbTest, AllTasksListsRepeatedNamesWithTheirOwnIDs)
{
    CJob job;
    job.setJobTitle(QStringLiteral("J"));
    addTask(job, *sampleTask(QStringLiteral("Lift")));
    addTask(job, *sampleTask(QStringLiteral("Carry")));
    store().SaveJob(job, Currency());
    // Saved again as a new job (a revision's tasks would be its History's).
    job.setRevisionOf(std::nullopt);
    store().SaveJob(job, Currency());
    RecordingListTarget list;
    store().RetrieveAllTasks(job, list);
    ASSERT_EQ(list.items.size(), 4u);
    // A set drops duplicates, so four IDs in it mean that equal names still lead to four separate
    // records.
    QSet<int32_t> ids;
    int lifts = 0;
    for (const auto& [name, id] : list.items) {
        ids.insert(id);
        lifts += name == QLatin1String("Lift");
    }
    EXPECT_EQ(ids.size(), 4);
    EXPECT_EQ(lifts, 2);
}

// Records removed by other means: a clear failure that names what is missing.
TEST_F(JobDbTest, RecordsThatNoLongerExistFailNamingWhatIsMissing)
{
    CJob job;
    job.setJobTitle(QStringLiteral("J"));
    addTask(job, *sampleTask(QStringLiteral("A")));
    addTask(job, *sampleTask(QStringLiteral("B")));
    store().SaveJob(job, Currency());
    const int32_t id = job.JobID();
    RecordingListTarget list;
    expectFailure([&] { store().RetrieveOneJob(job, id + 100, list); },
                  QStringLiteral("The job (ID %1) is no longer in the job database.").arg(id + 100));
    expectFailure([&] { store().RetrieveOneTask(job, 4242); },
                  QStringLiteral("The task (ID 4242) is no longer in the job database."));

    RawDb raw(path);
    // Tasks are saved in order, so the highest TaskID is that of B. Deleting its record alone
    // leaves the link in place, which is the state the next failure has to report.
    const QString second = raw.scalar(QStringLiteral("SELECT max(TaskID) FROM JobTasks"));
    raw.exec(QStringLiteral("DELETE FROM Tasks WHERE ID = %1").arg(second));
    // The list is emptied so that the count of one below covers this call alone: A is listed
    // before the missing B stops the reading. Callers must expect a partly filled list after a
    // failure.
    list.items.clear();
    expectFailure([&] { store().RetrieveOneJob(job, id, list); },
                  QStringLiteral("A task of this job (task ID %1) is no longer in the job database.")
                      .arg(second));
    ASSERT_EQ(list.items.size(), 1u);  // what was listed before the failure stays
    EXPECT_EQ(list.items[0].first, QStringLiteral("A"));
}

// ------------------------------------------------------------ a killed writer

// A program killed in the middle of saving leaves a sound file in which every
// stored job has all its tasks and links.
TEST_F(JobDbTest, AWriterKilledMidSaveLeavesOnlyCompleteJobs)
{
    // An SQLite connection must not be carried across fork(), as both processes would then act on
    // the same file handles and locks. The parent closes its own here, and the child opens a new
    // one.
    database.reset();
    // The rounds wait for 5, 12 and 19 new jobs and then a further 1.0, 2.7 and 4.4 milliseconds,
    // so that the kills fall at different points of a save.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            try {
                database = std::make_unique<CDatabase>();
                database->setdbName(path);
                for (int i = 0;; ++i) {
                    CJob job;
                    // The number of tasks runs from 1 to 6 and starts over: i = 5 gives 6, i = 6
                    // gives 1. The title records it, so that each stored job says how many links
                    // it must have.
                    const int n = 1 + i % 6;
                    job.setJobTitle(QStringLiteral("%1 tasks").arg(n));
                    for (int k = 0; k < n; ++k)
                        addTask(job, *sampleTask(QStringLiteral("T%1").arg(k)));
                    store().SaveJob(job, Currency::fromCount(i));
                }
            } catch (...) {
            }
            // The child must not return into the test framework, or two processes would go on
            // running the tests. _exit also skips the exit handlers and the output buffers copied
            // from the parent.
            _exit(3);
        }
        RawDb watcher(path);
        const long long start = watcher.count(QStringLiteral("SELECT count(*) FROM Jobs"));
        QElapsedTimer timer;
        timer.start();
        // The watcher sees committed jobs only, so the count proves that whole saves are getting
        // through before the kill. The limit of 20 seconds keeps a stuck writer from hanging the
        // test.
        while (watcher.count(QStringLiteral("SELECT count(*) FROM Jobs")) < start + 5 + round * 7
               && timer.elapsed() < 20000)
            QThread::msleep(2);
        QThread::usleep(1000 + round * 1700);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // kill() also succeeds on a child that has ended but was not yet waited for. The status is
        // what shows that the writer was still at work when the signal came.
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    }
    // SQLite undoes an unfinished transaction when the file is next used after a crash, so the
    // checks look at the recovered state through a fresh connection.
    RawDb raw(path);
    EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_GE(raw.count(QStringLiteral("SELECT count(*) FROM Jobs")), 5);
    // Every job has as many links as its title says, each to a stored task,
    // and no task is without its link.
    EXPECT_EQ(raw.count(QStringLiteral(
                  "SELECT count(*) FROM Jobs WHERE CAST(JobTitle AS INTEGER) <> (SELECT count(*) "
                  "FROM JobTasks JOIN Tasks ON Tasks.ID = TaskID WHERE JobID = Jobs.ID)")),
              0);
    EXPECT_EQ(raw.count(QStringLiteral("SELECT count(*) FROM Tasks WHERE ID NOT IN (SELECT "
                                       "TaskID FROM JobTasks)")),
              0);
    EXPECT_EQ(CheckJobDatabase(path), QStringList());
}
