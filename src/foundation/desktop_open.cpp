/*
 * Hands a URL to xdg-open through a QProcess owned by the caller's context and reports failures in
 * Chinese text built from a description of the URL. A run is counted in Pending when started and
 * uncounted exactly once: by answer when it fails to start or finishes, or by the destroyed
 * handler when the process goes before either. The three handlers share one flag so only the first
 * of them acts.
 */
#include "foundation/desktop_open.h"

#include "foundation/error_text.h"
#include "foundation/log.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <memory>

namespace fw {

namespace {

// Runs started and not yet answered; PendingDesktopOpens reads it.
int Pending = 0;

struct TWhat {
    QString Kind;      // "文件", "文件夹", "网址"
    QString Name;      // the path or the address as the user knows it
    QString Opens;     // what opens it: "能打开 .docx 文件的程序"
    QString Install;   // the program to install
    QString OrElse;    // what the user can do meanwhile; may be empty
};

// Anything not a local file is an email address when its scheme is mailto and a web address
// otherwise; a local path is a folder or a file, and a file's lower-cased suffix picks what to
// install: "Report.DOCX" names a word processor.
TWhat Describe(const QUrl &url)
{
    if (!url.isLocalFile()) {
        const QString address = url.toString();
        if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("邮件地址"), address, QStringLiteral("写电子邮件的程序"),
                    QStringLiteral("电子邮件程序（如 Thunderbird）"), {}};
        return {QStringLiteral("网址"), address, QStringLiteral("网页浏览器"), QStringLiteral("网页浏览器（如 Firefox 或 Chromium）"),
                QStringLiteral("也可以在浏览器的地址栏中输入这个网址。")};
    }
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(url.toLocalFile()));
    if (QFileInfo(url.toLocalFile()).isDir())
        return {QStringLiteral("文件夹"), path, QStringLiteral("显示文件夹的程序"),
                QStringLiteral("文件管理器（如 Nautilus、Thunar 或 PCManFM）"), QStringLiteral("也可以自己到这个文件夹中查看其中的文件。")};
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A file with no suffix is described without one.
    const QString opens = suffix.isEmpty() ? QStringLiteral("能打开这个文件的程序")
                                           : QStringLiteral("能打开 .%1 文件的程序").arg(suffix);
    QString install = QStringLiteral("能打开这种文件的程序");
    if (QStringList{"docx", "doc", "odt", "rtf"}.contains(suffix))
        install = QStringLiteral("文字处理程序（如 LibreOffice Writer）");
    else if (QStringList{"xlsx", "xls", "csv", "ods"}.contains(suffix))
        install = QStringLiteral("电子表格程序（如 LibreOffice Calc）");
    else if (suffix == QLatin1String("pdf"))
        install = QStringLiteral("PDF 阅读器（如 Evince 或 Okular）");
    else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        install = QStringLiteral("网页浏览器（如 Firefox 或 Chromium）");
    return {QStringLiteral("文件"), path, opens, install, {}};
}

} // namespace

// Starts every message with the kind and name; a missing file returns at once with the system's
// wording, while the other cases add OrElse when it is not empty.
QString OpenFailedText(const QUrl &url, TOpenFailure failure)
{
    const TWhat what = Describe(url);
    const QString head = QStringLiteral("无法打开%1“%2”：").arg(what.Kind, what.Name);
    QString text;
    switch (failure) {
    case TOpenFailure::NoOpener:
        text = head + QStringLiteral("系统中没有 xdg-open（软件包 xdg-utils），无法把它交给桌面打开。\n请安装 xdg-utils 和%1后再试。")
                          .arg(what.Install);
        break;
    case TOpenFailure::NotFound:
        return head + SystemErrorText(ENOENT) + QStringLiteral("。");
    case TOpenFailure::NoProgram:
        text = head + QStringLiteral("系统中没有%1。\n请安装%2后再试。").arg(what.Opens, what.Install);
        break;
    }
    if (!what.OrElse.isEmpty())
        text += what.OrElse;
    return text;
}

bool OpenOnDesktop(const QUrl &url, QObject *context, TTellOpenFailure tell)
{
    // Used only when xdg-open is not on PATH: the failure is told at once and the call returns
    // false.
    const auto fail = [&](TOpenFailure failure) {
        WriteToLog(QStringLiteral("Cannot open %1 on the desktop").arg(url.toString()));
        if (tell)
            tell(OpenFailedText(url, failure));
        return false;
    };
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return fail(TOpenFailure::NoOpener);
    // Parented to context, so the process is destroyed with it and its run is then uncounted
    // without a message.
    auto *process = new QProcess(context);
    // All three standard streams go to the null device, so nothing of xdg-open's output reaches
    // the program.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    ++Pending;
    // One answer a run, told before the run counts as ended: whichever comes first of a failed
    // start and the end; a run whose context went first is never told.
    auto answered = std::make_shared<bool>(false);
    const auto answer = [answered, url, tell](bool failed, TOpenFailure failure) {
        if (*answered)
            return;
        *answered = true;
        if (failed && tell)
            tell(OpenFailedText(url, failure));
        --Pending;
    };
    // Connected without a receiver, so it runs whenever the process object is deleted; after a
    // normal finish the flag is already set and Pending is not lowered twice.
    QObject::connect(process, &QObject::destroyed, [answered] {
        if (!*answered) {
            *answered = true;
            --Pending;
        }
    });
    // A crash or a nonzero exit is a failure; only exit code 2 means the file is missing, and
    // anything else, a crash included, is reported as no program to open it.
    QObject::connect(process, &QProcess::finished, process, [=](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        const bool failed = status != QProcess::NormalExit || code != 0;
        if (failed)
            WriteToLog(QStringLiteral("xdg-open %1 ended with %2").arg(url.toString()).arg(status == QProcess::NormalExit ? code : -1));
        answer(failed, status == QProcess::NormalExit && code == 2 ? TOpenFailure::NotFound : TOpenFailure::NoProgram);
    });
    // Only a failed start is answered here; the other errors are left to the finished handler.
    QObject::connect(process, &QProcess::errorOccurred, process, [=](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        WriteToLog(QStringLiteral("xdg-open cannot start: %1").arg(process->errorString()));
        answer(true, TOpenFailure::NoOpener);
    });
    // A local file is passed as its cleaned path, anything else as the fully encoded URL; true
    // only means the start was asked for, since its outcome arrives through the handlers.
    process->start(opener, {url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : url.toString(QUrl::FullyEncoded)});
    return true;
}

int PendingDesktopOpens() { return Pending; }

} // namespace fw
