/*
 * Tests TDocxDocument on small templates that WriteDocx builds from body XML. It covers
 * placeholder replacement across runs, table and picture insertion at placeholders, row insertion,
 * cell text and merges, and what Save writes. Each test loads a template through the Docx fixture,
 * edits `doc`, saves it to a second file and inspects word/document.xml through pugixml XPath.
 * Texts flattens paragraphs into one '|'-separated string, so a single comparison covers text,
 * tabs and breaks. Load must run before any edit and Saved after the last one.
 */
#include "reports/docx_document.h"

#include "docx_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

// gtest looks for a PrintTo overload to show values in failure messages; this one prints QString
// as its text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

using namespace fw;
using namespace fw::test;

namespace {

// Every paragraph is right-justified, so a test can see whether paragraph properties survive when
// a paragraph is copied.
QString P(const QString &runs) { return QStringLiteral("<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>%1</w:p>").arg(runs); }
// With a font, the run gets rPr naming its ASCII font; the tests tell runs apart by these names
// (F1, F2, F3). The text keeps its blanks through xml:space.
QString R(const QString &text, const QString &font = QString())
{
    const QString rpr = font.isEmpty() ? QString() : QStringLiteral("<w:rPr><w:rFonts w:ascii=\"%1\"/></w:rPr>").arg(font);
    return QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(rpr, text);
}
// A cell of fixed width 2000 dxa wrapping the given paragraphs.
QString Cell(const QString &content) { return QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>%1</w:tc>").arg(content); }

class Docx : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The document under test; each Load fills it from a freshly written template.
    TDocxDocument doc;

    // An ASSERT failure here leaves only this helper, so the calling test continues and fails at
    // its later checks.
    void Load(const QString &body)
    {
        const QString path = dir.filePath(QStringLiteral("t.docx"));
        ASSERT_TRUE(WriteDocx(path, body));
        QString error;
        ASSERT_TRUE(doc.Load(path, &error)) << error.toStdString();
    }
    // Overwrites out.docx on each call. parse_ws_pcdata keeps text nodes made only of blanks, so a
    // value such as leading spaces survives the parse.
    pugi::xml_document Saved()
    {
        const QString path = dir.filePath(QStringLiteral("out.docx"));
        QString error;
        EXPECT_TRUE(doc.Save(path, &error)) << error.toStdString();
        pugi::xml_document x;
        const QByteArray bytes = ReadPart(path, QStringLiteral("word/document.xml"));
        x.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata);
        return x;
    }
    // The text of every paragraph, one line each; a tab shows as "\t", a break as "\n".
    static QString Texts(const pugi::xml_node &root)
    {
        // descendant-or-self lets the root be a single paragraph, a table, a row or the whole
        // document. Every paragraph, nested or empty, adds a closing '|', e.g. a row of three
        // one-word cells gives "h1|h2|h3|". Runs inside hyperlinks are included too.
        QString out;
        for (const pugi::xpath_node &p : root.select_nodes("descendant-or-self::w:p")) {
            for (const pugi::xpath_node &n : p.node().select_nodes(".//w:r/*")) {
                const QLatin1StringView name(n.node().name());
                if (name == QLatin1StringView("w:t"))
                    out += QString::fromUtf8(n.node().text().get());
                else if (name == QLatin1StringView("w:tab"))
                    out += u'\t';
                else if (name == QLatin1StringView("w:br"))
                    out += u'\n';
            }
            out += u'|';
        }
        return out;
    }
};

} // namespace

