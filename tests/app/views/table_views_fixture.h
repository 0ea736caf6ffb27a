#pragma once
// The main window with the program's views, a recording prompt and a recording clipboard, for the
// reference-table view tests.

#include "foundation/prompt.h"
#include "program_fixture.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"
#include "shell/data_module.h"
#include "tables/ui/text_clipboard.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace fw::test {

// The data cells marked red, as (col, row).
inline QList<QPoint> RedCells(const TSheet &sheet)
{
    QList<QPoint> red;
    for (int r = 0; r < sheet.RowCount(); ++r)
        for (int c = 0; c < sheet.ColCount(); ++c)
            if (sheet.Cell(c, r).Font.Color == clRed)
                red << QPoint(c, r);
    return red;
}

// The grid's current data cell as (col, row).
inline QPoint CurrentCell(QTableView *grid)
{
    auto *model = qobject_cast<TSheetModel *>(grid->model());
    const QModelIndex current = grid->currentIndex();
    return {model->SheetCol(current), model->SheetRow(current)};
}

// The texts of the grid's single cells, title cells included, that their column cuts: each drawn in
// its cell's font with the painter's 2 pixels each side.
inline QStringList CutTexts(QTableView *grid)
{
    QStringList cut;
    auto *model = qobject_cast<TSheetModel *>(grid->model());
    const TSheet &sheet = *model->Sheet();
    for (int r = -sheet.TitleRows(); r < sheet.RowCount(); ++r)
        for (int c = -sheet.TitleCols(); c < sheet.ColCount(); ++c) {
            const QString text = sheet.DisplayText(c, r);
            if (text.isEmpty() || !sheet.SpanAt(c, r).IsSingle())
                continue;
            const int width = grid->columnWidth(model->IndexOf(c, r).column());
            if (QFontMetrics(SheetFont(sheet.Cell(c, r).Font)).horizontalAdvance(text) + 4 > width)
                cut << text;
        }
    return cut;
}

class TRecordingPrompt final : public IPrompt {
public:
    TMsgResult Show(TMsgKind kind, const QString &text, TMsgButtons) override
    {
        Messages << text;
        Kinds.push_back(kind);
        return TMsgResult::OK;
    }
    QStringList Messages;
    std::vector<TMsgKind> Kinds;
};

class TRecordingClipboard final : public ITextClipboard {
public:
    QString Text() const override { return FText; }
    void SetText(const QString &text) override { FText = text; }

private:
    QString FText;
};

// Each test starts the program anew, so no view keeps what an earlier test picked, typed or switched.
class TableViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TShellEnvironment env;
        env.Prompt = &FPrompt;
        Program = std::make_unique<TProgram>(env);
        ASSERT_TRUE(Program->started);
        Window = &Program->window;
        Window->resize(1200, 800);
    }
    void TearDown() override { Program.reset(); }

    // Opens a view through its side-bar action, with the recording clipboard.
    template <typename TView>
    TView *Open(const QString &viewName, const QString &actionName)
    {
        QAction *action = Window->Action(actionName);
        EXPECT_NE(action, nullptr) << actionName.toStdString();
        if (action)
            action->trigger();
        auto *view = qobject_cast<TView *>(Window->View(viewName));
        EXPECT_NE(view, nullptr) << viewName.toStdString();
        if (view)
            view->UseClipboard(Clipboard);
        return view;
    }
    static QComboBox *Combo(QWidget *view, const char *name) { return view->findChild<QComboBox *>(name); }
    // Picks an item by its text, as a user's click in the list does.
    static void Pick(QWidget *view, const char *name, const QString &text)
    {
        QComboBox *combo = Combo(view, name);
        ASSERT_NE(combo, nullptr) << name;
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << name << " " << text.toStdString();
        combo->setCurrentIndex(index);
    }
    // Types into an editable combo: the text replaced key by key, with key presses and releases
    // sent to the combo, which holds the focus and passes them on to its line edit.
    static void Type(QWidget *view, const char *name, const QString &text)
    {
        QComboBox *combo = Combo(view, name);
        ASSERT_NE(combo, nullptr) << name;
        combo->setFocus();
        combo->lineEdit()->clear();
        for (QChar ch : text) {
            if (ch.unicode() < 128) {
                QTest::keyClicks(combo, QString(ch));
            } else {   // "∞": no key of its own; inserted as an input method would, then a key-up
                combo->lineEdit()->insert(QString(ch));
                QTest::keyRelease(combo, Qt::Key_Shift);
            }
        }
    }
    static QString Label(QWidget *view) { return view->findChild<QLabel *>("lblResult")->text(); }
    static QTableView *Grid(QWidget *view) { return view->findChild<QTableView *>("Grid"); }

    TRecordingPrompt FPrompt;
    TRecordingPrompt *Prompt = &FPrompt;
    TRecordingClipboard Clipboard;
    std::unique_ptr<TProgram> Program;
    TfrmMain *Window = nullptr;
};

} // namespace fw::test
