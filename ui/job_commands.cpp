// The commands on jobs: the job in the window, then the stored jobs.

#include "job_commands.h"

#include "add_task_to_job.h"
#include "all_jobs_pane.h"
#include "all_jobs_refresh.h"
#include "catalogue_upgrade.h"
#include "command_failure.h"
#include "database_commands.h"
#include "engine_metadata.h"
#include "error.h"
#include "database.h"
#include "frequency_memo.h"
#include "job.h"
#include "job_change_watcher.h"
#include "job_grid.h"
#include "job_grid_pane.h"
#include "job_header_pane.h"
#include "job_identity.h"
#include "job_pages_model.h"
#include "job_revisions.h"
#include "catalogue_upgrade.h"
#include "job_tree_model.h"
#include "main_menu.h"
#include "main_window.h"
#include "message_sink.h"
#include "number_text.h"
#include "program_settings.h"
#include "program_title.h"
#include "stored_jobs.h"
#include "unsaved_work.h"
#include "worksheet_pane.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>

#include <algorithm>
#include <optional>

namespace {

// job 7 "Packing", as the tree knows it.
QString JobName(const AllJobsPane& pane, int32_t lJID)
{
    const auto facts = pane.model()->jobFacts(lJID);
    return JobRecordName(lJID, facts ? facts->title : QString());
}

}  // namespace

JobCommands::JobCommands(frmMain& window, MainMenu& menu, JobHeaderPane& header, AllJobsPane& allJobs,
                         UnsavedWork& unsaved)
    : QObject(&window), w(window), menu(menu), header(header), allJobs(allJobs), unsaved(unsaved)
{
    setObjectName(QStringLiteral("jobCommands"));
    // The jobs a page at a time, from the job database in use.
    allJobs.pagesModel->setSource([this] { return w.jobStore(QStringLiteral("All Jobs")); });
    connect(&allJobs, &AllJobsPane::listingFailed, this,
            [this](const QString& why) { w.statusBar()->showMessage(why, 10000); });
    // A task's STLI is read from the job database as it comes into sight.
    allJobs.treeModel->setRiskReader([this](const std::vector<int32_t>& taskIds) {
        return w.jobStore(QStringLiteral("All Jobs")).TaskRisks(taskIds);
    });
    // A job's marker judges its CLI by its stored tasks, as Calculate Job
    // works them out: the CLI's value alone cannot tell a CLI that the
    // method does not define.
    // A job's History: the job itself, then its earlier revisions.
    allJobs.setHistoryReader([this](int32_t lJID) {
        JobStore store = w.jobStore(QStringLiteral("History"));
        std::vector<HistoryEntry> history(1);
        history[0].revision.jobId = lJID;
        if (const std::optional<JobRevision> own = RevisionOf(store.connection(), lJID))
            history[0].revision = *own;
        if (const auto facts = this->allJobs.model()->jobFacts(lJID)) {
            history[0].jobTitle = facts->title;
            history[0].cli = facts->cli;
        }
        for (HistoryEntry& earlier : JobHistory(store.connection(), lJID))
            history.push_back(std::move(earlier));
        return history;
    });
    connect(&allJobs, &AllJobsPane::openRevisionRequested, this, &JobCommands::OpenRevisionReadOnly);
    allJobs.treeModel->setRiskSource([this](int32_t lJID, Currency cli) -> std::optional<CLIRisk> {
        try {
            const StoredJob stored = w.jobStore(QStringLiteral("All Jobs")).ReadJob(lJID);
            return StoredJobCLIRisk(stored.tasks, cli);
        } catch (const BrennockError&) {
            return std::nullopt;
        }
    });

    m_jobChanges = new JobChangeWatcher(
        [this]() -> std::shared_ptr<Connection> { return w.database() ? w.database()->db() : nullptr; }, this);
    connect(m_jobChanges, &JobChangeWatcher::jobsChanged, this, &JobCommands::JobsChangedElsewhere);
}

// ------------------------------------------------------ the job in the window

