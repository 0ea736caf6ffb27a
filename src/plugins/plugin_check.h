#pragma once
// The check a plug-in passes before the program loads it: the plug-in loaded and started in the
// check program's process of its own, within a time limit; and the plug-in folder's record of
// the checks passed and of the library being loaded, by each file's path, size and times.

#include <QHash>
#include <QString>
#include <QStringList>

namespace fw {

inline constexpr int kPluginCheckTimeoutMs = 5000;

// fenwick-plugin-check beside the program, else the one built with it (for its tests).
QString PluginCheckProgram();

// What a check found.
struct TPluginVerdict {
    enum TKind {
        Passed,
        Refused,     // by the plug-in itself, repeatably: its own refusal, a fault signal, a bad exit, a flood
        Undecided,   // nothing known of the plug-in: a time-out, a kill from outside, the runner failed
    };
    TKind Kind = Undecided;
    QString Reason;   // why not, with the step the check had reached; empty when Passed
};

// Runs program on the shared object at path in a process of its own.
TPluginVerdict CheckPluginApart(const QString &program, const QString &path, int timeoutMs = kPluginCheckTimeoutMs);

// The record file in the plug-in folder; one line per library: state, size, modification and
// change times (ns), path and, for a refusal, its reason; in path and reason blanks, control
// characters and "%" are percent-encoded, so that every file name comes back as it was.
inline constexpr char kPluginRecordName[] = ".plugin-check";

class TPluginRecord {
public:
    // Passed: the program has run with it. Checking, Loading, InUse: marks of a start, cleared when
    // the program has run with it; one left over means that start ended meanwhile. A Loading one is
    // checked again at the next start; the others are Suspended: left out for one start. Failed:
    // left out until the file changes, after a second such end in a row. Refused: by its check, or
    // by a fault the program caught.
    enum TState { Unknown, Passed, Loading, Failed, Refused, Checking, InUse, Suspended };

    // Reads the record only when it is a regular file (never through a link, never blocking on a
    // FIFO); anything else reads as an empty record and is logged.
    explicit TPluginRecord(const QString &fileName);
    // The state of the library at path; Unknown when its file is not the one the record names.
    TState State(const QString &path) const;
    // The reason kept with a Refused state.
    QString Reason(const QString &path) const;
    // Whether the library is on its second try after a start ended while it was marked.
    bool Retried(const QString &path) const;
    void Set(const QString &path, TState state, const QString &reason = QString(), bool retried = false);
    // Every path the record holds in state.
    QStringList InState(TState state) const;
    void Forget(const QString &path);
    // Drops the libraries that are no longer in the folder.
    void KeepOnly(const QStringList &paths);
    // Writes the record when it changed, through a new temporary created without following a link
    // and renamed over the record. Empty when the record on disk is now the one held here, else
    // why not (logged the first time).
    QString Save();

private:
    struct TEntry {
        TState State = Unknown;
        QString Stamp;   // size, modification and change times
        QString Reason;
        bool Retried = false;
    };
    QString FFileName;
    QHash<QString, TEntry> FEntries;
    bool FChanged = false;
    bool FFailed = false;
};

} // namespace fw
