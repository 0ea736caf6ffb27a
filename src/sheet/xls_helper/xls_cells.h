#pragma once
// Walks the cells of a workbook's first worksheet with libfreexl: the helper's one reading of a
// file (benchmarks use it for the same read done in-process).

#include "sheet/xls_helper/xls_extent.h"
#include "sheet/xls_helper/xls_frames.h"

#include <freexl.h>

#include <cstring>

namespace fw::xls_frames {

class TXlsHandle {
public:
    TXlsHandle() = default;
    TXlsHandle(const TXlsHandle &) = delete;
    TXlsHandle &operator=(const TXlsHandle &) = delete;
    ~TXlsHandle()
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

// Calls sized(rows, columns) once the worksheet's extent is known and within what a worksheet can
// hold, then cell(row, column, kind, value) for each cell holding something, row by row; the
// value's text (Text and Date) is never empty. Answers Ok or why the file can't be read.
template <class TSized, class TCell>
TStatus ReadXlsCells(const char *path, TSized &&sized, TCell &&cell)
{
    TXlsHandle xls;
    const int opened = xls.Open(path);
    if (opened == FREEXL_INSUFFICIENT_MEMORY)
        return TStatus::TooLarge;   // the cells the file claims do not fit in the helper's memory
    if (opened != FREEXL_OK)
        return TStatus::Damaged;
    unsigned int info = 0;
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return FilePassLeadsWorkbook(path) ? TStatus::Password : TStatus::Damaged;
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        return TStatus::NoSheet;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(xls.Get(), 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.Get(), &rows, &cols) != FREEXL_OK)
        return TStatus::Damaged;
    if (rows > kMaxXlsRows || cols > kMaxXlsCols)
        return TStatus::TooLarge;
    sized(rows, cols);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.Get(), r, c, &v) != FREEXL_OK)
                return TStatus::Damaged;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell(r, c, TKind::Int, v);
                break;
            case FREEXL_CELL_DOUBLE:
                cell(r, c, TKind::Double, v);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_TIME:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
                if (v.value.text_value && *v.value.text_value)
                    cell(r, c, v.type == FREEXL_CELL_DATE || v.type == FREEXL_CELL_DATETIME ? TKind::Date : TKind::Text, v);
                break;
            default:
                break;
            }
        }
    }
    return TStatus::Ok;
}

} // namespace fw::xls_frames
