// Number formatting and coordinate-name placeholders: the two text services
// behind every window that shows numbers or coordinates.  Thread-safe (no
// static buffers) and independent of the user's locale: the decimal point is
// always '.'.
#pragma once

#include <string>
#include <string_view>

// Writes `value` into a field of `width` characters with `digits` significant
// digits, in plain notation when it fits, else in exponent notation with as
// many digits as fit, else as asterisks.
//  width > 0:  right-aligned in exactly `width` characters (leading blanks);
//  width <= 0: unpadded, at most -width characters (0 gives an empty text).
//  digits > 0: at most that many significant digits, trailing zeros dropped;
//  digits == 0 means 6; digits < 0: -digits significant digits with trailing
//  zeros kept and the decimal point always written in plain notation.
// Examples: (3.14159265, 10, 0) -> "   3.14159"; (100, 8, -4) -> "   100.0";
// (123456789, 12, 0) -> "  1.23457e+8"; (1e20, 3, 0) -> "***".
// Digits are rounded from the shortest decimal that reads back as the value,
// halves away from zero (0.125 at two digits shows 0.13).  NaN and infinities
// do not fit any field: asterisks.
std::string FormatNumber(double value, int width, int digits);

// Line n (from 0) of a text whose lines are separated by '\n', without the
// newline; empty when there is no such line (also for a negative n).
std::string GetListItem(std::string_view list, int n);
// Line n of the string-table entry `stringId` (GetListItem of its text).
std::string LoadListItem(int stringId, int n);

// Coordinate names of axis 0..2 ("@x", "@y", "@z") for a model class (0
// plane-parallel, 1 axisymmetric) and coordinates (polar 0 Cartesian, 1
// polar).  Markup texts: "{gr}", "{gq}", "{gj}" are rho, theta, phi.  Any
// non-zero class or polar flag counts as 1.
std::string_view CoordName(int axis, int modelClass, int polar);

// The name of a length unit (0 m, 1 mm, 2 cm, 3 km, 4 in, 5 ft, 6 mi, 7 micron)
// from the string table; empty for an index outside the list.
std::string LengthUnitName(int unit);

// "(text)": the unit captions beside dialog fields.
std::string InParentheses(std::string_view text);

// The text with every "@x", "@y", "@z" replaced by the coordinate names of the
// class and coordinates, and every "@m" by the length unit's name.  A '&'
// (mnemonic marker) before a placeholder whose replacement is a markup group
// ('{...') is removed with it; otherwise the '&' stays and marks the
// replacement's first letter.
std::string ExpandCoordNames(std::string_view text, int modelClass, int polar, int unit);
