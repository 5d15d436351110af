/*
 * Starts a program, hands it the given input, waits for it to end and gathers both output streams
 * and the exit status. The other calls narrow this to one program and to text decoded as UTF-8.
 */
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <QProcess>

CliResult RunProgram(const QString& program, const QStringList& args, const CliRun& how)
{
    QProcess p;
    if (!how.workDir.isEmpty())
        p.setWorkingDirectory(how.workDir);
    if (how.env)
        p.setProcessEnvironment(*how.env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted()) << program.toStdString();
    if (!how.input.isEmpty())
        p.write(how.input);
    // Without this end of input, a program that reads standard input to its end would wait until
    // the timeout.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000)) << args.join(QLatin1Char(' ')).toStdString();
    CliResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString CliPath()
{
    return QStringLiteral(BRENNOCK_CLI);
}

CliResult RunCli(const QStringList& args, const CliRun& how)
{
    return RunProgram(CliPath(), args, how);
}

CliText RunCliText(const QStringList& args, const CliRun& how)
{
    const CliResult r = RunCli(args, how);
    return {r.exitCode, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}
