#pragma once

#include "currency.h"
#include "job_copy.h"
#include "job_targets.h"
#include "stored_jobs.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CJob;
class Connection;
class JobAccess;

// The jobs of one job database, through the stored queries of the session it
// is given: saving a job with its tasks, the listings of the window (the All
// Jobs tree, the task list), reading a job whole, deleting one and copying
// them all into another job database.
//
// A store is a view of its session and holds nothing between calls: each
// operation reads what it needs afresh and holds no read of the database
// when it returns. It is cheap to make; the window makes one on its session
// for each command, and each brennock-cli command one on the session it
// opens. Every failure is a BrennockError that reaches the caller; the
// listings tell the user once (through the message sink) which records they
// left out.
//
// The documented procedures keep their names and take the job they save or
// fill: SaveJob, RetrieveJobs, RetrieveOneJob, RetrieveOneTask and
// RetrieveAllTasks.
//
// A stored record that cannot be read (a value of the wrong kind, a task
// that a link names but that is not stored) is read by one rule, whoever
// reads (DamagedRecords below): a listing shows the job with the tasks it
// can read and names what it left out; everything that takes a job further
// (Open in Worksheet, the report, db export, db check, db copy) takes it only
// whole and names the job otherwise.
// The columns of the All Jobs view by which the engine orders the jobs.
enum class JobSortColumn { Title, ID, Date, Analyst, Department, CLI };

struct JobOrder {
    JobSortColumn column = JobSortColumn::Title;
    bool descending = false;
    // The order of qryGetJobs, which its index keeps.
    bool isListingOrder() const { return column == JobSortColumn::Title && !descending; }
};

// A page of the All Jobs view: `rows` jobs from place `offset` (0 the
// first) of the jobs `find` finds (all for an empty one), in `order`. Where
// the page follows one that ended with the job `after` in the order of
// qryGetJobs, without a find, the engine finds its place by its index.
struct JobPageRequest {
    QString find;
    JobOrder order;
    int64_t offset = 0;
    int rows = 100;
    struct After {
        QString title;  // not Null
        int32_t id = 0;
    };
    std::optional<After> after;
};

// A job of a page, with its tasks in stored order, as far as they can be
// read: a task that cannot be read is left out (and named in the page's
// leftOut); a header value that cannot be read is left empty (and named).
struct ListedJob {
    JobNode node;
    bool titleNull = false;
    QString department;
    QString analyst;
    std::optional<int32_t> previous;  // the earlier revision it revises
    std::vector<int32_t> taskIds;
    std::vector<CTask> tasks;
    bool whole = true;  // nothing of it was left out
};

struct JobPage {
    std::vector<ListedJob> jobs;
    std::optional<int64_t> found;  // how many jobs the find finds, with a find
    std::vector<LeftOutRecord> leftOut;
};

class JobStore {
public:
    explicit JobStore(Connection& db) : m_db(db) {}
    // The open database of a session (CDatabase::db()); BrennockError "No
    // job database is open." from `source` when there is none.
    JobStore(const std::shared_ptr<Connection>& db, const QString& source);

    Connection& connection() const { return m_db; }

    // --- saving

    // Writes the job record with `cli` as its CLI, then for each task of the
    // job, in the order it was added, a task record and its link, in one
    // transaction: a save that fails anywhere leaves the database as it was
    // (BrennockError from "CJob::SaveJob", its description beginning "The
    // job was not saved; nothing of it was stored."). Refused, before
    // anything is written, where the database holds triggers. Gives the new
    // job's ID, which the job then holds as its JobID(); the job is
    // otherwise as it was, its current task included.
    //
    // Each job is saved under a new identity (job_identity.h), kept where
    // the layout holds it. A save whose COMMIT was sent but never confirmed
    // (the connection went: CommitUnconfirmedError) is settled by asking the
    // job database, on a new connection, whether it holds the job's
    // identity: it does (the save succeeded), or it does not (a failure
    // saying nothing was stored). When it cannot be asked, the failure is a
    // CommitUnconfirmedError that says so, and the job keeps the identity
    // (CJob::unconfirmedSave): the next save of the same job asks first and
    // stores it only if it is not there.
    struct SaveOutcome {
        QString identity;           // the job's identity
        bool storedBefore = false;  // an earlier unconfirmed save had stored it
    };
    // `identity`, where given, is the one the job goes by (an import's, a
    // copy's); none gives it a new one.
    int32_t SaveJob(CJob& job, Currency cli, SaveOutcome* outcome = nullptr, const QString& identity = QString());
    // The stored job of that identity; nothing when there is none, or the
    // job database keeps no identities.
    std::optional<int32_t> FindJobByIdentity(const QString& identity);
    // Why the job database cannot hold `job` as its layout stands: a task
    // with a value that the layout does not store (a task in centimetres in
    // a database of layout 1), with what to do; empty when it can. Reads the
    // layout again before it says so (another program may have upgraded the
    // database meanwhile). SaveJob refuses such a job with these words.
    QString LayoutShortfall(const CJob& job);

