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

// The answer in memory, or the first size bytes of a descriptor read a window at a time, each read
// bounded: a lying or shrinking answer costs a window, never the size it claims.
class TAnswerReader {
public:
    // Memory form: fd_ stays -1, so any Take past the array's end throws in Fill, and left_ is 0,
    // so AtEnd holds once every byte is taken.
    explicit TAnswerReader(const QByteArray &bytes) : window_(bytes) {}
    // Descriptor form: the window starts empty, and the first Take reads at least one window (or
    // all of size, if that is smaller) from offset 0 with ReadAt, so the descriptor's own file
    // position does not matter.
    TAnswerReader(int fd, quint64 size) : fd_(fd), left_(size) {}

    // The pointer returned lies in window_ and stays valid only until the next Take that refills,
    // because Fill replaces the array; callers use the bytes before taking more.
    const char *Take(qsizetype n)
    {
        // A negative count would move at_ backwards and hand out bytes already read.
        if (n < 0)
            throw TBadAnswer();
        // Example: with 2 bytes left in the window, U32 needs 4, so Fill keeps those 2 and reads
        // on from the descriptor.
        if (window_.size() - at_ < n)
            Fill(n);
        const char *taken = window_.constData() + at_;
        at_ += n;
        return taken;
    }
    std::uint8_t U8() { return std::uint8_t(*Take(1)); }
    std::uint32_t U32() { return qFromLittleEndian<quint32>(Take(4)); }
    std::uint64_t U64() { return qFromLittleEndian<quint64>(Take(8)); }
    // True only when the window is used up and no descriptor bytes remain, so a single trailing
    // byte after the end mark fails ReadCells.
    bool AtEnd() const { return at_ == window_.size() && left_ == 0; }

private:
    // Each refill reads max(needed, 1 MiB) but never more than is left, so small fields do not
    // each cost a read, and memory stays near one window plus the largest field.
    static constexpr quint64 kWindow = 1 << 20;

    // Makes n bytes from here on lie in the window.
    void Fill(qsizetype n)
    {
        // kept is the unread tail of the window; wanted is what still has to come from the
        // descriptor. If the answer ends before that, the answer is out of form.
        const quint64 kept = quint64(window_.size() - at_), wanted = quint64(n) - kept;
        if (fd_ < 0 || wanted > left_)
            throw TBadAnswer();
        const quint64 more = std::min(left_, std::max(wanted, kWindow));
        // The new buffer starts with the unread tail, so the n bytes Take returns are contiguous.
        QByteArray next(qsizetype(kept + more), Qt::Uninitialized);
        std::memcpy(next.data(), window_.constData() + at_, size_t(kept));
        if (!ReadAt(fd_, next.data() + kept, size_t(more), off_t(offset_)))
            throw TBadAnswer();   // shorter than it was: cut while it was read
        offset_ += more;
        left_ -= more;
        window_ = std::move(next);
        at_ = 0;
    }

    QByteArray window_;
    qsizetype at_ = 0;
    int fd_ = -1;
    quint64 offset_ = 0, left_ = 0;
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

// A cell's text in a workbook counts at most 65,535 UTF-16 units, each at most 3 bytes of UTF-8.
constexpr std::uint32_t kMostTextBytes = 65535 * 3;

// The cells of an answer with status Ok, or TBadAnswer.
TImportedRows ReadCells(TAnswerReader &in)
{
    // Bounding the counts by what an .xls sheet holds also bounds every row and column accepted
    // below, so the int casts at Put stay in range.
    const std::uint32_t rows = in.U32(), cols = in.U32();
    if (rows > kMaxXlsRows || cols > kMaxXlsCols)
        throw TBadAnswer();
    TImportedRows result;
    // records counts the cell records read; the end mark must carry the same count.
    for (std::uint32_t records = 0;; ++records) {
        // The kind comes from a raw byte: any value other than the five known ones reaches default
        // and throws.
        const auto kind = TKind(in.U8());
        if (kind == TKind::End) {
            // The count must match, and nothing may follow it.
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
            // The helper sends an i32 as u32 bits; the qint32 cast restores the sign, e.g.
            // 0xFFFFFFFF becomes -1.
            text = FormatGeneral(double(qint32(in.U32())));
            break;
        case TKind::Double: {
            // The bits are copied back into a double exactly as the helper copied them out.
            const std::uint64_t bits = in.U64();
            double v = 0;
            std::memcpy(&v, &bits, sizeof v);
            text = FormatGeneral(v);
            break;
        }
        case TKind::Text:
        case TKind::Date: {
            const std::uint32_t size = in.U32();
            // An empty text, or one longer than any cell can hold, marks the answer as out of form
            // before any bytes are taken.
            if (size == 0 || size > kMostTextBytes)
                throw TBadAnswer();
            const char *bytes = in.Take(qsizetype(size));
            text = QString::fromUtf8(bytes, qsizetype(size));
            // A date keeps only its first 10 UTF-16 units.
            if (kind == TKind::Date)
                text.truncate(10);
            break;
        }
        default:
            throw TBadAnswer();
        }
        // Put takes the column first, then the row.
        result.Put(int(col), int(row), text);
    }
}

} // namespace

