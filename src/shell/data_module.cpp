/*
 * Keeps the program's shared state in namespace globals and runs start-up and shutdown through
 * TdmMain. Prepare may run first: it readies the data folder and log, then starts a thread that
 * deciphers the database key and opens the databases. BeginSetup sets the folder, log,
 * configuration, service boxes and database paths. EndSetup opens the databases, reusing the
 * prepared ones only when files, key cipher and default password still match, then creates the web
 * server and starts it if the configuration asks. Shutdown, also reached through HaltProgram and
 * the destructor, releases the prepared set, server, databases and log in that order.
 */
#include "shell/data_module.h"

#include "foundation/log.h"
#include "foundation/prompt.h"
#include "shell/app_folder.h"
#include "shell/database_setup.h"
#include "shell/local_ip.h"

#include <QDir>

#include <thread>

namespace fw {

// Points to the most recently constructed TdmMain; the destructor clears it only while it still
// points to that instance.
TdmMain *dmMain = nullptr;
QString TitleFormat;
QString AppFolder;
QString LocalIP;
QString MiscDBFile;
QString TestPointDBFile;
QString TestDataDBFile;
QString DBPassword;

namespace {

// Used when the environment leaves a hook empty (tests of the model, headless runs).
class TSilentPrompt final : public IPrompt {
public:
    TMsgResult Show(TMsgKind, const QString &, TMsgButtons buttons) override
    {
        // Only an OK-only message gets OK; every other button set is answered with No.
        return buttons == TMsgButtons::OK ? TMsgResult::OK : TMsgResult::No;
    }
};

// Holds the box values in memory, so what is set can be read back without a UI. SelectTemplate
// ignores any name other than DefaultTemplate.
class TNoBoxes final : public IServiceBoxes {
public:
    QString PortText() const override { return FPort; }
    void SetPortText(const QString &text) override { FPort = text; }
    QString SessionTimeoutText() const override { return FTimeout; }
    void SetSessionTimeout(int minutes) override { FTimeout = QString::number(minutes); }
    QString TemplateText() const override { return FTemplate; }
    void SelectTemplate(const QString &name) override { if (name == DefaultTemplate) FTemplate = name; }
    void SetServiceUI(bool) override {}
    void SetConnectionCount(int) override {}

private:
    QString FPort = QString::number(DefaultPort);
    QString FTimeout = QString::number(DefaultSessionTimeout);
    QString FTemplate = DefaultTemplate;
};

TSilentPrompt gSilentPrompt;
TNullProgress gNullProgress;
TNoBoxes gNoBoxes;

} // namespace

// The databases being opened ahead of the set-up.
struct TdmMain::TPrepared {
    QString Folder;
    TDatabaseFiles Files;
    QString KeyCipher;
    QString DefaultUserPassword;
    QString Key;
    // Created up front so the opener thread has an object to fill.
    std::unique_ptr<TProgramDatabases> Databases = std::make_unique<TProgramDatabases>();
    TDatabaseOpening Found;
    // Writes Key, Found and Databases. These may be read only after the thread is joined, in
    // TakePrepared or the destructor.
    std::thread Opener;

