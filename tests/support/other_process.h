#pragma once

// Other processes, as the tests need them: one that looks at the locks this
// process holds on a file, and one that runs a piece of the program as
// another user of the machine.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// Whether another process sees this process hold a lock on the job database
// file `path`: SQLite keeps a shared lock on bytes of its own while it has
// the file open, and looks for such a lock (F_GETLK) before it takes a file
// as its alone and removes the files beside it.
inline bool AnotherProcessSeesOurLock(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const pid_t owner = getpid();
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0x40000000 + 2;  // SQLite's shared-lock bytes
        probe.l_len = 510;
        if (fd < 0 || fcntl(fd, F_GETLK, &probe) != 0)
            _exit(2);
        _exit(probe.l_type != F_UNLCK && probe.l_pid == owner ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The command line of a running process as the process list shows it to every
// user (/proc/PID/cmdline), once it no longer holds `secret`, or as it stands
// after some seconds.
inline QByteArray ShownCommandLine(qint64 pid, const QByteArray& secret)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QByteArray shown;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (cmdline.open(QIODevice::ReadOnly)) {
            shown = cmdline.readAll();
            cmdline.close();
        }
        if (!shown.isEmpty() && !shown.contains(secret))
            break;
        QThread::msleep(20);
    }
    return shown;
}

// Users of the machine for tests that need two: nobody, and a user ID no
// account has. Only root can become them.
struct TestUser {
    uid_t uid;
    gid_t gid;
};
inline TestUser Nobody()
{
    const passwd* p = getpwnam("nobody");
    return p ? TestUser{p->pw_uid, p->pw_gid} : TestUser{65534, 65534};
}
inline TestUser Stranger()
{
    return {54321, 54321};
}

// What a child process running as another user gave back: the exit status
// of `body` (0 when it returned) and what it wrote.
struct ChildOutcome {
    int status = -1;
    QByteArray output;
};

// Runs `body` in a child process that has given up root for `user`; its
// text comes back through a pipe, an exception's text included (status 3).
inline ChildOutcome RunAsUser(const TestUser& user, const std::function<QByteArray()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child < 0)
        return {};
    if (child == 0) {
        close(fds[0]);
        if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
            _exit(10);
        int status = 0;
        QByteArray text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = e.what();
            status = 3;
        }
        if (write(fds[1], text.constData(), size_t(text.size())) != text.size())
            status = 11;
        _exit(status);
    }
    close(fds[1]);
    ChildOutcome outcome;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        outcome.output.append(buffer, n);
    close(fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    return outcome;
}
