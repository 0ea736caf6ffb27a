#pragma once
// Runs a function when the scope ends, however it ends.

#include <utility>

namespace fw {

template <typename F>
class TScopeExit {
public:
    explicit TScopeExit(F f) : FRun(std::move(f)) {}
    ~TScopeExit() { FRun(); }
    TScopeExit(const TScopeExit &) = delete;
    TScopeExit &operator=(const TScopeExit &) = delete;

private:
    F FRun;
};

} // namespace fw
