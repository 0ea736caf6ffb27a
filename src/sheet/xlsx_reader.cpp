// The .xlsx half of the Excel import: workbook -> first worksheet -> values as texts.

#include "foundation/number_format.h"
#include "sheet/excel_import.h"
#include "sheet/file_util.h"
#include "sheet/ooxml_package.h"

#include <QDate>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>

namespace fw {

namespace {

struct TBadWorkbook : std::runtime_error {
    explicit TBadWorkbook(const QString &what) : std::runtime_error(what.toStdString()) {}
};

QString Utf8(const char *s) { return QString::fromUtf8(s); }

// Local name of an element or attribute ("x:row" -> "row"): writers differ in their prefixes.
const char *LocalName(const char *name)
{
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node &n, const char *local) { return std::strcmp(LocalName(n.name()), local) == 0; }

pugi::xml_attribute AttributeByLocalName(const pugi::xml_node &n, const char *local)
{
    for (pugi::xml_attribute a : n.attributes())
        if (std::strcmp(LocalName(a.name()), local) == 0)
            return a;
    return {};
}

pugi::xml_node Child(const pugi::xml_node &n, const char *local)
{
    for (pugi::xml_node c : n.children())
        if (Is(c, local))
            return c;
    return {};
}

void LoadXml(const TOoxmlPackage &pkg, const QString &part, pugi::xml_document &doc)
{
    QByteArray bytes;
    QString error;
    if (!pkg.Read(part, bytes, &error))
        throw TBadWorkbook(error);
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata))
        throw TBadWorkbook(QStringLiteral("工作簿已损坏（%1 不是有效的 XML）。").arg(part));
}