bool JobCommands::SettleUnsavedWork()
{
    // An earlier revision shown to be read has nothing that could be saved.
    if (w.jobReadOnly())
        return true;
    // A task in the entry row that is not in the job is unsaved work too.
    if (!unsaved.HasChanges() && w.TaskNotInJob() == frmMain::EntryTask::None)
        return true;
    MsgAnswer answer = MsgAnswer::Cancel;
    try {
        answer = MsgBox(QStringLiteral("Save the changes to this job?"), MsgButtons::SaveDiscardCancel,
                        MsgIcon::Exclamation, ProgramTitle());
    } catch (...) {
        // A question that cannot be asked stops the command: nothing is lost.
        return false;
    }
    switch (answer) {
    case MsgAnswer::Save:
        return SaveWithEntryTask(true);
    case MsgAnswer::Discard:
        return true;
    default:
        return false;
    }
}

void JobCommands::ClearForNewJob()
{
    SetReadOnly(false);
    header.ClearJobInfo();
    header.lstTasks->clearItems();
    header.ShowNoTasks();
    w.work().grid().ClearAll();
    w.ClearTaskEntry();
    w.button(frmMain::NewTask)->setEnabled(false);
    w.button(frmMain::CalculateTask)->setEnabled(false);
    w.button(frmMain::AddTaskToJob)->setEnabled(false);
    w.worksheetPane()->box(WorksheetPane::NameBox)->setFocus();
    w.work().grid().InitJobGrid();
}

void JobCommands::mnuFileNewCreate_Click()
{
    if (!SettleUnsavedWork())
        return;
    ClearForNewJob();
    w.setJob(std::make_unique<CJob>());
    w.JobReplaced();
    unsaved.MarkClean();
}

void JobCommands::mnuFileNewConstruct_Click()
{
    if (!SettleUnsavedWork())
        return;
    ClearForNewJob();
    header.ShowAllStoredTasks();
    QString why;
    if (!Attempt([&] { w.jobStore().RetrieveAllTasks(w.job(), *header.lstTasks); }, why))
        ReportCommandFailure(QStringLiteral("The stored tasks could not all be listed."), why);
    // The window is blank already: the job must be the new, empty one too,
    // whether or not the list could be filled.
    w.setJob(std::make_unique<CJob>());
    w.JobReplaced();
    unsaved.MarkClean();
}

bool JobCommands::mnuFileSave_Click()
{
    return SaveWithEntryTask(false);
}

bool JobCommands::mnuFileSaveAsNew_Click()
{
    const std::optional<CJob::StoredAs> kept = w.job().revisionOf();
    const bool readOnly = w.jobReadOnly();
    const QString why = w.readOnlyReason();
    w.job().setRevisionOf(std::nullopt);
    if (readOnly)
        SetReadOnly(false);
    if (SaveWithEntryTask(false))
        return true;
    w.job().setRevisionOf(kept);
    if (readOnly)
        SetReadOnly(true, why);
    return false;
}

