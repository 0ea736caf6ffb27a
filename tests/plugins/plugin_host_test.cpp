#include "child_wait.h"
#include "elf_mutants.h"
#include "plugin_fixture.h"
#include "plugins/plugin_host.h"
#include "sqlite3/sqlite3_db.h"

#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <elf.h>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <tuple>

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
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_EQ(logged.count(QStringLiteral("被跳过")), 6);
    EXPECT_EQ(logged.count(QStringLiteral("加载插件 \"")), 8);   // every library the program loads, before it does
    EXPECT_FALSE(logged.contains(QStringLiteral("加载插件 \"%1/junk.so\"").arg(Folder())));
    EXPECT_FALSE(logged.contains(QStringLiteral("加载插件 \"%1/no_get.so\"").arg(Folder())));
    QStringList skipped;
    for (const TSkippedPlugin &p : Host.Skipped())
        skipped << QFileInfo(p.FileName).fileName();
    EXPECT_EQ(skipped, (QStringList{"abi.so", "junk.so", "no_get.so", "null_member.so", "null_plugin.so", "small.so"}));

    // Initialize once each at load; Finalize then Release once each at close, in load order.
    const QStringList tested{"huge.so", "larger.so", "no_icon.so", "not_larger.so", "platform.so", "recorder.so"};
    QStringList expected, checked;
    for (const QString &n : tested) {
        expected << n + QStringLiteral(":Initialize");
        checked << n + QStringLiteral(":Initialize") << n + QStringLiteral(":Finalize") << n + QStringLiteral(":Release");
    }
    EXPECT_EQ(Recorded(), expected);
    EXPECT_EQ(Recorded(true), checked);   // each first started and stopped in the check's own process
    QFile::remove(Record());
    Host.Unload();
    expected.clear();
    for (const QString &n : tested)
        expected << n + QStringLiteral(":Finalize") << n + QStringLiteral(":Release");
    EXPECT_EQ(Recorded(), expected);
    EXPECT_TRUE(Host.Plugins().empty());
    EXPECT_FALSE(Maps().contains(Folder() + QStringLiteral("/recorder.so")));
}

// The whole shared object with a value of its ELF header replaced.
template <typename T>
QByteArray Patched(QByteArray bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
}

