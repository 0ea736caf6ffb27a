#pragma once
// How model code talks to the user: the UI implements these, tests script them. Model code never
// opens a window.

#include <QElapsedTimer>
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

// Another progress shown only once a run has lasted delayMs: a short run shows no window. Until then
// it keeps the caption, the maximum and the position, and starts the other progress with them.
class TDelayedProgress final : public IProgress {
public:
    TDelayedProgress(IProgress &shown, int delayMs) : FShown(shown), FDelayMs(delayMs) {}
    ~TDelayedProgress() override { Finish(); }

    void Start(const QString &caption, int maximum) override
    {
        Finish();
        FCaption = caption;
        FMaximum = maximum;
        FPosition = 0;
        FSince.start();
        ShowWhenDue();
    }
    void SetCaption(const QString &caption) override
    {
        FCaption = caption;
        if (FStarted)
            FShown.SetCaption(caption);
    }
    void SetMaximum(int maximum) override
    {
        FMaximum = maximum;
        if (FStarted)
            FShown.SetMaximum(maximum);
    }
    void Step(int by = 1) override
    {
        FPosition += by;
        if (FStarted)
            FShown.Step(by);
        else
            ShowWhenDue();
    }
    void SetPosition(int position) override
    {
        FPosition = position;
        if (FStarted)
            FShown.SetPosition(position);
        else
            ShowWhenDue();
    }
    bool Cancelled() const override { return FStarted && FShown.Cancelled(); }
    void Finish() override
    {
        if (FStarted)
            FShown.Finish();
        FStarted = false;
        FSince.invalidate();
    }
    bool Started() const { return FStarted; }

private:
    void ShowWhenDue()
    {
        if (FStarted || !FSince.isValid() || FSince.elapsed() < FDelayMs)
            return;
        FStarted = true;
        FShown.Start(FCaption, FMaximum);
        if (FPosition != 0)
            FShown.SetPosition(FPosition);
    }

    IProgress &FShown;
    int FDelayMs;
    QString FCaption;
    int FMaximum = 0;
    int FPosition = 0;
    QElapsedTimer FSince;
    bool FStarted = false;
};

} // namespace fw
