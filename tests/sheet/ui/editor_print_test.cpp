#include "editor_fixture.h"
#include "child_wait.h"
#include "pdf_text.h"
#include "sheet/ui/sheet_pdf.h"

#include "sheet/ui/pdf_glyph_codes.h"
#include "sheet/ui/sheet_model.h"
#include "sheet/ui/sheet_painter.h"
#include "sheet/ui/table_editor.h"

#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <iconv.h>

namespace fw {
namespace {

using test::PdfPage;
using test::PdfPages;
using test::PdfText;

TEST(SheetPainter, PagesSplitByRowsThenColumns)
{
    struct Case {
        QVector<int> widths, heights;
        QSize area;
        QList<QPair<int, int>> firsts;   // (row, col) per page
        int repeatRows = 0, repeatCols = 0;
    };
    const Case cases[] = {
        {{50, 50, 50}, {10, 10}, {100, 100}, {{0, 0}, {0, 2}}},
        {{50, 50}, {60, 60, 60}, {100, 100}, {{0, 0}, {1, 0}, {2, 0}}},
        {{150, 20}, {10}, {100, 100}, {{0, 0}, {0, 1}}},        // a column wider than the page stands alone
        {{60, 0, 40, 30}, {10}, {100, 100}, {{0, 0}, {0, 3}}},  // a hidden column takes no room
        {{60, 60}, {60, 60}, {100, 100}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},   // down first, then across
        {{}, {}, {100, 100}, {}},
        // Repeated title lines take their room on every page and start no band of their own.
        {{30, 50, 50, 50}, {10, 10}, {100, 100}, {{0, 1}, {0, 2}, {0, 3}}, 0, 1},
        {{50}, {20, 30, 30, 30}, {100, 80}, {{1, 0}, {3, 0}}, 1, 0},
        {{50}, {20}, {100, 80}, {}, 1, 0},   // titles without data print nothing
    };
    for (const Case &c : cases) {
        TPrintSheet sheet;
        sheet.ColumnWidths = c.widths;
        sheet.RowHeights = c.heights;
        sheet.RepeatRows = c.repeatRows;
        sheet.RepeatColumns = c.repeatCols;
        QList<QPair<int, int>> firsts;
        for (const TPrintPage &p : TSheetPainter(sheet).Paginate(c.area))
            firsts.append({p.FirstRow, p.FirstColumn});
        EXPECT_EQ(firsts, c.firsts);
    }
}

class EditorPrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
};

TEST_F(EditorPrintTest, PrintingToPdfGivesPagesWithTheCellTexts)
{
    TSheet sheet;
    sheet.SetName(QStringLiteral("成绩"));
    for (int r = 0; r < 120; ++r)
        for (int c = 0; c < 12; ++c)
            sheet.SetText(c, r, QStringLiteral("R%1C%2").arg(r + 1).arg(c + 1));
    sheet.SetText(0, 0, QStringLiteral("学号"));
    for (int c = 0; c < 12; ++c)
        sheet.SetColWidth(c, 100);
    sheet.SetMargins(10, 15, 10, 15);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    const int pages = test::PrintSheetToPdf(sheet, pdf);
    // A4 with 10 mm side margins holds 7 columns of 100 pixels; 267 mm of height holds 50 rows of 20.
    ASSERT_EQ(pages, 6);
    EXPECT_EQ(PdfPages(pdf), 6);
    const QString first = PdfText(pdf, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("学号"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("R2C7")));
    EXPECT_FALSE(first.contains(QStringLiteral("R2C8")));
    EXPECT_FALSE(first.contains(QStringLiteral("R60C1")));
    EXPECT_TRUE(PdfText(pdf, 3).contains(QStringLiteral("R120C1")));   // pages run down first
    const QString across = PdfText(pdf, 4);
    EXPECT_TRUE(across.contains(QStringLiteral("R2C8")));
    EXPECT_TRUE(across.contains(QStringLiteral("R2C12")));
    EXPECT_FALSE(across.contains(QStringLiteral("R2C7 ")));
}

// Every GB2312 hanzi in the order of the code table (rows 16 to 87), read through iconv.
QString Gb2312Hanzi()
{
    QString text;
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    if (cd == iconv_t(-1))
        return text;
    for (int hi = 0xB0; hi <= 0xF7; ++hi)
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            char in[2] = {char(hi), char(lo)}, out[8];
            char *src = in, *dst = out;
            size_t inLeft = 2, outLeft = sizeof out;
            if (iconv(cd, &src, &inLeft, &dst, &outLeft) != size_t(-1))
                text += QString::fromUtf8(out, dst - out);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    iconv_close(cd);
    return text;
}

TFont FontOf(const QString &name, bool bold = false)
{
    TFont font;
    font.Name = name;
    font.Bold = bold;
    return font;
}

// Prints the lines, one a row, row r in fonts[r % n], and gives the PDF's text.
QString PrintedText(const QStringList &lines, const QList<TFont> &fonts)
{
    TSheet sheet;
    for (int r = 0; r < lines.size(); ++r)
        sheet.SetText(0, r, lines[r]);
    sheet.SetColWidth(0, 700);
    for (int r = 0; r < lines.size(); ++r)
        sheet.ForRange({0, r, 0, r}, [&](TCell &cell) { cell.Font = fonts[r % fonts.size()]; });
    const QString font = fonts[0].Name;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("codes.pdf"));
    if (test::PrintSheetToPdf(sheet, pdf) < 1)
        return {};
    EXPECT_TRUE(test::CrossReferencesHold(pdf)) << font.toStdString();
    const QString text = PdfText(pdf);
    // A file whose maps were rewritten reads the same after one more pass.
    const TSheetModel model(&sheet);
    EXPECT_TRUE(NamePdfGlyphsByPrintedText(pdf, PrintedTextOf(&model)));
    EXPECT_EQ(PdfText(pdf), text) << font.toStdString();
    return text;
}

