#pragma once

#include "program_settings.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>

class AboutBox;
class AllJobsPane;
class DatabaseFileDialog;
class JobChangeWatcher;
class JobHeaderPane;
class QAction;
class QMenu;
class QMenuBar;
class SpreadsheetExport;
class UnsavedWork;
class UserGuideWindow;
class frmMain;

// The menu bar of the main window. Items carry access keys, no two alike in
// one menu; the common commands carry the platform's standard keys (New,
// Open, Save, Print, Quit, and the help contents key for the user guide).
// Cut, Copy and Paste carry none: the text boxes' own keys do their work,
// and a window-wide key would take the keys' names out of the boxes' own
// context menus. "&Print..." is there and does nothing; "&Help" itself only
// opens its menu. The window connects the items that do something.
class MainMenu : public QObject {
    Q_OBJECT
public:
    // Fills bar, which must be empty.
    explicit MainMenu(QMenuBar* bar);

    QMenu* mnuFile = nullptr;
    QMenu* mnuFileNew = nullptr;
    QAction* mnuFileNewCreate = nullptr;
    QAction* mnuFileNewConstruct = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileSave = nullptr;
    QAction* mnuFileSeparatorDatabases = nullptr;
    QAction* mnuFileNewDatabase = nullptr;
    QAction* mnuFileOpenDatabase = nullptr;
    QAction* mnuFileOpenTeamDatabase = nullptr;
    QMenu* mnuFileRecent = nullptr;
    QAction* mnuFileSeparator1 = nullptr;
    QAction* mnuFilePrint = nullptr;
    QAction* mnuFileSeparator2 = nullptr;
    QAction* mnuFileExit = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuEditCut = nullptr;
    QAction* mnuEditCopy = nullptr;
    QAction* mnuEditPaste = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuViewWorksheet = nullptr;
    QAction* mnuViewJobs = nullptr;
    QMenu* mnuWeight = nullptr;
    QAction* mnuWeightLbs = nullptr;
    QAction* mnuWeightKg = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpUserGuide = nullptr;
    QAction* mnuHelpSeparator = nullptr;
    QAction* mnuHelpAbout = nullptr;
};

// The command side of the main window: it drives the window's menu bar, job
// header with lstTasks and All Jobs tree, which the window builds, and runs
// every menu, tree and list command and the close question. Made and owned
// by the window.
//
// The database commands report their failures themselves, in a message box
// titled "Brennock II" that says what failed and why; the window goes on.
//
// Unsaved work: every command that would drop the current job (Create new
// job, Construct from existing tasks, opening a job from the tree, opening
// another job database, closing the window) first runs SettleUnsavedWork.
class MainMenuCommands : public QObject {
    Q_OBJECT
public:
    // The window builds the menu bar, the job header and the All Jobs tree;
    // the commands drive them.
    MainMenuCommands(frmMain& window, MainMenu* menu, JobHeaderPane* header, AllJobsPane* allJobs);
    ~MainMenuCommands() override;

    MainMenu* menu = nullptr;
    JobHeaderPane* header = nullptr;
    AllJobsPane* allJobs = nullptr;
    UnsavedWork* unsaved = nullptr;
    // File > Export Jobs to Spreadsheet...
    SpreadsheetExport* spreadsheet = nullptr;
    // Hears of jobs that colleagues save or delete on a team database.
    JobChangeWatcher* jobChanges = nullptr;
    // Help windows, made when first asked for.
    QPointer<UserGuideWindow> userGuide;
    QPointer<AboutBox> about;

    // The dialogs of Open Job Database... and New Job Database...; without
    // one the real file dialogs are shown. The dialog must outlive the window.
    void UseFileDialog(DatabaseFileDialog* dialog) { m_fileDialog = dialog; }
    // Restores what settings hold (window size and place, weight unit) and
    // from now on remembers there the databases opened, the dialogs' folders,
    // the weight unit and, at closing, the window's size and place. Null
    // remembers nothing (the window's default).
    void UseSettings(ProgramSettings* settings);
    ProgramSettings* settings() const { return m_settings; }

