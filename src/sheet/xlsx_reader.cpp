// The .xlsx half of the Excel import: workbook -> first worksheet -> values as texts.

#include "foundation/number_format.h"
#include "sheet/excel_import.h"
#include "sheet/file_util.h"
#include "sheet/ooxml_package.h"

#include <QDate>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

namespace {

struct TBadWorkbook : std::runtime_error {
    explicit TBadWorkbook(const QString &what) : std::runtime_error(what.toStdString()) {}
};

QString Utf8(const char *s) { return QString::fromUtf8(s); }
QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Local name of an element or attribute ("x:row" -> "row"): writers differ in their prefixes.
const char *LocalName(const char *name)
{
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node &n, const char *local) { return std::strcmp(LocalName(n.name()), local) == 0; }

// s == literal, compared at a length known when compiling.
template <size_t N>
bool SameText(std::string_view s, const char (&literal)[N])
{
    return s.size() == N - 1 && std::memcmp(s.data(), literal, N - 1) == 0;
}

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

// The character an entity names ("amp", "#65", "#x41"): a predefined entity or a number of a
// character other than NUL and the surrogates; false for anything else.
bool ReferenceCode(std::string_view entity, char32_t &code)
{
    static constexpr std::pair<std::string_view, char32_t> kPredefined[] = {
        {"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}};
    for (const auto &[name, c] : kPredefined)
        if (entity == name) {
            code = c;
            return true;
        }
    if (entity.size() < 2 || entity[0] != '#')
        return false;
    const bool hex = entity[1] == 'x';
    const std::string_view digits = entity.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > (hex ? 6u : 7u))
        return false;
    code = 0;
    for (const char ch : digits) {
        int d = -1;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (hex && ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (hex && ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        if (d < 0)
            return false;
        code = code * (hex ? 16 : 10) + char32_t(d);
    }
    return code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// Where the first "&" of text stands that does not begin a reference ReferenceCode reads, ended
// by the next ";"; npos when there is none.
size_t BadReference(std::string_view text)
{
    for (size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1)) {
        const size_t semi = text.find(';', i);
        char32_t code = 0;
        if (semi == std::string_view::npos || !ReferenceCode(text.substr(i + 1, semi - i - 1), code))
            return i;
        i = semi;
    }
    return std::string_view::npos;
}

// A malformed reference makes the part damaged, as it makes the XML not well formed; the message
// shows it (as far as it looks like one).
[[noreturn]] void ThrowBadReference(const QString &part, std::string_view at)
{
    size_t n = 1;
    while (n < at.size() && n < 16 && std::uint8_t(at[n]) > ' ' && std::uint8_t(at[n]) < 0x7F && at[n] != '<' &&
           at[n] != '&' && at[n] != '"' && at[n] != '\'') {
        if (at[n++] == ';')
            break;
    }
    throw TBadWorkbook(QStringLiteral("工作簿已损坏（%1 中的“%2”不是有效的字符引用）。").arg(part, Utf8(at.substr(0, n))));
}

// Checks the references of a document the parser took: it keeps a malformed one as text, which
// the streaming reader never does. Comments, CDATA sections, processing instructions and a
// DOCTYPE hold no references.
void CheckReferences(const QString &part, const QByteArray &bytes)
{
    const std::string_view xml(bytes.constData(), size_t(bytes.size()));
    size_t from = 0;
    while (from < xml.size()) {
        size_t skipFrom = xml.find("<!", from), skipTo = std::string_view::npos;
        const size_t pi = xml.find("<?", from);
        if (pi < skipFrom) {
            skipFrom = pi;
            skipTo = xml.find("?>", pi + 2);
            skipTo = skipTo == std::string_view::npos ? skipTo : skipTo + 2;
        } else if (skipFrom != std::string_view::npos) {
            const std::string_view rest = xml.substr(skipFrom);
            if (rest.starts_with("<!--")) {
                skipTo = xml.find("-->", skipFrom + 4);
                skipTo = skipTo == std::string_view::npos ? skipTo : skipTo + 3;
            } else if (rest.starts_with("<![CDATA[")) {
                skipTo = xml.find("]]>", skipFrom + 9);
                skipTo = skipTo == std::string_view::npos ? skipTo : skipTo + 3;
            } else {
                for (size_t i = skipFrom + 2, depth = 0; i < xml.size(); ++i) {   // <!DOCTYPE ... [ ... ]>
                    if (xml[i] == '[')
                        ++depth;
                    else if (xml[i] == ']' && depth > 0)
                        --depth;
                    else if (xml[i] == '>' && depth == 0) {
                        skipTo = i + 1;
                        break;
                    }
                }
            }
        }
        const std::string_view checked = xml.substr(from, std::min(skipFrom, xml.size()) - from);
        if (const size_t bad = BadReference(checked); bad != std::string_view::npos)
            ThrowBadReference(part, xml.substr(from + bad));
        from = skipTo;
    }
}

void LoadXml(const QString &part, const QByteArray &bytes, pugi::xml_document &doc)
{
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata))
        throw TBadWorkbook(QStringLiteral("工作簿已损坏（%1 不是有效的 XML）。").arg(part));
    CheckReferences(part, bytes);
}

void LoadXml(const TOoxmlPackage &pkg, const QString &part, pugi::xml_document &doc)
{
    QByteArray bytes;
    QString error;
    if (!pkg.Read(part, bytes, &error))
        throw TBadWorkbook(error);
    LoadXml(part, bytes, doc);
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
bool ParseReference(std::string_view ref, int &col, int &row)
{
    qint64 c = 0, r = 0;
    const char *p = ref.data(), *end = p + ref.size();
    for (; p != end && *p >= 'A' && *p <= 'Z'; ++p) {
        c = c * 26 + (*p - 'A' + 1);
        if (c > kMaxSheetCols)
            return false;
    }
    if (p == ref.data())
        return false;
    const char *digits = p;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > kMaxSheetRows)
            return false;
    }
    if (p == digits || p != end || r < 1)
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
bool IsGeneralText(std::string_view raw)
{
    const char *p = raw.data(), *end = p + raw.size();
    if (p != end && *p == '-')
        ++p;
    const char *whole = p;
    while (p != end && *p >= '0' && *p <= '9')
        ++p;
    const int wholeDigits = int(p - whole);
    if (wholeDigits == 0 || (wholeDigits > 1 && *whole == '0'))
        return false;
    int significant = *whole == '0' ? 0 : wholeDigits;
    int leadingZeros = 0;
    if (p != end && *p == '.') {
        const char *fraction = ++p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
        if (p == fraction || p[-1] == '0')
            return false;
        if (significant == 0) {
            while (fraction[leadingZeros] == '0')
                ++leadingZeros;
        }
        significant += int(p - fraction) - (significant == 0 ? leadingZeros : 0);
    }
    if (p != end || significant > 15 || leadingZeros > 4)
        return false;
    return !(significant == 0 && raw[0] == '-');   // "-0" writes as "0"
}

QString NumberText(std::string_view raw)
{
    if (IsGeneralText(raw))
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    const QString text = Utf8(raw);
    double v = 0;
    return ParseFloat(text.trimmed(), v) ? FormatGeneral(v) : text;
}

// The texts of recent number cells by their stored form, so equal numbers share one string.
class TNumberTexts {
public:
    const QString &Text(std::string_view raw)
    {
        if (raw.size() > sizeof(TKey)) {
            long_ = NumberText(raw);
            return long_;
        }
        if (entries_.empty())
            entries_.resize(2 * kSets);
        TKey key{{Word(raw, 0), Word(raw, 8), Word(raw, 16)}, std::uint64_t(raw.size())};
        const std::uint64_t h = (key.Words[0] * 0x9E3779B97F4A7C15ull) ^ (key.Words[1] * 0xC2B2AE3D27D4EB4Full) ^
                                (key.Words[2] * 0x165667B19E3779F9ull) ^ key.Size;
        TEntry *set = &entries_[2 * size_t(h >> (64 - kSetBits))];   // the top bits depend on every byte
        if (set[0].Key == key && !set[0].Text.isNull())
            return set[0].Text;
        if (set[1].Key == key && !set[1].Text.isNull())
            return set[1].Text;
        set[1] = std::move(set[0]);   // the older of the two goes
        set[0].Key = key;
        set[0].Text = NumberText(raw);
        return set[0].Text;
    }

private:
    // Bytes from..from+7 of raw as a word, zeros past its end.
    static std::uint64_t Word(std::string_view raw, size_t from)
    {
        if (raw.size() >= from + 8) {
            std::uint64_t w;
            std::memcpy(&w, raw.data() + from, 8);
            return w;
        }
        std::uint64_t w = 0;
        for (size_t i = from; i < raw.size(); ++i)
            w |= std::uint64_t(std::uint8_t(raw[i])) << (8 * (i - from));
        return w;
    }

    struct TKey {
        std::uint64_t Words[3];   // the text, padded with zeros
        std::uint64_t Size;
        bool operator==(const TKey &o) const = default;
    };
    struct TEntry {
        TKey Key{};
        QString Text;
    };
    static constexpr int kSetBits = 10;
    static constexpr size_t kSets = size_t(1) << kSetBits;   // of two entries
    std::vector<TEntry> entries_;
    QString long_;
};

// Thrown by the streaming reader at what it does not read itself; the whole document is then
// parsed as one, which gives the same values or the error.
struct TNotStreamed {};

// A text of nothing but (at most maxDigits) ASCII digits as a number.
bool ReadDigits(std::string_view text, size_t maxDigits, long long &value)
{
    if (text.empty() || text.size() > maxDigits)
        return false;
    value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9')
            return false;
        value = value * 10 + (ch - '0');
    }
    return true;
}

// The digits of an attribute or a value as a number; numbers in any other form are not streamed.
long long Digits(std::string_view text, size_t maxDigits)
{
    long long v = 0;
    if (!ReadDigits(text, maxDigits, v))
        throw TNotStreamed();
    return v;
}

// A cell as the parsed document gives it.
struct TNodeCell {
    pugi::xml_node C;
    pugi::xml_node V;   // its first <v>

