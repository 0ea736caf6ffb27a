#pragma once
// The clipboard as the reference-table views use it: plain text only. The program uses the system
// clipboard; tests put a recorder in its place.

#include <QString>

namespace fw {

class ITextClipboard {
public:
    virtual ~ITextClipboard() = default;
    virtual QString Text() const = 0;
    virtual void SetText(const QString &text) = 0;
};

// The desktop's clipboard (QClipboard).
ITextClipboard &SystemClipboard();

// One view's use of the clipboard: what it copied, and emptying it only while it still holds that
// text, so that text another program put there since is never wiped.
class TViewClipboard {
public:
    explicit TViewClipboard(ITextClipboard &clipboard) : FClipboard(&clipboard) {}
    void UseClipboard(ITextClipboard &clipboard) { FClipboard = &clipboard; }
    void Copy(const QString &text);
    void Empty();
    ITextClipboard &Clipboard() const { return *FClipboard; }

private:
    ITextClipboard *FClipboard;
    QString FCopied;
    bool FHolds = false;
};

} // namespace fw
