#include "app/web_adapter.h"

#include "foundation/log.h"
#include "shell/database_setup.h"
#include "storage/misc_db.h"
#include "storage/test_data_db.h"
#include "web/browser_script.h"
#include "web/http_server.h"
#include "web/misc_template_source.h"
#include "web/web_service.h"

#include <QObject>

namespace fw {

namespace {

class TInputBridge final : public IInputPrompt {
public:
    explicit TInputBridge(IInputQuery *input) : FInput(input) {}
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        // With no input query, the bridge answers false and the value is not touched.
        return FInput && FInput->InputQuery(caption, prompt, value);
    }

private:
    IInputQuery *FInput;
};

class TProgramWebService final : public IWebService {
public:
    explicit TProgramWebService(const TWebServiceContext &context)
        : FAppFolder(context.AppFolder)
        , FSource(*MiscDB)
        , FInput(context.Input)
        , FPages(context.AppFolder, context.TemplateName, &FSource)
        , FServer(true, &FPages, &FInput)
    {
        FPages.SetTestData(TestDataDB);
        if (context.ConnectionsChanged)
            QObject::connect(&FServer, &THttpSeverBase::ConnectionCountChanged, &FGuiContext, context.ConnectionsChanged);
    }

    bool Start(int &port, int sessionTimeoutMinutes, const QString &) override
    {
        // Minutes are turned into milliseconds here, so 20 minutes becomes 1,200,000.
        FServer.SetBinding(QString(), port, sessionTimeoutMinutes * 60000);
        FPages.SetTemplate();
        const bool ok = FServer.Start(port, sessionTimeoutMinutes);
        port = FServer.Port();
        return ok;
    }
    bool Stop() override { return FServer.Stop(); }
    bool IsActive() const override { return FServer.IsActive(); }
    QStringList Bindings() const override { return FServer.Bindings(); }
    void ClearScriptFile() override
    {
        try {
            // A failure to clear the script file is only logged and is not passed on to the
            // caller.
            fw::ClearScriptFile(FAppFolder);
        } catch (const std::exception &e) {
            WriteToLog(QString::fromLocal8Bit(e.what()));
        }
    }

private:
    QString FAppFolder;
    TMiscDbTemplateSource FSource;
    TInputBridge FInput;
    TWebService FPages;
    QObject FGuiContext;   // lives on the GUI thread: the count reaches the gauge there
    THttpServerQuillendor FServer;
};

} // namespace

std::unique_ptr<IWebService> CreateWebService(const TWebServiceContext &context)
{
    if (!MiscDB)
        return CreateListeningStandIn(context);
    return std::make_unique<TProgramWebService>(context);
}

} // namespace fw
