/*
 * Runs a plug-in's check in a separate helper process and turns how that process ended into a
 * verdict, and keeps the per-folder record of each library's check state, keyed by path and a
 * size-and-times stamp. CheckPluginApart gives the child two anonymous memory files, reads back
 * the start of each, and scans standard output for "step", "refused" and "ok" lines before
 * weighing how the child ended. TPluginRecord parses the record file when constructed, answers
 * State only while a file's current stamp matches the stored one, and tracks changes through Set,
 * Forget and KeepOnly. Save then rewrites the whole file through a temporary that is renamed over
 * it.
 */
#include "plugins/plugin_check.h"
#include "foundation/error_text.h"

#include "foundation/child_process.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/private_files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {
namespace {

// Bounds what is read back of each channel, so a "refused" or "ok" line that starts past the first
// 4096 bytes is not seen.
constexpr qsizetype kMaxOutput = 4096;            // what is kept of each of the check's channels
// Passed to RunChild as MaxOutBytes; a run that goes past it ends as OutTooLarge, which the
// verdict counts as a refusal.
constexpr quint64 kMaxOutputBytes = 1048576;     // a check that writes more is stopped

// What a child wrote into fd, from its start, at most kMaxOutput bytes.
QByteArray ReadBack(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    // The memfd's size is everything the child wrote, capped here: 10000 bytes written gives a
    // 4096-byte buffer, 12 bytes gives 12.
    QByteArray bytes(qsizetype(std::min<quint64>(quint64(st.st_size), kMaxOutput)), Qt::Uninitialized);
    // When ReadAt reports failure, the whole channel reads as empty rather than partly filled, so
    // no "ok" line is found in it.
    return ReadAt(fd, bytes.data(), size_t(bytes.size()), 0) ? bytes : QByteArray();
}

// "加载", "调用 Initialize" ...: the step the check had reached.
QString StepText(const QString &step)
{
    // An empty step means no "step" line was seen, and it is reported the same way as an explicit
    // "load".
    if (step.isEmpty() || step == QLatin1String("load"))
        return QStringLiteral("加载");
    if (step == QLatin1String("unload"))
        return QStringLiteral("卸载");
    // Any other step name is shown as a call of that name.
    return QStringLiteral("调用 %1 ").arg(step);
}

// The first line of what the check wrote to its standard error, when there is one.
QString FirstLine(const QByteArray &errors)
{
    // Blank lines are skipped; the first non-blank line is trimmed, cut to 300 bytes and given a
    // leading full-width colon, so it can be appended straight after a verdict's text.
    for (const QByteArray &line : errors.split('\n'))
        if (!line.trimmed().isEmpty())
            return QStringLiteral("：") + QString::fromUtf8(line.trimmed().left(300));
    return {};
}

// Identifies a file's version as "size mtime-ns ctime-ns", so a record entry holds only while the
// file is unchanged; it is an empty string when stat fails.
QString Stamp(const QString &path)
{
    struct stat s;
    if (::stat(QFile::encodeName(path).constData(), &s) != 0)
        return {};
    // Nanoseconds since the epoch: tv_sec 2 with tv_nsec 5 gives 2000000005.
    auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return QStringLiteral("%1 %2 %3").arg(qint64(s.st_size)).arg(ns(s.st_mtim)).arg(ns(s.st_ctim));
}

// Indexed by TState value, so its order has to follow the enum. Unknown sits at index 0 and the
// reading loop starts at Passed, so an unrecognised name leaves the entry Unknown.
constexpr const char *kStateNames[] = {"", "passed", "loading", "failed", "refused", "checking", "in-use", "suspended"};

} // namespace

QString PluginCheckProgram()
{
    return fw::HelperProgram(QStringLiteral("fenwick-plugin-check"));
}