TEST_F(Docx, ReplacesPlaceholdersWhereverTheyStandAndHowEverTheyAreSplit)
{
    // `all` chooses ReplaceAll over ReplaceFirst; `body` is the template body and `value` the
    // replacement text.
    struct Case {
        const char *name;
        QString body;
        bool all;
        QString value;
        QString expected;   // Texts() after the replacement
    };
    // A long value, to check it is kept whole.
    const QString sixHundred(600, u'长');
    // Among the cases: a match across three runs with proofErr and bookmarkStart between them;
    // only the first of two matches replaced; markup characters escaped and read back literally; a
    // control character dropped; tab and line feed turned into w:tab and w:br. Also, ReplaceAll
    // does not rescan the value it inserted, and a tab inside the placeholder prevents a match.
    const std::vector<Case> cases = {
        {"one run", P(R(QStringLiteral("考试：#考试名称#。"))), false, QStringLiteral("期中"), QStringLiteral("考试：期中。|")},
        {"three runs", P(R(QStringLiteral("A#考"), QStringLiteral("F1")) + QStringLiteral("<w:proofErr w:type=\"spellStart\"/>") +
                         R(QStringLiteral("试名"), QStringLiteral("F2")) + QStringLiteral("<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>") +
                         R(QStringLiteral("称#B"), QStringLiteral("F3"))),
         false, QStringLiteral("X"), QStringLiteral("AXB|")},
        {"in a cell", QStringLiteral("<w:tbl><w:tr>%1</w:tr></w:tbl>").arg(Cell(P(R(QStringLiteral("#考试名称#"))))), false,
         QStringLiteral("期中"), QStringLiteral("期中|")},
        {"twice, first", P(R(QStringLiteral("#考试名称#,#考试名称#"))), false, QStringLiteral("1"), QStringLiteral("1,#考试名称#|")},
        {"twice, all", P(R(QStringLiteral("#考试名称#,"))) + P(R(QStringLiteral("#考试名称#"))), true, QStringLiteral("1"),
         QStringLiteral("1,|1|")},
        {"markup", P(R(QStringLiteral("#考试名称#"))), false, QStringLiteral("<&>\"'"), QStringLiteral("<&>\"'|")},
        {"control character", P(R(QStringLiteral("#考试名称#"))), false, QStringLiteral("a\x01" "b"), QStringLiteral("ab|")},
        {"600 characters", P(R(QStringLiteral("#考试名称#"))), false, sixHundred, sixHundred + u'|'},
        {"leading blanks", P(R(QStringLiteral("#考试名称#"))), false, QStringLiteral("    1-3-2.点"), QStringLiteral("    1-3-2.点|")},
        {"value holding a placeholder", P(R(QStringLiteral("#考试名称#"))), true, QStringLiteral("期中#考试名称#"),
         QStringLiteral("期中#考试名称#|")},
        {"tab and break", P(R(QStringLiteral("#考试名称#"))), false, QStringLiteral("a\tb\nc"), QStringLiteral("a\tb\nc|")},
        {"a tab ends a match", P(QStringLiteral("<w:r><w:t xml:space=\"preserve\">#考试</w:t><w:tab/><w:t xml:space=\"preserve\">名称#</w:t></w:r>")), true, QStringLiteral("X"),
         QStringLiteral("#考试\t名称#|")},
        {"in a hyperlink", P(QStringLiteral("<w:hyperlink w:anchor=\"a\">%1</w:hyperlink>").arg(R(QStringLiteral("#考试名称#")))), false,
         QStringLiteral("期中"), QStringLiteral("期中|")},
    };
    // Every case reloads its own template into the same doc before replacing and saving.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.body);
        if (c.all)
            doc.ReplaceAll(QStringLiteral("#考试名称#"), c.value);
        else
            doc.ReplaceFirst(QStringLiteral("#考试名称#"), c.value);
        const pugi::xml_document x = Saved();
        EXPECT_EQ(Texts(x), c.expected);
        // Every text element keeps its blanks.
        for (const pugi::xpath_node &t : x.select_nodes("//w:t"))
            EXPECT_STREQ(t.node().attribute("xml:space").value(), "preserve");
    }
}

