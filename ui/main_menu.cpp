/*
 * Fills the main window's menu bar and joins its items, and the signals of the panes, to the
 * command objects that do the work. MainMenu makes the items with their names, keys and starting
 * marks, and connects nothing. MainMenuCommands then makes the command objects around one window
 * and connects the signals to their handlers. UseSettings later replays the stored units through
 * the same handlers a click reaches. At closing, Form_Unload decides whether the window may go,
 * and WindowClosing stores its geometry once that is settled.
 */
#include "main_menu.h"

#include "all_jobs_pane.h"
#include "calculate_on_enter.h"
#include "compare_pane.h"
#include "database_commands.h"
#include "edit_commands.h"
#include "help_commands.h"
#include "job_commands.h"
#include "job_header_pane.h"
#include "main_window.h"
#include "notes_pane.h"
#include "message_sink.h"
#include "program_settings.h"
#include "program_title.h"
#include "report_commands.h"
#include "unsaved_work.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {
// The menu owns the returned action. Its object name repeats the member's name, so that it can be
// found by name (findChild) whatever its caption says.
QAction* item(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    // The captions are the program's own words; no platform may move or rename
    // an item (Qt would otherwise treat "E&xit" as a quit role on some systems).
    action->setMenuRole(QAction::NoRole);
    return action;
}

// A menu and the action that stands for it in the bar are two objects, so each gets a name:
// "mnuFile" for the menu gives "mnuFileAction" for its action.
QMenu* menu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    return m;
}

QAction* separator(QMenu* m, const char* name)
{
    QAction* s = m->addSeparator();
    s->setObjectName(QString::fromLatin1(name));
    return s;
}

// Takes the platform's whole list of bindings for the key, not just the first. Where the platform
// binds nothing to it, the list is empty and the item has no shortcut.
void keys(QAction* action, QKeySequence::StandardKey key)
{
    action->setShortcuts(key);
}
}  // namespace

