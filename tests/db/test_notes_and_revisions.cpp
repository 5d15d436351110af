// What a job database of layout 3 and 4 keeps beside the jobs, on every
// engine alike: findings, notes and photos saved, read and deleted with
// their job, and revisions of a job saved from two sessions at once.

#include "db_test_support.h"
#include "job_notes.h"
#include "job_revisions.h"
#include "job_store.h"
#include "layout_steps.h"
#include "query_contract.h"
#include "test_session.h"

#include <QHash>

namespace {

// Bytes that stand for a photo: the database keeps them as they are.
QByteArray photoBytes(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + (i >> 9));
    return bytes;
}

std::unique_ptr<CJob> notedJob()
{
    auto job = std::make_unique<CJob>();
    job->setJobTitle(QStringLiteral("Goods in"));
    job->setFindings(QStringLiteral("Raise the pallet.\nRotate the sack task\u2014twice a shift."));
    CTask lift = *sampleTask(QStringLiteral("Lift"));
    lift.setNote(QStringLiteral("<b>kneels</b> for the bottom layer"));
    // One photo in many parts, one of exactly one part, and the most a task
    // has.
    QList<TaskPhoto> photos = {{photoBytes(3 * PhotoPartBytes + 17, 'a'), "png"},
                               {photoBytes(PhotoPartBytes, 'b'), "jpeg"}};
    for (int i = 2; i < CTask::MaxPhotos; ++i)
        photos.push_back({photoBytes(1000 + i, char('c' + i)), "jpeg"});
    lift.setPhotos(photos);
    CTask plain = *sampleTask(QStringLiteral("Plain"));
    CTask shelf = *sampleTask(QStringLiteral("Shelf"));
    shelf.setPhotos({{photoBytes(5000, 'z'), "png"}});
    for (CTask* t : {&lift, &plain, &shelf}) {
        job->Task() = *t;
        job->AddTask();
        job->Reset();
    }
    return job;
}

void expectSameNotes(const StoredJob& stored, const CJob& job, bool photos)
{
    EXPECT_EQ(stored.findings, job.findings());
    ASSERT_EQ(stored.tasks.size(), size_t(job.TaskCount()));
    for (int p = 1; p <= job.TaskCount(); ++p) {
        const CTask& saved = *job.Tasks().item(p);
        const CTask& read = stored.tasks[size_t(p - 1)];
        EXPECT_EQ(read.note(), saved.note()) << p;
        if (photos)
            EXPECT_EQ(read.photos(), saved.photos()) << p;
        else
            EXPECT_TRUE(read.photos().isEmpty()) << p;
    }
}

}  // namespace

TEST_P(JobsOnEngine, FindingsNotesAndPhotosComeBackAsTheyWereSaved)
{
    const std::unique_ptr<CJob> job = notedJob();
    const int32_t id = store().SaveJob(*job, Currency::fromCount(23400));

    expectSameNotes(store().ReadJob(id, JobParts::Everything), *job, true);
    expectSameNotes(store().ReadJob(id, JobParts::Texts), *job, false);
    const StoredJob figures = store().ReadJob(id);
    EXPECT_TRUE(figures.findings.isEmpty());
    EXPECT_TRUE(figures.tasks.at(0).note().isEmpty());

    // An export walk takes the texts; a check's walk everything.
    std::vector<StoredJob> walked;
    for (const JobParts parts : {JobParts::Texts, JobParts::Everything}) {
        walked.clear();
        store().ForEachJob([&](const StoredJob& j) { walked.push_back(j); },
                           [](const LeftOutRecord& r) { ADD_FAILURE() << r.why.toStdString(); }, parts);
        ASSERT_EQ(walked.size(), 1u);
        expectSameNotes(walked[0], *job, parts == JobParts::Everything);
    }

    // A task picked from the list comes with its note and photos; one
    // without them leaves none of the task before it behind.
    CJob window;
    store().RetrieveOneTask(window, walked[0].taskIds[0]);
    EXPECT_EQ(window.Task().note(), job->Tasks().item(1)->note());
    EXPECT_EQ(window.Task().photos(), job->Tasks().item(1)->photos());
    store().RetrieveOneTask(window, walked[0].taskIds[1]);
    EXPECT_FALSE(window.Task().hasNotes());

    // Deleted with its job; nothing of them is left to refer to it.
    store().DeleteJob(id);
    EXPECT_THROW(store().ReadJob(id, JobParts::Everything), DamagedRecordError);
    EXPECT_TRUE(ReadAllTexts(store().connection()).findings.isEmpty());
    EXPECT_TRUE(ReadAllTexts(store().connection()).notes.isEmpty());
    EXPECT_EQ(CheckJobDatabase(name), QStringList());
}

