/*
 * Puts the desktop clipboard behind ITextClipboard as one shared instance, and keeps track of what
 * a view copied so that Empty clears only that text.
 */
#include "tables/ui/text_clipboard.h"

#include "foundation/clipboard_lock.h"

#include <QClipboard>
#include <QGuiApplication>

namespace fw {

namespace {

class TSystemClipboard final : public ITextClipboard {
public:
    QString Text() const override
    {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        // With no application clipboard, the text is empty.
        return clipboard ? clipboard->text() : QString();
    }
    void SetText(const QString &text) override
    {
        TClipboardGuard guard;
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    }
};

} // namespace

ITextClipboard &SystemClipboard()
{
    // Created on first use; every caller gets the same instance.
    static TSystemClipboard clipboard;
    return clipboard;
}

void TViewClipboard::Copy(const QString &text)
{
    FClipboard->SetText(text);
    FCopied = text;
    FHolds = true;
}

// Clears only while the clipboard still holds this view's non-empty copy. After copying "123", if
// another program has put "abc" there, "abc" stays; either way the copy is forgotten.
void TViewClipboard::Empty()
{
    if (FHolds && FClipboard->Text() == FCopied && !FCopied.isEmpty())
        FClipboard->SetText(QString());
    FHolds = false;
    FCopied.clear();
}

} // namespace fw