    std::string_view Type() const { return C.attribute("t").value(); }
    int Style() const { return C.attribute("s").as_int(); }
    bool HasValue() const { return bool(V); }
    std::string_view Value() const { return V.text().get(); }
    long long ValueAsIndex() const { return V.text().as_llong(-1); }
    int ValueAsInt() const { return V.text().as_int(); }
    QString InlineText() const { return StringItem(Child(C, "is")); }
};

// A cell as the streaming reader gives it; numbers in any but the plain form are not streamed.
struct TStreamedCell {
    std::string_view TypeText;
    std::string_view StyleText;
    bool HasStyle = false;
    bool HasV = false;
    bool VHasText = false;
    std::string_view VText;
    QString Inline;

    std::string_view Type() const { return TypeText; }
    int Style() const { return HasStyle ? int(Digits(StyleText, 9)) : 0; }
    bool HasValue() const { return HasV; }
    std::string_view Value() const { return VText; }
    long long ValueAsIndex() const { return VHasText ? Digits(VText, 18) : -1; }
    int ValueAsInt() const { return VHasText ? int(Digits(VText, 9)) : 0; }
    const QString &InlineText() const { return Inline; }
};

// Reads the rows of <sheetData> into out, from the parsed document or from the streaming reader.
struct TRowReader {
    TImportedRows &Out;
    const std::vector<QString> &Shared;
    const std::vector<bool> &DateStyles;
    bool Date1904;
    int Row = -1;
    int Col = -1;
    TNumberTexts Numbers;

