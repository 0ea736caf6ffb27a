#pragma once
// "Config.ini" in the data folder, section "Global": the web-service settings and the database key.

#include "shell/ini_file.h"

#include <QString>

namespace fw {

inline constexpr int DefaultPort = 80;
inline constexpr int DefaultSessionTimeout = 60;   // minutes
inline constexpr int MaxSessionTimeout = 2880;
inline const QString DefaultTemplate = QStringLiteral("Default");
inline const QString ConfigSection = QStringLiteral("Global");

// The values read at start-up, defaults and ranges applied.
struct TServiceSettings {
    int Port = DefaultPort;                    // 1..65535, else 80
    int SessionTimeout = DefaultSessionTimeout; // 0..2880, else 60
    QString Template = DefaultTemplate;
    bool ActiveServer = false;                 // "ActiveServer" is 1
};

TServiceSettings ReadServiceSettings(const TIniFile &ini);

// What the service boxes hold when the settings are written: a box's value is stored only when its
// text is a non-empty number ("Template": a non-empty text); otherwise the file keeps its value.
struct TServiceBoxTexts {
    QString Port;
    QString SessionTimeout;
    QString Template;
};
// A box's text as a whole number; false when it is empty or not a number.
bool BoxInteger(const QString &text, int &value);
void StoreServiceBoxes(TIniFile &ini, const TServiceBoxTexts &boxes);
void StoreActiveServer(TIniFile &ini, bool listening);

// The enciphered database key: "DatabaseKey" in "Global", the built-in text when missing.
QString ReadDatabaseKeyCipher(const TIniFile &ini);
// The built-in enciphered key.
QString BuiltInDatabaseKeyCipher();
// Deciphers an enciphered key and trims blanks, control characters and the cipher's zero fill.
QString DecipherDatabaseKey(const QString &cipherText);

// The password the default users of a new test database get: "DefaultUserPassword" in "Global".
QString ReadDefaultUserPassword(const TIniFile &ini);

// The key text of the plug-in settings files where the machine has no identity: "PluginKey" in
// "Global". Never logged or shown.
inline const QString DefaultPluginKey = QStringLiteral("Tk7mwQzp(C)Hrvbnxyd2");
QString ReadPluginKey(const TIniFile &ini);
// The writer named in reports: "ReportAuthor" in "Global", trimmed; empty when not set.
QString ReadReportAuthor(const TIniFile &ini);

} // namespace fw
