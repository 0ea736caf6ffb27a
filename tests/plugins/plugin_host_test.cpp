#include "plugin_fixture.h"
#include "plugins/plugin_host.h"
#include "sqlite3/sqlite3_db.h"

#include <QFileInfo>

using namespace fw;
using namespace fw::test;

namespace {

QString Maps()
{
    QFile f(QStringLiteral("/proc/self/maps"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class PluginHostTest : public PluginTest {
protected:
    TPluginHost Host;

    // A database with s_report_main(reportno, reportname) and contact(id, city).
    QString MakeSource(const QString &name, int rows, const QString &key = QString())
    {
        const QString path = Dir.filePath(name);
        TSQLite3DB db(path, key, 1000);
        db.Open();
        db.ExecSQL(QStringLiteral("create table s_report_main(reportno integer, reportname text)"));
        db.ExecSQL(QStringLiteral("create table contact(id integer, city text)"));
        db.BeginTransaction();
        for (int i = 1; i <= rows; ++i)
            db.ExecSQL(QStringLiteral("insert into s_report_main values(?, ?)"),
                       {i, rows == 2 ? (i == 1 ? QStringLiteral("甲") : QStringLiteral("乙"))
                                     : QStringLiteral("报告%1-abcdefghijklmnop").arg(i)});
        db.Commit();
        if (!key.isEmpty())
            db.ExecSQL(QStringLiteral("insert into s_report_main values(3, null)"));
        db.Close();
        return path;
    }
    // Loads one plug-in from a folder of its own.
    TDataPlugin &LoadOne(const QString &source, const QString &name)
    {
        const QString folder = Folder() + QStringLiteral("/%1").arg(Host.Plugins().size());
        QDir().mkpath(folder);
        EXPECT_TRUE(QFile::copy(source, folder + QLatin1Char('/') + name));
        EXPECT_EQ(Host.Load(folder), 1);
        return Host.Plugins().back();
    }
    static void ConnectTo(TDataPlugin &p, const QString &database, const QString &password = QString())
    {
        p.Intf.SetConnection({QString(), database, QString(), password, LinksText(QStringLiteral("0.0.0.0"), 0)});
        p.Intf.Connect();
    }
    int Count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : Recorded())
            n += line.startsWith(prefix);
        return n;
    }
};

TEST_F(PluginHostTest, TheGoodOnesLoadInNameOrderAndTheRestAreSkipped)
{
    Install(Example(), QStringLiteral("b.so"));
    Install(Example(), QStringLiteral("A.SO"));
    for (const char *v : {"recorder", "platform", "no_icon", "not_larger", "larger", "huge", "no_get", "null_plugin",
                          "abi", "small", "null_member"})
        Install(TestPlugin(v), QString::fromLatin1(v) + QStringLiteral(".so"));
    QFile junk(Folder() + QStringLiteral("/junk.so"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a shared object");
    junk.close();
    QDir().mkpath(Folder() + QStringLiteral("/dir.so"));

    EXPECT_EQ(Host.Load(Folder()), 8);
    QStringList names, captions;
    for (const TDataPlugin &p : Host.Plugins()) {
        names << QFileInfo(p.FileName).fileName();
        captions << p.Caption;
        EXPECT_TRUE(QFileInfo(p.FileName).isAbsolute());
    }
    EXPECT_EQ(names, (QStringList{"A.SO", "b.so", "huge.so", "larger.so", "no_icon.so", "not_larger.so", "platform.so",
                                  "recorder.so"}));
    EXPECT_EQ(captions, (QStringList{"SQLite数据库", "SQLite数据库", "huge", "larger", "no_icon", "not_larger",
                                     "校校通平台 6.0", "recorder"}));
    EXPECT_FALSE(Host.Plugins()[0].Icon.isEmpty());
    EXPECT_TRUE(Host.Plugins()[4].Icon.isEmpty());

    // Every refused library is unmapped again, each with one log line.
    const QString maps = Maps();
    for (const char *v : {"no_get", "null_plugin", "abi", "small", "null_member"})
        EXPECT_FALSE(maps.contains(Folder() + QStringLiteral("/%1.so").arg(QLatin1String(v)))) << v;
    EXPECT_TRUE(maps.contains(Folder() + QStringLiteral("/recorder.so")));
    QFile log(Log->DayFileName(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(QStringLiteral("插件 \"")), 6);

    // Initialize once each at load; Finalize then Release once each at close, in load order.
    const QStringList tested{"huge.so", "larger.so", "no_icon.so", "not_larger.so", "platform.so", "recorder.so"};
    QStringList expected;
    for (const QString &n : tested)
        expected << n + QStringLiteral(":Initialize");
    EXPECT_EQ(Recorded(), expected);
    QFile::remove(Record());
    Host.Unload();
    expected.clear();
    for (const QString &n : tested)
        expected << n + QStringLiteral(":Finalize") << n + QStringLiteral(":Release");
    EXPECT_EQ(Recorded(), expected);
    EXPECT_TRUE(Host.Plugins().empty());
    EXPECT_FALSE(Maps().contains(Folder() + QStringLiteral("/recorder.so")));
}

TEST_F(PluginHostTest, AnEmptyOrMissingFolderLoadsNothing)
{
    EXPECT_EQ(Host.Load(Folder()), 0);
    EXPECT_EQ(Host.Load(Dir.filePath(QStringLiteral("none"))), 0);
    EXPECT_TRUE(Host.Plugins().empty());
}

TEST_F(PluginHostTest, TheListComesFromTheExampleAndABigAnswerTakesTwoQueries)
{
    TDataPlugin &p = LoadOne(Example(), QStringLiteral("b.so"));
    // Not connected: nothing asked, nothing changed.
    QByteArray untouched("keep");
    EXPECT_EQ(QueryPlugin(p, QStringLiteral("select 1"), QStringLiteral("`"), QStringLiteral("|"), untouched), 0);
    EXPECT_EQ(untouched, QByteArray("keep"));
    EXPECT_EQ(QueryList(p).Outcome, TPluginList::NoAnswer);

    ConnectTo(p, MakeSource(QStringLiteral("two.db"), 2));
    ASSERT_TRUE(p.Intf.IsConnected());
    TPluginList list = QueryList(p);
    EXPECT_EQ(list.Outcome, TPluginList::Loaded);
    EXPECT_EQ(list.Items, (QStringList{"1`甲", "2`乙", ""}));
    EXPECT_EQ(list.Queries, 1);

    // About 3 MB.
    ConnectTo(p, MakeSource(QStringLiteral("big.db"), 100000));
    list = QueryList(p);
    EXPECT_EQ(list.Outcome, TPluginList::Loaded);
    EXPECT_EQ(list.Queries, 2);
    ASSERT_EQ(list.Items.size(), 100001);
    EXPECT_EQ(list.Items[99999], QStringLiteral("100000`报告100000-abcdefghijklmnop"));

    // Only read-only statements run.
    QByteArray buffer(1024, '\0');
    EXPECT_EQ(QueryPlugin(p, QStringLiteral("delete from s_report_main"), QStringLiteral("`"), QStringLiteral("|"), buffer), 0);
    EXPECT_EQ(QueryPlugin(p, QStringLiteral("select 1; delete from s_report_main"), QStringLiteral("`"),
                          QStringLiteral("|"), buffer),
              0);
    EXPECT_EQ(QueryList(p).Items.size(), 100001);
}

TEST_F(PluginHostTest, AKeyedDatabaseNeedsItsPassword)
{
    TDataPlugin &p = LoadOne(Example(), QStringLiteral("b.so"));
    const QString db = MakeSource(QStringLiteral("keyed.db"), 2, QStringLiteral("s3cret"));
    ConnectTo(p, db, QStringLiteral("wrong"));
    EXPECT_FALSE(p.Intf.IsConnected());
    ConnectTo(p, Dir.filePath(QStringLiteral("missing.db")));
    EXPECT_FALSE(p.Intf.IsConnected());
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("missing.db"))));
    ConnectTo(p, db, QStringLiteral("s3cret"));
    EXPECT_TRUE(p.Intf.IsConnected());
    EXPECT_EQ(QueryList(p).Items, (QStringList{"1`甲", "2`乙", "3`", ""}));   // NULL as an empty field
}

TEST_F(PluginHostTest, ThePlatformGetsItsOwnQueryAndContractBreakersAreStopped)
{
    TDataPlugin &platform = LoadOne(TestPlugin("platform"), QStringLiteral("platform.so"));
    platform.Intf.Connect();
    EXPECT_EQ(QueryList(platform).Items, (QStringList{"1`甲", "2`乙", ""}));
    EXPECT_TRUE(Recorded().contains(QStringLiteral("platform.so:Sql select id,city from contact")));

    const struct {
        const char *variant;
        int queries;
        QStringList sizes;
    } cases[] = {
        {"not_larger", 1, {"1048576"}},
        {"larger", 4, {"1048576", "2097152", "4194304", "8388608"}},
        {"huge", 1, {"1048576"}},   // asks for 1 GiB
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        QFile::remove(Record());
        TDataPlugin &p = LoadOne(TestPlugin(c.variant), QString::fromLatin1(c.variant) + QStringLiteral(".so"));
        const TPluginList list = QueryList(p);
        EXPECT_EQ(list.Outcome, TPluginList::Failed);
        EXPECT_EQ(list.Queries, c.queries);
        QStringList sizes;
        for (const QString &line : Recorded())
            if (line.contains(QStringLiteral(":Query ")))
                sizes << line.section(QLatin1Char(' '), 1);
        EXPECT_EQ(sizes, c.sizes);
    }
    QFile log(Log->DayFileName(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(QStringLiteral("数据读取失败")), 3);
}

} // namespace