TEST_F(PluginHostTest, FilesThatAreNoWholeSharedObjectOfThisMachineNeverReachTheLoader)
{
    QFile example(Example());
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    const QByteArray whole = example.readAll();
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"empty.so", {}, "只有 0 字节"},
        {"cut1000.so", whole.left(1000), "不完整"},
        {"cut4096.so", whole.left(4096), "不完整"},
        {"text.so", "# a text file\n" + QByteArray(200, 'x'), "没有 ELF"},
        {"huge_segment.so", Patched<quint64>(whole, sizeof(Elf64_Ehdr) + offsetof(Elf64_Phdr, p_filesz), ~quint64(0)),
         "程序头表无效"},
        {"arm.so", Patched<quint16>(whole, offsetof(Elf64_Ehdr, e_machine), EM_AARCH64), "其他处理器"},
        {"class32.so", Patched<quint8>(whole, EI_CLASS, ELFCLASS32), "64 位"},
        {"bigendian.so", Patched<quint8>(whole, EI_DATA, ELFDATA2MSB), "字节序"},
        {"program.so", Patched<quint16>(whole, offsetof(Elf64_Ehdr, e_type), ET_EXEC), "ELF 类型 2"},
        {"far.so", Patched<quint64>(whole, offsetof(Elf64_Ehdr, e_phoff), ~quint64(0) - 8), "文件头无效"},
    };
    for (const auto &c : cases) {
        QFile f(Folder() + QLatin1Char('/') + QLatin1String(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
    }
    Install(TestPlugin("no_get"), QStringLiteral("noentry.so"));
    Install(Example(), QStringLiteral("good.so"));

    EXPECT_EQ(Host.Load(Folder()), 1);
    EXPECT_EQ(QFileInfo(Host.Plugins()[0].FileName).fileName(), QStringLiteral("good.so"));
    QMap<QString, QString> reasons;
    for (const TSkippedPlugin &p : Host.Skipped())
        reasons[QFileInfo(p.FileName).fileName()] = p.Reason;
    EXPECT_EQ(reasons.size(), int(std::size(cases)) + 1);
    QFile log(Log->DayFileName(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString reason = reasons.value(QLatin1String(c.name));
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
        const QString path = Folder() + QLatin1Char('/') + QLatin1String(c.name);
        EXPECT_TRUE(logged.contains(QStringLiteral("插件 \"%1\" 被跳过：%2").arg(path, reason)));
        EXPECT_FALSE(logged.contains(QStringLiteral("加载插件 \"%1\"").arg(path)));
    }
    EXPECT_TRUE(reasons.value(QStringLiteral("noentry.so")).contains(QStringLiteral("GetPlugin")));
}

// Every cut of a good plug-in (at a stride, and at each end of its header tables and segments)
// is refused before it is mapped; the whole file loads.
TEST_F(PluginHostTest, EveryCutOfAPluginIsRefused)
{
    for (const QString &source : {Example(), TestPlugin("recorder")}) {
        SCOPED_TRACE(source.toStdString());
        QFile in(source);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray whole = in.readAll();
        Elf64_Ehdr header;
        ASSERT_GE(whole.size(), qsizetype(sizeof header));
        std::memcpy(&header, whole.constData(), sizeof header);
        std::set<qint64> ends{0, 1, qint64(sizeof header) - 1, qint64(sizeof header), 1000, 4096};
        auto around = [&ends](quint64 at) {
            for (qint64 d : {-1, 0, 1})
                ends.insert(qint64(at) + d);
        };
        around(header.e_phoff + quint64(header.e_phnum) * header.e_phentsize);
        around(header.e_shoff);
        for (int i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr segment;
            std::memcpy(&segment, whole.constData() + header.e_phoff + i * sizeof segment, sizeof segment);
            around(segment.p_offset);
            around(segment.p_offset + segment.p_filesz);
        }
        const qint64 stride = std::max<qint64>(1, whole.size() / 1500);
        for (qint64 at = 0; at < whole.size(); at += stride)
            ends.insert(at);
        const QString cut = Folder() + QStringLiteral("/cut.so");
        ASSERT_TRUE(QFile::copy(source, cut));
        ASSERT_TRUE(QFile(cut).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        ASSERT_EQ(Host.Load(Folder()), 1);
        Host.Unload();
        // From the longest cut down, so each is the file shortened once more.
        for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
            if (*it < 0 || *it >= whole.size())
                continue;
            ASSERT_TRUE(QFile::resize(cut, *it));
            ASSERT_EQ(Host.Load(Folder()), 0) << "cut at " << *it;
            ASSERT_EQ(Host.Skipped().size(), 1u);
            Host.Unload();
        }
        QFile::remove(cut);
    }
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

QString LoggedText(const TLogFile &log)
{
    QFile file(log.DayFileName(QDate::currentDate()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QMap<QString, QString> SkipReasons(const TPluginHost &host)
{
    QMap<QString, QString> reasons;
    for (const TSkippedPlugin &p : host.Skipped())
        reasons[QFileInfo(p.FileName).fileName()] = p.Reason;
    return reasons;
}

// Plug-ins whose headers are whole but that fault, end their process, hang or write without end
// when they are loaded or started: each is tried in the check's process and never reaches this one.
TEST_F(PluginHostTest, PluginsThatBreakTheirProcessAreLeftInTheCheck)
{
    const struct {
        const char *variant;
        const char *reason;
    } cases[] = {
        {"ctor_segv", "检查中加载时异常结束（信号 11）"},
        {"ctor_exit", "检查中加载时提前结束"},
        {"ctor_flood", "检查中加载时输出超过 1048576 字节，已停止"},
        {"ctor_flood_err", "检查中加载时输出超过 1048576 字节，已停止"},
        {"data_get", "入口 GetPlugin 不是函数"},
        {"get_fault", "检查中调用 GetPlugin 时异常结束（信号 11）"},
        {"caption_fault", "检查中调用 GetCaption 时异常结束（信号 11）"},
        {"init_abort", "检查中调用 Initialize 时异常结束（信号 6）"},
    };
    for (const auto &c : cases)
        Install(TestPlugin(c.variant), QString::fromLatin1(c.variant) + QStringLiteral(".so"));
    Install(TestPlugin("recorder"), QStringLiteral("recorder.so"));
    // Only a check that hangs may meet its limit, however slow the machine: it is tried on its own below.
    Host.CheckTimeoutMs = kStartLimitMs;

    ASSERT_EQ(Host.Load(Folder()), 1);
    EXPECT_EQ(QFileInfo(Host.Plugins()[0].FileName).fileName(), QStringLiteral("recorder.so"));
    const QMap<QString, QString> reasons = SkipReasons(Host);
    const QString logged = LoggedText(*Log);
    const QString maps = Maps();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        const QString path = Folder() + QStringLiteral("/%1.so").arg(QLatin1String(c.variant));
        const QString reason = reasons.value(QFileInfo(path).fileName());
        EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.reason))) << reason.toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("插件 \"%1\" 被跳过：%2").arg(path, reason)));
        EXPECT_FALSE(logged.contains(QStringLiteral("加载插件 \"%1\"").arg(path)));
        EXPECT_FALSE(maps.contains(path));
    }
    // Only the checks of the ones that got that far called into them.
    EXPECT_EQ(Recorded(), QStringList{"recorder.so:Initialize"});
    EXPECT_EQ(Recorded(true), (QStringList{"caption_fault.so:Initialize", "init_abort.so:Initialize", "recorder.so:Initialize",
                                           "recorder.so:Finalize", "recorder.so:Release"}));
    Host.Unload();

    // One that hangs when loaded, beside the others checked before (their files unchanged): stopped
    // at the limit, its check ended, not left behind.
    const QString hanging = Folder() + QStringLiteral("/ctor_hang.so");
    Install(TestPlugin("ctor_hang"), QStringLiteral("ctor_hang.so"));
    Host.CheckTimeoutMs = 1000;
    ASSERT_EQ(Host.Load(Folder()), 1);
    const QString reason = SkipReasons(Host).value(QStringLiteral("ctor_hang.so"));
    EXPECT_EQ(reason, QStringLiteral("检查中加载时超过 1000 毫秒没有结束，下次启动时重新检查"));
    EXPECT_TRUE(LoggedText(*Log).contains(QStringLiteral("插件 \"%1\" 被跳过：%2").arg(hanging, reason)));
    EXPECT_FALSE(Maps().contains(hanging));
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        const QByteArray command = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
        EXPECT_FALSE(command.contains(QFile::encodeName(hanging))) << pid.toStdString();
    }
}

