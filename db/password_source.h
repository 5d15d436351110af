#pragma once

#include <QString>

#include <optional>

// Where a password comes from when a database server asks for one: the
// window asks with a dialog, the command-line companion on the terminal.
// Nothing the program keeps ever holds the answer beyond the connection it
// was asked for.
class PasswordSource {
public:
    virtual ~PasswordSource() = default;
    // The password of `user` (may be empty: libpq's default) on `server`
    // (shown without any password); nullopt when the user declines.
    virtual std::optional<QString> askPassword(const QString& server, const QString& user) = 0;
    // Whether there is anyone to ask (a script has no terminal).
    virtual bool canAsk() const { return true; }
};
