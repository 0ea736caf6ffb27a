#include "foundation/text_codec.h"

#include <algorithm>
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

std::vector<quint32> BuildTable(const char *codePage)
{
    std::vector<quint32> table(0x10000, kMissing);
    TIconv cd(codePage, "UTF-16LE");
    if (!cd.ok())
        return table;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        char in[2] = {char(cp & 0xFF), char(cp >> 8)};
        char out[8];
        char *src = in, *dst = out;
        size_t inLeft = 2, outLeft = sizeof out;
        if (iconv(cd.get(), &src, &inLeft, &dst, &outLeft) == size_t(-1) || inLeft != 0)
            continue;
        const int n = int(dst - out);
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

// Lead bytes of two- and four-byte codes are 0x81 or more, so the size shows in the value.
void AppendCode(QByteArray &out, quint32 code)
{
    if (code < 0x100) {
        out.append(char(code));
    } else if (code <= 0xFFFF) {
        out.append(char(code >> 8));
        out.append(char(code & 0xFF));
    } else {
        out.append(char(code >> 24));
        out.append(char((code >> 16) & 0xFF));
        out.append(char((code >> 8) & 0xFF));
        out.append(char(code & 0xFF));
    }
}

// Encodes text by a table; a character the table lacks goes through onMissing(code point, out).
// A lone surrogate becomes '?', as in UTF-8. False when onMissing ran.
template <typename OnMissing>
bool EncodeByTable(const std::vector<quint32> &table, const QString &text, QByteArray &out, OnMissing onMissing)
{
    out.clear();
    out.reserve(text.size() * 2);
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *end = p + text.size();
    bool complete = true;
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        char32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
        else if (u >= 0xD800 && u <= 0xDFFF)
            cp = u'?';   // as QString::toUtf8 writes it
        const quint32 code = cp < 0x10000 ? table[cp] : kMissing;
        if (code != kMissing) {
            AppendCode(out, code);
        } else {
            complete = false;
            onMissing(cp, out);
        }
    }
    return complete;
}

} // namespace

QByteArray ToGB18030(const QString &text)
{
    QByteArray out;
    // Past the BMP, GB18030's four-byte codes come from iconv.
    EncodeByTable(Gb18030Table(), text, out, [](char32_t cp, QByteArray &o) {
        QByteArray bytes;
        const QString one = QString::fromUcs4(&cp, 1);
        EncodeUtf8(Utf8ToGb18030(), one, bytes, [](char32_t, QByteArray &b) { b.append('?'); });
        o.append(bytes);
    });
    return out;
}

QString FromGB18030(const QByteArray &bytes)
{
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
    return EncodeByTable(GbkTable(), text, bytes, [](char32_t, QByteArray &) {});
}

QByteArray ToGbkHtml(const QString &text)
{
    QByteArray out;
    EncodeByTable(GbkTable(), text, out, [](char32_t cp, QByteArray &o) {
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
