#include "pdf_text.h"
#include "sheet/ui/sheet_pdf.h"

#include "sheet/ui/pdf_glyph_codes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fw {
namespace {

// A one-page PDF laid out as Qt writes it, its objects and its cross-reference table in any order:
// a Type0 font whose ToUnicode map reads code 1 as ⽂ (padded to a given size), and a page that
// shows code 1 once per run.
struct TLayout {
    QList<int> Order;   // object numbers in file order; 0 stands for the table and trailer
    int MapPadding = 0;
    int Runs = 1;
};

QByteArray BuildPdf(const TLayout &layout)
{
    const QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                           "1 beginbfrange\n<0001> <0001> <2F42>\nendbfrange\n"
                           + QByteArray(layout.MapPadding, '\n') + "endcmap\nend\nend\n";
    QByteArray content;
    for (int r = 0; r < layout.Runs; ++r)
        content += "q\nBT\n/F7 16 Tf 1 0 0 -1 0 0 Tm\n" + QByteArray::number(10 + 20 * r) + " -28 Td <0001> Tj\nET\nQ\n";
    QMap<int, QByteArray> bodies{
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<<\n/Type /Pages\n/Kids \n[\n3 0 R\n]\n/Count 1\n>>"},
        {3, "<<\n/Type /Page\n/Parent 2 0 R\n/Contents 4 0 R\n/Resources 6 0 R\n/MediaBox [0 0 595 842]\n>>"},
        {4, "<<\n/Length " + QByteArray::number(content.size()) + "\n>>\nstream\n" + content + "\nendstream"},
        {5, "<< /Length " + QByteArray::number(map.size()) + " >>\nstream\n" + map + "\nendstream"},
        {6, "<<\n/Font <<\n/F7 7 0 R\n>>\n>>"},
        {7, "<< /Type /Font\n/Subtype /Type0\n/BaseFont /NotoSansCJKsc-Regular\n/Encoding /Identity-H\n"
            "/DescendantFonts [8 0 R]\n/ToUnicode 5 0 R>>"},
        {8, "<< /Type /Font\n/Subtype /CIDFontType2\n/BaseFont /NotoSansCJKsc-Regular\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\n/W [1 [1000]]\n>>"},
    };
    QByteArray pdf = "%PDF-1.4\n";
    QMap<int, qsizetype> at;
    qsizetype xref = 0;
    auto table = [&] {
        QByteArray t = "xref\n0 " + QByteArray::number(bodies.size() + 1) + "\n0000000000 65535 f \n";
        for (int n = 1; n <= bodies.size(); ++n)
            t += QByteArray::number(at.value(n)).rightJustified(10, '0') + " 00000 n \n";
        return t + "trailer\n<< /Size " + QByteArray::number(bodies.size() + 1) + " /Root 1 0 R >>\n";
    };
    // Offsets are known only once every object is placed: lay out twice.
    for (int pass = 0; pass < 2; ++pass) {
        pdf = "%PDF-1.4\n";
        for (const int n : layout.Order) {
            if (n == 0) {
                xref = pdf.size();
                pdf += table();
                continue;
            }
            at[n] = pdf.size();
            pdf += QByteArray::number(n) + " 0 obj\n" + bodies[n] + "\nendobj\n";
        }
    }
    return pdf + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

QString TextOf(const QByteArray &pdf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("t.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    return test::PdfText(file.fileName()).trimmed();
}

// The map and the page move wherever the table lies, before or after the objects that change and
// whether these grow or shrink; a run of a glyph printed for two characters keeps its own.
TEST(PdfGlyphCodes, RewriteHoldsForAnyOrderOfObjectsAndTable)
{
    struct Case {
        const char *Name;
        TLayout Layout;
        QStringList Runs;
        QString Reads;
    };
    const QList<int> tableFirst{0, 1, 2, 3, 4, 5, 6, 7, 8}, tableLast{1, 2, 3, 4, 5, 6, 7, 8, 0},
        tableBetween{1, 2, 3, 4, 0, 5, 6, 7, 8}, scrambled{7, 5, 0, 3, 8, 1, 4, 6, 2};
    const Case cases[] = {
        {"table last, map grows", {tableLast, 0, 1}, {QStringLiteral("文")}, QStringLiteral("文")},
        {"table first, map shrinks", {tableFirst, 4000, 1}, {QStringLiteral("文")}, QStringLiteral("文")},
        {"table before the map, map shrinks", {tableBetween, 4000, 1}, {QStringLiteral("文")}, QStringLiteral("文")},
        {"scrambled, map shrinks", {scrambled, 4000, 1}, {QStringLiteral("文")}, QStringLiteral("文")},
        {"table first, page grows", {tableFirst, 0, 2}, {QStringLiteral("文"), QStringLiteral("⽂")}, QStringLiteral("文⽂")},
        {"scrambled, both", {scrambled, 4000, 2}, {QStringLiteral("⽂"), QStringLiteral("文")}, QStringLiteral("⽂文")},
    };
    for (const Case &c : cases) {
        const QByteArray pdf = BuildPdf(c.Layout);
        ASSERT_TRUE(test::CrossReferencesHold(pdf)) << c.Name;
        TPrintedText printed;
        printed.Characters = c.Runs.join(QString());
        printed.PageRuns = {c.Runs};
        QString why;
        const std::optional<QByteArray> out = NamePdfGlyphs(pdf, printed, &why);
        ASSERT_TRUE(out) << c.Name << ": " << why.toStdString();
        EXPECT_NE(*out, pdf) << c.Name;
        EXPECT_TRUE(test::CrossReferencesHold(*out)) << c.Name;
        EXPECT_EQ(TextOf(*out).remove(QLatin1Char(' ')), c.Reads) << c.Name;
    }
}

// Bytes that are not laid out as Qt writes them are refused with a reason, never read past.
TEST(PdfGlyphCodes, DamagedFilesAreRefusedWithAReason)
{
    const QByteArray good = BuildPdf({{1, 2, 3, 4, 5, 6, 7, 8, 0}, 0, 1});
    const qsizetype xref = good.lastIndexOf("xref\n0 ");
    const qsizetype map = good.indexOf("5 0 obj");
    QByteArray overlapping = good;   // the CID font's entry points into the map
    overlapping.replace(xref + 9 + 8 * 20, 10, QByteArray::number(map + 5).rightJustified(10, '0'));
    const struct {
        const char *Name;
        QByteArray Pdf;
    } cases[] = {
        {"no startxref", good.left(good.lastIndexOf("startxref"))},
        {"startxref past the end", good.left(good.lastIndexOf("startxref")) + "startxref\n99999999\n%%EOF\n"},
        {"table cut short", good.left(xref + 60) + good.mid(good.lastIndexOf("startxref"))},
        {"object inside the map", overlapping},
        {"no %%EOF", good.left(good.lastIndexOf("%%EOF"))},
    };
    TPrintedText printed;
    printed.Characters = QStringLiteral("文");
    printed.PageRuns = {{QStringLiteral("文")}};
    for (const auto &c : cases) {
        QString why;
        EXPECT_FALSE(NamePdfGlyphs(c.Pdf, printed, &why)) << c.Name;
        EXPECT_FALSE(why.isEmpty()) << c.Name;
    }
}

} // namespace
} // namespace fw