bool JobCommands::SaveWithEntryTask(bool beforeLeavingTheJob)
{
    if (w.jobReadOnly()) {
        MsgBox(w.readOnlyReason() + QStringLiteral("\n\nIt is not saved. To change the job, open its latest "
                                                   "revision from All Jobs; File \u203a Save as New Job saves "
                                                   "this one as a job of its own."),
               MsgButtons::OK, MsgIcon::Information, ProgramTitle());
        return false;
    }
    // A task taken out of the grid to be corrected is still the job's in the
    // user's eyes; one calculated and never added is lost too when the job
    // is left. Adding it is the answer that loses nothing.
    const frmMain::EntryTask pending = w.TaskNotInJob();
    if (pending == frmMain::EntryTask::TakenOut
        || (beforeLeavingTheJob && pending == frmMain::EntryTask::CalculatedNotAdded)) {
        const bool takenOut = pending == frmMain::EntryTask::TakenOut;
        const QString name = w.EntryTaskName();
        MsgAnswer answer = MsgAnswer::Cancel;
        try {
            answer = MsgBox(
                takenOut ? QStringLiteral("The task \"%1\" was taken out of the job to be corrected "
                                          "and has not been added back. Add it back to the job and "
                                          "save, or save the job without it?")
                               .arg(name)
                         : QStringLiteral("The task \"%1\" in the task entry was calculated but never "
                                          "added to the job. Add it to the job and save, or save the "
                                          "job without it?")
                               .arg(name),
                takenOut ? MsgButtons::AddBackSaveWithoutCancel : MsgButtons::AddSaveWithoutCancel,
                MsgIcon::Question, ProgramTitle());
        } catch (...) {
            return false;  // a question that cannot be asked saves nothing
        }
        if (answer == MsgAnswer::Cancel)
            return false;
        if (answer == MsgAnswer::AddTask && !w.AddEntryTaskToJob())
            return false;
    }
    if (!w.HasTasksToSave())
        return false;
    QString why;
    if (!Attempt([&] { header.ReadJobInfo(w.job()); }, why)) {
        ReportCommandFailure(QStringLiteral("The job was not saved."), why);
        QWidget* dateBox = header.txtInfoBox(JobHeaderPane::Date);
        dateBox->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(dateBox))
            line->selectAll();
        return false;
    }
    // The CLI stored is that of the tasks stored; "Calculate Job" tells
    // itself when the grid holds figures it cannot use.
    if (!w.MakeCLICurrent())
        return false;
    if (!DatabaseTakesJob())
        return false;
    // Opened from the job database, it is saved as its newest revision;
    // someone else's revision saved meanwhile, or the job deleted, is asked
    // about, never saved over.
    const std::optional<CJob::StoredAs> opened = w.job().revisionOf();
    std::optional<CJob::StoredAs> revising;
    JobStore::SaveOutcome outcome;
    for (;;) {
        long failure = 0;
        try {
            revising = w.job().revisionOf();
            w.jobStore().SaveJob(w.job(), w.work().cli(), &outcome);
            break;
        } catch (const RevisionConflictError& conflict) {
            switch (AskAboutConflict(conflict)) {
            case MsgAnswer::SaveAsNewest:
                w.job().setRevisionOf(CJob::StoredAs{conflict.newest().jobId, w.database()->db()->path()});
                continue;
            case MsgAnswer::SaveAsNewJob:
                w.job().setRevisionOf(std::nullopt);
                continue;
            case MsgAnswer::OpenTheirs:
                // Theirs in place of the job in the window, as the answer said.
                unsaved.MarkClean();
                OpenStoredJob(conflict.newest().jobId);
                return false;
            default:
                w.job().setRevisionOf(opened);
                return false;
            }
        } catch (const BrennockError&) {
            Attempt([] { throw; }, why, &failure);
        } catch (...) {
            why = QStringLiteral("No reason was given.");
        }
        w.job().setRevisionOf(opened);
        // A save whose confirmation never came leaves the job with the
        // identity it went under (CJob::unconfirmedSave): it may be stored.
        const bool unconfirmed = !w.job().unconfirmedSave().identity.isEmpty();
        const QString what = unconfirmed ? QStringLiteral("It is not known whether the job was saved.")
                                         : QStringLiteral("The job was not saved; nothing of it was written to "
                                                          "the job database.");
        if (failure == ErrorNumber::ConnectionLost && databaseCommands)
            return OfferSavingToFile(what, why, outcome.identity);
        ReportCommandFailure(what, why);
        return false;
    }
    JobSaved(opened, revising);
    if (outcome.storedBefore)
        w.statusBar()->showMessage(QStringLiteral("The job had been saved already, as job number %1, by the save "
                                                  "that was not confirmed.")
                                       .arg(w.job().JobID()),
                                   6000);
    return true;
}

bool JobCommands::OfferSavingToFile(const QString& what, const QString& why, const QString& identity)
{
    MsgAnswer answer = MsgAnswer::No;
    try {
        answer = MsgBox(what + QStringLiteral("\n\n") + why
                            + QStringLiteral("\n\nSave the job to a job database file on this computer "
                                             "instead? Once the team database can be reached, the job is "
                                             "moved there with \"brennock-cli db copy FILE TEAM-DATABASE\", "
                                             "which stores it there only once."),
                        MsgButtons::YesNo, MsgIcon::Exclamation, ProgramTitle());
    } catch (...) {
        return false;  // a question that cannot be asked saves nothing
    }
    if (answer != MsgAnswer::Yes)
        return false;
    CJob& job = w.job();
    const Currency cli = w.work().cli();
    // The job keeps its number in the window's job database, and the
    // identity it was saved under: saved there later, it goes under the same
    // one, and the copy from the file passes over it.
    const int32_t jobID = job.JobID();
    const std::optional<CJob::StoredAs> revises = job.revisionOf();
    QString file;
    int32_t savedAs = 0;
    const bool saved = databaseCommands->SaveJobToFile(job, cli, identity, file, savedAs);
    job.setJobID(jobID);
    job.setRevisionOf(revises);
    if (!saved)
        return false;
    job.setUnconfirmedSave({identity, SavedContent(job, cli)});
    unsaved.MarkClean();
    w.statusBar()->showMessage(
        QStringLiteral("The job was saved to %1 as job number %2.").arg(QDir::toNativeSeparators(file)).arg(savedAs),
        10000);
    return true;
}

