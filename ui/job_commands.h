#pragma once

#include "all_jobs_pane.h"
#include "job.h"
#include "length_unit.h"
#include "message_sink.h"

#include <QObject>

#include <cstdint>
#include <optional>

class RevisionConflictError;
class JobChangeWatcher;
class JobTreeTarget;
class JobHeaderPane;
class MainMenu;
class ProgramSettings;
class UnsavedWork;
class frmMain;

// The commands that act on jobs: the job in the window (Create new job,
// Construct from existing tasks, Save, the weight unit of its task entry,
// the question about its unsaved changes) and the stored jobs (Open Job and
// the All Jobs view with its tree, the task list, Open in Worksheet, Delete
// Job). Made by the window's commands (main_menu.h).
//
// Each reports its own failure in a message box titled "Brennock II" that
// says what failed and why; the window goes on with nothing lost.
//
// Unsaved work: every command that would drop the current job (Create new
// job, Construct from existing tasks, opening a job from the tree, opening
// another job database, closing the window) first runs SettleUnsavedWork.
class DatabaseCommands;

class JobCommands : public QObject {
    Q_OBJECT
public:
    JobCommands(frmMain& window, MainMenu& menu, JobHeaderPane& header, AllJobsPane& allJobs,
                UnsavedWork& unsaved);

    // From now on the weight unit chosen is remembered in `settings` (null:
    // nowhere).
    void UseSettings(ProgramSettings* settings) { m_settings = settings; }
    // Where a job is saved to a file when the team database cannot be
    // reached (main_menu.h sets it).
    DatabaseCommands* databaseCommands = nullptr;

    // When the job has unsaved changes, asks "Save the changes to this job?"
    // (Save, Discard, Cancel). Gives true when the caller may go on: no
    // changes, Discard, or Save and the save succeeded; false on Cancel or a
    // failed save (its message shown), and the caller then stops.
    bool SettleUnsavedWork();

    // --- the job in the window

    void mnuFileNewCreate_Click();
    void mnuFileNewConstruct_Click();
    // True when the job was saved; a failure has been reported.
    bool mnuFileSave_Click();
    // "Save as New Job": the job saved as a job of its own, not as a
    // revision of the one it was opened from; an earlier revision shown
    // read-only may be saved so too, and is then the new job in the window.
    bool mnuFileSaveAsNew_Click();
    // Save, first asking about a task of the entry row that the job lacks:
    // one taken out of the grid, and, when the job is about to be left, one
    // calculated and never added ("Add it back and save", "Save without it",
    // "Cancel"). False when nothing was saved.
    bool SaveWithEntryTask(bool beforeLeavingTheJob);
    void mnuWeightLbs_Click();
    void mnuWeightKg_Click();
    // 0 selects pounds, 1 kilograms; any other value changes nothing.
    // Pounds take the hand locations back to inches.
    void SetWeightUnits(int16_t intUnits);
    void mnuUnitsInches_Click();
    void mnuUnitsCentimetres_Click();
    // The unit of the hand locations: the Length menu's mark, the unit label
    // and the tooltips' rules, and the unit "Calculate Task" gives the task.
    // Centimetres only in kilograms (Centimetres is disabled in pounds).
    void SetLengthUnit(LengthUnit unit);
    // The entry row shows a task: the weight mode follows the task's own
    // load constant (the Weight menu's mark, the unit label and the load
    // constant, which takes the task's LC as it is) and the length its own
    // unit, so that "Calculate Task" computes the task in the units it was
    // entered in. Not a choice of the user's: the units remembered for the
    // next start stay as they were.
    void FollowTaskUnit(int16_t lc, LengthUnit unit);
    // Another job database is in use: the job, the task list and the tree
    // belonged to the one given up, and start afresh.
    void JobDatabaseReplaced();

    // --- the stored jobs

    void mnuFileOpen_Click();
    void mnuViewJobs_Click();
    void mnuViewWorksheet_Click();
    void tvwJobs_NodeClick(int32_t lJID);
    void lstTasks_Click(int32_t lTaskID);
    void LoadTaskFromList(int32_t lTaskID);
    // "Open in Worksheet" (a double click or Enter on a job node): settles
    // unsaved work, then reads the stored job whole and puts its header and
    // tasks into the worksheet as Add Task to Job would, runs Calculate Job
    // and shows the worksheet. The status bar says when the CLI recomputed is
    // not the one stored. A job that cannot be read whole (a task record is
    // gone) is named in a message and the worksheet stays as it was. True
    // when the job was opened.
    bool OpenJobWhole(int32_t lJID);
    // The same without settling the unsaved work first (the user has said
    // what becomes of it).
    bool OpenStoredJob(int32_t lJID);
    // "Open Read-Only" in a job's History: the earlier revision opened whole
    // in the worksheet, to be read: its header and notes cannot be edited,
    // no task goes into it or out of it, and Save says it is not saved. True
    // when it was opened.
    bool OpenRevisionReadOnly(int32_t revisionId);
    // "Delete Job..." (the Delete key on a job node): after a question naming
    // the job, deletes it with its links and tasks in one transaction, and
    // the All Jobs view follows. True when it was deleted.
    bool DeleteJob(int32_t lJID);
    // Enables or disables "Delete Job..." for the database in use.
    void UpdateDeleteCommand();
    // A colleague saved or deleted a job: the All Jobs view, when it is
    // shown, reads the list again and keeps the user's place in it, the
    // keyboard where it was. A list that cannot be read stays as it was,
    // and the status bar says why; nothing asks the user anything.
    void JobsChangedElsewhere();
    // Hears of jobs that colleagues save or delete on a team database.
    JobChangeWatcher* jobChanges() const { return m_jobChanges; }

private:
    // Steps 1 to 7 shared by the two new-job commands.
    void ClearForNewJob();
    // The job in the window becomes, or stops being, a revision to be read.
    void SetReadOnly(bool readOnly, const QString& why = QString());
    void ShowAllJobs();
    // Reads the All Jobs list: a page at a time where the catalogue has the
    // listing queries (as far as `place` needs, to find it again), else
    // whole into `tree`. Throws BrennockError.
    void ReadAllJobs(JobTreeTarget& tree, const AllJobsPane::Place& place);
    // After a successful save: marks the job clean and says so in the status
    // bar, with the job it is the newest revision of (`revised`), or, for a
    // job opened from a database that keeps no revisions (`opened`), what
    // brings them.
    void JobSaved(const std::optional<CJob::StoredAs>& opened, const std::optional<CJob::StoredAs>& revised);
    // What the user wants done with a save that found the job changed by
    // someone else since it was opened: SaveAsNewest, OpenTheirs,
    // SaveAsNewJob or Cancel.
    MsgAnswer AskAboutConflict(const RevisionConflictError& conflict);
    // A save failed for want of the server (`what` and `why` say so): asks
    // whether to save the job to a job database file instead, under the
    // identity it went by, and does so on Yes. True when it was saved there.
    bool OfferSavingToFile(const QString& what, const QString& why, const QString& identity);
    // Whether the job database can take the job: where its layout cannot
    // hold the job's tasks in centimetres, asks whether to upgrade it first
    // (Yes upgrades it), or, where the user may not upgrade it, says who can.
    // False when nothing is to be saved.
    bool DatabaseTakesJob();

    frmMain& w;
    MainMenu& menu;
    JobHeaderPane& header;
    AllJobsPane& allJobs;
    UnsavedWork& unsaved;
    ProgramSettings* m_settings = nullptr;
    JobChangeWatcher* m_jobChanges = nullptr;
};
