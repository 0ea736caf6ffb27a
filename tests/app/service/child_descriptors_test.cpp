// What the program's children get of it: the web service's port stays the program's through an
// .xls import, the program's descriptors are close-on-exec, and the helper programs drop whatever
// they inherit.

#include "service_fixture.h"
#include "child_wait.h"

#include "plugins/plugin_check.h"
#include "sheet/excel_import.h"
#include "sheet/xls_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <set>
#include <string>

extern char **environ;

using namespace fw;

namespace {

// The open descriptors above 2, each with what it refers to ("socket:[123]", a path).
std::set<std::pair<int, std::string>> OpenDescriptors()
{
    std::set<std::pair<int, std::string>> result;
    const QStringList names = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : names) {
        const int fd = name.toInt();
        char target[512] = {};
        const ssize_t n = ::readlink(("/proc/self/fd/" + name.toStdString()).c_str(), target, sizeof target - 1);
        if (fd > 2 && n > 0)   // the listing's own descriptor is gone by now
            result.insert({fd, std::string(target, size_t(n))});
    }
    return result;
}

// A one-sheet .xls in dir, as the import finds it.
QString WriteXls(const QString &dir)
{
    const QString path = dir + QStringLiteral("/scores.xls");
    QFile f(path);
    const std::vector<test::TXlsCell> cells = {{0, 0, QStringLiteral("姓名"), 0}, {1, 0, QStringLiteral("张三"), 0}, {1, 1, {}, 95.5}};
    if (!f.open(QIODevice::WriteOnly) || f.write(test::XlsWorkbook(cells, 2, 2)) < 0)
        return {};
    return path;
}

// The import of the table editor, as a user runs it.
void ImportXls(const QString &dir)
{
    const QString path = WriteXls(dir);
    ASSERT_FALSE(path.isEmpty());
    TSheet sheet;
    QString error;
    ASSERT_TRUE(ImportExcel(path, sheet, &error)) << error.toStdString();
    EXPECT_EQ(sheet.DisplayText(0, 1), QStringLiteral("张三"));
}

} // namespace

TEST(ChildDescriptors, ServiceStartsAgainOnItsPortAfterAnXlsImport)
{
    test::TServiceProgram program;
    ASSERT_TRUE(program.Setup());
    const int port = program.Port();
    ASSERT_TRUE(program.Dm.ToggleService());
    ASSERT_TRUE(program.Listening()) << program.Prompt.Last().toStdString();
    ImportXls(program.Dir.path());   // runs a reader while the port is listened on
    ASSERT_TRUE(program.Dm.ToggleService());
    ASSERT_FALSE(program.Listening());
    ASSERT_TRUE(program.Dm.ToggleService());   // no input box here: a taken port fails the start
    ASSERT_TRUE(program.Listening()) << program.Prompt.Last().toStdString();
    EXPECT_EQ(program.Port(), port);
    const QByteArray reply = test::Get(port);
    EXPECT_TRUE(reply.startsWith("HTTP/1.0 200") || reply.startsWith("HTTP/1.1 200")) << reply.left(200).toStdString();
    EXPECT_TRUE(reply.contains("</html>")) << reply.left(200).toStdString();
}

TEST(ChildDescriptors, EveryDescriptorOfTheProgramIsClosedOnExec)
{
    const auto before = OpenDescriptors();   // the test runner's own
    test::TServiceProgram program;
    ASSERT_TRUE(program.Setup());
    ASSERT_TRUE(program.Dm.ToggleService());
    ASSERT_TRUE(program.Listening()) << program.Prompt.Last().toStdString();
    // A client whose connection stays open: the server has taken it once the reply begins.
    const int client = test::Connect(program.Port());
    ASSERT_GE(client, 0);
    const char request[] = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    ASSERT_EQ(::send(client, request, sizeof request - 1, MSG_NOSIGNAL), ssize_t(sizeof request - 1));
    char head[16];
    ASSERT_GT(::recv(client, head, sizeof head, 0), 0);
    ImportXls(program.Dir.path());
    EXPECT_EQ(CheckPluginApart(PluginCheckProgram(), QStringLiteral(FW_EXAMPLE_PLUGIN), test::kStartLimitMs).Reason, QString());

    std::string inherited;
    for (const auto &[fd, target] : OpenDescriptors()) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (!before.count({fd, target}) && flags >= 0 && !(flags & FD_CLOEXEC))
            inherited += std::to_string(fd) + " " + target + "\n";
    }
    EXPECT_EQ(inherited, "");
    ::close(client);
}

// Each helper, started as the program starts it but with two more descriptors (3 and a higher one)
// on the write end of a pipe: the pipe's reader sees its end while the helper still runs.
TEST(ChildDescriptors, HelpersCloseWhatTheyInherit)
{
    struct TCase {
        const char *Name;
        QString Program;
        QString Argument;
    };
    // The reader is given a FIFO that nobody writes: it waits in its open, after its start.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("never.xls"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const TCase cases[] = {
        {"fenwick-xls, a file that never comes", XlsHelperProgram(), fifo},
        {"fenwick-plugin-check, a plug-in that hangs", PluginCheckProgram(), QStringLiteral(FW_HANGING_PLUGIN)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        int pipeEnds[2];
        ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        const int writer = ::fcntl(pipeEnds[1], F_DUPFD_CLOEXEC, 100);
        ::close(pipeEnds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, writer, 3);
        posix_spawn_file_actions_adddup2(&actions, writer, 57);
        const QByteArray program = QFile::encodeName(c.Program), argument = QFile::encodeName(c.Argument);
        char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(argument.constData()), nullptr};
        pid_t pid = 0;
        const int started = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(writer);
        ASSERT_EQ(started, 0);

        pollfd p{pipeEnds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, test::kStartLimitMs);
        char byte;
        EXPECT_TRUE(ready == 1 && ::read(pipeEnds[0], &byte, 1) == 0) << "the helper keeps the pipe";
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the helper ended";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(pipeEnds[0]);
    }
}