MsgAnswer JobCommands::AskAboutConflict(const RevisionConflictError& conflict)
{
    try {
        if (conflict.kind() == RevisionConflictError::Kind::JobDeleted)
            return MsgBox(conflict.description() + QStringLiteral("\n\nSave yours as a new job?"),
                          MsgButtons::NewJobCancel, MsgIcon::Exclamation, ProgramTitle());
        return MsgBox(conflict.description()
                          + QStringLiteral("\n\nSave yours as the newest revision (both stay in the job's "
                                           "history), open theirs in place of yours (yours is not saved), or "
                                           "save yours as a new job?"),
                      MsgButtons::NewestTheirsNewCancel, MsgIcon::Exclamation, ProgramTitle());
    } catch (...) {
        return MsgAnswer::Cancel;  // a question that cannot be asked saves nothing
    }
}

bool JobCommands::DatabaseTakesJob()
{
    QString shortfall;
    try {
        shortfall = w.jobStore(QStringLiteral("CJob::SaveJob")).LayoutShortfall(w.job());
    } catch (const BrennockError&) {
        return true;  // the save itself says what is wrong
    }
    if (shortfall.isEmpty())
        return true;
    Connection& db = w.jobStore().connection();
    // What the job has that the layout cannot hold: tasks in centimetres, or
    // findings, notes and photos.
    const bool centimetres = [&] {
        for (int p = 1; p <= w.job().TaskCount(); ++p)
            if (w.job().Tasks().item(p)->lengthUnit() == LengthUnit::Centimetres)
                return true;
        return false;
    }() && EffectiveLayout(db.layout()) < 2;
    const QString what =
        centimetres
            ? QStringLiteral("This job has tasks in centimetres, and the job database %1 cannot store them "
                             "yet: it was made by an earlier version of Brennock II (layout %2), which "
                             "stored tasks in inches only.")
                  .arg(db.engine().displayName(db.path()))
                  .arg(EffectiveLayout(db.layout()))
            : QStringLiteral("This job has findings, a task's note or photos, and the job database %1 cannot "
                             "store them yet: it was made by an earlier version of Brennock II (layout %2), "
                             "which kept no notes or photos.")
                  .arg(db.engine().displayName(db.path()))
                  .arg(EffectiveLayout(db.layout()));
    // Where the user may not upgrade it, say who can; nothing is saved.
    QString refusal;
    try {
        refusal = UpgradeRefusal(db);
    } catch (const BrennockError& e) {
        refusal = e.description();
    }
    if (!refusal.isEmpty()) {
        ReportCommandFailure(QStringLiteral("The job was not saved; nothing of it was written to the job "
                                            "database."),
                             what + QStringLiteral(" ") + refusal);
        return false;
    }
    MsgAnswer answer = MsgAnswer::No;
    try {
        answer = MsgBox(what
                            + (centimetres
                                   ? QStringLiteral("\n\nUpgrade the job database to layout %1 now and save the "
                                                    "job? The upgrade adds the length unit to its tasks; the "
                                                    "tasks stored so far stay as they are, in inches. Earlier "
                                                    "versions of Brennock II open an upgraded job database for "
                                                    "reading only.")
                                         .arg(NewestLayout)
                                   : QStringLiteral("\n\nUpgrade the job database to layout %1 now and save the "
                                                    "job? The upgrade adds %2. The jobs stored so far stay as "
                                                    "they are. Earlier versions of Brennock II open an upgraded "
                                                    "job database for reading only.")
                                         .arg(NewestLayout)
                                         .arg(LayoutAdditions(db.layout()))),
                        MsgButtons::YesNo, MsgIcon::Question, ProgramTitle());
    } catch (...) {
        return false;  // a question that cannot be asked changes nothing
    }
    if (answer != MsgAnswer::Yes) {
        w.statusBar()->showMessage(QStringLiteral("The job was not saved."), 6000);
        return false;
    }
    try {
        UpgradeJobDatabase(db, QStringLiteral("Save"));
    } catch (const BrennockError& e) {
        ReportCommandFailure(QStringLiteral("The job database was not upgraded, and the job was not saved; "
                                            "nothing was changed."),
                             e.description());
        return false;
    }
    return true;
}


