#pragma once
// A few threads working through a queue of independent tasks; a running task may queue more.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace fw {

class TTaskPool {
public:
    // A task gets the number of the thread running it (0 .. threads - 1), for per-thread storage.
    using TTask = std::function<void(int thread)>;

    explicit TTaskPool(int threads);

    int Threads() const { return FThreads; }
    // Queues a task. order: where the task stands in a serial run of the same work; it decides
    // which failure Run reports. first: run before the tasks already queued.
    void Add(TTask task, std::int64_t order, bool first = false);
    // Runs the queued tasks and those they queue on the threads (the caller is thread 0) and
    // returns when all are done. After a task throws, tasks ordered after it are dropped and the
    // exception of the task first in order is rethrown, as a serial run would throw it.
    void Run();
    // The same, with onCaller run on the calling thread first, as a task of that order.
    void Run(const TTask &onCaller, std::int64_t order);

    // From a task running on this pool (or before Run): fn(0) .. fn(count - 1) on the pool's
    // threads, the calling one included; returns when all are done. Rethrows the exception of
    // the lowest i that threw.
    void ForEach(std::size_t count, const std::function<void(std::size_t i)> &fn);

private:
    struct TItem {
        TTask Task;
        std::int64_t Order = 0;
    };
    void Work(int thread);
    void Finished(std::exception_ptr failure, std::int64_t order);

    int FThreads = 1;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TItem> FQueue;
    int FRunning = 0;
    std::exception_ptr FFailure;
    std::int64_t FFailureOrder = 0;
};

// Threads worth using for a large computation on this machine (1 to 8).
int ComputeThreads();

} // namespace fw
