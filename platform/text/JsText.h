#pragma once

// The string and number rules of JavaScript (ECMA-262) that the app's queries, labels and lists
// rely on, on UTF-8 text.
//
//   std::string kw = pv::text::encodeURIComponent("9mm & .45");   // "9mm%20%26%20.45"
//   std::string lot = pv::text::replaceAll(pv::text::escape("1000+"), "+", "%2B");   // "1000%2B"
//   std::string n = pv::text::numberToString(115.0);                // "115"
//   double g = pv::text::stringToNumber(" 12 ");                    // 12
//
// Where ECMA-262 works on 16-bit code units (escape, unescape, ordering) the text is taken as
// UTF-16 internally. Invalid UTF-8 input is first decoded as toUtf16 does (U+FFFD per ill-formed
// subsequence), so no function here fails on it or writes a broken escape: encodeURIComponent
// writes %EF%BF%BD and escape writes %uFFFD for such bytes. Every text returned is valid UTF-8.

#include "platform/text/Utf16.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv::text {

// encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) as %XX of its UTF-8 bytes.
std::string encodeURIComponent(std::string_view utf8);

// decodeURIComponent: nullopt where JavaScript throws URIError (a "%" without two hex digits,
// an escaped byte sequence that is not well-formed UTF-8).
std::optional<std::string> decodeURIComponent(std::string_view text);

// escape (ECMA-262 Annex B): A-Z a-z 0-9 @ * _ + - . / stay, code units below 256 become %XX, the
// others %uXXXX (so a character above U+FFFF is written as its two surrogates).
std::string escape(std::string_view utf8);

// unescape (ECMA-262 Annex B): %uXXXX and %XX give that code unit (so %E9 is U+00E9); a "%" that
// starts neither stays as it is. A lone surrogate in the result is written as U+FFFD.
std::string unescape(std::string_view text);

// Number::toString: the shortest decimal that reads back as the same double, with JavaScript's
// choice between plain and exponent form: 115, 7.5, 0.1, 1e+21, 1.5e-7, 123456789012345680000,
// "NaN", "Infinity", "-Infinity"; -0 gives "0".
std::string numberToString(double value);

// Number(text): surrounding JavaScript white space (including the Unicode spaces and line
// terminators) is ignored, "" gives 0; decimal with optional sign, point and exponent,
// "Infinity" with optional sign, 0x / 0o / 0b integers without sign; anything else is NaN.
double stringToNumber(std::string_view text);

// Truth as JavaScript tests it: NaN and 0 are false; a text is true when it is not empty.
bool toBoolean(double value);
bool toBoolean(std::string_view text);

// Compares by UTF-16 code units, as JavaScript's < on strings and the default Array sort do:
// "B" < "a", "10" < "9", and a character above U+FFFF (surrogates D800..DFFF) before U+E000..
// U+FFFF. Returns a negative number, 0 or a positive number.
int compareUtf16(std::string_view a, std::string_view b);

// Stable sort by UTF-16 code units.
void sortUtf16(std::vector<std::string>& texts);

// Stable ascending sort by stringToNumber. Texts that are not numbers (NaN) go to the end in
// their original order; equal numbers ("5", "5.0") keep their order.
void sortNumeric(std::vector<std::string>& texts);

// Upper-cases the first character of every word, words being separated by blanks (" "); the
// rest is left as it is ("steel" -> "Steel", "new  brass" -> "New  Brass"). Only ASCII letters
// change case.
std::string titleCase(std::string_view text);

// Every occurrence of `from` replaced by `to`, scanning left to right without overlaps, as
// text.split(from).join(to) does. An empty `from` leaves the text unchanged.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

} // namespace pv::text
