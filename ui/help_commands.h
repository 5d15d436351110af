#pragma once

#include <QObject>
#include <QPointer>

class AboutBox;
class UserGuideWindow;
class frmMain;

// The Help menu's commands: the user guide (a window of its own beside the
// main window) and About Brennock II. Made by the window's commands
// (main_menu.h).
class HelpCommands : public QObject {
    Q_OBJECT
public:
    explicit HelpCommands(frmMain& window);

    // Made when first asked for.
    QPointer<UserGuideWindow> userGuide;
    QPointer<AboutBox> about;

    // Shows the user guide; a guide that is not installed is named in a
    // message.
    void mnuHelpUserGuide_Click();
    // Shows the About box, window-modal: the command returns at once.
    void mnuHelpAbout_Click();
    // The main window is closing: so do the help windows.
    void CloseWindows();

private:
    frmMain& w;
};
