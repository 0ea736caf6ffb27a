#pragma once
// A prompt that answers OK and keeps every message it was shown.

#include "foundation/prompt.h"

#include <QStringList>

#include <vector>

namespace fw::test_support {

class TRecordingPrompt final : public IPrompt {
public:
    TMsgResult Show(TMsgKind kind, const QString &text, TMsgButtons) override
    {
        Kinds.push_back(kind);
        Texts << text;
        return TMsgResult::OK;
    }
    std::vector<TMsgKind> Kinds;
    QStringList Texts;
};

} // namespace fw::test_support
