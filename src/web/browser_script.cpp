/*
 * Produces the browser script from the built-in resource and writes it to, or empties, the file
 * the web templates include. BrowserScriptText strips every trailing CR and LF and WriteScriptFile
 * adds one CR LF, so the written file ends in a single line break.
 */
#include "web/browser_script.h"
#include "foundation/private_files.h"

#include "foundation/text_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace fw {

QByteArray BrowserScriptText()
{
    QFile f(QStringLiteral(":/web/inc.js"));
    // A missing resource gives empty bytes, and WriteScriptFile then writes only CR LF.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return ToGB18030(text);
}

QString ScriptFileName(const QString &appFolder)
{
    return QDir(appFolder).filePath(QStringLiteral("Web/Template/Default/inc"));
}

namespace {

[[noreturn]] void Fail(const QString &what, const QString &file, const QString &why)
{
    throw std::runtime_error((what + u' ' + file + QStringLiteral(": ") + why).toStdString());
}

} // namespace

void WriteScriptFile(const QString &appFolder)
{
    const QString name = ScriptFileName(appFolder);
    if (!MakeFolders(QFileInfo(name).path()))
        Fail(QStringLiteral("Cannot create the folder of"), name, QString());
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file in place.
    QSaveFile f(name);
    if (!OpenForWriting(f))
        Fail(QStringLiteral("Cannot write"), name, f.errorString());
    const QByteArray text = BrowserScriptText() + "\r\n";
    if (f.write(text) != text.size() || !f.commit())
        Fail(QStringLiteral("Cannot write"), name, f.errorString());
}

void ClearScriptFile(const QString &appFolder)
{
    const QString name = ScriptFileName(appFolder);
    // Here a failed folder creation is not checked; opening the file then reports the failure.
    MakeFolders(QFileInfo(name).path());
    QFile f(name);
    if (!OpenForWriting(f, QIODevice::WriteOnly | QIODevice::Truncate))
        Fail(QStringLiteral("Cannot empty"), name, f.errorString());
}

} // namespace fw
