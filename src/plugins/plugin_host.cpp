/*
 * Finds the plug-in libraries in a folder, checks each one in a separate process before any is
 * loaded into this one, loads those that pass, and wraps their function tables for calls. Load
 * first reads what the last start left in the record and the fault note, turning leftover marks
 * into Suspended, Failed or a second try. It then saves a mark before every check and every load,
 * so a start that dies names the library it was on. IDataSource runs each call inside a
 * TPluginCall; Confirm turns InUse into Passed; Unload shuts plug-ins down in quiet-fault mode.
 * QueryList grows the buffer when a plug-in asks for more.
 */
#include "plugins/plugin_host.h"
#include "foundation/error_text.h"

#include <cerrno>

#include "foundation/guarded.h"
#include "foundation/log.h"
#include "foundation/text_routines.h"
#include "plugins/plugin_guard.h"
#include "plugins/plugin_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>

namespace fw {
namespace {

// The pointer is valid only while the QByteArray lives; each wrapper keeps its copies alive for
// the whole call.
const char *Text(const QByteArray &bytes)
{
    return bytes.constData();
}

// The ELF identity of the objects this program can load.
#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__arm__)
constexpr int kMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int kMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr int kMachine = EM_S390;
#else
#error "the plug-in check knows no ELF machine number for this processor"
#endif
constexpr unsigned char kClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kByteOrder = ELFDATA2MSB;
#endif

} // namespace

// Checks only what the ELF header and program-header table promise, before any loader sees the
// file; empty means acceptable. E.g. a 4000-byte file with a segment at offset 3500 holding 1000
// file bytes needs 4500 bytes, so it is reported incomplete.
QString SharedObjectRefusal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取：%1").arg(SystemErrorText(errno));
    const quint64 size = quint64(file.size());
    ElfW(Ehdr) header;
    // A file shorter than the ELF header is refused before anything is read from it.
    if (size < sizeof header || file.read(reinterpret_cast<char *>(&header), sizeof header) != qint64(sizeof header))
        return QStringLiteral("文件只有 %1 字节，不是完整的共享库").arg(size);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return QStringLiteral("不是共享库（没有 ELF 文件头）");
    if (header.e_ident[EI_CLASS] != kClass)
        return QStringLiteral("不是 %1 位的共享库").arg(sizeof(void *) * 8);
    if (header.e_ident[EI_DATA] != kByteOrder)
        return QStringLiteral("共享库的字节序与本机不符");
    if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT)
        return QStringLiteral("ELF 版本 %1 不受支持").arg(header.e_ident[EI_VERSION]);
    if (header.e_type != ET_DYN)
        return QStringLiteral("不是共享库（ELF 类型 %1）").arg(header.e_type);
    if (header.e_machine != kMachine)
        return QStringLiteral("共享库是为其他处理器编译的（机器号 %1，本机 %2）").arg(header.e_machine).arg(kMachine);
    // Table entries of a foreign size, no program headers, or PN_XNUM (a count stored elsewhere)
    // are refused rather than read.
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum == PN_XNUM ||
        (header.e_shoff != 0 && header.e_shentsize != sizeof(ElfW(Shdr))))
        return QStringLiteral("共享库的文件头无效");
    // The bytes the file must have: its header tables and the file part of every segment.
    quint64 needed = 0;
    bool invalid = false;
    // need keeps the largest end offset seen; an offset plus a length past 2^64 sets invalid
    // instead of wrapping around.
    auto need = [&](quint64 offset, quint64 length) {
        if (length > ~quint64(0) - offset)
            invalid = true;
        else
            needed = std::max(needed, offset + length);
    };
    auto incomplete = [&] {
        return QStringLiteral("共享库不完整：文件只有 %1 字节，应有 %2 字节").arg(size).arg(needed);
    };
    const quint64 tableBytes = quint64(header.e_phnum) * sizeof(ElfW(Phdr));
    need(header.e_phoff, tableBytes);
    if (header.e_shoff != 0)
        need(header.e_shoff, quint64(header.e_shnum) * sizeof(ElfW(Shdr)));
    if (invalid)
        return QStringLiteral("共享库的文件头无效");
    // The table is read only once it is known to fit inside the file.
    if (header.e_phoff + tableBytes > size)
        return incomplete();
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!file.seek(qint64(header.e_phoff)) ||
        file.read(reinterpret_cast<char *>(segments.data()), qint64(tableBytes)) != qint64(tableBytes))
        return QStringLiteral("无法读取程序头表：%1").arg(SystemErrorText(errno));
    for (const ElfW(Phdr) &segment : segments) {
        need(segment.p_offset, segment.p_filesz);
        // A loadable segment must take at least as much memory as it has bytes in the file.
        if (segment.p_type == PT_LOAD && segment.p_memsz < segment.p_filesz)
            invalid = true;
    }
    if (invalid)
        return QStringLiteral("共享库的程序头表无效");
    if (needed > size)
        return incomplete();
    return QString();
}