QString XlsHelperProgram()
{
    return fw::HelperProgram(QStringLiteral("fenwick-xls"));
}

namespace {

// out is assigned only after a complete parse; every failure, including a malformed answer (which
// is also logged), ends in SetError with a message for fileName.
bool ParseAnswer(TAnswerReader &in, const QString &fileName, TImportedRows &out, QString *error)
{
    try {
        if (std::memcmp(in.Take(qsizetype(kMagicSize)), kMagic, kMagicSize) != 0)
            throw TBadAnswer();
        const auto status = TStatus(in.U32());
        if (status != TStatus::Ok) {
            // A refusal must be the whole answer: the magic and the u32 status, nothing more.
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
            // A status number the reader does not know is treated as an out-of-form answer.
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

} // namespace

// For an answer already in memory; because there is no descriptor, a truncated answer throws at
// the first Take past its end.
bool ParseXlsAnswer(const QByteArray &answer, const QString &fileName, TImportedRows &out, QString *error)
{
    TAnswerReader in(answer);
    return ParseAnswer(in, fileName, out, error);
}

// Example: a 5.5 MB file counts as 5 whole MB (integer division), giving the base time plus 5
// times the per-MB time; negative sizes clamp to 0, and sizes past kMaxInputBytes are capped
// there.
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
    // The helper's answer goes to an anonymous memory file; close-on-exec keeps it out of other
    // children, and RunChild receives it through limits.OutFd.
    const TFd answerFd(::memfd_create("fenwick-xls-answer", MFD_CLOEXEC));
    if (answerFd.Get() < 0)
        return cannotStart(SystemErrorText(errno));
    TChildLimits limits;
    limits.TimeoutMs = timeoutMs;
    limits.OutFd = answerFd.Get();
    // This is the same bound the helper checks against before it writes.
    limits.MaxOutBytes = kMaxAnswerBytes;
    // The helper's main requires exactly one argument, the file's path.
    const TChildRun run = RunChild(helper, {QFileInfo(path).absoluteFilePath()}, limits);
    switch (run.End) {
    case TChildRun::NotStarted:
        return cannotStart(run.Failure);
    case TChildRun::TimedOut: {
        // Example: 12,700 ms waited gives 12 seconds; 400 ms gives 0, which is raised to 1.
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
        // A fault signal is taken to mean the file broke the library inside the helper.
        return SetError(error, DamagedMessage(name));
    case TChildRun::Lost:
        WriteToLog(QStringLiteral("无法得知读取 .xls 文件“%1”的辅助程序如何结束：%2").arg(path, run.Failure));
        return SetError(error, QStringLiteral("读取文件“%1”时无法得知辅助程序是否读完：文件不一定损坏，可以再试一次。").arg(name));
    case TChildRun::Exited:
        break;
    }
    // st is filled only when the exit code is 0 and fstat succeeds, which is the only case that
    // reaches its use below.
    struct stat st;
    QString failure;
    if (run.Code != 0)
        failure = QStringLiteral("退出码 %1").arg(run.Code);
    else if (::fstat(answerFd.Get(), &st) != 0)
        failure = SystemErrorText(errno);
    if (!failure.isEmpty()) {
        WriteToLog(QStringLiteral("读取 .xls 文件“%1”的辅助程序%2").arg(path, failure));
        return SetError(error, DamagedMessage(name));
    }
    TImportedRows rows;
    // The size is capped at the answer bound, so a memfd that grew past it is read only up to the
    // bound.
    TAnswerReader in(answerFd.Get(), std::min<quint64>(quint64(st.st_size), kMaxAnswerBytes));
    if (!ParseAnswer(in, name, rows, error))
        return false;
    // The caller's rows change only when the whole answer parsed.
    out = std::move(rows);
    return true;
}

// The time limit follows the file's size at the moment of the call.
bool ReadXlsFirstSheet(const QString &path, TImportedRows &out, QString *error)
{
    return ReadXlsWith(XlsHelperProgram(), path, out, error, XlsHelperTimeoutMs(QFileInfo(path).size()));
}

} // namespace fw