    // --- the window's listings: damaged records are left out and named

    // Rebuilds the All Jobs tree: the root, a node per job and under it a
    // node per task (qryGetJobTree in one result where the catalogue has it,
    // else qryGetJobs, qryGetJobTask and qryGetTasks one by one), and each
    // job's department and analyst for a search. A link whose task is gone
    // adds no node. What was added stays, also when the rebuild fails. The
    // job's working ID (JobID) ends as the ID of the last job listed, as the
    // documented procedure leaves it; saving sets it afresh.
    void RetrieveJobs(CJob& job, JobTreeTarget& tvwJobs);
    // Loads the header of stored job `jobId` into `job`, empties its task
    // collection and lists the job's tasks in `lstTasks`; afterwards the
    // job's current task holds the last task read. A job that is no longer
    // stored, or a task it links to that is gone, is a failure (what was
    // listed before it stays).
    void RetrieveOneJob(CJob& job, int32_t jobId, TaskListTarget& lstTasks);
    // Loads stored task `taskId` into the job's current task, its stored LC
    // included. A task that is no longer stored, or cannot be read, is a
    // failure.
    void RetrieveOneTask(CJob& job, int32_t taskId);
    // Lists every stored task (qryGetAllTasks), each with the first job that
    // lists it, but for the tasks of an earlier revision of a job (where the
    // database keeps revisions); afterwards the job's current task holds the
    // last task read.
    void RetrieveAllTasks(CJob& job, TaskListTarget& lstTasks);
    // The STLI and band of stored tasks, by their IDs (qryGetTasks), for a
    // view that shows them as the tasks come into sight: nothing for a task
    // that is no longer stored, cannot be read or that the calculation fails
    // on, and nothing for any when the frequency table cannot be read.
    std::vector<std::optional<TaskRisk>> TaskRisks(const std::vector<int32_t>& taskIds);

    // --- whole jobs: a job is taken only when every record of it is read

    // One stored job read whole (qryGetOneJob, qryGetJobTask, qryGetTasks),
    // its tasks in stored order; its CLI is left empty (qryGetOneJob does
    // not give it). DamagedRecordError names what cannot be read: a job that
    // is no longer stored, a task that a link names but that is not stored,
    // a value of the wrong kind.
    // `parts` says what it reads beside the figures (the findings and notes,
    // the photos, when and by whom it was saved): a comparison or a marker
    // needs the figures alone, opening it or its report everything.
    StoredJob ReadJob(int32_t id, JobParts parts = JobParts::Figures);
    // Walks the jobs qryGetJobs lists, in its order, and reads each one whole
    // into onJob. A job with any record that cannot be read goes to
    // onLeftOut instead, named with why, and the walk goes on. A failure of a
    // query itself ends the walk. Where the engine exports in one result and
    // the catalogue has qryExportJobs, the same comes from that one result.
    // `parts` as for ReadJob; a record beside a job (a note, a photo) that
    // cannot be read sends the job to onLeftOut too.
    void ForEachJob(const std::function<void(const StoredJob&)>& onJob,
                    const std::function<void(const LeftOutRecord&)>& onLeftOut,
                    JobParts parts = JobParts::Figures);
    // Every record qryGetAllTasks lists: those that can be read (the ID and
    // the task) to onTask, the others to onLeftOut.
    void ForEachTask(const std::function<void(int32_t, const CTask&)>& onTask,
                     const std::function<void(const LeftOutRecord&)>& onLeftOut);

    // --- the All Jobs view a page at a time (job_pages.cpp)
    //
    // Where the catalogue holds the listing queries (job_listing_queries.h;
    // db upgrade adds them), the view reads only the jobs in sight: how many
    // there are, and a page of them at a time with their tasks. Found and
    // ordered by the engine. A job database without them is listed whole
    // (RetrieveJobs).
    bool HasJobPages();
    // How many jobs are stored (qryCountJobs).
    int64_t CountJobs();
    JobPage ReadJobPage(const JobPageRequest& request);

    // --- changing and copying

    // Why jobs cannot be deleted here, in words for a tooltip; empty when
    // they can (DeleteJobUnavailable).
    QString DeleteUnavailable();
    // Deletes a job with its links and the tasks no other job uses, in one
    // transaction (DeleteStoredJob).
    void DeleteJob(int32_t jobId);
    // Copies every job with its tasks into `target`, in one transaction
    // there (CopyJobDatabase).
    CopyCounts CopyTo(JobStore& target);

private:
    const JobAccess& jobAccess() const;
    // Reads what `parts` asks for beside the figures into a job read whole.
    void readBeside(StoredJob& job, JobParts parts);

    Connection& m_db;
};

// --- one stored job, read by one rule

