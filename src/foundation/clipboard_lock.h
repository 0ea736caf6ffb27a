#pragma once
// Around each copy to the clipboard the program announces its use of it. Linux has no shared
// convention for that, so the lock returns at once; the pair stays so the callers keep their shape.

namespace fw {

inline void LockClipboard(int timeoutMs = 10000) { (void)timeoutMs; }
inline void UnlockClipboard() {}

// Holds the clipboard lock for a scope.
class TClipboardGuard {
public:
    explicit TClipboardGuard(int timeoutMs = 10000) { LockClipboard(timeoutMs); }
    ~TClipboardGuard() { UnlockClipboard(); }
    TClipboardGuard(const TClipboardGuard &) = delete;
    TClipboardGuard &operator=(const TClipboardGuard &) = delete;
};

} // namespace fw
