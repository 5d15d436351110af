/*
 * Puts what failed and its cause into one warning box, a blank line between.
 */
#include "command_failure.h"

#include "message_sink.h"
#include "program_title.h"

void ReportCommandFailure(const QString& what, const QString& why)
{
    MsgBox(what + QStringLiteral("\n\n") + why, MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
}