TEST_F(Docx, TheReplacementTakesTheFirstRunsFormatting)
{
    // The placeholder is spread over runs formatted F1, F2 and F3.
    Load(P(R(QStringLiteral("#考"), QStringLiteral("F1")) + R(QStringLiteral("试名"), QStringLiteral("F2")) +
           R(QStringLiteral("称#"), QStringLiteral("F3"))));
    doc.ReplaceFirst(QStringLiteral("#考试名称#"), QStringLiteral("值"));
    const pugi::xml_document x = Saved();
    const pugi::xpath_node_set runs = x.select_nodes("//w:r");
    // The value lands in the first run, with F1's formatting; runs emptied by the match are
    // removed.
    ASSERT_EQ(runs.size(), 1u);   // emptied runs go
    EXPECT_STREQ(runs[0].node().child("w:rPr").child("w:rFonts").attribute("w:ascii").value(), "F1");
    EXPECT_STREQ(runs[0].node().child("w:t").text().get(), "值");
}

TEST_F(Docx, AnAbsentPlaceholderChangesNothing)
{
    Load(P(R(QStringLiteral("没有占位符"))));
    // MainXml is the main part's bytes; comparing them before and after shows that the failed
    // calls left it untouched.
    const QByteArray before = doc.MainXml();
    // The replace calls return how many matches they replaced (0 here), and the insert calls
    // return false.
    EXPECT_EQ(doc.ReplaceFirst(QStringLiteral("#甲#"), QStringLiteral("x")), 0);
    EXPECT_EQ(doc.ReplaceAll(QStringLiteral("#甲#"), QStringLiteral("x")), 0);
    EXPECT_FALSE(doc.InsertTable(QStringLiteral("#甲#"), {{QStringLiteral("a")}}, {0}, 0, 1, 1));
    EXPECT_FALSE(doc.InsertPicture(QStringLiteral("#甲#"), "png", 10, 10));
    EXPECT_EQ(doc.MainXml(), before);
    const QString path = dir.filePath(QStringLiteral("same.docx"));
    ASSERT_TRUE(doc.Save(path, nullptr));
    EXPECT_EQ(ReadPart(path, QStringLiteral("word/document.xml")), before);
    TOoxmlPackage out;
    ASSERT_TRUE(out.Open(path, nullptr));
    // Three parts, exactly as WriteDocx wrote them: content types, package relationships and the
    // main document; no media or relationships part is added.
    EXPECT_EQ(out.PartNames().size(), 3);
}

TEST_F(Docx, InsertsATableMidParagraphAndInACell)
{
    // MatrxS2 holds rows of cell texts: here two rows of two cells.
    const MatrxS2 cells = {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}};
    Load(P(R(QStringLiteral("前#表#后"), QStringLiteral("F1"))) +
         QStringLiteral("<w:tbl><w:tr>%1</w:tr></w:tbl>").arg(Cell(P(R(QStringLiteral("#表#"))))));
    // This call uses the first placeholder, the one mid-paragraph; the next call finds the only
    // one left, inside the template's cell.
    ASSERT_TRUE(doc.InsertTable(QStringLiteral("#表#"), cells, {30, 0}, 1, 2, 1));
    ASSERT_TRUE(doc.InsertTable(QStringLiteral("#表#"), cells, {0, 0}, 0, 0, 0));
    // Only top-level tables count: the inserted one and the template's one.
    EXPECT_EQ(doc.TableCount(), 2);   // the one in a cell is nested
    const pugi::xml_document x = Saved();
    pugi::xml_node body = x.document_element().child("w:body");
    // "前", the table, "后", then the template's table.
    pugi::xml_node first = body.first_child();
    // The placeholder paragraph is split in two around the new table, and each half keeps its
    // text.
    EXPECT_EQ(Texts(first), QStringLiteral("前|"));
    pugi::xml_node tbl = first.next_sibling();
    ASSERT_STREQ(tbl.name(), "w:tbl");
    EXPECT_EQ(Texts(tbl.next_sibling()), QStringLiteral("后|"));
    // The 30 for column 1 comes out as 600 in the grid. The zero-width column takes the rest of
    // the text width: 11906 − 1800 − 1800 = 8306, minus 600 gives 7706.
    EXPECT_STREQ(tbl.child("w:tblGrid").first_child().attribute("w:w").value(), "600");
    EXPECT_STREQ(tbl.child("w:tblGrid").last_child().attribute("w:w").value(), QByteArray::number(8306 - 600).constData());
    EXPECT_STREQ(tbl.child("w:tblPr").child("w:tblBorders").child("w:insideH").attribute("w:val").value(), "dotted");
    EXPECT_STREQ(tbl.child("w:tblPr").child("w:tblBorders").child("w:top").attribute("w:val").value(), "single");
    pugi::xml_node cellP = tbl.child("w:tr").child("w:tc").child("w:p");
    EXPECT_STREQ(cellP.child("w:pPr").child("w:jc").attribute("w:val").value(), "center");
    // Cell runs take the formatting of the run that held the placeholder.
    EXPECT_STREQ(cellP.child("w:r").child("w:rPr").child("w:rFonts").attribute("w:ascii").value(), "F1");

    // The table inside the cell, followed by a paragraph that ends the cell.
    pugi::xml_node tc = body.child("w:tbl").next_sibling("w:tbl").child("w:tr").child("w:tc");
    if (!tc)
        tc = tbl.next_sibling().next_sibling().child("w:tr").child("w:tc");
    ASSERT_STREQ(tc.child("w:tbl").name(), "w:tbl");
    // WordprocessingML requires a cell to end with a paragraph, so one follows the nested table.
    EXPECT_STREQ(tc.last_child().name(), "w:p");
    EXPECT_EQ(Texts(tc.child("w:tbl")), QStringLiteral("a|b|c|d|"));
}