    TRowReader(TImportedRows &out, const std::vector<QString> &shared, const std::vector<bool> &dateStyles, bool date1904)
        : Out(out), Shared(shared), DateStyles(dateStyles), Date1904(date1904)
    {
    }

    // Room for the rows a <dimension> ("A1:O3001") names, up to most rows.
    void Reserve(std::string_view dimension, size_t most)
    {
        int col = 0, lastRow = 0;
        const size_t colon = dimension.find(':');
        if (colon != std::string_view::npos && ParseReference(dimension.substr(colon + 1), col, lastRow))
            Out.Rows.reserve(std::min(size_t(lastRow) + 1, most));
    }

    // A <row>, with its "r" when it has one.
    void BeginRow(bool hasR, int r)
    {
        Row = hasR ? r - 1 : Row + 1;
        if (Row < 0 || Row >= kMaxSheetRows)
            throw TBadWorkbook(TooLarge());
        Col = -1;
    }

    // The column of the row's next <c>, with its "r" when it has one.
    int NextCell(bool hasRef, std::string_view ref)
    {
        if (hasRef) {
            int refRow = 0;
            if (!ParseReference(ref, Col, refRow))
                throw TBadWorkbook(TooLarge());
            if (refRow != Row)
                throw TBadWorkbook(QStringLiteral("工作表已损坏（单元格 %1 不在它所在的行）。").arg(Utf8(ref)));
        } else if (++Col >= kMaxSheetCols) {
            throw TBadWorkbook(TooLarge());
        }
        return Col;
    }

