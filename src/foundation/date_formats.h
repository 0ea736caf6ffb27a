#pragma once
// The program's date and time texts: dates "yyyy-MM-dd", times "hh:mm:ss", whatever the
// user's settings.

#include <QDateTime>
#include <QString>

namespace fw {

struct TFormatSettings {
    QString ShortDateFormat;   // Qt notation
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QChar DateSeparator;
    QChar TimeSeparator;
};

// The formats in force (the fixed ones from the start).
const TFormatSettings &FormatSettings();
// Puts the fixed formats in force; the main window calls it once when it is created.
void SetFixedDateFormats();

QString DateToText(const QDate &date);              // "2024-01-05"
QString TimeToText(const QTime &time);              // "09:05:03"
QString DateTimeToText(const QDateTime &moment);    // "2024-01-05 09:05:03"

} // namespace fw
