/*
 * Unit tests for the shell settings layer: TIniFile parsing, editing and saving, and the readers
 * and writers that turn the [Global] section into service settings, the database key and the
 * report author. Most tests build an in-memory TIniFile through IniOf and compare fields or the
 * whole re-serialised Text(), so key order and line ends are checked too. Only
 * SavesUtf8AndReadsItBack touches the disk, inside a QTemporaryDir.
 */
#include "shell/ini_file.h"
#include "shell/settings.h"
#include "foundation/text_cipher.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fw;

namespace {

// Parses literal text into a TIniFile with no backing file.
TIniFile IniOf(const QString &text)
{
    TIniFile ini;
    ini.Parse(text);
    return ini;
}

} // namespace

TEST(ServiceSettings, OutOfRangeAndUnknownValuesReadAsDefaults)
{
    // Bad values fall back to the defaults 80 and 60: SessionTimeout 0 and 2880 and Port 65535 are
    // kept, but Port 0 or 70000 and timeout -1 or 3000 are not. ActiveServer is true only for 1.
    // Names match without case and values are trimmed, and with a duplicate key the first wins, so
    // Port=65535 then Port=1 gives 65535.
    struct Case {
        const char *text;
        int port, timeout;
        const char *templ;
        bool active;
    } cases[] = {
        {"[Global]\nPort=70000\nSessionTimeout=0\nTemplate=Foo\n", 80, 0, "Foo", false},
        {"[Global]\nPort=0\nSessionTimeout=-1\n", 80, 60, "Default", false},
        {"[Global]\nPort=abc\nSessionTimeout=3000\nActiveServer=2\n", 80, 60, "Default", false},
        {"[global]\nport = 8080 \nsessiontimeout=2880\nACTIVESERVER=1\n", 8080, 2880, "Default", true},
        {"[Other]\nPort=8080\n", 80, 60, "Default", false},
        {"", 80, 60, "Default", false},
        {"[Global]\nPort=65535\nPort=1\n", 65535, 60, "Default", false},
    };
    for (const Case &c : cases) {
        // Labels any failure with the INI text of the row being checked.
        SCOPED_TRACE(c.text);
        const TServiceSettings s = ReadServiceSettings(IniOf(QString::fromUtf8(c.text)));
        EXPECT_EQ(s.Port, c.port);
        EXPECT_EQ(s.SessionTimeout, c.timeout);
        EXPECT_EQ(s.Template, QString::fromUtf8(c.templ));
        EXPECT_EQ(s.ActiveServer, c.active);
    }
}

TEST(ServiceSettings, BoxesAreStoredOnlyWhenTheyHoldANumber)
{
    TIniFile ini = IniOf(QStringLiteral("[Global]\nPort=8080\nSessionTimeout=30\nTemplate=Default\n"));
    // The boxes are port, timeout and template in that order; empty boxes and the non-numeric
    // timeout x leave the stored values unchanged.
    StoreServiceBoxes(ini, {QString(), QStringLiteral("x"), QString()});
    EXPECT_EQ(ini.Value(ConfigSection, QStringLiteral("Port")).value(), QStringLiteral("8080"));
    EXPECT_EQ(ini.Value(ConfigSection, QStringLiteral("SessionTimeout")).value(), QStringLiteral("30"));
    EXPECT_EQ(ini.Value(ConfigSection, QStringLiteral("Template")).value(), QStringLiteral("Default"));

    StoreServiceBoxes(ini, {QStringLiteral("9090"), QStringLiteral("0"), QStringLiteral("Blue")});
    StoreActiveServer(ini, true);
    // Existing keys are rewritten in place, and ActiveServer, absent before, is appended at the
    // end of the section.
    EXPECT_EQ(ini.Text(), QStringLiteral("[Global]\nPort=9090\nSessionTimeout=0\nTemplate=Blue\nActiveServer=1\n"));
}