TEST_F(PluginHostTest, ACheckServesUntilTheFileChanges)
{
    Install(TestPlugin("recorder"), QStringLiteral("recorder.so"));
    Install(TestPlugin("no_get"), QStringLiteral("no_get.so"));
    Host.CheckTimeoutMs = kStartLimitMs;
    ASSERT_EQ(Host.Load(Folder()), 1);
    QMap<QString, QString> first = SkipReasons(Host);
    Host.Unload();
    // One that hangs is added and meets its limit; the others are served from their checks.
    Install(TestPlugin("ctor_hang"), QStringLiteral("ctor_hang.so"));
    Host.CheckTimeoutMs = 1000;
    ASSERT_EQ(Host.Load(Folder()), 1);
    EXPECT_EQ(Recorded(true).size(), 3);
    first[QStringLiteral("ctor_hang.so")] = SkipReasons(Host).value(QStringLiteral("ctor_hang.so"));
    Host.Unload();

    // Unchanged: no check process is needed (none could start); a refusal is given again as it was.
    QFile::remove(Record());
    Host.CheckProgram = Dir.filePath(QStringLiteral("no-such-check"));
    ASSERT_EQ(Host.Load(Folder()), 1);
    EXPECT_TRUE(Recorded(true).isEmpty());
    EXPECT_EQ(Recorded(), QStringList{"recorder.so:Initialize"});
    EXPECT_EQ(SkipReasons(Host).value(QStringLiteral("no_get.so")),
              first.value(QStringLiteral("no_get.so")) + QStringLiteral("（文件未变，沿用上次的检查结果；换上新的文件后重新检查）"));
    // A time-out says nothing of the plug-in: it is checked again.
    EXPECT_TRUE(first.value(QStringLiteral("ctor_hang.so")).contains(QStringLiteral("超过 1000 毫秒")));
    EXPECT_TRUE(SkipReasons(Host).value(QStringLiteral("ctor_hang.so")).contains(QStringLiteral("无法启动")));
    Host.Unload();

    // The same bytes written anew, or another file under the name: checked again; a check program
    // that could not start decides nothing.
    for (const char *name : {"recorder.so", "no_get.so"})
        for (const char *source : {"recorder", "platform"}) {
            SCOPED_TRACE(std::string(name) + " " + source);
            const QString path = Folder() + QLatin1Char('/') + QLatin1String(name);
            QFile in(TestPlugin(source));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const QByteArray bytes = in.readAll();
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(bytes), bytes.size());
            out.close();
            Host.CheckProgram = Dir.filePath(QStringLiteral("no-such-check"));
            Host.Load(Folder());
            EXPECT_TRUE(SkipReasons(Host).value(QLatin1String(name)).contains(QStringLiteral("无法启动")));
            Host.Unload();
            Host.CheckProgram = PluginCheckProgram();
            QFile::remove(Record());
            Host.Load(Folder());
            EXPECT_FALSE(SkipReasons(Host).contains(QLatin1String(name)));
            EXPECT_EQ(Recorded(true).size(), 3);
            Host.Unload();
        }
}