// The CJK faces share the glyphs of ideographs such as 文, 黄 and 马 with the Kangxi radicals and the
// radicals supplement; the PDF's text still names every printed character by its own code, in
// every face a sheet offers, digits and Latin letters included.
TEST_F(EditorPrintTest, PrintedTextsKeepEveryCharactersOwnCode)
{
    const QString hanzi = Gb2312Hanzi();
    ASSERT_EQ(hanzi.size(), 6763);
    const QStringList latin{QStringLiteral("0123456789"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                            QStringLiteral("abcdefghijklmnopqrstuvwxyz"), QStringLiteral("Score 95.5"),
                            QStringLiteral("学号2026001 人数45.5 A1")};
    QStringList all = latin;
    for (int i = 0; i < hanzi.size(); i += 40)
        all << hanzi.mid(i, 40);
    all << QStringLiteral("黄伟 马龙 齐飞 韦民");
    struct Face {
        QString Name;
        bool Bold;
        QStringList Lines;
    };
    QList<Face> faces{
        {QStringLiteral("宋体"), false, all},
        {QStringLiteral("黑体"), false, all},
        {QStringLiteral("Noto Serif CJK SC"), false, all},
        {QStringLiteral("Noto Sans CJK SC"), false, all},
        {QStringLiteral("Noto Serif CJK SC"), true, all},
    };
    // Digits and letters in every CJK face the font box offers.
    for (const QString &family : QFontDatabase::families())
        if (family.contains(QLatin1String("CJK")))
            faces.append({family, false, latin});
    ASSERT_GT(faces.size(), 5) << "no CJK face installed";
    for (const Face &face : faces) {
        const QStringList &lines = face.Lines;
        const QString text = PrintedText(lines, {FontOf(face.Name, face.Bold)});
        // Each line whole, and for the report the characters that did not come back.
        QStringList missing;
        QString lost;
        for (const QString &line : lines) {
            if (text.contains(line))
                continue;
            missing << line;
            for (const QChar c : line)
                if (!text.contains(c) && !lost.contains(c))
                    lost += c;
        }
        EXPECT_TRUE(missing.isEmpty()) << face.Name.toStdString() << (face.Bold ? " bold" : "") << ": "
                                       << missing.size() << " lines, lost " << lost.toStdString();
    }
}

// A radical printed as such stays a radical, also beside the ideograph that shares its glyph;
// characters past U+FFFF read back, with a glyph (𠀋 𠂇) or without one in any face (𠀀 𪚥); faces
// mixed in one file each keep their texts.
TEST_F(EditorPrintTest, PrintedRadicalsStayRadicalsAndFacesMixInOneFile)
{
    struct Case {
        QStringList Lines;
        QList<TFont> Fonts;
    };
    const Case cases[] = {
        {{QStringLiteral("\u2F08\u2F42\u2EE9"), QStringLiteral("789")}, {FontOf(QStringLiteral("宋体"))}},
        {{QStringLiteral("𠀀𪚥"), QStringLiteral("文⽂"), QStringLiteral("黄伟 ⻩ 𠀋𠂇 95.5")},
         {FontOf(QStringLiteral("宋体")), FontOf(QStringLiteral("黑体"), true)}},
        {{QStringLiteral("王𠀀𪚥 文⽂ 马⾺ 𠀋")}, {FontOf(QStringLiteral("Noto Sans CJK SC"))}},
        {{QStringLiteral("黄伟 95.5"), QStringLiteral("马龙 88"), QStringLiteral("齐飞 Score"),
          QStringLiteral("韦民 A1"), QStringLiteral("风见青 07")},
         {FontOf(QStringLiteral("宋体")), FontOf(QStringLiteral("黑体"), true),
          FontOf(QStringLiteral("Noto Sans Mono CJK SC"))}},
    };
    for (const Case &c : cases) {
        const QString text = PrintedText(c.Lines, c.Fonts);
        for (const QString &line : c.Lines)
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << " in " << text.toStdString();
    }
}

TEST_F(EditorPrintTest, TitleRowsAndColumnsPrintOnEveryPageWhenAsked)
{
    // 150 rows of 20 pixels and 12 columns of 100: three pages down, two across.
    TSheet sheet;
    sheet.SetTitleRows(2);
    for (int r = 0; r < 150; ++r)
        for (int c = 0; c < 12; ++c)
            sheet.SetText(c, r, QStringLiteral("R%1C%2").arg(r + 1).arg(c + 1));
    for (int c = 0; c < 12; ++c) {
        sheet.SetColWidth(c, 100);
        sheet.SetText(c, -1, QStringLiteral("科目%1").arg(c + 1));
    }
    sheet.SetText(0, -2, QStringLiteral("成绩一览"));
    sheet.Merge({0, -2, 5, -2});
    sheet.SetText(6, -2, QStringLiteral("成绩续表"));
    sheet.Merge({6, -2, 11, -2});
    sheet.SetColWidth(-1, 40);
    sheet.SetText(-1, -1, QStringLiteral("序"));
    sheet.SetMargins(10, 15, 10, 15);

    TXLSheetDesigner editor(&sheet, std::make_shared<test::TScriptedDialogs>());
    QTemporaryDir dir;
    auto print = [&](const QString &name) {
        const QString pdf = dir.filePath(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return std::make_pair(editor.PrintTo(&printer), pdf);
    };

    const auto [plainPages, plain] = print(QStringLiteral("plain.pdf"));
    EXPECT_FALSE(PdfText(plain, 1).contains(QStringLiteral("科目1"))) << "titles print only when asked";

    sheet.SetPrintTitles(true);
    const auto [pages, pdf] = print(QStringLiteral("titles.pdf"));
    // The two title rows and the title column take room: 12 columns of 100 pixels need two pages
    // across (six columns a page), 150 rows four pages down.
    ASSERT_EQ(pages, 8);
    EXPECT_EQ(PdfPages(pdf), 8);
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(pdf, page);
        EXPECT_TRUE(text.contains(page <= 4 ? QStringLiteral("成绩一览") : QStringLiteral("成绩续表"))) << "page " << page;
        EXPECT_TRUE(text.contains(QStringLiteral("序"))) << "page " << page;
        EXPECT_TRUE(text.contains(page <= 4 ? QStringLiteral("科目1") : QStringLiteral("科目12"))) << "page " << page;
    }
    // 1009 pixels of A4 height less 40 for the titles hold 48 rows a page.
    const QString second = PdfText(pdf, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("R49C1")));
    EXPECT_FALSE(second.contains(QStringLiteral("R48C1")));
    EXPECT_TRUE(PdfText(pdf, 4).contains(QStringLiteral("R150C1")));
    EXPECT_TRUE(PdfText(pdf, 5).contains(QStringLiteral("R1C7")));
    EXPECT_EQ(plainPages, 6);
}

