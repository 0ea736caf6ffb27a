/*
 * Rewrites a PDF written by Qt so that copying or searching its text gives the characters that
 * were printed. PrintedTextOf collects a model's characters and the font faces they are laid out
 * in. PageRuns, which it leaves empty, holds per page the drawn text runs of the kind
 * TTextRunRecorder records. NamePdfGlyphs reads the cross-reference table and rewrites each Type0
 * font's uncompressed ToUnicode map toward the printed characters. It wraps each text block that
 * still reads otherwise in an ActualText span, then splices the changed objects in and moves every
 * offset. NamePdfGlyphsByPrintedText does this for a file and writes only when the bytes changed.
 */
#include "sheet/ui/pdf_glyph_codes.h"
#include "foundation/private_files.h"

#include <libdeflate.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QMap>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextItem>
#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <map>

namespace fw {

namespace {

// The PostScript name of a face (name record 6), as Qt writes it for the font's /BaseFont.
QByteArray PostscriptName(const QRawFont &font)
{
    // In the name table, the record count is at offset 2 and the string storage offset at 4.
    // Records are 12 bytes each from offset 6, with the name ID at +6, the length at +8 and the
    // offset at +10. Reads past the end give 0, so a damaged table yields no name instead of
    // reading out of bounds.
    const QByteArray table = font.fontTable("name");
    auto u16 = [&](qsizetype at) -> int {
        return at >= 0 && at + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + at) : 0;
    };
    const int count = u16(2), strings = u16(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * qsizetype(i);
        if (u16(record + 6) != 6)
            continue;
        const int platform = u16(record);
        const QByteArray raw = table.mid(strings + u16(record + 10), u16(record + 8));
        QByteArray name;
        // Each two-byte unit gives its second byte, which keeps a PostScript name made of ASCII
        // characters intact.
        if (platform == 0 || platform == 3) {   // UTF-16BE
            for (qsizetype k = 0; k + 1 < raw.size(); k += 2)
                name += char(raw[k + 1]);
        } else if (platform == 1) {
            name = raw;
        }
        // The first non-empty record wins. Spaces become underscores to match the name Qt writes.
        if (!name.isEmpty())
            return name.replace(' ', '_');
    }
    return {};
}

quint32 GlyphOf(const QRawFont &font, char32_t code)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&code, 1));
    // Returns 0 when the character does not map to exactly one glyph. Glyph 0 is also the notdef
    // glyph, so callers treat 0 as "no glyph".
    return glyphs.size() == 1 ? glyphs[0] : 0;
}

