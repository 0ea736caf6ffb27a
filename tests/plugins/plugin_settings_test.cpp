/*
 * Tests the account settings store: the settings file path derived from the library path, the key
 * fallback, turning typed fields into connection parameters, and saving and loading the ciphered
 * file. Each test works in the fixture's Folder(). Library and Ini name paths there, and Text
 * reads the saved file back whole. The first test checks that the file is written beside the
 * library without changing the library, with mode 0600, hex ciphers only and a fixed key order.
 * The other two cover a save with Save off and files that cannot be deciphered.
 */
#include "plugin_fixture.h"
#include "plugins/plugin_settings.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace fw;
using namespace fw::test;

namespace {

// The key passed to every save and load; the first test also checks that SettingsKeyText returns
// it unchanged because it is not empty.
const QString kKey = QStringLiteral("machine-0123456789");

class PluginSettingsTest : public PluginTest {
protected:
    // The library ends in "A.SO", and the test expects SettingsFileName to swap that suffix for
    // A.ini in the same folder.
    QString Library() const { return Folder() + QStringLiteral("/A.SO"); }
    QString Ini() const { return Folder() + QStringLiteral("/A.ini"); }
    // Gives an empty string when the file is missing or unreadable, so reading after a deletion
    // yields no content.
    QString Text() const
    {
        QFile f(Ini());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // HostName has surrounding spaces and non-ASCII text, to check both the trimming in
    // AccountParams and that loading returns exactly what was typed; save chooses whether values
    // are stored at all.
    static TAccountFields Typed(bool save)
    {
        TAccountFields f;
        f.Tcpip = QStringLiteral("10.1.2.3");
        f.ServerPort = 2638;
        f.HostName = QStringLiteral(" 服务器 ");
        f.Database = QStringLiteral("/srv/考点.db");
        f.User = QStringLiteral("dba");
        f.Password = QStringLiteral("口令sql");
        f.Save = save;
        return f;
    }
};

TEST_F(PluginSettingsTest, TheFileSitsBesideTheLibraryAndHoldsOnlyCiphers)
{
    Install(Example(), QStringLiteral("A.SO"));
    // A SHA-256 of the library, taken before and after saving, shows that writing the settings
    // leaves the library's bytes untouched; it is empty if the library cannot be opened.
    const auto sha = [this] {
        QFile f(Library());
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    };
    const QByteArray before = sha();
    EXPECT_EQ(SettingsFileName(Library()), Ini());
    // An empty key falls back to the second argument.
    EXPECT_EQ(SettingsKeyText(QString(), QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_EQ(SettingsKeyText(kKey, QStringLiteral("fallback")), kKey);

    const TAccountFields typed = Typed(true);
    const TAccParams params = AccountParams(typed);
    EXPECT_EQ(params.HostName, QStringLiteral("服务器"));
    EXPECT_EQ(params.Links, QStringLiteral("CommLinks=10.1.2.3;LINKS=tcpip(PORT=2638)"));
    ASSERT_TRUE(SaveAccountSettings(Ini(), kKey, typed));
    EXPECT_EQ(sha(), before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Ini()).constData(), &st), 0);
    // Only the owner may read or write the settings file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QString text = Text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[TfrmSetAccount]\n"))) << text.toStdString();
    // No typed value may appear in plain text, the port's digits included.
    for (const QString &plain : {QStringLiteral("10.1.2.3"), QStringLiteral("2638"), QStringLiteral("服务器"),
                                 QStringLiteral("dba"), QStringLiteral("口令sql")})
        EXPECT_FALSE(text.contains(plain)) << plain.toStdString();
    // The order the keys must follow after the section header; found collects the part of each
    // line before '=' to compare against it.
    const QStringList keys{"lblTcpip.Caption", "lblServerPort.Caption", "txtHostName.Text", "txtDatabase.Text",
                           "txtUser.Text", "txtPassword.Text", "chkSave.Checked"};
    QStringList found;
    const QRegularExpression hex(QStringLiteral("^[0-9A-F]+$"));
    // mid(1) skips the section header; chkSave is exempt from the hex check because it holds a
    // boolean word, as the next test's "False" shows.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1)) {
        found << line.section(QLatin1Char('='), 0, 0);
        if (!line.startsWith(QLatin1String("chkSave"))) {
            EXPECT_TRUE(hex.match(line.section(QLatin1Char('='), 1)).hasMatch()) << line.toStdString();
        }
    }
    EXPECT_EQ(found, keys);

