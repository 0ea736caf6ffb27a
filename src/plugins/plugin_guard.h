#pragma once
// Fault signals inside the program while plug-ins are loaded: the plug-in at fault (the one whose
// code faulted, else the one the main thread was calling) is named in a note file, so that the
// next start leaves it out; at close a fault ends the program with a log line and exit code 0.

#include <QByteArray>
#include <QString>

#include <optional>

namespace fw {

// Installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS and SIGTRAP (once)
// and names the note file.
void ArmPluginGuard(const QString &noteFile);
// A slot for the plug-in at path, before it is loaded (-1: none left).
int GuardPlugin(const QString &path);
// The code of the slot's plug-in: the shared object that holds address.
void GuardRange(int slot, const void *address);
// Forgets every plug-in and restores the handlers that were there before.
void DisarmPluginGuard();
// From now on a fault ends the program quietly: line (its "%1" the signal number) goes to logFile.
void EndQuietlyOnFault(const QString &logFile, const QString &line);

// The slot the main thread calls into while it lives.
class TPluginCall {
public:
    explicit TPluginCall(int slot);
    ~TPluginCall();
    TPluginCall(const TPluginCall &) = delete;
    TPluginCall &operator=(const TPluginCall &) = delete;

private:
    int FPrevious;
};

struct TFaultNote {
    QString Path;
    int Signal = 0;
};
// The note a fault left in noteFile, which is removed.
std::optional<TFaultNote> TakeFaultNote(const QString &noteFile);

} // namespace fw
