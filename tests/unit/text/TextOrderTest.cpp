/*
 * Checks the text sorting, comparing and title-casing helpers against tables of literal inputs and
 * expected results. The order under test is that of UTF-16 code units, while the strings
 * themselves are UTF-8 bytes written as hex escapes, so the shared constants are picked where
 * those two orders disagree. Table rows run in a loop under a trace that prints the row, which is
 * how a failure is tied to its input. The sort functions work in place, so each test compares the
 * vector after the call.
 */
#include "platform/text/JsText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace pv::text;

// By UTF-8 bytes grin (F0) would come after the other three (EE, EF, ED). By UTF-16 units it
// starts with D83D, which lies above D7A3 but below E000 and FF21, so a byte-wise comparison fails
// these tests.
const std::string grin = "\xF0\x9F\x98\x80";   // U+1F600, surrogates D83D DE00
const std::string privateUse = "\xEE\x80\x80"; // U+E000
const std::string fullwidthA = "\xEF\xBC\xA1"; // U+FF21
const std::string hangulLast = "\xED\x9E\xA3"; // U+D7A3

// Reduces a comparison result to -1, 0 or 1, so the tests fix only its sign and not its size: 7
// gives 1 - 0 = 1, and -7 gives 0 - 1 = -1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(TextCompareUtf16, OrdersByCodeUnits) {
    struct Case {
        std::string a, b;
        int expected;
    };
    const std::vector<Case> cases = {
        {"a", "a", 0},
        {"", "", 0},
        {"", "a", -1},
        {"B", "a", -1}, // capitals first
        {"Z", "a", -1},
        {"10", "9", -1}, // by character, not by value
        {"ab", "a", 1},
        {"a", "\xC3\xA9", -1},
        {"Remington", "remington", -1},
        // Above U+FFFF: the surrogates sort below U+E000..U+FFFF, unlike the UTF-8 bytes.
        {grin, privateUse, -1},
        {grin, fullwidthA, -1},
        {grin, "\xEF\xBF\xBD", -1},
        {hangulLast, grin, -1},
        {"x" + grin, "x" + fullwidthA, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
        EXPECT_EQ(sign(compareUtf16(c.a, c.b)), c.expected);
        // Swapping the arguments must flip the sign, and equal texts must stay 0; a sort built on
        // a comparison without this property has no defined order.
        EXPECT_EQ(sign(compareUtf16(c.b, c.a)), -c.expected);
    }
}

TEST(TextSortUtf16, SortsBrandsByCodeUnits) {
    std::vector<std::string> brands = {"winchester",
                                       fullwidthA,
                                       "Federal",
                                       grin,
                                       "10mm",
                                       "9mm",
                                       "Aguila",
                                       "aguila",
                                       "\xC3\x89"
                                       "clat"};
    sortUtf16(brands);
    // The first code units rise as 0031, 0039, 0041, 0046, 0061, 0077, 00C9, D83D, FF21. The
    // accented literal is split in two because the "c" after it would otherwise be read as another
    // hex digit of the escape.
    const std::vector<std::string> expected = {"10mm",
                                               "9mm",
                                               "Aguila",
                                               "Federal",
                                               "aguila",
                                               "winchester",
                                               "\xC3\x89"
                                               "clat",
                                               grin,
                                               fullwidthA};
    EXPECT_EQ(brands, expected);
}

TEST(TextSortUtf16, KeepsTheOrderOfTextsThatCompareEqual) {
    // Two different ill-formed bytes both read as U+FFFD and so compare equal.
    std::vector<std::string> texts = {"\xFF", "b", "\xFE", "a"};
    sortUtf16(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "\xFF", "\xFE"}));
    // The same two bytes in the opposite order: a sort that broke ties by byte value, in either
    // direction, would pass one of the two checks but not both.
    texts = {"\xFE", "\xFF", "a"};
    sortUtf16(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "\xFE", "\xFF"}));
}

TEST(TextSortNumeric, SortsByValueAndPutsNonNumbersLast) {
    struct Case {
        std::vector<std::string> input, expected;
    };
    // Texts are compared by the number they read as but are kept as written: " 7 " counts as 7,
    // "1e1" as 10 and "0x10" as 16. Texts that are not numbers, "NaN" among them, follow in their
    // input order.
    const std::vector<Case> cases = {
        {{}, {}},
        {{"150", "40", "55", "62"}, {"40", "55", "62", "150"}},
        {{"150", "n/a", "40", "55", "?", "62"}, {"40", "55", "62", "150", "n/a", "?"}},
        {{"x", "2", "y", "1"}, {"1", "2", "x", "y"}},
        {{"NaN", "abc", "3"}, {"3", "NaN", "abc"}},
        // Equal values keep their order.
        {{"5.0", "5", "05", "4"}, {"4", "5.0", "5", "05"}},
        {{"1.5", "-2", "0x10", "1e1", " 7 "}, {"-2", "1.5", " 7 ", "1e1", "0x10"}},
        {{"Infinity", "1e308", "-Infinity"}, {"-Infinity", "1e308", "Infinity"}},
        // "" is the number 0 (callers drop empty grain texts before sorting).
        {{"3", "", "-1"}, {"-1", "", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        std::vector<std::string> texts = c.input;
        sortNumeric(texts);
        EXPECT_EQ(texts, c.expected);
    }
}

TEST(TextTitleCase, UpperCasesTheFirstLetterOfEachBlankSeparatedWord) {
    struct Case {
        std::string input, expected;
    };
    // Only a letter at the start or right after a space changes; the rest of a word is not
    // lowered. Tabs, hyphens and underscores start no new word, runs of spaces keep their length,
    // and a leading non-ASCII letter stays as it is.
    const std::vector<Case> cases = {
        {"", ""},
        {"steel", "Steel"},
        {"brass", "Brass"},
        {"new brass", "New Brass"},
        {"nickel  plated", "Nickel  Plated"},
        {" leading", " Leading"},
        {"mIxED case", "MIxED Case"},
        {"9mm luger", "9mm Luger"},
        {"Steel", "Steel"},
        {"a-b c_d", "A-b C_d"},
        {"tab\tword", "Tab\tword"},
        {"\xC3\xA9lan x", "\xC3\xA9lan X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(titleCase(c.input), c.expected);
    }
}

} // namespace
