#pragma once

#include "compare_commands.h"
#include "database_commands.h"
#include "edit_commands.h"
#include "help_commands.h"
#include "job_commands.h"
#include "program_settings.h"
#include "report_commands.h"

#include <QObject>

class AllJobsPane;
class ComparePane;
class DatabaseFileDialog;
class JobHeaderPane;
class QAction;
class QMenu;
class QMenuBar;
class UnsavedWork;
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
    QAction* mnuFileSaveAsNew = nullptr;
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
    // The unit of the hand locations, beside the weight's: inches, or
    // centimetres with kilograms.
    QMenu* mnuUnits = nullptr;
    QAction* mnuUnitsInches = nullptr;
    QAction* mnuUnitsCentimetres = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpUserGuide = nullptr;
    QAction* mnuHelpSeparator = nullptr;
    QAction* mnuHelpAbout = nullptr;
};

// The command side of the main window: it drives the window's menu bar, job
// header with lstTasks and All Jobs tree, which the window builds, and holds
// the commands, grouped by what they act on:
//
//   job       the job in the window and the stored jobs (job_commands.h)
//   database  the job database in use (database_commands.h)
//   report    the job report, printed or as PDF (report_commands.h)
//   compare   two stored jobs side by side (compare_commands.h)
//   edit      Cut, Copy and Paste (edit_commands.h)
//   help      the user guide and About (help_commands.h)
//
// It connects the menu items to them, and answers the close question. Made
// and owned by the window.
class MainMenuCommands : public QObject {
    Q_OBJECT
public:
    // The window builds the menu bar, the job header and the All Jobs tree;
    // the commands drive them.
    MainMenuCommands(frmMain& window, MainMenu* menu, JobHeaderPane* header, AllJobsPane* allJobs,
                     ComparePane* comparePane);
    ~MainMenuCommands() override;

    MainMenu* menu = nullptr;
    JobHeaderPane* header = nullptr;
    AllJobsPane* allJobs = nullptr;
    ComparePane* comparePane = nullptr;
    // Whether the job in the window has changes never saved.
    UnsavedWork* unsaved = nullptr;

    JobCommands* job = nullptr;
    DatabaseCommands* database = nullptr;
    ReportCommands* report = nullptr;
    CompareCommands* compare = nullptr;
    EditCommands* edit = nullptr;
    HelpCommands* help = nullptr;

    // The dialogs of Open Job Database... and New Job Database...; without
    // one the real file dialogs are shown. The dialog must outlive the window.
    void UseFileDialog(DatabaseFileDialog* dialog);
    // Restores what settings hold (window size and place, weight and length
    // units) and from now on remembers there the databases opened, the
    // dialogs' folders, the units and, at closing, the window's size and
    // place. Null remembers nothing (the window's default).
    void UseSettings(ProgramSettings* settings);
    ProgramSettings* settings() const { return m_settings; }

    // With unsaved changes, settles them (JobCommands::SettleUnsavedWork)
    // instead of asking "Close Brennock II?"; gives true (cancel the closing)
    // unless the work was settled. Without changes asks "Close Brennock
    // II?"; gives true unless the answer is Yes.
    bool Form_Unload();
    // The window is closing: remembers its size and place, closes the help
    // windows.
    void WindowClosing();

private:
    frmMain& w;
    ProgramSettings* m_settings = nullptr;
};
