/*
 * Turns a TSheet into compact JSON and back. SheetToXlf always writes every sheet property, then
 * the per-column and per-row sizes and hidden flags, and then the spans. It builds a table of
 * formats as it walks the stored cells, and each cell names its table entry by index. SheetFromXlf
 * first checks the format marker and the version. SheetFromJson then builds a fresh sheet through
 * helpers that throw TBadFile on any value of the wrong type or out of range, and the caller's
 * sheet is replaced only when every check passes. Reading keeps an order: sizes and title counts
 * come before the indices checked against them, formats come before cells, and spans are checked
 * for overlap before any merge.
 */
#include "sheet/xlf_file.h"

#include "sheet/file_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace fw {

namespace {

// Written into every file and required on load; any other value makes the file "not ours".
const QString kFormatName = QStringLiteral("fenwick-sheet");
// Upper bound on load for widths, heights, default sizes and picture dimensions.
constexpr int kMaxPixels = 100000;

// ---- writing

QJsonValue ColorValue(TColor c) { return c == clNone ? QJsonValue() : QJsonValue(qint64(c)); }

// Writes only the keys that differ from a default TFont, so a plain font becomes {}. Flags appear
// only when true, which FontFromJson matches by reading an absent flag as false.
QJsonObject FontToJson(const TFont &f)
{
    const TFont d;
    QJsonObject o;
    if (f.Name != d.Name)
        o["name"] = f.Name;
    if (f.Size != d.Size)
        o["size"] = f.Size;
    if (f.Bold)
        o["bold"] = true;
    if (f.Italic)
        o["italic"] = true;
    if (f.Underline)
        o["underline"] = true;
    if (f.StrikeOut)
        o["strike"] = true;
    if (f.Color != clNone)
        o["color"] = ColorValue(f.Color);
    return o;
}

// JSON has no NaN or infinity, so these become the strings that NumberFromJson maps back; for
// example -inf is written as "-Infinity".
QJsonValue NumberValue(double v)
{
    if (std::isfinite(v))
        return v;
    return std::isnan(v) ? QStringLiteral("NaN") : v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
}

// A format as the keys it differs from the plain format by.
QJsonObject StyleToJson(const TCellStyle &style)
{
    const TCellStyle d;
    QJsonObject o;
    if (!style.Format.isEmpty())
        o["fmt"] = style.Format;
    if (style.Font != d.Font)
        o["font"] = FontToJson(style.Font);
    if (style.Fill != clNone)
        o["fill"] = ColorValue(style.Fill);
    // If any side differs from the default, all four [style, color] pairs are written, because the
    // reader requires exactly four.
    if (style.Borders != d.Borders) {
        QJsonArray borders;
        for (const TBorder &b : style.Borders)
            borders.append(QJsonArray{int(b.Style), qint64(b.Color)});
        o["borders"] = borders;
    }
    // Both diagonals are written together when either differs, and the reader requires the pair.
    if (style.DiagonalUp != d.DiagonalUp || style.DiagonalDown != d.DiagonalDown)
        o["diagonals"] = QJsonArray{QJsonArray{int(style.DiagonalUp.Style), qint64(style.DiagonalUp.Color)},
                                    QJsonArray{int(style.DiagonalDown.Style), qint64(style.DiagonalDown.Color)}};
    if (style.HAlign != d.HAlign)
        o["ha"] = int(style.HAlign);
    if (style.VAlign != d.VAlign)
        o["va"] = int(style.VAlign);
    if (!style.Picture.IsNull())
        o["pic"] = QJsonObject{{"data", QString::fromLatin1(style.Picture.Data.toBase64())},
                               {"w", style.Picture.Width},
                               {"h", style.Picture.Height}};
    if (!style.Hyperlink.isEmpty())
        o["link"] = style.Hyperlink;
    return o;
}

// ---- reading: every check throws TBadFile with the problem

struct TBadFile : std::runtime_error {
    // The message travels as a std::string inside runtime_error; SheetFromXlf turns it back into a
    // QString for the error text.
    explicit TBadFile(const QString &what) : std::runtime_error(what.toStdString()) {}
};

// Only a JSON number that is whole and within [lo, hi] passes; for example 3.5, "3" and null all
// throw. The range is checked on the double before the cast, so a huge value can't overflow int.
int IntIn(const QJsonValue &v, int lo, int hi, const QString &what)
{
    const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!v.isDouble() || d != std::floor(d) || d < lo || d > hi)
        throw TBadFile(QStringLiteral("%1 不合理").arg(what));
    return int(d);
}

