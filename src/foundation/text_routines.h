#pragma once
// Small text routines shared by every subsystem: number tests, splitting and cutting, column
// labels, escapes for SQL literals and scripts, and a fast replace.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace fw {

// The whole text is a decimal number ParseFloat (number_format.h) reads: leading spaces, an
// optional sign, digits with at most one '.' and at least one digit, an optional exponent (E or
// e, optional sign, at least one digit), and a value a double holds (tiny values read as 0).
// A lone ".", trailing blanks and overflowing values like "1e400" do not count.
bool IsNumeric(QStringView text);
// Not empty and only the digits 0 to 9.
bool IsDigitString(QStringView text);
inline int MaxOf(int a, int b) { return a > b ? a : b; }
// The value of a hex digit (either case), or -1.
inline int HexDigitValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Appends the fields of text, split at any of the separator characters, to list; blank characters
// (CR and LF always among them) are skipped at the start of each field. Returns the number of
// fields appended; a text of blanks and control characters appends nothing.
// "a,,b," with "," gives "a", "", "b", "".
int SplitText(QStringView separators, QStringView blanks, QStringView text, QStringList &list);

// The part of text before the first delimiter (the whole text when there is none). With remove
// the text loses that part and the delimiter (becomes empty when there is none). Without
// caseSensitive, only the letters a to z and A to Z match across case.
QString CutToken(QString &text, QStringView delimiter, bool remove, bool caseSensitive);

// Column label for sheet-check messages: A..Z, AA..AZ, then "C<n>R" with n = column + 1.
QString ColumnName(int column);

// Doubles every double quote (SQL text literals between double quotes).
QString EscapeDoubleQuotes(const QString &text);

// Escapes text for a double-quoted JSON or script string: backslashes, double quotes and control
// characters are escaped. With forPage set, "<br>" (any case) becomes the escape \n; otherwise
// every CR LF becomes "<br>".
QString EscapeForScript(const QString &text, bool forPage);

// Replaces, left to right, every non-overlapping occurrence of search (case-sensitive). The text
// is untouched when search does not occur.
void ReplaceAllFast(QString &text, QStringView search, QStringView replacement);

} // namespace fw
