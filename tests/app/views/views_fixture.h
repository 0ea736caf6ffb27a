#pragma once
// The program's main window with the program's views, and the driving of its modal dialogs.

#include "app/program_views.h"
#include "gui_test_app.h"
#include "shell/data_module.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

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

struct TApplicationFirst {
    TApplicationFirst() { EnsureApplication(); }
};

// The main window in a fresh data folder, with the program's views, shown.
struct TProgram : TApplicationFirst {
    QTemporaryDir dir;
    TdmMain dm;
    TfrmMain window{dm};
    TProgram()
    {
        TShellEnvironment env;
        env.AppFolder = dir.path();
        EXPECT_TRUE(window.Create(env));
        InitStatistics();
        window.CreateViews(ProgramViews(window));
        window.show();
    }
    ~TProgram() { dm.Shutdown(true); }
    // Shows a view as its side-bar action does.
    template <class TView>
    TView *Open(const char *view, const char *action)
    {
        window.Action(QLatin1String(action))->trigger();
        return qobject_cast<TView *>(window.View(QLatin1String(view)));
    }
};

} // namespace fw::test
