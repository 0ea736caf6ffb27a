// fenwick-xls: reads the first worksheet of an Excel 97-2003 workbook with libfreexl and writes its
// cells to standard output. The program runs it for every .xls import, so that a damaged file that
// breaks the library ends this process only.
//
// Output, little-endian: the magic "FWXLS01\n", a u32 status (xls_frames.h); for status 0 the u32
// row and column counts, then one record a non-empty cell: u8 kind, u32 row, u32 column and the
// value (i32, f64, or u32 length and UTF-8 bytes), and last the u8 end mark with the u32 count of
// records.

#include "sheet/xls_helper/xls_frames.h"

#include <freexl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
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

// Writes what was gathered; past kFlushBytes it goes out at once.
bool Flush()
{
    const bool ok = out.empty() || std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    out.clear();
    return ok;
}

int Finish(TStatus status)
{
    if (status != TStatus::Ok) {
        out.clear();
        out.insert(out.end(), kMagic, kMagic + kMagicSize);
        PutU32(std::uint32_t(status));
    }
    return Flush() && std::fflush(stdout) == 0 ? 0 : 1;
}

class THandle {
public:
    ~THandle()
    {
        if (opened_)
            freexl_close(handle_);
    }
    int Open(const char *path)
    {
        opened_ = true;   // freexl wants a close even after a failed open
        return freexl_open(path, &handle_);
    }
    const void *Get() const { return handle_; }

private:
    const void *handle_ = nullptr;
    bool opened_ = false;
};

int Read(const char *path)
{
    THandle xls;
    if (xls.Open(path) != FREEXL_OK)
        return Finish(TStatus::Damaged);
    unsigned int info = 0;
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return Finish(TStatus::Password);
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        return Finish(TStatus::NoSheet);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(xls.Get(), 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.Get(), &rows, &cols) != FREEXL_OK)
        return Finish(TStatus::Damaged);

    out.insert(out.end(), kMagic, kMagic + kMagicSize);
    PutU32(std::uint32_t(TStatus::Ok));
    PutU32(rows);
    PutU32(cols);
    std::uint32_t records = 0;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.Get(), r, c, &v) != FREEXL_OK)
                return Finish(TStatus::Damaged);
            const auto head = [&](TKind kind) {
                PutU8(unsigned(kind));
                PutU32(r);
                PutU32(c);
                ++records;
            };
            switch (v.type) {
            case FREEXL_CELL_INT:
                head(TKind::Int);
                PutU32(std::uint32_t(v.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE: {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &v.value.double_value, sizeof bits);
                head(TKind::Double);
                PutU64(bits);
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_TIME:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: {
                const char *text = v.value.text_value ? v.value.text_value : "";
                const size_t size = std::strlen(text);
                if (size == 0)
                    break;
                const bool date = v.type == FREEXL_CELL_DATE || v.type == FREEXL_CELL_DATETIME;
                head(date ? TKind::Date : TKind::Text);
                PutU32(std::uint32_t(size));
                out.insert(out.end(), text, text + size);
                break;
            }
            default:
                break;
            }
            if (out.size() >= kFlushBytes && !Flush())
                return 1;
        }
    }
    PutU8(unsigned(TKind::End));
    PutU32(records);
    return Finish(TStatus::Ok);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: fenwick-xls FILE.xls\n", stderr);
        return 2;
    }
    return Read(argv[1]);
}
