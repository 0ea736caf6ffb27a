/*
 * Writes each message as one timestamped, escaped line into a file per day under a log folder, and
 * deletes day files past the keep period. WriteToLog forwards to the global LogFile, and WriteLog
 * takes the time from the clock under a mutex. It reopens the file when the date moves on, formats
 * the line with LogLine, which uses AppendFields and EscapedForLog, and appends it with CR LF.
 * PurgeOldLogs reads the same clock and the same yyyymmdd.txt names that DayFileName builds. The
 * clock is injected at construction, and local time is used when none is given.
 */
#include "foundation/log.h"
#include "foundation/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <mutex>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace fw {

// WriteToLog checks this pointer, so messages sent while it is null are dropped.
TLogFile *LogFile = nullptr;

namespace {

// A day file dated this many days or more before today is deleted by PurgeOldLogs, and KeepDays
// reports this value.
constexpr int kKeepDays = 31;

// Blank means space, the C0 controls and DEL only, so a message holding only a no-break space is
// still written.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; }

// This is true for an empty message too, so WriteLog skips empty and whitespace-only messages
// before taking the lock.
bool IsBlankMessage(const QString &message)
{
    for (QChar c : message)
        if (!IsBlankOrControl(c))
            return false;
    return true;
}

// Zeros are added only up to width and longer numbers are never cut: 7 at width 2 gives "07", 123
// at width 2 gives "123".
void AppendPadded(QString &out, int value, int width)
{
    QString digits = QString::number(value);
    for (qsizetype i = digits.size(); i < width; ++i)
        out += QLatin1Char('0');
    out += digits;
}

// Three zero-padded fields joined by sep: "2024-01-05", "09:05:03", "20240105".
void AppendFields(QString &out, int a, int aWidth, int b, int c, QLatin1StringView sep)
{
    AppendPadded(out, a, aWidth);
    out += sep;
    AppendPadded(out, b, 2);
    out += sep;
    AppendPadded(out, c, 2);
}

// Opens the day file to append to; a refusal goes to standard error (the log is not there to take it).
bool OpenLogFile(QFile &file)
{
    QString why;
    // On failure the descriptor is negative and why holds the reason, which is printed to standard
    // error.
    const int fd = OpenFileDescriptor(file.fileName(), O_WRONLY | O_CREAT | O_APPEND, &why);
    if (fd < 0) {
        std::fprintf(stderr, "fenwick: %s\n", why.toLocal8Bit().constData());
        return false;
    }
    // AutoCloseHandle hands the descriptor to QFile, so closing the file closes it. If open
    // refuses, QFile does not own it, hence the explicit close.
    if (file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace

QString EscapedForLog(const QString &message)
{
    QString text;
    text.reserve(message.size());
    for (const QChar c : message) {
        if (c == QLatin1Char('\n'))
            text += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            text += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            text += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else if ((c.unicode() >= 0x80 && c.unicode() < 0xa0) || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
}

// A time of 09:05:03 on 5 January 2024 with "hi" gives "2024-01-05 09:05:03  hi". The 24 reserved
// characters cover the 19-character stamp and the two spaces.
QString LogLine(const QDateTime &now, const QString &message)
{
    const QDate day = now.date();
    const QTime t = now.time();
    QString line;
    line.reserve(message.size() + 24);
    AppendFields(line, day.year(), 4, day.month(), day.day(), QLatin1StringView("-"));
    line += QLatin1Char(' ');
    AppendFields(line, t.hour(), 2, t.minute(), t.second(), QLatin1StringView(":"));
    line += QStringLiteral("  ");
    line += EscapedForLog(message);
    return line;
}

// This state is touched only under lock. The file stays open across writes until the clock's date
// differs from openDate.
struct TLogFile::Impl {
    QString folder;          // ends with '/'
    Clock clock;
    std::mutex lock;
    QFile file;
    QDate openDate;
};

TLogFile::TLogFile(const QString &logFolder, Clock clock) : d(new Impl)
{
    // cleanPath removes any trailing slash, so exactly one is appended, and DayFileName
    // concatenates onto it.
    d->folder = QDir::cleanPath(logFolder) + QLatin1Char('/');
    // An empty clock is replaced by local current time.
    d->clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

TLogFile::~TLogFile()
{
    {
        // The close is done under the lock WriteLog holds while writing.
        std::lock_guard<std::mutex> guard(d->lock);
        if (d->file.isOpen())
            d->file.close();
    }
    delete d;
}

int TLogFile::KeepDays() const { return kKeepDays; }

QString TLogFile::LogFolder() const { return d->folder; }

QString TLogFile::DayFileName(const QDate &date) const
{
    QString name = d->folder;
    // An empty separator yields yyyymmdd, for example "<folder>20240105.txt", which is the form
    // PurgeOldLogs matches.
    AppendFields(name, date.year(), 4, date.month(), date.day(), QLatin1StringView());
    name += QStringLiteral(".txt");
    return name;
}

void TLogFile::WriteLog(const QString &message)
{
    try {
        if (IsBlankMessage(message))
            return;
        std::lock_guard<std::mutex> guard(d->lock);
        // The clock is read under the lock, so concurrent writers cannot open files out of date
        // order.
        const QDateTime now = d->clock();
        const QDate today = now.date();
        // At the first write after midnight, yesterday's file is closed and today's is opened
        // below.
        if (d->file.isOpen() && d->openDate != today)
            d->file.close();
        if (!d->file.isOpen()) {
            // On failure the line is dropped, and the next write tries again because the file is
            // still closed.
            if (!MakeFolders(d->folder))
                return;
            d->file.setFileName(DayFileName(today));
            if (!OpenLogFile(d->file))
                return;
            d->openDate = today;
        }
        // Flushing after every line keeps nothing waiting in QFile's buffer.
        d->file.write((LogLine(now, message) + QStringLiteral("\r\n")).toUtf8());
        d->file.flush();
    } catch (...) {
        // The log never fails its caller: the line is dropped.
    }
}

void TLogFile::PurgeOldLogs()
{
    try {
        QDir dir(d->folder);
        if (!dir.exists())
            return;
        static const QRegularExpression dayFile(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})\\.txt$"));
        const QDate today = d->clock().date();
        // A file exactly 31 days old is removed, while one 30 days old is kept.
        const QDate last = today.addDays(-kKeepDays);   // day files of this date and older go
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo &info : entries) {
            const QRegularExpressionMatch m = dayFile.match(info.fileName());
            if (!m.hasMatch())
                continue;
            // Names such as 20241340.txt give an invalid QDate and are left alone.
            const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            if (date.isValid() && date <= last)
                QFile::remove(info.filePath());
        }
    } catch (...) {
    }
}

void WriteToLog(const QString &message)
{
    if (LogFile)
        LogFile->WriteLog(message);
}

} // namespace fw