QString LinksText(const QString &ip, int port)
{
    return QStringLiteral("CommLinks=%1;LINKS=tcpip(PORT=%2)").arg(ip).arg(port);
}

QString IDataSource::Refusal(const FwDataSource *t)
{
    // TableRefusal judges the table; empty text means the table is usable.
    return QString::fromStdString(TableRefusal(t));
}

QString IDataSource::GetCaption() const
{
    // Each wrapper opens a TPluginCall for its slot, so a fault inside the plug-in's function is
    // blamed on it, even in code outside its guarded range.
    const TPluginCall call(FSlot);
    // A null caption reads as an empty string.
    const char *caption = FTable->GetCaption(FTable->self);
    return caption ? QString::fromUtf8(caption) : QString();
}

void IDataSource::Initialize() const
{
    const TPluginCall call(FSlot);
    FTable->Initialize(FTable->self);
}

void IDataSource::SetConnection(const TAccParams &p) const
{
    const TPluginCall call(FSlot);
    // The UTF-8 copies live until the call returns, so the pointers handed over stay valid
    // throughout.
    const QByteArray host = p.HostName.toUtf8(), db = p.Database.toUtf8(), user = p.User.toUtf8(),
                     password = p.Password.toUtf8(), links = p.Links.toUtf8();
    FTable->SetConnection(FTable->self, Text(host), Text(db), Text(user), Text(password), Text(links));
}

void IDataSource::Connect() const
{
    const TPluginCall call(FSlot);
    FTable->Connect(FTable->self);
}

void IDataSource::Finalize() const
{
    const TPluginCall call(FSlot);
    FTable->Finalize(FTable->self);
}

qint32 IDataSource::Query(const QString &sql, const QString &fieldSep, const QString &rowSep, QByteArray &buffer) const
{
    const TPluginCall call(FSlot);
    const QByteArray s = sql.toUtf8(), f = fieldSep.toUtf8(), r = rowSep.toUtf8();
    // The plug-in writes into the caller's buffer and is told its full size; QueryPlugin adds the
    // terminator afterwards.
    return FTable->Query(FTable->self, Text(s), Text(f), Text(r), buffer.data(), qint32(buffer.size()));
}

bool IDataSource::IsConnected() const
{
    const TPluginCall call(FSlot);
    return FTable->IsConnected(FTable->self) != 0;
}

QByteArray IDataSource::GetIcon() const
{
    const TPluginCall call(FSlot);
    // GetIcon is optional in the table; a missing entry, a null pointer or a size of zero or less
    // gives no icon, and the bytes are copied out of the plug-in's memory.
    if (!FTable->GetIcon)
        return {};
    const unsigned char *data = nullptr;
    const qint32 size = FTable->GetIcon(FTable->self, &data);
    return size > 0 && data ? QByteArray(reinterpret_cast<const char *>(data), size) : QByteArray();
}

void IDataSource::Release() const
{
    const TPluginCall call(FSlot);
    FTable->Release(FTable->self);
}

TPluginHost::~TPluginHost()
{
    // Unload also confirms the InUse marks, so an orderly destruction records the run as passed.
    Unload();
}