    void ReadRows(const pugi::xml_node &parent)
    {
        for (pugi::xml_node rowNode : parent.children()) {
            if (!Is(rowNode, "row"))
                continue;
            const pugi::xml_attribute rAttr = rowNode.attribute("r");
            BeginRow(bool(rAttr), rAttr.as_int());
            for (pugi::xml_node c : rowNode.children()) {
                if (!Is(c, "c"))
                    continue;
                const pugi::xml_attribute ref = c.attribute("r");
                const int col = NextCell(bool(ref), ref.value());
                ReadCell(TNodeCell{c, Child(c, "v")}, col);
            }
        }
    }

    template <typename TCellSource>
    void ReadCell(const TCellSource &c, int col)
    {
        const std::string_view type = c.Type();
        if (SameText(type, "inlineStr")) {
            Out.Put(col, Row, c.InlineText());
        } else if (!c.HasValue()) {
            return;
        } else if (SameText(type, "s")) {
            const long long index = c.ValueAsIndex();
            if (index < 0 || index >= qint64(Shared.size()))
                throw TBadWorkbook(QStringLiteral("工作表已损坏（共享字符串 %1 不存在）。").arg(index));
            Out.Put(col, Row, Shared[size_t(index)]);
        } else if (SameText(type, "b")) {
            Out.Put(col, Row, c.ValueAsInt() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        } else if (SameText(type, "str") || SameText(type, "e")) {
            Out.Put(col, Row, Utf8(c.Value()));
        } else if (SameText(type, "d")) {
            Out.Put(col, Row, Utf8(c.Value()).left(10));
        } else {
            const std::string_view raw = c.Value();
            const int style = c.Style();
            double serial = 0;
            if (style >= 0 && style < int(DateStyles.size()) && DateStyles[size_t(style)] &&
                ParseFloat(Utf8(raw).trimmed(), serial) && serial >= 0 && serial < 2958466)
                Out.Put(col, Row, DateText(serial, Date1904));
            else
                Out.Put(col, Row, Numbers.Text(raw));
        }
    }
};

// Reads XML straight from its text in the forms a worksheet or a shared-string table takes:
// elements, attributes, text with the predefined and numeric entities, comments, one root. Anything
// else (processing instructions, CDATA, a DOCTYPE, names beyond ASCII, a declared encoding other
// than UTF-8, a NUL byte, anything not well formed) throws TNotStreamed.
class TXmlStream {
public:
    struct TAttribute {
        std::string_view Name;
        std::string_view Value;
        bool Plain;   // no entity, tab or line break: the value as the parser gives it
    };
    struct TTag {
        std::string_view Name;
        bool Empty = false;   // <name/>
        std::vector<TAttribute> Attributes;

        std::string_view Local() const
        {
            const size_t colon = Name.rfind(':');
            return colon == std::string_view::npos ? Name : Name.substr(colon + 1);
        }
        // The first attribute of that name.
        template <size_t N>
        bool Find(const char (&name)[N], std::string_view &value) const
        {
            for (const TAttribute &a : Attributes)
                if (SameText(a.Name, name)) {
                    if (!a.Plain)
                        throw TNotStreamed();
                    value = a.Value;
                    return true;
                }
            return false;
        }
    };