TEST_F(Docx, RowsCellsAndMerges)
{
    // Row 2 has a vertically merged first cell continued in row 3.
    const QString restart = QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:vMerge w:val=\"restart\"/></w:tcPr>%1</w:tc>");
    const QString cont = QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:vMerge/></w:tcPr><w:p/></w:tc>");
    Load(QStringLiteral("<w:tbl><w:tr>%1%2%3</w:tr><w:tr>%4%5%6</w:tr><w:tr>%7%8%9</w:tr></w:tbl>")
             .arg(Cell(P(R(QStringLiteral("h1")))), Cell(P(R(QStringLiteral("h2")))), Cell(P(R(QStringLiteral("h3")))),
                  restart.arg(P(R(QStringLiteral("n")))), Cell(P(R(QStringLiteral("#行#")))), Cell(P({})), cont,
                  Cell(P({})), Cell(P({}))));
    // Two insertions below row 2, the second below the first: no vertical merge marks copied.
    EXPECT_EQ(doc.InsertRowsBelow(1, 2, 1), 3);
    EXPECT_EQ(doc.InsertRowsBelow(1, 3, 2), 5);
    doc.SetCellText(1, 3, 1, QStringLiteral("第一"));
    doc.SetCellText(1, 5, 1, QStringLiteral("第三"));
    // Writing row 2, column 2 replaces the placeholder paragraph's text with "x".
    doc.SetCellText(1, 2, 2, QStringLiteral("x"));
    // Horizontal merge of row 1, vertical merge of column 3 over rows 3..5.
    doc.MergeCells(1, 1, 1, 1, 3);
    // Column 3 over rows 3 to 5: row 3 gets vMerge restart and rows 4 and 5 a bare vMerge.
    doc.MergeCells(1, 3, 3, 5, 3);
    EXPECT_THROW(doc.MergeCells(1, 6, 1, 6, 2), EWordOperation);   // row 6 is the continued cell
    EXPECT_THROW(doc.MergeCells(1, 1, 1, 2, 1), EWordOperation);   // row 1's cell spans three columns
    try {
        // Table numbers are checked too, and the message names the table asked for.
        doc.MergeCells(5, 1, 1, 1, 1);
        ADD_FAILURE();
    } catch (const EWordOperation &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("模板中没有第 5 个表格"));
    }
    try {
        // The message gives table, row and column as asked for, 1-based.
        doc.SetCellText(1, 7, 10, QString());
        ADD_FAILURE();
    } catch (const EWordOperation &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("第 1 个表格没有第 7 行第 10 列"));
    }

    const pugi::xml_document x = Saved();
    const pugi::xpath_node_set rows = x.select_nodes("//w:tr");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(Texts(rows[0].node()), QStringLiteral("h1|h2|h3|"));   // one cell, the texts kept
    EXPECT_STREQ(rows[0].node().child("w:tc").child("w:tcPr").child("w:gridSpan").attribute("w:val").value(), "3");
    EXPECT_EQ(rows[0].node().select_nodes("w:tc").size(), 1u);
    EXPECT_EQ(Texts(rows[1].node()), QStringLiteral("n|x||"));
    for (int r : {2, 3, 4}) {
        pugi::xml_node first = rows[size_t(r)].node().child("w:tc");
        EXPECT_FALSE(first.child("w:tcPr").child("w:vMerge")) << r;   // inserted rows: no merge marks
        pugi::xml_node third = rows[size_t(r)].node().select_nodes("w:tc")[2].node();
        EXPECT_TRUE(third.child("w:tcPr").child("w:vMerge")) << r;
        // Index 2 is row 3, where the merge starts; rows 4 and 5 carry vMerge with no value.
        EXPECT_STREQ(third.child("w:tcPr").child("w:vMerge").attribute("w:val").value(), r == 2 ? "restart" : "");
        EXPECT_STREQ(third.last_child().name(), "w:p");
    }
    EXPECT_EQ(Texts(rows[2].node()), QStringLiteral("第一|||"));
    EXPECT_EQ(Texts(rows[4].node()), QStringLiteral("第三|||"));
    // vMerge stays before the cell's other properties in schema order: tcW, gridSpan, vMerge.
    pugi::xml_node tcPr = rows[2].node().select_nodes("w:tc")[2].node().child("w:tcPr");
    EXPECT_STREQ(tcPr.first_child().name(), "w:tcW");
    EXPECT_STREQ(tcPr.last_child().name(), "w:vMerge");
}

