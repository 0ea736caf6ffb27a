#pragma once
// Worksheets whose DIMENSIONS record is smaller than their cells (stale writers leave it a row or
// a column short): libfreexl refuses a cell outside it, so the helper reads a copy of the file in
// which each such record is widened to the cells. Every offset is checked against the file: a
// damaged file gives no copy.

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace fw::xls_frames {

namespace extent_detail {

using TBytes = std::vector<unsigned char>;

inline std::uint32_t U16(const unsigned char *p) { return std::uint32_t(p[0] | p[1] << 8); }
inline std::uint32_t U32(const unsigned char *p) { return U16(p) | U16(p + 2) << 16; }

// A stream of a compound file: where each of its sectors lies in the file.
struct TStream {
    std::vector<std::size_t> Offsets;
    std::size_t Unit = 512;
    std::size_t Size = 0;
    bool At(std::size_t pos, std::size_t &offset) const
    {
        if (pos >= Size || pos / Unit >= Offsets.size())
            return false;
        offset = Offsets[pos / Unit] + pos % Unit;
        return true;
    }
};

class TCompoundFile {
public:
    explicit TCompoundFile(const TBytes &file) : file_(file) {}

    // Whether the search stopped at a part of the file that can't be: a chain that loops or leaves
    // the file, a table larger than the file.
    bool IsBroken() const { return broken_; }

    // The stream named Workbook (BIFF8) or Book (BIFF5).
    bool FindWorkbook(TStream &stream)
    {
        static const unsigned char kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (file_.size() < 512 || std::memcmp(file_.data(), kSignature, 8) != 0)
            return false;
        const std::uint32_t shift = U16(file_.data() + 0x1E), miniShift = U16(file_.data() + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return false;
        sector_ = std::size_t(1) << shift;
        sectors_ = std::max<std::size_t>(file_.size() / sector_, 1) - 1;   // after the header
        // Every count and chain is bounded by the sectors the file has: one longer loops.
        const std::uint32_t fatCount = U32(file_.data() + 0x2C);
        if (fatCount > sectors_)
            return Broken();
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(U32(file_.data() + 0x4C + 4 * i));
        for (std::uint32_t difat = U32(file_.data() + 0x44); difat < kLast && fatSectors.size() < fatCount;) {
            const unsigned char *p = Sector(difat);
            if (!p)
                return Broken();
            for (std::size_t i = 0; i + 1 < sector_ / 4 && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(U32(p + 4 * i));
            difat = U32(p + sector_ - 4);
        }
        for (std::uint32_t s : fatSectors) {
            const unsigned char *p = Sector(s);
            if (!p)
                return Broken();
            for (std::size_t i = 0; i < sector_ / 4; ++i)
                fat_.push_back(U32(p + 4 * i));
        }
        TStream directory;
        if (!Chain(U32(file_.data() + 0x30), fat_, directory.Offsets, sector_, nullptr))
            return false;
        TBytes entries;
        for (std::size_t offset : directory.Offsets)
            entries.insert(entries.end(), file_.begin() + std::ptrdiff_t(offset), file_.begin() + std::ptrdiff_t(offset + sector_));
        if (entries.size() < 128)
            return false;
        for (std::size_t e = 0; e + 128 <= entries.size(); e += 128) {
            const unsigned char *entry = entries.data() + e;
            if (entry[0x42] != 2 || !(Named(entry, "Workbook") || Named(entry, "Book")))
                continue;
            stream.Size = U32(entry + 0x78);
            if (stream.Size >= U32(file_.data() + 0x38)) {
                stream.Unit = sector_;
                return Chain(U32(entry + 0x74), fat_, stream.Offsets, sector_, nullptr);
            }
            // A small stream lives in the mini stream, held by the root entry.
            TStream container, miniFat;
            std::vector<std::uint32_t> miniTable;
            if (!Chain(U32(entries.data() + 0x74), fat_, container.Offsets, sector_, nullptr) ||
                !Chain(U32(file_.data() + 0x3C), fat_, miniFat.Offsets, sector_, nullptr))
                return false;
            container.Size = container.Offsets.size() * sector_;
            for (std::size_t offset : miniFat.Offsets)
                for (std::size_t i = 0; i < sector_ / 4; ++i)
                    miniTable.push_back(U32(file_.data() + offset + 4 * i));
            stream.Unit = 64;
            return Chain(U32(entry + 0x74), miniTable, stream.Offsets, 64, &container);
        }
        return false;
    }

private:
    static constexpr std::uint32_t kLast = 0xFFFFFFFA;   // above: end of chain, free, FAT's own

    const unsigned char *Sector(std::uint32_t s) const
    {
        const std::size_t offset = (std::size_t(s) + 1) * sector_;
        return s < kLast && offset + sector_ <= file_.size() ? file_.data() + offset : nullptr;
    }

    // The file offsets of the units of a chain, each unit in the file (or in the container).
    bool Chain(std::uint32_t s, const std::vector<std::uint32_t> &table, std::vector<std::size_t> &offsets, std::size_t unit,
               const TStream *container) const
    {
        while (s < kLast) {
            if (s >= table.size() || offsets.size() >= (container ? container->Size / unit : sectors_))
                return Broken();   // out of the table, or longer than there are units: a loop
            std::size_t offset = 0;
            if (container) {
                std::size_t end = 0;
                if (!container->At(std::size_t(s) * unit, offset) || !container->At(std::size_t(s) * unit + unit - 1, end) ||
                    end != offset + unit - 1)
                    return Broken();
            } else if (const unsigned char *p = Sector(s)) {
                offset = std::size_t(p - file_.data());
            } else {
                return Broken();
            }
            offsets.push_back(offset);
            s = table[s];
        }
        return true;
    }

    static bool Named(const unsigned char *entry, const char *name)
    {
        const std::size_t n = std::strlen(name);
        if (U16(entry + 0x40) != (n + 1) * 2)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (U16(entry + 2 * i) != std::uint32_t(static_cast<unsigned char>(name[i])))
                return false;
        return true;
    }

    bool Broken() const
    {
        broken_ = true;
        return false;
    }

    const TBytes &file_;
    mutable bool broken_ = false;
    std::size_t sector_ = 512, sectors_ = 0;
    std::vector<std::uint32_t> fat_;
};

// The bytes of the file at path, and its workbook stream (where it lies, and its bytes as far as
// they are in the file); false when the file is no compound file that holds one (broken tells
// whether its compound file is damaged).
inline bool ReadWorkbookStream(const char *path, TBytes &file, TStream &stream, TBytes &biff, bool &broken)
{
    if (FILE *f = std::fopen(path, "rb")) {
        unsigned char chunk[65536];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            file.insert(file.end(), chunk, chunk + n);
        std::fclose(f);
    }
    TCompoundFile compound(file);
    const bool found = compound.FindWorkbook(stream);
    broken = compound.IsBroken();
    if (!found)
        return false;
    for (std::size_t pos = 0, offset = 0; pos < stream.Size && stream.At(pos, offset); ++pos)
        biff.push_back(file[offset]);
    return true;
}

} // namespace extent_detail

// Whether the workbook at path is encrypted as a writer encrypts it: its FILEPASS record right
// after the workbook's BOF (a WRITEPROT may come between). libfreexl takes a FILEPASS anywhere,
// e.g. a damaged record's type, for a password. A file that is no compound file (BIFF2-4) is not
// looked at: true.
inline bool FilePassLeadsWorkbook(const char *path)
{
    using namespace extent_detail;
    TBytes file, biff;
    TStream stream;
    bool broken = false;
    if (!ReadWorkbookStream(path, file, stream, biff, broken))
        return true;
    enum : std::uint32_t { kBof = 0x0809, kWriteProt = 0x0086, kFilePass = 0x002F };
    std::size_t pos = 0;
    for (int record = 0; record < 3 && pos + 4 <= biff.size(); ++record) {
        const std::uint32_t type = U16(biff.data() + pos), size = U16(biff.data() + pos + 2);
        if (record == 0 ? type != kBof : type == kFilePass)
            return record != 0;
        if (record > 0 && type != kWriteProt)
            return false;
        pos += 4 + size;
    }
    return false;
}

// A descriptor of a copy of the file at path in which every worksheet's DIMENSIONS record holds
// its cells, or -1 when no record needs it (or the file can't be followed; broken tells whether
// its compound file is damaged).
inline int CopyWithCellExtent(const char *path, bool &broken)
{
    using namespace extent_detail;
    TBytes file, biff;
    TStream stream;
    if (!ReadWorkbookStream(path, file, stream, biff, broken))
        return -1;

    // Cell records start with their u16 row and column; a MULRK ends with its last column.
    enum : std::uint32_t { kBof = 0x0809, kEof = 0x000A, kDimensions = 0x0200, kMulRk = 0x00BD };
    static const std::uint32_t kCells[] = {0x0203, 0x0204, 0x0205, 0x027E, 0x00FD, 0x0006, 0x00D6, kMulRk};
    bool biff8 = true, inSheet = false, widened = false;
    std::size_t dimensions = 0;   // where the current sheet's record lies in the stream; 0: none
    std::uint32_t rows = 0, cols = 0;
    for (std::size_t pos = 0; pos + 4 <= biff.size();) {
        const std::uint32_t type = U16(biff.data() + pos), size = U16(biff.data() + pos + 2);
        const unsigned char *body = biff.data() + pos + 4;
        if (pos + 4 + size > biff.size())
            break;
        if (type == kBof && size >= 4) {
            if (pos == 0)
                biff8 = U16(body) == 0x0600;
            inSheet = U16(body + 2) == 0x0010;
            dimensions = 0;
            rows = cols = 0;
        } else if (inSheet && type == kDimensions && size >= (biff8 ? 12u : 8u)) {
            dimensions = pos + 4;
        } else if (inSheet && size >= 4 && std::find(std::begin(kCells), std::end(kCells), type) != std::end(kCells)) {
            rows = std::max(rows, U16(body) + 1);
            cols = std::max(cols, (type == kMulRk && size >= 6 ? U16(body + size - 2) : U16(body + 2)) + 1);
        } else if (inSheet && type == kEof && dimensions > 0) {
            // rwMac and colMac, one past the last row and column: u32 and u16 in BIFF8, u16 before.
            const std::size_t rowAt = dimensions + (biff8 ? 4 : 2), colAt = dimensions + (biff8 ? 10 : 6);
            const std::uint32_t dimRows = biff8 ? U32(biff.data() + rowAt) : U16(biff.data() + rowAt), dimCols = U16(biff.data() + colAt);
            const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
                for (int i = 0; i < bytes; ++i) {
                    std::size_t offset = 0;
                    if (stream.At(at + std::size_t(i), offset))
                        file[offset] = static_cast<unsigned char>(value >> (8 * i));
                }
            };
            if (rows > dimRows && (biff8 || rows <= 0xFFFF)) {
                put(rowAt, rows, biff8 ? 4 : 2);
                widened = true;
            }
            if (cols > dimCols && cols <= 0xFFFF) {
                put(colAt, cols, 2);
                widened = true;
            }
            inSheet = false;
        }
        pos += 4 + size;
    }
    if (!widened)
        return -1;
    const int fd = memfd_create("fenwick-xls-widened", MFD_CLOEXEC);
    std::size_t done = 0;
    while (fd >= 0 && done < file.size()) {
        const ssize_t n = write(fd, file.data() + done, file.size() - done);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += std::size_t(n);
    }
    return fd;
}

} // namespace fw::xls_frames
