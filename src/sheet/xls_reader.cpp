// The .xls half of the Excel import. libfreexl is not safe on damaged files, so the workbook is read
// by the helper program fenwick-xls in a process of its own; what it answers is checked here.

#include "foundation/log.h"
#include "foundation/number_format.h"
#include "sheet/excel_import.h"
#include "sheet/file_util.h"
#include "sheet/xls_helper/xls_frames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <cstring>

namespace fw {

namespace {

using namespace xls_frames;

// The answer of a helper that went through: more would not fit in memory as texts anyway.
constexpr qsizetype kMaxAnswerBytes = qsizetype(1) << 30;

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

// The cells of an answer with status Ok, or TBadAnswer.
TImportedRows ReadCells(TAnswerReader &in)
{
    const std::uint32_t rows = in.U32(), cols = in.U32();
    if (rows > std::uint32_t(kMaxSheetRows) || cols > std::uint32_t(kMaxSheetCols))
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

bool ReadXlsWith(const QString &helper, const QString &path, TImportedRows &out, QString *error, int timeoutMs)
{
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo(path).size() > kMaxInputBytes)
        return SetError(error, QStringLiteral("文件“%1”太大（超过 256 MB），不予读取。").arg(name));
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(helper, {QFileInfo(path).absoluteFilePath()}, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) {
        WriteToLog(QStringLiteral("读取 .xls 的辅助程序“%1”无法启动：%2").arg(helper, process.errorString()));
        return SetError(error, QStringLiteral("无法读取 .xls 文件：辅助程序 fenwick-xls 无法启动（%1）。").arg(process.errorString()));
    }
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray answer;
    QString failure;
    bool tooLarge = false;
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            failure = QStringLiteral("超过 %1 毫秒没有读完").arg(timeoutMs);
        else if ((tooLarge = answer.size() > kMaxAnswerBytes))
            failure = QStringLiteral("答复超过 %1 字节").arg(kMaxAnswerBytes);
        if (!failure.isEmpty()) {
            process.kill();
            process.waitForFinished(-1);
            break;
        }
        process.waitForFinished(int(std::min<qint64>(deadline.remainingTime(), 50)));
        answer += process.readAllStandardOutput();
    }
    answer += process.readAllStandardOutput();
    if (failure.isEmpty() && process.exitStatus() == QProcess::CrashExit)
        failure = QStringLiteral("异常结束");
    else if (failure.isEmpty() && process.exitCode() != 0)
        failure = QStringLiteral("退出码 %1").arg(process.exitCode());
    if (!failure.isEmpty()) {
        WriteToLog(QStringLiteral("读取 .xls 文件“%1”的辅助程序%2").arg(path, failure));
        return SetError(error, tooLarge ? QStringLiteral("工作簿太大，内存不足，无法导入。") : DamagedMessage(name));
    }
    TImportedRows rows;
    if (!ParseXlsAnswer(answer, name, rows, error))
        return false;
    out = std::move(rows);
    return true;
}

bool ReadXlsFirstSheet(const QString &path, TImportedRows &out, QString *error)
{
    return ReadXlsWith(XlsHelperProgram(), path, out, error, kXlsHelperTimeoutMs);
}

} // namespace fw
