#pragma once
// The browser script file "Web/Template/Default/inc" that the pages include: written when the
// service starts, emptied (left with zero bytes) when it stops, so it is served only while it runs.

#include <QByteArray>
#include <QString>

namespace fw {

// The built-in script text as GBK bytes, without the closing CR LF.
QByteArray BrowserScriptText();
QString ScriptFileName(const QString &appFolder);
// Both throw std::runtime_error when the file cannot be written.
void WriteScriptFile(const QString &appFolder);
void ClearScriptFile(const QString &appFolder);

} // namespace fw
