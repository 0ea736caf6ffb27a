/*
 * Builds the raw data page of a saved test from its RawData rows, read in RawDataID order. Each
 * row's text is cut into cells at the reserved character. The first row supplies only the escaped
 * title, the second becomes the shaded column-title row, and every later row becomes a plain row.
 */
#include "web/raw_data.h"

#include "foundation/text_routines.h"
#include "statistics/score_sheet_check.h"
#include "storage/sqlite_database.h"
#include "web/page_html.h"
#include "web/web_service.h"

namespace fw {

QStringList SplitRawRow(QString rowData)
{
    const QChar separator = ReservedChar;
    QStringList cells;
    // Each CutToken call takes one cell off the front of rowData; the loop ends once rowData is
    // used up.
    while (!rowData.isEmpty())
        cells << CutToken(rowData, QStringView(&separator, 1), true, true);
    return cells;
}

QString TWebService::RawDataPage(int testId) const
{
    // No test database, a failed query or no rows gives an empty text instead of a page.
    if (!testData_)
        return {};
    const auto table = testData_->GetTable(QStringLiteral("select RowData from RawData where TestID=? order by RawDataID"),
                                           {testId});
    if (!table || table->RowCount() == 0)
        return {};
    QString title;
    QString content = QStringLiteral("<table class=\"myTable\">");
    EndLine(content);
    int row = 0;
    for (table->MoveFirst(); !table->Eof(); table->Next(), ++row) {
        const QStringList cells = SplitRawRow(table->FieldAsString(0));
        // row counts rows read, not rows written, so row 1 is the first table row and gets the
        // title shading.
        if (row == 0) {
            title = HtmlEscape(cells.value(0));
            continue;
        }
        content += QStringLiteral("<tr>");
        AppendCells(content, cells, row == 1 ? QStringView(u"<td align=center bgcolor=#f5fafe>") : QStringView(u"<td>"));
        content += QStringLiteral("</tr>");
        EndLine(content);
    }
    content += QStringLiteral("</table><br>");
    EndLine(content);
    return ContentPage(title + QStringLiteral(" - 数据源 - ") + QString::fromUtf16(kProductName), title, content);
}

} // namespace fw
