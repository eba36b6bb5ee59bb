/*
 * Checks the conversions between numbers, text and truth values against JavaScript's rules. Tables
 * drive numberToString and stringToNumber one way each, and a round trip then joins the two. NaN
 * and the sign of zero get checks of their own, because NaN equals nothing, itself included, and
 * -0 equals 0.
 */
#include "platform/text/JsText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace pv::text;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct ToStringCase {
    double value;
    std::string expected;
};

TEST(TextNumberToString, WritesTheShortestDecimalInJavaScriptForm) {
    // 0.1 + 0.2 needs 17 digits because "0.3" would read back as a different double.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal is already
    // 9007199254740992 before the call. Negative zero loses its sign in the text.
    const std::vector<ToStringCase> cases = {
        {115, "115"},
        {115.0, "115"},
        {7.5, "7.5"},
        {-7.5, "-7.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {100, "100"},
        {123.456, "123.456"},
        {0, "0"},
        {-0.0, "0"},
        {nan, "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
        // Plain digits up to 21 places, then the exponent form.
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {-1e21, "-1e+21"},
        {9007199254740992.0, "9007199254740992"},
        {9007199254740993.0, "9007199254740992"},
        // Six leading zeros at most after the point.
        {0.000001, "0.000001"},
        {0.0000123, "0.0000123"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-1.5e-7, "-1.5e-7"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {2.5e-320, "2.5e-320"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(numberToString(c.value), c.expected);
    }
}

TEST(TextNumberToString, ReadsBackAsTheSameNumber) {
    // The text must carry enough digits to give back the identical double, so the comparison has
    // no tolerance. The values include the smallest subnormal, 5e-324, and the largest finite
    // double.
    for (const double value : {115.0, 0.1, 0.30000000000000004, 1e21, 1.5e-7, 123456789012345680000.0, 5e-324,
                               1.7976931348623157e308, -2.2250738585072014e-308, 4.35, 0.000001, 1e-7}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(stringToNumber(numberToString(value)), value);
    }
}

// An expected NaN means that the text as a whole is not a number.
struct FromStringCase {
    std::string text;
    double expected;
};

// The whole text must be a number once white space is trimmed: "12px" gives NaN, not 12, while
// blank text gives 0. A sign may stand before decimal digits or Infinity, but not before a 0x
// prefix.
TEST(TextStringToNumber, ReadsTextAsNumberDoes) {
    // Literals such as "\xC2\xA0" "7" are split because a hex escape would otherwise take in the 7
    // as one more digit. The long rows show that the final value counts, not the size of its
    // parts: 1 with 400 zeros and e-50 is 1e350, hence infinity, while 0.001e311 is 1e308 and
    // stays finite. Sixty-four binary ones make 2^64 - 1, which rounds to 2^64, as the expected
    // literal does.
    const std::vector<FromStringCase> cases = {
        {"", 0},
        {"   ", 0},
        {"\t\n\v\f\r ", 0},
        {"12", 12},
        {" 12 ", 12},
        {"\t\n\v\f\r 7 \n", 7},
        {"\xC2\xA0"
         "7\xE3\x80\x80",
         7}, // no-break space, ideographic space
        {"\xE2\x80\xA8"
         "7\xE2\x80\xA9",
         7}, // line and paragraph separators
        {"\xEF\xBB\xBF"
         "7",
         7}, // byte-order mark
        {"\xE2\x80\x8A"
         "7\xE2\x80\xAF",
         7}, // hair space, narrow no-break space
        {"\xE1\x9A\x80"
         "7\xE2\x81\x9F",
         7}, // ogham space mark, medium mathematical space
        {"\xE2\x80\x8B"
         "7",
         nan}, // zero-width space is not white space
        {"\xE1\xA0\x8E"
         "7",
         nan}, // Mongolian vowel separator is no longer one
        {"12px", nan},
        {"12 34", nan},
        {"1,000", nan},
        {"1_000", nan},
        {"115", 115},
        {"007", 7},
        {"00.5", 0.5},
        {"-2.5", -2.5},
        {"+5", 5},
        {"1e3", 1000},
        {"1E3", 1000},
        {"1e+3", 1000},
        {"2.5e-3", 0.0025},
        {".5", 0.5},
        {"5.", 5},
        {"-.5", -0.5},
        {"1.5e-7", 1.5e-7},
        {"1e", nan},
        {"1e+", nan},
        {"e3", nan},
        {".", nan},
        {"-", nan},
        {"+", nan},
        {"+-1", nan},
        {"0x1A", 26},
        {"0X1a", 26},
        {" 0xff ", 255},
        {"-0x1A", nan},
        {"+0x1A", nan},
        {"0x", nan},
        {"0xG", nan},
        {"0x1.8", nan},
        {"0o17", 15},
        {"0O17", 15},
        {"0o8", nan},
        {"0b101", 5},
        {"0B11", 3},
        {"0b2", nan},
        {"Infinity", inf},
        {"+Infinity", inf},
        {"-Infinity", -inf},
        {" Infinity\n", inf},
        {"infinity", nan},
        {"inf", nan},
        {"NaN", nan},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0},
        {"0.001e311", 1e308},
        {"1" + std::string(400, '0') + "e-50", inf}, // out of range, yet above 1e308
        {"0." + std::string(400, '0') + "1e50", 0},  // out of range, yet below 5e-324
        {"5e-324", 5e-324},
        {"0x" + std::string(300, 'F'), inf},
        {"0b" + std::string(64, '1'), 18446744073709551615.0},
        {"0o" + std::string(22, '7'), 73786976294838206463.0},
        {std::string(400, '9'), inf},
        {"\xD9\xA1\xD9\xA2", nan}, // Arabic-Indic digits
        {"\xFF", nan},
        {std::string("1\0", 2), nan},
    };
    for (const auto& c : cases) {
        // PrintToString escapes bytes such as NUL and 0xFF, so the trace stays readable.
        SCOPED_TRACE(testing::PrintToString(c.text));
        const double got = stringToNumber(c.text);
        // EXPECT_EQ would fail on NaN even when the result is right.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST(TextStringToNumber, KeepsTheSignOfZero) {
    // Only signbit can tell the two zeros apart. -1e-400 is too small for a double and becomes
    // zero, but must keep its minus.
    EXPECT_TRUE(std::signbit(stringToNumber("-0")));
    EXPECT_TRUE(std::signbit(stringToNumber("-1e-400")));
    EXPECT_FALSE(std::signbit(stringToNumber("0")));
    EXPECT_FALSE(std::signbit(stringToNumber("")));
}

TEST(TextToBoolean, TestsTruthAsJavaScriptDoes) {
    // Zero of either sign and NaN are the false numbers; a fraction such as -0.5 is true and must
    // not be cut to 0 first.
    EXPECT_FALSE(toBoolean(0.0));
    EXPECT_FALSE(toBoolean(-0.0));
    EXPECT_FALSE(toBoolean(nan));
    EXPECT_TRUE(toBoolean(1.0));
    EXPECT_TRUE(toBoolean(-0.5));
    EXPECT_TRUE(toBoolean(inf));
    // Only empty text is false. "0" and a lone space are true, although stringToNumber reads both
    // as 0.
    EXPECT_FALSE(toBoolean(std::string_view("")));
    EXPECT_TRUE(toBoolean(std::string_view("0")));
    EXPECT_TRUE(toBoolean(std::string_view("false")));
    EXPECT_TRUE(toBoolean(std::string_view(" ")));
}

} // namespace