TEST_F(Docx, InsertedRowsTakeTheRowsCharacterFormatting)
{
    // Cell 1's first formatted run is the second; cell 2 has no run formatting and takes the row's
    // first; cell 3 is written before the insertion, as a list is filled row by row.
    Load(QStringLiteral("<w:tbl><w:tr>%1%2%3</w:tr></w:tbl>")
             .arg(Cell(P(R(QStringLiteral("#点")) + R(QStringLiteral("#"), QStringLiteral("F1")))),
                  Cell(P(R(QStringLiteral("b")))), Cell(P(R(QStringLiteral("c"), QStringLiteral("F3"))))));
    // Column 3 of row 1 is written before rows are inserted; the inserted rows must not copy this
    // text.
    doc.SetCellText(1, 1, 3, QStringLiteral("第一"));
    // Two rows below row 1 become rows 2 and 3.
    EXPECT_EQ(doc.InsertRowsBelow(1, 1, 2), 3);
    doc.SetCellText(1, 2, 1, QStringLiteral("二"));
    doc.SetCellText(1, 2, 2, QStringLiteral("二b"));
    doc.SetCellText(1, 3, 3, QStringLiteral("三"));

    const pugi::xml_document x = Saved();
    const pugi::xpath_node_set rows = x.select_nodes("//w:tr");
    ASSERT_EQ(rows.size(), 3u);
    // Row 2's third cell is empty although row 1's third cell was written before the copy.
    EXPECT_EQ(Texts(rows[1].node()), QStringLiteral("二|二b||"));
    EXPECT_EQ(Texts(rows[2].node()), QStringLiteral("||三|"));
    const auto font = [](pugi::xml_node tr, size_t col) {
        // Reads the font of the first run in the first paragraph of cell `col`.
        const pugi::xml_node r = tr.select_nodes("w:tc")[col].node().child("w:p").child("w:r");
        return QString::fromUtf8(r.child("w:rPr").child("w:rFonts").attribute("w:ascii").value());
    };
    for (size_t r : {1u, 2u}) {
        SCOPED_TRACE(r);
        const pugi::xml_node tr = rows[r].node();
        // Written or not, each cell holds the template's run formatting.
        EXPECT_EQ(font(tr, 0), QStringLiteral("F1"));
        EXPECT_EQ(font(tr, 1), QStringLiteral("F1"));
        EXPECT_EQ(font(tr, 2), QStringLiteral("F3"));
        // One run per written cell: the text went into the copied run.
        for (const pugi::xpath_node &tc : tr.select_nodes("w:tc"))
            EXPECT_LE(tc.node().select_nodes(".//w:r").size(), 1u);
    }
    // The paragraph properties still come along.
    EXPECT_STREQ(rows[2].node().child("w:tc").child("w:p").child("w:pPr").child("w:jc").attribute("w:val").value(), "right");
}

