#include "foundation/number_format.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace fw {

namespace {

constexpr int kDigits = 15;
constexpr int kMaxPlaces = 100;   // integer digits and decimals a mask may ask for; larger values go general

// A finite value as 15 significant decimal digits: value = 0.d[0]d[1]... x 10^(exp + 1),
// so d[0] stands at 10^exp. Zero has count 0.
struct TDecimal {
    bool negative = false;
    int exp = 0;
    int count = 0;           // significant digits kept (trailing zeros dropped)
    char d[kDigits + 2] = {};
};

TDecimal ToDecimal(double value)
{
    TDecimal r;
    r.negative = std::signbit(value);
    if (value == 0)
        return r;
    char buf[40];
    // Shortest-exact conversion rounded to 15 significant digits, independent of the C locale.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, kDigits - 1);
    const char *p = buf;
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            r.d[n++] = char(*p - '0');
    int e = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, e);
    r.exp = e;
    while (n > 0 && r.d[n - 1] == 0)
        --n;
    r.count = n;
    return r;
}

// Rounds half away from zero so that no digit below 10^-decimals remains.
void RoundAt(TDecimal &x, int decimals)
{
    if (x.count == 0)
        return;
    const int keep = x.exp + decimals + 1;   // digits at or above 10^-decimals
    if (keep >= x.count)
        return;
    if (keep < 0) {
        x.count = 0;
        return;
    }
    const bool up = x.d[keep] >= 5;
    x.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && x.d[i] == 9)
            x.d[i--] = 0;
        if (i >= 0) {
            ++x.d[i];
        } else {
            // Carry out of the first digit (or rounding up from below the first kept place).
            std::memmove(x.d + 1, x.d, size_t(kDigits));
            x.d[0] = 1;
            ++x.exp;
            ++x.count;
        }
    }
    while (x.count > 0 && x.d[x.count - 1] == 0)
        --x.count;
}

// Digit at weight 10^pos.
inline int DigitAt(const TDecimal &x, int pos)
{
    const int i = x.exp - pos;
    return (i >= 0 && i < x.count) ? x.d[i] : 0;
}

QString NonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

struct TMask {
    QString prefix, suffix;
    int minInt = 0;          // integer digits always shown
    int minDec = 0;          // decimals always shown
    int maxDec = 0;          // decimals shown at most
    bool group = false;      // thousands separator
    bool percent = false;
};

TMask ParseMask(const QString &mask)
{
    TMask m;
    bool inNumber = false, afterNumber = false, inFraction = false;
    int intPlaceholders = 0, firstZero = -1;
    QChar quote;
    for (QChar ch : mask) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            else
                (inNumber || afterNumber ? m.suffix : m.prefix) += ch;
            continue;
        }
        const char c = ch.toLatin1();
        const bool placeholder = c == '0' || c == '#';
        if (placeholder && !afterNumber) {
            inNumber = true;
            if (inFraction) {
                ++m.maxDec;
                if (c == '0')
                    m.minDec = m.maxDec;
            } else {
                if (c == '0' && firstZero < 0)
                    firstZero = intPlaceholders;
                ++intPlaceholders;
            }
            continue;
        }
        if (c == '.' && !inFraction && !afterNumber) {
            inNumber = true;
            inFraction = true;
            continue;
        }
        if (c == ',' && inNumber && !inFraction && !afterNumber) {
            m.group = true;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = ch;
            continue;
        }
        if (c == '%')
            m.percent = true;
        if (inNumber)
            afterNumber = true;
        (afterNumber ? m.suffix : m.prefix) += ch;
    }
    m.minInt = std::min(firstZero < 0 ? 0 : intPlaceholders - firstZero, kMaxPlaces);
    m.minDec = std::min(m.minDec, kMaxPlaces);
    m.maxDec = std::min(m.maxDec, kMaxPlaces);
    return m;
}

} // namespace