// The rightmost column of the image that holds a pixel that is not white, or -1.
int LastInk(const QImage &image)
{
    for (int c = image.width() - 1; c >= 0; --c)
        for (int r = 0; r < image.height(); ++r)
            if (image.pixelColor(c, r) != QColor(Qt::white))
                return c;
    return -1;
}

// What a page paints stays inside its band of columns and its printable area: a merge across more
// columns than the band, a title row repeated on every page, a column wider than the page are cut
// at the band's end or the area's right edge, and filled up to there.
TEST_F(EditorPrintTest, PagesPaintNothingPastTheirPrintableArea)
{
    // A4 is 210 mm wide; margins of 10 mm left and 20 mm right leave 680 pixels at 96 per inch.
    struct Case {
        const char *Name;
        QList<int> Widths;
        int TitleRows;          // the merge lies in the title row (printed on every page) when 1
        QList<int> InkWidths;   // per page: where the ink ends, from the left margin
    };
    const Case cases[] = {
        {"title merged across 12 columns", QList<int>(12, 100), 0, {600, 600}},
        {"repeated title row merged across 12 columns", QList<int>(12, 100), 1, {600, 600}},
        {"a column wider than the page", {1000, 100}, 0, {680, 100}},
    };
    const double left = 10 / 25.4 * 96;
    QTemporaryDir dir;
    for (const Case &c : cases) {
        TSheet sheet;
        sheet.SetTitleRows(c.TitleRows);
        sheet.SetTitleCols(0);
        sheet.SetPrintTitles(c.TitleRows > 0);
        const int cols = int(c.Widths.size());
        for (int col = 0; col < cols; ++col) {
            sheet.SetColWidth(col, c.Widths[col]);
            for (int r = 1; r < 10; ++r)
                sheet.SetText(col, r, QStringLiteral("R%1C%2").arg(r + 1).arg(col + 1));
        }
        const int titleRow = c.TitleRows > 0 ? -1 : 0;
        sheet.SetText(0, titleRow, QStringLiteral("《期中考试》各班成绩比较一览表"));
        sheet.Merge({0, titleRow, cols - 1, titleRow});
        sheet.ForRange({0, titleRow, cols - 1, titleRow}, [](TCell &cell) {
            cell.HAlign = THAlign::Center;
            cell.Fill = 0x00FFFF;
        });
        sheet.SetMargins(10, 10, 20, 10);

        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        ASSERT_EQ(test::PrintSheetToPdf(sheet, pdf), c.InkWidths.size()) << c.Name;
        for (int page = 1; page <= c.InkWidths.size(); ++page) {
            const QImage image = PdfPage(pdf, page);
            ASSERT_FALSE(image.isNull()) << c.Name;
            EXPECT_NEAR(LastInk(image), left + c.InkWidths[page - 1], 2) << c.Name << ", page " << page;
        }
    }
}