    ~TPrepared()
    {
        // The destructor body runs before the members are destroyed, so joining here keeps the
        // thread from touching freed fields.
        if (Opener.joinable())
            Opener.join();
    }
};

namespace {

QString WithSlash(const QString &folder)
{
    // Unlike the WithSlash in app_folder.cpp, this one does not clean the path.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

TDatabaseFiles DatabaseFilesIn(const QString &appFolder)
{
    const QString dbFolder = DatabaseFolder(appFolder);
    return {dbFolder + QStringLiteral("Misc.db"), dbFolder + QStringLiteral("TestPoint.db"),
            dbFolder + QStringLiteral("TestData.db")};
}

// Expects appFolder to end in a slash; both callers pass one.
QString LogFolderIn(const QString &appFolder) { return appFolder + QStringLiteral("Log"); }

} // namespace

QString FormatTitle(const QString &viewCaption)
{
    QString title = TitleFormat;
    // Only the first %s is replaced: "A v8.0 - %s" with caption "Scores" gives "A v8.0 - Scores".
    // A format without %s is returned unchanged.
    const qsizetype at = title.indexOf(QLatin1String("%s"));
    if (at >= 0)
        title.replace(at, 2, viewCaption);
    return title;
}

TdmMain::TdmMain()
{
    dmMain = this;
}

TdmMain::~TdmMain()
{
    // Passes false, so destroying the module never writes Config.ini.
    Shutdown(false);
    if (dmMain == this)
        dmMain = nullptr;
}

bool TdmMain::Setup(const TShellEnvironment &env)
{
    // BeginSetup always returns true, so EndSetup always runs.
    return BeginSetup(env) && EndSetup();
}

bool TdmMain::BeginSetup(const TShellEnvironment &env)
{
    FEnv = env;
    if (!FEnv.Prompt)
        FEnv.Prompt = &gSilentPrompt;
    if (!FEnv.Progress)
        FEnv.Progress = &gNullProgress;
    if (!FEnv.Boxes)
        FEnv.Boxes = &gNoBoxes;
    if (!FEnv.WebFactory)
        FEnv.WebFactory = CreateListeningStandIn;
    // Clears an earlier halt so the module can be set up again.
    FHalted = false;
    FExitCode = 0;

    TitleFormat = ApplicationTitle + QStringLiteral(" v8.0 - %s");
    AppFolder = WithSlash(FEnv.AppFolder.isEmpty() ? ResolveAppFolder() : FEnv.AppFolder);
    // The result is not checked; setup goes on either way.
    MakeAppFolders(AppFolder);
    // The log Prepare opened serves when it is the folder's.
    if (!(FPrepared && FPrepared->Folder == AppFolder && FLog)) {
        FLog = std::make_unique<TLogFile>(LogFolderIn(AppFolder));
        LogFile = FLog.get();
        FLog->PurgeOldLogs();
    }
    MakeAppFolderPrivate(AppFolder);
    LocalIP = FindLocalIP();

    FConfig.SetFileName(AppFolder + QStringLiteral("Config.ini"));
    FConfig.Load();
    FSettings = ReadServiceSettings(FConfig);
    // StartService later reads the port, timeout and template back from the boxes, not from
    // FSettings.
    FEnv.Boxes->SetPortText(QString::number(FSettings.Port));
    FEnv.Boxes->SetSessionTimeout(FSettings.SessionTimeout);
    FEnv.Boxes->SelectTemplate(FSettings.Template);

    const TDatabaseFiles files = DatabaseFilesIn(AppFolder);
    // OpenDatabases reads these globals back to compare them with the prepared set.
    MiscDBFile = files.Misc;
    TestPointDBFile = files.TestPoint;
    TestDataDBFile = files.TestData;
    return true;
}

bool TdmMain::EndSetup()
{
    // A failed opening has already called HaltProgram.
    if (!OpenDatabases())
        return false;

    TWebServiceContext context;
    context.DataModule = this;
    context.AppFolder = AppFolder;
    context.TemplateName = FSettings.Template;
    context.Prompt = FEnv.Prompt;
    context.Input = FEnv.Input;
    IServiceBoxes *boxes = FEnv.Boxes;
    // The callback captures only the boxes pointer, not this, so it depends only on that object.
    context.ConnectionsChanged = [boxes](int count) { boxes->SetConnectionCount(count); };
    FWebServer = FEnv.WebFactory(context);

    FEnv.Boxes->SetSessionTimeout(FSettings.SessionTimeout);
    if (FSettings.ActiveServer) {
        // If a configured server fails to start, the program halts: Shutdown releases everything
        // and FHalted is set.
        if (!StartService()) {
            FEnv.Prompt->Error(QStringLiteral("服务器启动失败"));
            HaltProgram();
            return false;
        }
    } else {
        // true puts the UI in its stopped state, the same state Stop leads to in ToggleService.
        FEnv.Boxes->SetServiceUI(true);
    }
    return true;
}

void TdmMain::Prepare(const QString &appFolder)
{
    // Dropping an earlier set waits for its thread to finish.
    FPrepared.reset();
    auto prepared = std::make_unique<TPrepared>();
    TPrepared &p = *prepared;
    p.Folder = WithSlash(appFolder);
    MakeAppFolders(p.Folder);
    FLog = std::make_unique<TLogFile>(LogFolderIn(p.Folder));
    LogFile = FLog.get();
    FLog->PurgeOldLogs();
    MakeAppFolderPrivate(p.Folder);
    TIniFile config(p.Folder + QStringLiteral("Config.ini"));
    config.Load();
    p.KeyCipher = ReadDatabaseKeyCipher(config);
    p.DefaultUserPassword = ReadDefaultUserPassword(config);
    p.Files = DatabaseFilesIn(p.Folder);
    // The thread works only on p's fields. p lives on the heap, so moving the unique_ptr into
    // FPrepared below keeps the reference valid.
    p.Opener = std::thread([&p] {
        p.Key = DecipherDatabaseKey(p.KeyCipher);
        p.Found = OpenDatabaseFiles(*p.Databases, p.Files, p.Key, p.DefaultUserPassword);
    });
    FPrepared = std::move(prepared);
}

std::unique_ptr<TdmMain::TPrepared> TdmMain::TakePrepared()
{
    std::unique_ptr<TPrepared> prepared = std::move(FPrepared);
    // FPrepared is left empty either way; the join makes the thread's results safe to read.
    if (prepared && prepared->Opener.joinable())
        prepared->Opener.join();
    return prepared;
}

bool TdmMain::OpenDatabases()
{
    const TDatabaseFiles files{MiscDBFile, TestPointDBFile, TestDataDBFile};
    const QString keyCipher = ReadDatabaseKeyCipher(FConfig);
    const QString userPassword = ReadDefaultUserPassword(FConfig);
    std::unique_ptr<TPrepared> prepared = TakePrepared();
    TDatabaseOpenResult r;
    // The prepared opening is used only if the configuration still gives the same files, key
    // cipher and default password. Otherwise it is discarded and the databases are opened again on
    // this thread.
    if (prepared && prepared->Files == files && prepared->KeyCipher == keyCipher
        && prepared->DefaultUserPassword == userPassword) {
        DBPassword = prepared->Key;
        FDatabases = std::move(prepared->Databases);
        r = ReportDatabases(*FDatabases, files, prepared->Found, *FEnv.Prompt, *FEnv.Progress);
    } else {
        prepared.reset();
        DBPassword = DecipherDatabaseKey(keyCipher);
        FDatabases = std::make_unique<TProgramDatabases>();
        r = OpenProgramDatabases(*FDatabases, files, DBPassword, userPassword, *FEnv.Prompt, *FEnv.Progress);
    }
    if (!r.Ok) {
        // Halting also releases the server, databases and log through Shutdown.
        HaltProgram(r.ExitCode);
        return false;
    }
    return true;
}

bool TdmMain::StartService()
{
    if (!FWebServer)
        return false;
    int port = DefaultPort;
    // A box that does not hold a whole number falls back to the default instead of failing. A port
    // box reading "abc" then reads DefaultPort afterwards.
    if (!BoxInteger(FEnv.Boxes->PortText(), port))
        port = DefaultPort;
    int minutes = DefaultSessionTimeout;
    if (!BoxInteger(FEnv.Boxes->SessionTimeoutText(), minutes))
        minutes = DefaultSessionTimeout;
    const bool ok = FWebServer->Start(port, minutes, FEnv.Boxes->TemplateText());
    FEnv.Boxes->SetPortText(QString::number(port));
    if (ok)
        FEnv.Boxes->SetServiceUI(false);
    return ok;
}

bool TdmMain::ToggleService()
{
    if (!FWebServer)
        return false;
    if (FWebServer->IsActive()) {
        if (FWebServer->Stop())
            FEnv.Boxes->SetServiceUI(true);
    } else {
        int minutes = 0;
        int port = 0;
        const QString minutesText = FEnv.Boxes->SessionTimeoutText();
        const QString portText = FEnv.Boxes->PortText();
        // Unlike StartService, invalid text is reported, and the toggle stops before touching the
        // server. The timeout box is checked first.
        for (const auto &[text, value] : {std::pair{minutesText, &minutes}, std::pair{portText, &port}}) {
            if (!BoxInteger(text, *value)) {
                FEnv.Prompt->Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
                return false;
            }
        }
        const bool ok = FWebServer->Start(port, minutes, FEnv.Boxes->TemplateText());
        FEnv.Boxes->SetPortText(QString::number(port));
        if (ok)
            FEnv.Boxes->SetServiceUI(false);
    }
    const bool listening = FWebServer->IsActive();
    // The boxes are stored only when the server is now listening; the active flag is stored either
    // way. EndSetup reads the flag back as FSettings.ActiveServer on the next setup.
    WriteConfig(listening, true);
    return true;
}

bool TdmMain::SaveSettings()
{
    // The active flag is stored only when a server exists, so a module whose setup never created
    // one records no server state.
    return WriteConfig(true, FWebServer != nullptr);
}

bool TdmMain::WriteConfig(bool storeBoxes, bool storeActiveServer)
{
    // Nothing is written before BeginSetup has given the configuration a file name.
    if (FConfig.FileName().isEmpty())
        return false;
    if (storeBoxes)
        StoreServiceBoxes(FConfig, {FEnv.Boxes->PortText(), FEnv.Boxes->SessionTimeoutText(), FEnv.Boxes->TemplateText()});
    if (storeActiveServer)
        StoreActiveServer(FConfig, FWebServer && FWebServer->IsActive());
    if (FConfig.Save())
        return true;
    WriteToLog(QStringLiteral("Cannot write %1").arg(FConfig.FileName()));
    return false;
}

void TdmMain::Shutdown(bool saveSettings)
{
    // The prepared set goes first, waiting for its thread. Settings are then saved while the
    // server still exists, so its active state is recorded.
    FPrepared.reset();
    if (saveSettings)
        SaveSettings();
    if (FWebServer) {
        FWebServer->Stop();
        FWebServer->ClearScriptFile();
        FWebServer.reset();
    }
    // The databases are released only after the server has stopped.
    FDatabases.reset();
    if (FLog) {
        // The global pointer is cleared before the log object it points to is destroyed.
        LogFile = nullptr;
        FLog.reset();
    }
}

void TdmMain::HaltProgram(int exitCode)
{
    Shutdown(false);
    FHalted = true;
    FExitCode = exitCode;
}

} // namespace fw
