#pragma once
// The one number formatter and parser of the program: C locale, whatever the user's locale.
// Rounding: the value is first rounded to 15 significant digits, then half away from zero to the
// mask's decimals; "-0" never appears.

#include <QString>
#include <QStringView>

#include <functional>

namespace fw {

// Formats by a mask of the forms the program uses: "0", "0.#", "0.##", "0.00", "0.###", "0.####",
// "0.######", "0.##%", "##0.##%", "0.00%" ... ('%' multiplies by 100 and appends "%";
// '0' after the point is a digit always shown, '#' one shown only when not a trailing zero).
QString FormatFloat(const QString &mask, double value);

// The general form: shortest text with up to 15 significant digits ("0.1", "1E20", "1E-7", "12.5").
QString FormatGeneral(double value);
// The general form rounded (half away from zero) to as few decimals as it takes for fits to hold,
// the mantissa's in the exponent form: 3.14159265358979 may become "3.14159" or "3.1", 1.5E-20
// "2E-20". Never drops an integer digit nor the last significant one: empty when even the
// shortest of these does not fit (so an integer fits whole or not at all).
QString FormatGeneralToFit(double value, const std::function<bool(const QString &)> &fits);

// Parses a decimal number in the C locale (blanks around it not allowed): an optional sign, digits
// with at most one '.', at least one digit, an optional exponent. A value too small for a double
// reads as 0; false for anything else that is not a finite number (value is then untouched).
// IsNumeric (text_routines.h) accepts exactly the texts this reads, after leading blanks.
bool ParseFloat(QStringView text, double &value);

// A text that may stand as a number cell: after trimming blanks around it, one ParseFloat reads,
// without a leading zero before a digit (a code such as "007"), whose number the general form writes
// back with the very digits typed. Only a sign, zeros ending a fraction ("95.50" is 95.5) and an
// exponent form ("1e3") may differ; an integer part of more than 15 digits from its first non-zero
// one, trailing zeros included (an 18-digit ID such as "440188201006171000"), stays text. value is
// set only when true.
bool ParseNumberText(QStringView text, double &value);

} // namespace fw
