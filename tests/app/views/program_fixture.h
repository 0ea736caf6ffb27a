#pragma once
// The program's main window with its views, on an offscreen screen of 1366 x 768 with a home folder
// of its own, and the driving of the modal windows the program opens the way a user would. Every
// view test builds its main window here.

#include "app/program_views.h"
#include "gui_test_app.h"
#include "shell/data_module.h"
#include "statistics/ui/general_stats_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace fw::test {

// Every text a dialog shows.
inline QString DialogText(QWidget *dialog)
{
    QString text;
    for (auto *label : dialog->findChildren<QLabel *>())
        text += label->text() + "\n";
    for (auto *edit : dialog->findChildren<QPlainTextEdit *>())
        text += edit->toPlainText() + "\n";
    for (auto *edit : dialog->findChildren<QTextEdit *>())
        text += edit->toPlainText() + "\n";
    return text;
}

// Runs f on the next modal dialog the program shows (polling until it appears).
inline void OnNextModal(std::function<void(QDialog *)> f)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            f(dialog);
        }
    });
    timer->start();
}

// Answers modal windows in order: each step waits until a modal window it accepts is the active one,
// then acts on it (the act runs from the event loop, so it may open further modal windows). A step
// never takes the window the step before it acted on unless it asks to. A modal window that no step
// takes for kWaitLimitMs is closed, so a failing test ends.
class TModalScript final : public QObject {
public:
    using TMatch = std::function<bool(QWidget *)>;
    using TAct = std::function<void(QWidget *)>;

    TModalScript()
    {
        FTimer.setInterval(10);
        connect(&FTimer, &QTimer::timeout, this, &TModalScript::Tick);
        FTimer.start();
        FIdle.start();
    }

    void Then(TMatch match, TAct act, bool sameAgain = false) { FSteps.push_back({std::move(match), std::move(act), sameAgain}); }

    template <typename T>
    void Then(std::function<void(T *)> act, bool sameAgain = false)
    {
        Then([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
             [act](QWidget *w) { act(qobject_cast<T *>(w)); }, sameAgain);
    }
    void ThenNamed(const QString &objectName, TAct act, bool sameAgain = false)
    {
        Then([objectName](QWidget *w) { return w->objectName() == objectName; }, std::move(act), sameAgain);
    }

    bool Done() const { return FSteps.empty(); }
    bool TimedOut() const { return FTimedOut; }
    // The windows closed for want of a step, and their messages.
    QString Stuck() const { return FStuck.join(QLatin1Char('|')); }

private:
    struct TStep {
        TMatch Match;
        TAct Act;
        bool SameAgain;
    };

    void Tick()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || FActing)
            return;
        if (!FSteps.empty() && (w != FLast || FSteps.front().SameAgain) && FSteps.front().Match(w)) {
            TStep step = std::move(FSteps.front());
            FSteps.pop_front();
            FLast = w;
            FActing = true;
            QPointer<QWidget> target(w);
            QTimer::singleShot(0, this, [this, step, target] {
                FActing = false;
                FIdle.restart();
                if (target)
                    step.Act(target);
            });
            return;
        }
        if (FIdle.elapsed() > kWaitLimitMs) {
            FTimedOut = true;
            FIdle.restart();
            FStuck << w->objectName() + QLatin1Char(' ') + w->metaObject()->className();
            if (auto *label = w->findChild<QLabel *>(QStringLiteral("msgText")))
                FStuck << label->text();
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            else
                w->close();
        }
    }

    QTimer FTimer;
    QElapsedTimer FIdle;
    std::deque<TStep> FSteps;
    QPointer<QWidget> FLast;
    bool FActing = false;
    bool FTimedOut = false;
    QStringList FStuck;
};

// The home folder and the application, before the main window: the screen the program was walked
// on, 1366 x 768.
struct TProgramHome {
    QTemporaryDir home;
    TProgramHome()
    {
        qputenv("HOME", home.path().toUtf8());
        EnsureApplication(QSize(1366, 768));
    }
};

// The main window with the program's views, shown; it closes at the end. Its data folder is a fresh
// one (dir) unless env names another; env may also bring the prompt.
struct TProgram : TProgramHome {
    QTemporaryDir dir;
    TdmMain dm;
    TfrmMain window{dm};
    bool started = false;
    // beforeViews runs after the data module's set-up, before the views are created.
    explicit TProgram(TShellEnvironment env = {}, const std::function<void()> &beforeViews = {})
    {
        if (env.AppFolder.isEmpty())
            env.AppFolder = dir.path();
        started = window.Create(env);
        EXPECT_TRUE(started);
        if (!started)
            return;
        InitStatistics();
        if (beforeViews)
            beforeViews();
        window.CreateViews(ProgramViews(window));
        window.show();
        QApplication::processEvents();
    }
    ~TProgram() { window.close(); }
    // Shows a view as its side-bar action does.
    template <class TView>
    TView *Open(const char *view, const char *action)
    {
        window.Action(QLatin1String(action))->trigger();
        return qobject_cast<TView *>(window.View(QLatin1String(view)));
    }
};

// The program started for each test, with the general statistics view at hand.
class ProgramWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Program = std::make_unique<TProgram>(TShellEnvironment{}, [this] { BeforeViews(); });
        ASSERT_TRUE(Program->started);
        Window = &Program->window;
        Home.setPath(Program->home.path());
        View = qobject_cast<TfrmGeneralStats *>(Window->View(QStringLiteral("frmGeneralStats")));
        ASSERT_NE(View, nullptr);
    }
    void TearDown() override { Program.reset(); }
    // Runs after the data module's set-up, before the views are created.
    virtual void BeforeViews() {}

    QAction *ViewAction(const char *name) const { return View->findChild<QAction *>(QLatin1String(name)); }

    // "数据编辑": the table editor opens over the main window; the rows are pasted into it at A1 and
    // the editor is closed.
    void PasteSheet(const QString &tabText)
    {
        TModalScript script;
        script.Then([](QWidget *w) { return w->inherits("fw::TXLSheetDesigner"); },
                    [tabText](QWidget *editor) {
                        QApplication::clipboard()->setText(tabText);
                        QMetaObject::invokeMethod(editor, [editor] {
                            editor->findChild<QAction *>(QStringLiteral("acPaste"))->trigger();
                            editor->findChild<QAction *>(QStringLiteral("acClose"))->trigger();
                        });
                    });
        ViewAction("ac_Edit")->trigger();
        ASSERT_TRUE(script.Done());
    }
    // The exam of the engine's tests: 30 students of three classes with 7-digit numbers.
    static QString FixtureText()
    {
        QFile file(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll()).replace(QLatin1Char(','), QLatin1Char('\t'));
    }
    // "开始统计" > "全部统计" from the main window's compute menu.
    void ComputeAll() { Window->ComputeMenu()->findChild<QAction *>(QStringLiteral("mnuComputeAll"))->trigger(); }

    std::unique_ptr<TProgram> Program;
    TfrmMain *Window = nullptr;
    TfrmGeneralStats *View = nullptr;
    QDir Home;   // the program's home folder
};

} // namespace fw::test