TPluginVerdict CheckPluginApart(const QString &program, const QString &path, int timeoutMs)
{
    // An Undecided verdict leaves the plug-in to be checked again; the caller keeps a Refused one
    // against the file's stamp.
    const auto undecided = [](const QString &why) { return TPluginVerdict{TPluginVerdict::Undecided, why}; };
    const auto refused = [](const QString &why) { return TPluginVerdict{TPluginVerdict::Refused, why}; };
    const auto cannotStart = [&](const QString &why) {
        return undecided(QStringLiteral("插件检查程序“%1”无法启动：%2").arg(program, why));
    };
    // Anonymous memory files hold the child's output, so it can be read back from offset 0 after
    // the run; MFD_CLOEXEC keeps them from leaking through exec, and they reach the check only
    // through limits.
    const TFd outFd(::memfd_create("fenwick-plugin-check-out", MFD_CLOEXEC));
    const TFd errFd(::memfd_create("fenwick-plugin-check-err", MFD_CLOEXEC));
    if (outFd.Get() < 0 || errFd.Get() < 0)
        return cannotStart(SystemErrorText(errno));
    TChildLimits limits;
    limits.TimeoutMs = timeoutMs;
    limits.OutFd = outFd.Get();
    limits.ErrFd = errFd.Get();
    limits.MaxOutBytes = kMaxOutputBytes;
    // The path is made absolute so the check opens the same file whatever working directory the
    // child has.
    const TChildRun run = RunChild(program, {QFileInfo(path).absoluteFilePath()}, limits);
    // A run that never started, or whose end is unknown, is settled before any output is read:
    // neither says anything about the plug-in.
    if (run.End == TChildRun::NotStarted)
        return cannotStart(run.Failure);
    if (run.End == TChildRun::Lost)
        return undecided(QStringLiteral("无法得知插件检查程序“%1”如何结束：%2，下次启动时重新检查").arg(program, run.Failure));
    // Output is parsed before the end is weighed, so every later verdict can name the step the
    // check had reached.
    const QByteArray answer = ReadBack(outFd.Get()), errors = ReadBack(errFd.Get());
    QString step;
    bool ok = false;
    // Lines are taken in order: the last "step" line wins, and the first "refused" line returns at
    // once, even from a run that then timed out or crashed; an "ok" anywhere sets ok.
    for (const QByteArray &line : answer.split('\n')) {
        if (line.startsWith("step "))
            step = QString::fromUtf8(line.mid(5));
        else if (line == "refused" || line.startsWith("refused ")) {
            // mid(8) skips "refused "; a bare "refused" yields empty text, so the default reason
            // is used.
            const QString reason = QString::fromUtf8(line.mid(8)).trimmed();
            return refused(reason.isEmpty() ? QStringLiteral("插件拒绝加载，没有说明原因") : reason);
        } else if (line == "ok")
            ok = true;
    }
    // A time-out is undecided and an output flood is refused. A signal is refused only when
    // IsFaultSignal says it is a fault; otherwise, such as a kill from outside, it stays
    // undecided.
    switch (run.End) {
    case TChildRun::TimedOut:
        return undecided(QStringLiteral("检查中%1时超过 %2 毫秒没有结束，下次启动时重新检查").arg(StepText(step)).arg(timeoutMs));
    case TChildRun::OutTooLarge:
        return refused(QStringLiteral("检查中%1时输出超过 %2 字节，已停止").arg(StepText(step)).arg(kMaxOutputBytes));
    case TChildRun::Signalled: {
        const QString why = QStringLiteral("检查中%1时异常结束（信号 %2）").arg(StepText(step)).arg(run.Code) + FirstLine(errors);
        return IsFaultSignal(run.Code) ? refused(why) : undecided(why + QStringLiteral("，下次启动时重新检查"));
    }
    default:
        break;
    }
    // A normal end still needs exit code 0 and an "ok" line: exit 0 after printing only "step
    // Initialize" is refused as ending early at that step.
    if (run.Code != 0)
        return refused(QStringLiteral("检查中%1时退出（退出码 %2）").arg(StepText(step)).arg(run.Code) + FirstLine(errors));
    if (!ok)
        return refused(QStringLiteral("检查中%1时提前结束").arg(StepText(step)));
    return {TPluginVerdict::Passed, {}};
}

