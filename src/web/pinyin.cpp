/*
 * Turns GBK bytes into lower-case ASCII pinyin by walking the input one or two bytes at a time.
 * Single bytes pass through a filter. GB2312 rows A2, A3 and A6 become numbers, ASCII characters
 * and Greek spellings. Other double-byte characters are looked up in the included reading table.
 * NameInitials chains GbkCharacters and GbkToPinyin to give a name's initials.
 */
#include "web/pinyin.h"

#include "web/app_replies.h"

namespace fw {

namespace {

#include "web/pinyin_table.inc"

// Twenty-four Latin spellings in Greek alphabet order, indexed from the start of row A6's
// upper-case run (A1) or lower-case run (C1).
const char *const kGreek[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m",
                                "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o"};

bool IsDigitOrLetter(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The number a circled, bracketed or dotted symbol of row A2 shows; 0 for none.
int NumberedSymbol(int trail)
{
    // Six runs of trail bytes, each numbered from 1; trail 0xB3 lies in the run starting at 0xB1,
    // so it gives 3.
    struct Run {
        int first, last;
    } const runs[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFA}};
    for (const Run &r : runs)
        if (trail >= r.first && trail <= r.last)
            return trail - r.first + 1;
    return 0;
}

} // namespace

QByteArray GbkToPinyin(const QByteArray &gbk, int flags, int maxLength)
{
    if (flags < 0 || maxLength <= 0)
        return {};
    const bool whole = flags & pyWholeSyllables;
    const bool mark = flags & pyMarkUnknown;
    const bool keep = flags & pyKeepOthers;
    QByteArray out;
    const auto *bytes = reinterpret_cast<const unsigned char *>(gbk.constData());
    const qsizetype n = gbk.size();
    // The loop stops once out reaches maxLength, but a whole syllable can overshoot that, hence
    // the truncate after the loop.
    for (qsizetype i = 0; i < n && out.size() < maxLength;) {
        const int lead = bytes[i];
        const int trail = i + 1 < n ? bytes[i + 1] : 0;
        // A lead byte up to 0x80, or a trail below 0x40 (a missing trail reads as 0), consumes a
        // single byte. A lone byte of 0x80 or above is dropped.
        if (lead <= 0x80 || trail < 0x40) {
            ++i;
            if (lead < 0x80 && (keep || IsDigitOrLetter(lead)))
                out += char(lead);
            continue;
        }
        i += 2;
        if (lead == 0xA2) {
            if (trail > 0xA0) {
                if (const int number = NumberedSymbol(trail))
                    out += QByteArray::number(number);
            } else if (mark) {
                out += '?';
            }
        } else if (lead == 0xA3) {
            // Full-width ASCII: trail minus 0x80 is the ASCII code, so A3 C1 gives 0x41 'A', which
            // is lowered at the end.
            const int c = trail - 0x80;
            if (c > 0x20 && c < 0x7F && (keep || IsDigitOrLetter(c)))
                out += char(c);
        } else if (lead == 0xA6) {
            if (trail >= 0xA1 && trail <= 0xB8)
                out += kGreek[trail - 0xA1];
            else if (trail >= 0xC1 && trail <= 0xD8)
                out += kGreek[trail - 0xC1];
            else if (mark)
                out += '?';
        } else {
            const int row = lead - kPinyinLeadFirst, col = trail - kPinyinTrailFirst;
            // A character past the table's last row or column, or at a 0 entry, has no reading.
            const int syllable = row < kPinyinLeads && col < kPinyinTrails ? kPinyinReadings[row][col] : 0;
            if (syllable == 0) {
                if (mark)
                    out += '?';
            } else if (whole) {
                out += kPinyinSyllables[syllable];
            } else {
                // Without pyWholeSyllables only the syllable's first letter is kept.
                out += kPinyinSyllables[syllable][0];
            }
        }
    }
    out.truncate(maxLength);
    return out.toLower();
}

QByteArray GbkCharacters(const QString &text)
{
    // The handler adds nothing for a character without a GBK form, so such characters vanish
    // instead of being replaced.
    return ToGbkOr(text, [](QStringView, QByteArray &) {});
}

QByteArray NameInitials(const QString &name)
{
    // At most 20 bytes; pyKeepOthers lets blanks and punctuation through along with the initials.
    return GbkToPinyin(GbkCharacters(name), pyKeepOthers, 20);
}

} // namespace fw