    explicit TXmlStream(const QByteArray &xml) : p_(xml.constData()), end_(p_ + xml.size())
    {
        if (std::memchr(p_, 0, size_t(xml.size())))
            throw TNotStreamed();
    }

    // Skips what comes before the root element and reads its start tag.
    void Root(TTag &root)
    {
        if (Ahead("\xEF\xBB\xBF"))
            p_ += 3;
        if (Ahead("<?xml") && end_ - p_ > 5 && IsSpace(p_[5]))
            Declaration();
        SkipMisc();
        if (p_ == end_ || *p_ != '<')
            throw TNotStreamed();
        StartTag(root);
    }

    // The next child element of the open element, its start tag read into tag; false at the
    // open element's end tag. Texts and comments between are passed over.
    bool NextChild(TTag &tag)
    {
        for (;;) {
            switch (Next(tag, text_)) {
            case TItem::Start:
                return true;
            case TItem::End:
                return false;
            case TItem::Text:
                break;
            }
        }
    }

    // Skips the content and the end tag of the element whose start tag was read into tag.
    void Skip(const TTag &tag)
    {
        for (int depth = tag.Empty ? 0 : 1; depth > 0;) {
            switch (Next(skipped_, text_)) {
            case TItem::Start:
                depth += skipped_.Empty ? 0 : 1;
                break;
            case TItem::End:
                --depth;
                break;
            case TItem::Text:
                break;
            }
        }
    }

    // The text of the element whose start tag was read into tag, which must hold text only;
    // false when it holds none.
    bool TextOnly(const TTag &tag, std::string &scratch, std::string_view &text)
    {
        if (tag.Empty)
            return false;
        std::string_view raw;
        const TItem item = Next(skipped_, raw);
        if (item == TItem::End)
            return false;
        if (item != TItem::Text || Next(skipped_, text_) != TItem::End)
            throw TNotStreamed();
        text = Decode(raw, scratch);
        return true;
    }

    // When "<v>text</v>" and the open element's end tag come next, just so (the usual form of a
    // value cell: a text without markup, entities or CR), reads them; else reads nothing.
    bool PlainValueAndEnd(std::string_view &text)
    {
        if (open_.empty() || !Ahead("<v>"))
            return false;
        const char *b = p_ + 3, *q = b;
        while (q != end_ && *q != '<' && *q != '&' && *q != '\r')
            ++q;
        const std::string_view element = open_.back();
        if (q == b || size_t(end_ - q) < element.size() + 7 || std::memcmp(q, "</v></", 6) != 0 ||
            !std::equal(element.begin(), element.end(), q + 6) || q[6 + element.size()] != '>')
            return false;
        text = std::string_view(b, size_t(q - b));
        p_ = q + 7 + element.size();
        open_.pop_back();
        return true;
    }

    // After the root element: white space and comments only.
    void Finish()
    {
        if (!open_.empty())
            throw TNotStreamed();
        SkipMisc();
        if (p_ != end_)
            throw TNotStreamed();
    }

private:
    enum class TItem { Start, Text, End };

    // The next item inside the open element: a start tag, a text as it stands, or the element's
    // end tag. Comments are skipped.
    TItem Next(TTag &tag, std::string_view &text)
    {
        for (;;) {
            if (p_ == end_)
                throw TNotStreamed();
            if (*p_ != '<') {
                const char *lt = static_cast<const char *>(std::memchr(p_ + 1, '<', size_t(end_ - p_ - 1)));
                if (!lt)
                    throw TNotStreamed();
                text = std::string_view(p_, size_t(lt - p_));
                if (BadReference(text) != std::string_view::npos)
                    throw TNotStreamed();   // also in texts passed over, as the parser checks them
                p_ = lt;
                return TItem::Text;
            }
            if (end_ - p_ < 2)
                throw TNotStreamed();
            if (p_[1] == '/') {
                p_ += 2;
                if (open_.empty() || !Ahead(open_.back()) || end_ - p_ <= qsizetype(open_.back().size()) ||
                    p_[open_.back().size()] != '>')
                    throw TNotStreamed();
                p_ += open_.back().size() + 1;
                open_.pop_back();
                return TItem::End;
            }
            if (p_[1] == '!') {
                Comment();
                continue;
            }
            StartTag(tag);
            return TItem::Start;
        }
    }

