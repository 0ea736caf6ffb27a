// Diagonal borders and links of cells through the sheet, its .xlf file and the Excel export.

#include "sheet/ooxml_package.h"
#include "sheet/xlf_file.h"
#include "sheet/xlsx_export.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace fw;

namespace {

// Cell A1 rises thick and red, B1 falls thin, C1 has both; A2 links to a web page, B2 is a number
// with a mail link, C2 holds a link the export leaves as plain text.
TSheet Crossed()
{
    TSheet s;
    s.SetText(0, 0, "上升");
    s.SetText(1, 0, "下降");
    s.SetText(2, 0, "交叉");
    s.SetBorders({0, 0, 0, 0}, TBorderSet::DiagonalUp, {TLineStyle::Thick, clRed});
    s.SetBorders({1, 0, 1, 0}, TBorderSet::DiagonalDown, {TLineStyle::Thin, clBlack});
    // C1 gets both diagonals through two calls, each setting one line of the same style.
    s.SetBorders({2, 0, 2, 0}, TBorderSet::DiagonalUp, {TLineStyle::Medium, clBlue});
    s.SetBorders({2, 0, 2, 0}, TBorderSet::DiagonalDown, {TLineStyle::Medium, clBlue});
    s.SetText(0, 1, "主页");
    s.CellAt(0, 1).Hyperlink = "http://127.0.0.1:8080/index.html";
    s.SetNumber(1, 1, 42.5, "0.0");
    s.CellAt(1, 1).Hyperlink = "mailto:office@example.com";
    s.SetText(2, 1, "本机文件");
    s.CellAt(2, 1).Hyperlink = "file:///etc/passwd";
    return s;
}

// Reads one part of the package as XML. A part that cannot be read fails the test and yields an
// empty document, whose lookups then give null nodes and empty values.
pugi::xml_document Part(const TOoxmlPackage &pkg, const char *name)
{
    QByteArray bytes;
    QString error;
    EXPECT_TRUE(pkg.Read(name, bytes, &error)) << name;
    pugi::xml_document doc;
    doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    return doc;
}

// Returns the child of parent named name at zero-based position n, or a null node when there are
// fewer. The style lookups below use it to follow an index into a list.
pugi::xml_node Nth(pugi::xml_node parent, const char *name, int n)
{
    for (pugi::xml_node x : parent.children(name))
        if (n-- == 0)
            return x;
    return {};
}

} // namespace

TEST(DiagonalBorders, SetOnARangeAndRemovedWithTheOtherLines)
{
    TSheet s;
    // The range {0, 0, 2, 1} covers columns 0 to 2 of rows 0 and 1, as the loop below checks with
    // Cell(c, r).
    s.SetBorders({0, 0, 2, 1}, TBorderSet::DiagonalDown, {TLineStyle::Medium, clRed});
    for (int r = 0; r <= 1; ++r)
        for (int c = 0; c <= 2; ++c) {
            EXPECT_EQ(s.Cell(c, r).DiagonalDown, (TBorder{TLineStyle::Medium, clRed}));
            EXPECT_EQ(s.Cell(c, r).DiagonalUp, TBorder());
            EXPECT_EQ(s.Cell(c, r).Borders, TCell().Borders) << "the sides stay";
        }
    // TBorderSet::All draws the four sides only, so the diagonal set before must survive it.
    s.SetBorders({0, 0, 2, 1}, TBorderSet::All, {TLineStyle::Thin, clBlack});
    EXPECT_EQ(s.Cell(1, 1).DiagonalDown.Style, TLineStyle::Medium) << "drawing the sides keeps the diagonals";
    // None clears both the sides and the diagonals, but only in columns 1 and 2, leaving column 0
    // as it was.
    s.SetBorders({1, 0, 2, 1}, TBorderSet::None, {});
    EXPECT_EQ(s.Cell(1, 1).DiagonalDown, TBorder());
    EXPECT_EQ(s.Cell(1, 1).Borders[sdLeft], TBorder());
    EXPECT_EQ(s.Cell(0, 1).DiagonalDown.Style, TLineStyle::Medium) << "outside the range";
}