// Every file name, whatever its characters, keeps its state and reason in the record.
TEST_F(PluginHostTest, TheRecordKeepsEveryFileName)
{
    const QString names[] = {"a\nb.so",   "a\\nb.so", "a b.so",     " lead.so", "trail .so", "a%0Ab.so", "%.so",
                             "中文 插件.so", "tab\t.so",   "cr\r.so",    "x\\.so",   "\n",        "a\n\nb.so", "é.so"};
    const TPluginRecord::TState states[] = {TPluginRecord::Passed, TPluginRecord::Loading, TPluginRecord::Failed,
                                            TPluginRecord::Refused};
    const QString record = Folder() + QLatin1Char('/') + QLatin1String(kPluginRecordName);
    {
        TPluginRecord r(record);
        int i = 0;
        for (const QString &name : names) {
            const QString path = Folder() + QLatin1Char('/') + name;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
            f.write(name.toUtf8());
            f.close();
            const TPluginRecord::TState state = states[i++ % std::size(states)];
            r.Set(path, state, state == TPluginRecord::Refused ? QStringLiteral("检查中\n加载时 %41 ") + name : QString());
        }
        ASSERT_EQ(r.Save(), QString());
    }
    const TPluginRecord r(record);
    int i = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = Folder() + QLatin1Char('/') + name;
        const TPluginRecord::TState state = states[i++ % std::size(states)];
        EXPECT_EQ(r.State(path), state);
        EXPECT_EQ(r.Reason(path), state == TPluginRecord::Refused ? QStringLiteral("检查中\n加载时 %41 ") + name : QString());
    }
}

