#pragma once

#include <QObject>

#include <cstdint>

class AllJobsPane;
class JobHeaderPane;
class QAction;
class QMenu;
class QMenuBar;
class frmMain;

// The menu bar of the main window. Items carry access keys but no shortcut
// keys; "&Print...", "Cu&t", "&Copy", "&Paste" and "&Help" are there and do
// nothing. The window connects the items that do something.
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
};

// The command side of the main window: it gives the window its menu bar, the
// job header with lstTasks (in headerArea) and the All Jobs tree (views page
// 1), and runs every menu, tree and list command and the close question.
// Made and owned by the window.
//
// The database commands report their failures themselves, in a message box
// titled "Brennock II" that says what failed and why; the window goes on.
class MainMenuCommands : public QObject {
    Q_OBJECT
public:
    explicit MainMenuCommands(frmMain& window);

    MainMenu* menu = nullptr;
    JobHeaderPane* header = nullptr;
    AllJobsPane* allJobs = nullptr;

    // View page of the All Jobs tree.
    static constexpr int AllJobsView = 1;
    static constexpr int WorksheetView = 0;

    void mnuFileNewCreate_Click();
    void mnuFileNewConstruct_Click();
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileExit_Click();
    void mnuViewWorksheet_Click();
    void mnuViewJobs_Click();
    void mnuWeightLbs_Click();
    void mnuWeightKg_Click();
    void tvwJobs_NodeClick(int32_t lJID);
    void lstTasks_Click(int32_t lTaskID);

    // 0 selects pounds, 1 kilograms; any other value changes nothing.
    void SetWeightUnits(int16_t intUnits);
    void LoadTaskFromList(int32_t lTaskID);
    // Asks "Close Brennock II?"; gives true (cancel the closing) unless the
    // answer is Yes.
    bool Form_Unload();

private:
    // Steps 1 to 7 shared by the two new-job commands.
    void ClearForNewJob();
    void ShowAllJobs();
    void ReportFailure(const QString& what, const QString& why) const;

    frmMain& w;
};