QString FormatFloat(const QString &mask, double value)
{
    if (mask.isEmpty())
        return FormatGeneral(value);
    if (!std::isfinite(value))
        return NonFinite(value);
    const TMask m = ParseMask(mask);
    TDecimal x = ToDecimal(value);
    if (m.percent)
        x.exp += 2;
    RoundAt(x, m.maxDec);
    if (x.count > 0 && x.exp >= kMaxPlaces)
        return m.prefix + FormatGeneral(m.percent ? value * 100 : value) + m.suffix;

    char buf[3 * kMaxPlaces];
    int n = 0;
    if (x.negative && x.count > 0)
        buf[n++] = '-';
    const int topInt = x.count > 0 && x.exp >= 0 ? x.exp : -1;
    const int intDigits = std::max(topInt + 1, m.minInt);
    for (int pos = intDigits - 1; pos >= 0; --pos) {
        buf[n++] = char('0' + DigitAt(x, pos));
        if (m.group && pos > 0 && pos % 3 == 0)
            buf[n++] = ',';
    }
    int decimals = m.minDec;
    for (int k = m.maxDec; k > decimals; --k)
        if (DigitAt(x, -k) != 0) {
            decimals = k;
            break;
        }
    if (decimals > 0) {
        buf[n++] = '.';
        for (int k = 1; k <= decimals; ++k)
            buf[n++] = char('0' + DigitAt(x, -k));
    }
    if (intDigits == 0 && decimals == 0)
        buf[n++] = '0';
    QString out = m.prefix;
    out += QLatin1StringView(buf, n);
    out += m.suffix;
    return out;
}

namespace {

// The general form of a decimal, in its exponent form ("1.5E20") or its fixed one ("0.00125").
QString GeneralText(const TDecimal &x, bool exponent)
{
    if (x.count == 0)
        return QStringLiteral("0");
    char buf[40];
    int n = 0;
    if (x.negative)
        buf[n++] = '-';
    if (exponent) {
        buf[n++] = char('0' + x.d[0]);
        if (x.count > 1) {
            buf[n++] = '.';
            for (int i = 1; i < x.count; ++i)
                buf[n++] = char('0' + x.d[i]);
        }
        buf[n++] = 'E';
        n = int(std::to_chars(buf + n, buf + sizeof buf, x.exp).ptr - buf);
    } else {
        for (int pos = std::max(x.exp, 0); pos >= 0; --pos)
            buf[n++] = char('0' + DigitAt(x, pos));
        const int lowest = x.exp - x.count + 1;
        if (lowest < 0) {
            buf[n++] = '.';
            for (int pos = -1; pos >= lowest; --pos)
                buf[n++] = char('0' + DigitAt(x, pos));
        }
    }
    return QString::fromLatin1(buf, n);
}

bool ExponentForm(const TDecimal &x) { return x.exp >= kDigits || x.exp < -5; }

} // namespace

QString FormatGeneral(double value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    const TDecimal x = ToDecimal(value);
    return GeneralText(x, ExponentForm(x));
}

QString FormatGeneralToFit(double value, const std::function<bool(const QString &)> &fits)
{
    const QString whole = FormatGeneral(value);
    if (fits(whole))
        return whole;
    if (!std::isfinite(value))
        return {};
    const TDecimal x = ToDecimal(value);
    const bool exponent = ExponentForm(x);
    const int decimals = exponent ? x.count - 1 : std::max(0, x.count - 1 - x.exp);
    for (int d = decimals - 1; d >= 0; --d) {
        TDecimal y = x;
        RoundAt(y, exponent ? d - x.exp : d);
        if (y.count == 0)
            break;   // nothing significant left
        const QString text = GeneralText(y, exponent);
        if (fits(text))
            return text;
    }
    return {};
}

