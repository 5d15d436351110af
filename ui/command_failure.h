#pragma once

#include "error.h"

#include <QString>

#include <exception>

// How the window's commands meet a failure: they catch it at the command and
// tell the user what failed and why, and the window goes on with nothing
// lost.

// Shows `what` failed and `why` in a message box titled "Brennock II".
void ReportCommandFailure(const QString& what, const QString& why);

// Runs fn; false, with why set to the failure's own description (in the
// words the failing part chose), when it throws; `number`, when given, is
// then set to the failure's number (0 for a failure that has none).
template <typename Fn>
bool Attempt(Fn&& fn, QString& why, long* number = nullptr)
{
    if (number)
        *number = 0;
    try {
        fn();
        return true;
    } catch (const BrennockError& e) {
        why = e.description();
        if (number)
            *number = e.number();
        if (e.number() == ErrorNumber::ConnectionLost)
            why += QStringLiteral(" The job in the window is kept as it is.");
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    if (why.isEmpty())
        why = QStringLiteral("No reason was given.");
    return false;
}
