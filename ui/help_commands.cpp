/*
 * Makes each help window on first request, as a child of the main window, and brings the same one
 * forward while it exists.
 */
#include "help_commands.h"

#include "about_box.h"
#include "main_window.h"
#include "message_sink.h"
#include "program_title.h"
#include "user_guide.h"

HelpCommands::HelpCommands(frmMain& window) : QObject(&window), w(window)
{
    setObjectName(QStringLiteral("helpCommands"));
}

void HelpCommands::mnuHelpUserGuide_Click()
{
    // A QPointer turns null when its window is destroyed, so the guide is then made anew; a path
    // not found leaves it null, and the next command looks again.
    if (!userGuide) {
        const QString path = UserGuidePath();
        if (path.isEmpty()) {
            MsgBox(QStringLiteral("The user guide was not found. It is the file %1, installed with the "
                                  "program; reinstalling the program puts it back.")
                       .arg(UserGuideFileName()),
                   MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
            return;
        }
        userGuide = new UserGuideWindow(path, &w);
    }
    userGuide->show();
    // show() alone does not bring forward a guide already open behind another window.
    userGuide->raise();
    userGuide->activateWindow();
}

void HelpCommands::mnuHelpAbout_Click()
{
    if (!about)
        about = new AboutBox(&w);
    // Window-modal without a nested event loop: the main window waits, the
    // command returns at once.
    about->open();
    about->raise();
}

void HelpCommands::CloseWindows()
{
    // Null when never asked for.
    if (userGuide)
        userGuide->close();
    if (about)
        about->close();
}
