// The table editor's editing and formatting commands.

#include "sheet/ui/editor_grid.h"
#include "sheet/ui/editor_text.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/table_editor.h"
#include "sheet/xlf_file.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QPrintPreviewWidget>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QUrl>

namespace fw {

namespace {

// Row heights and column widths the number dialog accepts, in pixels.
constexpr int MaxLineSize = 32767;
// More cells than this in a selection: commands work on the part that holds cells.
constexpr qint64 MaxWalkCells = 4 * 1024 * 1024;

// Splits what SheetLines gives for the cell at each newline, and ContentHeight uses the count as
// the cell's number of lines. For example, "a\nb" gives two lines, and an empty string still gives
// one element.
QStringList CellLines(const TCell &cell) { return SheetLines(cell).split(QChar(u'\n')); }

// Why a picture could not be read, in Chinese.
QString ImageReadReason(const QImageReader &reader)
{
    // Turns the reader's error after a failed read into the reason shown in InsertPicture's error
    // dialog. Error kinds not listed here fall to the default message.
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("文件不存在");
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("不是能插入的图片格式（PNG、JPEG 或 BMP）");
    case QImageReader::InvalidDataError:
        return QStringLiteral("图片已损坏");
    case QImageReader::DeviceError:
        return QStringLiteral("无法读取文件");
    default:
        return QStringLiteral("未知错误");
    }
}

} // namespace

// The file commands call this after every dialog, load or save, so the sheet ends up with
// m_sheetName whatever the file step left in it.
void TXLSheetDesigner::RestoreName() { m_sheet->SetName(m_sheetName); }

// The start value is clamped to 0..maximum so the dialog always opens on a value it accepts. For
// example, a stored 40000 with maximum 32767 opens at 32767. Callers treat an empty result as
// "change nothing".
std::optional<int> TXLSheetDesigner::AskNumber(const QString &title, const QString &prompt, int value, int maximum)
{
    return m_dialogs->AskNumber(this, title, prompt, qBound(0, value, maximum), maximum);
}

// Starts from an empty range (Right and Bottom -1) and pushes Right and Bottom out to the furthest
// stored cell that differs from a blank one, and to the far corner of every span. Left and Top
// stay 0. Title cells (negative column or row) are ignored. On an empty sheet Right and Bottom
// stay -1, so callers that pass Bottom + 1 or Right + 1 get 0.
TCellRange TXLSheetDesigner::UsedRange() const
{
    TCellRange used{0, 0, -1, -1};
    const TCell blank;
    m_sheet->ForEachStoredCell([&](int col, int row, const TCell &cell) {
        if (col < 0 || row < 0 || cell == blank)
            return;
        used.Right = qMax(used.Right, col);
        used.Bottom = qMax(used.Bottom, row);
    });
    for (const TCellRange &s : m_sheet->Spans()) {
        used.Right = qMax(used.Right, s.Right);
        used.Bottom = qMax(used.Bottom, s.Bottom);
    }
    return used;
}

// A selection of at most MaxWalkCells cells is returned as is. A larger one is cut back to the
// used part, but never past its own Left and Top, so it keeps at least one column and one row. For
// example, a 10000 by 1000 selection (10 million cells) from 0,0 on a sheet used up to column 5,
// row 20 becomes columns 0..5 and rows 0..20.
TCellRange TXLSheetDesigner::Workable(TCellRange range) const
{
    // The product is taken in 64 bits so a selection of whole huge lines cannot overflow int.
    if (qint64(range.Width()) * range.Height() <= MaxWalkCells)
        return range;
    const TCellRange used = UsedRange();
    range.Right = qMax(range.Left, qMin(range.Right, used.Right));
    range.Bottom = qMax(range.Top, qMin(range.Bottom, used.Bottom));
    return range;
}

// Clips the far edges to the sheet's last column and row. On a sheet with no rows or columns,
// Right or Bottom falls below Left or Top, and loops over the range do nothing.
TCellRange TXLSheetDesigner::InSheet(TCellRange range) const
{
    range.Right = qMin(range.Right, m_sheet->ColCount() - 1);
    range.Bottom = qMin(range.Bottom, m_sheet->RowCount() - 1);
    return range;
}