// A record or a temporary that is no regular file of its own: the record is never read through a
// link or from a FIFO, a link is never written through, and what cannot be replaced is reported.
TEST_F(PluginHostTest, TheRecordIsReadAndWrittenOnlyAsARegularFile)
{
    const QString record = Folder() + QLatin1Char('/') + QLatin1String(kPluginRecordName);
    const QString temporary = record + QStringLiteral(".new");
    const QString plugin = Folder() + QStringLiteral("/recorder.so");
    const QString victim = Dir.filePath(QStringLiteral("victim"));
    Install(TestPlugin("recorder"), QStringLiteral("recorder.so"));
    // A record that calls the plug-in failed, for a link to point at.
    {
        ::unlink(QFile::encodeName(record).constData());
        TPluginRecord r(record);
        r.Set(plugin, TPluginRecord::Failed);
        ASSERT_EQ(r.Save(), QString());
        ASSERT_TRUE(QFile::rename(record, victim));
    }
    QFile in(victim);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray failed = in.readAll();
    in.close();
    const struct {
        const char *name;
        std::function<bool()> make;
        bool saved;
    } cases[] = {
        {"record a FIFO", [&] { return ::mkfifo(QFile::encodeName(record).constData(), 0644) == 0; }, true},
        {"record a link", [&] { return QFile::link(victim, record); }, true},
        {"record a folder", [&] { return QDir().mkdir(record); }, false},
        {"temporary a link", [&] { return QFile::link(victim, temporary); }, true},
        {"temporary a link to nowhere", [&] { return QFile::link(Dir.filePath(QStringLiteral("nowhere")), temporary); }, true},
        {"temporary left over", [&] {
             QFile f(temporary);
             return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
         }, true},
        {"temporary a folder", [&] { return QDir().mkdir(temporary); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &path : {record, temporary}) {
            QDir(path).removeRecursively();
            ::unlink(QFile::encodeName(path).constData());
        }
        ASSERT_TRUE(c.make());
        TPluginRecord r(record);
        EXPECT_EQ(r.State(plugin), TPluginRecord::Unknown);
        r.Set(plugin, TPluginRecord::Passed);
        EXPECT_EQ(r.Save().isEmpty(), c.saved);
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::ReadOnly));
        EXPECT_EQ(v.readAll(), failed);
        EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("nowhere"))));
        if (c.saved) {
            EXPECT_TRUE(QFileInfo(record).isFile() && !QFileInfo(record).isSymLink());
            EXPECT_FALSE(QFileInfo(temporary).exists() || QFileInfo(temporary).isSymLink());
            EXPECT_EQ(TPluginRecord(record).State(plugin), TPluginRecord::Passed);
        }
    }
}

// Without a stored mark nothing is loaded, each library is named with the reason, and the
// program goes on; once the record can be written the sound ones load again.
TEST_F(PluginHostTest, NoPluginLoadsWithoutItsMark)
{
    const QString record = Folder() + QLatin1Char('/') + QLatin1String(kPluginRecordName);
    Install(TestPlugin("recorder"), QStringLiteral("a.so"));
    Install(TestPlugin("platform"), QStringLiteral("b.so"));
    for (const QString &blocked : {record, record + QStringLiteral(".new")}) {
        SCOPED_TRACE(blocked.toStdString());
        ASSERT_TRUE(QDir().mkdir(blocked));
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(Host.Load(Folder()), 0);
            const QMap<QString, QString> reasons = SkipReasons(Host);
            for (const char *name : {"a.so", "b.so"})
                EXPECT_TRUE(reasons.value(QLatin1String(name)).startsWith(QStringLiteral("无法在插件检查记录中记下正在检查它，不予加载：")))
                    << reasons.value(QLatin1String(name)).toStdString();
            Host.Unload();
        }
        EXPECT_TRUE(Recorded().isEmpty());
        ASSERT_TRUE(QDir().rmdir(blocked));
        EXPECT_EQ(Host.Load(Folder()), 2);
        Host.Unload();
        QFile::remove(record);
        QFile::remove(Record());
    }
    const QString logged = LoggedText(*Log);
    EXPECT_EQ(logged.count(QStringLiteral("插件 \"%1/a.so\" 被跳过：无法在插件检查记录中记下正在检查它").arg(Folder())), 4);
    EXPECT_EQ(logged.count(QStringLiteral("无法写入插件检查记录")), 4);
}

// A plug-in that faults only inside the program: the program ends once, and from then on the
// plug-in is skipped and named in the log while the others load, until its file is replaced.
TEST_F(PluginHostTest, APluginWhoseLoadEndedTheProgramIsSkippedAfterwards)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    Install(TestPlugin("recorder"), QStringLiteral("a.so"));
    Install(TestPlugin("program_fault"), QStringLiteral("b.so"));
    Install(TestPlugin("recorder"), QStringLiteral("c.so"));
    EXPECT_DEATH(Host.Load(Folder()), "");

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_EQ(Host.Load(Folder()), 2);
        EXPECT_EQ(QFileInfo(Host.Plugins()[1].FileName).fileName(), QStringLiteral("c.so"));
        EXPECT_TRUE(SkipReasons(Host).value(QStringLiteral("b.so")).startsWith(QStringLiteral("上次运行时它在程序中引发异常（信号 11）")));
        Host.Unload();
    }
    const QString logged = LoggedText(*Log);
    EXPECT_EQ(logged.count(QStringLiteral("插件 \"%1/b.so\" 被跳过：上次运行时它在程序中引发异常（信号 11）").arg(Folder())), 2);

    // Replaced by a sound file: checked and loaded again.
    ASSERT_TRUE(QFile::remove(Folder() + QStringLiteral("/b.so")));
    Install(TestPlugin("platform"), QStringLiteral("b.so"));
    EXPECT_EQ(Host.Load(Folder()), 3);
}

