#pragma once

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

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