void JobCommands::JobSaved(const std::optional<CJob::StoredAs>& opened,
                           const std::optional<CJob::StoredAs>& revised)
{
    unsaved.MarkClean();
    Connection& db = *w.database()->db();
    QString said = QStringLiteral("The job was saved as job number %1").arg(w.job().JobID());
    if (KeepsRevisions(db) && revised && revised->database == db.path()) {
        said += QStringLiteral(", the newest revision of job %1.").arg(revised->jobId);
    } else if (!KeepsRevisions(db) && opened) {
        // A job database without revisions stores it as a new job, as it
        // always has.
        said += QStringLiteral(", a new job: this job database keeps no revisions of a job. %1")
                    .arg(UpgradeAdvice(db));
        w.statusBar()->showMessage(said, 20000);
        return;
    } else {
        said += QLatin1Char('.');
    }
    w.statusBar()->showMessage(said, 6000);
}

void JobCommands::mnuWeightLbs_Click()
{
    menu.mnuWeightLbs->setChecked(true);
    menu.mnuWeightKg->setChecked(false);
    SetWeightUnits(0);
    if (m_settings)
        m_settings->setWeightUnit(ProgramSettings::WeightUnit::Pounds);
}

void JobCommands::mnuWeightKg_Click()
{
    menu.mnuWeightKg->setChecked(true);
    menu.mnuWeightLbs->setChecked(false);
    SetWeightUnits(1);
    if (m_settings)
        m_settings->setWeightUnit(ProgramSettings::WeightUnit::Kilograms);
}

void JobCommands::SetWeightUnits(int16_t intUnits)
{
    if (intUnits == 0) {
        w.setLoadConstant(51);
        w.worksheetPane()->lblWeight->setText(QStringLiteral("(Lbs.)"));
        // Pounds go with inches: the metric form knows kilograms only.
        menu.mnuUnitsCentimetres->setEnabled(false);
        if (w.lengthUnit() != LengthUnit::Inches) {
            SetLengthUnit(LengthUnit::Inches);
            if (m_settings)
                m_settings->setLengthUnit(LengthUnit::Inches);
        }
    } else if (intUnits == 1) {
        w.setLoadConstant(23);
        w.worksheetPane()->lblWeight->setText(QStringLiteral("(Kg.)"));
        menu.mnuUnitsCentimetres->setEnabled(true);
    }
}

void JobCommands::mnuUnitsInches_Click()
{
    SetLengthUnit(LengthUnit::Inches);
    if (m_settings)
        m_settings->setLengthUnit(LengthUnit::Inches);
}

void JobCommands::mnuUnitsCentimetres_Click()
{
    // Only in kilograms; a key or script that reaches the item otherwise
    // changes nothing.
    if (w.loadConstant() != KilogramLoadConstant) {
        menu.mnuUnitsCentimetres->setChecked(w.lengthUnit() == LengthUnit::Centimetres);
        return;
    }
    SetLengthUnit(LengthUnit::Centimetres);
    if (m_settings)
        m_settings->setLengthUnit(LengthUnit::Centimetres);
}

void JobCommands::SetLengthUnit(LengthUnit unit)
{
    menu.mnuUnitsInches->setChecked(unit == LengthUnit::Inches);
    menu.mnuUnitsCentimetres->setChecked(unit == LengthUnit::Centimetres);
    w.setLengthUnit(unit);
    w.worksheetPane()->setLengthUnit(unit);
}

