/*
 * Reads and writes the web-service settings in the "Global" section of an ini file, and supplies
 * and deciphers the database key. ReadServiceSettings runs at start and maps any out-of-range
 * number to its default. StoreServiceBoxes writes the raw texts of the tool-bar boxes, and
 * StoreActiveServer writes whether the service was listening. The optional string settings fall
 * back to built-in values when the file leaves them empty. DecipherDatabaseKey falls back to the
 * built-in cipher text when the stored one cannot be deciphered or yields only blanks.
 */
#include "shell/settings.h"

#include "foundation/log.h"
#include "foundation/text_cipher.h"
#include "storage/test_data_db.h"

namespace fw {

namespace {

const QString kPort = QStringLiteral("Port");
const QString kSessionTimeout = QStringLiteral("SessionTimeout");
const QString kTemplate = QStringLiteral("Template");
const QString kActiveServer = QStringLiteral("ActiveServer");
const QString kDatabaseKey = QStringLiteral("DatabaseKey");

// The range is inclusive at both ends. For example, a port of 70000 checked against 1..65535 gives
// the fallback 80, while 65535 itself is kept.
int InRangeOr(int value, int low, int high, int fallback)
{
    return value >= low && value <= high ? value : fallback;
}

} // namespace

bool BoxInteger(const QString &text, int &value)
{
    bool ok = false;
    // The text is trimmed first, so " 8080 " gives 8080 and true. An empty text or "8a" gives
    // false and leaves value at 0.
    value = text.trimmed().toInt(&ok, 10);
    return ok;
}

TServiceSettings ReadServiceSettings(const TIniFile &ini)
{
    TServiceSettings s;
    s.Port = InRangeOr(ini.ReadInteger(ConfigSection, kPort, DefaultPort), 1, 65535, DefaultPort);
    s.SessionTimeout = InRangeOr(ini.ReadInteger(ConfigSection, kSessionTimeout, DefaultSessionTimeout), 0,
                                 MaxSessionTimeout, DefaultSessionTimeout);
    s.Template = ini.ReadString(ConfigSection, kTemplate, DefaultTemplate);
    // Only a stored 1 turns the flag on; 2 or -1 read as off.
    s.ActiveServer = ini.ReadInteger(ConfigSection, kActiveServer, 0) == 1;
    return s;
}

void StoreServiceBoxes(TIniFile &ini, const TServiceBoxTexts &boxes)
{
    // The same n serves both boxes, and each write happens only after a successful parse. No range
    // is applied here, so an out-of-range number is written as typed and becomes the default again
    // on the next ReadServiceSettings.
    int n = 0;
    if (BoxInteger(boxes.Port, n))
        ini.WriteInteger(ConfigSection, kPort, n);
    if (BoxInteger(boxes.SessionTimeout, n))
        ini.WriteInteger(ConfigSection, kSessionTimeout, n);
    if (!boxes.Template.isEmpty())
        ini.WriteString(ConfigSection, kTemplate, boxes.Template);
}

void StoreActiveServer(TIniFile &ini, bool listening)
{
    ini.WriteInteger(ConfigSection, kActiveServer, listening ? 1 : 0);
}

QString ReadDefaultUserPassword(const TIniFile &ini)
{
    const QString v = ini.ReadString(ConfigSection, QStringLiteral("DefaultUserPassword"), QString());
    // An empty or missing entry gives the test-data default password.
    return v.isEmpty() ? TDBTestData::kDefaultUserPassword : v;
}

QString ReadPluginKey(const TIniFile &ini)
{
    const QString v = ini.ReadString(ConfigSection, QStringLiteral("PluginKey"), QString());
    return v.isEmpty() ? DefaultPluginKey : v;
}

QString ReadReportAuthor(const TIniFile &ini)
{
    return ini.ReadString(ConfigSection, QStringLiteral("ReportAuthor"), QString()).trimmed();
}

QString BuiltInDatabaseKeyCipher()
{
    return QStringLiteral("1000000000000000D0295DB598053F605F680271131EBAFF");
}

QString ReadDatabaseKeyCipher(const TIniFile &ini)
{
    const QString v = ini.ReadString(ConfigSection, kDatabaseKey, QString());
    return v.isEmpty() ? BuiltInDatabaseKeyCipher() : v;
}

} // namespace fw

namespace fw {

namespace {
const QString kCipherKeyText = QStringLiteral("Brantwell");

// Strips every code unit at or below 0x20 from both ends, which covers spaces, control characters
// and NUL fill, and keeps those in the middle. For example, "ab c\0\0" becomes "ab c".
QString TrimControls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}
} // namespace

QString DecipherDatabaseKey(const QString &cipherText)
{
    // A cipher error and an empty result both fall through to the built-in text, with a log line.
    try {
        const QString key = TrimControls(DecryptText(cipherText, kCipherKeyText, 0));
        if (!key.isEmpty())
            return key;
    } catch (const ECipherError &) {
    }
    WriteToLog(QStringLiteral("DatabaseKey in Config.ini is not a valid key; the built-in key is used"));
    // This second decipher is outside the try, so an ECipherError raised here reaches the caller.
    return TrimControls(DecryptText(BuiltInDatabaseKeyCipher(), kCipherKeyText, 0));
}

} // namespace fw