TEST_P(JobsOnEngine, RevisionsLineUpAndTheListShowsEachJobOnceAsItsLatest)
{
    std::unique_ptr<CJob> job = notedJob();
    const int32_t first = store().SaveJob(*job, Currency::fromCount(10000));
    const std::optional<JobRevision> own = RevisionOf(store().connection(), first);
    ASSERT_TRUE(own.has_value());
    EXPECT_FALSE(own->previous.has_value());
    ASSERT_TRUE(own->savedAt.has_value());
    EXPECT_FALSE(own->savedBy.isEmpty());
    if (!database->db()->isServer()) {
        EXPECT_EQ(own->savedBy, SystemUserName());
    }

    // The job in hand is now the stored one: saved again, it revises it.
    job->setJobTitle(QStringLiteral("Goods in, redesigned"));
    const int32_t second = store().SaveJob(*job, Currency::fromCount(9000));
    const int32_t third = store().SaveJob(*job, Currency::fromCount(8000));
    EXPECT_EQ(RevisionOf(store().connection(), second)->previous, first);
    EXPECT_EQ(RevisionOf(store().connection(), third)->previous, second);
    EXPECT_EQ(NextRevision(store().connection(), first)->jobId, second);
    EXPECT_FALSE(NextRevision(store().connection(), third).has_value());
    EXPECT_EQ(LatestRevision(store().connection(), first).jobId, third);
    std::vector<int32_t> history;
    for (const HistoryEntry& e : JobHistory(store().connection(), third))
        history.push_back(e.revision.jobId);
    EXPECT_EQ(history, (std::vector<int32_t>{second, first}));
    // Every revision keeps its own notes and photos.
    expectSameNotes(store().ReadJob(first, JobParts::Everything), *job, true);

    // A job started afresh is a line of its own.
    CJob other;
    other.setJobTitle(QStringLiteral("Another"));
    addTask(other, *sampleTask(QStringLiteral("X")));
    const int32_t another = store().SaveJob(other, Currency());
    EXPECT_EQ(CheckJobDatabase(name), QStringList());

    for (const bool inOneResult : {true, false}) {
        SCOPED_TRACE(inOneResult ? "in one result" : "query by query");
        if (!inOneResult)
            removeTreeQueries();
        CJob working;
        RecordingTreeTarget tree;
        store().RetrieveJobs(working, tree);
        EXPECT_EQ(tree.childTexts(QStringLiteral("JOBS")).size(), 2);
        EXPECT_FALSE(tree.childTexts(JobNodeKey(third)).isEmpty());
        EXPECT_TRUE(tree.childTexts(JobNodeKey(first)).isEmpty());
        EXPECT_FALSE(tree.childTexts(JobNodeKey(another)).isEmpty());
    }

    // Deleting the job deletes its whole history, and nothing else.
    store().DeleteJob(third);
    for (const int32_t id : {first, second, third})
        EXPECT_THROW(store().ReadJob(id), DamagedRecordError) << id;
    EXPECT_NO_THROW(store().ReadJob(another));
}