    static bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }
    // 1: may start a name, 2: may stand inside one (ASCII only).
    static constexpr std::array<std::uint8_t, 256> kNameChars = [] {
        std::array<std::uint8_t, 256> t{};
        for (int c = 0; c < 256; ++c) {
            const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
            t[size_t(c)] = std::uint8_t((start ? 1 : 0) | (start || (c >= '0' && c <= '9') || c == '-' || c == '.' ? 2 : 0));
        }
        return t;
    }();
    static bool IsNameStart(char ch) { return kNameChars[std::uint8_t(ch)] & 1; }
    static bool IsNameChar(char ch) { return kNameChars[std::uint8_t(ch)] & 2; }

    bool Ahead(std::string_view s) const { return size_t(end_ - p_) >= s.size() && std::equal(s.begin(), s.end(), p_); }

    void SkipSpace()
    {
        while (p_ != end_ && IsSpace(*p_))
            ++p_;
    }

    // White space and comments.
    void SkipMisc()
    {
        for (SkipSpace(); Ahead("<!--"); SkipSpace())
            Comment();
    }

    void Comment()
    {
        if (!Ahead("<!--"))
            throw TNotStreamed();
        const std::string_view rest(p_ + 4, size_t(end_ - p_ - 4));
        const size_t close = rest.find("-->");
        if (close == std::string_view::npos)
            throw TNotStreamed();
        p_ += 4 + close + 3;
    }

    // <?xml ...?>: only UTF-8 (or no encoding named) is read here.
    void Declaration()
    {
        const std::string_view rest(p_, size_t(end_ - p_));
        const size_t close = rest.find("?>");
        if (close == std::string_view::npos)
            throw TNotStreamed();
        const std::string_view decl = rest.substr(0, close);
        const size_t enc = decl.find("encoding");
        if (enc != std::string_view::npos) {
            const QByteArray value = QByteArray(decl.data() + enc + 8, qsizetype(decl.size() - enc - 8)).simplified();
            if (!value.startsWith('=') || value.mid(1).trimmed().mid(1, 5).toLower() != "utf-8")
                throw TNotStreamed();
            const QByteArray quoted = value.mid(1).trimmed();
            if (quoted.size() < 7 || (quoted[0] != '"' && quoted[0] != '\'') || quoted[6] != quoted[0])
                throw TNotStreamed();
        }
        p_ += close + 2;
    }

    std::string_view Name()
    {
        const char *b = p_;
        if (p_ == end_ || !IsNameStart(*p_))
            throw TNotStreamed();
        for (++p_; p_ != end_ && IsNameChar(*p_); ++p_) {
        }
        return std::string_view(b, size_t(p_ - b));
    }

    void StartTag(TTag &tag)
    {
        ++p_;
        const std::string_view tagName = Name();   // kept here: read back from tag it stalls the store
        tag.Name = tagName;
        tag.Empty = false;
        tag.Attributes.clear();
        for (;;) {
            const char *before = p_;
            SkipSpace();
            if (p_ == end_)
                throw TNotStreamed();
            if (*p_ == '>') {
                ++p_;
                open_.push_back(tagName);
                return;
            }
            if (*p_ == '/') {
                if (end_ - p_ < 2 || p_[1] != '>')
                    throw TNotStreamed();
                p_ += 2;
                tag.Empty = true;
                return;
            }
            if (p_ == before)
                throw TNotStreamed();   // attributes stand apart
            const std::string_view name = Name();
            SkipSpace();
            if (p_ == end_ || *p_ != '=')
                throw TNotStreamed();
            ++p_;
            SkipSpace();
            if (p_ == end_ || (*p_ != '"' && *p_ != '\''))
                throw TNotStreamed();
            const char quote = *p_++;
            const char *close = p_;
            bool plain = true;
            for (; close != end_ && *close != quote; ++close) {
                if (*close == '<')
                    throw TNotStreamed();
                plain = plain && *close != '&' && *close != '\t' && *close != '\n' && *close != '\r';
            }
            if (close == end_)
                throw TNotStreamed();
            if (!plain && BadReference(std::string_view(p_, size_t(close - p_))) != std::string_view::npos)
                throw TNotStreamed();
            tag.Attributes.push_back({name, std::string_view(p_, size_t(close - p_)), plain});
            p_ = close + 1;
        }
    }

