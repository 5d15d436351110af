#pragma once

#include "job_comparison.h"
#include "job_report.h"
#include "stored_jobs.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <utility>

class AllJobsPane;
class ComparePane;
class MainMenu;
class QAction;
class frmMain;

// The commands of the Compare view: two stored jobs side by side, before and
// after. "Compare Jobs" on two jobs chosen in All Jobs opens it (the one
// saved first before); View > "&Compare" shows it again, or without one the
// job in the worksheet beside its previous revision; while it is shown,
// File > "&Print..." and "&Export PDF..." give the report of the job after
// with its "Before and after" section. Made by the window's commands
// (main_menu.h).
//
// Both jobs are read whole from the job database when the comparison is
// opened, and their CLIs calculated afresh from their tasks, as brennock-cli
// compare does; a job that cannot be read whole is named in a message and
// the view stays as it was.
class CompareCommands : public QObject {
    Q_OBJECT
public:
    CompareCommands(frmMain& window, MainMenu& menu, AllJobsPane& allJobs, ComparePane& pane);

    QAction* mnuViewCompare = nullptr;

    // Reads the two jobs, compares them and shows the Compare view. True
    // when it is shown; a failure has been reported.
    bool CompareStoredJobs(int32_t before, int32_t after);
    // The same two jobs the other way round.
    void SwapBeforeAndAfter();
    void mnuViewCompare_Click();
    // The job in the worksheet and its previous revision, where it is a
    // stored revision that has one: the Compare view's own pair.
    std::optional<std::pair<int32_t, int32_t>> DefaultPair() const;
    // View > Compare is there when there is something to show.
    void UpdateCompareItem();
    // Whether a comparison is open and the window shows it.
    bool ComparisonShown() const;
    // The report of the job after with its "Before and after" section;
    // nullopt when no comparison is open or the job after has no tasks.
    std::optional<JobReport> ComparisonReport() const;
    // The comparison open, if any.
    const std::optional<JobComparison>& comparison() const { return m_comparison; }
    // Another job database is in use: the comparison belonged to the one
    // given up.
    void JobDatabaseReplaced();

private:
    void show();

    frmMain& w;
    AllJobsPane& allJobs;
    ComparePane& pane;
    std::optional<StoredJob> m_before;
    std::optional<StoredJob> m_after;
    std::optional<JobComparison> m_comparison;
};