// Single-field mutants of a sound plug-in, those the issue found ending the program among them
// (the first segment no longer LOAD, DT_INIT at 0, a symbol name past the string table, a
// relocation of an unknown type): this process outlives them all, each is loaded or skipped with
// a reason, and the sound plug-in beside them loads.
TEST_F(PluginHostTest, SingleFieldMutantsOfAPluginNeverEndTheProgram)
{
    QFile in(TestPlugin("recorder"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const std::vector<TMutant> mutants = SingleFieldMutants(in.readAll());
    for (const char *kind : {"type_note", "init_0", "name_past", "type_unknown"}) {
        const bool made = std::any_of(mutants.begin(), mutants.end(),
                                      [&](const TMutant &m) { return m.Fatal && m.Name.endsWith(QLatin1String(kind)); });
        EXPECT_TRUE(made) << kind;
    }
    QStringList names;
    for (size_t i = 0; i < mutants.size(); ++i) {
        names << QStringLiteral("m%1_%2.so").arg(i, 4, 10, QLatin1Char('0')).arg(mutants[i].Name);
        QFile out(Folder() + QLatin1Char('/') + names.back());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(mutants[i].Bytes);
    }
    Install(TestPlugin("recorder"), QStringLiteral("z_sound.so"));
    Host.CheckTimeoutMs = kStartLimitMs;

    const int loaded = Host.Load(Folder());
    ASSERT_GE(loaded, 1);
    EXPECT_EQ(QFileInfo(Host.Plugins().back().FileName).fileName(), QStringLiteral("z_sound.so"));
    EXPECT_EQ(loaded + int(Host.Skipped().size()), int(mutants.size()) + 1);
    const QMap<QString, QString> reasons = SkipReasons(Host);
    for (size_t i = 0; i < mutants.size(); ++i)
        EXPECT_TRUE(!mutants[i].Fatal || reasons.contains(names[int(i)])) << names[int(i)].toStdString();
    Host.Unload();
}

} // namespace

namespace fw::test {
namespace {

// One start of the plug-ins in a process of its own: the load, a first call into each plug-in
// (connect and list), the program's confirmation, the close.
struct TStart {
    bool Completed = false;   // the close was reached and returned
    int Status = 0;           // as waitpid gave it
    QStringList Captions;
};

TStart StartInChild(const QString &folder, int checkTimeoutMs = kPluginCheckTimeoutMs)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray said;
        {
            TPluginHost host;
            host.CheckTimeoutMs = checkTimeoutMs;
            host.Load(folder);
            for (TDataPlugin &p : host.Plugins()) {
                said += p.Caption.toUtf8() + '\n';
                p.Intf.Connect();
                QueryList(p);
                // A plug-in whose thread faults: the process ends in a moment.
                if (p.Caption == QLatin1String("thread_fault"))
                    for (int i = 0; i < 3000; ++i)
                        ::usleep(10000);
            }
            host.Confirm();
            host.Unload();
        }
        said += "done\n";
        (void)!::write(fds[1], said.constData(), size_t(said.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray heard;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            heard.append(buffer, n);
        else if (errno != EINTR)
            break;
    ::close(fds[0]);
    TStart start;
    ::waitpid(pid, &start.Status, 0);
    QStringList lines = QString::fromUtf8(heard).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    start.Completed = !lines.isEmpty() && lines.takeLast() == QLatin1String("done");
    start.Captions = lines;
    return start;
}

using PluginStartTest = PluginTest;

// A plug-in that does harm at one moment of a start, between two sound ones, over five starts in a
// row: every start it does not end loads the sound ones, and it ends no two starts in a row but for
// one that ends the program, unnamed, only outside its check; that one is retired after its second.
TEST_F(PluginStartTest, NoPluginEndsTwoStartsInARow)
{
    const struct {
        const char *variant;
        const char *moment;
        const char *ends;   // of the five starts
    } cases[] = {
        // Not told from a kill from outside: left out one start, then retired at its second end.
        {"kills_program", "in the check", "ended ok ended ok ok"},
        {"ctor_program_fault", "in the load", "ended ok ok ok ok"},
        {"program_fault", "in Initialize", "ended ok ok ok ok"},
        // Ends the program only outside its check, with no fault to name it: taken for a load ended
        // from outside, so checked and loaded again once, then retired.
        {"program_exit", "in Initialize, without a fault, only outside the check", "ended ended ok ok ok"},
        {"thread_fault", "in a thread after the load", "ended ok ok ok ok"},
        {"connect_fault", "at the first call", "ended ok ok ok ok"},
        {"finalize_fault", "in Finalize", "ended ok ok ok ok"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.variant) + ": " + c.moment);
        const QString folder = Folder() + QLatin1Char('/') + QLatin1String(c.variant);
        QDir().mkpath(folder);
        ASSERT_TRUE(QFile::copy(TestPlugin("recorder"), folder + QStringLiteral("/a.so")));
        ASSERT_TRUE(QFile::copy(TestPlugin(c.variant), folder + QStringLiteral("/b.so")));
        ASSERT_TRUE(QFile::copy(TestPlugin("platform"), folder + QStringLiteral("/c.so")));
        QStringList ends;
        for (int n = 1; n <= 5; ++n) {
            const TStart start = StartInChild(folder);
            ends << (start.Completed ? QStringLiteral("ok") : QStringLiteral("ended"));
            if (start.Completed) {
                EXPECT_TRUE(start.Captions.contains(QStringLiteral("recorder")) &&
                            start.Captions.contains(QStringLiteral("校校通平台 6.0")))
                    << "start " << n << ": " << start.Captions.join(' ').toStdString();
            }
        }
        EXPECT_EQ(ends.join(' '), QLatin1String(c.ends));
    }
    // A fault at the close ends the program with exit code 0 and a line in the log; a retired
    // plug-in is named with the way to check it again.
    const QString logged = LoggedText(*Log);
    EXPECT_EQ(logged.count(QStringLiteral("插件 \"%1/program_exit/b.so\" 被跳过：前两次启动时程序都在加载它时中止，不再加载；"
                                          "换上新的文件，或从“%1/program_exit/.plugin-check”中删去它的一行，即可重新检查")
                               .arg(Folder())),
              3)
        << logged.toStdString();
    EXPECT_EQ(logged.count(QStringLiteral("插件 \"%1/finalize_fault/b.so\" 在关闭时引发异常（信号 11），程序就此结束").arg(Folder())), 1)
        << logged.toStdString();
}

// A time-out, a kill of the check from outside and a kill of the program while it loads say
// nothing of the plug-in: it is checked again and back at the next start.
TEST_F(PluginStartTest, ATransientEndNeverRetiresASoundPlugin)
{
    const struct {
        const char *harm;
        QStringList captions;   // at the starts after the one harmed
    } cases[] = {
        {"check hang", {"flaky", "flaky", "flaky"}},
        {"check kill", {"flaky", "flaky", "flaky"}},
        {"program kill", {"flaky", "flaky", "flaky"}},
    };
    const QString flag = Dir.filePath(QStringLiteral("flaky"));
    qputenv("FW_FLAKY", QFile::encodeName(flag));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.harm);
        const QString folder = Folder() + QLatin1Char('/') + QString::fromLatin1(c.harm).replace(QLatin1Char(' '), QLatin1Char('_'));
        QDir().mkpath(folder);
        ASSERT_TRUE(QFile::copy(TestPlugin("flaky"), folder + QStringLiteral("/f.so")));
        QFile f(flag);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.harm) > 0);
        f.close();
        const TStart harmed = StartInChild(folder, 1000);
        EXPECT_FALSE(QFileInfo::exists(flag));
        EXPECT_EQ(harmed.Completed, QByteArray(c.harm).startsWith("check"));
        EXPECT_TRUE(harmed.Captions.isEmpty());
        QStringList captions;
        for (int n = 0; n < 3; ++n) {
            const TStart start = StartInChild(folder, 1000);
            EXPECT_TRUE(start.Completed);
            captions << start.Captions.join(' ');
        }
        EXPECT_EQ(captions, c.captions);
    }
    qunsetenv("FW_FLAKY");
    const QString logged = LoggedText(*Log);
    EXPECT_TRUE(logged.contains(QStringLiteral("上次启动时程序在加载插件 \"%1/program_kill/f.so\" 时中止，没有它引发异常的记录；这次重新检查它").arg(Folder())))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("插件 \"%1/program_kill/f.so\" 被跳过").arg(Folder()))) << logged.toStdString();
}