namespace {

// A name's bytes with those outside printable ASCII as \xNN.
QString EscapedBytes(const QByteArray &bytes)
{
    // E.g. the bytes 'a', 0xE9 and '\\' give "a\\xe9\\x5c"; the backslash is escaped too, so the
    // text reads back unambiguously.
    QString text;
    for (const char c : bytes) {
        const auto byte = uchar(c);
        if (byte < 0x20 || byte >= 0x7f || byte == '\\')
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        else
            text += QLatin1Char(c);
    }
    return text;
}

// The "*.so" files of folder (any letter case, links to files too), in name order; a name that
// is not UTF-8 cannot be named to the loader or the record and is logged and left out.
QStringList PluginFiles(const QString &folder)
{
    QStringList paths;
    const QByteArray dirName = QFile::encodeName(folder);
    DIR *dir = ::opendir(dirName.constData());
    if (!dir)
        return paths;
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // The suffix is compared without regard to case, so "A.SO" counts too.
        if (name.size() < 3 || name.right(3).toLower() != ".so")
            continue;
        struct stat s;
        // stat follows links: a link to a regular file counts, while a broken link or a link to
        // anything else does not.
        if (::stat((dirName + '/' + name).constData(), &s) != 0 || !S_ISREG(s.st_mode))
            continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());   // by name, not in the file system's order
    for (const QByteArray &name : names) {
        if (!name.isValidUtf8()) {
            WriteToLog(QStringLiteral("插件 \"%1/%2\" 被跳过：文件名不是 UTF-8 编码；改用 UTF-8 的文件名后重新启动")
                           .arg(folder, EscapedBytes(name)));
            continue;
        }
        paths << folder + QLatin1Char('/') + QString::fromUtf8(name);
    }
    return paths;
}

QString StepName(TPluginRecord::TState mark)
{
    // Names the step a leftover mark stands for; InUse, and any other state, reads as use.
    switch (mark) {
    case TPluginRecord::Checking:
        return QStringLiteral("检查");
    case TPluginRecord::Loading:
        return QStringLiteral("加载");
    default:
        return QStringLiteral("使用");
    }
}

} // namespace