// The bar is the parent, so this object goes with it. The marks set here must agree with the
// window's own starting state, as no handler runs to bring them into line.
MainMenu::MainMenu(QMenuBar* bar) : QObject(bar)
{
    setObjectName(QStringLiteral("mainMenu"));

    mnuFile = menu(bar, "mnuFile", QStringLiteral("&File"));
    mnuFileNew = mnuFile->addMenu(QStringLiteral("&New Job..."));
    mnuFileNew->setObjectName(QStringLiteral("mnuFileNew"));
    mnuFileNewCreate = item(mnuFileNew, "mnuFileNewCreate", QStringLiteral("Create new job"));
    mnuFileNewConstruct =
        item(mnuFileNew, "mnuFileNewConstruct", QStringLiteral("Construct from existing tasks"));
    mnuFileOpen = item(mnuFile, "mnuFileOpen", QStringLiteral("&Open Job..."));
    mnuFileSave = item(mnuFile, "mnuFileSave", QStringLiteral("&Save"));
    mnuFileSaveAsNew = item(mnuFile, "mnuFileSaveAsNew", QStringLiteral("Save &as New Job"));
    mnuFileSeparatorDatabases = separator(mnuFile, "mnuFileSeparatorDatabases");
    // B, because N and D are taken in this menu. The File menu uses N, O, S, A, B, D, T, R, P and
    // X, each once; a new item needs another letter.
    mnuFileNewDatabase = item(mnuFile, "mnuFileNewDatabase", QStringLiteral("New Job Data&base..."));
    mnuFileOpenDatabase = item(mnuFile, "mnuFileOpenDatabase", QStringLiteral("Open Job &Database..."));
    mnuFileOpenTeamDatabase =
        item(mnuFile, "mnuFileOpenTeamDatabase", QStringLiteral("Open &Team Database..."));
    // Left empty here. DatabaseCommands::FillRecentMenu fills it when the commands are made, when
    // settings are given, and each time the submenu is about to open.
    mnuFileRecent = mnuFile->addMenu(QStringLiteral("&Recent Job Databases"));
    mnuFileRecent->setObjectName(QStringLiteral("mnuFileRecent"));
    mnuFileRecent->menuAction()->setObjectName(QStringLiteral("mnuFileRecentAction"));
    mnuFileSeparator1 = separator(mnuFile, "mnuFileSeparator1");
    mnuFilePrint = item(mnuFile, "mnuFilePrint", QStringLiteral("&Print..."));
    mnuFileSeparator2 = separator(mnuFile, "mnuFileSeparator2");
    mnuFileExit = item(mnuFile, "mnuFileExit", QStringLiteral("E&xit"));

    mnuEdit = menu(bar, "mnuEdit", QStringLiteral("&Edit"));
    mnuEditCut = item(mnuEdit, "mnuEditCut", QStringLiteral("Cu&t"));
    mnuEditCopy = item(mnuEdit, "mnuEditCopy", QStringLiteral("&Copy"));
    mnuEditPaste = item(mnuEdit, "mnuEditPaste", QStringLiteral("&Paste"));

    mnuView = menu(bar, "mnuView", QStringLiteral("&View"));
    mnuViewWorksheet = item(mnuView, "mnuViewWorksheet", QStringLiteral("Worksheet"));
    mnuViewJobs = item(mnuView, "mnuViewJobs", QStringLiteral("All Jobs"));

    mnuWeight = menu(bar, "mnuWeight", QStringLiteral("&Weight"));
    mnuWeightLbs = item(mnuWeight, "mnuWeightLbs", QStringLiteral("&Lbs"));
    mnuWeightKg = item(mnuWeight, "mnuWeightKg", QStringLiteral("&Kg"));
    // Each weight item sets its own mark; the window's handlers keep exactly
    // one of the two marked, as choosing the mode already in force must keep it.
    mnuWeightLbs->setCheckable(true);
    mnuWeightKg->setCheckable(true);
    // Pounds match the load constant of 51 the window starts with.
    mnuWeightLbs->setChecked(true);

    mnuUnits = menu(bar, "mnuUnits", QStringLiteral("&Length"));
    mnuUnitsInches = item(mnuUnits, "mnuUnitsInches", QStringLiteral("&Inches"));
    mnuUnitsCentimetres = item(mnuUnits, "mnuUnitsCentimetres", QStringLiteral("&Centimetres"));
    mnuUnitsInches->setCheckable(true);
    mnuUnitsCentimetres->setCheckable(true);
    mnuUnitsInches->setChecked(true);
    // Pounds go with inches, as NIOSH's forms have them; the window enables
    // centimetres in kilograms.
    mnuUnitsCentimetres->setEnabled(false);
    mnuUnitsCentimetres->setStatusTip(QStringLiteral("Hand locations in centimetres, by the metric "
                                                     "form of the equation (with kilograms)"));
    mnuUnitsInches->setStatusTip(QStringLiteral("Hand locations in inches"));

    mnuHelp = menu(bar, "mnuHelp", QStringLiteral("&Help"));
    mnuHelpUserGuide = item(mnuHelp, "mnuHelpUserGuide", QStringLiteral("User &Guide"));
    mnuHelpSeparator = separator(mnuHelp, "mnuHelpSeparator");
    mnuHelpAbout = item(mnuHelp, "mnuHelpAbout", QStringLiteral("&About Brennock II"));

    keys(mnuFileNewCreate, QKeySequence::New);
    keys(mnuFileOpen, QKeySequence::Open);
    keys(mnuFileSave, QKeySequence::Save);
    keys(mnuFileSaveAsNew, QKeySequence::SaveAs);
    keys(mnuFilePrint, QKeySequence::Print);
    keys(mnuFileExit, QKeySequence::Quit);
    keys(mnuHelpUserGuide, QKeySequence::HelpContents);
    // All Jobs read afresh, as the key does in file managers and browsers.
    mnuViewJobs->setShortcut(QKeySequence(Qt::Key_F5));
}