    TAccountFields read;
    ASSERT_TRUE(LoadAccountSettings(Ini(), kKey, read));
    EXPECT_EQ(read.Tcpip, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(read.ServerPort, 2638);
    EXPECT_EQ(read.HostName, QStringLiteral(" 服务器 "));   // no zero fill comes back
    EXPECT_EQ(read.Password, QStringLiteral("口令sql"));
    EXPECT_TRUE(read.Save);

    // "0.0.0.0" and port 0 with "保存配置": the stored IP and port stay.
    read.Tcpip = kDefaultIp;
    // The default IP with port 0 counts as no new value, so this save keeps the stored IP and
    // port, as the reload shows.
    read.ServerPort = 0;
    ASSERT_TRUE(SaveAccountSettings(Ini(), kKey, read));
    TAccountFields again;
    ASSERT_TRUE(LoadAccountSettings(Ini(), kKey, again));
    EXPECT_EQ(again.Tcpip, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(again.ServerPort, 2638);
}

TEST_F(PluginSettingsTest, WithoutSaveTheFileHoldsEmptyTexts)
{
    ASSERT_TRUE(SaveAccountSettings(Ini(), kKey, Typed(true)));
    // Saving with Save off overwrites the values stored by the first save with empty texts.
    ASSERT_TRUE(SaveAccountSettings(Ini(), kKey, Typed(false)));
    EXPECT_EQ(Text(), QStringLiteral("[TfrmSetAccount]\nlblTcpip.Caption=\nlblServerPort.Caption=\ntxtHostName.Text=\n"
                                     "txtDatabase.Text=\ntxtUser.Text=\ntxtPassword.Text=\nchkSave.Checked=False\n"));
    TAccountFields read;
    read.HostName = QStringLiteral("默认");
    // HostName is set first so the test can see that an empty stored text leaves the caller's
    // value alone.
    ASSERT_TRUE(LoadAccountSettings(Ini(), kKey, read));
    EXPECT_EQ(read.HostName, QStringLiteral("默认"));   // an empty stored value keeps the default
    EXPECT_EQ(read.Tcpip, kDefaultIp);
}

TEST_F(PluginSettingsTest, AnUndecipherableFileIsDeletedAndTheFieldsCleared)
{
    // Two files the loader must reject: a user value that is not hex, and a port value that is hex
    // but still fails to load.
    for (const char *bad : {"[TfrmSetAccount]\ntxtUser.Text=XYZ\n", "[TfrmSetAccount]\nlblServerPort.Caption=0100\n"}) {
        SCOPED_TRACE(bad);
        QFile f(Ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bad);
        f.close();
        // Starting from filled fields shows that a failed load clears them: User becomes empty,
        // Tcpip kDefaultIp and the port 0.
        TAccountFields read = Typed(true);
        EXPECT_FALSE(LoadAccountSettings(Ini(), kKey, read));
        EXPECT_FALSE(QFileInfo::exists(Ini()));
        EXPECT_EQ(read.User, QString());
        EXPECT_EQ(read.Tcpip, kDefaultIp);
        EXPECT_EQ(read.ServerPort, 0);
    }
    TAccountFields none;
    EXPECT_TRUE(LoadAccountSettings(Ini(), kKey, none));   // no file: nothing to do
}

} // namespace