int TPluginHost::Load(const QString &folder)
{
    // With no folder there are no plug-ins, and the record is left untouched.
    if (folder.isEmpty() || !QDir(folder).exists())
        return 0;
    const QString absolute = QDir(folder).absolutePath();
    const QStringList paths = PluginFiles(absolute);
    FRecordFile = absolute + QLatin1Char('/') + QLatin1String(kPluginRecordName);
    const QString noteFile = FRecordFile + QStringLiteral(".fault");
    TPluginRecord record(FRecordFile);
    // Entries for libraries no longer in the folder are dropped before the leftovers are read.
    record.KeepOnly(paths);
    // What the last start left: a fault the guard caught names its plug-in; otherwise a mark
    // still stored names the one being checked or loaded when it ended, else all in use.
    QStringList retry = record.InState(TPluginRecord::Suspended);
    const QStringList marked = record.InState(TPluginRecord::Checking) + record.InState(TPluginRecord::Loading);
    const QStringList inUse = record.InState(TPluginRecord::InUse);
    QStringList ended;
    if (const std::optional<TFaultNote> note = TakeFaultNote(noteFile)) {
        // The cause is known: the others' marks say nothing.
        for (const QString &path : marked + inUse)
            if (record.State(path) == TPluginRecord::Checking)
                record.Forget(path);
            else
                record.Set(path, TPluginRecord::Passed);
        if (paths.contains(note->Path))
            record.Set(note->Path, TPluginRecord::Refused,
                       QStringLiteral("上次运行时它在程序中引发异常（信号 %1）").arg(note->Signal));
    } else if (!marked.isEmpty()) {
        for (const QString &path : inUse)
            record.Set(path, TPluginRecord::Passed);
        ended = marked;
    } else {
        // Nothing was being checked or loaded, so the start ended while the InUse libraries were
        // running, and each of them is suspected.
        ended = inUse;
    }
    // Suspended libraries have sat out one start and are now forgotten, so they are checked anew;
    // they stay in retry, so their next marks carry the Retried flag.
    for (const QString &path : std::as_const(retry))
        record.Forget(path);
    QHash<QString, QString> endedIn;
    for (const QString &path : std::as_const(ended)) {
        endedIn[path] = StepName(record.State(path));
        if (record.State(path) == TPluginRecord::Loading && !record.Retried(path)) {
            // Ended from outside, or by the plug-in: a load that harms the program mostly harms the
            // check's process too. Checked again now, on its second try.
            WriteToLog(QStringLiteral("上次启动时程序在加载插件 \"%1\" 时中止，没有它引发异常的记录；这次重新检查它").arg(path));
            record.Forget(path);
            retry << path;
            continue;
        }
        // A library whose mark carried no Retried flag becomes Suspended for one start; one that
        // was already on its second try becomes Failed until its file changes.
        record.Set(path, record.Retried(path) ? TPluginRecord::Failed : TPluginRecord::Suspended, endedIn[path]);
    }
    // Saved before any check runs, so these verdicts survive even if this start ends too.
    record.Save();

    auto skip = [&](const QString &path, const QString &reason) {
        WriteToLog(QStringLiteral("插件 \"%1\" 被跳过：%2").arg(path, reason));
        FSkipped.push_back({path, reason});
    };
    // A mark stored before each step: a step that ends the program is known at the next start.
    auto mark = [&](const QString &path, TPluginRecord::TState state) {
        // Libraries on their second try keep the Retried flag, so a second end in a row turns into
        // Failed.
        record.Set(path, state, QString(), retry.contains(path));
        if (const QString error = record.Save(); !error.isEmpty()) {
            // A mark that cannot be stored would leave an end unnoticed, so the library is not run
            // at all.
            record.Forget(path);
            skip(path, QStringLiteral("无法在插件检查记录中记下正在%1它，不予加载：%2").arg(StepName(state), error));
            return false;
        }
        return true;
    };
    // First every check, so that no check runs while a plug-in is in this process.
    QStringList checked;
    for (const QString &path : paths) {
        // The loader maps a file as its headers describe it: a cut or foreign file must never reach it.
        if (const QString refusal = SharedObjectRefusal(path); !refusal.isEmpty()) {
            record.Forget(path);
            skip(path, refusal);
            continue;
        }
        // A result tied to an unchanged file is reused; Unknown and any other state fall through
        // to a fresh check.
        switch (record.State(path)) {
        case TPluginRecord::Failed:
            skip(path, QStringLiteral("前两次启动时程序都在%1它时中止，不再加载；换上新的文件，或从“%2”中删去它的一行，即可重新检查")
                           .arg(record.Reason(path), FRecordFile));
            continue;
        case TPluginRecord::Suspended:
            skip(path, QStringLiteral("上次启动时程序在%1它时中止，这次不加载，下次启动时再检查；换上新的文件也会重新检查")
                           .arg(endedIn.value(path, record.Reason(path))));
            continue;
        case TPluginRecord::Refused:
            skip(path, record.Reason(path) + QStringLiteral("（文件未变，沿用上次的检查结果；换上新的文件后重新检查）"));
            continue;
        case TPluginRecord::Passed:
            checked << path;
            continue;
        default:
            break;
        }
        // What brings a process down, ends it or hangs does so in the check's own process.
        if (!mark(path, TPluginRecord::Checking))
            continue;
        const TPluginVerdict verdict = CheckPluginApart(CheckProgram, path, CheckTimeoutMs);
        // Passed replaces the Checking mark; Refused is kept against the file's stamp; Undecided
        // forgets the entry, so the next start checks it again.
        if (verdict.Kind == TPluginVerdict::Passed) {
            record.Set(path, TPluginRecord::Passed, QString(), retry.contains(path));
            checked << path;
        } else {
            if (verdict.Kind == TPluginVerdict::Refused)
                record.Set(path, TPluginRecord::Refused, verdict.Reason);
            else
                record.Forget(path);   // nothing known of the plug-in: checked again next time
            skip(path, verdict.Reason);
        }
        // Each verdict is saved at once, replacing the Checking mark before the next check starts.
        record.Save();
    }
    // The guard is armed only after every check is done, just before the first load.
    ArmPluginGuard(noteFile);
    int loaded = 0;
    for (const QString &path : std::as_const(checked)) {
        if (!mark(path, TPluginRecord::Loading))
            continue;
        WriteToLog(QStringLiteral("加载插件 \"%1\"").arg(path));
        // A library that the loader or its table refuses is set back to Passed, clearing the
        // Loading mark, so it is tried again at the next start instead of being suspected.
        if (const QString refusal = LoadOne(path); refusal.isEmpty()) {
            ++loaded;
            // InUse stays until Confirm; an end before then leaves the mark for the next start to
            // weigh.
            record.Set(path, TPluginRecord::InUse, QString(), retry.contains(path));
        } else {
            skip(path, refusal);
            record.Set(path, TPluginRecord::Passed);
        }
        record.Save();
    }
    // Nothing was loaded, so the earlier handlers are put back at once.
    if (FPlugins.empty())
        DisarmPluginGuard();
    return loaded;
}