// The selection is clipped to the sheet first and then cut down by Workable. The commands that
// walk or format every selected cell use this.
TCellRange TXLSheetDesigner::SheetSelection() const { return Workable(InSheet(Selection())); }

// ---- files

void TXLSheetDesigner::NewSheet()
{
    // Anything but Ok leaves the sheet untouched.
    if (m_dialogs->Question(this, QStringLiteral("空工作表"), QStringLiteral("不保存当前工作表数据？"),
                            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    EndEdit();
    m_sheet->Clear();
    // The counts are set to zero after Clear, and ShowBlankGridWhenEmpty then sets up the grid for
    // the empty sheet before the refresh.
    m_sheet->SetColCount(0);
    m_sheet->SetRowCount(0);
    ShowBlankGridWhenEmpty();
    Refresh();
}

void TXLSheetDesigner::OpenSheet()
{
    const QString file = m_dialogs->OpenFileName(this, QStringLiteral("Open"), StartFolder(TFileKind::SheetFile),
                                                 QStringLiteral("XL File (*.xlf)"));
    // An empty name means the dialog was cancelled. The folder is remembered only for a chosen
    // file, but RestoreName runs either way.
    if (!file.isEmpty()) {
        RememberFolder(TFileKind::SheetFile, file);
        OpenSheetFile(file);
    }
    RestoreName();
}

bool TXLSheetDesigner::OpenSheetFile(const QString &fileName)
{
    EndEdit();
    QString error;
    // Loads straight into m_sheet. The grid is refreshed even when loading fails, and only after
    // that is the error text filled in by LoadXlf shown. The return value tells the caller whether
    // the load worked.
    const bool ok = LoadXlf(fileName, *m_sheet, &error);
    RestoreName();
    ShowBlankGridWhenEmpty();
    Refresh();
    if (!ok)
        m_dialogs->Error(this, error);
    return ok;
}

void TXLSheetDesigner::SaveSheet()
{
    EndEdit();
    if (m_grid->currentIndex().isValid())
        m_grid->setCurrentIndex(m_grid->currentIndex());   // collapses the selection
    const QString file = m_dialogs->SaveFileName(this, QStringLiteral("Save as"), StartFolder(TFileKind::SheetFile),
                                                 QStringLiteral("XLGrid Files (*.xlf)"), QStringLiteral("xlf"));
    if (!file.isEmpty()) {
        RememberFolder(TFileKind::SheetFile, file);
        SaveSheetFile(file);
    }
    RestoreName();
}

bool TXLSheetDesigner::SaveSheetFile(const QString &fileName)
{
    EndEdit();
    QString error;
    // Shows SaveXlf's error text on failure and returns the success flag, like OpenSheetFile.
    const bool ok = SaveXlf(*m_sheet, fileName, &error);
    RestoreName();
    if (!ok)
        m_dialogs->Error(this, error);
    return ok;
}

// ---- sizes and counts

void TXLSheetDesigner::SetRowHeights()
{
    const TCellRange sel = Selection();
    // The dialog starts from the height of the selection's top row. The chosen height goes to
    // every selected row, and ApplySheetSizes runs once after the loop.
    const auto h = AskNumber(QStringLiteral("行高"), QStringLiteral("输入新行高:"), m_sheet->RowHeight(sel.Top), MaxLineSize);
    if (!h)
        return;
    for (int r = sel.Top; r <= sel.Bottom; ++r)
        m_sheet->SetRowHeight(r, *h);
    ApplySheetSizes();
}

void TXLSheetDesigner::SetColWidths()
{
    const TCellRange sel = Selection();
    // Same as SetRowHeights, for the selected columns, starting from the width of the leftmost
    // one.
    const auto w = AskNumber(QStringLiteral("列宽"), QStringLiteral("输入新列宽:"), m_sheet->ColWidth(sel.Left), MaxLineSize);
    if (!w)
        return;
    for (int c = sel.Left; c <= sel.Right; ++c)
        m_sheet->SetColWidth(c, *w);
    ApplySheetSizes();
}

void TXLSheetDesigner::SetDefaultRowHeight()
{
    const auto h = AskNumber(QStringLiteral("默认行高"), QStringLiteral("输入新行高:"), m_sheet->DefaultRowHeight(), MaxLineSize);
    if (!h)
        return;
    m_sheet->SetDefaultRowHeight(*h);
    // A new default size is applied through SetZoom at the current zoom rather than through
    // ApplySheetSizes.
    SetZoom(m_zoom);
}

void TXLSheetDesigner::SetDefaultColWidth()
{
    const auto w = AskNumber(QStringLiteral("默认列宽"), QStringLiteral("输入新列宽:"), m_sheet->DefaultColWidth(), MaxLineSize);
    if (!w)
        return;
    m_sheet->SetDefaultColWidth(*w);
    SetZoom(m_zoom);
}

void TXLSheetDesigner::SetTotalRows()
{
    EndEdit();
    // A current row below zero means the title area is current, so the command sets the number of
    // title rows, capped at kMaxTitleRows. Otherwise it sets the sheet's row count, capped at
    // MaxEditorRows. Refresh runs even when the dialog is cancelled.
    if (CurrentRow() < 0) {
        const auto n = AskNumber(QStringLiteral("标题行数"), QStringLiteral("输入新行数:"), m_sheet->TitleRows(), kMaxTitleRows);
        if (n)
            m_sheet->SetTitleRows(*n);
    } else {
        const auto n = AskNumber(QStringLiteral("行数"), QStringLiteral("输入新行数:"), m_sheet->RowCount(), MaxEditorRows);
        if (n)
            m_sheet->SetRowCount(*n);
    }
    Refresh();
}

void TXLSheetDesigner::SetTotalCols()
{
    EndEdit();
    // The column counterpart of SetTotalRows: a title column current sets the title column count,
    // otherwise the sheet's column count.
    if (CurrentCol() < 0) {
        const auto n = AskNumber(QStringLiteral("标题列数"), QStringLiteral("输入新列数:"), m_sheet->TitleCols(), kMaxTitleCols);
        if (n)
            m_sheet->SetTitleCols(*n);
    } else {
        const auto n = AskNumber(QStringLiteral("列数"), QStringLiteral("输入新列数:"), m_sheet->ColCount(), MaxEditorColumns);
        if (n)
            m_sheet->SetColCount(*n);
    }
    Refresh();
}

int TXLSheetDesigner::ContentWidth(int col, int rowEnd) const
{
    // Measures the column's text in the horizontal header's font over the first rowEnd rows.
    return ColumnTextWidth(*m_sheet, col, rowEnd, m_grid->horizontalHeader()->font());
}

int TXLSheetDesigner::ContentHeight(int row, int colEnd) const
{
    // Keeps the tallest cell of the row: the line spacing of the cell's own font times its line
    // count, plus 4. For example, a two-line cell with line spacing 15 gives 34. Cells in a span
    // taller than one row and cells with empty display text are skipped. If none remain, the row
    // gets the sheet's default height.
    int height = 0;
    bool any = false;
    // qMin keeps the loop inside the sheet even when colEnd passes its last column.
    for (int c = 0; c < qMin(colEnd, m_sheet->ColCount()); ++c) {
        const TCellRange span = m_sheet->SpanAt(c, row);
        if (span.Height() > 1 || m_sheet->DisplayText(c, row).isEmpty())
            continue;
        const QFontMetrics fm(SheetFont(m_sheet->Cell(c, row).Font));
        height = qMax(height, int(fm.lineSpacing() * CellLines(m_sheet->Cell(c, row)).size()) + 4);
        any = true;
    }
    return any ? height : m_sheet->DefaultRowHeight();
}

void TXLSheetDesigner::FitColumn(int col)
{
    // Indices outside the sheet do nothing. The width is measured down to the last used row, since
    // UsedRange().Bottom + 1 is the number of rows to scan.
    if (col < 0 || col >= m_sheet->ColCount())
        return;
    m_sheet->SetColWidth(col, ContentWidth(col, UsedRange().Bottom + 1));
    ApplySheetSizes();
}

void TXLSheetDesigner::FitRow(int row)
{
    // The row counterpart of FitColumn, measured across the used columns.
    if (row < 0 || row >= m_sheet->RowCount())
        return;
    m_sheet->SetRowHeight(row, ContentHeight(row, UsedRange().Right + 1));
    ApplySheetSizes();
}

void TXLSheetDesigner::AutoFitSelection(bool rows)
{
    // The used range is taken once before the loop, so every line is measured against the same
    // extent. rows chooses heights of the selected rows; otherwise widths of the selected columns.
    const TCellRange used = UsedRange();
    const TCellRange sel = Selection();
    // Lines past the used part are empty: they get the default size.
    if (rows)
        for (int r = sel.Top; r <= sel.Bottom; ++r)
            r <= used.Bottom ? m_sheet->SetRowHeight(r, ContentHeight(r, used.Right + 1)) : m_sheet->ResetRowHeight(r);
    else
        for (int c = sel.Left; c <= sel.Right; ++c)
            c <= used.Right ? m_sheet->SetColWidth(c, ContentWidth(c, used.Bottom + 1)) : m_sheet->ResetColWidth(c);
    ApplySheetSizes();
}

void TXLSheetDesigner::SetSelectionHidden(bool rows, bool hidden)
{
    const TCellRange sel = Selection();
    if (rows)
        for (int r = sel.Top; r <= sel.Bottom; ++r) {
            // The flag goes both to the sheet and to the grid view, so the view matches the sheet
            // without a refresh.
            m_sheet->SetRowHidden(r, hidden);
            m_grid->setRowHidden(r, hidden);
        }
    else
        for (int c = sel.Left; c <= sel.Right; ++c) {
            m_sheet->SetColHidden(c, hidden);
            m_grid->setColumnHidden(c, hidden);
        }
}

void TXLSheetDesigner::HideSelectedCells()
{
    // Whole columns selected: hide them; otherwise the selected rows.
    // (A line selected by its title runs on through the blank grid beyond the sheet.)
    const TCellRange sel = Selection();
    // Worked example on a 10-row sheet: selecting column C by its title gives rows 0..15, which
    // counts as whole columns, so column C is hidden. Selecting rows 2..3 of any columns hides
    // rows 2 and 3.
    SetSelectionHidden(!(sel.Top == 0 && sel.Bottom >= m_sheet->RowCount() - 1), true);
}

// ---- the sheet-wide commands

void TXLSheetDesigner::BlackAndWhite()
{
    // Coordinates are gathered first and the cells are changed after the walk, so no cell is
    // modified while ForEachStoredCell is running. Title cells are included, since there is no
    // check on negative positions.
    std::vector<std::pair<int, int>> coloured;
    m_sheet->ForEachStoredCell([&](int col, int row, const TCell &cell) {
        if (cell.Fill != clNone || cell.Font.Color != clNone)
            coloured.emplace_back(col, row);
    });
    for (const auto &[col, row] : coloured) {
        TCell &cell = m_sheet->CellAt(col, row);
        cell.Fill = clNone;
        cell.Font.Color = clNone;
    }
    m_grid->viewport()->update();
}

void TXLSheetDesigner::VerticalTextCommand()
{
    EndEdit();
    // Works only when the current cell lies inside the sheet, so title cells and the blank grid
    // are left alone. If the conversion leaves the text unchanged, nothing happens. Otherwise the
    // converted text is stored and the row height is fitted to it.
    const int col = CurrentCol(), row = CurrentRow();
    if (col < 0 || row < 0 || col >= m_sheet->ColCount() || row >= m_sheet->RowCount())
        return;
    const QString text = m_sheet->DisplayText(col, row);
    const QString vertical = VerticalText(text);
    if (vertical == text)
        return;
    m_sheet->CellAt(col, row).SetText(vertical);
    FitRow(row);
    m_grid->viewport()->update();
}

void TXLSheetDesigner::ColumnTitleLetters()
{
    // Writes each column's letters into its title cell (row -1). qMax keeps the reported header
    // range at 0..0 when the sheet has no columns.
    for (int c = 0; c < m_sheet->ColCount(); ++c)
        m_sheet->CellAt(c, -1).SetText(ColumnLetters(c));
    emit m_model->headerDataChanged(Qt::Horizontal, 0, qMax(0, m_sheet->ColCount() - 1));
}

// ---- clipboard

void TXLSheetDesigner::Copy()
{
    EndEdit();
    // Nothing is copied from a sheet without rows or columns. The selection is cut by Workable but
    // not clipped by InSheet.
    if (m_sheet->RowCount() == 0 || m_sheet->ColCount() == 0)
        return;
    const TCellRange sel = Workable(Selection());
    TTextBlock block;
    for (int r = sel.Top; r <= sel.Bottom; ++r) {
        QStringList row;
        for (int c = sel.Left; c <= sel.Right; ++c)
            row.append(m_sheet->IsCovered(c, r) ? QString() : m_sheet->DisplayText(c, r));
        block.append(row);
    }
    // Keeps a copy of the range, moved to 0,0, next to the exact clipboard text. PasteText uses
    // this copy, with its formats and spans, only while the clipboard still holds exactly
    // m_clipText.
    m_clip = std::make_unique<TSheet>();
    m_clip->CopyRange(*m_sheet, sel, 0, 0);
    m_clipText = FormatTabText(block);
    QApplication::clipboard()->setText(m_clipText);
}

void TXLSheetDesigner::Cut()
{
    Copy();
    // Clears both content and format, so the cut cells are removed entirely.
    ClearSelection(true, true);
}

void TXLSheetDesigner::Paste(bool valuesOnly)
{
    PasteText(QApplication::clipboard()->text(), valuesOnly);
}

void TXLSheetDesigner::PasteText(const QString &text, bool valuesOnly)
{
    EndEdit();
    if (m_sheet->ReadOnly() || text.isEmpty())
        return;
    // The paste lands at the current cell, with title positions (negative) clamped to 0.
    const int col = qMax(0, CurrentCol()), row = qMax(0, CurrentRow());
    // When the clipboard text is what Copy put there, the stored sheet copy is the source of the
    // paste.
    const bool own = m_clip && text == m_clipText;
    const TTextBlock block = ParseTabText(text);
    int width = 0;
    for (const QStringList &r : block) width = qMax(width, int(r.size()));
    // For the editor's own copy, the block size is the copied sheet's. Otherwise it is the number
    // of parsed rows by the widest of them.
    const int height = own ? m_clip->RowCount() : int(block.size());
    if (own) width = m_clip->ColCount();
    if (width == 0 || height == 0)
        return;
    // Sums are taken in 64 bits. A block that would end past the editor's limits is refused with
    // an error, and nothing changes.
    const qint64 lastRow = qint64(row) + height, lastCol = qint64(col) + width;
    if (lastRow > MaxEditorRows || lastCol > MaxEditorColumns) {
        m_dialogs->Error(this, QStringLiteral("粘贴的数据超出了表格的最大行数或列数。"));
        return;
    }
    // Pasting grows the sheet to hold the block's cells that carry something; its blank cells
    // beyond the sheet add nothing to it.
    const bool cells = own && !valuesOnly;
    int usedWidth = 0, usedHeight = 0;
    // Records one past the furthest column and row, relative to the block, that carries something.
    const auto used = [&](int c, int r) {
        usedWidth = qMax(usedWidth, c + 1);
        usedHeight = qMax(usedHeight, r + 1);
    };
    // When cells are pasted, stored non-blank cells and the corners of the spans of the copy
    // count; title cells are skipped. For text, each non-empty field counts.
    if (cells) {
        const TCell blank;
        m_clip->ForEachStoredCell([&](int c, int r, const TCell &cell) {
            if (c >= 0 && r >= 0 && !(cell == blank))
                used(c, r);
        });
        for (const TCellRange &s : m_clip->Spans())
            used(s.Right, s.Bottom);
    } else {
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < int(block[r].size()); ++c)
                if (!block[r][c].isEmpty())
                    used(c, r);
    }
    // The sheet only grows, never shrinks. For example, a 3-row block at row 8 of a 10-row sheet
    // whose last non-empty field is in block row 1 gives usedHeight 2, and the sheet keeps 10
    // rows. If that field is in block row 2, the sheet grows to 11 rows.
    if (row + usedHeight > m_sheet->RowCount()) m_sheet->SetRowCount(row + usedHeight);
    if (col + usedWidth > m_sheet->ColCount()) m_sheet->SetColCount(col + usedWidth);
    // Only the part of the block that lands inside the (possibly grown) sheet is written; blank
    // parts beyond it are dropped.
    const int fitWidth = qMin(width, m_sheet->ColCount() - col), fitHeight = qMin(height, m_sheet->RowCount() - row);
    if (cells) {
        m_sheet->CopyRange(*m_clip, {0, 0, fitWidth - 1, fitHeight - 1}, col, row);
    } else {
        for (int r = 0; r < fitHeight; ++r)
            for (int c = 0; c < fitWidth; ++c) {
                const QString field = c < block[r].size() ? block[r][c] : QString();
                // An empty field over an empty cell is skipped, so blank fields create no stored
                // cells. An empty field over a filled cell still overwrites it.
                if (field.isEmpty() && m_sheet->Cell(col + c, row + r).IsEmpty())
                    continue;
                SetCellFromText(m_sheet->CellAt(col + c, row + r), field);
            }
    }
    Refresh();
    // Selects the block's full size, including any blank part that was not written.
    SelectRange({col, row, col + width - 1, row + height - 1});
}

void TXLSheetDesigner::ClearSelection(bool content, bool format)
{
    EndEdit();
    // Cells equal to a blank cell are skipped, so CellAt is never called on them. Content and
    // format together remove the cell. Content alone clears value, picture and link but keeps the
    // format. Format alone rebuilds the cell from a fresh one that carries over only Kind, Number,
    // Text, Picture and Hyperlink.
    const TCellRange sel = SheetSelection();
    for (int r = sel.Top; r <= sel.Bottom; ++r)
        for (int c = sel.Left; c <= sel.Right; ++c) {
            if (m_sheet->Cell(c, r) == TCell())
                continue;
            if (content && format) {
                m_sheet->ClearCell(c, r);
                continue;
            }
            TCell &cell = m_sheet->CellAt(c, r);
            if (content) {
                cell.ClearValue();
                cell.Picture = {};
                cell.Hyperlink.clear();
            } else {
                TCell fresh;
                fresh.Kind = cell.Kind;
                fresh.Number = cell.Number;
                fresh.Text = cell.Text;
                fresh.Picture = cell.Picture;
                fresh.Hyperlink = cell.Hyperlink;
                cell = fresh;
            }
        }
    m_grid->viewport()->update();
}

void TXLSheetDesigner::DeleteSelection()
{
    // Whole rows selected: they go; whole columns: they go; anything else (the whole sheet too) is
    // emptied. A line selected by its title runs on through the blank grid beyond the sheet.
    const TCellRange sel = Selection();
    // Worked example on a 4-row, 5-column sheet: rows 1..2 across all columns makes wholeRows true
    // and wholeCols false, so those rows are deleted. Selecting the whole sheet makes both true,
    // so it is only emptied.
    const bool wholeRows = sel.Left == 0 && sel.Right >= m_sheet->ColCount() - 1;
    const bool wholeCols = sel.Top == 0 && sel.Bottom >= m_sheet->RowCount() - 1;
    if (wholeRows && !wholeCols)
        DeleteSelectedRows();
    else if (wholeCols && !wholeRows)
        DeleteSelectedCols();
    else
        ClearSelection(true, false);
}

void TXLSheetDesigner::DeleteSelectedRows()
{
    EndEdit();
    if (m_sheet->RowCount() == 0)
        return;
    const TCellRange sel = Selection();
    // Removes sel.Height() rows starting at the selection's top; a sheet without rows does
    // nothing.
    m_sheet->DeleteRows(sel.Top, sel.Height());
    Refresh();
}

void TXLSheetDesigner::DeleteSelectedCols()
{
    EndEdit();
    if (m_sheet->ColCount() == 0)
        return;
    const TCellRange sel = Selection();
    m_sheet->DeleteCols(sel.Left, sel.Width());
    Refresh();
}

void TXLSheetDesigner::InsertRows()
{
    EndEdit();
    const TCellRange sel = Selection();
    // Refused when the row count plus the selection's height would pass MaxEditorRows. The insert
    // point is clamped to the row count, so a selection in the blank grid below appends at the
    // end. An empty sheet gets just one row.
    if (qint64(m_sheet->RowCount()) + sel.Height() > MaxEditorRows)
        return;
    m_sheet->InsertRows(qMin(sel.Top, m_sheet->RowCount()), m_sheet->RowCount() ? sel.Height() : 1);
    Refresh();
}

void TXLSheetDesigner::InsertCols()
{
    EndEdit();
    const TCellRange sel = Selection();
    // The column counterpart of InsertRows, with the same limit check, clamping and single column
    // for an empty sheet.
    if (qint64(m_sheet->ColCount()) + sel.Width() > MaxEditorColumns)
        return;
    m_sheet->InsertCols(qMin(sel.Left, m_sheet->ColCount()), m_sheet->ColCount() ? sel.Width() : 1);
    Refresh();
}

void TXLSheetDesigner::InsertPicture()
{
    const QString file = m_dialogs->OpenFileName(this, QStringLiteral("插入图片"), StartFolder(TFileKind::Picture),
                                                 QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
    if (file.isEmpty())
        return;
    RememberFolder(TFileKind::Picture, file);
    // The reader is kept so its error can be reported after a failed read. A readable image is
    // re-encoded as PNG whatever its source format, and stored on the current cell with its pixel
    // width and height.
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_dialogs->Error(this, QStringLiteral("无法读取图片“%1”：%2").arg(QDir::toNativeSeparators(file), ImageReadReason(reader)));
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const int col = qMax(0, CurrentCol()), row = qMax(0, CurrentRow());
    TCell &cell = m_sheet->CellAt(col, row);
    cell.Picture = {png, image.width(), image.height()};
    Refresh();
}

void TXLSheetDesigner::InsertHyperlink()
{
    const int col = qMax(0, CurrentCol()), row = qMax(0, CurrentRow());
    // The dialog starts from the current link; cancel leaves the cell as it was. The address is
    // stored trimmed. A cell without a value shows the address as its text, and an empty address
    // only clears the link.
    const auto link = m_dialogs->AskText(this, QStringLiteral("超连接"), QStringLiteral("地址:"),
                                         m_sheet->Cell(col, row).Hyperlink);
    if (!link)
        return;
    TCell &cell = m_sheet->CellAt(col, row);
    cell.Hyperlink = link->trimmed();
    if (!cell.HasValue() && !cell.Hyperlink.isEmpty())
        cell.SetText(cell.Hyperlink);
    Refresh();
}

bool TXLSheetDesigner::OpenHyperlink(const QString &address, QObject *context, const TTellOpenFailure &tell)
{
    // The address is trimmed and parsed strictly. Only valid http, https and mailto URLs, with the
    // scheme compared in lower case, are passed to OpenOnDesktop; anything else returns false.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")
                           && scheme != QLatin1String("mailto")))
        return false;
    return OpenOnDesktop(url, context, tell);
}