    // A text as the parser gives it: entities replaced, CR LF and a lone CR read as LF.
    static std::string_view Decode(std::string_view raw, std::string &scratch)
    {
        if (std::none_of(raw.begin(), raw.end(), [](char ch) { return ch == '&' || ch == '\r'; }))
            return raw;
        scratch.clear();
        for (size_t i = 0; i < raw.size(); ++i) {
            const char ch = raw[i];
            if (ch == '\r') {
                scratch += '\n';
                if (i + 1 < raw.size() && raw[i + 1] == '\n')
                    ++i;
                continue;
            }
            if (ch != '&') {
                scratch += ch;
                continue;
            }
            const size_t semi = raw.find(';', i);
            char32_t code = 0;
            if (semi == std::string_view::npos || !ReferenceCode(raw.substr(i + 1, semi - i - 1), code))
                throw TNotStreamed();
            i = semi;
            AppendUtf8(scratch, code);
        }
        return scratch;
    }

    static void AppendUtf8(std::string &out, char32_t c)
    {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    const char *p_;
    const char *end_;
    std::vector<std::string_view> open_;   // names of the open elements
    TTag skipped_;
    std::string_view text_;   // texts passed over
};

// The text of a string item (<si> or <is>) whose start tag was read last (an empty one: <si/>), as
// StringItem reads it.
QString StreamStringItem(TXmlStream &x, bool emptyItem, TXmlStream::TTag &tag, std::string &scratch)
{
    QString s;
    std::string_view text;
    while (!emptyItem && x.NextChild(tag)) {
        const std::string_view local = tag.Local();
        if (SameText(local, "t")) {
            if (x.TextOnly(tag, scratch, text))
                s += Utf8(text);
            continue;
        }
        if (!SameText(local, "r")) {
            x.Skip(tag);
            continue;
        }
        bool seen = false;   // a run's first <t> counts
        for (const bool emptyRun = tag.Empty; !emptyRun && x.NextChild(tag);) {
            if (!seen && SameText(tag.Local(), "t")) {
                seen = true;
                if (x.TextOnly(tag, scratch, text))
                    s += Utf8(text);
            } else {
                x.Skip(tag);
            }
        }
    }
    return DecodeEscapes(s);
}

// Reads the items of a shared-string table straight from its text; false (shared partly
// filled) when the whole document has to be parsed.
bool StreamSharedStrings(const QByteArray &xml, std::vector<QString> &shared)
{
    try {
        TXmlStream x(xml);
        TXmlStream::TTag root, tag, inner;
        std::string scratch;
        x.Root(root);
        std::string_view countText;
        long long count = 0;
        if (root.Find("uniqueCount", countText) && ReadDigits(countText, 9, count))
            shared.reserve(std::min(size_t(count), size_t(xml.size()) / 8));   // an item takes 8 bytes or more
        while (!root.Empty && x.NextChild(tag)) {
            if (SameText(tag.Local(), "si"))
                shared.push_back(StreamStringItem(x, tag.Empty, inner, scratch));
            else
                x.Skip(tag);
        }
        x.Finish();
    } catch (const TNotStreamed &) {
        return false;
    }
    return true;
}

// Reads a <c> whose start tag was read last.
void StreamCell(TXmlStream &x, const TXmlStream::TTag &c, TRowReader &reader, TXmlStream::TTag &tag, std::string &vScratch,
                std::string &tScratch)
{
    std::string_view ref;
    const bool hasRef = c.Find("r", ref);
    const int col = reader.NextCell(hasRef, ref);
    TStreamedCell cell;
    c.Find("t", cell.TypeText);
    cell.HasStyle = c.Find("s", cell.StyleText);
    bool seenIs = !SameText(cell.TypeText, "inlineStr");   // other cells do without their <is>
    if (!c.Empty && x.PlainValueAndEnd(cell.VText)) {
        cell.HasV = cell.VHasText = true;
        reader.ReadCell(cell, col);
        return;
    }
    while (!c.Empty && x.NextChild(tag)) {
        const std::string_view local = tag.Local();
        if (SameText(local, "v") && !cell.HasV) {
            cell.HasV = true;
            cell.VHasText = x.TextOnly(tag, vScratch, cell.VText);
        } else if (SameText(local, "is") && !seenIs) {
            seenIs = true;
            cell.Inline = StreamStringItem(x, tag.Empty, tag, tScratch);
        } else {
            x.Skip(tag);
        }
    }
    reader.ReadCell(cell, col);
}

// Reads the rows of a worksheet's first <sheetData> straight from its text; false (out partly
// filled) when anything is unusual or wrong, for the caller to parse the whole document, which
// gives the same rows or the error.
bool StreamWorksheet(const QByteArray &xml, TRowReader &reader)
{
    try {
        TXmlStream x(xml);
        TXmlStream::TTag root, data, row, c, inner;
        std::string vScratch, tScratch;
        x.Root(root);
        bool seenData = false;
        while (!root.Empty && x.NextChild(data)) {
            std::string_view ref;
            if (!seenData && SameText(data.Local(), "dimension") && data.Find("ref", ref))
                reader.Reserve(ref, size_t(xml.size()) / 8);   // a row takes 8 bytes or more
            if (seenData || !SameText(data.Local(), "sheetData")) {
                x.Skip(data);
                continue;
            }
            seenData = true;
            while (!data.Empty && x.NextChild(row)) {
                if (!SameText(row.Local(), "row")) {
                    x.Skip(row);
                    continue;
                }
                std::string_view r;
                const bool hasR = row.Find("r", r);
                reader.BeginRow(hasR, hasR ? int(Digits(r, 9)) : 0);
                while (!row.Empty && x.NextChild(c)) {
                    if (SameText(c.Local(), "c"))
                        StreamCell(x, c, reader, inner, vScratch, tScratch);
                    else
                        x.Skip(c);
                }
            }
        }
        x.Finish();
    } catch (const TNotStreamed &) {
        return false;
    } catch (const TBadWorkbook &) {
        return false;
    }
    return true;
}

void ReadWorkbook(const QString &path, TImportedRows &out, bool stream, bool *streamed)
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

