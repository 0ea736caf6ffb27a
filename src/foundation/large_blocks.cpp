/*
 * Gives large blocks huge-page advice on their aligned inside and splits the touching of their
 * pages into huge-page-sized parts, so that several threads can each touch one part.
 */
#include "foundation/large_blocks.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace fw {

namespace {

// 2 MiB, the huge page size assumed here.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t PageSize()
{
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    return page;
}

} // namespace

void AdviseHugePages(const void *data, std::size_t bytes)
{
    if (bytes < kHugePage)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // The advice covers only whole huge pages: a block at 1 MiB of 5 MiB gives first 2 MiB and
    // last 6 MiB, so 4 MiB is advised.
    const std::uintptr_t first = (begin + kHugePage - 1) / kHugePage * kHugePage;
    const std::uintptr_t last = (begin + bytes) / kHugePage * kHugePage;
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

namespace {

// The block's pages: [first, last), and where its first huge page begins.
struct TPages {
    TPages(const void *data, std::size_t bytes)
    {
        const std::size_t page = PageSize();
        // The start is rounded up and the end rounded down to small pages, so only pages wholly
        // inside are touched; max keeps a tiny block empty rather than reversed.
        first = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
        last = std::max(first, (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page);
        base = first / kHugePage * kHugePage;
    }
    std::uintptr_t first, last, base;
};

} // namespace

std::size_t TouchParts(const void *data, std::size_t bytes)
{
    const TPages pages(data, bytes);
    // The number of huge-page steps from base to last: with 4 KiB pages, first 0x201000 and last
    // 0x600000, base is 0x200000 and there are 2 parts.
    return pages.last > pages.first ? (pages.last - pages.base + kHugePage - 1) / kHugePage : 0;
}

void TouchPart(void *data, std::size_t bytes, std::size_t i)
{
    const TPages pages(data, bytes);
    // Part i is its huge page clipped to [first, last), so the first and last parts may be short.
    const std::uintptr_t from = std::max<std::uintptr_t>(pages.base + i * kHugePage, pages.first);
    const std::uintptr_t to = std::min<std::uintptr_t>(pages.base + (i + 1) * kHugePage, pages.last);
    for (std::uintptr_t p = from; p < to; p += PageSize())
        *reinterpret_cast<volatile unsigned char *>(p) = 0;
}

} // namespace fw