// ---- formats

// Formats go to the selected cells that the sheet holds: formatting the blank grid beyond it
// leaves the sheet its size.

void TXLSheetDesigner::ApplyToSelection(const std::function<void(TCell &)> &change)
{
    // A read-only sheet ignores format changes. Otherwise change runs through ForRange over
    // SheetSelection, and the viewport is repainted.
    if (m_sheet->ReadOnly())
        return;
    m_sheet->ForRange(SheetSelection(), change);
    m_grid->viewport()->update();
}

void TXLSheetDesigner::ApplyBorders(TBorderSet set)
{
    // Borders take the current m_lineStyle and m_borderColor.
    m_sheet->SetBorders(SheetSelection(), set, TBorder{m_lineStyle, m_borderColor});
    m_grid->viewport()->update();
}

void TXLSheetDesigner::SetColor(bool font, TColor color)
{
    if (font)
        m_sheet->SetFontColor(SheetSelection(), color);
    else
        m_sheet->SetFill(SheetSelection(), color);
    m_grid->viewport()->update();
}

void TXLSheetDesigner::ChooseColor(bool font)
{
    // The dialog starts from the current cell's font colour or fill, with title positions clamped
    // to 0.
    const TCell &cell = m_sheet->Cell(qMax(0, CurrentCol()), qMax(0, CurrentRow()));
    const auto color = m_dialogs->AskColor(this, font ? QStringLiteral("字体颜色") : QStringLiteral("填充颜色"),
                                           font ? cell.Font.Color : cell.Fill, true);
    if (color)
        SetColor(font, *color);
}