namespace {

// Caps how much of the record is read; entries past this size are not read and their libraries
// count as Unknown.
constexpr qint64 kMaxRecordBytes = 4 * 1048576;   // what is read of a record

// Blanks, control characters and "%" as %XX; every other byte as it is.
QByteArray Encoded(const QByteArray &bytes)
{
    QByteArray text;
    for (const char c : bytes) {
        const auto byte = uchar(c);
        if (byte <= ' ' || byte == '%' || byte == 0x7f)
            text += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        else
            text += c;
    }
    return text;
}

// The record's bytes when it is a regular file; else empty, with the reason in error.
QByteArray ReadRecord(const QString &fileName, QString &error)
{
    QString why;
    // O_NOFOLLOW refuses a link at the record's name.
    const int fd = OpenFileDescriptor(fileName, O_RDONLY | O_NOFOLLOW, &why);
    if (fd < 0) {
        // A missing record (ENOENT) is simply an empty record; any other open failure is handed
        // back for logging.
        if (errno != ENOENT)
            error = why;
        return {};
    }
    QFile file;
    // QFile takes over fd only when open succeeds, so on failure it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = SystemErrorText(errno);
        return {};
    }
    return file.read(kMaxRecordBytes);
}

// Creates path anew (never through a link: a leftover or a planted entry is removed first) and
// writes bytes into it; empty when done, else why not. created tells whether path is ours to remove.
QString WriteNew(const QByteArray &path, const QByteArray &bytes, bool &created)
{
    created = false;
    const mode_t mode = NewFileMode(QFile::decodeName(path));
    // O_EXCL together with O_NOFOLLOW refuses any existing entry, link or not, so the file written
    // is always one this call created.
    auto make = [&] { return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode); };
    int fd = make();
    // An existing entry is unlinked and creation tried once more; if something appears again in
    // between, the second attempt fails instead of writing through it.
    if (fd < 0 && errno == EEXIST) {
        if (::unlink(path.constData()) != 0)
            return QStringLiteral("无法删除已有的“%1”：%2").arg(QFile::decodeName(path), SystemErrorText(errno));
        fd = make();
    }
    if (fd < 0)
        return QStringLiteral("无法创建“%1”：%2").arg(QFile::decodeName(path), SystemErrorText(errno));
    // From here on the file exists and was made by this call, which tells the caller to unlink it
    // on any later failure.
    created = true;
    QFile file;
    QString error;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return SystemErrorText(errno);
    }
    // A short write or a failed flush is reported; the file is still closed and left for the
    // caller to remove.
    if (file.write(bytes) != bytes.size() || !file.flush())
        error = SystemErrorText(errno);
    file.close();
    return error;
}

} // namespace

// Each line has 5 fields, or 6 with a reason: state, size, mtime, ctime, path; e.g. "passed 1024
// 17 18 /p/a.so". Lines with any other field count or an unknown state are skipped, and a repeated
// path keeps its last line.
TPluginRecord::TPluginRecord(const QString &fileName) : FFileName(fileName)
{
    QString error;
    const QByteArray bytes = ReadRecord(fileName, error);
    if (!error.isEmpty())
        WriteToLog(QStringLiteral("插件检查记录“%1”未读取：%2").arg(fileName, error));
    for (const QByteArray &line : bytes.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 5 && parts.size() != 6)
            continue;
        TEntry entry;
        QByteArray state = parts[0];
        // A trailing "+" on the state marks a second try, e.g. "loading+".
        entry.Retried = state.endsWith('+');
        if (entry.Retried)
            state.chop(1);
        for (int s = Passed; s <= Suspended; ++s)
            if (state == kStateNames[s])
                entry.State = TState(s);
        entry.Stamp = QString::fromLatin1(parts[1] + ' ' + parts[2] + ' ' + parts[3]);
        if (parts.size() == 6)
            entry.Reason = QString::fromUtf8(QByteArray::fromPercentEncoding(parts[5]));
        if (entry.State != Unknown)
            FEntries.insert(QFile::decodeName(QByteArray::fromPercentEncoding(parts[4])), entry);
    }
}