// What a reading of a stored job does with a record it cannot read. Every
// reading of a stored job goes through this rule (JobAccess::readJob and its
// two consequences in job_store.cpp).
enum class DamagedRecords {
    // A listing (the task list of a job) shows what it can read: a task that
    // cannot be read, or whose link cannot, is left out and named, and the
    // rest of the job is read.
    LeaveOut,
    // Whatever takes a job further (Open in Worksheet, the report, db export,
    // db check, db copy) takes it only whole: the first record that cannot
    // be read ends the reading, and the job is refused and named.
    RefuseJob,
};

// A task of a stored job that a reading could not take, in the job's order.
struct LeftOutTask {
    enum class Kind {
        UnreadableLink,  // the link's TaskID cannot be read
        NotStored,       // the link names a task that is not stored: the reading ends there
        Unreadable,      // a value of the task cannot be read
    };
    Kind kind = Kind::Unreadable;
    int32_t taskId = 0;  // 0 for an unreadable link
    QString why;         // what could not be read, in the record reader's words
};

// A stored job as one reading found it: its header, the tasks it could read
// (with their IDs, in stored order) and those it left out.
struct JobReading {
    bool found = false;  // qryGetOneJob gave the job's record
    StoredJob job;       // its CLI is left empty
    std::vector<LeftOutTask> leftOut;
    // The reading brought what is kept beside the job too (its findings,
    // notes and revision record), and whether its tasks have photos, which
    // it did not bring.
    bool besideRead = false;
    bool hasPhotos = false;
    bool whole() const { return found && leftOut.empty(); }
};

// How an engine saves a job and reads one whole. The defaults are the
// catalogue's stored queries, a query a record, which every engine runs. An
// engine that can save or read a whole job in one round trip (a server: a
// pipeline of queries, or one server-side query that takes or gives the
// whole job) gives its own through its description
// (EngineMetadata::jobAccess), and the store takes it; what the store does
// around it (the transaction, the trigger check, the rule for damaged
// records) stays the store's.
class JobAccess {
public:
    virtual ~JobAccess() = default;
    // Writes the job record with `cli` as its CLI, then each task of the job
    // in the order it was added with its link, inside the caller's
    // transaction; gives the new job's ID. Where the layout keeps them, also
    // the job's findings and its tasks' notes and photos (SaveJobNotes,
    // job_notes.h) and its revision record, revising `revises` (none for a
    // new job; SaveRevisionRecord, job_revisions.h): an engine's own way
    // writes them too, in the same transaction. That the job may be saved
    // as a revision of `revises` the store has made sure of. `identity` is
    // stored with the job where the layout holds it.
    virtual int32_t saveJob(Connection& db, const CJob& job, Currency cli, const QString& identity,
                            std::optional<int32_t> revises = std::nullopt) const;
    // Whether saveJob itself refuses a revision that may not be saved as the
    // newest (RequireRevisable), in the save's own round trip; else the
    // store asks first.
    virtual bool refusesConflicts(Connection&) const { return false; }
    // Reads stored job `id` by `rule`: the header (a header that cannot be
    // read throws DamagedRecordError), then every link of the job, then each
    // task the links name in their order, handing each task read to onTask
    // (with the header) as it comes. Nothing more is read once the job is
    // not found, after a task that is not stored, or, under RefuseJob, after
    // the first record that cannot be read.
    using TaskRead = std::function<void(const StoredJob& header, int32_t taskId, const CTask& task)>;
    virtual JobReading readJob(Connection& db, int32_t id, DamagedRecords rule,
                               const TaskRead& onTask) const;

    // For a way of reading of an engine's own, and for the listing a page at
    // a time: the rule for damaged records is applied by one piece of code,
    // whatever gave the records.
    //
    // The header of a job record (its texts, Null read as empty, and its
    // date); throws DamagedRecordError for one that cannot be read.
    static void readHeader(const RecordSet& rs, StoredJob& job);
    // One link of the job as it was read: the task it names, or, when the
    // link itself cannot be read, why.
    struct Link {
        int32_t taskId = 0;
        QString why;
    };
    // The task a link names as it was read: not stored, or stored and
    // either read or not readable (why).
    struct LinkedTask {
        bool stored = false;
        CTask task;
        QString why;
    };
    // Takes the job's tasks by `rule` from its links, in their order, into
    // `reading` (found, its header read): readTask gives the task a
    // readable link names, and is asked only for the tasks the rule reads.
    static void readLinkedTasks(JobReading& reading, const std::vector<Link>& links, DamagedRecords rule,
                                const std::function<LinkedTask(const Link&)>& readTask,
                                const TaskRead& onTask);
};

// Throws RevisionConflictError when a revision of job `previous` may not be
// saved as its newest: it is no longer stored, or someone saved a revision
// of it since.
void RequireRevisable(Connection& db, int32_t previous);

// The parameters of qrySaveJob that the job's header gives, and the CLI.
class QueryDef;
void SetJobParameters(QueryDef& qd, const CJob& job, Currency cli);