void TXLSheetDesigner::ChooseBackground()
{
    const auto color = m_dialogs->AskColor(this, QStringLiteral("背景"), clNone, true);
    // The fill goes over the sheet's DataRange, cut by Workable, and only when a colour was chosen
    // and the sheet has cells.
    if (color && m_sheet->RowCount() > 0 && m_sheet->ColCount() > 0) {
        m_sheet->SetFill(Workable(m_sheet->DataRange()), *color);
        m_grid->viewport()->update();
    }
}

void TXLSheetDesigner::MergeSelection(bool across)
{
    // Clipped to the sheet; nothing is left to merge when the selection lies wholly in the blank
    // grid. Merging across makes one span per row: for example, B2:D4 gives B2:D2, B3:D3 and
    // B4:D4.
    const TCellRange sel = InSheet(Selection());
    if (sel.Right < sel.Left || sel.Bottom < sel.Top)
        return;
    if (across)
        for (int r = sel.Top; r <= sel.Bottom; ++r) m_sheet->Merge({sel.Left, r, sel.Right, r});
    else
        m_sheet->Merge(sel);
    ApplySheetSizes();
    UpdateActions();
}

void TXLSheetDesigner::UnmergeSelection()
{
    if (m_sheet->RowCount() == 0 || m_sheet->ColCount() == 0)
        return;
    // Unlike merging, the unclipped selection is passed to Unmerge.
    m_sheet->Unmerge(Selection());
    ApplySheetSizes();
    UpdateActions();
}

