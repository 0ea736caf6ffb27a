#pragma once
// Typing into a grid's current cell the way a user does: the first key opens the cell editor, the
// rest go to it, Enter commits; returns once the closed cell editor is gone, so the next key reaches
// the grid.

#include "sheet/ui/editor_grid.h"
#include "child_wait.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace fw::test {

inline void TypeInCell(TEditorGrid *grid, const QString &text)
{
    const auto key = [](QWidget *w, QChar ch) {
        const Qt::Key code = ch.unicode() < 128 ? QTest::asciiToKey(char(ch.unicode())) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, code, QString(ch), Qt::NoModifier);
    };
    key(grid, text[0]);
    QPointer<QWidget> cell = grid->Editor() ? grid->Editor() : QApplication::focusWidget();
    ASSERT_FALSE(cell.isNull());
    for (qsizetype i = 1; i < text.size(); ++i)
        key(cell, text[i]);
    const bool ownEditor = cell == grid->Editor();
    QTest::keyClick(cell, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !grid->Editing() && (!ownEditor || cell.isNull()); }, fw::test::kWaitLimitMs))
        << "the cell editor did not close";
}

} // namespace fw::test
