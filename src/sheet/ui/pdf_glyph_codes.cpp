#include "sheet/ui/pdf_glyph_codes.h"
#include "foundation/private_files.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <map>

namespace fw {

namespace {

// The PostScript name of a face (name record 6), as Qt writes it for the font's /BaseFont.
QByteArray PostscriptName(const QRawFont &font)
{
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
        if (platform == 0 || platform == 3) {   // UTF-16BE
            for (qsizetype k = 0; k + 1 < raw.size(); k += 2)
                name += char(raw[k + 1]);
        } else if (platform == 1) {
            name = raw;
        }
        if (!name.isEmpty())
            return name.replace(' ', '_');
    }
    return {};
}

quint32 GlyphOf(const QRawFont &font, char32_t code)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&code, 1));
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
            const uint from = r.captured(1).toUInt(nullptr, 16), to = qMin(r.captured(2).toUInt(nullptr, 16), 0xFFFFu);
            const QString target = r.captured(3);
            if (target.startsWith(QLatin1Char('['))) {
                uint cid = from;
                for (auto h = hex.globalMatch(target); h.hasNext() && cid <= to; ++cid)
                    codes[cid] = text(h.next().captured(1));
            } else {
                const char32_t start = text(target.mid(1, target.size() - 2));
                for (uint cid = from; cid <= to; ++cid)
                    codes[cid] = start + (cid - from);
            }
        }
    }
    codes.erase(0);   // the notdef glyph
    return codes;
}

QByteArray WriteCMap(const std::map<uint, char32_t> &codes)
{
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
    for (const auto &[cid, code] : codes) {
        const QString utf16 = QString::fromUcs4(&code, 1);
        block += '<' + hex4(cid) + "> <";
        for (const QChar c : utf16)
            block += hex4(c.unicode());
        block += ">\n";
        if (++inBlock == 100)
            flush();
    }
    flush();
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

} // namespace

TPrintedText PrintedTextOf(const QAbstractItemModel *model)
{
    TPrintedText printed;
    if (!model)
        return printed;
    // Each font's characters, laid out once to find the faces (fallbacks included) they take.
    QHash<QString, std::pair<QFont, QSet<char32_t>>> byFont;
    QSet<char32_t> all;
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant f = index.data(Qt::FontRole);
            const QFont font = f.isValid() ? f.value<QFont>() : QApplication::font();
            auto &entry = byFont[font.key()];
            entry.first = font;
            for (const char32_t u : text.toUcs4()) {
                if (QChar::category(u) == QChar::Other_Control)
                    continue;   // a control character is laid out, never printed as itself
                entry.second.insert(u);
                all.insert(u);
            }
        }
    for (const auto &[font, codes] : std::as_const(byFont)) {
        QList<char32_t> sorted(codes.begin(), codes.end());
        std::sort(sorted.begin(), sorted.end());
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
    printed.Characters = QString::fromUcs4(sorted.constData(), sorted.size());
    return printed;
}

