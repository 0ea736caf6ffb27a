/*
 * These tests check a task pool and a page-touching helper. Tasks given to Add each run once, on a
 * thread index inside [0, Threads()), and that includes tasks queued by tasks that are already
 * running. ForEach, called from inside a task, covers an index range across the pool. When several
 * tasks throw, Run rethrows the failure that comes first by the order value passed to Add, not the
 * one that happens first in time. The last test touches a block that sits inside a larger buffer,
 * part by part through the pool, and checks that only pages wholly inside that block were written.
 */
#include "foundation/large_blocks.h"
#include "foundation/task_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using namespace fw;

namespace {

// Turns the runtime_error that Run rethrows into its message, so a test can compare which failure
// reached the caller; "none" means the run raised nothing.
std::string FailureOf(TTaskPool &pool)
{
    try {
        pool.Run();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "none";
}

} // namespace

TEST(TaskPool, RunsEveryTaskAndTheTasksTheyQueue)
{
    // One thread gives the plain serial path, and eight gives more threads than there is work
    // early on.
    for (int threads : {1, 3, 8}) {
        TTaskPool pool(threads);
        // Slots 0-19 count the added tasks and slots 20-39 count the tasks each of them queues;
        // every slot must end at exactly 1.
        std::vector<std::atomic<int>> runs(40);
        std::atomic<bool> outsideRange{false};
        for (int i = 0; i < 20; ++i)
            pool.Add([&, i](int thread) {
                // A thread index outside the pool's range is recorded rather than asserted, and it
                // is checked once the run is over.
                if (thread < 0 || thread >= pool.Threads())
                    outsideRange = true;
                ++runs[std::size_t(i)];
                // Queued while the run is under way, with order 20+i, and the alternating third
                // argument exercises both of its values.
                pool.Add([&, i](int) { ++runs[std::size_t(20 + i)]; }, 20 + i, i % 2 == 0);
            }, i);
        pool.Run();
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ(runs[i], 1) << "task " << i << " with " << threads << " threads";
        EXPECT_FALSE(outsideRange);
    }
}

TEST(TaskPool, ForEachCoversEveryIndexOnceFromATask)
{
    TTaskPool pool(4);
    std::vector<std::atomic<int>> hits(1000);
    // ForEach is reached through Run with a single task, so 1000 indices are shared among the four
    // threads.
    pool.Run([&](int) { pool.ForEach(hits.size(), [&](std::size_t i) { ++hits[i]; }); }, 0);
    for (std::size_t i = 0; i < hits.size(); ++i)
        ASSERT_EQ(hits[i], 1) << i;

    TTaskPool alone(1);   // no helper: the caller does it all
    std::vector<int> seen;
    // With a single thread the indices arrive in order from the caller alone, so a vector with no
    // lock is enough here.
    alone.ForEach(5, [&](std::size_t i) { seen.push_back(int(i)); });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(TaskPool, TheFailureFirstInOrderReachesTheCaller)
{
    // Whichever thread fails first, the failure a serial run would meet first is rethrown, and
    // tasks after it in order are dropped.
    for (int threads : {1, 2, 8}) {
        TTaskPool pool(threads);
        std::atomic<int> laterRuns{0};
        for (int i = 0; i < 50; ++i)
            pool.Add([&, i](int) {
                // Tasks 7 and 30 both throw, and 7 is the earlier in order.
                if (i == 7 || i == 30)
                    throw std::runtime_error("task " + std::to_string(i));
                if (i > 30)
                    ++laterRuns;
            }, i);
        // Queued first, ordered last: it fails too but a serial run would never reach it.
        pool.Add([](int) { throw std::runtime_error("task 99"); }, 99, true);
        // The candidates are 7, 30 and 99, and the lowest order, 7, must win however the threads
        // interleave.
        EXPECT_EQ(FailureOf(pool), "task 7") << threads << " threads";
        // Only one thread proves that nothing after the failure ran; with more threads, later
        // tasks may already have started.
        if (threads == 1) {
            EXPECT_EQ(laterRuns, 0);
        }
    }

    TTaskPool pool(4);
    // A failure in a task that another task queued during the run still reaches the caller.
    pool.Add([&](int) { pool.Add([](int) { throw std::runtime_error("queued by a task"); }, 1); }, 0);
    EXPECT_EQ(FailureOf(pool), "queued by a task");

    TTaskPool each(4);
    std::string what;
    try {
        each.Run([&](int) {
            each.ForEach(100, [](std::size_t i) {
                if (i == 13 || i == 60)
                    throw std::runtime_error("index " + std::to_string(i));
            });
        }, 0);
    } catch (const std::runtime_error &e) {
        what = e.what();
    }
    // As with tasks, index 13 beats index 60 regardless of which thread threw first.
    EXPECT_EQ(what, "index 13");
}

TEST(LargeBlocks, TouchedPagesStayInsideTheirBlock)
{
    // 9 MiB is filled with 0x5a so that any byte set to zero shows it was touched.
    std::vector<unsigned char> block(std::size_t(9) << 20, 0x5a);
    const std::size_t margin = 5000;   // more than a page
    unsigned char *const inside = block.data() + margin;
    const std::size_t bytes = block.size() - 2 * margin;
    AdviseHugePages(inside, bytes);
    const std::size_t parts = TouchParts(inside, bytes);
    EXPECT_GE(parts, std::size_t(4));
    TTaskPool pool(4);
    pool.Run([&](int) { pool.ForEach(parts, [&](std::size_t i) { TouchPart(inside, bytes, i); }); }, 0);
    // Ten bytes cannot hold a whole page, so there are no parts to touch.
    EXPECT_EQ(TouchParts(block.data() + 1, 10), std::size_t(0));   // less than a page
    for (std::size_t i = 0; i < margin; ++i) {
        ASSERT_EQ(block[i], 0x5a) << i;
        ASSERT_EQ(block[block.size() - 1 - i], 0x5a) << i;
    }
    const auto from = reinterpret_cast<std::uintptr_t>(inside);
    const std::uintptr_t page = 4096;
    // This is the floor of the end minus the ceiling of the start. For example, from=5000 and
    // bytes=8200 give 13200/4096=3 and 9095/4096=2, which is 1 page.
    const auto pages = std::ptrdiff_t((from + bytes) / page - (from + page - 1) / page);   // pages wholly inside
    // Exactly one zero byte per page wholly inside is expected, while partial pages at either end
    // and the margins keep 0x5a.
    EXPECT_EQ(std::count(block.begin(), block.end(), 0), pages);
}
