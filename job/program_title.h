// The program's name as the user sees it: the title of every message box and
// dialog of its own, and the application's name.
#pragma once

#include <QString>

inline QString ProgramTitle()
{
    return QStringLiteral("Brennock II");
}