// An absent key gives the fallback unchecked. A present key, even null, must pass IntIn.
int IntOr(const QJsonObject &o, const char *key, int fallback, int lo, int hi, const QString &what)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    return v.isUndefined() ? fallback : IntIn(v, lo, hi, what);
}

// Absent gives the fallback, while a present non-bool throws with the key as the message.
bool BoolOr(const QJsonObject &o, const char *key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isBool())
        throw TBadFile(QStringLiteral("%1 不合理").arg(QLatin1StringView(key)));
    return v.toBool();
}

QString StringOr(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (v.isUndefined())
        return QString();
    if (!v.isString())
        throw TBadFile(QStringLiteral("%1 不合理").arg(QLatin1StringView(key)));
    return v.toString();
}

// Absent or null gives the fallback, so clNone (written as null by ColorValue) reads back as the
// fallback. Otherwise the value must lie in 0..0xFFFFFF.
TColor ColorOr(const QJsonObject &o, const char *key, TColor fallback)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    return TColor(IntIn(v, 0, 0xFFFFFF, QStringLiteral("颜色")));
}

// An absent key gives an empty array, so loops over optional lists run zero times; any other
// non-array throws.
QJsonArray ArrayOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (v.isUndefined())
        return QJsonArray();
    if (!v.isArray())
        throw TBadFile(QStringLiteral("%1 不合理").arg(QLatin1StringView(key)));
    return v.toArray();
}

QJsonObject ObjectOf(const QJsonValue &v, const QString &what)
{
    if (!v.isObject())
        throw TBadFile(QStringLiteral("%1 不合理").arg(what));
    return v.toObject();
}

// Absent keys keep the TFont default, or false for the flags, which mirrors what FontToJson leaves
// out; the size must lie in 1..409.
TFont FontFromJson(const QJsonObject &o)
{
    TFont f;
    if (o.contains("name"))
        f.Name = StringOr(o, "name");
    f.Size = IntOr(o, "size", f.Size, 1, 409, QStringLiteral("字号"));
    f.Bold = BoolOr(o, "bold", false);
    f.Italic = BoolOr(o, "italic", false);
    f.Underline = BoolOr(o, "underline", false);
    f.StrikeOut = BoolOr(o, "strike", false);
    f.Color = ColorOr(o, "color", clNone);
    return f;
}

