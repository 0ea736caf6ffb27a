#pragma once
// Large blocks of working memory. A page touched for the first time is costly on the machines
// the program runs on (a fault, then the host's own mapping), so large blocks ask for huge pages
// and may have their pages touched on several threads before one thread fills them.

#include <cstddef>
#include <vector>

namespace fw {

// Asks for huge pages on the whole 2 MB pages inside [data, data + bytes) (a hint: without them
// the block has small pages).
void AdviseHugePages(const void *data, std::size_t bytes);

// Room for n elements; a new block large enough gets huge pages.
template <typename T>
void ReserveLarge(std::vector<T> &v, std::size_t n)
{
    if (v.capacity() >= n)
        return;
    v.reserve(n);
    AdviseHugePages(v.data(), v.capacity() * sizeof(T));
}

// A block's pages touched in parts (whole huge pages), on as many threads as there are parts:
// TouchParts parts, TouchPart(i) writes a zero byte on each page of part i that lies wholly in
// [data, data + bytes). Only for storage about to be filled (raw storage, or bytes nobody reads
// yet); best after AdviseHugePages.
std::size_t TouchParts(const void *data, std::size_t bytes);
void TouchPart(void *data, std::size_t bytes, std::size_t i);

} // namespace fw
