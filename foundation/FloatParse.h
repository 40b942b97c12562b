// Reading numbers typed into dialog fields.  A field is valid only when it
// holds one decimal number and nothing else; white space around it is
// allowed.  Independent of the user's locale: the decimal point is always
// '.', a decimal comma makes the text invalid.  Not-a-number, infinities and
// hexadecimal forms ("nan", "inf", "0x1p3") are refused, although the C
// library's readers accept them, because no field of the program can hold
// them; so is a number too large for the target type.
#pragma once

#include <string_view>

// The number in `text` stored in `value`; false (value unchanged) when the
// text is not exactly one number.  Accepted forms: an optional sign, digits
// with an optional '.' (at least one digit on either side), an optional
// exponent 'e' or 'E' with an optional sign and at least one digit.  Digits
// that are all zero read as zero (with its sign) whatever the exponent; a
// number larger than the type's largest value is refused.
//
// ParseFloatText reads the number fields of dialogs: a number that is not
// zero but would round to zero in a float (1e-46) is refused too, so that
// what was typed is never stored as 0; one that rounds to a denormal float
// (1e-45, 1e-40) is read as that float.
bool ParseFloatText(std::string_view text, float& value);
// A number too small for a double reads as zero (with its sign), as the C
// library reads it.
bool ParseDoubleText(std::string_view text, double& value);

// An angle typed in degrees: one number as ParseDoubleText reads it,
// optionally followed by the degree sign (UTF-8), white space around either.
bool ParseDegreesText(std::string_view text, double& value);

// A whole number in the range of int: an optional sign and decimal digits,
// white space around it allowed.
bool ParseIntText(std::string_view text, int& value);

// `text` without the white space (blank, tab, new line, carriage return,
// vertical tab, form feed) at both ends.
std::string_view TrimBlanks(std::string_view text);
