#include "plugins/plugin_check.h"
#include "foundation/private_files.h"

#include "foundation/files.h"
#include "foundation/log.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace fw {
namespace {

constexpr qsizetype kMaxOutput = 4096;   // what is kept of each of the check's channels

// "加载", "调用 Initialize" ...: the step the check had reached.
QString StepText(const QString &step)
{
    if (step.isEmpty() || step == QLatin1String("load"))
        return QStringLiteral("加载");
    if (step == QLatin1String("unload"))
        return QStringLiteral("卸载");
    return QStringLiteral("调用 %1 ").arg(step);
}

// The first line of what the check wrote to its standard error, when there is one.
QString FirstLine(const QByteArray &errors)
{
    for (const QByteArray &line : errors.split('\n'))
        if (!line.trimmed().isEmpty())
            return QStringLiteral("：") + QString::fromUtf8(line.trimmed().left(300));
    return {};
}

QString Stamp(const QString &path)
{
    struct stat s;
    if (::stat(QFile::encodeName(path).constData(), &s) != 0)
        return {};
    auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return QStringLiteral("%1 %2 %3").arg(qint64(s.st_size)).arg(ns(s.st_mtim)).arg(ns(s.st_ctim));
}

constexpr const char *kStateNames[] = {"", "passed", "loading", "failed"};

} // namespace

QString PluginCheckProgram()
{
    return fw::HelperProgram(QStringLiteral("fenwick-plugin-check"), QStringLiteral(FW_PLUGIN_CHECK));
}

QString CheckPluginApart(const QString &program, const QString &path, int timeoutMs)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {QFileInfo(path).absoluteFilePath()}, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs))
        return QStringLiteral("插件检查程序“%1”无法启动：%2").arg(program, process.errorString());
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray answer, errors;
    auto take = [&] {
        answer += process.readAllStandardOutput();
        errors += process.readAllStandardError();
        answer.truncate(kMaxOutput);
        errors.truncate(kMaxOutput);
    };
    bool late = false;
    while (process.state() != QProcess::NotRunning) {
        if ((late = deadline.hasExpired())) {
            process.kill();
            process.waitForFinished(-1);
            break;
        }
        process.waitForFinished(int(std::min<qint64>(deadline.remainingTime(), 50)));
        take();
    }
    take();
    QString step;
    bool ok = false;
    for (const QByteArray &line : answer.split('\n')) {
        if (line.startsWith("step "))
            step = QString::fromUtf8(line.mid(5));
        else if (line.startsWith("refused "))
            return QString::fromUtf8(line.mid(8));
        else if (line == "ok")
            ok = true;
    }
    if (late)
        return QStringLiteral("检查中%1时超过 %2 毫秒没有结束").arg(StepText(step)).arg(timeoutMs);
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("检查中%1时异常结束（信号 %2）").arg(StepText(step)).arg(process.exitCode()) + FirstLine(errors);
    if (process.exitCode() != 0)
        return QStringLiteral("检查中%1时退出（退出码 %2）").arg(StepText(step)).arg(process.exitCode()) + FirstLine(errors);
    if (!ok)
        return QStringLiteral("检查中%1时提前结束").arg(StepText(step));
    return {};
}

TPluginRecord::TPluginRecord(const QString &fileName) : FFileName(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() < 5)
            continue;
        TEntry entry;
        for (int s = Passed; s <= Failed; ++s)
            if (parts[0] == QLatin1String(kStateNames[s]))
                entry.State = TState(s);
        entry.Stamp = parts.mid(1, 3).join(QLatin1Char(' '));
        if (entry.State != Unknown)
            FEntries.insert(line.section(QLatin1Char(' '), 4), entry);
    }
}

TPluginRecord::TState TPluginRecord::State(const QString &path) const
{
    const auto it = FEntries.constFind(path);
    return it != FEntries.cend() && it->Stamp == Stamp(path) ? it->State : Unknown;
}

void TPluginRecord::Set(const QString &path, TState state)
{
    TEntry &entry = FEntries[path];
    const QString stamp = Stamp(path);
    FChanged = FChanged || entry.State != state || entry.Stamp != stamp;
    entry = {state, stamp};
}

void TPluginRecord::Forget(const QString &path)
{
    FChanged = FEntries.remove(path) || FChanged;
}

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

void TPluginRecord::Save()
{
    if (!FChanged)
        return;
    FChanged = false;
    QByteArray text;
    for (auto it = FEntries.cbegin(); it != FEntries.cend(); ++it)
        text += QStringLiteral("%1 %2 %3\n").arg(QLatin1String(kStateNames[it->State]), it->Stamp, it.key()).toUtf8();
    // Replaced whole by a rename, not synced: the record has to outlive the program, not the
    // machine; a lost or damaged one only means the checks run again.
    const QString temporary = FFileName + QStringLiteral(".new");
    QFile file(temporary);
    QString error;
    if (!OpenForWriting(file, QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
        error = file.errorString();
    } else {
        file.close();
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(FFileName).constData()) != 0)
            error = qt_error_string(errno);
    }
    if (error.isEmpty())
        return;
    if (!FFailed)
        WriteToLog(QStringLiteral("无法写入插件检查记录“%1”：%2").arg(FFileName, error));
    FFailed = true;
    QFile::remove(temporary);
}

} // namespace fw
