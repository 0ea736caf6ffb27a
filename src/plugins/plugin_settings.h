#pragma once
// The connection settings of one plug-in: the values of the dialog "连接数据库", stored beside the
// shared object in "<name>.ini" (section "TfrmSetAccount"), every text enciphered.

#include "plugins/plugin_host.h"

#include <QString>

namespace fw {

inline const QString kDefaultIp = QStringLiteral("0.0.0.0");

// The dialog's fields: the two hidden labels hold the enciphered IP and port as stored.
struct TAccountFields {
    QString LabelTcpip;
    QString LabelServerPort;
    QString Tcpip = kDefaultIp;
    int ServerPort = 0;
    QString HostName;
    QString Database;
    QString User;
    QString Password;
    bool Save = false;

    // Labels empty, IP "0.0.0.0", port 0, texts empty.
    void Clear();
};

// The library's name with ".ini" for its extension, beside it.
QString SettingsFileName(const QString &library);
// The key text: the machine's identity, else the fallback.
QString SettingsKeyText(const QString &machineId, const QString &fallback);

// Reads and deciphers the file into fields (an empty stored value leaves the field as it is).
// An unreadable or undecipherable file: the fields are cleared, the file deleted, false.
bool LoadAccountSettings(const QString &file, const QString &key, TAccountFields &fields);
// The texts SetConnection gets: the trimmed boxes and the links text.
TAccParams AccountParams(const TAccountFields &fields);
// What "连接" stores: cleared first unless "保存配置" is ticked; the IP only when it is not
// "0.0.0.0" and the port only when above 0 (else the labels keep the stored values); then written
// atomically with mode 0600. False (with errorText) when the file could not be written.
bool SaveAccountSettings(const QString &file, const QString &key, TAccountFields fields, QString *errorText = nullptr);

} // namespace fw