// An entry counts only while the file's stamp is unchanged, so replacing or touching a library
// makes it Unknown and due for a fresh check.
TPluginRecord::TState TPluginRecord::State(const QString &path) const
{
    const auto it = FEntries.constFind(path);
    return it != FEntries.cend() && it->Stamp == Stamp(path) ? it->State : Unknown;
}

QString TPluginRecord::Reason(const QString &path) const
{
    // Unlike State, this does not compare stamps; a path not held gives an empty reason.
    return FEntries.value(path).Reason;
}

bool TPluginRecord::Retried(const QString &path) const
{
    // Like State, Retried counts only while the stamp still matches.
    return State(path) != Unknown && FEntries.value(path).Retried;
}

// The file's current stamp is stored with the state. FChanged is raised only when some field
// differs, so repeating an identical Set leaves Save nothing to write.
void TPluginRecord::Set(const QString &path, TState state, const QString &reason, bool retried)
{
    // operator[] inserts a default Unknown entry for a new path, which the comparison below then
    // sees as changed.
    TEntry &entry = FEntries[path];
    const QString stamp = Stamp(path);
    FChanged = FChanged || entry.State != state || entry.Stamp != stamp || entry.Reason != reason ||
               entry.Retried != retried;
    entry = {state, stamp, reason, retried};
}

// Goes through State, so entries whose file has changed or vanished are left out; the result is
// sorted so callers get a stable order.
QStringList TPluginRecord::InState(TState state) const
{
    QStringList paths;
    for (auto it = FEntries.cbegin(); it != FEntries.cend(); ++it)
        if (State(it.key()) == state)
            paths << it.key();
    paths.sort();
    return paths;
}

void TPluginRecord::Forget(const QString &path)
{
    // remove returns how many entries went; forgetting an absent path leaves FChanged as it was.
    FChanged = FEntries.remove(path) || FChanged;
}

// With paths {a.so}, an entry for a b.so that has left the folder is erased and FChanged is set.
void TPluginRecord::KeepOnly(const QStringList &paths)
{
    for (auto it = FEntries.begin(); it != FEntries.end();)
        if (paths.contains(it.key()))
            ++it;
        else {
            it = FEntries.erase(it);
            FChanged = true;
        }
}

QString TPluginRecord::Save()
{
    // Nothing changed since loading or since the last successful save: no write is made, and
    // success is returned.
    if (!FChanged)
        return {};
    QByteArray text;
    for (auto it = FEntries.cbegin(); it != FEntries.cend(); ++it) {
        // E.g. "loading+ 1024 17 18 /p/a%20b.so": the state with an optional "+", the stamp's
        // three numbers, the encoded path, then the encoded reason if there is one.
        text += QByteArray(kStateNames[it->State]) + (it->Retried ? "+ " : " ") + it->Stamp.toLatin1() + ' ' + Encoded(QFile::encodeName(it.key()));
        if (!it->Reason.isEmpty())
            text += ' ' + Encoded(it->Reason.toUtf8());
        text += '\n';
    }
    // Replaced whole by a rename, not synced: the record has to outlive the program, not the
    // machine; a lost or damaged one only means the checks run again.
    const QByteArray temporary = QFile::encodeName(FFileName + QStringLiteral(".new"));
    bool created = false;
    QString error = WriteNew(temporary, text, created);
    // rename replaces the record in one step, so a reader sees either the old file or the new one.
    if (error.isEmpty() && ::rename(temporary.constData(), QFile::encodeName(FFileName).constData()) != 0)
        error = QStringLiteral("无法替换：%1").arg(SystemErrorText(errno));
    if (error.isEmpty()) {
        FChanged = false;
        return {};
    }
    // Only a temporary this call created is removed, so a failure before creation deletes nothing.
    if (created)
        ::unlink(temporary.constData());
    // FFailed limits the log line to the first failure of this record object; the error is still
    // returned every time.
    if (!FFailed)
        WriteToLog(QStringLiteral("无法写入插件检查记录“%1”：%2").arg(FFileName, error));
    FFailed = true;
    return error;
}

} // namespace fw