// Code of a glyph (CID) to the character it reads as, from a ToUnicode map: its bfrange sections
// (a first and last code and the first character, or a list of characters) and bfchar sections.
std::map<uint, char32_t> ReadCMap(const QByteArray &cmap)
{
    std::map<uint, char32_t> codes;
    static const QRegularExpression section(QStringLiteral("begin(bfrange|bfchar)(.*?)end\\1"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression range(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(<[0-9A-Fa-f]+>|\\[[^\\]]*\\])"));
    static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    // The first four hex digits are one UTF-16 unit. Eight digits that start with a high surrogate
    // are combined into one code point past the BMP. Any other longer value keeps only its first
    // unit.
    auto text = [](const QString &h) {
        // UTF-16BE, a surrogate pair for a code past the BMP.
        const uint first = h.left(4).toUInt(nullptr, 16);
        if (h.size() == 8 && QChar::isHighSurrogate(first))
            return char32_t(QChar::surrogateToUcs4(char16_t(first), char16_t(h.mid(4).toUInt(nullptr, 16))));
        return char32_t(first);
    };
    for (auto s = section.globalMatch(QString::fromLatin1(cmap)); s.hasNext();) {
        const QRegularExpressionMatch part = s.next();
        const QString body = part.captured(2);
        if (part.captured(1) == QLatin1String("bfchar")) {
            for (auto m = single.globalMatch(body); m.hasNext();) {
                const QRegularExpressionMatch c = m.next();
                codes[c.captured(1).toUInt(nullptr, 16)] = text(c.captured(2));
            }
            continue;
        }
        for (auto m = range.globalMatch(body); m.hasNext();) {
            const QRegularExpressionMatch r = m.next();
            // The last code is capped at 0xFFFF, the two-byte codespace, so a damaged range cannot
            // run on for billions of codes.
            const uint from = r.captured(1).toUInt(nullptr, 16), to = qMin(r.captured(2).toUInt(nullptr, 16), 0xFFFFu);
            const QString target = r.captured(3);
            // In the array form, successive targets go to successive codes until either runs out.
            // Example: <0010> <0012> [<0041> <0042>] sets 0x10 to 0x41 and 0x11 to 0x42, and
            // leaves 0x12 unset.
            if (target.startsWith(QLatin1Char('['))) {
                uint cid = from;
                for (auto h = hex.globalMatch(target); h.hasNext() && cid <= to; ++cid)
                    codes[cid] = text(h.next().captured(1));
            } else {
                // A single target counts upward across the range. Example: <0005> <0007> <0030>
                // maps 5, 6 and 7 to 0x30, 0x31 and 0x32.
                const char32_t start = text(target.mid(1, target.size() - 2));
                for (uint cid = from; cid <= to; ++cid)
                    codes[cid] = start + (cid - from);
            }
        }
    }
    codes.erase(0);   // the notdef glyph
    return codes;
}

// The hex digits of a text in UTF-16BE.
QByteArray Utf16Hex(const QString &text)
{
    QByteArray hex;
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    return hex;
}

QByteArray WriteCMap(const std::map<uint, char32_t> &codes)
{
    // The header declares a two-byte codespace, which matches the four-hex-digit codes written
    // below.
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto hex4 = [](uint v) { return QByteArray::number(v, 16).toUpper().rightJustified(4, '0'); };
    QByteArray block;
    int inBlock = 0;
    auto flush = [&] {
        if (inBlock)
            out += QByteArray::number(inBlock) + " beginbfchar\n" + block + "endbfchar\n";
        block.clear();
        inBlock = 0;
    };
    // A std::map visits codes in ascending order, so the bfchar entries come out sorted.
    for (const auto &[cid, code] : codes) {
        block += '<' + hex4(cid) + "> <" + Utf16Hex(QString::fromUcs4(&code, 1)) + ">\n";
        // Entries are written in bfchar sections of at most 100 entries each. Example: 250 codes
        // give sections of 100, 100 and 50.
        if (++inBlock == 100)
            flush();
    }
    flush();
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// The cross-reference table of a file as Qt writes it: one subsection from object 0, entries of 20
// bytes, before the last "startxref".
struct TXref {
    qsizetype At = 0;          // "xref"
    qsizetype Entries = 0;     // the first entry
    qsizetype Startxref = 0;   // the last "startxref"
    QList<qsizetype> Offsets;  // per object; -1 for a free one
};

std::optional<TXref> ReadXref(const QByteArray &pdf, QString &why)
{
    TXref x;
    x.Startxref = pdf.lastIndexOf("startxref");
    bool ok = false;
    if (x.Startxref >= 0)
        x.At = pdf.mid(x.Startxref + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || x.At <= 0 || x.At >= x.Startxref) {
        why = QStringLiteral("找不到交叉引用表");
        return std::nullopt;
    }
    // Only a single subsection that starts at object 0 with LF line ends is accepted.
    static const QRegularExpression head(QStringLiteral("^xref\\n0 (\\d{1,9})\\s*\\n"));
    const QRegularExpressionMatch h = head.match(QString::fromLatin1(pdf.mid(x.At, 32)));
    const qsizetype count = h.hasMatch() ? h.captured(1).toLongLong() : 0;
    x.Entries = x.At + h.capturedLength();
    // count entries of 20 bytes each have to fit between the subsection header and startxref.
    if (count < 1 || x.Entries + count * 20 > x.Startxref) {
        why = QStringLiteral("交叉引用表不完整");
        return std::nullopt;
    }
    x.Offsets.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray entry = pdf.mid(x.Entries + i * 20, 20);
        const qsizetype at = entry.left(10).toLongLong(&ok);
        // Each entry is a 10-digit offset, a space, the generation, a space, and 'n' or 'f'. An
        // in-use offset must lie inside the file.
        if (!ok || entry[10] != ' ' || entry[16] != ' ' || (entry[17] != 'n' && entry[17] != 'f')
            || (entry[17] == 'n' && (at < 0 || at >= pdf.size()))) {
            why = QStringLiteral("交叉引用表第 %1 项不对").arg(i);
            return std::nullopt;
        }
        // Free entries become -1, so ObjectRange refuses them.
        x.Offsets[i] = entry[17] == 'n' ? at : -1;
    }
    return x;
}

// Where an object lies: from "n 0 obj" up to its "endobj"; empty when the table's entry does not
// point at it.
std::pair<qsizetype, qsizetype> ObjectRange(const QByteArray &pdf, const TXref &x, qsizetype number)
{
    // Object 0, numbers outside the table and free objects give the empty range {0, 0}. The object
    // lambda turns that into an empty body, and Splice refuses it.
    if (number <= 0 || number >= x.Offsets.size() || x.Offsets[number] < 0)
        return {0, 0};
    const qsizetype start = x.Offsets[number];
    const QByteArray head = QByteArray::number(number) + " 0 obj";
    const qsizetype end = pdf.indexOf("endobj", start);
    // The bytes at the offset must be exactly "n 0 obj", so an entry pointing elsewhere gives
    // nothing. The range ends where "endobj" begins, so "endobj" stays in the file after the
    // replacement body.
    if (end < 0 || pdf.mid(start, head.size()) != head)
        return {0, 0};
    return {start, end};
}

// Replaces objects (each from "n 0 obj" up to its "endobj") and moves the table's entries and
// startxref with them, wherever the objects and the table lie. Nothing when a replaced object
// overlaps another, another object or the table.
std::optional<QByteArray> Splice(const QByteArray &pdf, const TXref &x, const QMap<qsizetype, QByteArray> &replaced,
                                 QString &why)
{
    struct TCut {
        qsizetype Start, End;
        const QByteArray *With;
    };
    QList<TCut> cuts;
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
        const auto [start, end] = ObjectRange(pdf, x, it.key());
        cuts.append({start, end, &it.value()});
    }
    // Cuts are sorted by their start so they can be copied in file order and checked only against
    // the cut before them.
    std::sort(cuts.begin(), cuts.end(), [](const TCut &a, const TCut &b) { return a.Start < b.Start; });
    const qsizetype tableEnd = x.Entries + x.Offsets.size() * 20;
    for (qsizetype k = 0; k < cuts.size(); ++k) {
        const TCut &c = cuts[k];
        // A cut is allowed only if it is non-empty, begins at or after the previous cut's end,
        // lies wholly before or after the xref table, and ends by startxref.
        bool clear = c.End > c.Start && (k == 0 || c.Start >= cuts[k - 1].End)
                     && (c.End <= x.At || c.Start >= tableEnd) && c.End <= x.Startxref;
        // No object may begin strictly inside a cut, since that object would vanish with the
        // replaced bytes.
        for (const qsizetype at : x.Offsets)
            clear = clear && !(at > c.Start && at < c.End);
        if (!clear) {
            why = QStringLiteral("对象与其他对象或交叉引用表重叠");
            return std::nullopt;
        }
    }
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    QList<std::pair<qsizetype, qsizetype>> shifts;   // (old position, change in length from there on)
    qsizetype from = 0, delta = 0;
    for (const TCut &c : cuts) {
        out += QByteArrayView(pdf).sliced(from, c.Start - from);
        out += *c.With;
        delta += c.With->size() - (c.End - c.Start);
        // shifts holds the running change in length after each cut's end, in file order.
        shifts.append({c.End, delta});
        from = c.End;
    }
    out += QByteArrayView(pdf).sliced(from);
    // A position moves by the running change of the last cut that ends at or before it. Example:
    // bytes 100..150 replaced by 80 bytes give +30, so 200 moves to 230 and 50 stays 50.
    auto moved = [&](qsizetype old) {
        qsizetype d = 0;
        for (const auto &[at, change] : shifts)
            if (old >= at)
                d = change;
        return old + d;
    };
    const qsizetype entries = moved(x.Entries);
    // Only the 10-digit offset field of each in-use entry is rewritten, at the table's new place;
    // object 0's entry is left as it is.
    for (qsizetype i = 1; i < x.Offsets.size(); ++i)
        if (x.Offsets[i] >= 0)
            out.replace(entries + i * 20, 10, QByteArray::number(moved(x.Offsets[i])).rightJustified(10, '0'));
    const qsizetype tail = moved(x.Startxref);
    const qsizetype eof = out.indexOf("%%EOF", tail);
    if (eof < 0) {
        why = QStringLiteral("文件末尾没有 %%EOF");
        return std::nullopt;
    }
    // Everything from the moved startxref up to %%EOF is replaced by startxref and the table's new
    // offset.
    out.replace(tail, eof - tail, "startxref\n" + QByteArray::number(moved(x.At)) + "\n");
    return out;
}

// A zlib stream inflated, up to a limit; nothing when it is damaged or larger.
std::optional<QByteArray> Inflate(QByteArrayView packed)
{
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    constexpr qsizetype kLimit = 64 << 20;
    // The output buffer starts at four times the input or 4096 bytes, whichever is more, and
    // doubles after each "insufficient space" up to 64 MiB. Any other error stops at once.
    for (qsizetype size = std::max<qsizetype>(4096, 4 * packed.size()); inflater && size <= kLimit; size *= 2) {
        QByteArray bytes(size, Qt::Uninitialized);
        size_t used = 0, written = 0;
        const libdeflate_result r = libdeflate_zlib_decompress_ex(inflater.get(), packed.data(), size_t(packed.size()),
                                                                  bytes.data(), size_t(size), &used, &written);
        if (r == LIBDEFLATE_SUCCESS) {
            bytes.truncate(qsizetype(written));
            return bytes;
        }
        if (r != LIBDEFLATE_INSUFFICIENT_SPACE)
            break;
    }
    return std::nullopt;
}

QByteArray Deflate(const QByteArray &bytes)
{
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> deflater(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    QByteArray packed(qsizetype(libdeflate_zlib_compress_bound(deflater.get(), size_t(bytes.size()))), Qt::Uninitialized);
    // The buffer is sized by the compression bound, so the data fits. The array is then cut to the
    // bytes actually written.
    packed.truncate(qsizetype(libdeflate_zlib_compress(deflater.get(), bytes.constData(), size_t(bytes.size()),
                                                        packed.data(), size_t(packed.size()))));
    return packed;
}

// The data of a stream object: between "stream" and "endstream", inflated when filtered.
std::optional<QByteArray> StreamData(const QByteArray &object)
{
    // The data runs from just after "stream\n" to the last "endstream". Unfiltered data is
    // returned as it is, and plain FlateDecode without parameters is inflated. Any other filter
    // gives nothing.
    const qsizetype data = object.indexOf("stream\n");
    const qsizetype end = object.lastIndexOf("endstream");
    if (data < 0 || end < data + 7)
        return std::nullopt;
    const QByteArrayView bytes = QByteArrayView(object).sliced(data + 7, end - data - 7);
    const QByteArray dict = object.left(data);
    if (!dict.contains("/Filter"))
        return bytes.toByteArray();
    if (dict.contains("/Filter /FlateDecode") && !dict.contains("/DecodeParms"))
        return Inflate(bytes);
    return std::nullopt;
}

// A text block of a content stream: from "BT" to after "ET", its font's resource name and codes.
struct TTextBlock {
    qsizetype Start = 0, End = 0;
    QByteArray Font;
    QList<uint> Codes;
};

QList<TTextBlock> TextBlocks(const QByteArray &content)
{
    static const QRegularExpression font(QStringLiteral("/(\\S+) [-+0-9.]+ Tf"));
    static const QRegularExpression glyph(QStringLiteral("<([0-9A-Fa-f]{4})> Tj"));
    QList<TTextBlock> blocks;
    for (qsizetype at = 0; (at = content.indexOf("BT\n", at)) >= 0;) {
        // BT counts only at the start of a line; one inside other text is skipped.
        if (at > 0 && content[at - 1] != '\n') {
            at += 3;
            continue;
        }
        // A block runs to just after the next "\nET\n". Without one there are no more blocks.
        const qsizetype et = content.indexOf("\nET\n", at);
        if (et < 0)
            break;
        TTextBlock b{at, et + 4, {}, {}};
        const QString text = QString::fromLatin1(content.mid(at, et - at));
        // The font is the name given to the block's first Tf. The codes are the four-hex-digit
        // strings of its Tj operators, in drawing order.
        b.Font = font.match(text).captured(1).toLatin1();
        for (auto m = glyph.globalMatch(text); m.hasNext();)
            b.Codes.append(m.next().captured(1).toUInt(nullptr, 16));
        blocks.append(b);
        at = et + 4;
    }
    return blocks;
}

} // namespace

// A paint engine that draws nothing and keeps the text of each text item drawn.
struct TTextRunRecorder::TEngine final : QPaintEngine {
    TEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override
    {
        const QPainter *p = painter();
        // Text drawn with no pen or into an empty clip is not recorded, since it never shows on
        // the page.
        if (item.text().isEmpty() || p->pen().style() == Qt::NoPen || (p->hasClipping() && p->clipBoundingRect().isEmpty()))
            return;
        Runs << item.text();
    }
    Type type() const override { return QPaintEngine::User; }
    QStringList Runs;
};

TTextRunRecorder::TTextRunRecorder() : m_engine(std::make_unique<TEngine>()) {}
TTextRunRecorder::~TTextRunRecorder() = default;
QPaintEngine *TTextRunRecorder::paintEngine() const { return m_engine.get(); }

// Moves the runs out and leaves an empty list, so each call returns only what was drawn since the
// last one.
QStringList TTextRunRecorder::TakeRuns() { return std::exchange(m_engine->Runs, {}); }

int TTextRunRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
    case PdmHeight: return 1 << 15;
    case PdmWidthMM:
    // The mm sizes follow from 96 dpi: 32768 × 25.4 / 96 gives 8669 in integer arithmetic.
    case PdmHeightMM: return (1 << 15) * 254 / 960;
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
    }
}

