// The .xls half of the Excel import. libfreexl is not safe on damaged files, so the workbook is read
// by the helper program fenwick-xls in a process of its own; what it answers is checked here.

#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/number_format.h"
#include "sheet/excel_import.h"
#include "sheet/file_util.h"
#include "sheet/xls_helper/xls_frames.h"
#include "sheet/xls_helper/xls_process.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <mutex>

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
    return fw::HelperProgram(QStringLiteral("fenwick-xls"), QStringLiteral(FW_XLS_HELPER));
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

// Starts the helper with its standard input from inFd (or /dev/null) and its standard output into
// outFd (or /dev/null).
bool SpawnHelper(const QString &helper, const QByteArray &argument, int inFd, int outFd, pid_t &pid, QString &failure)
{
    const QByteArray program = QFile::encodeName(helper);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(argument.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    if (inFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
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

// The helper started for one file.
bool RunOnce(const QString &helper, const QString &path, int answerFd, int timeoutMs, TRun &run, int &exitCode, QString &failure)
{
    pid_t pid = 0;
    if (!SpawnHelper(helper, QFile::encodeName(path), -1, answerFd, pid, failure))
        return false;
    run = WaitForChild(pid, answerFd, timeoutMs, exitCode);
    return true;
}

// The helper's server, started at the first read and kept for the later ones; started again when
// it is gone.
class TXlsServer {
public:
    static TXlsServer &Instance()
    {
        static TXlsServer server;
        return server;
    }

    bool Run(const QString &helper, const QString &path, int answerFd, int timeoutMs, TRun &run, int &exitCode, QString &failure)
    {
        const std::lock_guard lock(mutex_);
        const QByteArray file = QFile::encodeName(path);
        if (file.size() > PATH_MAX)
            return RunOnce(helper, path, answerFd, timeoutMs, run, exitCode, failure);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if ((socket_ < 0 || helper != helper_) && !Start(helper, failure))
                return false;
            QByteArray request(8, '\0');
            const quint32 number = ++requests_;
            qToLittleEndian(number, request.data());
            qToLittleEndian(quint32(timeoutMs), request.data() + 4);
            request += file;
            if (!SendWithFd(socket_, request.constData(), size_t(request.size()), answerFd)) {
                Stop();   // gone since the last read: once more with a new one
                continue;
            }
            // The server keeps the time; this is only for a server that stopped answering. A reply
            // to an earlier request (a reader that replied and was then stopped) is passed over.
            const qint64 deadline = MonotonicMs() + timeoutMs + kServerGraceMs;
            for (;;) {
                pollfd p{socket_, POLLIN, 0};
                const int ready = ::poll(&p, 1, int(std::max<qint64>(deadline - MonotonicMs(), 0)));
                if (ready < 0 && errno == EINTR)
                    continue;
                TReply reply;
                const ssize_t n = ready > 0 ? ::recv(socket_, &reply, sizeof reply, 0) : -1;
                if (n != ssize_t(sizeof reply) || reply.Run > quint32(TRun::TooLarge)) {
                    run = ready == 0 ? TRun::TimedOut : TRun::Crashed;
                    Stop();
                    return true;
                }
                if (reply.Request != number)
                    continue;
                run = TRun(reply.Run);
                exitCode = reply.ExitCode;
                return true;
            }
        }
        failure = QStringLiteral("辅助程序没有接受请求");
        return false;
    }

private:
    static constexpr int kServerGraceMs = 5000;

    TXlsServer() = default;

    bool Start(const QString &helper, QString &failure)
    {
        Stop();
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
            failure = ErrnoText(errno);
            return false;
        }
        const TFd theirs(ends[1]);
        if (!SpawnHelper(helper, "--serve", theirs.Get(), -1, pid_, failure)) {
            ::close(ends[0]);
            return false;
        }
        socket_ = ends[0];
        helper_ = helper;
        return true;
    }

    void Stop()
    {
        if (socket_ >= 0)
            ::close(socket_);   // the server ends when it sees the socket closed
        socket_ = -1;
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = 0;
    }

    std::mutex mutex_;
    quint32 requests_ = 0;
    int socket_ = -1;
    pid_t pid_ = 0;
    QString helper_;
};

} // namespace

int XlsHelperTimeoutMs(qint64 fileBytes)
{
    return kXlsHelperTimeoutMs + int(std::clamp<qint64>(fileBytes, 0, kMaxInputBytes) / (1024 * 1024) * kXlsHelperMsPerMB);
}

bool ReadXlsWith(const QString &helper, const QString &path, TImportedRows &out, QString *error, int timeoutMs, TXlsRun how)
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
    const QString file = QFileInfo(path).absoluteFilePath();
    TRun run = TRun::Crashed;
    int exitCode = 0;
    QString failure;
    if (!(how == TXlsRun::Served ? TXlsServer::Instance().Run(helper, file, answerFd.Get(), timeoutMs, run, exitCode, failure)
                                 : RunOnce(helper, file, answerFd.Get(), timeoutMs, run, exitCode, failure)))
        return cannotStart(failure);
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
    void *mapped = size > 0 ? ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, answerFd.Get(), 0) : nullptr;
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
    return ReadXlsWith(XlsHelperProgram(), path, out, error, XlsHelperTimeoutMs(QFileInfo(path).size()), TXlsRun::Served);
}

} // namespace fw