// Two analysts open the same job; the second to save is told who saved a
// newer revision and when, and chooses; a job deleted meanwhile is said to
// be gone.
TEST_P(JobsOnEngine, AConflictBetweenTwoSessionsIsNeverSilent)
{
    CJob original;
    original.setJobTitle(QStringLiteral("Shared"));
    addTask(original, *sampleTask(QStringLiteral("A")));
    const int32_t opened = store().SaveJob(original, Currency());

    auto other = std::make_unique<CDatabase>();
    other->setdbName(name);
    const auto openWhole = [&](const std::unique_ptr<CDatabase>& session, int32_t id) {
        auto job = std::make_unique<CJob>();
        const StoredJob stored = StoreOf(session).ReadJob(id, JobParts::Everything);
        SetJobHeader(*job, stored);
        for (const CTask& t : stored.tasks) {
            job->Task() = t;
            job->AddTask();
            job->Reset();
        }
        job->setRevisionOf(CJob::StoredAs{id, session->db()->path()});
        return job;
    };
    std::unique_ptr<CJob> mine = openWhole(database, opened);
    std::unique_ptr<CJob> theirs = openWhole(other, opened);

    theirs->setJobTitle(QStringLiteral("Shared, theirs"));
    const int32_t theirRevision = StoreOf(other).SaveJob(*theirs, Currency());
    mine->setJobTitle(QStringLiteral("Shared, mine"));
    const QStringList before = [&] {
        QStringList ids;
        RecordingTreeTarget tree;
        CJob working;
        store().RetrieveJobs(working, tree);
        return tree.childTexts(QStringLiteral("JOBS"));
    }();
    try {
        store().SaveJob(*mine, Currency());
        FAIL() << "saved over their revision";
    } catch (const RevisionConflictError& e) {
        EXPECT_EQ(e.kind(), RevisionConflictError::Kind::NewerRevision);
        EXPECT_EQ(e.openedJob(), opened);
        EXPECT_EQ(e.newest().jobId, theirRevision);
        EXPECT_FALSE(e.newest().savedBy.isEmpty());
        EXPECT_TRUE(e.description().contains(SavedByAndWhen(e.newest()))) << e.description().toStdString();
        // Nothing of mine was stored.
        RecordingTreeTarget tree;
        CJob working;
        store().RetrieveJobs(working, tree);
        EXPECT_EQ(tree.childTexts(QStringLiteral("JOBS")), before);
        // Saved as the newest: both stay in the history.
        mine->setRevisionOf(CJob::StoredAs{e.newest().jobId, database->db()->path()});
    }
    const int32_t myRevision = store().SaveJob(*mine, Currency());
    EXPECT_EQ(RevisionOf(store().connection(), myRevision)->previous, theirRevision);
    EXPECT_EQ(LatestRevision(store().connection(), opened).jobId, myRevision);

    // Theirs, opened from the revision before mine, now conflicts in turn,
    // and saved as a new job it is a line of its own.
    try {
        StoreOf(other).SaveJob(*theirs, Currency());
        FAIL() << "saved over my revision";
    } catch (const RevisionConflictError& e) {
        EXPECT_EQ(e.newest().jobId, myRevision);
    }
    theirs->setRevisionOf(std::nullopt);
    const int32_t separate = StoreOf(other).SaveJob(*theirs, Currency());
    EXPECT_FALSE(RevisionOf(store().connection(), separate)->previous.has_value());

    // Deleted while open: said so, and saved as a new job when asked.
    std::unique_ptr<CJob> stale = openWhole(database, myRevision);
    StoreOf(other).DeleteJob(myRevision);
    try {
        store().SaveJob(*stale, Currency());
        FAIL() << "saved a revision of a deleted job";
    } catch (const RevisionConflictError& e) {
        EXPECT_EQ(e.kind(), RevisionConflictError::Kind::JobDeleted);
        EXPECT_EQ(e.openedJob(), myRevision);
    }
    stale->setRevisionOf(std::nullopt);
    EXPECT_NO_THROW(store().SaveJob(*stale, Currency()));
    EXPECT_EQ(CheckJobDatabase(name), QStringList());
}
