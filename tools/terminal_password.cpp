/*
 * Prompts for a password on the process's controlling terminal, opened as /dev/tty, so that
 * redirected standard input and output play no part. askPassword saves the terminal settings,
 * turns echo off, reads one line and puts the settings back. canAsk makes the same open as a test,
 * and CliPasswords hands out one shared object.
 */
#include "terminal_password.h"

#include <QByteArray>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

std::optional<QString> TerminalPasswordSource::askPassword(const QString& server,
                                                           const QString& user)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    const QByteArray prompt =
        (user.isEmpty() ? QStringLiteral("Password for %1: ").arg(server)
                        : QStringLiteral("Password of %1 for %2: ").arg(user, server))
            .toUtf8();
    termios saved{};
    const bool quiet = tcgetattr(tty, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also drops input typed before the prompt appeared.
        tcsetattr(tty, TCSAFLUSH, &silent);
    }
    std::optional<QString> answer;
    if (::write(tty, prompt.constData(), size_t(prompt.size())) == prompt.size()) {
        QByteArray typed;
        char c = 0;
        ssize_t n = 0;
        while ((n = ::read(tty, &c, 1)) == 1 && c != '\n' && c != '\r')
            typed.append(c);
        // n is 1 only if a line end stopped the loop; end of file or a read error gives no answer,
        // while Enter alone gives an empty one.
        if (n == 1)
            answer = QString::fromUtf8(typed);
        typed.fill('\0');
    }
    if (quiet)
        tcsetattr(tty, TCSAFLUSH, &saved);
    [[maybe_unused]] const ssize_t ignored = ::write(tty, "\n", 1);
    ::close(tty);
    return answer;
}

bool TerminalPasswordSource::canAsk() const
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return false;
    ::close(tty);
    return true;
}

TerminalPasswordSource& CliPasswords()
{
    static TerminalPasswordSource source;
    return source;
}
