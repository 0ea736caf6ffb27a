#pragma once
// The single-instance guard: an exclusive flock on a lock file in the data folder. The kernel drops the
// lock with the process, so a crash leaves no stale lock behind.

#include <QString>

namespace fw {

class TInstanceGuard {
public:
    TInstanceGuard() = default;
    ~TInstanceGuard();
    TInstanceGuard(const TInstanceGuard &) = delete;
    TInstanceGuard &operator=(const TInstanceGuard &) = delete;

    // Takes the lock on <folder>/fenwick.lock without waiting. False when another process holds it
    // (AnotherInstance) or the file cannot be opened; a second instance creates and writes nothing.
    bool Acquire(const QString &folder);
    void Release();
    bool AnotherInstance() const { return FAnotherInstance; }
    // Why the file could not be opened, naming it.
    QString ErrorText() const { return FError; }
    static QString LockFileName(const QString &folder);

private:
    int FFd = -1;
    bool FAnotherInstance = false;
    QString FError;
};

} // namespace fw
