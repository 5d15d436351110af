#include "main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
QAction* item(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    // The captions are the program's own words; no platform may move or rename
    // an item (Qt would otherwise treat "E&xit" as a quit role on some systems).
    action->setMenuRole(QAction::NoRole);
    return action;
}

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
}  // namespace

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
    mnuWeightLbs->setChecked(true);

    mnuHelp = menu(bar, "mnuHelp", QStringLiteral("&Help"));
}
