// The table editor's printing: preview, page set-up, margins, print and the page-break view.

#include "sheet/ui/editor_grid.h"
#include "sheet/ui/sheet_painter.h"
#include "sheet/ui/table_editor.h"

#include <QAction>
#include <QHeaderView>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStackedWidget>

namespace fw {

TPrintSheet TXLSheetDesigner::PrintSheet() const
{
    // With its titles on every page the sheet prints through a model that has the title rows and
    // columns as its first rows and columns; otherwise the data cells alone.
    const bool titles = m_sheet->PrintTitles();
    const int titleRows = titles ? m_sheet->TitleRows() : 0, titleCols = titles ? m_sheet->TitleCols() : 0;
    TPrintSheet p;
    p.Model = titles ? m_printModel : m_model;
    p.Delegate = m_delegate->Inner();
    p.RepeatRows = titleRows;
    p.RepeatColumns = titleCols;
    // One width is kept per printed column, indexed from 0: sheet column c goes to slot c +
    // titleCols, so title columns (negative indices) come first. Hidden columns keep their slot
    // with width 0, which keeps the indices in line with the model. Example: 1 title column and 5
    // columns give 6 widths, and column -1 sits in slot 0.
    p.ColumnWidths.resize(m_sheet->ColCount() + titleCols);
    for (int c = -titleCols; c < m_sheet->ColCount(); ++c)
        p.ColumnWidths[c + titleCols] = m_sheet->ColHidden(c) ? 0 : m_sheet->ColWidth(c);
    p.RowHeights.resize(m_sheet->RowCount() + titleRows);
    for (int r = -titleRows; r < m_sheet->RowCount(); ++r)
        p.RowHeights[r + titleRows] = m_sheet->RowHidden(r) ? 0 : m_sheet->RowHeight(r);
    for (const TCellRange &s : m_sheet->Spans()) {
        // A span that starts before the first printed title line is cut to start there. A span
        // that is empty or a single cell after the cut is dropped. The others are shifted by the
        // title counts into print-model coordinates.
        const TCellRange k{qMax(s.Left, -titleCols), qMax(s.Top, -titleRows), s.Right, s.Bottom};
        if (k.Right >= k.Left && k.Bottom >= k.Top && !k.IsSingle())
            p.Spans.append(QRect(k.Left + titleCols, k.Top + titleRows, k.Width(), k.Height()));
    }
    p.MarginLeft = m_sheet->Margin(sdLeft);
    p.MarginTop = m_sheet->Margin(sdTop);
    p.MarginRight = m_sheet->Margin(sdRight);
    p.MarginBottom = m_sheet->Margin(sdBottom);
    p.GridLines = m_sheet->PrintGridLines();
    return p;
}

int TXLSheetDesigner::PrintTo(QPrinter *printer)
{
    // Any open cell editor is ended first, so text being typed is in the sheet before it is
    // printed.
    EndEdit();
    return TSheetPainter(PrintSheet()).Print(printer);
}

bool TXLSheetDesigner::PreviewShown() const
{
    return m_panels && m_panels->currentWidget() == m_previewPanel;
}

void TXLSheetDesigner::ShowPreview()
{
    // An open editor is ended before the preview is built, so the preview shows the current cell
    // text.
    EndEdit();
    m_panels->setCurrentWidget(m_previewPanel);
    m_preview->fitInView();
    m_preview->updatePreview();
    m_preview->setFocus();
    UpdateStatus();
    UpdateActions();
}

void TXLSheetDesigner::ClosePreview()
{
    m_panels->setCurrentWidget(m_designPanel);
    m_grid->setFocus();
    UpdateStatus();
    UpdateActions();
}

void TXLSheetDesigner::PreviewPage(int delta)
{
    const int page = m_preview->currentPage() + delta;
    // A page outside 1..pageCount is ignored, but the status and actions are refreshed either way.
    if (page >= 1 && page <= m_preview->pageCount())
        m_preview->setCurrentPage(page);
    UpdateStatus();
    UpdateActions();
}

void TXLSheetDesigner::EditMargins()
{
    const TPrintMargins now{m_sheet->Margin(sdTop), m_sheet->Margin(sdBottom), m_sheet->Margin(sdLeft),
                            m_sheet->Margin(sdRight)};
    const auto m = m_dialogs->AskMargins(this, now);
    if (!m)
        return;
    m_sheet->SetMargin(sdTop, m->Top);
    m_sheet->SetMargin(sdBottom, m->Bottom);
    m_sheet->SetMargin(sdLeft, m->Left);
    m_sheet->SetMargin(sdRight, m->Right);
    // The preview is re-rendered only while it is showing. The page-break lines are always
    // recomputed because margins change how the sheet is paginated.
    if (PreviewShown())
        m_preview->updatePreview();
    UpdatePageBreaks();
}

void TXLSheetDesigner::PageSetup()
{
    // The dialog edits m_printer itself. PrintTo and UpdatePageBreaks later read the new page
    // settings from it.
    QPageSetupDialog dialog(m_printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (PreviewShown())
        m_preview->updatePreview();
    UpdatePageBreaks();
}

void TXLSheetDesigner::Print()
{
    QPrintDialog dialog(m_printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintTo(m_printer.get());
}

void TXLSheetDesigner::UpdatePageBreaks()
{
    QVector<int> cols, rows;
    // With the page view off, the lists stay empty, and passing them clears any dashed lines
    // already drawn.
    if (m_pageView) {
        // Pages count in the print model's lines: the repeated title lines come first.
        const TPrintSheet print = PrintSheet();
        const TSheetPainter painter(print);
        painter.ApplyMargins(m_printer.get());
        for (const TPrintPage &page : painter.Paginate(painter.PrintableArea(m_printer.get()))) {
            // Page starts are turned back into sheet indices by removing the repeated title lines.
            // Only pages in the first row of pages give column breaks, and only pages in the first
            // column give row breaks, so each break is recorded once. Example: 2 repeated rows and
            // a page starting at print row 32 give a break before sheet row 30.
            const int firstRow = page.FirstRow - print.RepeatRows, firstCol = page.FirstColumn - print.RepeatColumns;
            if (firstRow == 0 && firstCol > 0) cols.append(firstCol);
            if (firstCol == 0 && firstRow > 0) rows.append(firstRow);
        }
    }
    m_grid->SetPageBreaks(cols, rows);
}

} // namespace fw
