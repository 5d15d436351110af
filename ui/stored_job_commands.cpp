// The All Jobs view's commands on one stored job: opening it whole into the
// worksheet, and deleting it from the job database.

#include "main_menu.h"

#include "add_task_to_job.h"
#include "all_jobs_pane.h"
#include "error.h"
#include "frequency_memo.h"
#include "job.h"
#include "job_delete.h"
#include "job_grid.h"
#include "job_grid_pane.h"
#include "job_header_pane.h"
#include "job_tree_model.h"
#include "main_window.h"
#include "message_sink.h"
#include "number_text.h"
#include "program_title.h"
#include "stored_jobs.h"
#include "stored_query.h"
#include "unsaved_work.h"

#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeView>

namespace {


// job 7 "Packing", as the tree knows it.
QString JobName(const AllJobsPane& pane, int32_t lJID)
{
    // A job the tree holds no facts for is named with its number and an empty title.
    const auto facts = pane.model->jobFacts(lJID);
    return JobRecordName(lJID, facts ? facts->title : QString());
}

}  // namespace

// Hands the All Jobs view the reason why deleting is unavailable. An empty reason means it can be
// done; a job store that cannot be had gives its error text as the reason.
void MainMenuCommands::UpdateDeleteCommand()
{
    QString why;
    try {
        why = w.jobStore(QStringLiteral("Delete Job")).DeleteUnavailable();
    } catch (const BrennockError& e) {
        why = e.description();
    }
    allJobs->setDeleteUnavailable(why);
}

// Replaces the worksheet's job with a stored one. The returns of false all come before
// ClearForNewJob, so a failure in reading or in the trial leaves the job on the worksheet in
// place.
bool MainMenuCommands::OpenJobWhole(int32_t lJID)
{
    if (!SettleUnsavedWork())
        return false;
    const QString name = JobName(*allJobs, lJID);

    // Everything is read, and tried on a job of its own, before the worksheet
    // is touched: a job that cannot be read whole leaves it as it was.
    StoredJob stored;
    try {
        stored = w.jobStore(QStringLiteral("Open in Worksheet")).ReadJob(lJID);
    } catch (const BrennockError& e) {
        ReportFailure(QStringLiteral("The %1 could not be opened: it cannot be read completely. "
                                     "The worksheet is as it was.")
                          .arg(name),
                      e.description());
        return false;
    }
    {
        // The trial job and grid live only in this block. Tasks go in one after another in stored
        // order, so each is tried against those before it, and an empty reason for a refusal is
        // reported as a name already taken.
        CJob trial;
        JobGrid trialGrid;
        trialGrid.InitJobGrid();
        for (const CTask& task : stored.tasks) {
            const AddedToJob outcome = AddTaskToJob(trial, trialGrid, task);
            if (outcome.added)
                continue;
            ReportFailure(QStringLiteral("The %1 could not be opened: its task \"%2\" cannot be "
                                         "put into the job. The worksheet is as it was.")
                              .arg(name, task.Name()),
                          outcome.why.isEmpty() ? QStringLiteral("The job already holds a task of "
                                                                 "that name.")
                                                : outcome.why);
            return false;
        }
    }

    ClearForNewJob();
    // The header is set before the job is handed over: after the move this pointer is null, and
    // the job is reached through w.job() and w.work().
    auto job = std::make_unique<CJob>();
    SetJobHeader(*job, stored);
    w.setJob(std::move(job));
    for (const CTask& task : stored.tasks)
        w.work().addTask(task);
    header->ShowJobInfo(w.job());
    header->ShowTasksOfJob(lJID, stored.jobTitle);
    FrequencyMemo memo;
    // taskIds and tasks run in parallel, so one index must fit both. The one memo serves the whole
    // list.
    for (size_t i = 0; i < stored.tasks.size(); ++i)
        header->lstTasks->addTask(ListedTask(stored.taskIds[i], stored.tasks[i], memo, lJID, stored.jobTitle));
    w.JobReplaced();
    emit w.jobTasksChanged();
    // A job without tasks is not calculated; the flag is then false and the remarks on the CLI
    // below are left out.
    const bool calculated = w.job().TaskCount() > 0 && w.RunCalculateJob();
    // Filling the header boxes and the signal above both mark the job as changed, so this has to
    // come after them.
    unsaved->MarkClean();
    w.views->setCurrentIndex(WorksheetView);

    QString said = QStringLiteral("Opened %1 with %2 %3.")
                       .arg(name)
                       .arg(stored.tasks.size())
                       .arg(stored.tasks.size() == 1 ? QStringLiteral("task") : QStringLiteral("tasks"));
    // The stored CLI comes from the tree's facts, and may be absent. Any difference from the
    // recomputed one is told, as the comparison is exact.
    const auto facts = allJobs->model->jobFacts(lJID);
    if (calculated && facts && facts->cli && *facts->cli != w.work().cli())
        said += QStringLiteral(" Its CLI recomputed is %1; the stored CLI is %2.")
                    .arg(CurrencyToText(w.work().cli()), CurrencyToText(*facts->cli));
    // What Calculate Job said of a CLI that is no measure stays in sight.
    const std::optional<RiskBand> band = w.jobGridPane->cliBand();
    if (calculated && band && band->level() == RiskLevel::OutsideRange)
        said += QLatin1Char(' ') + w.statusBar()->currentMessage();
    // Shown last, because the text may quote the message that this one replaces.
    w.statusBar()->showMessage(said);
    return true;
}

// Returns true only once the store has deleted the job. A reason against it, any answer but Yes,
// or a store error ends it with false.
bool MainMenuCommands::DeleteJob(int32_t lJID)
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
    const auto facts = allJobs->model->jobFacts(lJID);
    const QString name = facts && !facts->title.isEmpty()
                             ? QStringLiteral("\"%1\" (job %2)").arg(facts->title).arg(lJID)
                             : QStringLiteral("job %1").arg(lJID);
    // Without facts the count is 0 and the question leaves the tasks out. Job 7 "Packing" with 3
    // tasks reads: Delete the job "Packing" (job 7) with its 3 tasks from the job database?
    const int tasks = facts ? facts->taskCount : 0;
    const QString question =
        QStringLiteral("Delete the job %1%2 from the job database?\n\nThis cannot be undone.")
            .arg(name,
                 tasks == 0 ? QString()
                            : QStringLiteral(" with its %1 %2")
                                  .arg(tasks)
                                  .arg(tasks == 1 ? QStringLiteral("task") : QStringLiteral("tasks")));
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
        ReportFailure(QStringLiteral("The job %1 was not deleted; the job database is unchanged.").arg(name),
                      e.description());
        return false;
    }
    // The view follows, showing the node after the deleted one (or before it).
    const QModelIndex current = allJobs->node(JobNodeKey(lJID));
    // Kept as a plain number and taken before ShowAllJobs, since a model index does not outlast a
    // change of its model.
    const int row = current.isValid() ? current.row() : -1;
    ShowAllJobs();
    if (row >= 0) {
        const QModelIndex root = allJobs->node(QString::fromLatin1(JobTreeRootKey));
        // The old row now holds the next node, unless the last was deleted. Of five rows, deleting
        // row 1 shows row 1 again; deleting row 4 leaves a count of 4 and min(4, 3) shows row 3.
        // An empty tree gets no selection here.
        const int count = allJobs->model->rowCount(root);
        if (count > 0)
            allJobs->tvwJobs->setCurrentIndex(allJobs->model->index(std::min(row, count - 1), 0, root));
    }
    w.statusBar()->showMessage(QStringLiteral("The job %1 was deleted.").arg(name), 6000);
    return true;
}