void JobCommands::FollowTaskUnit(int16_t lc, LengthUnit unit)
{
    const bool kilograms = lc == 23;
    menu.mnuWeightKg->setChecked(kilograms);
    menu.mnuWeightLbs->setChecked(!kilograms);
    menu.mnuUnitsCentimetres->setEnabled(kilograms);
    w.setLoadConstant(lc);
    w.worksheetPane()->lblWeight->setText(kilograms ? QStringLiteral("(Kg.)") : QStringLiteral("(Lbs.)"));
    SetLengthUnit(unit);
}

void JobCommands::JobDatabaseReplaced()
{
    ClearForNewJob();
    w.setJob(std::make_unique<CJob>());
    w.JobReplaced();
    allJobs.clearNodes();
    allJobs.nodesComplete();
    m_jobChanges->watch();  // before the list is read: no change goes unheard
    if (w.currentView() == frmMain::AllJobsView)
        ShowAllJobs();
    unsaved.MarkClean();
}

// ------------------------------------------------------------ the stored jobs

void JobCommands::ShowAllJobs()
{
    // Read again (F5), the view keeps the user's place, and the keyboard
    // stays where it was (the find box, say).
    const bool again = w.currentView() == frmMain::AllJobsView;
    const AllJobsPane::Place place = again ? allJobs.place() : AllJobsPane::Place{};
    QString why;
    if (!Attempt([&] { ReadAllJobs(allJobs, place); }, why)) {
        ReportCommandFailure(QStringLiteral("The stored jobs could not be listed."), why);
        return;
    }
    UpdateDeleteCommand();
    w.showView(frmMain::AllJobsView);
    if (again)
        allJobs.restorePlace(place);
    else
        allJobs.tvwJobs->setFocus();
}

void JobCommands::JobsChangedElsewhere()
{
    // A view not in sight is read when it is shown.
    if (w.currentView() != frmMain::AllJobsView)
        return;
    w.statusBar()->showMessage(
        RefreshAllJobsQuietly(allJobs, [&](JobTreeTarget& tree) { ReadAllJobs(tree, allJobs.place()); }),
        8000);
}

void JobCommands::ReadAllJobs(JobTreeTarget& tree, const AllJobsPane::Place& place)
{
    JobStore store = w.jobStore();
    if (!store.HasJobPages()) {
        store.RetrieveJobs(w.job(), tree);
        return;
    }
    // As far down as the user was, and a page beyond.
    const int rows = std::max({place.topRow, place.currentRow, 0}) + JobPagesModel::PageRows;
    allJobs.showPages();
    allJobs.pagesModel->reload(rows);
}

void JobCommands::mnuFileOpen_Click()
{
    ShowAllJobs();
}

void JobCommands::mnuViewJobs_Click()
{
    ShowAllJobs();
}

void JobCommands::mnuViewWorksheet_Click()
{
    w.showView(frmMain::WorksheetView);
}

void JobCommands::tvwJobs_NodeClick(int32_t lJID)
{
    // Opening a job gives the job in the window a new header and no tasks.
    if (!SettleUnsavedWork())
        return;
    w.ClearTaskEntry();
    header.lstTasks->clearItems();
    header.ShowTasksOfJob(lJID, QString());
    QString why;
    const bool opened =
        Attempt([&] { w.jobStore().RetrieveOneJob(w.job(), lJID, *header.lstTasks); }, why);
    if (opened) {
        header.ShowJobInfo(w.job());
        header.ShowTasksOfJob(lJID, w.job().JobTitle());
        unsaved.MarkClean();
    }
    // Its header alone is no job opened whole: saving it stores a new job.
    w.job().setRevisionOf(std::nullopt);
    SetReadOnly(false);
    // The grid must not keep rows of tasks that the job no longer holds, also
    // when the opening stopped half-way after emptying the job.
    if (opened || w.job().TaskCount() == 0)
        w.work().grid().InitJobGrid();
    w.JobReplaced();
    if (!opened)
        ReportCommandFailure(QStringLiteral("The job could not be opened."), why);
}

void JobCommands::lstTasks_Click(int32_t lTaskID)
{
    LoadTaskFromList(lTaskID);
}

void JobCommands::LoadTaskFromList(int32_t lTaskID)
{
    QString why;
    if (!Attempt([&] { w.jobStore().RetrieveOneTask(w.job(), lTaskID); }, why)) {
        ReportCommandFailure(QStringLiteral("The task could not be loaded."), why);
        return;
    }
    w.ShowTaskInEntry();
    w.ShowTaskResults();
    w.button(frmMain::AddTaskToJob)->setEnabled(!w.jobReadOnly());
}