bool NamePdfGlyphsByPrintedText(const QString &pdfFile, const TPrintedText &printed)
{
    QFile in(pdfFile);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pdf = in.readAll();
    in.close();

    // The cross-reference table Qt writes: one subsection from object 0, fixed 20-byte entries.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return false;
    const qsizetype xref = pdf.mid(startxref + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong();
    static const QRegularExpression head(QStringLiteral("^xref\\n0 (\\d+)\\s*\\n"));
    const QRegularExpressionMatch h = head.match(QString::fromLatin1(pdf.mid(xref, 32)));
    if (xref <= 0 || !h.hasMatch())
        return false;
    const int objects = h.captured(1).toInt();
    const qsizetype entries = xref + h.capturedLength();
    if (entries + qsizetype(objects) * 20 > pdf.size())
        return false;
    QList<qsizetype> offsets(objects);
    for (int i = 0; i < objects; ++i)
        offsets[i] = pdf.mid(entries + qsizetype(i) * 20, 10).toLongLong();
    auto object = [&](int number) -> QByteArray {
        if (number <= 0 || number >= objects)
            return {};
        const qsizetype end = pdf.indexOf("endobj", offsets[number]);
        return end < 0 ? QByteArray() : pdf.mid(offsets[number], end - offsets[number]);
    };

    QHash<QByteArray, QRawFont> faces;
    for (const QRawFont &face : printed.Faces)
        faces.insert(PostscriptName(face), face);
    const QList<uint> characters = printed.Characters.toUcs4();

    // New ToUnicode objects by object number.
    QMap<int, QByteArray> replaced;
    static const QRegularExpression type0(QStringLiteral("/Subtype /Type0\\s*/BaseFont /(\\S+)[^>]*/ToUnicode (\\d+) 0 R"));
    for (int i = 1; i < objects; ++i) {
        const QByteArray body = object(i);
        if (!body.contains("/Type0"))
            continue;
        const QRegularExpressionMatch f = type0.match(QString::fromLatin1(body));
        if (!f.hasMatch())
            continue;
        const QRawFont face = faces.value(f.captured(1).toLatin1());
        const int mapNumber = f.captured(2).toInt();
        const QByteArray map = object(mapNumber);
        const qsizetype data = map.indexOf("stream\n");
        const qsizetype dataEnd = map.lastIndexOf("endstream");
        if (!face.isValid() || data < 0 || dataEnd < data || map.left(data).contains("/Filter"))
            continue;
        // The printed character of each glyph of this face: the lowest one where several share it.
        QHash<quint32, char32_t> printedOfGlyph;
        for (auto it = characters.crbegin(); it != characters.crend(); ++it)
            if (const quint32 g = GlyphOf(face, *it))
                printedOfGlyph[g] = *it;
        std::map<uint, char32_t> codes = ReadCMap(map.mid(data + 7, dataEnd - data - 7));
        bool changed = false;
        for (auto &[cid, code] : codes) {
            if (std::binary_search(characters.cbegin(), characters.cend(), uint(code)))
                continue;
            const auto own = printedOfGlyph.constFind(GlyphOf(face, code));
            if (own != printedOfGlyph.cend() && *own != code) {
                code = *own;
                changed = true;
            }
        }
        if (changed) {
            const QByteArray cmap = WriteCMap(codes);
            replaced.insert(mapNumber, QByteArray::number(mapNumber) + " 0 obj\n<< /Length " +
                                           QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap +
                                           "\nendstream\n");
        }
    }
    if (replaced.isEmpty())
        return true;

    // Splice the new objects in (each up to its "endobj") and move every later offset.
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    QList<std::pair<qsizetype, qsizetype>> shifts;   // (old position, change in length from there on)
    QList<int> order = replaced.keys();
    std::sort(order.begin(), order.end(), [&](int a, int b) { return offsets[a] < offsets[b]; });
    qsizetype from = 0, delta = 0;
    for (const int number : order) {
        const qsizetype start = offsets[number];
        const qsizetype end = pdf.indexOf("endobj", start);
        out += pdf.mid(from, start - from);
        out += replaced[number];
        delta += replaced[number].size() - (end - start);
        shifts.append({end, delta});
        from = end;
    }
    const qsizetype xrefAt = xref + delta;
    out += pdf.mid(from);
    auto moved = [&](qsizetype old) {
        qsizetype d = 0;
        for (const auto &[at, change] : shifts)
            if (old >= at)
                d = change;
        return old + d;
    };
    for (int i = 1; i < objects; ++i) {
        const QByteArray entry = QByteArray::number(moved(offsets[i])).rightJustified(10, '0');
        out.replace(entries + delta + qsizetype(i) * 20, 10, entry);
    }
    const qsizetype tail = out.lastIndexOf("startxref");
    const qsizetype eof = out.indexOf("%%EOF", tail);
    if (tail < 0 || eof < 0)
        return false;
    out.replace(tail, eof - tail, "startxref\n" + QByteArray::number(xrefAt) + "\n");

    QSaveFile save(pdfFile);
    return OpenForWriting(save) && save.write(out) == out.size() && save.commit();
}

} // namespace fw
