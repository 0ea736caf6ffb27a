#pragma once
// How model code talks to the user: the UI implements these, tests script them. Model code never
// opens a window.

#include <QString>

namespace fw {

enum class TMsgKind { Warning, Error, Information, Confirmation };
enum class TMsgButtons { OK, YesNo, OKCancel };
enum class TMsgResult { OK, Cancel, Yes, No };

class IPrompt {
public:
    virtual ~IPrompt() = default;
    virtual TMsgResult Show(TMsgKind kind, const QString &text, TMsgButtons buttons = TMsgButtons::OK) = 0;

    void Warning(const QString &text) { Show(TMsgKind::Warning, text); }
    void Error(const QString &text) { Show(TMsgKind::Error, text); }
    void Information(const QString &text) { Show(TMsgKind::Information, text); }
    bool ConfirmYesNo(const QString &text) { return Show(TMsgKind::Confirmation, text, TMsgButtons::YesNo) == TMsgResult::Yes; }
    bool ConfirmOKCancel(const QString &text) { return Show(TMsgKind::Confirmation, text, TMsgButtons::OKCancel) == TMsgResult::OK; }
};

class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Start(const QString &caption, int maximum) = 0;   // shows the window
    virtual void SetCaption(const QString &caption) = 0;
    virtual void SetMaximum(int maximum) = 0;
    virtual void Step(int by = 1) = 0;                               // lets events run now and then
    virtual void SetPosition(int position) = 0;
    virtual bool Cancelled() const = 0;
    virtual void Finish() = 0;                                       // hides the window
};

// A progress that shows nothing (tests, headless runs).
class TNullProgress final : public IProgress {
public:
    void Start(const QString &, int) override {}
    void SetCaption(const QString &) override {}
    void SetMaximum(int) override {}
    void Step(int) override {}
    void SetPosition(int) override {}
    bool Cancelled() const override { return false; }
    void Finish() override {}
};

} // namespace fw
