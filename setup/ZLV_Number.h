// The step intervals' numbers, read the same on every build and in every
// locale: the C library's own readers follow the process's locale (a
// decimal-comma locale set by the simulator or another plug-in makes
// "0.05" read as 0) and differ between platforms over hexadecimal,
// infinity and NaN texts.
#ifndef ZLV_SETUP_ZLV_NUMBER_H
#define ZLV_SETUP_ZLV_NUMBER_H

// The decimal number at the start of `text`, after any white space: an
// optional sign, digits with an optional point (".5" and "5." included) and
// an optional exponent; reading stops at the first other character, so
// "0,5" is 0. The result is exactly what strtod gives in the C locale,
// rounded to a float; a number too large for a float is an infinity of its
// sign. Hexadecimal, infinity and NaN texts, and texts with no number, give
// 0 (a lone "0" before an "x" is all of a hexadecimal text that is read).
// When `end` is given it gets where reading stopped: just past the number,
// or `text` itself when there is none.
float ZLV_ReadNumber(const char* text, const char** end = nullptr);

#endif
