#pragma once
// What the start-up and the main window need of the web service (the page builder and the HTTP server
// together). The real server is adapted to this; a stand-in serves until it is there.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace fw {

class IPrompt;
class TdmMain;

// Asks the user for a text (the main window's InputDialog). False when the user cancels.
class IInputQuery {
public:
    virtual ~IInputQuery() = default;
    virtual bool InputQuery(const QString &title, const QString &prompt, QString &value) = 0;
};

class IWebService {
public:
    virtual ~IWebService() = default;
    // Starts listening on the port with the session time-out (minutes) and the template set. When the
    // port is taken the service may ask for another one; `port` then holds the port it chose.
    // True when listening.
    virtual bool Start(int &port, int sessionTimeoutMinutes, const QString &templateName) = 0;
    // Closes every connection and stops listening. True when no longer listening.
    virtual bool Stop() = 0;
    virtual bool IsActive() const = 0;
    // "address:port" of each listening socket.
    virtual QStringList Bindings() const = 0;
    // Empties the browser script file (at shut-down).
    virtual void ClearScriptFile() {}
};

// What a service is created with at start-up.
struct TWebServiceContext {
    TdmMain *DataModule = nullptr;
    QString AppFolder;
    QString TemplateName;
    IPrompt *Prompt = nullptr;
    IInputQuery *Input = nullptr;
    std::function<void(int)> ConnectionsChanged;   // called on the GUI thread with the open connections
};

using TWebServiceFactory = std::function<std::unique_ptr<IWebService>(const TWebServiceContext &)>;

// A stand-in that only listens on the port (no pages): start and stop behave like the real service.
std::unique_ptr<IWebService> CreateListeningStandIn(const TWebServiceContext &context);

} // namespace fw
