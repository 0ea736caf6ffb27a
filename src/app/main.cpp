#include "foundation/log.h"
#include "foundation/prompt.h"
#include "foundation/ui/dialog_texts.h"
#include "foundation/ui/font_substitutes.h"
#include "shell/app_folder.h"
#include "shell/data_module.h"
#include "shell/instance_guard.h"
#include "shell/ui/main_window.h"
#include "shell/ui/msg_dialog.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QImageReader>
#include <QMessageBox>
#include <QStyleFactory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>

#ifdef FW_HAVE_WEB
#include "app/web_adapter.h"
#endif
#ifdef FW_HAVE_VIEWS
#include "app/program_views.h"
#endif

namespace {

// A failure that escapes an event handler: logged, shown, and the program ends with code 2.
class TApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            Fail(QString::fromUtf8(e.what()));
        } catch (...) {
            Fail(QStringLiteral("unknown error"));
        }
        return false;
    }

    static void Fail(const QString &message)
    {
        fw::WriteToLog(QStringLiteral("Unhandled error: ") + message);
        QMessageBox box(QMessageBox::Critical, fw::ApplicationTitle, message, QMessageBox::Ok);
        fw::SetChineseButtons(box);
        box.exec();
        QCoreApplication::exit(2);
    }
};

// What the first widgets ask of the system and the whole process shares (the font list, the
// image format plug-ins), loaded on another thread while the window is built.
std::future<void> LoadSharedGuiResources()
{
    return std::async(std::launch::async, [] {
        QFontDatabase::families();
        // A reader that must guess the format asks every plug-in, which loads them all.
        QBuffer png;
        png.setData(QByteArray("\x89PNG\r\n\x1a\n", 8));
        QImageReader(&png).canRead();
    });
}

int Run(TApplication &app, fw::TdmMain &dm, const QString &appFolder)
{
    const std::future<void> shared = LoadSharedGuiResources();
    // The shipped files are copied while the window is built; the web service is the first to
    // read them.
    const QString share = fw::ResolveShareFolder(QCoreApplication::applicationDirPath());
    const std::shared_future<void> copied =
        std::async(std::launch::async, [share, appFolder] { fw::CopyShippedFiles(share, appFolder); }).share();
    fw::TfrmMain window(dm);
    fw::TShellEnvironment env;
    env.AppFolder = appFolder;
#ifdef FW_HAVE_WEB
    env.WebFactory = [copied](const fw::TWebServiceContext &context) {
        copied.wait();
        return fw::CreateWebService(context);
    };
#endif
    // The views are made while the databases still open; none uses one when it is made.
    bool created = window.BeginCreate(env);
    if (created) {
#ifdef FW_HAVE_VIEWS
        fw::InitStatistics();
        window.CreateViews(fw::ProgramViews(window));
#else
        window.CreateViews();
#endif
        created = window.EndCreate();
    }
    copied.wait();
    if (!created)
        return dm.ExitCode();
    window.show();
    // Shipped files that are nowhere to be found: said once; the rest works as it can.
    const QString missing = fw::MissingShippedFilesMessage(
        fw::ShareFolderCandidates(QCoreApplication::applicationDirPath()),
        fw::MissingShippedFiles(share, appFolder));
    if (!missing.isEmpty()) {
        fw::WriteToLog(missing);
        std::fprintf(stderr, "fenwick: %s\n", missing.toLocal8Bit().constData());
        window.Prompt().Warning(missing);
    }
    const int code = app.exec();
    if (!dm.Halted())
        dm.Shutdown(true);
    return code;
}

// The data folder cannot be used: the reason goes to standard error and into the program's error
// box, and the program ends with 1.
int DataFolderUnusable(int &argc, char **argv, const QString &appFolder, const QString &reason)
{
    const QString message = fw::DataFolderErrorText(appFolder, reason);
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    TApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    fw::InstallFontSubstitutes();
    fw::InstallQtTranslation();
    fw::TMsgDialog(nullptr).Error(message);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Fenwick"));
    // One instance at a time: a second one ends here having written nothing.
    const QString appFolder = fw::ResolveAppFolder();
    QString reason;
    if (!fw::MakeAppFolders(appFolder, &reason))
        return DataFolderUnusable(argc, argv, appFolder, reason);
    fw::TInstanceGuard guard;
    if (!guard.Acquire(appFolder)) {
        if (guard.AnotherInstance())
            return 0;
        return DataFolderUnusable(argc, argv, appFolder, guard.ErrorText());
    }

    // The databases open while the application object and the window are made.
    fw::TdmMain dm;
    dm.Prepare(appFolder);
    TApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    fw::InstallFontSubstitutes();
    fw::InstallQtTranslation();
    try {
        return Run(app, dm, appFolder);
    } catch (const std::exception &e) {
        dm.Shutdown(false);
        TApplication::Fail(QString::fromUtf8(e.what()));
    } catch (...) {
        dm.Shutdown(false);
        TApplication::Fail(QStringLiteral("unknown error"));
    }
    return 2;
}
