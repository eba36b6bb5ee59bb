/*
 * Checks the percent-encoding helpers, which follow the JavaScript functions of the same names,
 * and the plain text replacement used alongside them. Two families are covered: the URI component
 * pair works on UTF-8 bytes and its decoder can refuse input, while escape and unescape work on
 * UTF-16 code units and return text for every row here. Each pair has a table per direction and a
 * round-trip test. Ill-formed UTF-8 comes out as U+FFFD, so the round trips compare with the
 * repaired text rather than the raw input.
 */
#include "platform/text/JsText.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace pv::text;

// These take two, three and four bytes in UTF-8, but one, one and two units in UTF-16, so the
// byte-based and unit-based encoders give visibly different output for them.
const std::string eAcute = "\xC3\xA9";       // U+00E9
const std::string euro = "\xE2\x82\xAC";     // U+20AC
const std::string grin = "\xF0\x9F\x98\x80"; // U+1F600
const std::string fffd = "\xEF\xBF\xBD";

struct Case {
    std::string input;
    std::string expected;
};

TEST(TextEncodeURIComponent, EncodesAllButTheUnreservedMarks) {
    // Each byte outside the unreserved set becomes one %XX with capital digits, so the three bytes
    // of the euro sign give three escapes. The last row holds an encoded surrogate: its three
    // bytes are each replaced on their own, giving nine escapes. The NUL row passes a length
    // because a string built from the bare literal would end at the NUL.
    const std::vector<Case> cases = {
        {"", ""},
        {"1000+", "1000%2B"},
        {"9mm luger", "9mm%20luger"},
        {"&", "%26"},
        {"/", "%2F"},
        {"2 3/4\"", "2%203%2F4%22"},
        {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {"@#$=?:,;%", "%40%23%24%3D%3F%3A%2C%3B%25"},
        {std::string("\0", 1), "%00"},
        {"\x7F", "%7F"},
        {eAcute, "%C3%A9"},
        {euro, "%E2%82%AC"},
        {grin, "%F0%9F%98%80"},
        // Ill-formed bytes are sent as U+FFFD, never as a lone escaped byte.
        {"\xFF", "%EF%BF%BD"},
        {"a\xE2\x82", "a%EF%BF%BD"},
        {"\xED\xA0\x80", "%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(encodeURIComponent(c.input), c.expected);
    }
}

// An empty optional means the decoder refused the input, which is distinct from successfully
// decoding to an empty string.
struct DecodeCase {
    std::string input;
    std::optional<std::string> expected;
};

TEST(TextDecodeURIComponent, DecodesOrRefusesAsJavaScriptDoes) {
    // The refused rows cover a percent without two hex digits, a continuation byte with no lead, a
    // sequence cut short, overlong forms, surrogates, and values above U+10FFFF. Every byte of a
    // sequence must be escaped itself, so "%C3A9" fails. Raw ill-formed bytes are not refused but
    // replaced, as "\xFF%41" shows.
    const std::vector<DecodeCase> cases = {
        {"", ""},
        {"9mm%20luger", "9mm luger"},
        {"1000%2B", "1000+"},
        {"1000%2b", "1000+"},
        {"a+b", "a+b"}, // "+" is not a blank here
        {"%2F%3F%23%26%25", "/?#&%"},
        {"%00", std::string("\0", 1)},
        {"%C3%A9", eAcute},
        {"%c3%a9", eAcute},
        {"%E2%82%AC", euro},
        {"%F0%9F%98%80", grin},
        {eAcute + "%20" + grin, eAcute + " " + grin},
        {"\xFF%41", fffd + "A"},
        // URIError in JavaScript
        {"%", std::nullopt},
        {"100%", std::nullopt},
        {"%4", std::nullopt},
        {"%G1", std::nullopt},
        {"%%41", std::nullopt},
        {"%80", std::nullopt},
        {"%BF", std::nullopt},
        {"%C3", std::nullopt},
        {"%C3A9", std::nullopt},
        {"%C3%28", std::nullopt},
        {"%C3%", std::nullopt},
        {"%E2%82", std::nullopt},
        {"%C0%AF", std::nullopt},
        {"%E0%80%AF", std::nullopt},
        {"%ED%A0%80", std::nullopt},
        {"%F4%90%80%80", std::nullopt},
        {"%F8%88%80%80%80", std::nullopt},
        {"%FF", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(decodeURIComponent(c.input), c.expected);
    }
}

TEST(TextDecodeURIComponent, UndoesEncodeURIComponent) {
    for (const std::string& text : {std::string("keywords & more/less 100%"), eAcute + euro + grin,
                                    std::string("\xFF"
                                                "x\xC3")}) {
        SCOPED_TRACE(testing::PrintToString(text));
        // The comparison also requires the decoder to succeed, since an empty optional never
        // equals a string. In the third text both stray bytes come back as U+FFFD around the "x".
        EXPECT_EQ(decodeURIComponent(encodeURIComponent(text)), toValidUtf8(text));
    }
}

TEST(TextEscape, EscapesByCodeUnit) {
    // Units below 0x100 become %XX and larger ones %uXXXX, so a character above U+FFFF takes two
    // escapes, one per surrogate. Letters, digits and @*_+-./ pass through unchanged.
    const std::vector<Case> cases = {
        {"", ""},
        {"1000+", "1000+"},
        {"1-100", "1-100"},
        {"AZaz09@*_+-./", "AZaz09@*_+-./"},
        {" ", "%20"},
        {"&", "%26"},
        {"~!'()#=?%", "%7E%21%27%28%29%23%3D%3F%25"},
        {"http://site.example/a b", "http%3A//site.example/a%20b"},
        {std::string("\0", 1), "%00"},
        {eAcute, "%E9"},
        {"\xC3\xBF", "%FF"},    // U+00FF, the last one-byte escape
        {"\xC4\x80", "%u0100"}, // U+0100, the first %u escape
        {euro, "%u20AC"},
        {grin, "%uD83D%uDE00"},
        {"\xFF", "%uFFFD"},
        {"a\xE2\x82"
         "b",
         "a%uFFFDb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(escape(c.input), c.expected);
    }
}

// The replacement has to come after escape. Done first, it would put a "%" into the text, which
// escape would then write as "%25", giving "1000%252B".
TEST(TextEscape, LotSizeIsWrittenWithPlusAsPercent2B) {
    // escape leaves "+" alone, so the lot size rule replaces it afterwards.
    EXPECT_EQ(replaceAll(escape("1000+"), "+", "%2B"), "1000%2B");
    EXPECT_EQ(replaceAll(escape("1-1000"), "+", "%2B"), "1-1000");
    // ... and reading it back gives the row again.
    EXPECT_EQ(replaceAll(unescape("1000%2B"), "%2B", "+"), "1000+");
}

TEST(TextUnescape, UnescapesCodeUnitsAndKeepsStrayPercents) {
    // A percent that starts no complete escape is kept as text and reading resumes at the next
    // character, so "%%41" gives "%" and then "A". The "u" must be lower case and needs four hex
    // digits. Surrogates are paired after unescaping: D83D then DE00 form one character, while the
    // reverse order gives two U+FFFD.
    const std::vector<Case> cases = {
        {"", ""},
        {"1000%2B", "1000+"},
        {"a+b", "a+b"},
        {"%41%42", "AB"},
        {"%u0041", "A"},
        {"%E9", eAcute}, // a one-byte escape is the code unit, not a UTF-8 byte
        {"%C3%A9", "\xC3\x83\xC2\xA9"},
        {"%u20AC", euro},
        {"%u20ac", euro},
        {"%uD83D%uDE00", grin},
        {"%00", std::string("\0", 1)},
        {"%", "%"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%G1", "%G1"},
        {"%%41", "%A"},
        {"%u12", "%u12"},
        {"%u12G4", "%u12G4"},
        {"%u", "%u"},
        {"%U0041", "%U0041"},
        {eAcute + "%20", eAcute + " "},
        // Lone surrogates have no UTF-8 form.
        {"%uD83D", fffd},
        {"%uDE00%uD83D", fffd + fffd},
        {"%uD83Dx", fffd + "x"},
        {"\xFF", fffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(unescape(c.input), c.expected);
    }
}

TEST(TextUnescape, UndoesEscape) {
    for (const std::string& text :
         {std::string("1000+"), std::string("100-250 rounds & 50%"), eAcute + euro + grin,
          std::string("a\xFF"
                      "b")}) {
        SCOPED_TRACE(testing::PrintToString(text));
        // The "%" in the second text survives because escape writes it as "%25", so unescape
        // cannot take it for the start of another escape.
        EXPECT_EQ(unescape(escape(text)), toValidUtf8(text));
    }
}

TEST(TextReplaceAll, ReplacesEveryOccurrenceLeftToRight) {
    struct ReplaceCase {
        std::string text, from, to, expected;
    };
    // Matches do not overlap: in "aaa" the first "aa" is consumed and the single "a" left over
    // stays. An empty search text, which would match at every position, leaves the text unchanged.
    const std::vector<ReplaceCase> cases = {
        {"a+b+c", "+", "%2B", "a%2Bb%2Bc"},
        {"\"9mm\" Luger", "\"", "", "9mm Luger"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
        {"", "a", "b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.from);
        EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected);
    }
}

} // namespace
