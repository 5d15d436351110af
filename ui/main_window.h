#pragma once

#include "currency.h"
#include "database.h"
#include "job.h"
#include "job_store.h"
#include "job_grid.h"
#include "risk_band.h"
#include "task.h"
#include "working_job.h"
#include "worksheet_pane.h"

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

struct GuideChange;
struct GuideLine;
class JobChartPane;
class JobGridPane;
class MainMenuCommands;
class NotesPane;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class WorksheetButtons;

// The main window. It owns the current job, the weight mode's load constant,
// the last computed CLI and its session on the job database it works on, and
// gives the worksheet its meaning: the entry row is copied into the job's
// current task only at "Calculate Task", tasks go into the job at "Add Task
// to Job" and come back out by a click on their grid row, with the buttons
// switched on and off along the way.
//
// Layout: the central widget stacks the views (WorksheetView, and room for
// the All Jobs tree at AllJobsView and the Compare view at CompareView)
// above the always visible counter line.
// The worksheet page starts with headerArea, an empty box (with an empty
// QVBoxLayout) for the job header fields and the task list, then a rule, then
// the worksheet itself. The window builds every pane, the menu bar, the
// header fields with lstTasks and the All Jobs view among them; every menu,
// tree and list command belongs to commands() (main_menu.h), which the window
// makes when it is built. Outside code reaches the controls through the
// panes and the few named accessors below, never the window's own members.
//
// The worksheet procedures are defined in worksheet_actions.cpp; they are
// public so that menu and list commands can run them too.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // `database`: the session on the job database the window works on; a
    // window without one shows and computes jobs but cannot save or list
    // them.
    explicit frmMain(std::unique_ptr<CDatabase> database = nullptr, QWidget* parent = nullptr);
    ~frmMain() override;

    // The session on the job database the window works on; null when none.
    CDatabase* database() const { return m_database.get(); }
    // Puts `database` in place of the session in use, which is closed once
    // nothing reads from it any more. The commands do the rest (a new job,
    // the listings read again): DatabaseCommands::OpenDatabase.
    void setDatabase(std::unique_ptr<CDatabase> database);
    // The jobs of the window's database; BrennockError "No job database is
    // open." from `source` when the window has none.
    JobStore jobStore(const QString& source = QStringLiteral("frmMain")) const;

    // The current job. setJob replaces it (the new-job commands); the old
    // job is released.
    CJob& job() const { return m_work.job(); }
    void setJob(std::unique_ptr<CJob> job);
    // The job with its grid and its CLI.
    WorkingJob& work() { return m_work; }
    const WorkingJob& work() const { return m_work; }

    // The load constant copied into each task at "Calculate Task": 51 in
    // pounds, 23 in kilograms.
    int16_t loadConstant() const { return varLC; }
    void setLoadConstant(int16_t lc) { varLC = lc; }
    // The unit of the hand locations, copied into each task at "Calculate
    // Task" as the load constant is: inches, or centimetres in kilograms.
    LengthUnit lengthUnit() const { return m_lengthUnit; }
    void setLengthUnit(LengthUnit unit) { m_lengthUnit = unit; }
    // The task whose values the result row shows, as it was when they were
    // shown (the job's current task moves on after Add Task to Job); none
    // while the result row is blank. Edit > Copy copies it.
    const std::optional<CTask>& resultsTask() const { return m_resultsTask; }

    // The menus, the job header, the All Jobs tree and the commands, grouped
    // by what they act on (main_menu.h).
    MainMenuCommands* commands() const { return m_commands; }

    // The views: the worksheet, the All Jobs tree over it, and two jobs
    // compared side by side.
    enum View { WorksheetView = 0, AllJobsView = 1, CompareView = 2 };
    View currentView() const;
    void showView(View view);

    // The panes, which name their controls: the worksheet's entry boxes and
    // results (WorksheetPane::Box, WorksheetPane::Result), the job grid with
    // the CLI box, the chart, and the notes and photos, the last three as
    // tabs of jobTabs().
    WorksheetPane* worksheetPane() const { return m_worksheetPane; }
    JobGridPane* jobGridPane() const { return m_jobGridPane; }
    JobChartPane* chartPane() const { return m_chartPane; }
    // The job's findings, and each task's note and photos.
    NotesPane* notesPane() const { return m_notesPane; }
    QTabWidget* jobTabs() const { return m_jobTabs; }

    // The worksheet's command buttons (cmdTasks_0 ... cmdTasks_4) and the
    // task counter line under the views.
    enum Command { NewTask = 0, CalculateTask, AddTaskToJob, RemoveTask, CalculateJobCommand };
    static constexpr int CommandCount = CalculateJobCommand + 1;
    QPushButton* button(Command command) const { return cmdTasks[command]; }
    QLabel* counterLabel() const { return lblCounter; }

    // Puts the window where a saved geometry (QWidget::saveGeometry) had it;
    // showing it then keeps that size, even below the size its contents
    // would like. False when the geometry cannot be read.
    bool RestorePlacement(const QByteArray& geometry);

    // The worksheet's share of loading: a new job, the coupling list, the
    // grid laid out, pounds. Run by the constructor.
    void Form_Load();

    // Reads the entry row into the job's current task. A box whose number
    // does not fit its member, or no coupling chosen, is named in a message
    // and given the focus; the current task is then left as it was and the
    // result is false.
    bool ReadTaskEntry();
    // Shows the current task's results; when they cannot all be computed,
    // the result row is left blank and the result is false. No message.
    bool ShowTaskResults();
    // Blanks the entry row, the results and lblCLI; "Add Task to Job" off.
    void ClearTaskEntry();
    // Blanks the result row and switches "Add Task to Job" off: what the
    // entry row shows is no longer what was calculated.
    void ClearTaskResults();
    void UpdateTaskCounter();
    void ShowTaskInEntry();
    void RemoveSelectedTask();

    // An earlier revision shown to be read: its tasks stay as they are (no
    // task goes into the job or out of it), and nothing of it is saved.
    // `why` says what it is, for whoever tries. Set by the command that
    // opens it, undone by every command that puts another job in its place.
    void setJobReadOnly(bool readOnly, const QString& why = QString());
    bool jobReadOnly() const { return m_readOnly; }
    const QString& readOnlyReason() const { return m_readOnlyWhy; }

    // The CLI follows the job's tasks: any change of them forgets it (the
    // working CLI 0, lblCLI blank) until "Calculate Job" runs again.
    void ForgetCLI();
    // Blanks the CLI box (lblCLI and its band) with what belongs to it, the
    // grid's working columns and the status bar's word on the CLI, and takes
    // the CLI as no longer shown; the working CLI stays. "Calculate Job" shows it
    // again (Save runs it first).
    void ClearCLIBox();
    bool CLIIsCurrent() const { return m_work.cliCurrent(); }
    // "Calculate Job": the grid sorted, the CLI computed and shown. False
    // (after its message) when the grid holds figures it cannot use.
    bool RunCalculateJob();
    // What Save needs of the worksheet. HasTasksToSave says when there is
    // nothing to save; MakeCLICurrent runs "Calculate Job" when the CLI is
    // not current (false when that fails) and shows the CLI to be stored.
    bool HasTasksToSave();
    bool MakeCLICurrent();
    // After a new job, an opened job, or a failure in either: the counter,
    // the buttons, the grid and the CLI follow the job as it now is.
    void JobReplaced();

    // A task of the entry row that is not in the job, which saving the job or
    // leaving it would lose: one taken out of the grid and not added back (nor
    // removed), or one calculated and never added.
    enum class EntryTask { None, TakenOut, CalculatedNotAdded };
    EntryTask TaskNotInJob() const;
    QString EntryTaskName() const;
    // Adds that task to the job as "Add Task to Job" does; false, after the
    // message that says why, when the job refuses it.
    bool AddEntryTaskToJob();

    // Puts a line's value of the redesign guide into its entry box (or the
    // coupling list), as an edit of the entry row.
    void UseGuideValue(const GuideLine& line);
    // The same for each change of the guide's two changes together.
    void UseGuideChanges(const std::vector<GuideChange>& changes);
    // Gives the What to change pane the guide of the job's tasks as they
    // are now (shown while no task is calculated).
    void ShowJobGuide();

