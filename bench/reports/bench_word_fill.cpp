// Filling a long report: 36 replacements, three tables (one of them 240 rows), three pictures and
// the write of a document that runs to about 40 pages.

#include "reports/docx_document.h"
#include "../../tests/reports/docx_fixture.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace fw;

namespace {

// Holds 36 paragraphs with placeholders #值0# to #值35#, then 100 stem lines of 30 leaf digits each
// (stem 1 gives 7890123456…), then one paragraph per table or picture placeholder.
QString LongBody()
{
    QString body;
    for (int i = 0; i < 36; ++i)
        body += QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">第 %1 项：#值%1#。</w:t></w:r></w:p>").arg(i);
    // A stem-and-leaf display of 3,000 scores: one line a stem, about 30 leaves a line.
    for (int stem = 0; stem < 100; ++stem) {
        QString leaves;
        for (int k = 0; k < 30; ++k)
            leaves += QString::number((stem * 7 + k) % 10);
        body += QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1 | %2</w:t></w:r></w:p>").arg(stem).arg(leaves);
    }
    for (const char *p : {"#表1#", "#表2#", "#表3#", "#图1#", "#图2#", "#图3#"})
        body += QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(QString::fromUtf8(p));
    return body;
}

// Each cell reads "row.column", so row 3, column 5 reads "3.5".
MatrxS2 Table(int rows, int cols)
{
    MatrxS2 m(size_t(rows), std::vector<QString>(static_cast<size_t>(cols)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            m[size_t(r)][size_t(c)] = QStringLiteral("%1.%2").arg(r).arg(c);
    return m;
}

void BM_FillLongReport(benchmark::State &state)
{
    // The template is written once. Every pass loads it again and saves to out.docx, so each pass
    // starts from untouched placeholders.
    QTemporaryDir dir;
    const QString tpl = dir.filePath(QStringLiteral("t.docx"));
    fw::test::WriteDocx(tpl, LongBody());
    const MatrxS2 items = Table(240, 8), small = Table(12, 6);
    // The same 60,000-byte buffer goes into all three picture places.
    const QByteArray png(60000, 'p');
    for (auto _ : state) {
        TDocxDocument doc;
        doc.Load(tpl, nullptr);
        for (int i = 0; i < 36; ++i)
            doc.ReplaceAll(QStringLiteral("#值%1#").arg(i), QStringLiteral("87.5"));
        doc.InsertTable(QStringLiteral("#表1#"), items, std::vector<float>(8, 0), 1, 1, 1);
        doc.InsertTable(QStringLiteral("#表2#"), small, std::vector<float>(6, 0), 1, 1, 1);
        doc.InsertTable(QStringLiteral("#表3#"), small, std::vector<float>(6, 0), 1, 1, 1);
        for (const char *p : {"#图1#", "#图2#", "#图3#"})
            doc.InsertPicture(QString::fromUtf8(p), png, 600, 400);
        // Each pass overwrites the same output file, and the write is part of the timed work.
        doc.Save(dir.filePath(QStringLiteral("out.docx")), nullptr);
    }
}
BENCHMARK(BM_FillLongReport)->Unit(benchmark::kMillisecond);

} // namespace
