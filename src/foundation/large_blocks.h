#pragma once
// Large arrays filled at once: their memory taken in huge pages where the system allows it. On
// this platform a first-touched page is expensive; one 2 MB page costs a small part of 512 pages.

#include <cstddef>
#include <vector>

namespace fw {

// Asks for huge pages under [data, data + bytes) (whole 2 MB pages inside it only). Blocks below
// a few MB are left alone. Nothing changes what the memory holds.
void AdviseHugePages(void *data, std::size_t bytes);

// Reserves room for n elements; a new block of several MB gets huge pages before it is touched.
template <typename T>
void ReserveLarge(std::vector<T> &v, std::size_t n)
{
    if (v.capacity() >= n)
        return;
    v.reserve(n);
    AdviseHugePages(v.data(), v.capacity() * sizeof(T));
}

} // namespace fw
