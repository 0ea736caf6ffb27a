#include "plugins/plugin_host.h"

#include "foundation/guarded.h"
#include "foundation/log.h"
#include "foundation/text_routines.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace fw {
namespace {

const char *Text(const QByteArray &bytes)
{
    return bytes.constData();
}

} // namespace

QString LinksText(const QString &ip, int port)
{
    return QStringLiteral("CommLinks=%1;LINKS=tcpip(PORT=%2)").arg(ip).arg(port);
}

QString IDataSource::Refusal(const FwDataSource *t)
{
    if (!t)
        return QStringLiteral("GetPlugin returned no interface");
    if (t->abi_version != FW_PLUGIN_ABI_VERSION)
        return QStringLiteral("interface version %1, expected %2").arg(t->abi_version).arg(FW_PLUGIN_ABI_VERSION);
    if (t->struct_size < sizeof(FwDataSource))
        return QStringLiteral("interface size %1, expected %2").arg(t->struct_size).arg(sizeof(FwDataSource));
    if (!t->GetCaption || !t->Initialize || !t->SetConnection || !t->Connect || !t->Finalize || !t->Query ||
        !t->IsConnected || !t->Release)
        return QStringLiteral("a function of the interface is missing");
    return QString();
}

QString IDataSource::GetCaption() const
{
    const char *caption = FTable->GetCaption(FTable->self);
    return caption ? QString::fromUtf8(caption) : QString();
}

void IDataSource::Initialize() const
{
    FTable->Initialize(FTable->self);
}

void IDataSource::SetConnection(const TAccParams &p) const
{
    const QByteArray host = p.HostName.toUtf8(), db = p.Database.toUtf8(), user = p.User.toUtf8(),
                     password = p.Password.toUtf8(), links = p.Links.toUtf8();
    FTable->SetConnection(FTable->self, Text(host), Text(db), Text(user), Text(password), Text(links));
}

void IDataSource::Connect() const
{
    FTable->Connect(FTable->self);
}

void IDataSource::Finalize() const
{
    FTable->Finalize(FTable->self);
}

qint32 IDataSource::Query(const QString &sql, const QString &fieldSep, const QString &rowSep, QByteArray &buffer) const
{
    const QByteArray s = sql.toUtf8(), f = fieldSep.toUtf8(), r = rowSep.toUtf8();
    return FTable->Query(FTable->self, Text(s), Text(f), Text(r), buffer.data(), qint32(buffer.size()));
}

bool IDataSource::IsConnected() const
{
    return FTable->IsConnected(FTable->self) != 0;
}

QByteArray IDataSource::GetIcon() const
{
    if (!FTable->GetIcon)
        return {};
    const unsigned char *data = nullptr;
    const qint32 size = FTable->GetIcon(FTable->self, &data);
    return size > 0 && data ? QByteArray(reinterpret_cast<const char *>(data), size) : QByteArray();
}

void IDataSource::Release() const
{
    FTable->Release(FTable->self);
}

TPluginHost::~TPluginHost()
{
    Unload();
}

int TPluginHost::Load(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return 0;
    QStringList names;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden))
        if (info.fileName().endsWith(QLatin1String(".so"), Qt::CaseInsensitive))
            names << info.fileName();
    std::sort(names.begin(), names.end());   // by name, not in the file system's order
    int loaded = 0;
    for (const QString &name : std::as_const(names)) {
        const QString path = dir.absoluteFilePath(name);
        auto library = std::make_unique<QLibrary>(path);
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library->load()) {
            WriteToLog(QStringLiteral("插件 \"%1\" 无法加载：%2").arg(path, library->errorString()));
            continue;
        }
        const auto get = reinterpret_cast<FwGetPlugin>(library->resolve("GetPlugin"));
        const FwDataSource *table = get ? get() : nullptr;
        const QString refusal = get ? IDataSource::Refusal(table) : QStringLiteral("no GetPlugin");
        if (!refusal.isEmpty()) {
            WriteToLog(QStringLiteral("插件 \"%1\" 被跳过：%2").arg(path, refusal));
            library->unload();
            continue;
        }
        TDataPlugin plugin;
        plugin.FileName = path;
        plugin.Library = std::move(library);
        plugin.Intf = IDataSource(table);
        plugin.Intf.Initialize();
        plugin.Caption = plugin.Intf.GetCaption();
        plugin.Icon = plugin.Intf.GetIcon();
        FPlugins.push_back(std::move(plugin));
        ++loaded;
    }
    return loaded;
}

void TPluginHost::Unload()
{
    for (TDataPlugin &plugin : FPlugins) {
        plugin.Intf.Finalize();
        plugin.Intf.Release();
        plugin.Library->unload();
    }
    FPlugins.clear();
    CurrentPlugin = -1;
}

TDataPlugin *TPluginHost::Plugin(int index)
{
    return index >= 0 && index < int(FPlugins.size()) ? &FPlugins[size_t(index)] : nullptr;
}

qint32 QueryPlugin(TDataPlugin &plugin, const QString &sql, const QString &fieldSep, const QString &rowSep,
                   QByteArray &buffer)
{
    if (!plugin.Intf.IsConnected() || buffer.isEmpty())
        return 0;
    buffer.fill('\0');
    const qint32 result = plugin.Intf.Query(sql, fieldSep, rowSep, buffer);
    buffer[buffer.size() - 1] = '\0';
    return std::max<qint32>(result, 0);
}

QString ListSQL(const QString &caption)
{
    return caption == QStringLiteral("校校通平台 6.0") ? QStringLiteral("select id,city from contact")
                                                       : QStringLiteral("select reportno,reportname from s_report_main");
}

namespace {

TPluginList AskForList(TDataPlugin &plugin)
{
    static const QByteArray marker(FW_PLUGIN_BUFFER_TOO_SMALL);
    TPluginList result;
    const QString sql = ListSQL(plugin.Caption);
    qint32 size = kFirstBufferSize;
    while (result.Queries < kMaxQueries) {
        QByteArray buffer(size, '\0');
        const qint32 answer = QueryPlugin(plugin, sql, QStringLiteral("`"), QStringLiteral("|"), buffer);
        ++result.Queries;
        const QByteArray text(buffer.constData(), qsizetype(std::strlen(buffer.constData())));
        if (text == marker) {
            if (answer > size && answer <= kMaxBufferSize && result.Queries < kMaxQueries) {
                size = answer;
                continue;
            }
            WriteToLog(QStringLiteral("插件 \"%1\" 的数据读取失败：要求缓存 %2 字节，已提供 %3 字节，第 %4 次查询")
                           .arg(plugin.FileName)
                           .arg(answer)
                           .arg(size)
                           .arg(result.Queries));
            result.Outcome = TPluginList::Failed;
            return result;
        }
        if (answer > 0) {
            result.Outcome = TPluginList::Loaded;
            SplitText(u"|", u"", QString::fromUtf8(text), result.Items);
        }
        return result;
    }
    return result;
}

} // namespace

TPluginList QueryList(TDataPlugin &plugin)
{
    TPluginList result;
    const QString failed = QStringLiteral("插件 \"%1\" 的数据读取失败").arg(plugin.FileName);
    if (!RunGuarded(failed, nullptr, [&](QString *) {
            result = AskForList(plugin);
            return true;
        })) {
        result = TPluginList();
        result.Outcome = TPluginList::Failed;
    }
    return result;
}

} // namespace fw