void JobCommands::UpdateDeleteCommand()
{
    QString why;
    try {
        why = w.jobStore(QStringLiteral("Delete Job")).DeleteUnavailable();
    } catch (const BrennockError& e) {
        why = e.description();
    }
    allJobs.setDeleteUnavailable(why);
}

bool JobCommands::OpenJobWhole(int32_t lJID)
{
    if (!SettleUnsavedWork())
        return false;
    return OpenStoredJob(lJID);
}

bool JobCommands::OpenStoredJob(int32_t lJID)
{
    const QString name = JobName(allJobs, lJID);

    // Everything is read, and tried on a job of its own, before the worksheet
    // is touched: a job that cannot be read whole leaves it as it was.
    StoredJob stored;
    try {
        stored = w.jobStore(QStringLiteral("Open in Worksheet")).ReadJob(lJID, JobParts::Everything);
    } catch (const BrennockError& e) {
        ReportCommandFailure(QStringLiteral("The %1 could not be opened: it cannot be read completely. "
                                     "The worksheet is as it was.")
                          .arg(name),
                      e.description());
        return false;
    }
    {
        CJob trial;
        JobGrid trialGrid;
        trialGrid.InitJobGrid();
        for (const CTask& task : stored.tasks) {
            const AddedToJob outcome = AddTaskToJob(trial, trialGrid, task);
            if (outcome.added)
                continue;
            ReportCommandFailure(QStringLiteral("The %1 could not be opened: its task \"%2\" cannot be "
                                         "put into the job. The worksheet is as it was.")
                              .arg(name, task.Name()),
                          outcome.why.isEmpty() ? QStringLiteral("The job already holds a task of "
                                                                 "that name.")
                                                : outcome.why);
            return false;
        }
    }

    ClearForNewJob();
    auto job = std::make_unique<CJob>();
    SetJobHeader(*job, stored);
    // Its next save stores a revision of it, where the database keeps them.
    job->setRevisionOf(CJob::StoredAs{lJID, w.database()->db()->path()});
    w.setJob(std::move(job));
    for (const CTask& task : stored.tasks)
        w.work().addTask(task);
    header.ShowJobInfo(w.job());
    header.ShowTasksOfJob(lJID, stored.jobTitle);
    FrequencyMemo memo;
    for (size_t i = 0; i < stored.tasks.size(); ++i)
        header.lstTasks->addTask(ListedTask(stored.taskIds[i], stored.tasks[i], memo, lJID, stored.jobTitle));
    w.JobReplaced();
    emit w.jobTasksChanged();
    const bool calculated = w.job().TaskCount() > 0 && w.RunCalculateJob();
    unsaved.MarkClean();
    w.showView(frmMain::WorksheetView);

    QString said = QStringLiteral("Opened %1 with %2 %3.")
                       .arg(name)
                       .arg(stored.tasks.size())
                       .arg(stored.tasks.size() == 1 ? QStringLiteral("task") : QStringLiteral("tasks"));
    const auto facts = allJobs.model()->jobFacts(lJID);
    if (calculated && facts && facts->cli && *facts->cli != w.work().cli())
        said += QStringLiteral(" Its CLI recomputed is %1; the stored CLI is %2.")
                    .arg(CurrencyToText(w.work().cli()), CurrencyToText(*facts->cli));
    // What Calculate Job said of a CLI that is no measure stays in sight.
    const std::optional<RiskBand> band = w.jobGridPane()->cliBand();
    if (calculated && band && band->level() == RiskLevel::OutsideRange)
        said += QLatin1Char(' ') + w.statusBar()->currentMessage();
    w.statusBar()->showMessage(said);
    return true;
}

