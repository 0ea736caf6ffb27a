#include "foundation/text_codec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace fw {

namespace {

// One iconv descriptor per direction and thread (descriptors carry state and are not thread-safe).
class TIconv {
public:
    TIconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~TIconv()
    {
        if (ok())
            iconv_close(cd_);
    }
    TIconv(const TIconv &) = delete;
    TIconv &operator=(const TIconv &) = delete;
    bool ok() const { return cd_ != iconv_t(-1); }
    iconv_t get()
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
        return cd_;
    }

private:
    iconv_t cd_;
};

iconv_t Utf8ToGb18030()
{
    thread_local TIconv cd("GB18030", "UTF-8");
    return cd.get();
}
iconv_t Gb18030ToUtf8()
{
    thread_local TIconv cd("UTF-8", "GB18030");
    return cd.get();
}

// Length of the UTF-8 sequence that starts with byte b (1 for anything malformed).
int Utf8SequenceLength(unsigned char b)
{
    if (b >= 0xF0)
        return 4;
    if (b >= 0xE0)
        return 3;
    if (b >= 0xC0)
        return 2;
    return 1;
}

char32_t DecodeUtf8At(const char *p, int len)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    switch (len) {
    case 2: return char32_t(((u[0] & 0x1F) << 6) | (u[1] & 0x3F));
    case 3: return char32_t(((u[0] & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F));
    case 4: return char32_t(((u[0] & 0x07) << 18) | ((u[1] & 0x3F) << 12) | ((u[2] & 0x3F) << 6) | (u[3] & 0x3F));
    default: return u[0];
    }
}

// Runs the whole input through iconv. At a sequence the converter cannot take, onBad(in, left, out)
// appends a replacement and returns how many input bytes it stands for. Returns false when onBad ran.
template <typename OnBad>
bool Convert(iconv_t cd, const QByteArray &input, QByteArray &out, OnBad onBad)
{
    out.clear();
    if (input.isEmpty())
        return true;
    out.reserve(input.size() * 3 / 2 + 16);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    bool complete = true;
    char chunk[1024];
    while (inLeft > 0) {
        char *dst = chunk;
        size_t dstLeft = sizeof chunk;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(chunk, qsizetype(dst - chunk));
        if (rc != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ (no code in the target, or bad input) or EINVAL (a cut sequence at the end).
        const size_t used = std::min(size_t(onBad(in, inLeft, out)), inLeft);
        complete = false;
        in += used;
        inLeft -= used;
    }
    return complete;
}

// UTF-8 to a GB code page; a character the target lacks goes through onMissing(code point, out).
template <typename OnMissing>
bool EncodeUtf8(iconv_t cd, const QString &text, QByteArray &out, OnMissing onMissing)
{
    return Convert(cd, text.toUtf8(), out, [&onMissing](const char *in, size_t left, QByteArray &o) {
        const int len = std::min<int>(Utf8SequenceLength(static_cast<unsigned char>(*in)), int(left));
        onMissing(DecodeUtf8At(in, len), o);
        return len;
    });
}

// Each BMP character's bytes in a GB code page, from iconv once: big-endian in one word (1, 2 or
// 4 bytes by size), kMissing for a character the code page lacks and for the surrogates.
constexpr quint32 kMissing = 0xFFFFFFFFu;

// Converts two bytes as a whole into out (8 bytes); the bytes written, or -1.
int ConvertOne(TIconv &cd, const char (&in)[2], char (&out)[8])
{
    char *src = const_cast<char *>(in), *dst = out;
    size_t inLeft = 2, outLeft = sizeof out;
    if (iconv(cd.get(), &src, &inLeft, &dst, &outLeft) == size_t(-1) || inLeft != 0)
        return -1;
    return int(dst - out);
}

std::vector<quint32> BuildTable(const char *codePage)
{
    std::vector<quint32> table(0x10000, kMissing);
    TIconv cd(codePage, "UTF-16LE");
    if (!cd.ok())
        return table;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const char in[2] = {char(cp & 0xFF), char(cp >> 8)};
        char out[8];
        const int n = ConvertOne(cd, in, out);
        if (n != 1 && n != 2 && n != 4)
            continue;
        quint32 code = 0;
        for (int i = 0; i < n; ++i)
            code = (code << 8) | static_cast<unsigned char>(out[i]);
        table[cp] = code;
    }
    return table;
}

const std::vector<quint32> &GbkTable()
{
    static const std::vector<quint32> table = BuildTable("GBK");
    return table;
}

const std::vector<quint32> &Gb18030Table()
{
    static const std::vector<quint32> table = BuildTable("GB18030");
    return table;
}

using TEncodeTable = const std::vector<quint32> &(*)();

