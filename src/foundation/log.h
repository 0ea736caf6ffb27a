#pragma once
// The process-wide daily log: one UTF-8 file a day under <AppFolder>/Log/, named yyyymmdd.txt,
// each line "yyyy-MM-dd hh:mm:ss  message" with CR LF, flushed at once. Safe from any thread;
// never raises.

#include <QDateTime>
#include <QString>
#include <functional>

namespace fw {

class TLogFile {
public:
    using Clock = std::function<QDateTime()>;
    explicit TLogFile(const QString &logFolder, Clock clock = {});
    ~TLogFile();
    TLogFile(const TLogFile &) = delete;
    TLogFile &operator=(const TLogFile &) = delete;

    void WriteLog(const QString &message);
    void PurgeOldLogs();
    int KeepDays() const;
    QString LogFolder() const;
    // The path of the day file for a date.
    QString DayFileName(const QDate &date) const;

private:
    struct Impl;
    Impl *d;
};

// message with its control characters written out ("\n", "\x1b"), so that it stays one line.
QString EscapedForLog(const QString &message);

// A line of the log as written at now, without its line end.
QString LogLine(const QDateTime &now, const QString &message);

// The one instance; null until the start-up creates it. WriteToLog is safe when it is null.
extern TLogFile *LogFile;
void WriteToLog(const QString &message);

} // namespace fw