bool JobCommands::OpenRevisionReadOnly(int32_t revisionId)
{
    if (!SettleUnsavedWork())
        return false;
    std::optional<JobRevision> revision;
    int32_t latest = revisionId;
    try {
        Connection& db = w.jobStore(QStringLiteral("History")).connection();
        revision = RevisionOf(db, revisionId);
        latest = LatestRevision(db, revisionId).jobId;
    } catch (const BrennockError& e) {
        ReportCommandFailure(QStringLiteral("The revision (job %1) could not be opened.").arg(revisionId),
                             e.description());
        return false;
    }
    if (!OpenStoredJob(revisionId))
        return false;
    // To be read: nothing of it goes into the job database again.
    w.job().setRevisionOf(std::nullopt);
    const QString when = revision ? SavedByAndWhen(*revision) : QStringLiteral("someone");
    const QString what = latest == revisionId
                             ? QStringLiteral("Job %1, saved by %2, is shown to be read.").arg(revisionId).arg(when)
                             : QStringLiteral("Job %1, saved by %2, is an earlier revision of job %3, shown to be "
                                              "read: its tasks stay as they are.")
                                   .arg(revisionId)
                                   .arg(when)
                                   .arg(latest);
    SetReadOnly(true, what);
    w.statusBar()->showMessage(what);
    return true;
}

void JobCommands::SetReadOnly(bool readOnly, const QString& why)
{
    w.setJobReadOnly(readOnly, why);
    header.setReadOnly(readOnly);
}

bool JobCommands::DeleteJob(int32_t lJID)
{
    QString why;
    try {
        why = w.jobStore(QStringLiteral("Delete Job")).DeleteUnavailable();
    } catch (const BrennockError& e) {
        why = e.description();
    }
    if (!why.isEmpty()) {
        w.statusBar()->showMessage(why, 10000);
        return false;
    }
    const auto facts = allJobs.model()->jobFacts(lJID);
    const QString name = facts && !facts->title.isEmpty()
                             ? QStringLiteral("\"%1\" (job %2)").arg(facts->title).arg(lJID)
                             : QStringLiteral("job %1").arg(lJID);
    const int tasks = facts ? facts->taskCount : 0;
    // The store deletes a job with its whole History: the question says so,
    // so that no earlier revision goes unnoticed.
    QString history;
    try {
        Connection& db = w.jobStore().connection();
        const int earlier = int(JobHistory(db, lJID).size());
        if (earlier > 0)
            history = earlier == 1 ? QStringLiteral("\n\nIts earlier revision, its History, is deleted with it.")
                                   : QStringLiteral("\n\nIts %1 earlier revisions, its whole History, are deleted "
                                                    "with it.")
                                         .arg(earlier);
    } catch (const BrennockError& e) {
        history = QStringLiteral("\n\nIts History cannot be read (%1); any earlier revisions it has are deleted "
                                 "with it.")
                      .arg(e.description());
    }
    const QString question =
        QStringLiteral("Delete the job %1%2 from the job database?%3\n\nThis cannot be undone.")
            .arg(name,
                 tasks == 0 ? QString()
                            : QStringLiteral(" with its %1 %2")
                                  .arg(tasks)
                                  .arg(tasks == 1 ? QStringLiteral("task") : QStringLiteral("tasks")),
                 history);
    MsgAnswer answer = MsgAnswer::No;
    try {
        answer = MsgBox(question, MsgButtons::YesNoDefaultNo, MsgIcon::Question, ProgramTitle());
    } catch (...) {
        return false;  // a question that cannot be asked deletes nothing
    }
    if (answer != MsgAnswer::Yes)
        return false;
    try {
        w.jobStore(QStringLiteral("Delete Job")).DeleteJob(lJID);
    } catch (const BrennockError& e) {
        ReportCommandFailure(QStringLiteral("The job %1 was not deleted; the job database is unchanged.").arg(name),
                      e.description());
        return false;
    }
    // The view follows, showing the node after the deleted one (or before it).
    const QModelIndex current = allJobs.node(JobNodeKey(lJID));
    const int row = current.isValid() ? current.row() : -1;
    ShowAllJobs();
    if (row >= 0) {
        const QModelIndex root = allJobs.node(QString::fromLatin1(JobTreeRootKey));
        const int count = allJobs.model()->rowCount(root);
        if (count > 0)
            allJobs.tvwJobs->setCurrentIndex(allJobs.model()->index(std::min(row, count - 1), 0, root));
    }
    w.statusBar()->showMessage(QStringLiteral("The job %1 was deleted.").arg(name), 6000);
    return true;
}