// What the check answers decides whether its verdict is kept: the plug-in's own doing is, an
// end from outside or a runner that fails is not.
TEST_F(PluginStartTest, OnlyThePluginsOwnDoingIsRemembered)
{
    const QString stand = Dir.filePath(QStringLiteral("check.sh"));
    const struct {
        const char *script;
        TPluginVerdict::TKind kind;
        const char *reason;
    } cases[] = {
        {"echo 'step load'; echo refused", TPluginVerdict::Refused, "插件拒绝加载，没有说明原因"},
        {"echo 'refused 不要'", TPluginVerdict::Refused, "不要"},
        {"echo 'step load'; kill -SEGV $$", TPluginVerdict::Refused, "检查中加载时异常结束（信号 11）"},
        {"exit 4", TPluginVerdict::Refused, "检查中加载时退出（退出码 4）"},
        {"echo 'step load'; kill -KILL $$", TPluginVerdict::Undecided, "检查中加载时异常结束（信号 9），下次启动时重新检查"},
        {"kill -TERM $$", TPluginVerdict::Undecided, "检查中加载时异常结束（信号 15），下次启动时重新检查"},
        {"exec sleep 30", TPluginVerdict::Undecided, "检查中加载时超过 500 毫秒没有结束，下次启动时重新检查"},
        {"echo ok", TPluginVerdict::Passed, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        QFile f(stand);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("#!/bin/sh\n") + c.script + '\n');
        f.close();
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const TPluginVerdict verdict = CheckPluginApart(stand, TestPlugin("recorder"), 500);
        EXPECT_EQ(verdict.Kind, c.kind);
        EXPECT_EQ(verdict.Reason, QString::fromUtf8(c.reason));
    }
    EXPECT_EQ(CheckPluginApart(Dir.filePath(QStringLiteral("none")), TestPlugin("recorder")).Kind, TPluginVerdict::Undecided);
}