TEST(DiagonalBorders, RoundTripThroughXlf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("crossed.xlf");
    QString error;
    const TSheet original = Crossed();
    ASSERT_TRUE(SaveXlf(original, path, &error)) << error.toStdString();
    TSheet loaded;
    ASSERT_TRUE(LoadXlf(path, loaded, &error)) << error.toStdString();
    // Comparing the whole sheet also covers the links, the texts and the number with its format.
    EXPECT_TRUE(loaded == original);
    EXPECT_EQ(loaded.Cell(0, 0).DiagonalUp, (TBorder{TLineStyle::Thick, clRed}));
    EXPECT_EQ(loaded.Cell(2, 0).DiagonalDown, (TBorder{TLineStyle::Medium, clBlue}));

    // A version 2 document whose only style carries a diagonals entry that the reader must refuse,
    // with an error about diagonal lines (斜线).
    const QByteArray bad = R"({"format":"fenwick-sheet","version":2,"colCount":1,"rowCount":1,)"
                           R"("styles":[{"diagonals":[[1,0]]}],"cells":[{"c":0,"r":0,"st":1}]})";
    EXPECT_FALSE(SheetFromXlf(bad, loaded, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("斜线"))) << error.toStdString();
}

TEST(DiagonalBorders, ExcelExportWritesDiagonalsAndWebAndMailLinks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("crossed.xlsx");
    QString error;
    // The sheet from Crossed is exported with default options, then reopened as a package so that
    // its worksheet and styles parts can be inspected.
    ASSERT_TRUE(ExportXlsx(Crossed(), path, {}, &error)) << error.toStdString();
    TOoxmlPackage pkg;
    ASSERT_TRUE(pkg.Open(path, &error)) << error.toStdString();
    const pugi::xml_document sheet = Part(pkg, "xl/worksheets/sheet1.xml");
    const pugi::xml_document styles = Part(pkg, "xl/styles.xml");

    // Follows a cell to its border: the cell's s attribute picks an xf in cellXfs, and that xf's
    // borderId picks a border in borders. A cell without s reads as index 0.
    auto borderOf = [&](const char *ref) {
        pugi::xml_node c;
        for (pugi::xml_node row : sheet.document_element().child("sheetData").children("row"))
            if ((c = row.find_child_by_attribute("c", "r", ref)))
                break;
        const pugi::xml_node xf = Nth(styles.document_element().child("cellXfs"), "xf", c.attribute("s").as_int());
        return Nth(styles.document_element().child("borders"), "border", xf.attribute("borderId").as_int());
    };
    const struct {
        const char *ref;
        bool up, down;
        const char *style, *color;
    } cases[] = {{"A1", true, false, "thick", "FFFF0000"}, {"B1", false, true, "thin", "FF000000"},
                 {"C1", true, true, "medium", "FF0000FF"}};
    // For each of A1, B1 and C1, the diagonalUp and diagonalDown flags and the diagonal's style
    // and ARGB colour must match the lines that Crossed set.
    for (const auto &c : cases) {
        const pugi::xml_node border = borderOf(c.ref);
        EXPECT_EQ(border.attribute("diagonalUp").as_bool(), c.up) << c.ref;
        EXPECT_EQ(border.attribute("diagonalDown").as_bool(), c.down) << c.ref;
        EXPECT_STREQ(border.child("diagonal").attribute("style").value(), c.style) << c.ref;
        EXPECT_STREQ(border.child("diagonal").child("color").attribute("rgb").value(), c.color) << c.ref;
    }
    // A2 has no diagonal, so its border must not set diagonalUp.
    EXPECT_FALSE(borderOf("A2").attribute("diagonalUp").as_bool());

    // Links: A2 and B2 point to their addresses; the file link stays out.
    const pugi::xml_document rels = Part(pkg, "xl/worksheets/_rels/sheet1.xml.rels");
    // Maps each relationship Id to its Target, so that a hyperlink's r:id can be turned into the
    // address it points to.
    std::map<std::string, std::string> targets;
    for (pugi::xml_node r : rels.document_element().children("Relationship"))
        targets[r.attribute("Id").value()] = r.attribute("Target").value();
    std::map<std::string, std::string> links;
    for (pugi::xml_node h : sheet.document_element().child("hyperlinks").children("hyperlink"))
        links[h.attribute("ref").value()] = targets[h.attribute("r:id").value()];
    // Only A2 and B2 may appear. C2's file link must have no hyperlink entry at all.
    EXPECT_EQ(links, (std::map<std::string, std::string>{{"A2", "http://127.0.0.1:8080/index.html"},
                                                         {"B2", "mailto:office@example.com"}}));
    pugi::xml_node b2;
    for (pugi::xml_node row : sheet.document_element().child("sheetData").children("row"))
        if ((b2 = row.find_child_by_attribute("c", "r", "B2")))
            break;
    // A cell with no t attribute is a number, so the link must not turn B2 into a string cell, and
    // its value stays 42.5.
    EXPECT_STREQ(b2.attribute("t").value(), "") << "the linked number stays a number";
    EXPECT_STREQ(b2.child("v").text().get(), "42.5");
}
