/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, along with the validity test, the
 * repair function and the unit count. Neither direction fails on bad input; ill-formed bytes and
 * lone surrogates turn into U+FFFD. The tables fix how many replacements appear, and the last test
 * ties the functions together by round trip.
 */
#include "platform/text/Utf16.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pv::text::fromUtf16;
using pv::text::toUtf16;
using pv::text::toValidUtf8;

const std::string fffd = "\xEF\xBF\xBD";

struct DecodeCase {
    std::string utf8;
    std::u16string units;
};

TEST(TextUtf16, DecodesValidAndIllFormedUtf8) {
    // In "\xF4\x90\x80\x80" the 90 may not follow F4, so F4 is replaced alone and each remaining
    // byte, being a stray continuation, gets its own U+FFFD: four in all. Some literals are split
    // because a hex escape absorbs every hex digit after it, such as the "A".
    const std::vector<DecodeCase> cases = {
        {"", u""},
        {"9mm", u"9mm"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xEF\xBF\xBD", u"\xFFFD"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        // One U+FFFD per maximal ill-formed subsequence; the byte that breaks a sequence is
        // read again on its own.
        {"\xFF", u"\xFFFD"},
        {"\xC3", u"\xFFFD"},
        {"\xE2\x82", u"\xFFFD"},
        {"\xE2\x82"
         "A",
         u"\xFFFD"
         "A"},
        {"\xF0\x9F\x98"
         "x",
         u"\xFFFD"
         "x"},
        {"\xC3\xC3\xA9", u"\xFFFD\u00E9"},
        {"\x80\x80", u"\xFFFD\xFFFD"},
        {"\xC0\xAF", u"\xFFFD\xFFFD"},                     // overlong "/"
        {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},           // overlong "/"
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},           // encoded surrogate D800
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"}, // above U+10FFFF
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},             // U+10FFFF itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(toUtf16(c.utf8), c.units);
        // The count must match the real conversion, replacements included: the four bytes of
        // U+1F600 count as 2 and the cut-off "\xE2\x82" as 1.
        EXPECT_EQ(pv::text::utf16Length(c.utf8), c.units.size());
    }
}

struct EncodeCase {
    std::u16string units;
    std::string utf8;
};

TEST(TextUtf16, EncodesUnitsAndReplacesLoneSurrogates) {
    // A high surrogate followed by another high one is replaced alone, and the second is still
    // free to pair with the low surrogate after it.
    const std::vector<EncodeCase> cases = {
        {u"", ""},
        {u"Steel", "Steel"},
        {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xD83D", fffd},
        {u"\xDE00", fffd},
        {u"\xDE00\xD83D", fffd + fffd},
        {u"\xD83D"
         "a",
         fffd + "a"},
        {u"\xD83D\xD83D\xDE00", fffd + "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(fromUtf16(c.units), c.utf8);
    }
}

TEST(TextUtf16, ValidTextSurvivesTheRoundTripAndInvalidTextIsRepaired) {
    for (const std::string text :
         {"", "Federal 9mm", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xEF\xBF\xBD"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        // The last text is a genuine U+FFFD, which is valid, so finding that character in the
        // output does not prove that the input was broken.
        EXPECT_TRUE(pv::text::isValidUtf8(text));
        EXPECT_EQ(fromUtf16(toUtf16(text)), text);
        EXPECT_EQ(toValidUtf8(text), text);
    }
    // A four-byte sequence cut after three bytes takes as many bytes as a real U+FFFD.
    for (const std::string text : {"\xF0\x9F\x98"
                                   "x",
                                   "a\xFF", "\xED\xA0\x80", "\xC3"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_FALSE(pv::text::isValidUtf8(text));
        const std::string repaired = toValidUtf8(text);
        EXPECT_TRUE(pv::text::isValidUtf8(repaired));
        EXPECT_NE(repaired.find(fffd), std::string::npos);
    }
}

} // namespace