TEST(IniFile, KeepsUnknownLinesAndMatchesNamesWithoutCase)
{
    TIniFile ini = IniOf(QStringLiteral("; note\r\n[Plugin]\r\nName=张三\r\n\r\n[GLOBAL]\r\nport=81\r\nExtra=1\r\n\r\n[Tail]\r\nA=b\r\n"));
    // Global matches the [GLOBAL] section and its lower-case port key, whose spelling is kept. A
    // new key goes after the section's last entry and before its blank line, and a new section is
    // appended at the end. Text() writes LF line ends for CRLF input.
    ini.WriteInteger(QStringLiteral("Global"), QStringLiteral("Port"), 82);
    ini.WriteInteger(QStringLiteral("Global"), QStringLiteral("ActiveServer"), 0);
    ini.WriteString(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v=w"));
    EXPECT_EQ(ini.Text(), QStringLiteral("; note\n[Plugin]\nName=张三\n\n[GLOBAL]\nport=82\nExtra=1\nActiveServer=0\n\n"
                                         "[Tail]\nA=b\n\n[New]\nK=v=w\n"));
    // Only the first = separates key from value.
    EXPECT_EQ(ini.ReadString(QStringLiteral("new"), QStringLiteral("k"), QString()), QStringLiteral("v=w"));
}

TEST(IniFile, SavesUtf8AndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    TIniFile ini(path);
    // Load gives false while the file does not exist yet.
    EXPECT_FALSE(ini.Load());
    ini.WriteString(ConfigSection, QStringLiteral("Template"), QStringLiteral("默认"));
    ASSERT_TRUE(ini.Save());
    TIniFile again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.ReadString(ConfigSection, QStringLiteral("Template"), QString()), QStringLiteral("默认"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // UTF-8 with LF line ends and no byte order mark.
    EXPECT_EQ(f.readAll(), QByteArray("[Global]\nTemplate=\xE9\xBB\x98\xE8\xAE\xA4\n"));

    // Save does not create missing folders.
    TIniFile blocked(dir.filePath(QStringLiteral("missing/Config.ini")));
    blocked.WriteInteger(ConfigSection, QStringLiteral("Port"), 1);
    EXPECT_FALSE(blocked.Save());
}

TEST(DatabaseKey, BuiltInKeyDecipheredAndBadSettingFallsBack)
{
    // The built-in cipher gives 16 characters with no NUL, and an INI without DatabaseKey yields
    // that cipher.
    const QString builtIn = DecipherDatabaseKey(BuiltInDatabaseKeyCipher());
    EXPECT_EQ(builtIn.size(), 16);
    EXPECT_FALSE(builtIn.contains(QChar(0)));
    EXPECT_EQ(ReadDatabaseKeyCipher(IniOf(QString())), BuiltInDatabaseKeyCipher());
    // A setting that does not decipher (bad hex, bad length, empty plain text) gives the built-in key.
    for (const char *bad : {"XYZ", "100000000000000012", "0000000000000000"})
        EXPECT_EQ(DecipherDatabaseKey(QString::fromLatin1(bad)), builtIn) << bad;
    // A stored key deciphers with its surrounding whitespace trimmed.
    const QString own = EncryptText(QStringLiteral("  another key\t"), QStringLiteral("Brantwell"), 0);
    EXPECT_EQ(DecipherDatabaseKey(ReadDatabaseKeyCipher(IniOf(QStringLiteral("[Global]\nDatabaseKey=") + own))),
              QStringLiteral("another key"));
}

TEST(ReportAuthor, TrimmedAndEmptyWhenNotSet)
{
    // A blank value or a ReportAuthor outside [Global] gives an empty string.
    EXPECT_EQ(ReadReportAuthor(IniOf(QStringLiteral("[Global]\nReportAuthor=  王老师 \n"))), QStringLiteral("王老师"));
    EXPECT_EQ(ReadReportAuthor(IniOf(QStringLiteral("[Global]\nReportAuthor=   \n"))), QString());
    EXPECT_EQ(ReadReportAuthor(IniOf(QStringLiteral("[Other]\nReportAuthor=x\n"))), QString());
}