TPrintedText PrintedTextOf(const QAbstractItemModel *model)
{
    TPrintedText printed;
    if (!model)
        return printed;
    // Each font's characters, laid out once to find the faces (fallbacks included) they take.
    QHash<QString, std::pair<QFont, QSet<char32_t>>> byFont;
    QSet<char32_t> all;
    // Every cell's display text is read with its FontRole font, or the application font when the
    // cell has none.
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant f = index.data(Qt::FontRole);
            const QFont font = f.isValid() ? f.value<QFont>() : QApplication::font();
            // Cells are grouped by font key, so each distinct font is laid out only once.
            auto &entry = byFont[font.key()];
            entry.first = font;
            for (const char32_t u : text.toUcs4()) {
                // Control characters are left out of Characters, so they are never taken as what a
                // glyph reads.
                if (QChar::category(u) == QChar::Other_Control)
                    continue;   // a control character is laid out, never printed as itself
                entry.second.insert(u);
                all.insert(u);
            }
        }
    for (const auto &[font, codes] : std::as_const(byFont)) {
        QList<char32_t> sorted(codes.begin(), codes.end());
        std::sort(sorted.begin(), sorted.end());
        // Each font's sorted characters are laid out as one line. The glyph runs then name every
        // raw font actually used, fallbacks included.
        QTextLayout layout(QString::fromUcs4(sorted.constData(), sorted.size()), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun &run : layout.glyphRuns())
            if (!printed.Faces.contains(run.rawFont()))
                printed.Faces.append(run.rawFont());
    }
    QList<char32_t> sorted(all.begin(), all.end());
    std::sort(sorted.begin(), sorted.end());
    // Characters is sorted in ascending order, which the binary search in NamePdfGlyphs depends
    // on.
    printed.Characters = QString::fromUcs4(sorted.constData(), sorted.size());
    return printed;
}

