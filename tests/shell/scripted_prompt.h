#pragma once
// A prompt that records every message and answers from a script.

#include "foundation/prompt.h"

#include <QString>
#include <deque>
#include <vector>

namespace fw::test {

class TScriptedPrompt final : public IPrompt {
public:
    struct TShown {
        TMsgKind Kind;
        QString Text;
    };
    std::vector<TShown> Shown;
    std::deque<TMsgResult> Answers;   // empty: OK / Yes

    TMsgResult Show(TMsgKind kind, const QString &text, TMsgButtons buttons) override
    {
        Shown.push_back({kind, text});
        if (!Answers.empty()) {
            const TMsgResult r = Answers.front();
            Answers.pop_front();
            return r;
        }
        return buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
    }
    QString Last() const { return Shown.empty() ? QString() : Shown.back().Text; }
};

// A TCP port nobody listens on at the moment.
int FreePort();
// The text of a file, or a null QByteArray when it does not exist.
QByteArray ReadAll(const QString &path);

} // namespace fw::test
