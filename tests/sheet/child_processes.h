#pragma once
// Finds a child of this process by its program's name, for tests that stop a helper from outside.

#include "child_wait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <sys/types.h>
#include <unistd.h>

namespace fw::test {

// The pid of a child of this process running the program named name (its first 15 bytes, as the
// kernel keeps them), with argument among its arguments when one is given; or 0.
inline pid_t FindChildNamed(const QByteArray &name, const QByteArray &argument = {})
{
    const QByteArray comm = "(" + name.left(15) + ") ";
    const QByteArray parent = " " + QByteArray::number(qint64(::getpid())) + " ";
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ..."
        const QByteArray line = stat.readAll();
        const qsizetype at = line.indexOf(comm);
        if (at <= 0 || line.indexOf(parent, at + comm.size() + 1) != at + comm.size() + 1)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (argument.isEmpty() || (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(argument)))
            return pid_t(pid);
    }
    return 0;
}

// The same, waited for at most timeoutMs; 0 when none came.
inline pid_t WaitForChildNamed(const QByteArray &name, int timeoutMs = kStartLimitMs)
{
    pid_t pid = 0;
    WaitFor([&] { return (pid = FindChildNamed(name)) != 0; }, timeoutMs);
    return pid;
}

} // namespace fw::test