std::optional<QByteArray> NamePdfGlyphs(const QByteArray &pdf, const TPrintedText &printed, QString *why)
{
    QString reason;
    const std::optional<TXref> x = ReadXref(pdf, reason);
    if (!x) {
        if (why)
            *why = reason;
        return std::nullopt;
    }
    auto object = [&](qsizetype number) {
        const auto [start, end] = ObjectRange(pdf, *x, number);
        return pdf.mid(start, end - start);
    };
    const qsizetype objects = x->Offsets.size();

    QHash<QByteArray, QRawFont> faces;
    // Faces are keyed by PostScript name so they can be found from a font's /BaseFont.
    for (const QRawFont &face : printed.Faces)
        faces.insert(PostscriptName(face), face);
    const QList<uint> characters = printed.Characters.toUcs4();

    // Each Type0 font's ToUnicode map, its glyphs renamed by the printed characters of the face.
    struct TFontMap {
        qsizetype Object = 0;
        std::map<uint, char32_t> Codes;
        bool Changed = false;
    };
    QHash<qsizetype, TFontMap> maps;   // by font object
    // /Subtype /Type0 has to be followed by /BaseFont and then, within the same dictionary, by a
    // /ToUnicode reference.
    static const QRegularExpression type0(QStringLiteral("/Subtype /Type0\\s*/BaseFont /(\\S+)[^>]*/ToUnicode (\\d{1,9}) 0 R"));
    for (qsizetype i = 1; i < objects; ++i) {
        const QByteArray body = object(i);
        if (!body.contains("/Type0"))
            continue;
        const QRegularExpressionMatch f = type0.match(QString::fromLatin1(body));
        if (!f.hasMatch())
            continue;
        TFontMap font;
        font.Object = f.captured(2).toLongLong();
        const QByteArray map = object(font.Object);
        const qsizetype data = map.indexOf("stream\n");
        const qsizetype dataEnd = map.lastIndexOf("endstream");
        // Only ToUnicode streams stored without a filter are read and may be rewritten.
        if (data < 0 || dataEnd < data || map.left(data).contains("/Filter"))
            continue;
        font.Codes = ReadCMap(map.mid(data + 7, dataEnd - data - 7));
        // The printed character of each glyph of this face: the lowest one where several share it.
        const QRawFont face = faces.value(f.captured(1).toLatin1());
        QHash<quint32, char32_t> printedOfGlyph;
        if (face.isValid())
            for (auto it = characters.crbegin(); it != characters.crend(); ++it)
                if (const quint32 g = GlyphOf(face, *it))
                    printedOfGlyph[g] = *it;
        for (auto &[cid, code] : font.Codes) {
            // Codes that already read as a printed character are kept. Every other code takes the
            // printed character that uses the same glyph in this face, if there is one.
            if (!face.isValid() || std::binary_search(characters.cbegin(), characters.cend(), uint(code)))
                continue;
            const auto own = printedOfGlyph.constFind(GlyphOf(face, code));
            if (own != printedOfGlyph.cend() && *own != code) {
                code = *own;
                font.Changed = true;
            }
        }
        // The map is keyed by the Type0 font's own object number, which page resources refer to.
        // It rewrites the ToUnicode object kept in Object.
        maps.insert(i, font);
    }

    // The pages' text blocks, each paired with the run it was drawn from.
    struct TPage {
        qsizetype Object = 0;
        QByteArray Content;
        QList<TTextBlock> Blocks;
        QList<TFontMap *> Fonts;   // per block; null where unknown
        QStringList Runs;
    };
    QList<TPage> pages;
    QStringList unpaired;
    static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression ref(QStringLiteral("(\\d{1,9}) 0 R"));
    static const QRegularExpression contents(QStringLiteral("/Contents (\\d{1,9}) 0 R"));
    static const QRegularExpression resources(QStringLiteral("/Resources (\\d{1,9}) 0 R"));
    static const QRegularExpression fontDict(QStringLiteral("/Font\\s*<<([^>]*)>>"));
    static const QRegularExpression fontRef(QStringLiteral("/(\\S+) (\\d{1,9}) 0 R"));
    QByteArray pageTree;
    // The page tree is sought only when page runs exist. Only the direct kids of the first object
    // with /Type /Pages are visited.
    for (qsizetype i = 1; i < objects && pageTree.isEmpty() && !printed.PageRuns.isEmpty(); ++i)
        if (const QByteArray body = object(i); body.contains("/Type /Pages"))
            pageTree = body;
    qsizetype pageIndex = 0;
    // pageIndex counts every kid, skipped ones included, so PageRuns stays lined up with page
    // numbers.
    for (auto k = ref.globalMatch(kids.match(QString::fromLatin1(pageTree)).captured(1)); k.hasNext(); ++pageIndex) {
        const QString page = QString::fromLatin1(object(k.next().captured(1).toLongLong()));
        TPage p;
        p.Object = contents.match(page).captured(1).toLongLong();
        const std::optional<QByteArray> content = StreamData(object(p.Object));
        p.Runs = printed.PageRuns.value(pageIndex);
        // A page whose content cannot be read is skipped without being listed as unpaired.
        if (!content)
            continue;
        p.Content = *content;
        p.Blocks = TextBlocks(p.Content);
        // Blocks are paired with runs by position. If the counts differ, the page is listed as
        // unpaired and gets no ActualText.
        if (p.Blocks.size() != p.Runs.size()) {
            unpaired << QString::number(pageIndex + 1);
            continue;
        }
        QHash<QByteArray, qsizetype> fontObjects;
        const QString res = QString::fromLatin1(object(resources.match(page).captured(1).toLongLong()));
        for (auto f = fontRef.globalMatch(fontDict.match(res).captured(1)); f.hasNext();) {
            const QRegularExpressionMatch m = f.next();
            fontObjects.insert(m.captured(1).toLatin1(), m.captured(2).toLongLong());
        }
        for (const TTextBlock &b : std::as_const(p.Blocks)) {
            // A block's font name leads to its font object and then to its map. An unknown name
            // looks up -1, finds nothing and gives null.
            const auto map = maps.find(fontObjects.value(b.Font, -1));
            p.Fonts.append(map == maps.end() ? nullptr : &*map);
        }
        pages.append(std::move(p));
    }

    // A glyph printed for one character only reads as that character.
    QHash<TFontMap *, std::map<uint, QSet<char32_t>>> printedWith;
    for (const TPage &p : std::as_const(pages))
        for (qsizetype b = 0; b < p.Blocks.size(); ++b) {
            const QList<uint> run = p.Runs[b].toUcs4();
            // Codes are paired with characters only when the run has as many code points as the
            // block has codes.
            if (p.Fonts[b] && run.size() == p.Blocks[b].Codes.size())
                for (qsizetype i = 0; i < run.size(); ++i)
                    printedWith[p.Fonts[b]][p.Blocks[b].Codes[i]].insert(run[i]);
        }
    for (auto it = printedWith.cbegin(); it != printedWith.cend(); ++it) {
        TFontMap *font = it.key();
        for (const auto &[cid, printedAs] : it.value())
            if (cid != 0 && printedAs.size() == 1 && QChar::category(*printedAs.cbegin()) != QChar::Other_Control) {
                char32_t &code = font->Codes[cid];
                font->Changed = font->Changed || code != *printedAs.cbegin();
                code = *printedAs.cbegin();
            }
    }

    QMap<qsizetype, QByteArray> replaced;
    for (const TFontMap &font : std::as_const(maps))
        if (font.Changed) {
            // Each changed map becomes a new uncompressed stream under the same object number.
            const QByteArray cmap = WriteCMap(font.Codes);
            replaced.insert(font.Object, QByteArray::number(font.Object) + " 0 obj\n<< /Length " +
                                             QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream\n");
        }
    // A block that still reads otherwise than its run gets the run as its actual text.
    for (const TPage &p : std::as_const(pages)) {
        QByteArray content;
        qsizetype from = 0;
        for (qsizetype b = 0; b < p.Blocks.size(); ++b) {
            QList<uint> reads;
            if (const TFontMap *font = p.Fonts[b])
                for (const uint cid : p.Blocks[b].Codes)
                    if (const auto code = font->Codes.find(cid); code != font->Codes.cend())
                        reads.append(code->second);
            // A block is left alone when its codes, through the map as it now stands, read exactly
            // as its run. A block with no known font is always wrapped.
            if (p.Fonts[b] && reads == p.Runs[b].toUcs4())
                continue;
            content += QByteArrayView(p.Content).sliced(from, p.Blocks[b].Start - from);
            // The run is written as UTF-16BE behind the FEFF byte order mark, in a marked-content
            // span around the untouched block.
            content += "/Span << /ActualText <FEFF" + Utf16Hex(p.Runs[b]) + "> >> BDC\n";
            content += QByteArrayView(p.Content).sliced(p.Blocks[b].Start, p.Blocks[b].End - p.Blocks[b].Start);
            content += "EMC\n";
            from = p.Blocks[b].End;
        }
        // from still 0 means no block was wrapped, so the page's content is not replaced.
        if (from == 0)
            continue;
        content += QByteArrayView(p.Content).sliced(from);
        // The content was inflated for reading, so it is compressed again and marked /FlateDecode.
        content = Deflate(content);
        replaced.insert(p.Object, QByteArray::number(p.Object) + " 0 obj\n<<\n/Length " + QByteArray::number(content.size()) +
                                      "\n/Filter /FlateDecode\n>>\nstream\n" + content + "\nendstream\n");
    }
    // why is set on success too: empty, or naming the pages whose blocks could not be paired.
    if (why)
        *why = unpaired.isEmpty() ? QString()
                                  : QStringLiteral("第 %1 页的文字块与所画的文字对不上，未加实际文字").arg(unpaired.join(QStringLiteral("、")));
    // With nothing to replace, the input comes back unchanged, which the file version detects and
    // does not rewrite.
    if (replaced.isEmpty())
        return pdf;
    const std::optional<QByteArray> out = Splice(pdf, *x, replaced, reason);
    if (!out && why)
        *why = reason;
    return out;
}

bool NamePdfGlyphsByPrintedText(const QString &pdfFile, const TPrintedText &printed, QString *why)
{
    QFile in(pdfFile);
    if (!in.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("无法读取");
        return false;
    }
    const QByteArray pdf = in.readAll();
    in.close();
    const std::optional<QByteArray> out = NamePdfGlyphs(pdf, printed, why);
    if (!out)
        return false;
    // Identical bytes mean there is nothing to write, and that counts as success.
    if (*out == pdf)
        return true;
    QSaveFile save(pdfFile);
    // The new bytes go through QSaveFile, so the original file is replaced only when the write and
    // the commit both succeed.
    if (OpenForWriting(save) && save.write(*out) == out->size() && save.commit())
        return true;
    if (why)
        *why = QStringLiteral("无法写入");
    return false;
}

} // namespace fw
