/*
 * TScriptedDialogs stands in for the editor's dialogs so tests run without user input: each
 * question or picker returns a field the test set beforehand, and most of them add the dialog's
 * title, joined by '|' with its text, filter or prompt, to Asked. An empty file name or an unset
 * optional is the answer a test gives to mean the user cancelled. Errors are collected rather than
 * shown, so a test can check both that none occurred and what one said.
 */
#pragma once
// Shared set-up of the editor tests: one QApplication and scripted dialogs.

#include "gui_test_app.h"
#include "sheet/ui/editor_dialogs.h"

#include <QStringList>

#include <optional>

namespace fw::test {

// Answers the editor's questions from fields set by the test, and records what was asked.
class TScriptedDialogs final : public TEditorDialogs {
public:
    // Every question gets this answer, Ok unless the test sets another.
    QMessageBox::StandardButton Answer = QMessageBox::Ok;
    // Returned as they stand by the open and save dialogs; empty strings are how a test cancels.
    QString OpenFile, SaveFile;
    std::optional<int> Number;
    std::optional<TPrintMargins> Margins;
    QStringList Asked;    // titles of every question and number dialog
    QStringList Errors;

    QMessageBox::StandardButton Question(QWidget *, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons) override
    {
        // Recorded as "title|text" so tests can compare the whole question.
        Asked << title + QLatin1Char('|') + text;
        return Answer;
    }
    void Error(QWidget *, const QString &text) override { Errors << text; }
    QString OpenFileName(QWidget *, const QString &title, const QString &, const QString &filter) override
    {
        Asked << title + QLatin1Char('|') + filter;
        return OpenFile;
    }
    QString SaveFileName(QWidget *, const QString &title, const QString &, const QString &filter, const QString &) override
    {
        Asked << title + QLatin1Char('|') + filter;
        return SaveFile;
    }
    std::optional<int> AskNumber(QWidget *, const QString &title, const QString &prompt, int, int maximum) override
    {
        Asked << title + QLatin1Char('|') + prompt;
        // With no number set the prompt acts as cancelled.
        if (!Number) return std::nullopt;
        // The preset number is capped at the dialog's maximum, e.g. 50 with a maximum of 20
        // returns 20.
        return qMin(*Number, maximum);
    }
    // Margins are returned without adding anything to Asked.
    std::optional<TPrintMargins> AskMargins(QWidget *, const TPrintMargins &) override { return Margins; }
    std::optional<TColor> Color;
    std::optional<TColor> AskColor(QWidget *, const QString &title, TColor, bool) override
    {
        // The colour and text prompts record only their title.
        Asked << title;
        return Color;
    }
    std::optional<QString> Text;
    std::optional<QString> AskText(QWidget *, const QString &title, const QString &, const QString &) override
    {
        Asked << title;
        return Text;
    }
};

} // namespace fw::test
