// The .xls half of the Excel import. libfreexl is not safe on damaged files, so the workbook is read
// by the helper program fenwick-xls in a process of its own; what it answers is checked here.

#include "foundation/child_process.h"
#include "foundation/error_text.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/number_format.h"
#include "sheet/excel_import.h"
#include "sheet/file_util.h"
#include "sheet/xls_helper/xls_frames.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
                return SetError(error, QStringLiteral("工作簿“%1”中没有能读出的工作表，文件可能已损坏，未能导入。").arg(fileName));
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

QString ErrnoText(int code) { return SystemErrorText(code); }

// Whether an answer of size bytes with status Ok can be whole, told from its head and its end mark
// alone: only then is it worth mapping. Each cell's record takes at least 13 bytes.
bool AnswerCanBeWhole(int fd, quint64 size)
{
    constexpr quint64 kHead = kMagicSize + 12, kTail = 5, kLeastRecord = 13;
    if (size < kHead + kTail)
        return false;
    char head[kHead], tail[kTail];
    if (!ReadAt(fd, head, kHead, 0) || !ReadAt(fd, tail, kTail, off_t(size - kTail)))
        return false;
    const quint64 rows = qFromLittleEndian<quint32>(head + kMagicSize + 4);
    const quint64 cols = qFromLittleEndian<quint32>(head + kMagicSize + 8);
    const quint64 records = qFromLittleEndian<quint32>(tail + 1);
    return rows <= kMaxXlsRows && cols <= kMaxXlsCols && quint8(tail[0]) == quint8(TKind::End) && records <= rows * cols &&
           size >= kHead + records * kLeastRecord + kTail;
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
        return SetError(error, QStringLiteral("无法读取文件“%1”：读取 .xls 的辅助程序 fenwick-xls 无法启动（%2）。").arg(name, why));
    };
    const TFd answerFd(::memfd_create("fenwick-xls-answer", MFD_CLOEXEC));
    if (answerFd.Get() < 0)
        return cannotStart(ErrnoText(errno));
    TChildLimits limits;
    limits.TimeoutMs = timeoutMs;
    limits.OutFd = answerFd.Get();
    limits.MaxOutBytes = kMaxAnswerBytes;
    const TChildRun run = RunChild(helper, {QFileInfo(path).absoluteFilePath()}, limits);
    switch (run.End) {
    case TChildRun::NotStarted:
        return cannotStart(run.Failure);
    case TChildRun::TimedOut: {
        const qint64 seconds = std::max<qint64>(1, run.WaitedMs / 1000);   // what it ran past, whole
        WriteToLog(QStringLiteral("读取 .xls 文件“%1”的辅助程序 %2 毫秒没有读完，已停止").arg(path).arg(run.WaitedMs));
        return SetError(error, QStringLiteral("读取文件“%1”超过了 %2 秒，已停止：文件不一定损坏，可能是太大或电脑太忙，可以稍后再试。")
                                   .arg(name)
                                   .arg(seconds));
    }
    case TChildRun::OutTooLarge:
        WriteToLog(QStringLiteral("读取 .xls 文件“%1”的辅助程序答复超过 %2 字节，已停止").arg(path).arg(kMaxAnswerBytes));
        return SetError(error, QStringLiteral("工作簿“%1”太大，内存不足，无法导入。").arg(name));
    case TChildRun::Signalled:
        WriteToLog(QStringLiteral("读取 .xls 文件“%1”的辅助程序因信号 %2 结束").arg(path).arg(run.Code));
        // A reader stopped from outside (a kill, the system short of memory) says nothing of the file.
        if (!IsFaultSignal(run.Code))
            return SetError(error, QStringLiteral("读取文件“%1”时辅助程序被系统或其他程序终止，没有读完：文件不一定损坏，可以再试一次。").arg(name));
        return SetError(error, DamagedMessage(name));
    case TChildRun::Lost:
        WriteToLog(QStringLiteral("无法得知读取 .xls 文件“%1”的辅助程序如何结束：%2").arg(path, run.Failure));
        return SetError(error, QStringLiteral("读取文件“%1”时无法得知辅助程序是否读完：文件不一定损坏，可以再试一次。").arg(name));
    case TChildRun::Exited:
        break;
    }
    struct stat st;
    QString failure;
    if (run.Code != 0)
        failure = QStringLiteral("退出码 %1").arg(run.Code);
    else if (::fstat(answerFd.Get(), &st) != 0)
        failure = ErrnoText(errno);
    if (!failure.isEmpty()) {
        WriteToLog(QStringLiteral("读取 .xls 文件“%1”的辅助程序%2").arg(path, failure));
        return SetError(error, DamagedMessage(name));
    }
    // An answer other than the cells is a status alone; the cells are read where they lie, mapped,
    // and only once their head and end mark say they can be whole.
    const quint64 size = quint64(st.st_size);
    constexpr qsizetype kStatusAnswer = qsizetype(kMagicSize) + 4;
    char head[kStatusAnswer] = {};
    const bool cells = size > quint64(kStatusAnswer) && ReadAt(answerFd.Get(), head, sizeof head, 0) &&
                       std::memcmp(head, kMagic, kMagicSize) == 0 && qFromLittleEndian<quint32>(head + kMagicSize) == quint32(TStatus::Ok);
    TImportedRows rows;
    if (!cells) {
        QByteArray answer(qsizetype(std::min<quint64>(size, quint64(kStatusAnswer))), '\0');
        if (!ReadAt(answerFd.Get(), answer.data(), size_t(answer.size()), 0) || size > quint64(kStatusAnswer))
            answer.clear();   // a status with more after it is out of form
        return ParseXlsAnswer(answer, name, rows, error);
    }
    if (!AnswerCanBeWhole(answerFd.Get(), size))
        return ParseXlsAnswer({}, name, rows, error);
    void *mapped = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, answerFd.Get(), 0);
    if (mapped == MAP_FAILED)
        return SetError(error, QStringLiteral("工作簿“%1”太大，内存不足，无法导入。").arg(name));
    const bool parsed = ParseXlsAnswer(QByteArray::fromRawData(static_cast<const char *>(mapped), qsizetype(size)), name, rows, error);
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
