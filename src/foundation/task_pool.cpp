/*
 * Runs queued tasks on helper threads that Run starts and on the calling thread, all through Work,
 * which holds FLock except while a task runs. FRunning counts tasks in progress; a worker leaves
 * only when the queue is empty and nothing runs, since only a running task can queue more.
 * Finished keeps the failure earliest in order and drops queued tasks ordered after it, and Add
 * refuses such tasks too; Run rethrows that failure after the helpers are joined. ForEach shares
 * one atomic index among queued helper tasks and the caller.
 */
#include "foundation/task_pool.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>


namespace fw {

TTaskPool::TTaskPool(int threads) : FThreads(std::max(threads, 1))
{
}

void TTaskPool::Add(TTask task, std::int64_t order, bool first)
{
    {
        std::lock_guard lock(FLock);
        // A task ordered after a recorded failure would not have run in a serial run either, so it
        // is dropped here.
        if (FFailure && order > FFailureOrder)
            return;
        if (first)
            FQueue.push_front({std::move(task), order});
        else
            FQueue.push_back({std::move(task), order});
    }
    FChanged.notify_one();
}

// Called with the lock held when a task has ended.
void TTaskPool::Finished(std::exception_ptr failure, std::int64_t order)
{
    --FRunning;
    // Only the failure earliest in order is kept: failures at orders 7 then 3 leave 3, and queued
    // tasks with an order above 3 are erased.
    if (failure && (!FFailure || order < FFailureOrder)) {
        FFailure = failure;
        FFailureOrder = order;
        std::erase_if(FQueue, [this](const TItem &queued) { return queued.Order > FFailureOrder; });
    }
    // Every waiting worker must wake to see that the queue is empty and nothing runs, so each can
    // return.
    if (FRunning == 0 && FQueue.empty())
        FChanged.notify_all();
}

void TTaskPool::Work(int thread)
{
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return !FQueue.empty() || FRunning == 0; });
        if (FQueue.empty())
            return;   // nothing queued and nothing running that could queue more
        TItem item = std::move(FQueue.front());
        FQueue.pop_front();
        // Counted before unlocking, so no other worker sees FRunning at zero and leaves while this
        // task may still queue more.
        ++FRunning;
        lock.unlock();
        std::exception_ptr failure;
        try {
            item.Task(thread);
        } catch (...) {
            failure = std::current_exception();
        }
        item.Task = nullptr;   // what the task holds goes before the lock is taken again
        lock.lock();
        Finished(failure, item.Order);
    }
}

void TTaskPool::Run()
{
    Run(nullptr, 0);
}

void TTaskPool::Run(const TTask &onCaller, std::int64_t order)
{
    if (onCaller) {
        std::lock_guard lock(FLock);
        ++FRunning;   // the helpers wait for what it may queue
    }
    {
        // The jthreads join when this block ends, so every task has finished before FFailure is
        // read below.
        std::vector<std::jthread> helpers;
        helpers.reserve(std::size_t(FThreads - 1));
        try {
            for (int t = 1; t < FThreads; ++t)
                helpers.emplace_back([this, t] { Work(t); });
        } catch (const std::system_error &) {
            // no more threads to be had: those running and the caller do the work
        }
        if (onCaller) {
            std::exception_ptr failure;
            try {
                onCaller(0);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(FLock);
            Finished(failure, order);
        }
        // The caller works as thread 0 until the queue is empty and nothing runs.
        Work(0);
    }
    if (FFailure)
        std::rethrow_exception(FFailure);
}

void TTaskPool::ForEach(std::size_t count, const std::function<void(std::size_t i)> &fn)
{
    struct TShared {
        std::atomic<std::size_t> Next{0};
        std::size_t Done = 0;
        std::size_t FailedAt = 0;
        std::exception_ptr Failure;
        std::mutex Lock;
        std::condition_variable AllDone;
    };
    if (count == 0)
        return;
    auto shared = std::make_shared<TShared>();
    auto work = [shared, count, &fn] {
        // The fetch-and-increment gives each i to exactly one thread; a thread leaves once the
        // index it takes reaches count.
        for (std::size_t i; (i = shared->Next++) < count;) {
            std::exception_ptr failure;
            try {
                fn(i);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(shared->Lock);
            // Keeps the lowest failing i: failures at i = 5 and then i = 2 leave 2.
            if (failure && (!shared->Failure || i < shared->FailedAt)) {
                shared->Failure = failure;
                shared->FailedAt = i;
            }
            if (++shared->Done == count)
                shared->AllDone.notify_all();
        }
    };
    // Helpers that come when every i is taken return at once, without touching fn.
    const std::size_t helpers = std::min(count, std::size_t(FThreads)) - 1;
    for (std::size_t t = 0; t < helpers; ++t)
        Add([work](int) { work(); }, std::numeric_limits<std::int64_t>::min(), true);
    work();
    std::unique_lock lock(shared->Lock);
    // Waits for indices still being run by helper tasks on other threads.
    shared->AllDone.wait(lock, [&] { return shared->Done == count; });
    if (shared->Failure)
        std::rethrow_exception(shared->Failure);
}

int ComputeThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0, which the clamp turns into 1.
    return int(std::clamp(n, 1u, 8u));
}

} // namespace fw
