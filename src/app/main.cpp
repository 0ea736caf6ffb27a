#include "foundation/log.h"
#include "foundation/ui/dialog_texts.h"
#include "shell/app_folder.h"
#include "shell/data_module.h"
#include "shell/instance_guard.h"
#include "shell/ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStyleFactory>

#include <exception>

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

int Run(TApplication &app, const QString &appFolder)
{
    fw::CopyShippedFiles(fw::ResolveShareFolder(QCoreApplication::applicationDirPath(), QStringLiteral(FW_BUILD_SHARE)),
                         appFolder);
    fw::TdmMain dm;
    fw::TfrmMain window(dm);
    fw::TShellEnvironment env;
    env.AppFolder = appFolder;
#ifdef FW_HAVE_WEB
    env.WebFactory = fw::CreateWebService;
#endif
    if (!window.Create(env))
        return dm.ExitCode();
#ifdef FW_HAVE_VIEWS
    fw::InitStatistics();
    window.CreateViews(fw::ProgramViews(window));
#else
    window.CreateViews();
#endif
    window.show();
    const int code = app.exec();
    if (!dm.Halted())
        dm.Shutdown(true);
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Fenwick"));
    // One instance at a time: a second one ends here having written nothing.
    const QString appFolder = fw::ResolveAppFolder();
    if (!QDir(appFolder).exists() && !QDir().mkpath(appFolder))
        return 1;
    fw::TInstanceGuard guard;
    if (!guard.Acquire(appFolder))
        return guard.AnotherInstance() ? 0 : 1;

    TApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    fw::InstallQtTranslation();
    try {
        return Run(app, appFolder);
    } catch (const std::exception &e) {
        TApplication::Fail(QString::fromUtf8(e.what()));
    } catch (...) {
        TApplication::Fail(QStringLiteral("unknown error"));
    }
    return 2;
}
