/*
 * Decodes URL-encoded request texts. Decode gathers plain and "%XX" bytes into a buffer. It
 * converts the buffer as a whole, as GB18030 for parameters or UTF-8/GBK for paths, whenever a
 * "%uXXXX" unit or the end arrives. Clean then removes NULs and lone surrogates. TRequestParams
 * splits a query or form body at "&" and the first "=" and keeps the decoded pairs in order for
 * case-insensitive lookup.
 */
#include "web/request_params.h"

#include "foundation/text_codec.h"
#include "foundation/text_routines.h"

#include <QByteArray>

namespace fw {

namespace {

int HexValue(std::string_view s, size_t pos, int digits)
{
    // Too few bytes left, or any non-hex digit, gives -1 so the caller keeps "%" literally; a "%4"
    // at the end is an example.
    if (pos + size_t(digits) > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigitValue(char16_t(static_cast<unsigned char>(s[pos + size_t(i)])));
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// Lone surrogates become U+FFFD, NUL characters are dropped.
QString Clean(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A high surrogate is kept only when a low one follows; both are copied and i skips past
        // the low one.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += c;
            out += s[++i];
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
        } else if (c.unicode() != 0) {
            out += c;
        }
    }
    return out;
}

template <typename BytesToText>
QString Decode(std::string_view raw, bool plusIsBlank, BytesToText bytesToText)
{
    QString text;
    QByteArray bytes;
    // Bytes are converted in runs, so a GBK character spread over two "%XX" escapes decodes as one
    // character.
    auto flush = [&] {
        if (!bytes.isEmpty()) {
            text += bytesToText(bytes);
            bytes.clear();
        }
    };
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '+' && plusIsBlank) {
            bytes += ' ';
        } else if (c == '%') {
            // "%uXXXX" is tried first. i += 5 plus the loop's ++i steps over all six characters of
            // "%u4E2D". With bad hex digits it falls back to "%XX", which fails on "u" too and
            // leaves "%" as written.
            if (i + 1 < raw.size() && (raw[i + 1] == 'u' || raw[i + 1] == 'U')) {
                const int unit = HexValue(raw, i + 2, 4);
                if (unit >= 0) {
                    // Flushing first keeps the text of the bytes gathered so far ahead of the
                    // unit.
                    flush();
                    text += QChar(char16_t(unit));
                    i += 5;
                    continue;
                }
            }
            const int b = HexValue(raw, i + 1, 2);
            if (b >= 0) {
                bytes += char(b);
                i += 2;
            } else {
                bytes += '%';
            }
        } else {
            bytes += c;
        }
    }
    flush();
    // Clean also drops the NULs that "%00" or "%u0000" produce.
    return Clean(text);
}

} // namespace

QString DecodeGbkUrlText(std::string_view raw, bool plusIsBlank)
{
    return Decode(raw, plusIsBlank, [](const QByteArray &b) { return FromGB18030(b); });
}

QString DecodeRequestPath(std::string_view rawPath)
{
    return Decode(rawPath, false, [](const QByteArray &b) { return DecodeUtf8OrGbk(b); });
}

void TRequestParams::AddEncoded(std::string_view text)
{
    size_t start = 0;
    // The <= test visits the piece after a final "&". Empty pieces, from "a=1&&b=2", a trailing
    // "&" or empty text, are skipped.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            const std::string_view name = pair.substr(0, eq);
            // Split at the first "=": "a=b=c" gives value "b=c", a bare "a" gets an empty value,
            // and "=x" gets an empty name.
            const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
            items_.append({DecodeGbkUrlText(name, true), DecodeGbkUrlText(value, true)});
        }
        start = end + 1;
    }
}

bool TRequestParams::Has(const QString &name) const
{
    for (const auto &item : items_)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TRequestParams::Value(const QString &name) const
{
    // With a repeated name, the first value wins.
    for (const auto &item : items_)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return item.second;
    return {};
}

int TRequestParams::IntValue(const QString &name, int def) const
{
    bool ok = false;
    // Blanks around the number are allowed; "12x" or an empty value give def.
    const int v = Value(name).trimmed().toInt(&ok);
    return ok ? v : def;
}

} // namespace fw