TEST_F(EditorPrintTest, PreviewPagesThroughAndLeavesBeforeClosing)
{
    TSheet sheet;
    for (int r = 0; r < 200; ++r) sheet.SetNumber(0, r, r);
    auto dialogs = std::make_shared<test::TScriptedDialogs>();
    TXLSheetDesigner editor(&sheet, dialogs);
    editor.resize(800, 600);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, fw::test::kWaitLimitMs));
    editor.Action(QStringLiteral("acPreview"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.PreviewShown(); }, fw::test::kWaitLimitMs));
    const int count = editor.Preview()->pageCount();
    ASSERT_GE(count, 2);
    EXPECT_EQ(editor.StatusText(0), QStringLiteral("1/%1").arg(count));
    QAction *prior = editor.Action(QStringLiteral("acPreviewPrior"));
    QAction *next = editor.Action(QStringLiteral("acPreviewNext"));
    EXPECT_FALSE(prior->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    next->trigger();
    EXPECT_EQ(editor.StatusText(0), QStringLiteral("2/%1").arg(count));
    EXPECT_TRUE(prior->isEnabled());

    // Margins from the dialog reach the sheet and the preview.
    dialogs->Margins = TPrintMargins{30, 30, 20, 20};
    editor.Action(QStringLiteral("acPreviewMargins"))->trigger();
    EXPECT_EQ(sheet.Margin(sdTop), 30);
    EXPECT_EQ(sheet.Margin(sdLeft), 20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.Preview()->pageCount() > count; }, fw::test::kWaitLimitMs)) << "wider margins, more pages";

    editor.close();
    EXPECT_FALSE(editor.PreviewShown());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_DOUBLE_EQ(sheet.Cell(0, 199).Number, 199);
}

} // namespace
} // namespace fw
