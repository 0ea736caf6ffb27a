/*
 * RunGuarded runs one step of a command with the command's failure message. A step's own false
 * result passes its error through untouched. Anything thrown becomes the failure message, with a
 * memory prefix for std::bad_alloc, and what was thrown goes only to the log. Logging goes through
 * the global LogFile, which the test points at a log of its own.
 */
#include "foundation/guarded.h"
#include "foundation/log.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

using namespace fw;

// Whatever a step throws becomes the command's message; what it said goes to the log only.
TEST(Guarded, ExceptionsBecomeTheCommandsMessage)
{
    QTemporaryDir dir;
    auto log = std::make_unique<TLogFile>(dir.filePath(QStringLiteral("Log")));
    LogFile = log.get();
    const QString failed = QStringLiteral("无法读取 Excel 文件“a.xlsx”，未能导入。");
    struct Case {
        const char *what;
        std::function<bool(QString *)> work;
        bool result;
        QString message;
        const char *logged;   // in the log line, or nullptr for none
    };
    const Case cases[] = {
        {"done", [](QString *) { return true; }, true, {}, nullptr},
        {"its own error", [](QString *e) { *e = QStringLiteral("坏了"); return false; }, false, QStringLiteral("坏了"), nullptr},
        {"a library's exception", [](QString *) { return std::string_view().substr(1).empty(); }, false, failed, "substr"},
        {"out of memory", [](QString *) -> bool { throw std::bad_alloc(); }, false, QStringLiteral("内存不足，") + failed, "内存不足"},
        {"not an exception class", [](QString *) -> bool { throw 7; }, false, failed, "未知异常"},
    };
    const auto logText = [&] {
        QFile f(log->DayFileName(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    for (const Case &c : cases) {
        // Only the text added to the day file by this case is compared, so the size is taken
        // before each run.
        const qsizetype before = logText().size();
        QString error;
        EXPECT_EQ(RunGuarded(failed, &error, c.work), c.result) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
        const QString logged = logText().mid(before);
        if (c.logged) {
            EXPECT_TRUE(logged.contains(failed) && logged.contains(QString::fromUtf8(c.logged))) << c.what << ": " << logged.toStdString();
        } else {
            EXPECT_TRUE(logged.isEmpty()) << c.what;
        }
    }
    // With no error pointer, the failure still comes back as false.
    EXPECT_FALSE(RunGuarded(failed, nullptr, [](QString *) -> bool { throw std::runtime_error("x"); }));
    LogFile = nullptr;
}
