// The .xls half of the Excel import, through libfreexl.

#include "foundation/number_format.h"
#include "sheet/excel_import.h"
#include "sheet/file_util.h"

#include <QFile>
#include <QFileInfo>
#include <freexl.h>

namespace fw {

namespace {

class TXlsHandle {
public:
    ~TXlsHandle()
    {
        if (opened_)
            freexl_close(handle_);
    }
    int Open(const QString &path)
    {
        opened_ = true;   // freexl wants a close even after a failed open
        return freexl_open(QFile::encodeName(path).constData(), &handle_);
    }
    const void *Get() const { return handle_; }

private:
    const void *handle_ = nullptr;
    bool opened_ = false;
};

QString CellText(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT: return FormatGeneral(double(v.value.int_value));
    case FREEXL_CELL_DOUBLE: return FormatGeneral(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME: return QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME: return QString::fromUtf8(v.value.text_value).left(10);
    default: return QString();
    }
}

} // namespace

bool ReadXlsFirstSheet(const QString &path, TImportedRows &out, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    const QString damaged = QStringLiteral("文件“%1”已损坏或不是有效的 Excel 97-2003 工作簿（.xls）。").arg(name);
    if (QFileInfo(path).size() > kMaxInputBytes)
        return SetError(error, QStringLiteral("文件“%1”太大（超过 256 MB），不予读取。").arg(name));
    TXlsHandle xls;
    if (xls.Open(path) != FREEXL_OK)
        return SetError(error, damaged);
    unsigned int info = 0;
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return SetError(error, QStringLiteral("工作簿“%1”有密码保护，无法导入。").arg(name));
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        return SetError(error, QStringLiteral("工作簿中没有工作表。"));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(xls.Get(), 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.Get(), &rows, &cols) != FREEXL_OK)
        return SetError(error, damaged);
    if (rows > unsigned(kMaxSheetRows) || cols > kMaxSheetCols)
        return SetError(error, QStringLiteral("工作表超过 %1 行或 %2 列，无法导入。").arg(kMaxSheetRows).arg(kMaxSheetCols));

    TImportedRows result;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.Get(), r, c, &v) != FREEXL_OK)
                return SetError(error, damaged);
            result.Put(int(c), int(r), CellText(v));
        }
    }
    out = std::move(result);
    return true;
}

} // namespace fw