void TPluginHost::Confirm()
{
    // The record is read afresh from disk. Turning InUse into Passed means a later end of the
    // program no longer suspects these libraries.
    if (FPlugins.empty() || FRecordFile.isEmpty())
        return;
    TPluginRecord record(FRecordFile);
    for (const TDataPlugin &plugin : FPlugins)
        if (record.State(plugin.FileName) == TPluginRecord::InUse)
            record.Set(plugin.FileName, TPluginRecord::Passed);
    record.Save();
}

QString TPluginHost::LoadOne(const QString &path)
{
    // Its constructors and GetPlugin run as calls into it: a fault there names it.
    const int slot = GuardPlugin(path);
    const TPluginCall call(slot);
    auto library = std::make_unique<QLibrary>(path);
    // ResolveAllSymbolsHint binds every symbol at load time, so a missing one fails here rather
    // than at a later call.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load())
        return QStringLiteral("无法加载：%1").arg(library->errorString());
    const auto get = reinterpret_cast<FwGetPlugin>(library->resolve("GetPlugin"));
    // GetPlugin's address locates the object, so from now on faults in its code are blamed on it
    // from any thread.
    GuardRange(slot, reinterpret_cast<const void *>(get));
    const FwDataSource *table = get ? get() : nullptr;
    const QString refusal = get ? IDataSource::Refusal(table) : QStringLiteral("没有入口函数 GetPlugin");
    if (!refusal.isEmpty()) {
        // The library is unloaded, but its slot stays until the guard is disarmed.
        library->unload();
        return refusal;
    }
    TDataPlugin plugin;
    plugin.FileName = path;
    plugin.Library = std::move(library);
    plugin.Intf = IDataSource(table, slot);
    // Initialize runs before GetCaption and GetIcon, whose results are read once and kept in the
    // plugin entry.
    plugin.Intf.Initialize();
    plugin.Caption = plugin.Intf.GetCaption();
    plugin.Icon = plugin.Intf.GetIcon();
    FPlugins.push_back(std::move(plugin));
    return {};
}

void TPluginHost::Unload()
{
    // Confirm runs first, so the record says Passed before any shutdown call; a fault during
    // shutdown still writes the note that names the plug-in.
    Confirm();
    // For each plug-in the quiet-fault line is rebuilt so it names that plug-in; its "%1" is kept
    // for the handler to fill with the signal number.
    for (TDataPlugin &plugin : FPlugins) {
        // Past this point a fault of a plug-in costs nothing the program keeps: it ends quietly.
        if (LogFile)
            EndQuietlyOnFault(LogFile->DayFileName(QDate::currentDate()),
                              LogLine(QDateTime::currentDateTime(),
                                      QStringLiteral("插件 \"%1\" 在关闭时引发异常（信号 %2），程序就此结束；下次启动时不再加载它")
                                          .arg(plugin.FileName, QStringLiteral("%1"))));
        else
            EndQuietlyOnFault(QString(), QString());
        plugin.Intf.Finalize();
        plugin.Intf.Release();
        plugin.Library->unload();
    }
    if (!FPlugins.empty())
        DisarmPluginGuard();
    FPlugins.clear();
    FSkipped.clear();
    // Reset because no index into FPlugins remains valid.
    CurrentPlugin = -1;
}

