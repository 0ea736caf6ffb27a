#pragma once
// The program's main window with its views, on an offscreen screen of 1366 x 768, and a script that
// answers the modal windows the program opens the way a user would.

#include "app/program_views.h"
#include "gui_test_app.h"
#include "shell/data_module.h"
#include "statistics/ui/general_stats_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace fw::test {

// Answers modal windows in order: each step waits until a modal window it accepts is the active one,
// then acts on it (the act runs from the event loop, so it may open further modal windows). A step
// never takes the window the step before it acted on unless it asks to. A modal window that no step
// takes for 20 seconds is closed, so a failing test ends.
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
        if (FIdle.elapsed() > 20000) {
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

class ProgramWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The screen the program was walked on: 1366 x 768.
        if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") && !QApplication::instance()) {
            const QString config = Home.filePath(QStringLiteral("screen.json"));
            QFile file(config);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(R"({"screens":[{"name":"Screen","x":0,"y":0,"width":1366,"height":768,)"
                       R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
            file.close();
            qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
        }
        qputenv("HOME", Home.path().toUtf8());
        EnsureApplication();
        Window = std::make_unique<TfrmMain>(Dm);
        TShellEnvironment env;
        env.AppFolder = Folder.path();
        ASSERT_TRUE(Window->Create(env));
        InitStatistics();
        BeforeViews();
        Window->CreateViews(ProgramViews(*Window));
        Window->show();
        QApplication::processEvents();
        View = qobject_cast<TfrmGeneralStats *>(Window->View(QStringLiteral("frmGeneralStats")));
        ASSERT_NE(View, nullptr);
    }
    void TearDown() override
    {
        Window->close();
        Window.reset();
    }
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

    QTemporaryDir Home;
    QTemporaryDir Folder;
    TdmMain Dm;
    std::unique_ptr<TfrmMain> Window;
    TfrmGeneralStats *View = nullptr;
};

} // namespace fw::test