// A name that is not UTF-8 is named in the log, its bytes escaped; a line feed in a name stays
// inside its line.
TEST_F(PluginStartTest, EveryPluginFileIsNamedOnOneLine)
{
    const QByteArray folder = QFile::encodeName(Folder());
    for (const QByteArray &name : {QByteArray("bad\xff\xfe.so"), QByteArray("line\nfeed.so")}) {
        QFile f(QFile::decodeName(folder + '/' + name));
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "junk", 4), 4);
        ::close(fd);
    }
    TPluginHost host;
    EXPECT_EQ(host.Load(Folder()), 0);
    const QStringList lines = LoggedText(*Log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList expected{
        QStringLiteral("插件 \"%1/bad\\xff\\xfe.so\" 被跳过：文件名不是 UTF-8 编码；改用 UTF-8 的文件名后重新启动").arg(Folder()),
        QStringLiteral("插件 \"%1/line\\nfeed.so\" 被跳过：文件只有 4 字节，不是完整的共享库").arg(Folder())};
    QStringList messages;
    for (const QString &line : lines)
        messages << line.mid(21);
    EXPECT_EQ(messages, expected);
    for (const QByteArray &name : {QByteArray("bad\xff\xfe.so"), QByteArray("line\nfeed.so")})
        ::unlink((folder + '/' + name).constData());
}

} // namespace
} // namespace fw::test