// Encodes text by a table (built at the first character past ASCII, which it spells as itself); a
// character the table lacks goes through onMissing(code point, out). A lone surrogate becomes '?',
// as in UTF-8. False when onMissing ran.
template <typename OnMissing>
bool EncodeByTable(TEncodeTable tableOf, const QString &text, QByteArray &out, OnMissing onMissing)
{
    const std::vector<quint32> *table = nullptr;
    // Written through a pointer; room is checked for the longest code (four bytes), and a missing
    // character's replacement is appended after the written part.
    out.clear();
    out.resize(text.size() * 2 + 16);
    char *dst = out.data();
    char *limit = dst + out.size();
    auto grow = [&out, &dst, &limit](qsizetype more) {
        const qsizetype written = dst - out.data();
        out.resize(written + std::max(more, written / 2) + 16);
        dst = out.data() + written;
        limit = out.data() + out.size();
    };
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *end = p + text.size();
    bool complete = true;
    while (p < end) {
        if (limit - dst < 4)
            grow(4);
        const char16_t u = *p++;
        if (u < 0x80) {
            *dst++ = char(u);
            continue;
        }
        char32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
        else if (u >= 0xD800 && u <= 0xDFFF)
            cp = u'?';   // as QString::toUtf8 writes it
        if (!table)
            table = &tableOf();
        const quint32 code = cp < 0x10000 ? (*table)[cp] : kMissing;
        if (code == kMissing) {
            complete = false;
            out.resize(dst - out.data());
            onMissing(cp, out);
            dst = out.data() + out.size();
            limit = dst;
            grow((end - p) * 2 + 16);
        } else if (code < 0x100) {
            *dst++ = char(code);
        } else if (code <= 0xFFFF) {   // lead bytes of two- and four-byte codes are 0x81 or more
            *dst++ = char(code >> 8);
            *dst++ = char(code & 0xFF);
        } else {
            *dst++ = char(code >> 24);
            *dst++ = char((code >> 16) & 0xFF);
            *dst++ = char((code >> 8) & 0xFF);
            *dst++ = char(code & 0xFF);
        }
    }
    out.resize(dst - out.data());
    return complete;
}

} // namespace

QByteArray ToGB18030(const QString &text)
{
    QByteArray out;
    // Past the BMP, GB18030's four-byte codes come from iconv.
    EncodeByTable(Gb18030Table, text, out, [](char32_t cp, QByteArray &o) {
        QByteArray bytes;
        const QString one = QString::fromUcs4(&cp, 1);
        EncodeUtf8(Utf8ToGb18030(), one, bytes, [](char32_t, QByteArray &b) { b.append('?'); });
        o.append(bytes);
    });
    return out;
}

namespace {

// The UTF-16 unit of each two-byte GB18030 code (lead 0x81-0xFE, trail 0x40-0xFE), from iconv
// once; 0 where the code is invalid or decodes to anything but one BMP unit.
constexpr int kTrails = 0xFF - 0x40;

std::vector<char16_t> BuildDecodeTable()
{
    std::vector<char16_t> table(size_t(0xFE - 0x81 + 1) * kTrails, 0);
    TIconv cd("UTF-16LE", "GB18030");
    if (!cd.ok())
        return table;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char in[2] = {char(lead), char(trail)};
            char out[8];
            if (ConvertOne(cd, in, out) != 2)
                continue;
            const char16_t u = char16_t(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
            if (u < 0xD800 || u > 0xDFFF)
                table[size_t((lead - 0x81) * kTrails + (trail - 0x40))] = u;
        }
    return table;
}

std::atomic<bool> decodeTableBuilt{false};

const std::vector<char16_t> &Gb18030DecodeTable()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> built = BuildDecodeTable();
        decodeTableBuilt = true;
        return built;
    }();
    return table;
}

// Building the table costs 24,000 single conversions: a few short texts past ASCII go through iconv
// instead, until they or one long text come to this many bytes.
constexpr qsizetype kDecodeTableWorthIt = 4096;
std::atomic<qsizetype> bytesByIconv{0};

// Decodes ASCII and two-byte codes by the table (fetched at the first byte past ASCII, and only when
// useTable); false (out unspecified) at anything else.
bool DecodeByTable(const QByteArray &bytes, QString &out, bool useTable)
{
    const std::vector<char16_t> *table = nullptr;
    out.resize(bytes.size());
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = dst;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *dst++ = b;
            ++p;
            continue;
        }
        if (!useTable || b == 0x80 || b == 0xFF || end - p < 2 || p[1] < 0x40 || p[1] == 0xFF)
            return false;
        if (!table)
            table = &Gb18030DecodeTable();
        const char16_t u = (*table)[size_t((b - 0x81) * kTrails + (p[1] - 0x40))];
        if (u == 0)
            return false;
        *dst++ = u;
        p += 2;
    }
    out.resize(dst - begin);
    return true;
}

} // namespace

QString FromGB18030(const QByteArray &bytes)
{
    QString text;
    const bool useTable = decodeTableBuilt || bytes.size() + bytesByIconv.load() >= kDecodeTableWorthIt;
    if (!bytes.isEmpty() && DecodeByTable(bytes, text, useTable))
        return text;
    if (!useTable)
        bytesByIconv += bytes.size();
    QByteArray utf8;
    // A byte that starts no valid character becomes U+FFFD; decoding goes on after it.
    Convert(Gb18030ToUtf8(), bytes, utf8, [](const char *, size_t, QByteArray &o) {
        o.append("\xEF\xBF\xBD");
        return 1;
    });
    return QString::fromUtf8(utf8);
}

bool IsValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int len;
        char32_t min;
        if (b >= 0xC2 && b <= 0xDF) { len = 2; min = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { len = 3; min = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { len = 4; min = 0x10000; }
        else return false;
        if (end - p < len)
            return false;
        for (int i = 1; i < len; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        const char32_t cp = DecodeUtf8At(reinterpret_cast<const char *>(p), len);
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += len;
    }
    return true;
}

bool ToGbkStrict(const QString &text, QByteArray &bytes)
{
    return EncodeByTable(GbkTable, text, bytes, [](char32_t, QByteArray &) {});
}

QByteArray ToGbkHtml(const QString &text)
{
    QByteArray out;
    EncodeByTable(GbkTable, text, out, [](char32_t cp, QByteArray &o) {
        o.append("&#");
        o.append(QByteArray::number(quint32(cp)));
        o.append(';');
    });
    return out;
}

QString DecodeUtf8OrGbk(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return FromGB18030(bytes);
}

} // namespace fw