void TXLSheetDesigner::SetPageView(bool on)
{
    m_pageView = on;
    UpdatePageBreaks();
}

void TXLSheetDesigner::UpdateActions()
{
    // Merge actions are enabled when the sheet has cells, the selection is more than one cell, and
    // it is not already exactly the span at its top-left cell. Unmerge actions are enabled when
    // any span intersects the selection. Actions missing by name are skipped.
    const bool cells = m_sheet->RowCount() > 0 && m_sheet->ColCount() > 0;
    const TCellRange sel = cells ? Selection() : TCellRange{};
    bool spanned = false;
    if (cells)
        for (const TCellRange &s : m_sheet->Spans())
            if (s.Intersects(sel)) { spanned = true; break; }
    const bool mergeable = cells && !sel.IsSingle() && !(m_sheet->SpanAt(sel.Left, sel.Top) == sel);
    for (const char *n : {"acMerge", "acMergeCells", "acMergeAcross"})
        if (QAction *a = Action(QLatin1String(n))) a->setEnabled(mergeable);
    for (const char *n : {"acUnmerge", "acUnmergeCells"})
        if (QAction *a = Action(QLatin1String(n))) a->setEnabled(spanned);
    if (m_preview) {
        // Preview page numbers start at 1: prior is enabled from page 2, and next is enabled
        // before the last page.
        const int page = m_preview->currentPage(), count = m_preview->pageCount();
        if (QAction *a = Action(QStringLiteral("acPreviewPrior"))) a->setEnabled(PreviewShown() && page > 1);
        if (QAction *a = Action(QStringLiteral("acPreviewNext"))) a->setEnabled(PreviewShown() && page < count);
    }
}

void TXLSheetDesigner::UpdateFormatBoxes()
{
    if (!m_fontBox || m_sheet->RowCount() == 0 || m_sheet->ColCount() == 0)
        return;
    const TCell &cell = m_sheet->Cell(qMax(0, CurrentCol()), qMax(0, CurrentRow()));
    // The blockers stop the two boxes from emitting change signals while they are set to the
    // current cell's font.
    const QSignalBlocker b1(m_fontBox), b2(m_sizeBox);
    m_fontBox->setEditText(cell.Font.Name);
    m_sizeBox->setCurrentText(QString::number(cell.Font.Size));
    Action(QStringLiteral("acBold"))->setChecked(cell.Font.Bold);
    Action(QStringLiteral("acItalic"))->setChecked(cell.Font.Italic);
    Action(QStringLiteral("acUnderline"))->setChecked(cell.Font.Underline);
    Action(QStringLiteral("acStrikeOut"))->setChecked(cell.Font.StrikeOut);
}

} // namespace fw