// The window must have built its worksheet first, as the notes pane is used at once. In the body,
// menu, header, allJobs and comparePane mean the parameters, which hide the members of the same
// names.
MainMenuCommands::MainMenuCommands(frmMain& window, MainMenu* menu, JobHeaderPane* header,
                                   AllJobsPane* allJobs, ComparePane* comparePane)
    : QObject(&window), menu(menu), header(header), allJobs(allJobs), comparePane(comparePane), w(window)
{
    setObjectName(QStringLiteral("mainMenuCommands"));
    // Made before the job commands, which take it by reference; Form_Unload asks the same object
    // at closing.
    unsaved = new UnsavedWork(w, *header);
    connect(w.notesPane(), &NotesPane::edited, unsaved, &UnsavedWork::MarkChanged);
    job = new JobCommands(w, *menu, *header, *allJobs, *unsaved);
    database = new DatabaseCommands(w, *menu, *job);
    // The job and database commands need each other. DatabaseCommands takes job in its
    // constructor, so job can get its pointer back only after both exist.
    job->databaseCommands = database;
    report = new ReportCommands(w, *menu, *header);
    compare = new CompareCommands(w, *menu, *allJobs, *comparePane);
    report->showComparisonFrom(compare);
    connect(comparePane, &ComparePane::exportRequested, report, &ReportCommands::mnuFileExportPdf_Click);
    edit = new EditCommands(w);
    help = new HelpCommands(w);
    // Made now, so that the window does not grow a line at its first message.
    w.statusBar()->setObjectName(QStringLiteral("statusBar"));

    connect(menu->mnuFileNewCreate, &QAction::triggered, job, &JobCommands::mnuFileNewCreate_Click);
    connect(menu->mnuFileNewConstruct, &QAction::triggered, job, &JobCommands::mnuFileNewConstruct_Click);
    connect(menu->mnuFileOpen, &QAction::triggered, job, &JobCommands::mnuFileOpen_Click);
    connect(menu->mnuFileSave, &QAction::triggered, job, &JobCommands::mnuFileSave_Click);
    connect(menu->mnuFileSaveAsNew, &QAction::triggered, job, &JobCommands::mnuFileSaveAsNew_Click);
    // Exit closes the window instead of ending the program, so it passes through closeEvent and
    // gets the same question as the window's own close button.
    connect(menu->mnuFileExit, &QAction::triggered, this, [this] { w.close(); });
    connect(menu->mnuViewWorksheet, &QAction::triggered, job, &JobCommands::mnuViewWorksheet_Click);
    connect(menu->mnuViewJobs, &QAction::triggered, job, &JobCommands::mnuViewJobs_Click);
    // On a checkable item the click has already flipped the mark when triggered arrives. A handler
    // can put the marks right with setChecked, which does not emit triggered and so starts no
    // second command.
    connect(menu->mnuWeightLbs, &QAction::triggered, job, &JobCommands::mnuWeightLbs_Click);
    connect(menu->mnuWeightKg, &QAction::triggered, job, &JobCommands::mnuWeightKg_Click);
    connect(menu->mnuUnitsInches, &QAction::triggered, job, &JobCommands::mnuUnitsInches_Click);
    connect(menu->mnuUnitsCentimetres, &QAction::triggered, job, &JobCommands::mnuUnitsCentimetres_Click);
    connect(allJobs, &AllJobsPane::jobNodeClicked, job, &JobCommands::tvwJobs_NodeClick);
    connect(allJobs, &AllJobsPane::openJobRequested, job, &JobCommands::OpenJobWhole);
    connect(allJobs, &AllJobsPane::deleteJobRequested, job, &JobCommands::DeleteJob);
    connect(header->lstTasks, &TaskList::taskClicked, job, &JobCommands::lstTasks_Click);

    connect(menu->mnuFileOpenDatabase, &QAction::triggered, database,
            &DatabaseCommands::mnuFileOpenDatabase_Click);
    connect(menu->mnuFileOpenTeamDatabase, &QAction::triggered, database,
            &DatabaseCommands::mnuFileOpenTeamDatabase_Click);
    connect(menu->mnuFileNewDatabase, &QAction::triggered, database, &DatabaseCommands::mnuFileNewDatabase_Click);
    connect(menu->mnuFileRecent, &QMenu::aboutToShow, database, &DatabaseCommands::FillRecentMenu);
    // The jobs compared are stored jobs, so the comparison must hear when the database is
    // replaced.
    connect(database, &DatabaseCommands::jobDatabaseReplaced, compare, &CompareCommands::JobDatabaseReplaced);

    connect(menu->mnuEditCut, &QAction::triggered, edit, &EditCommands::mnuEditCut_Click);
    connect(menu->mnuEditCopy, &QAction::triggered, edit, &EditCommands::mnuEditCopy_Click);
    connect(menu->mnuEditPaste, &QAction::triggered, edit, &EditCommands::mnuEditPaste_Click);

    connect(menu->mnuHelpUserGuide, &QAction::triggered, help, &HelpCommands::mnuHelpUserGuide_Click);
    connect(menu->mnuHelpAbout, &QAction::triggered, help, &HelpCommands::mnuHelpAbout_Click);
    database->FillRecentMenu();
    InstallCalculateOnEnter(w);
}

