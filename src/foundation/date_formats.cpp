/*
 * Keeps one process-wide set of date and time formats, fixed to ISO-style texts from the first
 * use, and formats dates and times through it.
 */
#include "foundation/date_formats.h"

namespace fw {

namespace {

TFormatSettings FixedFormats()
{
    return {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("hh:mm:ss"),
            QStringLiteral("hh:mm:ss"),   QLatin1Char('-'),             QLatin1Char(':')};
}

TFormatSettings &Settings()
{
    // Built on the first call, so the fixed formats hold even before SetFixedDateFormats.
    static TFormatSettings settings = FixedFormats();
    return settings;
}

} // namespace

const TFormatSettings &FormatSettings() { return Settings(); }

void SetFixedDateFormats() { Settings() = FixedFormats(); }

QString DateToText(const QDate &date) { return date.toString(Settings().ShortDateFormat); }

QString TimeToText(const QTime &time) { return time.toString(Settings().LongTimeFormat); }

QString DateTimeToText(const QDateTime &moment)
{
    // A date and a time joined by one space.
    return DateToText(moment.date()) + QLatin1Char(' ') + TimeToText(moment.time());
}

} // namespace fw