TEST_F(Docx, PicturesGetTheirOwnPartsAndIds)
{
    // Three placeholders, each in a paragraph of its own.
    Load(P(R(QStringLiteral("#图1#"))) + P(R(QStringLiteral("#图2#"))) + P(R(QStringLiteral("#图3#"))));
    ASSERT_TRUE(doc.InsertPicture(QStringLiteral("#图1#"), "one", 100, 50));
    // 2000 by 1000 is wider than the text, so it gets scaled.
    ASSERT_TRUE(doc.InsertPicture(QStringLiteral("#图2#"), "two", 2000, 1000));   // wider than the text
    ASSERT_TRUE(doc.InsertPicture(QStringLiteral("#图3#"), "three", 10, 10));
    const QString path = dir.filePath(QStringLiteral("pics.docx"));
    ASSERT_TRUE(doc.Save(path, nullptr));
    TOoxmlPackage out;
    ASSERT_TRUE(out.Open(path, nullptr));
    QStringList media;
    for (const QString &n : out.PartNames())
        if (n.startsWith(QStringLiteral("word/media/")))
            media << n;
    EXPECT_EQ(media.size(), 3);
    const QByteArray types = ReadPart(path, QStringLiteral("[Content_Types].xml"));
    // All three pictures share a single png Default entry in [Content_Types].xml.
    EXPECT_EQ(types.count("Extension=\"png\""), 1);
    std::vector<TOoxmlRelationship> rels;
    ASSERT_TRUE(out.Relationships(QStringLiteral("word/document.xml"), rels, nullptr));
    // The template had no relationships, so the three here are the pictures', in insertion order:
    // rels[1] leads to the second picture's bytes.
    ASSERT_EQ(rels.size(), 3u);
    QByteArray bytes;
    ASSERT_TRUE(out.Read(rels[1].Target, bytes, nullptr));
    EXPECT_EQ(bytes, QByteArray("two"));

    pugi::xml_document x;
    const QByteArray main = ReadPart(path, QStringLiteral("word/document.xml"));
    ASSERT_TRUE(x.load_buffer(main.constData(), size_t(main.size())));
    const pugi::xpath_node_set ids = x.select_nodes("//wp:docPr");
    ASSERT_EQ(ids.size(), 3u);
    // Each drawing gets its own docPr id.
    EXPECT_NE(ids[0].node().attribute("id").as_int(), ids[1].node().attribute("id").as_int());
    EXPECT_NE(ids[1].node().attribute("id").as_int(), ids[2].node().attribute("id").as_int());
    const pugi::xpath_node_set extents = x.select_nodes("//wp:extent");
    // 100 pixels at 9525 EMU each is 952500.
    EXPECT_STREQ(extents[0].node().attribute("cx").value(), "952500");
    // Clamped to the 8306-twip text width at 635 EMU per twip (5274310); the height is halved to
    // keep the picture's 2:1 ratio.
    EXPECT_EQ(extents[1].node().attribute("cx").as_llong(), 8306LL * 635);   // scaled to the text width
    EXPECT_EQ(extents[1].node().attribute("cy").as_llong(), 8306LL * 635 / 2);
}
