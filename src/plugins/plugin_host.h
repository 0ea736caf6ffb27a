#pragma once
// The data-source plug-ins: loading every shared object of the plug-in folder that hands out a
// valid interface table, the calls into one plug-in, the query into a host buffer with its
// "buffer too small" protocol, and the unloading at close.

#include "plugins/fenwick_plugin.h"
#include "plugins/plugin_check.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace fw {

// The five texts handed to SetConnection.
struct TAccParams {
    QString HostName;
    QString Database;
    QString User;
    QString Password;
    QString Links;
};

// "CommLinks=<ip>;LINKS=tcpip(PORT=<port>)"
QString LinksText(const QString &ip, int port);

// One plug-in's interface table.
class IDataSource {
public:
    IDataSource() = default;
    // slot: the plug-in's place in the fault guard, named while it is called.
    explicit IDataSource(const FwDataSource *table, int slot = -1) : FTable(table), FSlot(slot) {}
    // Why a table cannot be used (null, another version, too small, a required function missing);
    // empty when it can.
    static QString Refusal(const FwDataSource *table);

    QString GetCaption() const;
    void Initialize() const;
    void SetConnection(const TAccParams &params) const;
    void Connect() const;
    void Finalize() const;
    // Query into buffer (its whole size is offered); the result as the plug-in gave it.
    qint32 Query(const QString &sql, const QString &fieldSep, const QString &rowSep, QByteArray &buffer) const;
    bool IsConnected() const;
    QByteArray GetIcon() const;   // empty: none
    void Release() const;

private:
    const FwDataSource *FTable = nullptr;
    int FSlot = -1;
};

// Why the file at path must not be handed to the dynamic loader: not an ELF shared object of
// this machine's class, byte order and processor, or cut short (a header table or a segment
// reaching past its end). Empty when it is whole.
QString SharedObjectRefusal(const QString &path);

// A file of the plug-in folder that was left out, and why.
struct TSkippedPlugin {
    QString FileName;   // absolute path
    QString Reason;
};

// One loaded plug-in.
struct TDataPlugin {
    QString FileName;   // absolute path of the shared object
    std::unique_ptr<QLibrary> Library;
    IDataSource Intf;
    QString Caption;
    QByteArray Icon;
};

class TPluginHost {
public:
    TPluginHost() = default;
    ~TPluginHost();
    TPluginHost(const TPluginHost &) = delete;
    TPluginHost &operator=(const TPluginHost &) = delete;

    // Loads every "*.so" (any letter case) of folder in name order, skipping folders: first every
    // one is checked in a process of its own (CheckPluginApart), then the ones that passed are
    // loaded and initialised. The folder's record keeps a passed check, a refusal and a fault the
    // guard caught until the file changes; each check and each load runs under a mark stored
    // before it, and the loaded ones stay marked until Confirm. A start that finds marks left
    // over leaves out the one being checked or loaded then (else every one in use) for that
    // start, and until its file changes when it is the second start in a row. A file whose name
    // is not UTF-8, one that SharedObjectRefusal refuses, one refused or left out by the record,
    // one whose mark cannot be stored, a library that does not load or one that hands out no
    // valid table is skipped with one log line and kept in Skipped; each library is named in the
    // log before it is loaded. Returns the number loaded now.
    int Load(const QString &folder);
    // The program has run with the loaded plug-ins: their marks are cleared.
    void Confirm();
    // Confirm, then for each plug-in in load order: Finalize, Release, unload. A fault meanwhile
    // ends the program with a log line and exit code 0.
    void Unload();

    std::vector<TDataPlugin> &Plugins() { return FPlugins; }
    const std::vector<TSkippedPlugin> &Skipped() const { return FSkipped; }
    TDataPlugin *Plugin(int index);
    int CurrentPlugin = -1;
    // The check program and its time limit.
    QString CheckProgram = PluginCheckProgram();
    int CheckTimeoutMs = kPluginCheckTimeoutMs;
    // How long after the window shows the program confirms the plug-ins it runs with.
    static constexpr int kConfirmAfterMs = 30000;

private:
    // Loads and starts one library that passed its checks; empty when it was taken, else why not.
    QString LoadOne(const QString &path);

    QString FRecordFile;
    std::vector<TDataPlugin> FPlugins;
    std::vector<TSkippedPlugin> FSkipped;
};

// Query only when the plug-in is connected; otherwise 0 and the buffer untouched. A negative
// result counts as 0. The buffer is zero-filled before the call and its last byte zeroed after.
qint32 QueryPlugin(TDataPlugin &plugin, const QString &sql, const QString &fieldSep, const QString &rowSep,
                   QByteArray &buffer);

// The list query of the plug-in view.
struct TPluginList {
    enum TOutcome { Loaded, NoAnswer, Failed } Outcome = NoAnswer;
    QStringList Items;   // when Loaded
    int Queries = 0;
};
inline constexpr qint32 kFirstBufferSize = 1048576;
inline constexpr qint32 kMaxBufferSize = 256 * 1048576;
inline constexpr int kMaxQueries = 4;
// "select id,city from contact" for the platform's plug-in, else "select reportno,reportname from s_report_main".
QString ListSQL(const QString &caption);
// Asks with 1 MiB, and again while the plug-in answers with the marker and a larger size (at
// most kMaxQueries queries and kMaxBufferSize bytes); splits the answer at "|". Failed (logged)
// when the plug-in breaks the protocol or taking its answer fails (memory).
TPluginList QueryList(TDataPlugin &plugin);

} // namespace fw
