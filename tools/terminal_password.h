#pragma once

#include "password_source.h"

// Asks for a password on the terminal, without echo, as psql does; gives
// nothing when there is no terminal to ask on (a script, a pipe), so that the
// command then says where a password can be given instead.
class TerminalPasswordSource : public PasswordSource {
public:
    std::optional<QString> askPassword(const QString& server, const QString& user) override;
    bool canAsk() const override;
};

// The companion's one source, for every command of a run.
TerminalPasswordSource& CliPasswords();