    bool allStreamed = stream;
    std::vector<QString> shared;
    if (const TOoxmlRelationship *r = TOoxmlPackage::Find(wbRels, QStringLiteral("/sharedStrings"))) {
        QByteArray bytes;
        if (!pkg.Read(r->Target, bytes, &error))
            throw TBadWorkbook(error);
        if (!stream || !StreamSharedStrings(bytes, shared)) {
            allStreamed = false;
            shared.clear();
            pugi::xml_document sst;
            LoadXml(r->Target, bytes, sst);
            for (pugi::xml_node si : sst.document_element().children())
                if (Is(si, "si"))
                    shared.push_back(StringItem(si));
        }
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
    TRowReader reader(out, shared, dateStyles, date1904);
    if (stream && StreamWorksheet(sheetXml, reader)) {
        if (streamed)
            *streamed = allStreamed;
        return;
    }
    if (streamed)
        *streamed = false;
    out = TImportedRows();
    reader.Row = -1;
    pugi::xml_document sheet;
    LoadXml(sheetPart, sheetXml, sheet);
    reader.ReadRows(Child(sheet.document_element(), "sheetData"));
}

} // namespace

bool ReadXlsxFirstSheet(const QString &path, TImportedRows &out, QString *error, TXlsxReading how, bool *streamed)
{
    TImportedRows rows;
    try {
        ReadWorkbook(path, rows, how == TXlsxReading::Streamed, streamed);
    } catch (const TBadWorkbook &e) {
        return SetError(error, QString::fromStdString(e.what()));
    } catch (const std::bad_alloc &) {
        return SetError(error, QStringLiteral("工作簿太大，内存不足，无法导入。"));
    }
    out = std::move(rows);
    return true;
}

} // namespace fw