// Accepts a number or one of the three strings that NumberValue writes; anything else, null
// included, throws.
double NumberFromJson(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    const QString s = v.toString();
    if (s == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (s == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    throw TBadFile(QStringLiteral("数值不合理"));
}

// The format keys of a style entry (or of a cell of a version 1 file).
TCellStyle StyleFromJson(const QJsonObject &o)
{
    TCellStyle style;
    style.Format = StringOr(o, "fmt");
    if (o.contains("font"))
        style.Font = FontFromJson(ObjectOf(o.value("font"), QStringLiteral("字体")));
    style.Fill = ColorOr(o, "fill", clNone);
    // toArray on a non-array gives an empty array, so the size check rejects it too. The line
    // style must lie between 0 and Thick, and the color within 24 bits.
    auto borderOf = [](const QJsonValue &v) {
        const QJsonArray b = v.toArray();
        if (b.size() != 2)
            throw TBadFile(QStringLiteral("边框不合理"));
        return TBorder{TLineStyle(IntIn(b[0], 0, int(TLineStyle::Thick), QStringLiteral("边框"))),
                       TColor(IntIn(b[1], 0, 0xFFFFFF, QStringLiteral("边框颜色")))};
    };
    if (o.contains("borders")) {
        const QJsonArray borders = ArrayOf(o, "borders");
        if (borders.size() != 4)
            throw TBadFile(QStringLiteral("边框不合理"));
        for (int side = 0; side < 4; ++side)
            style.Borders[size_t(side)] = borderOf(borders[side]);
    }
    if (o.contains("diagonals")) {
        const QJsonArray diagonals = ArrayOf(o, "diagonals");
        if (diagonals.size() != 2)
            throw TBadFile(QStringLiteral("斜线不合理"));
        style.DiagonalUp = borderOf(diagonals[0]);
        style.DiagonalDown = borderOf(diagonals[1]);
    }
    // Absent alignment gives 0; the bounds are the last enumerator of each enum.
    style.HAlign = THAlign(IntOr(o, "ha", 0, 0, int(THAlign::Right), QStringLiteral("水平对齐")));
    style.VAlign = TVAlign(IntOr(o, "va", 0, 0, int(TVAlign::Bottom), QStringLiteral("垂直对齐")));
    if (o.contains("pic")) {
        const QJsonObject p = ObjectOf(o.value("pic"), QStringLiteral("图片"));
        style.Picture.Data = QByteArray::fromBase64(StringOr(p, "data").toLatin1());
        // Picture sizes must lie in 0..kMaxPixels; an absent w or h gives 0.
        style.Picture.Width = IntOr(p, "w", 0, 0, kMaxPixels, QStringLiteral("图片宽度"));
        style.Picture.Height = IntOr(p, "h", 0, 0, kMaxPixels, QStringLiteral("图片高度"));
    }
    style.Hyperlink = StringOr(o, "link");
    return style;
}

// A cell: its value, and its format from the file's table ("st") or, in version 1, its own keys.
TCell CellFromJson(const QJsonObject &o, const std::vector<TCellStyle> &styles)
{
    TCell cell;
    // The "st" index must lie within the table, whose entry 0 is the plain format. A version 2
    // cell without "st" has no format keys, so StyleFromJson gives it the plain format.
    if (o.contains("st")) {
        static_cast<TCellStyle &>(cell) = styles[size_t(IntIn(o.value("st"), 0, int(styles.size()) - 1, QStringLiteral("格式号")))];
    } else {
        static_cast<TCellStyle &>(cell) = StyleFromJson(o);
    }
    // "n" wins over "s"; a cell with neither keeps only its format and stays empty.
    if (o.contains("n"))
        cell.SetNumber(NumberFromJson(o.value("n")));
    else if (o.contains("s"))
        cell.SetText(StringOr(o, "s"));
    return cell;
}

// The spans are taken by value so that sorting leaves the caller's list alone. After sorting by
// Left, the inner loop stops once a later span starts right of span i's Right, since it can't
// intersect; for example, columns 0..2 and 3..4 are never compared.
void CheckSpans(std::vector<TCellRange> spans)
{
    std::sort(spans.begin(), spans.end(), [](const TCellRange &a, const TCellRange &b) { return a.Left < b.Left; });
    for (size_t i = 0; i < spans.size(); ++i)
        for (size_t j = i + 1; j < spans.size() && spans[j].Left <= spans[i].Right; ++j)
            if (spans[i].Intersects(spans[j]))
                throw TBadFile(QStringLiteral("合并区域重叠"));
}

TSheet SheetFromJson(const QJsonObject &o)
{
    TSheet s;
    s.SetName(StringOr(o, "name"));
    s.SetTitle(StringOr(o, "title"));
    // Title counts and sizes are set before any index is read, because colIn and rowIn take their
    // bounds from them.
    s.SetTitleRows(IntOr(o, "titleRows", 1, 0, kMaxTitleRows, QStringLiteral("标题行数")));
    s.SetTitleCols(IntOr(o, "titleCols", 1, 0, kMaxTitleCols, QStringLiteral("标题列数")));
    const int cols = IntOr(o, "colCount", 0, 0, kMaxSheetCols, QStringLiteral("列数"));
    const int rows = IntOr(o, "rowCount", 0, 0, kMaxSheetRows, QStringLiteral("行数"));
    s.SetColCount(cols);
    s.SetRowCount(rows);
    s.SetTitleColor(ColorOr(o, "titleColor", clNone));
    // When the key is absent, the sheet's own default is kept.
    s.SetDefaultColWidth(IntOr(o, "defaultColWidth", s.DefaultColWidth(), 0, kMaxPixels, QStringLiteral("默认列宽")));
    s.SetDefaultRowHeight(IntOr(o, "defaultRowHeight", s.DefaultRowHeight(), 0, kMaxPixels, QStringLiteral("默认行高")));
    // An empty or absent list keeps the sheet's margins; otherwise there must be four values, each
    // in 0..1000.
    const QJsonArray margins = ArrayOf(o, "margins");
    if (!margins.isEmpty()) {
        if (margins.size() != 4)
            throw TBadFile(QStringLiteral("页边距不合理"));
        for (int side = 0; side < 4; ++side)
            s.SetMargin(TSide(side), IntIn(margins[side], 0, 1000, QStringLiteral("页边距")));
    }
    s.SetPrintGridLines(BoolOr(o, "printGridLines", false));
    s.SetPrintTitles(BoolOr(o, "printTitles", false));
    s.SetReadOnly(BoolOr(o, "readOnly", false));

    const int titleRows = s.TitleRows(), titleCols = s.TitleCols();
    // Negative indices address title columns or rows; with titleCols 1 and colCount 5, columns
    // -1..4 are valid.
    auto colIn = [&](const QJsonValue &v) { return IntIn(v, -titleCols, cols - 1, QStringLiteral("列号")); };
    auto rowIn = [&](const QJsonValue &v) { return IntIn(v, -titleRows, rows - 1, QStringLiteral("行号")); };

    for (const QJsonValue &v : ArrayOf(o, "colWidths")) {
        // at() on a short or non-array value gives an undefined value, which IntIn rejects.
        const QJsonArray a = v.toArray();
        s.SetColWidth(colIn(a.at(0)), IntIn(a.at(1), 0, kMaxPixels, QStringLiteral("列宽")));
    }
    for (const QJsonValue &v : ArrayOf(o, "rowHeights")) {
        const QJsonArray a = v.toArray();
        s.SetRowHeight(rowIn(a.at(0)), IntIn(a.at(1), 0, kMaxPixels, QStringLiteral("行高")));
    }
    for (const QJsonValue &v : ArrayOf(o, "hiddenCols"))
        s.SetColHidden(colIn(v), true);
    for (const QJsonValue &v : ArrayOf(o, "hiddenRows"))
        s.SetRowHidden(rowIn(v), true);

    // Entry 0 is the plain format and is never written, so the file's "styles" become entries 1
    // onward, matching the numbering in SheetToXlf.
    std::vector<TCellStyle> styles{TCellStyle()};
    for (const QJsonValue &v : ArrayOf(o, "styles"))
        styles.push_back(StyleFromJson(ObjectOf(v, QStringLiteral("格式"))));
    // Cells come after the table because their "st" indexes into it.
    for (const QJsonValue &v : ArrayOf(o, "cells")) {
        const QJsonObject c = ObjectOf(v, QStringLiteral("单元格"));
        const int col = colIn(c.value("c")), row = rowIn(c.value("r"));
        s.SetCell(col, row, CellFromJson(c, styles));
    }

    std::vector<TCellRange> spans;
    for (const QJsonValue &v : ArrayOf(o, "spans")) {
        const QJsonArray a = v.toArray();
        if (a.size() != 4)
            throw TBadFile(QStringLiteral("合并区域不合理"));
        const TCellRange r{colIn(a[0]), rowIn(a[1]), colIn(a[2]), rowIn(a[3])};
        // Inverted or single-cell spans are refused.
        if (r.Right < r.Left || r.Bottom < r.Top || r.IsSingle())
            throw TBadFile(QStringLiteral("合并区域不合理"));
        spans.push_back(r);
    }
    // Every span is checked before the first Merge, so an overlap rejects the whole file.
    CheckSpans(spans);
    for (const TCellRange &r : spans)
        s.Merge(r);
    return s;
}

} // namespace

QByteArray SheetToXlf(const TSheet &s)
{
    QJsonObject o;
    o["format"] = kFormatName;
    o["version"] = kXlfVersion;
    o["name"] = s.Name();
    o["title"] = s.Title();
    o["readOnly"] = s.ReadOnly();
    o["colCount"] = s.ColCount();
    o["rowCount"] = s.RowCount();
    o["titleRows"] = s.TitleRows();
    o["titleCols"] = s.TitleCols();
    o["titleColor"] = ColorValue(s.TitleColor());
    o["defaultColWidth"] = s.DefaultColWidth();
    o["defaultRowHeight"] = s.DefaultRowHeight();
    o["margins"] = QJsonArray{s.Margin(sdLeft), s.Margin(sdTop), s.Margin(sdRight), s.Margin(sdBottom)};
    o["printGridLines"] = s.PrintGridLines();
    o["printTitles"] = s.PrintTitles();

    QJsonArray widths, hiddenCols;
    // Covers title columns (negative) too; only columns with their own width are listed.
    for (int c = -s.TitleCols(); c < s.ColCount(); ++c) {
        if (s.HasOwnColWidth(c))
            widths.append(QJsonArray{c, s.ColWidth(c)});
        if (s.ColHidden(c))
            hiddenCols.append(c);
    }
    QJsonArray heights, hiddenRows;
    for (int r = -s.TitleRows(); r < s.RowCount(); ++r) {
        if (s.HasOwnRowHeight(r))
            heights.append(QJsonArray{r, s.RowHeight(r)});
        if (s.RowHidden(r))
            hiddenRows.append(r);
    }
    o["colWidths"] = widths;
    o["rowHeights"] = heights;
    o["hiddenCols"] = hiddenCols;
    o["hiddenRows"] = hiddenRows;

    QJsonArray spans;
    for (const TCellRange &r : s.Spans())
        spans.append(QJsonArray{r.Left, r.Top, r.Right, r.Bottom});
    o["spans"] = spans;

    // The file's format table holds the sheet's formats in use, the plain one as entry 0 (not
    // written); a cell names its entry by "st".
    QJsonArray styles, cells;
    // Maps each sheet format index to its file entry, with -1 meaning not yet written; the sheet's
    // format 0 maps to the implicit plain entry 0.
    std::vector<int> fileIndex(size_t(s.StyleCount()), -1);
    fileIndex[0] = 0;
    // Cells whose StyleIndex is negative carry a format outside the sheet's table. They are
    // matched by value against earlier such formats so that equal ones share one entry.
    std::vector<std::pair<TCellStyle, int>> unlisted;   // formats of open cells in no entry yet
    // A format is appended on first use, and its entry is the table size after the append. For
    // example, the first cell using sheet format 3 creates entry 1, and later cells with format 3
    // reuse 1.
    auto entryOf = [&](const TStoredCell &cell) {
        if (cell.StyleIndex >= 0 && fileIndex[size_t(cell.StyleIndex)] >= 0)
            return fileIndex[size_t(cell.StyleIndex)];
        if (cell.StyleIndex < 0)
            for (const auto &[style, index] : unlisted)
                if (style == *cell.Style)
                    return index;
        styles.append(StyleToJson(*cell.Style));
        const int index = int(styles.size());
        if (cell.StyleIndex >= 0)
            fileIndex[size_t(cell.StyleIndex)] = index;
        else
            unlisted.emplace_back(*cell.Style, index);
        return index;
    };
    s.ForEachStored([&](const TStoredCell &cell) {
        const int st = entryOf(cell);
        // Empty cells with the plain format are left out; an empty cell with a format is kept with
        // only c, r and st.
        if (cell.Kind == TCellKind::Empty && st == 0)
            return;
        QJsonObject c;
        c["c"] = cell.Col;
        c["r"] = cell.Row;
        if (cell.Kind == TCellKind::Number)
            c["n"] = NumberValue(cell.Number);
        else if (cell.Kind == TCellKind::Text)
            c["s"] = *cell.Text;
        if (st != 0)
            c["st"] = st;
        cells.append(c);
    });
    o["styles"] = styles;
    o["cells"] = cells;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool SheetFromXlf(const QByteArray &bytes, TSheet &sheet, QString *error)
{
    const QString notOurs = QStringLiteral("不是本程序的表格文件（.xlf）。");
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (doc.isNull() || !doc.isObject())
        return SetError(error, notOurs);
    const QJsonObject o = doc.object();
    // The version must be a JSON number. toInt(-1) turns a non-integer such as 1.5 into -1, which
    // the next check refuses.
    if (o.value("format").toString() != kFormatName || !o.value("version").isDouble())
        return SetError(error, notOurs);
    const int version = o.value("version").toInt(-1);
    if (version < 1)
        return SetError(error, notOurs);
    // A newer version gets its own message naming the version, rather than "not ours".
    if (version > kXlfVersion)
        return SetError(error, QStringLiteral("表格文件由更新版本的程序保存（格式版本 %1），本程序无法打开。").arg(version));
    try {
        // Built into a local and moved only on success, so the caller's sheet is untouched on
        // failure.
        TSheet loaded = SheetFromJson(o);
        sheet = std::move(loaded);
        return true;
    } catch (const TBadFile &e) {
        return SetError(error, QStringLiteral("表格文件已损坏：%1。").arg(QString::fromStdString(e.what())));
    } catch (const std::exception &) {
        return SetError(error, QStringLiteral("表格文件已损坏。"));
    }
}

bool SaveXlf(const TSheet &sheet, const QString &path, QString *error)
{
    return WriteFileAtomic(path, SheetToXlf(sheet), error);
}

// A read failure is reported through ReadWholeFile's own message, and parsing is skipped.
bool LoadXlf(const QString &path, TSheet &sheet, QString *error)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    return SheetFromXlf(bytes, sheet, error);
}

} // namespace fw
