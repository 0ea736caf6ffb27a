// The web service started from the main window on a port that is taken: the program's port dialog,
// as wide as its title, for a taken port of every length.

#include "app/web_adapter.h"
#include "foundation/ui/dialog_texts.h"
#include "gui_test_app.h"
#include "scripted_prompt.h"
#include "shell/data_module.h"
#include "shell/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fw;

namespace {

// A port of the given number of digits that the program finds taken: one held here by a listening
// socket, or, where none can be had (below 1024 for an ordinary user), one refused to the program too.
class THeldPort {
public:
    explicit THeldPort(int digits)
    {
        int first = 1;
        for (int d = 1; d < digits; ++d)
            first *= 10;
        Port = first == 1 ? 1 : first;
        for (int port = Port; port < std::min(first * 10, Port + 200); ++port) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(quint16(port));
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0) {
                Port = port;
                FFd = fd;
                return;
            }
            ::close(fd);
        }
    }
    ~THeldPort()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    THeldPort(const THeldPort &) = delete;
    THeldPort &operator=(const THeldPort &) = delete;

    int Port = 0;

private:
    int FFd = -1;
};

} // namespace

TEST(ServicePortDialog, IsWideEnoughForItsTitleForEveryPortLength)
{
    test::EnsureApplication(QSize(1366, 768));
    QTemporaryDir dir;
    test::TScriptedPrompt prompt;
    TdmMain dm;
    auto window = std::make_unique<TfrmMain>(dm);
    TShellEnvironment env;
    env.Prompt = &prompt;
    env.AppFolder = dir.path();
    env.WebFactory = CreateWebService;
    ASSERT_TRUE(window->Create(env));
    window->CreateViews();
    window->show();
    QApplication::processEvents();

    for (int digits = 1; digits <= 5; ++digits) {
        const THeldPort taken(digits);
        SCOPED_TRACE(taken.Port);
        window->findChild<QLineEdit *>(QStringLiteral("edtPort"))->setText(QString::number(taken.Port));
        QString title;
        int width = 0;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                title = dialog->windowTitle();
                width = dialog->frameGeometry().width();
                dialog->reject();
            }
        });
        answer.start();
        window->Action(QStringLiteral("acService"))->trigger();
        answer.stop();
        EXPECT_FALSE(dm.WebServer()->IsActive());
        ASSERT_EQ(title, QStringLiteral("端口 %1 已被占用，请尝试使用新端口").arg(taken.Port));
        EXPECT_GE(width, TitleBarWidth(title));
    }
    window.reset();
    dm.Shutdown(false);
}
