#pragma once
// The data module: settings, log, the three databases and the web service, owned for the whole run.
// Setup runs once when the main window is created; Shutdown frees everything, the log last, and
// tolerates any object that was never created.

#include "shell/ini_file.h"
#include "shell/settings.h"
#include "shell/web_service.h"

#include <QString>
#include <memory>

namespace fw {

class IPrompt;
class IProgress;
class TLogFile;
struct TProgramDatabases;

// The main window's web-service boxes, as the data module reads and fills them.
class IServiceBoxes {
public:
    virtual ~IServiceBoxes() = default;
    virtual QString PortText() const = 0;
    virtual void SetPortText(const QString &text) = 0;
    virtual QString SessionTimeoutText() const = 0;
    virtual void SetSessionTimeout(int minutes) = 0;
    virtual QString TemplateText() const = 0;
    // Selects the first item whose text equals name exactly; no match leaves the box as it is.
    virtual void SelectTemplate(const QString &name) = 0;
    // The stopped or running look of the service controls.
    virtual void SetServiceUI(bool stopped) = 0;
    virtual void SetConnectionCount(int count) = 0;
};

// Everything the set-up talks to; the main window supplies it, tests script it.
struct TShellEnvironment {
    IPrompt *Prompt = nullptr;
    IProgress *Progress = nullptr;
    IServiceBoxes *Boxes = nullptr;
    IInputQuery *Input = nullptr;
    TWebServiceFactory WebFactory;   // empty: the listening stand-in
    QString AppFolder;               // empty: ResolveAppFolder()
};

class TdmMain {
public:
    TdmMain();
    ~TdmMain();
    TdmMain(const TdmMain &) = delete;
    TdmMain &operator=(const TdmMain &) = delete;

    // The start-up of the data module. False when it ended the program (HaltProgram ran): the caller
    // returns to main() with ExitCode().
    bool Setup(const TShellEnvironment &env);
    // Setup in its two halves: the settings, the log and the globals, then the databases and the
    // web service. Between them nothing may use a database or the service.
    bool BeginSetup(const TShellEnvironment &env);
    bool EndSetup();
    // The set-up's first steps begun ahead of it, before the windows are built: the folders, the
    // log, and the three databases opened or made on a thread of their own. Setup takes them over
    // when it runs over the same folder and finds the same key and password in Config.ini, and
    // reports what they found in its turn; else they are closed and it opens the files itself.
    void Prepare(const QString &appFolder);
    void Shutdown(bool saveSettings);
    // Called after the test database was cleared or restored; nothing to do.
    void DatabaseChanged() {}
    // Shutdown(false) and the end of the start-up with the given exit code.
    void HaltProgram(int exitCode = 1);

    bool Halted() const { return FHalted; }
    int ExitCode() const { return FExitCode; }

    // The web-service tool bar's start/stop (acService): starts or stops, then writes Config.ini.
    // False when a box does not hold a number (nothing started, nothing written).
    bool ToggleService();
    // Writes Config.ini as a normal close does. False when the file could not be written.
    bool SaveSettings();

    const TServiceSettings &Settings() const { return FSettings; }
    // The plug-in settings' fallback key text, from the settings read at start.
    QString PluginKeyText() const { return ReadPluginKey(FConfig); }
    IWebService *WebServer() const { return FWebServer.get(); }
    TProgramDatabases *Databases() const { return FDatabases.get(); }
    const TShellEnvironment &Environment() const { return FEnv; }

private:
    struct TPrepared;
    bool OpenDatabases();
    std::unique_ptr<TPrepared> TakePrepared();
    bool StartService();
    bool WriteConfig(bool storeBoxes, bool storeActiveServer);

    TShellEnvironment FEnv;
    TIniFile FConfig;
    TServiceSettings FSettings;
    std::unique_ptr<TProgramDatabases> FDatabases;
    std::unique_ptr<IWebService> FWebServer;
    std::unique_ptr<TLogFile> FLog;
    std::unique_ptr<TPrepared> FPrepared;
    bool FHalted = false;
    int FExitCode = 0;
};

// Globals of the start-up, valid after Setup.
extern TdmMain *dmMain;
extern QString TitleFormat;    // "Fenwick成绩统计 v8.0 - %s"
extern QString AppFolder;      // ends with "/"
extern QString LocalIP;
extern QString MiscDBFile;
extern QString TestPointDBFile;
extern QString TestDataDBFile;
extern QString DBPassword;     // never logged or shown

inline const QString ApplicationTitle = QStringLiteral("Fenwick成绩统计");
// TitleFormat with the view caption in place of "%s" (taken as plain text).
QString FormatTitle(const QString &viewCaption);

} // namespace fw
