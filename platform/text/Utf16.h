#pragma once

// UTF-8 <-> UTF-16 conversion for the string rules that JavaScript defines on 16-bit code units
// (escape, ordering, lengths for text metrics).
//
//   std::u16string units = pv::text::toUtf16("caf\xC3\xA9");   // 4 units
//   std::string back = pv::text::fromUtf16(units);
//
// Invalid UTF-8 never fails: it is decoded the way a browser decodes a reply body (the WHATWG
// UTF-8 decoder), so each maximal ill-formed subsequence becomes one U+FFFD. Overlong forms,
// encoded surrogates (ED A0..BF ..) and values above U+10FFFF are ill-formed. On the way back a
// lone surrogate becomes U+FFFD, so fromUtf16 always writes valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace pv::text {

inline constexpr char32_t replacementCharacter = 0xFFFD;

std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);

// The text with every ill-formed sequence replaced by U+FFFD (valid text comes back unchanged).
std::string toValidUtf8(std::string_view utf8);
bool isValidUtf8(std::string_view utf8);

// Number of UTF-16 code units, as JavaScript's String.length counts them.
std::size_t utf16Length(std::string_view utf8);

// Appends the UTF-8 form of one code point (a surrogate or a value above U+10FFFF is written as
// U+FFFD).
void appendUtf8(std::string& out, char32_t codePoint);

// Decodes one code point at `pos` and advances `pos` past it (one U+FFFD per ill-formed
// subsequence, never past the end). `pos` must be below utf8.size().
char32_t decodeUtf8At(std::string_view utf8, std::size_t& pos);

} // namespace pv::text