    // When the job has unsaved changes, asks "Save the changes to this job?"
    // (Save, Discard, Cancel). Gives true when the caller may go on: no
    // changes, Discard, or Save and the save succeeded; false on Cancel or a
    // failed save (its message shown), and the caller then stops.
    bool SettleUnsavedWork();

    // View page of the All Jobs tree.
    static constexpr int AllJobsView = 1;
    static constexpr int WorksheetView = 0;

    void mnuFileNewCreate_Click();
    void mnuFileNewConstruct_Click();
    void mnuFileOpen_Click();
    // True when the job was saved; a failure has been reported.
    bool mnuFileSave_Click();
    // Save, first asking about a task of the entry row that the job lacks:
    // one taken out of the grid, and, when the job is about to be left, one
    // calculated and never added ("Add it back and save", "Save without it",
    // "Cancel"). False when nothing was saved.
    bool SaveWithEntryTask(bool beforeLeavingTheJob);
    void mnuFileExit_Click();
    void mnuFileOpenDatabase_Click();
    // Asks where the team's job database is (TeamDatabaseDialog) and opens
    // it, as Open Job Database... opens a file.
    void mnuFileOpenTeamDatabase_Click();
    void mnuFileNewDatabase_Click();
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void mnuHelpUserGuide_Click();
    void mnuHelpAbout_Click();
    void mnuViewWorksheet_Click();
    void mnuViewJobs_Click();
    void mnuWeightLbs_Click();
    void mnuWeightKg_Click();
    void tvwJobs_NodeClick(int32_t lJID);
    void lstTasks_Click(int32_t lTaskID);
    // "Open in Worksheet" (a double click or Enter on a job node): settles
    // unsaved work, then reads the stored job whole and puts its header and
    // tasks into the worksheet as Add Task to Job would, runs Calculate Job
    // and shows the worksheet. The status bar says when the CLI recomputed is
    // not the one stored. A job that cannot be read whole (a task record is
    // gone) is named in a message and the worksheet stays as it was. True
    // when the job was opened.
    bool OpenJobWhole(int32_t lJID);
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

    // 0 selects pounds, 1 kilograms; any other value changes nothing.
    void SetWeightUnits(int16_t intUnits);
    // The entry row shows a task: the weight mode follows the task's own
    // load constant (the Weight menu's mark, the unit label and varLC, which
    // takes the task's LC as it is), so that "Calculate Task" computes the
    // task in the unit it was entered in. Not a choice of the user's: the
    // unit remembered for the next start stays as it was.
    void FollowTaskUnit(int16_t lc);
    void LoadTaskFromList(int32_t lTaskID);
    // With unsaved changes, settles them (SettleUnsavedWork) instead of
    // asking "Close Brennock II?"; gives true (cancel the closing) unless the
    // work was settled. Without changes asks "Close Brennock II?"; gives true
    // unless the answer is Yes.
    bool Form_Unload();
    // The window is closing: remembers its size and place, closes the help
    // windows.
    void WindowClosing();

    // Settles unsaved work, then opens the job database at path in place of
    // the one in use and starts an empty job on it; the All Jobs tree and the
    // task list follow. A file that fails to open is reported, and the
    // database in use, the job and the window stay as they were. True when
    // the database was opened.
    bool OpenDatabase(const QString& path);
    // Refills File > Recent Job Databases from the settings: the last ones
    // opened, most recent first; a file that is no longer there is shown
    // disabled.
    void FillRecentMenu();

private:
    // Steps 1 to 7 shared by the two new-job commands.
    void ClearForNewJob();
    void ShowAllJobs();
    void ReportFailure(const QString& what, const QString& why) const;
    // After a successful save: marks the job clean and says so in the status
    // bar.
    void JobSaved();
    // The dialog of the database commands' questions.
    DatabaseFileDialog& fileDialog();
    // OpenDatabase without settling first.
    bool SwitchDatabase(const QString& path);
    // A folder for a file dialog to start in: the one it showed last, else
    // the folder of the database in use.
    QString StartFolder(ProgramSettings::Folder folder) const;

    frmMain& w;
    DatabaseFileDialog* m_fileDialog = nullptr;
    std::unique_ptr<DatabaseFileDialog> m_ownFileDialog;
    ProgramSettings* m_settings = nullptr;
};
