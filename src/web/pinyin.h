#pragma once
// Pinyin letters of GBK text, for finding a student by the initials of a Chinese name.

#include <QByteArray>
#include <QString>

namespace fw {

enum EPinyinFlags {
    pyWholeSyllables = 1,   // whole syllables instead of initials
    pyMarkUnknown = 2,      // "?" for a character without a reading
    pyKeepOthers = 4,       // keep single-byte characters other than digits and letters
};

// Lower-case ASCII: per double-byte character its initial (or syllable), digits and letters as they
// are, the numbered, full-width and Greek symbols of GB2312 as digits and letters; cut to maxLength
// bytes. Negative flags or maxLength <= 0 give nothing.
QByteArray GbkToPinyin(const QByteArray &gbk, int flags, int maxLength);
// The initials of a name (its GBK characters; one outside GBK gives nothing), e.g. 张三 -> "zs".
QByteArray NameInitials(const QString &name);
// A name's characters in GBK; one outside GBK is left out.
QByteArray GbkCharacters(const QString &text);

} // namespace fw