signals:
    // A task went into the job or came out of it (Add Task to Job, a click on
    // its grid row).
    void jobTasksChanged();

public slots:
    void cmdTasks_Click(int Index);
    // row: the grid row clicked, 1..24. Ignored while the grid is disabled.
    void grdJob_Click(int row);
    void txtTask_Change(int Index);

protected:
    void showEvent(QShowEvent* event) override;
    // The close question; the window stays unless it is answered Yes.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    // The menu bar, the job header (in headerArea) and the All Jobs tree
    // (views page 1), and the commands that drive them.
    void buildJobPanes();
    void placeOnScreen();
    void CalculateTaskClicked();
    void AddTaskToJobClicked();
    // A task entry box, the coupling or the check box changed by the user.
    void EntryEdited();
    void ShowCoupling(const QString& coupling);
    QString IndexNote(int gridRow, int col) const;
    // Risk at a glance (worksheet_risk.cpp): the bands, limiting factors and
    // redesign guide of the current task follow the results row, the CLI
    // box's band follows the CLI; each is shown and cleared with them.
    void ConnectRiskViews();
    void ShowTaskRisk(RiskBand filiBand, RiskBand stliBand);
    void ClearTaskRisk();
    // Shows the CLI's band in the CLI box and its tooltip; gives the band's
    // sentence with the reason when the CLI is no measure, for the status bar.
    QString ShowCLIRisk();
    void ClearCLIRisk();

    // The session on the job database, closed when the window goes.
    std::unique_ptr<CDatabase> m_database;
    // The job, its grid (whose enabled flag says whether row clicks count)
    // and its CLI: 0 until "Calculate Job", and again whenever the job's
    // tasks change (ForgetCLI).
    WorkingJob m_work;
    int16_t varLC = 51;
    LengthUnit m_lengthUnit = LengthUnit::Inches;
    std::optional<CTask> m_resultsTask;

    MainMenuCommands* m_commands = nullptr;
    QStackedWidget* views = nullptr;
    WorksheetPane* m_worksheetPane = nullptr;
    JobGridPane* m_jobGridPane = nullptr;
    QTabWidget* m_jobTabs = nullptr;
    JobChartPane* m_chartPane = nullptr;
    NotesPane* m_notesPane = nullptr;

    // The worksheet's controls, by the numbers of their objectNames: the
    // boxes by WorksheetPane::Box (there is no box 8; 11 is the task name),
    // the results by WorksheetPane::Result, the buttons by Command.
    std::array<QLineEdit*, 12> txtTask{};
    QComboBox* cboTask = nullptr;
    QCheckBox* chkDestControl = nullptr;
    std::array<QLabel*, WorksheetPane::ResultCount> lblTask{};
    QLabel* lblWeight = nullptr;
    QLabel* lblCLI = nullptr;
    std::array<QPushButton*, CommandCount> cmdTasks{};
    QLabel* lblCounter = nullptr;
    QTableView* grdJobView = nullptr;
    bool m_shownOnce = false;
    // The places that only the window's layout knows.
    QWidget* worksheetPage = nullptr;
    QWidget* headerArea = nullptr;
    WorksheetButtons* buttonsFrame = nullptr;
    // What the status bar said of the CLI at the last "Calculate Job".
    QString m_cliStatus;
    // While ShowTaskInEntry writes the entry row from the current task, the
    // row and the task agree: those writes are no edits.
    bool m_showingTask = false;
    bool m_placementRestored = false;
    bool m_takenOut = false;            // the entry row holds a task taken out of the grid
    bool m_calculatedNotAdded = false;  // ... or one calculated and not added since
    bool m_readOnly = false;            // the job is an earlier revision, to be read
    QString m_readOnlyWhy;
    QLabel* lblReadOnly = nullptr;      // the status bar's mark of it, made when first needed
};