namespace {

// The order of magnitude of a decimal text that from_chars found out of range: the power of ten of
// its first non-zero digit, counting the exponent (clamped, so a huge exponent cannot overflow).
long long DecimalOrder(const char *begin, const char *end)
{
    long long integerDigits = 0;   // from the first non-zero digit before the point
    long long leadingZeros = 0;    // after the point, before the first non-zero digit
    bool point = false, seen = false;
    const char *p = begin;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        if (!seen && *p == '0') {
            leadingZeros += point ? 1 : 0;
            continue;
        }
        seen = true;
        integerDigits += point ? 0 : 1;
    }
    if (!seen)
        return 0;
    long long exponent = 0;
    if (p < end) {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        for (; p < end; ++p)
            exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1000000000LL);
        if (negative)
            exponent = -exponent;
    }
    return (integerDigits > 0 ? integerDigits - 1 : -(leadingZeros + 1)) + exponent;
}

} // namespace

bool ParseFloat(QStringView text, double &value)
{
    const qsizetype len = text.size();
    if (len == 0)
        return false;
    QVarLengthArray<char, 64> buf(len);
    for (qsizetype i = 0; i < len; ++i) {
        const char16_t c = text[i].unicode();
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return false;
        buf[i] = char(c);
    }
    const char *begin = buf.data();
    const char *end = begin + len;
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || *begin == '+' || *begin == '-')
        return false;
    double v = 0;
    const auto res = std::from_chars(begin, end, v, std::chars_format::general);
    if (res.ptr != end)
        return false;
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a number we can hold.
        if (DecimalOrder(begin, end) >= 0)
            return false;
        v = 0;
    } else if (res.ec != std::errc() || !std::isfinite(v)) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

namespace {

// The significant digits of a text ParseFloat read, in the form of ToDecimal: false when there are
// more than ToDecimal keeps. Zeros at the end of the integer part are written digits and count;
// zeros at the end of the fraction do not.
bool TextDecimal(QStringView text, TDecimal &x)
{
    x = TDecimal();
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        x.negative = text[i++] == u'-';
    qsizetype end = i;
    while (end < text.size() && text[end] != u'e' && text[end] != u'E')
        ++end;
    const qsizetype dot = text.mid(i, end - i).indexOf(u'.');
    const long long integerDigits = dot < 0 ? end - i : dot;
    long long power = integerDigits;   // of the digit before the next one
    int zeros = 0;                     // after the last significant digit, not yet kept
    for (; i < end; ++i) {
        if (text[i] == u'.') {
            if (x.count + zeros > kDigits)
                return false;
            continue;
        }
        --power;
        const int digit = text[i].unicode() - u'0';
        if (digit == 0) {
            zeros += x.count > 0 ? 1 : 0;
            continue;
        }
        if (x.count == 0)
            x.exp = int(std::clamp(power, -1000000000LL, 1000000000LL));
        if (x.count + zeros + 1 > kDigits)
            return false;
        for (; zeros > 0; --zeros)
            x.d[x.count++] = 0;
        x.d[x.count++] = char(digit);
    }
    if (dot < 0 && x.count + zeros > kDigits)
        return false;
    if (x.count > 0 && end < text.size()) {
        qsizetype p = end + 1;
        const bool negative = p < text.size() && text[p] == u'-';
        if (p < text.size() && (text[p] == u'+' || text[p] == u'-'))
            ++p;
        long long exponent = 0;
        for (; p < text.size(); ++p)
            exponent = std::min<long long>(exponent * 10 + (text[p].unicode() - u'0'), 1000000000LL);
        x.exp = int(x.exp + (negative ? -exponent : exponent));
    }
    return true;
}

} // namespace

bool ParseNumberText(QStringView text, double &value)
{
    text = text.trimmed();
    const qsizetype sign = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    if (text.size() > sign + 1 && text[sign] == u'0' && text[sign + 1].isDigit())
        return false;
    double v = 0;
    TDecimal typed;
    if (!ParseFloat(text, v) || !TextDecimal(text, typed))
        return false;
    const TDecimal written = ToDecimal(v);
    if (written.count != typed.count || (typed.count > 0 && written.exp != typed.exp)
        || !std::equal(typed.d, typed.d + typed.count, written.d))
        return false;
    value = v;
    return true;
}

} // namespace fw
