// The .xls half of the Excel import. libfreexl is not safe on damaged files, so the workbook is read
// by the helper program fenwick-xls in a process of its own; what it answers is checked here.

#include "foundation/log.h"
#include "foundation/number_format.h"
#include "sheet/excel_import.h"
#include "sheet/file_util.h"
#include "sheet/xls_helper/xls_frames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char **environ;

namespace fw {

namespace {

using namespace xls_frames;

// Reads the helper's answer, throwing TBadAnswer at anything out of form.
struct TBadAnswer {};

class TAnswerReader {
public:
    explicit TAnswerReader(const QByteArray &bytes) : p_(bytes.constData()), end_(p_ + bytes.size()) {}

    const char *Take(qsizetype n)
    {
        if (n < 0 || end_ - p_ < n)
            throw TBadAnswer();
        const char *at = p_;
        p_ += n;
        return at;
    }
    std::uint8_t U8() { return std::uint8_t(*Take(1)); }
    std::uint32_t U32() { return qFromLittleEndian<quint32>(Take(4)); }
    std::uint64_t U64() { return qFromLittleEndian<quint64>(Take(8)); }
    bool AtEnd() const { return p_ == end_; }

private:
    const char *p_;
    const char *end_;
};

QString DamagedMessage(const QString &name)
{
    return QStringLiteral("文件“%1”已损坏或不是有效的 Excel 97-2003 工作簿（.xls）。").arg(name);
}

QString TooLargeMessage(const QString &name)
{
    return QStringLiteral("文件“%1”的工作表超出了 Excel 97-2003 工作簿（.xls）所能容纳的范围（至多 %2 行、%3 列），"
                          "文件可能已损坏，未能导入。")
        .arg(name)
        .arg(kMaxXlsRows)
        .arg(kMaxXlsCols);
}

// The cells of an answer with status Ok, or TBadAnswer.
TImportedRows ReadCells(TAnswerReader &in)
{
    const std::uint32_t rows = in.U32(), cols = in.U32();
    if (rows > kMaxXlsRows || cols > kMaxXlsCols)
        throw TBadAnswer();
    TImportedRows result;
    for (std::uint32_t records = 0;; ++records) {
        const auto kind = TKind(in.U8());
        if (kind == TKind::End) {
            if (in.U32() != records || !in.AtEnd())
                throw TBadAnswer();
            return result;
        }
        const std::uint32_t row = in.U32(), col = in.U32();
        if (row >= rows || col >= cols)
            throw TBadAnswer();
        QString text;
        switch (kind) {
        case TKind::Int:
            text = FormatGeneral(double(qint32(in.U32())));
            break;
        case TKind::Double: {
            const std::uint64_t bits = in.U64();
            double v = 0;
            std::memcpy(&v, &bits, sizeof v);
            text = FormatGeneral(v);
            break;
        }
        case TKind::Text:
        case TKind::Date: {
            const std::uint32_t size = in.U32();
            if (size == 0)
                throw TBadAnswer();
            const char *bytes = in.Take(qsizetype(size));
            text = QString::fromUtf8(bytes, qsizetype(size));
            if (kind == TKind::Date)
                text.truncate(10);
            break;
        }
        default:
            throw TBadAnswer();
        }
        result.Put(int(col), int(row), text);
    }
}

} // namespace

QString XlsHelperProgram()
{
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/fenwick-xls");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QStringLiteral(FW_XLS_HELPER);   // the one built with this program, for its tests
}

bool ParseXlsAnswer(const QByteArray &answer, const QString &fileName, TImportedRows &out, QString *error)
{
    try {
        TAnswerReader in(answer);
        if (std::memcmp(in.Take(qsizetype(kMagicSize)), kMagic, kMagicSize) != 0)
            throw TBadAnswer();
        const auto status = TStatus(in.U32());
        if (status != TStatus::Ok) {
            if (!in.AtEnd())
                throw TBadAnswer();
            switch (status) {
            case TStatus::Damaged:
                return SetError(error, DamagedMessage(fileName));
            case TStatus::Password:
                return SetError(error, QStringLiteral("工作簿“%1”有密码保护，无法导入。").arg(fileName));
            case TStatus::NoSheet:
                return SetError(error, QStringLiteral("工作簿中没有工作表。"));
            case TStatus::TooLarge:
                return SetError(error, TooLargeMessage(fileName));
            default:
                throw TBadAnswer();
            }
        }
        out = ReadCells(in);
        return true;
    } catch (const TBadAnswer &) {
        WriteToLog(QStringLiteral("读取 .xls 文件“%1”的辅助程序答复不完整或格式不对").arg(fileName));
        return SetError(error, DamagedMessage(fileName));
    }
}

namespace {

// An open file descriptor, closed at the end of its scope.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    ~TFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// How the helper's run ended.
enum class TRun { Exited, Crashed, TimedOut, TooLarge };

// Waits for the child pid at most timeoutMs, watching the size of its answer; kills it on a
// timeout or an answer past kMaxAnswerBytes. exitCode is set for TRun::Exited.
TRun WaitForHelper(pid_t pid, int answerFd, int timeoutMs, int &exitCode)
{
    const QDeadlineTimer deadline(timeoutMs);
    const TFd pidFd(int(::syscall(SYS_pidfd_open, pid, 0)));
    std::chrono::microseconds pause(100);   // without a pidfd: polled, at first often
    TRun run = TRun::Exited;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return WIFEXITED(status) ? TRun::Exited : TRun::Crashed;
        }
        if (done < 0 && errno != EINTR)
            return TRun::Crashed;
        struct stat st;
        if (::fstat(answerFd, &st) == 0 && quint64(st.st_size) > kMaxAnswerBytes)
            run = TRun::TooLarge;
        else if (deadline.hasExpired())
            run = TRun::TimedOut;
        if (run != TRun::Exited)
            break;
        const int slice = int(std::min<qint64>(deadline.remainingTime(), 50));
        if (pidFd.Get() >= 0) {
            pollfd p{pidFd.Get(), POLLIN, 0};
            ::poll(&p, 1, slice);
        } else {
            std::this_thread::sleep_for(std::min<std::chrono::microseconds>(pause, std::chrono::milliseconds(slice)));
            pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
        }
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return run;
}

// The helper's standard output: an anonymous file it writes its answer to, read by mapping it.
bool SpawnHelper(const QString &helper, const QString &path, int answerFd, pid_t &pid, QString &failure)
{
    const QByteArray program = QFile::encodeName(helper), file = QFile::encodeName(path);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(file.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, answerFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int started = ::posix_spawn(&pid, program.constData(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        failure = ErrnoText(started);
    return started == 0;
}

} // namespace

int XlsHelperTimeoutMs(qint64 fileBytes)
{
    return kXlsHelperTimeoutMs + int(std::clamp<qint64>(fileBytes, 0, kMaxInputBytes) / (1024 * 1024) * kXlsHelperMsPerMB);
}

bool ReadXlsWith(const QString &helper, const QString &path, TImportedRows &out, QString *error, int timeoutMs)
{
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo(path).size() > kMaxInputBytes)
        return SetError(error, QStringLiteral("文件“%1”太大（超过 256 MB），不予读取。").arg(name));
    const auto cannotStart = [&](const QString &why) {
        WriteToLog(QStringLiteral("读取 .xls 的辅助程序“%1”无法启动：%2").arg(helper, why));
        return SetError(error, QStringLiteral("无法读取 .xls 文件：辅助程序 fenwick-xls 无法启动（%1）。").arg(why));
    };
    const TFd answerFd(::memfd_create("fenwick-xls-answer", MFD_CLOEXEC));
    if (answerFd.Get() < 0)
        return cannotStart(ErrnoText(errno));
    pid_t pid = 0;
    QString failure;
    if (!SpawnHelper(helper, QFileInfo(path).absoluteFilePath(), answerFd.Get(), pid, failure))
        return cannotStart(failure);
    int exitCode = 0;
    const TRun run = WaitForHelper(pid, answerFd.Get(), timeoutMs, exitCode);
    if (run == TRun::TimedOut) {
        WriteToLog(QStringLiteral("读取 .xls 文件“%1”的辅助程序超过 %2 毫秒没有读完，已停止").arg(path).arg(timeoutMs));
        return SetError(error, QStringLiteral("读取文件“%1”超过了 %2 秒，已停止：文件不一定损坏，可能是太大或电脑太忙，可以稍后再试。")
                                   .arg(name)
                                   .arg((timeoutMs + 999) / 1000));
    }
    if (run == TRun::TooLarge)
        failure = QStringLiteral("答复超过 %1 字节").arg(kMaxAnswerBytes);
    else if (run == TRun::Crashed)
        failure = QStringLiteral("异常结束");
    else if (exitCode != 0)
        failure = QStringLiteral("退出码 %1").arg(exitCode);
    struct stat st;
    if (failure.isEmpty() && ::fstat(answerFd.Get(), &st) != 0)
        failure = ErrnoText(errno);
    if (!failure.isEmpty()) {
        WriteToLog(QStringLiteral("读取 .xls 文件“%1”的辅助程序%2").arg(path, failure));
        return SetError(error, run == TRun::TooLarge ? QStringLiteral("工作簿太大，内存不足，无法导入。") : DamagedMessage(name));
    }
    // The answer is read where it lies: mapped, never copied.
    const qsizetype size = qsizetype(st.st_size);
    void *mapped = size > 0 ? ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, answerFd.Get(), 0) : nullptr;
    if (mapped == MAP_FAILED)
        return SetError(error, QStringLiteral("工作簿太大，内存不足，无法导入。"));
    TImportedRows rows;
    const bool parsed = ParseXlsAnswer(QByteArray::fromRawData(static_cast<const char *>(mapped), size), name, rows, error);
    if (mapped)
        ::munmap(mapped, size_t(size));
    if (!parsed)
        return false;
    out = std::move(rows);
    return true;
}

bool ReadXlsFirstSheet(const QString &path, TImportedRows &out, QString *error)
{
    return ReadXlsWith(XlsHelperProgram(), path, out, error, XlsHelperTimeoutMs(QFileInfo(path).size()));
}

} // namespace fw
