/*
 * Reads two stored jobs, compares them and keeps both jobs with the result, so that the comparison
 * can be shown again, swapped or reported without another read of the database. The jobs and the
 * comparison are set together and given up together; the methods here test only the comparison
 * before they use the jobs. Requests arrive as signals from the menu, the job list and the pane,
 * and a new result reaches the window through show().
 */
#include "compare_commands.h"

#include "all_jobs_pane.h"
#include "command_failure.h"
#include "compare_pane.h"
#include "error.h"
#include "job_revisions.h"
#include "job_store.h"
#include "job_tree_model.h"
#include "main_menu.h"
#include "main_window.h"
#include "message_sink.h"
#include "working_job.h"

#include <QAction>
#include <QMenu>

CompareCommands::CompareCommands(frmMain& window, MainMenu& menu, AllJobsPane& allJobs, ComparePane& pane)
    : QObject(&window), w(window), allJobs(allJobs), pane(pane)
{
    setObjectName(QStringLiteral("compareCommands"));
    mnuViewCompare = menu.mnuView->addAction(QStringLiteral("&Compare"));
    mnuViewCompare->setObjectName(QStringLiteral("mnuViewCompare"));
    mnuViewCompare->setMenuRole(QAction::NoRole);
    mnuViewCompare->setEnabled(false);
    mnuViewCompare->setToolTip(QStringLiteral("Two jobs side by side: choose them in All Jobs"));
    connect(mnuViewCompare, &QAction::triggered, this, &CompareCommands::mnuViewCompare_Click);
    connect(menu.mnuView, &QMenu::aboutToShow, this, &CompareCommands::UpdateCompareItem);
    connect(&allJobs, &AllJobsPane::compareJobsRequested, this, &CompareCommands::CompareStoredJobs);
    connect(&pane, &ComparePane::swapRequested, this, &CompareCommands::SwapBeforeAndAfter);
    connect(&pane, &ComparePane::backRequested, this, [this] { w.showView(frmMain::AllJobsView); });
}

bool CompareCommands::CompareStoredJobs(int32_t before, int32_t after)
{
    // Both jobs are read into locals, and the members change only once both reads and the
    // comparison have succeeded. A failure on the second job therefore leaves an open comparison
    // whole.
    StoredJob sides[2];
    const int32_t ids[2] = {before, after};
    for (int i = 0; i < 2; ++i) {
        try {
            // Whole: the job after is reported with its findings, notes and
            // photos, and either may come to be after (Swap).
            sides[i] = w.jobStore(QStringLiteral("Compare")).ReadJob(ids[i], JobParts::Everything);
        } catch (const BrennockError& e) {
            // The record could not be read, so its title comes from the list's model, or stays
            // empty where the model has none.
            const auto facts = allJobs.model()->jobFacts(ids[i]);
            ReportCommandFailure(QStringLiteral("The jobs could not be compared: the %1 cannot be read "
                                                "completely.")
                                     .arg(JobRecordName(ids[i], facts ? facts->title : QString())),
                                 e.description());
            return false;
        }
    }
    // A frequency table that cannot be read shows in the indices (FM 0);
    // the worksheet has said so already, and the comparison does not again.
    {
        RecordingMessageSink quiet;
        ScopedMessageSink scope(&quiet);
        m_comparison = CompareJobs(ContentsOf(sides[0]), ContentsOf(sides[1]));
    }
    m_before = std::move(sides[0]);
    m_after = std::move(sides[1]);
    show();
    return true;
}

void CompareCommands::show()
{
    pane.showComparison(*m_comparison, JobRecordName(m_before->id, m_before->jobTitle),
                        JobRecordName(m_after->id, m_after->jobTitle));
    mnuViewCompare->setEnabled(true);
    mnuViewCompare->setToolTip(QString());
    w.showView(frmMain::CompareView);
}

void CompareCommands::SwapBeforeAndAfter()
{
    if (!m_comparison)
        return;
    // The jobs in memory change places and are compared anew, so that a task that was Added
    // becomes Removed and the difference follows the new order.
    std::swap(m_before, m_after);
    RecordingMessageSink quiet;
    ScopedMessageSink scope(&quiet);
    m_comparison = CompareJobs(ContentsOf(*m_before), ContentsOf(*m_after));
    show();
}

void CompareCommands::mnuViewCompare_Click()
{
    // An open comparison wins over the worksheet's own pair, even when the worksheet has since
    // taken another job.
    if (m_comparison) {
        w.showView(frmMain::CompareView);
        return;
    }
    if (const auto pair = DefaultPair())
        CompareStoredJobs(pair->first, pair->second);
}

std::optional<std::pair<int32_t, int32_t>> CompareCommands::DefaultPair() const
{
    // The stored revision the window's job is, and the one before it.
    const std::optional<CJob::StoredAs> stored = w.job().revisionOf();
    // A job id has meaning only within its own database, so the job must have been stored in the
    // one in use; elsewhere the same number could be an unrelated job.
    if (!stored || !w.database() || !w.database()->db() || stored->database != w.database()->db()->path())
        return std::nullopt;
    try {
        const std::optional<JobRevision> own = RevisionOf(*w.database()->db(), stored->jobId);
        // The older job goes first: job 7 with previous revision 4 gives the pair 4, 7.
        if (own && own->previous)
            return std::make_pair(*own->previous, stored->jobId);
    } catch (const BrennockError&) {
    }
    // A failed lookup also ends here, without a message, because UpdateCompareItem asks whenever
    // the View menu is about to open.
    return std::nullopt;
}

void CompareCommands::UpdateCompareItem()
{
    // The database is asked for a pair only when no comparison is open.
    const bool any = m_comparison.has_value() || DefaultPair().has_value();
    mnuViewCompare->setEnabled(any);
    mnuViewCompare->setToolTip(m_comparison ? QString()
                               : any        ? QStringLiteral("The job in the worksheet beside its previous revision")
                                            : QStringLiteral("Two jobs side by side: choose them in All Jobs"));
}

bool CompareCommands::ComparisonShown() const
{
    // A comparison stays open while another view is shown, so both tests are needed.
    return m_comparison && w.currentView() == frmMain::CompareView;
}

std::optional<JobReport> CompareCommands::ComparisonReport() const
{
    if (!m_comparison || m_after->tasks.empty())
        return std::nullopt;
    // The job after as Open in Worksheet would put it there, calculated.
    RecordingMessageSink quiet;
    ScopedMessageSink scope(&quiet);
    // A separate working job is filled, which leaves the one in the worksheet alone.
    WorkingJob after;
    SetJobHeader(after.job(), *m_after);
    for (const CTask& task : m_after->tasks)
        after.addTask(task);
    // Must follow the last addTask and precede the report, which is made from the calculated job.
    after.calculate();
    JobReport report = MakeJobReport(after, HeaderOf(after.job()));
    report.comparison = m_comparison;
    report.comparedWith = JobRecordName(m_before->id, m_before->jobTitle);
    return report;
}

void CompareCommands::JobDatabaseReplaced()
{
    m_before.reset();
    m_after.reset();
    m_comparison.reset();
    pane.clear();
    mnuViewCompare->setEnabled(false);
    // The pane is blank by now, so a window showing it moves to All Jobs; another view stays.
    if (w.currentView() == frmMain::CompareView)
        w.showView(frmMain::AllJobsView);
}