TDataPlugin *TPluginHost::Plugin(int index)
{
    // An index out of range gives null.
    return index >= 0 && index < int(FPlugins.size()) ? &FPlugins[size_t(index)] : nullptr;
}

qint32 QueryPlugin(TDataPlugin &plugin, const QString &sql, const QString &fieldSep, const QString &rowSep,
                   QByteArray &buffer)
{
    // Returns 0 without calling the plug-in when it is not connected or the buffer is empty.
    if (!plugin.Intf.IsConnected() || buffer.isEmpty())
        return 0;
    buffer.fill('\0');
    const qint32 result = plugin.Intf.Query(sql, fieldSep, rowSep, buffer);
    // The last byte is forced to NUL, so the text can be read with strlen even when the plug-in
    // filled the whole buffer; a negative result becomes 0.
    buffer[buffer.size() - 1] = '\0';
    return std::max<qint32>(result, 0);
}

QString ListSQL(const QString &caption)
{
    // One caption gets a query of its own; every other plug-in gets the default query.
    return caption == QStringLiteral("校校通平台 6.0") ? QStringLiteral("select id,city from contact")
                                                       : QStringLiteral("select reportno,reportname from s_report_main");
}

namespace {

TPluginList AskForList(TDataPlugin &plugin)
{
    static const QByteArray marker(FW_PLUGIN_BUFFER_TOO_SMALL);
    TPluginList result;
    const QString sql = ListSQL(plugin.Caption);
    qint32 size = kFirstBufferSize;
    // Starts at kFirstBufferSize. When the text is the marker, the answer is the size the plug-in
    // wants: 100 bytes then a request for 5000 means one more query with 5000, if that is larger,
    // within kMaxBufferSize and queries remain.
    while (result.Queries < kMaxQueries) {
        QByteArray buffer(size, '\0');
        const qint32 answer = QueryPlugin(plugin, sql, QStringLiteral("`"), QStringLiteral("|"), buffer);
        ++result.Queries;
        const QByteArray text(buffer.constData(), qsizetype(std::strlen(buffer.constData())));
        if (text == marker) {
            if (answer > size && answer <= kMaxBufferSize && result.Queries < kMaxQueries) {
                size = answer;
                continue;
            }
            WriteToLog(QStringLiteral("插件 \"%1\" 的数据读取失败：要求缓存 %2 字节，已提供 %3 字节，第 %4 次查询")
                           .arg(plugin.FileName)
                           .arg(answer)
                           .arg(size)
                           .arg(result.Queries));
            result.Outcome = TPluginList::Failed;
            return result;
        }
        // Any other text ends the loop: a positive answer splits it into items at "|", zero or
        // less leaves the list empty with its default outcome.
        if (answer > 0) {
            result.Outcome = TPluginList::Loaded;
            SplitText(u"|", u"", QString::fromUtf8(text), result.Items);
        }
        return result;
    }
    return result;
}

} // namespace

TPluginList QueryList(TDataPlugin &plugin)
{
    TPluginList result;
    const QString failed = QStringLiteral("插件 \"%1\" 的数据读取失败").arg(plugin.FileName);
    // When RunGuarded reports a failure, partial results are dropped and the list is marked
    // Failed.
    if (!RunGuarded(failed, nullptr, [&](QString *) {
            result = AskForList(plugin);
            return true;
        })) {
        result = TPluginList();
        result.Outcome = TPluginList::Failed;
    }
    return result;
}

} // namespace fw