// Excel writes characters XML cannot hold (CR among them) as "_xHHHH_".
QString DecodeEscapes(const QString &s)
{
    if (!s.contains(QStringLiteral("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        bool ok = false;
        const ushort code = i + 7 <= s.size() && s[i] == u'_' && s[i + 1] == u'x' && s[i + 6] == u'_'
                                ? s.mid(i + 2, 4).toUShort(&ok, 16)
                                : 0;
        if (ok) {
            out += QChar(code);
            i += 6;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The text of a string item (<si> or <is>): its own <t>, or its runs' <t>, without phonetic runs.
QString StringItem(const pugi::xml_node &item)
{
    QString s;
    for (pugi::xml_node c : item.children()) {
        if (Is(c, "t"))
            s += Utf8(c.text().get());
        else if (Is(c, "r"))
            s += Utf8(Child(c, "t").text().get());
    }
    return DecodeEscapes(s);
}

// True for a number format that shows a date.
bool IsDateFormatCode(const QString &code)
{
    QString plain, bracketText;
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (quoted) {
            quoted = ch != u'"';
        } else if (bracket) {
            if (ch != u']') {
                bracketText += ch.toLower();
                continue;
            }
            bracket = false;
            // [h], [mm], [ss]: elapsed time; colours, locales and conditions say nothing of dates.
            if (!bracketText.isEmpty() && QString(bracketText).remove(u'h').remove(u'm').remove(u's').isEmpty())
                plain += bracketText;
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u'[') {
            bracket = true;
            bracketText.clear();
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;   // the next character is shown as it is
        } else {
            plain += ch.toLower();
        }
    }
    if (plain.contains(u'y') || plain.contains(u'd'))
        return true;
    return plain.contains(u'm') && !plain.contains(u'h') && !plain.contains(u's');
}

bool IsBuiltInDateFormat(int id) { return (id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58); }

// Which cell styles (index of cellXfs) show dates.
std::vector<bool> DateStyles(const pugi::xml_document &styles)
{
    std::vector<std::pair<int, bool>> custom;
    const pugi::xml_node root = styles.document_element();
    for (pugi::xml_node f : Child(root, "numFmts").children())
        if (Is(f, "numFmt"))
            custom.emplace_back(f.attribute("numFmtId").as_int(), IsDateFormatCode(Utf8(f.attribute("formatCode").value())));
    std::vector<bool> dates;
    for (pugi::xml_node xf : Child(root, "cellXfs").children()) {
        if (!Is(xf, "xf"))
            continue;
        const int id = xf.attribute("numFmtId").as_int();
        bool date = IsBuiltInDateFormat(id);
        for (const auto &[cid, isDate] : custom)
            if (cid == id)
                date = isDate;
        dates.push_back(date);
    }
    return dates;
}

QString DateText(double serial, bool date1904)
{
    const qint64 days = qint64(std::floor(serial));
    QDate d;
    if (date1904)
        d = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        d = QDate(1899, 12, 30).addDays(days);
    else
        d = QDate(1899, 12, 31).addDays(days);   // before Excel's phantom 1900-02-29
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// "BC12" -> column 54, row 11 (from 0). False when the reference is malformed.
bool ParseReference(const char *ref, int &col, int &row)
{
    qint64 c = 0, r = 0;
    const char *p = ref;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
        c = c * 26 + (*p - 'A' + 1);
        if (c > kMaxSheetCols)
            return false;
    }
    if (p == ref)
        return false;
    const char *digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > kMaxSheetRows)
            return false;
    }
    if (p == digits || *p != 0 || r < 1)
        return false;
    col = int(c - 1);
    row = int(r - 1);
    return true;
}

QString TooLarge()
{
    return QStringLiteral("工作表超过 %1 行或 %2 列，无法导入。").arg(kMaxSheetRows).arg(kMaxSheetCols);
}

// True when raw is already what FormatGeneral writes for its value: an optional "-", a whole
// part without leading zeros, a fraction without trailing zeros, at most 15 significant digits,
// no exponent, not below 1E-5, not "-0". Such a text reads back to a number that writes as it.
bool IsGeneralText(const char *raw)
{
    const char *p = raw;
    if (*p == '-')
        ++p;
    const char *whole = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    const int wholeDigits = int(p - whole);
    if (wholeDigits == 0 || (wholeDigits > 1 && *whole == '0'))
        return false;
    int significant = *whole == '0' ? 0 : wholeDigits;
    int leadingZeros = 0;
    if (*p == '.') {
        const char *fraction = ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (p == fraction || p[-1] == '0')
            return false;
        if (significant == 0) {
            while (fraction[leadingZeros] == '0')
                ++leadingZeros;
        }
        significant += int(p - fraction) - (significant == 0 ? leadingZeros : 0);
    }
    if (*p != 0 || significant > 15 || leadingZeros > 4)
        return false;
    return !(significant == 0 && *raw == '-');   // "-0" writes as "0"
}

QString NumberText(const char *raw)
{
    if (IsGeneralText(raw))
        return QString::fromLatin1(raw);
    const QString text = Utf8(raw);
    double v = 0;
    return ParseFloat(text.trimmed(), v) ? FormatGeneral(v) : text;
}

// Reads the rows of <sheetData> (or of a run of its rows) into out; Row carries on from one run
// to the next.
struct TRowReader {
    TImportedRows &Out;
    const std::vector<QString> &Shared;
    const std::vector<bool> &DateStyles;
    bool Date1904;
    int Row = -1;

    void ReadRows(const pugi::xml_node &parent)
    {
        for (pugi::xml_node rowNode : parent.children()) {
            if (!Is(rowNode, "row"))
                continue;
            const pugi::xml_attribute rAttr = rowNode.attribute("r");
            Row = rAttr ? rAttr.as_int() - 1 : Row + 1;
            if (Row < 0 || Row >= kMaxSheetRows)
                throw TBadWorkbook(TooLarge());
            int col = -1;
            for (pugi::xml_node c : rowNode.children()) {
                if (!Is(c, "c"))
                    continue;
                if (const pugi::xml_attribute ref = c.attribute("r")) {
                    int refRow = 0;
                    if (!ParseReference(ref.value(), col, refRow))
                        throw TBadWorkbook(TooLarge());
                    if (refRow != Row)
                        throw TBadWorkbook(QStringLiteral("工作表已损坏（单元格 %1 不在它所在的行）。").arg(Utf8(ref.value())));
                } else if (++col >= kMaxSheetCols) {
                    throw TBadWorkbook(TooLarge());
                }
                ReadCell(c, col);
            }
        }
    }

    void ReadCell(const pugi::xml_node &c, int col)
    {
        const char *type = c.attribute("t").value();
        auto typeIs = [type](const char *t) { return std::strcmp(type, t) == 0; };
        const pugi::xml_node v = Child(c, "v");
        QString text;
        if (typeIs("inlineStr")) {
            text = StringItem(Child(c, "is"));
        } else if (!v) {
            return;
        } else if (typeIs("s")) {
            const long long index = v.text().as_llong(-1);
            if (index < 0 || index >= qint64(Shared.size()))
                throw TBadWorkbook(QStringLiteral("工作表已损坏（共享字符串 %1 不存在）。").arg(index));
            text = Shared[size_t(index)];
        } else if (typeIs("b")) {
            text = v.text().as_int() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (typeIs("str") || typeIs("e")) {
            text = Utf8(v.text().get());
        } else if (typeIs("d")) {
            text = Utf8(v.text().get()).left(10);
        } else {
            const char *raw = v.text().get();
            const int style = c.attribute("s").as_int();
            double serial = 0;
            if (style >= 0 && style < int(DateStyles.size()) && DateStyles[size_t(style)] &&
                ParseFloat(Utf8(raw).trimmed(), serial) && serial >= 0 && serial < 2958466)
                text = DateText(serial, Date1904);
            else
                text = NumberText(raw);
        }
        Out.Put(col, Row, text);
    }
};

// Reads a worksheet's rows a few kilobytes at a time, so the parsed nodes stay small and in
// memory already touched: the text of <sheetData> is cut after row end tags, each run parsed
// alone; the worksheet around it is parsed without its rows. False, with out partly filled, when
// anything is unusual (a run or the rest not well formed, a bad row, no row end tags to cut at):
// the caller then reads the whole document as one, which gives the same rows or the error.
bool ReadSheetDataInChunks(const QByteArray &xml, TRowReader &reader)
{
    constexpr qsizetype kChunk = 8192;
    if (xml.size() < 4 * kChunk)
        return false;
    const QByteArrayView text(xml);
    // Runs are read as UTF-8: a declaration naming another encoding takes the whole reading.
    if (xml.startsWith("<?xml") || xml.startsWith("\xEF\xBB\xBF<?xml")) {
        const QByteArray declaration = xml.left(text.indexOf("?>")).toLower();
        const qsizetype enc = declaration.indexOf("encoding");
        if (enc >= 0 && !declaration.mid(enc).contains("utf-8"))
            return false;
    }
    // <sheetData ...> or <prefix:sheetData ...>
    qsizetype open = -1, nameStart = -1;
    for (qsizetype at = text.indexOf("sheetData"); at > 0; at = text.indexOf("sheetData", at + 1)) {
        qsizetype b = at;
        while (b > 0 && text[b - 1] != '<' && text[b - 1] != '/' && text[b - 1] != ' ' && text[b - 1] != '>')
            --b;
        const char after = at + 9 < text.size() ? text[at + 9] : '\0';
        if (b > 0 && text[b - 1] == '<' && (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n')) {
            open = b - 1;
            nameStart = b;
            break;
        }
    }
    if (open < 0)
        return false;
    const QByteArray name = xml.mid(nameStart, text.indexOf("sheetData", nameStart) + 9 - nameStart);
    const qsizetype openEnd = text.indexOf('>', open);
    if (openEnd < 0 || text[openEnd - 1] == '/')
        return false;
    const qsizetype close = text.lastIndexOf("</" + name + ">");
    if (close < openEnd)
        return false;
    // The worksheet without its rows must be well formed and hold this <sheetData> as the first.
    const QByteArray skeleton = xml.left(openEnd + 1) + xml.mid(close);
    pugi::xml_document outer;
    if (!outer.load_buffer(skeleton.constData(), size_t(skeleton.size()), pugi::parse_default | pugi::parse_ws_pcdata))
        return false;
    const pugi::xml_node data = Child(outer.document_element(), "sheetData");
    if (!data || data.first_child() || data.name() != std::string_view(name.constData(), size_t(name.size())))
        return false;
    // The end tag of the first row element names the cut.
    qsizetype first = text.indexOf('<', openEnd + 1);
    if (first < 0 || first >= close || text[first + 1] == '!' || text[first + 1] == '?' || text[first + 1] == '/')
        return false;
    qsizetype nameEnd = first + 1;
    while (nameEnd < close && text[nameEnd] != ' ' && text[nameEnd] != '>' && text[nameEnd] != '/' && text[nameEnd] != '\t' &&
           text[nameEnd] != '\r' && text[nameEnd] != '\n')
        ++nameEnd;
    const QByteArray rowEnd = "</" + xml.mid(first + 1, nameEnd - first - 1) + ">";
    try {
        pugi::xml_document run;
        for (qsizetype from = openEnd + 1; from < close;) {
            qsizetype to = close;
            if (close - from > 2 * kChunk) {
                const qsizetype cut = text.indexOf(rowEnd, from + kChunk);
                if (cut >= 0 && cut < close)
                    to = cut + rowEnd.size();
            }
            if (!run.load_buffer(xml.constData() + from, size_t(to - from),
                                 pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment, pugi::encoding_utf8))
                return false;
            reader.ReadRows(run);
            from = to;
        }
    } catch (const TBadWorkbook &) {
        return false;
    }
    return true;
}

void ReadWorkbook(const QString &path, TImportedRows &out)
{
    TOoxmlPackage pkg;
    QString error;
    if (!pkg.Open(path, &error))
        throw TBadWorkbook(error);

    std::vector<TOoxmlRelationship> rels;
    if (!pkg.Relationships(QString(), rels, &error))
        throw TBadWorkbook(error);
    const TOoxmlRelationship *office = TOoxmlPackage::Find(rels, QStringLiteral("/officeDocument"));
    const QString workbookPart = office ? office->Target : QStringLiteral("xl/workbook.xml");
    if (!pkg.Has(workbookPart))
        throw TBadWorkbook(QStringLiteral("文件“%1”不是 Excel 工作簿。").arg(QFileInfo(path).fileName()));

    pugi::xml_document workbook;
    LoadXml(pkg, workbookPart, workbook);
    const pugi::xml_node wbRoot = workbook.document_element();
    const pugi::xml_node props = Child(wbRoot, "workbookPr");
    const QString date1904Text = Utf8(props.attribute("date1904").value());
    const bool date1904 = date1904Text == "1" || date1904Text == "true";

    std::vector<TOoxmlRelationship> wbRels;
    if (!pkg.Relationships(workbookPart, wbRels, &error))
        throw TBadWorkbook(error);
    QString sheetPart;
    for (pugi::xml_node s : Child(wbRoot, "sheets").children()) {
        if (!Is(s, "sheet"))
            continue;
        const QString id = Utf8(AttributeByLocalName(s, "id").value());
        for (const TOoxmlRelationship &r : wbRels)
            if (r.Id == id && r.Type.endsWith(QStringLiteral("/worksheet")))
                sheetPart = r.Target;
        if (!sheetPart.isEmpty())
            break;
    }
    if (sheetPart.isEmpty())
        throw TBadWorkbook(QStringLiteral("工作簿中没有工作表。"));

    std::vector<QString> shared;
    if (const TOoxmlRelationship *r = TOoxmlPackage::Find(wbRels, QStringLiteral("/sharedStrings"))) {
        pugi::xml_document sst;
        LoadXml(pkg, r->Target, sst);
        for (pugi::xml_node si : sst.document_element().children())
            if (Is(si, "si"))
                shared.push_back(StringItem(si));
    }
    std::vector<bool> dateStyles;
    if (const TOoxmlRelationship *r = TOoxmlPackage::Find(wbRels, QStringLiteral("/styles"))) {
        pugi::xml_document styles;
        LoadXml(pkg, r->Target, styles);
        dateStyles = DateStyles(styles);
    }

    QByteArray sheetXml;
    if (!pkg.Read(sheetPart, sheetXml, &error))
        throw TBadWorkbook(error);
    TRowReader reader{out, shared, dateStyles, date1904};
    if (ReadSheetDataInChunks(sheetXml, reader))
        return;
    out = TImportedRows();
    reader.Row = -1;
    pugi::xml_document sheet;
    if (!sheet.load_buffer(sheetXml.constData(), size_t(sheetXml.size()), pugi::parse_default | pugi::parse_ws_pcdata))
        throw TBadWorkbook(QStringLiteral("工作簿已损坏（%1 不是有效的 XML）。").arg(sheetPart));
    reader.ReadRows(Child(sheet.document_element(), "sheetData"));
}

} // namespace

bool ReadXlsxFirstSheet(const QString &path, TImportedRows &out, QString *error)
{
    TImportedRows rows;
    try {
        ReadWorkbook(path, rows);
    } catch (const TBadWorkbook &e) {
        return SetError(error, QString::fromStdString(e.what()));
    } catch (const std::bad_alloc &) {
        return SetError(error, QStringLiteral("工作簿太大，内存不足，无法导入。"));
    }
    out = std::move(rows);
    return true;
}

} // namespace fw