MainMenuCommands::~MainMenuCommands() = default;

void MainMenuCommands::UseFileDialog(DatabaseFileDialog* dialog)
{
    database->UseFileDialog(dialog);
}

// The job and database commands get the settings before the units are replayed, so the handlers
// below already work with them. Null leaves placement and units as they are, but the recent list
// is still refilled.
void MainMenuCommands::UseSettings(ProgramSettings* settings)
{
    m_settings = settings;
    job->UseSettings(settings);
    database->UseSettings(settings);
    if (settings) {
        const QByteArray geometry = settings->windowGeometry();
        // Empty means no geometry is stored, and the window keeps the place it gave itself when it
        // was built.
        if (!geometry.isEmpty())
            w.RestorePlacement(geometry);
        // The length after the weight: centimetres go with kilograms only.
        const LengthUnit length = settings->lengthUnit();
        // The stored length was read before this step because units are remembered as they change;
        // after the weight handler the settings might hold another one.
        if (settings->weightUnit() == ProgramSettings::WeightUnit::Kilograms)
            job->mnuWeightKg_Click();
        else
            job->mnuWeightLbs_Click();
        // Stored kilograms with centimetres: the weight handler has enabled the item, so
        // centimetres are taken. Stored pounds with centimetres: the item is disabled and the
        // stored length is passed over.
        if (length == LengthUnit::Centimetres && menu->mnuUnitsCentimetres->isEnabled())
            job->mnuUnitsCentimetres_Click();
    }
    database->FillRecentMenu();
}

// True means stay open, so SettleUnsavedWork's result is turned round: settled work gives false
// and the window closes. A task waiting in the entry row counts as well, since closing would lose
// it even when the job itself has no changes.
bool MainMenuCommands::Form_Unload()
{
    if (unsaved->HasChanges() || w.TaskNotInJob() != frmMain::EntryTask::None)
        return !job->SettleUnsavedWork();
    try {
        // An answer of No differs from Yes, so this gives true and closeEvent ignores the event.
        return MsgBox(QStringLiteral("Close Brennock II?"), MsgButtons::YesNo, MsgIcon::None, ProgramTitle()) !=
               MsgAnswer::Yes;
    } catch (...) {
        // A question that cannot be asked keeps the window open.
        return true;
    }
}

// Runs from closeEvent once closing is certain, while the window still has its geometry. sync
// comes after the last value set, so that it covers the geometry too. The help windows are closed
// with or without settings.
void MainMenuCommands::WindowClosing()
{
    if (m_settings) {
        m_settings->setWindowGeometry(w.saveGeometry());
        m_settings->sync();
    }
    help->CloseWindows();
}
