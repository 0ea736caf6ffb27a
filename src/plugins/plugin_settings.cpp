/*
 * Reads and writes a plug-in's connection settings as enciphered INI values. Loading deciphers
 * each stored value with the key text; a file that cannot be read or deciphered is deleted and the
 * fields are cleared. AccountParams turns the fields into the texts SetConnection gets. Saving
 * enciphers the values and replaces the whole file in one step, owner-only. The two directions
 * share the section name, the key kind and the kTexts key-to-field table, so both use the same key
 * names.
 */
#include "plugins/plugin_settings.h"
#include "foundation/private_files.h"
#include "foundation/error_text.h"

#include <cerrno>

#include "foundation/log.h"
#include "foundation/text_cipher.h"
#include "foundation/text_codec.h"
#include "shell/ini_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace fw {
namespace {

const QString kSection = QStringLiteral("TfrmSetAccount");
constexpr int kKeyKind = 2;
// Sixteen hex digits decode to the eight header bytes that hold the plain text's length.
constexpr int kHeaderDigits = 16;   // the 8-byte length in front of the cipher

QString Encipher(const QString &plain, const QString &key)
{
    return EncryptText(plain, key, kKeyKind);
}

// The plain text, cut to the length in its header. Raises ECipherError.
QString Decipher(const QString &cipher, const QString &key)
{
    // A cipher shorter than the header, or one whose first digits do not decode to eight bytes, is
    // refused before any decryption.
    const QByteArray header = HexToStr(cipher.left(kHeaderDigits));
    if (header.size() < kHeaderDigits / 2)
        throw ECipherError("Stream read error");
    // The length is little-endian: header[0] is the lowest byte, so header bytes 05 00 00 00 00 00
    // 00 00 give a length of 5.
    quint64 length = 0;
    for (int i = kHeaderDigits / 2 - 1; i >= 0; --i)
        length = (length << 8) | quint8(header[i]);
    const QByteArray bytes = DecryptBytes(cipher, ToGB18030(key), kKeyKind);
    // The decrypted bytes may be longer than the text, and are cut to length; a header length
    // above their count means a damaged or wrong-key cipher.
    if (length > quint64(bytes.size()))
        throw ECipherError("Stream read error");
    return FromGB18030(bytes.left(qsizetype(length)));
}

// Pairs an INI key with a member pointer, so load and save walk the same four plain-text fields in
// one loop.
struct TStored {
    const char *Key;
    QString TAccountFields::*Field;
};
const TStored kTexts[] = {{"txtHostName.Text", &TAccountFields::HostName},
                          {"txtDatabase.Text", &TAccountFields::Database},
                          {"txtUser.Text", &TAccountFields::User},
                          {"txtPassword.Text", &TAccountFields::Password}};

} // namespace

void TAccountFields::Clear()
{
    *this = TAccountFields();
}

QString SettingsFileName(const QString &library)
{
    const QFileInfo info(library);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ini");
}

QString SettingsKeyText(const QString &machineId, const QString &fallback)
{
    return machineId.isEmpty() ? fallback : machineId;
}

bool LoadAccountSettings(const QString &file, const QString &key, TAccountFields &fields)
{
    // A missing file is not a failure: the fields keep the caller's values.
    if (!QFileInfo::exists(file))
        return true;
    try {
        TIniFile ini(file);
        if (!ini.Load())
            throw ECipherError("unreadable");
        // Values are read into a copy, so the caller's fields are only replaced once every stored
        // value has been deciphered.
        TAccountFields read = fields;
        read.LabelTcpip = ini.ReadString(kSection, QStringLiteral("lblTcpip.Caption"), QString());
        read.LabelServerPort = ini.ReadString(kSection, QStringLiteral("lblServerPort.Caption"), QString());
        const QString save = ini.ReadString(kSection, QStringLiteral("chkSave.Checked"), QString());
        // "True" in any letter case and "1" both count as ticked; anything else, including an
        // absent key, counts as not ticked.
        read.Save = save.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || save == QLatin1String("1");
        if (!read.LabelTcpip.isEmpty())
            read.Tcpip = Decipher(read.LabelTcpip, key);
        if (!read.LabelServerPort.isEmpty()) {
            bool ok = false;
            read.ServerPort = Decipher(read.LabelServerPort, key).toInt(&ok);
            // A port that deciphers to non-numeric text fails the whole file like a bad cipher.
            if (!ok)
                throw ECipherError("bad port");
        }
        for (const TStored &t : kTexts) {
            const QString stored = ini.ReadString(kSection, QLatin1String(t.Key), QString());
            if (!stored.isEmpty())
                read.*t.Field = Decipher(stored, key);
        }
        fields = read;
        return true;
    } catch (const std::exception &) {
        // Any std::exception thrown while reading lands here and discards both the fields and the
        // file.
        fields.Clear();
        QFile::remove(file);
        WriteToLog(QStringLiteral("插件配置文件 \"%1\" 无法读取，已删除").arg(file));
        return false;
    }
}

TAccParams AccountParams(const TAccountFields &f)
{
    return {f.HostName.trimmed(), f.Database.trimmed(), f.User.trimmed(), f.Password.trimmed(),
            LinksText(f.Tcpip.trimmed(), f.ServerPort)};
}

bool SaveAccountSettings(const QString &file, const QString &key, TAccountFields fields, QString *errorText)
{
    // Save is captured first because Clear resets it to false, and the file must still record the
    // box's real state.
    const bool save = fields.Save;
    if (!save)
        fields.Clear();
    // A default IP or a port of 0 leaves the label holding the value loaded from the file, so the
    // stored value survives. After Clear, the labels are empty and so are written empty.
    if (fields.Tcpip.trimmed() != kDefaultIp)
        fields.LabelTcpip = Encipher(fields.Tcpip.trimmed(), key);
    if (fields.ServerPort > 0)
        fields.LabelServerPort = Encipher(QString::number(fields.ServerPort), key);
    // Each save builds a fresh INI from the fields, so the file contains only this section's keys.
    TIniFile ini;
    ini.WriteString(kSection, QStringLiteral("lblTcpip.Caption"), fields.LabelTcpip);
    ini.WriteString(kSection, QStringLiteral("lblServerPort.Caption"), fields.LabelServerPort);
    for (const TStored &t : kTexts) {
        const QString plain = fields.*t.Field;
        ini.WriteString(kSection, QLatin1String(t.Key), plain.isEmpty() ? QString() : Encipher(plain, key));
    }
    ini.WriteString(kSection, QStringLiteral("chkSave.Checked"), save ? QStringLiteral("True") : QStringLiteral("False"));

    QSaveFile out(file);
    const QByteArray bytes = ini.Text().toUtf8();
    // QSaveFile writes to a temporary file and commit replaces the target, so a failed step leaves
    // the old file in place.
    const bool ok = OpenForWriting(out) &&
                    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                    out.write(bytes) == bytes.size() && out.commit();
    if (!ok) {
        // errno is read before cancelWriting, which could otherwise change it.
        const QString error = SystemErrorText(errno);
        out.cancelWriting();
        WriteToLog(QStringLiteral("无法写入插件配置文件 \"%1\"：%2").arg(file, error));
        if (errorText)
            *errorText = error;
    }
    return ok;
}

} // namespace fw
