// fenwick-xls: reads the first worksheet of an Excel 97-2003 workbook with libfreexl and writes its
// cells to standard output. The program reads every .xls through it, so that a damaged file that
// breaks the library ends this process only.
//
// Output, little-endian: the magic "FWXLS01\n", a u32 status (xls_frames.h); for status 0 the u32
// row and column counts, then one record a non-empty cell: u8 kind, u32 row, u32 column and the
// value (i32, f64, or u32 length and UTF-8 bytes), and last the u8 end mark with the u32 count of
// records. The answer is gathered whole and written in one go. One process reads one file. Its
// memory, time and answer are bounded by the program that starts it.

#include "foundation/inherited_descriptors.h"
#include "sheet/xls_helper/xls_cells.h"
#include "sheet/xls_helper/xls_extent.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

using namespace fw::xls_frames;

std::vector<unsigned char> out;

void PutU8(unsigned v) { out.push_back(static_cast<unsigned char>(v)); }
void PutU32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutU64(std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

int Finish(TStatus status)
{
    if (status != TStatus::Ok) {
        out.assign(kMagic, kMagic + kMagicSize);
        PutU32(std::uint32_t(status));
    }
    if (out.size() > kMaxAnswerBytes)
        return 1;
    for (std::size_t done = 0; done < out.size();) {
        const ssize_t n = write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 1;
        done += std::size_t(n);
    }
    return 0;
}

// Page faults taken one by one are much of what a read costs: the memory that the library's cells
// and the answer will take is mapped in one go (in the heap, which is not trimmed below it), and
// the answer, about as large as the file, is reserved so that it is not copied as it grows.
void PrepareMemory(std::size_t fileBytes)
{
    constexpr std::size_t kMostMapped = std::size_t(32) << 20;
    mallopt(M_MMAP_THRESHOLD, int(kMostMapped));
    mallopt(M_TRIM_THRESHOLD, int(kMostMapped * 2));
    const std::size_t want = std::min(fileBytes * 4, kMostMapped);
    if (void *block = std::malloc(want)) {
        const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const std::uintptr_t begin = (std::uintptr_t(block) + page - 1) & ~(page - 1);
        const std::uintptr_t end = (std::uintptr_t(block) + want) & ~(page - 1);
        if (end > begin)
            madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
        std::free(block);
    }
    out.reserve(fileBytes * 2 + 4096);
}

// The answer for the cells of the file at path, in out; the status when there are none.
TStatus ReadInto(const char *path)
{
    out.assign(kMagic, kMagic + kMagicSize);
    PutU32(std::uint32_t(TStatus::Ok));
    std::uint32_t records = 0;
    const TStatus status = ReadXlsCells(
        path,
        [](unsigned rows, unsigned cols) {
            PutU32(rows);
            PutU32(cols);
        },
        [&records](unsigned r, unsigned c, TKind kind, const FreeXL_CellValue &v) {
            PutU8(unsigned(kind));
            PutU32(r);
            PutU32(c);
            ++records;
            if (kind == TKind::Int) {
                PutU32(std::uint32_t(v.value.int_value));
            } else if (kind == TKind::Double) {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &v.value.double_value, sizeof bits);
                PutU64(bits);
            } else {
                const std::size_t size = std::strlen(v.value.text_value);
                PutU32(std::uint32_t(size));
                out.insert(out.end(), v.value.text_value, v.value.text_value + size);
            }
        });
    if (status == TStatus::Ok) {
        PutU8(unsigned(TKind::End));
        PutU32(records);
    }
    return status;
}

int Read(const char *path)
{
    struct stat st;
    PrepareMemory(stat(path, &st) == 0 && st.st_size > 0 ? std::size_t(st.st_size) : 0);
    TStatus status = ReadInto(path);
    // A worksheet refused for a cell outside its DIMENSIONS record is read again from a copy
    // whose record holds every cell; a file whose compound structure is broken is damaged.
    if (status == TStatus::NoSheet || status == TStatus::Damaged) {
        bool broken = false;
        const int copy = CopyWithCellExtent(path, broken);
        if (broken)
            status = TStatus::Damaged;
        if (copy >= 0) {
            char name[64];
            std::snprintf(name, sizeof name, "/proc/self/fd/%d", copy);
            status = ReadInto(name);
            close(copy);
        }
    }
    return Finish(status);
}

int ReadGuarded(const char *path)
{
    try {
        return Read(path);
    } catch (const std::bad_alloc &) {
        return Finish(TStatus::TooLarge);
    }
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// libfreexl leaks a converted text when it refuses a file; the leak checker passes over that one.
extern "C" const char *__lsan_default_suppressions() { return "leak:convert_to_utf8\n"; }
#endif

int main(int argc, char **argv)
{
    fw::CloseInheritedDescriptors();   // what it is given comes on 0, 1 and 2
    if (argc != 2) {
        std::fputs("usage: fenwick-xls FILE.xls\n", stderr);
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlive the program that waits for the answer
    return ReadGuarded(argv[1]);
}
