// Runs brennock-cli (or any other program) as a user runs it, and keeps what
// it answered: its exit status, standard output and standard error.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

struct CliResult {
    int exitCode = -1;  // -1 when the program crashed or was killed
    QByteArray out;
    QByteArray err;
};

// The same answer as text, for tests that read it as text.
struct CliText {
    int exitCode = -1;
    QString out;
    QString err;
};

// How a program is run: where, with what on its standard input, with which
// environment (the test's own when none is given).
struct CliRun {
    QString workDir;
    QByteArray input;
    std::optional<QProcessEnvironment> env;
};

CliResult RunProgram(const QString& program, const QStringList& args, const CliRun& how = {});

// The built brennock-cli.
QString CliPath();
CliResult RunCli(const QStringList& args, const CliRun& how = {});
CliText RunCliText(const QStringList& args, const CliRun& how = {});
