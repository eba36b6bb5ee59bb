/*
 * Pins down which texts the JSON reader accepts and how values are written back. Parsing is
 * strict: it yields no value for bad syntax, invalid UTF-8, NUL bytes, or text beyond the depth
 * and size limits, and callers see that as an empty optional. Writing follows JavaScript's
 * JSON.stringify for numbers, escapes and undefined values, and many tests go through both
 * directions to compare the text. A few tests also bound the time taken, to catch work that grows
 * faster than the input.
 */
#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using pv::json::Limits;
using pv::json::parse;
using pv::json::stringify;
using pv::json::Value;

// A depth of 3 gives [[[]]], so the innermost array is empty and the depth equals the number of
// opening brackets.
std::string nestedArrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// A depth of 2 gives {"a":{"a":1}}. The number inside adds no level, so the depth is the count of
// objects.
std::string nestedObjects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "{\"a\":";
    }
    text += "1";
    text += std::string(static_cast<std::size_t>(depth), '}');
    return text;
}

TEST(JsonParse, KeepsMemberOrderThroughParseAndStringify) {
    // The names are deliberately out of alphabetical order, so an object that sorted its members
    // would fail. The text has no blanks, which lets the written form be compared with it
    // directly.
    const std::string text = R"({"z":1,"id":"812","a":[3,1,2],"m":{"y":true,"b":null},"descr":"9mm FMJ"})";
    const auto value = parse(text);
    ASSERT_TRUE(value.has_value());
    std::vector<std::string> keys;
    for (const auto& item : value->items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "id", "a", "m", "descr"}));
    EXPECT_EQ(stringify(*value), text);
}

TEST(JsonParse, StringifyIsCompactAndKeepsUnicode) {
    const auto value = parse(" { \"a\" : [ 1 , 2.5 , \"\\u00e9\\u20ac\" ] ,\n \"b\" : { } } ");
    ASSERT_TRUE(value.has_value());
    // The escapes in the input come out as plain UTF-8, two bytes for the first character and
    // three for the second, while blanks inside and around the value disappear.
    EXPECT_EQ(stringify(*value), "{\"a\":[1,2.5,\"\xC3\xA9\xE2\x82\xAC\"],\"b\":{}}");
}

TEST(JsonParse, StringifyReplacesInvalidUtf8InsteadOfThrowing) {
    Value favorite = {{"name", "bad\xFF"
                               "name"},
                      {"url", "https://host/?a=1"}};
    // The single bad byte turns into EF BF BD, the UTF-8 form of the replacement character U+FFFD;
    // the text on both sides of it stays.
    EXPECT_EQ(stringify(favorite), "{\"name\":\"bad\xEF\xBF\xBDname\",\"url\":\"https://host/?a=1\"}");
}

TEST(JsonParse, AMemberNamedTwiceKeepsItsFirstPlaceAndLastValue) {
    const auto value = parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(stringify(*value), R"({"a":3,"b":2})");
}

TEST(JsonParse, AcceptsValidJson) {
    const std::vector<std::string> cases = {
        "[]",
        "[ ]",
        " []\n",
        "{}",
        "null",
        "0",
        "-0",
        "1.5e-7",
        "\"text\"",
        "true",
        "[{\"id\":\"1\",\"price\":\"12.99\",\"grains\":115}]",
        "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"",
        "\"\\ud83d\\ude00\"",
        "\xEF\xBB\xBF[1]", // a byte-order mark before the text
        "[\"[[[[\", \"]]]]\", \"\\\"[[\"]",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_TRUE(parse(text).has_value());
    }
    // The two escapes are halves of a surrogate pair and must join into one four-byte character,
    // not two separate ones.
    EXPECT_EQ(parse("\"\\ud83d\\ude00\"")->get<std::string>(), "\xF0\x9F\x98\x80");
}

TEST(JsonParse, RefusesTextThatIsNotStrictJson) {
    // Much of this is legal in JavaScript source but not in JSON: NaN, single quotes, bare names,
    // comments, trailing commas. The byte cases cover a lone lead byte, an encoded surrogate (ED
    // A0 80), and a bad byte after an otherwise complete value.
    const std::vector<std::string> cases = {
        "",
        "   ",
        "<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>",
        "[1,2,]",
        "{\"a\":1,}",
        "[NaN]",
        "NaN",
        "[Infinity]",
        "{'a':1}",
        "['a']",
        "{a:1}",
        "[1] // comment",
        "/* comment */ [1]",
        "[1] [2]",
        "[1,2",
        "{\"a\" 1}",
        "[01]",
        "[.5]",
        "[+1]",
        "[\"a\nb\"]", // raw line break in a string
        "[\"\xFF\"]", // invalid UTF-8 in a string
        "[\"\xC3\"]",
        "[\"\xED\xA0\x80\"]",
        "[\"\\x41\"]",
        "[1]\xFF",
        "undefined",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_FALSE(parse(text).has_value());
    }
}

TEST(JsonParse, RefusesANulByteAnywhere) {
    using namespace std::string_literals;
    // The s suffix is essential. Built from a plain literal, a std::string would end at the first
    // NUL, and the first case would shrink to the valid text [1].
    const std::vector<std::string> cases = {
        "[1]\0xyz"s,     // text after a NUL is not an end of input
        "[1]\0"s,        // nor is a NUL at the end
        "\0[1]"s,        // nor before the text
        "[1,\0 2]"s,     // nor between values
        "{\"a\":1} \0"s, // nor in trailing blanks
        "[\"a\0b\"]"s,   // a raw NUL in a string is an unescaped control character
        "\xEF\xBB\xBF\0[1]"s,
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_FALSE(parse(text).has_value());
    }
    // An escaped NUL is a character of the string and is written back escaped.
    const auto escaped = parse("[\"a\\u0000b\"]");
    ASSERT_TRUE(escaped.has_value());
    EXPECT_EQ((*escaped)[0].get<std::string>(), "a\0b"s);
    EXPECT_EQ(stringify(*escaped), "[\"a\\u0000b\"]");
}

TEST(JsonParse, MinusZeroIsNegativeZero) {
    for (const std::string text : {"-0", "-0.0", "-0e0", "-0E+2"}) {
        SCOPED_TRACE(text);
        const auto value = parse(text);
        ASSERT_TRUE(value.has_value());
        // An integer cannot hold a negative zero, so even the plain -0 has to become a double.
        ASSERT_TRUE(value->is_number_float());
        EXPECT_EQ(value->get<double>(), 0.0);
        // The sign bit is asked for separately because -0.0 == 0.0 is true and the comparison
        // above cannot tell them apart.
        EXPECT_TRUE(std::signbit(value->get<double>()));
    }
    const auto inside = parse(R"([-0,{"a":-0},0,-1])");
    ASSERT_TRUE(inside.has_value());
    EXPECT_TRUE(std::signbit((*inside)[0].get<double>()));
    EXPECT_TRUE(std::signbit((*inside)[1]["a"].get<double>()));
    // Plain zero and other whole numbers stay exact integers.
    EXPECT_TRUE((*inside)[2].is_number_integer());
    EXPECT_FALSE(std::signbit((*inside)[2].get<double>()));
    EXPECT_EQ((*inside)[3].get<std::int64_t>(), -1);
    // JSON.stringify(-0) is "0".
    EXPECT_EQ(stringify(*inside), R"([0,{"a":0},0,-1])");
}

TEST(JsonParse, ALongListWithMinusZerosParsesInLinearTime) {
    const int count = 200000;
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        text += i == 0 ? "" : ",";
        // Each entry holds a real minus zero and a string that only looks like one, so treating
        // the raw text -0 without regard to quotes would damage descr.
        text += R"({"id":"7","price":-0,"descr":"-0"})";
    }
    text += "]";
    // The clock starts after the text is built, so only parsing is measured.
    const auto started = std::chrono::steady_clock::now();
    const auto value = parse(text);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(value.has_value());
    ASSERT_EQ(value->size(), static_cast<std::size_t>(count));
    EXPECT_TRUE(std::signbit(value->back()["price"].get<double>()));
    EXPECT_EQ(value->back()["descr"], "-0");
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(JsonStringify, WritesNumbersAsJavaScriptDoes) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Value value;
        std::string text;
    };
    // The pairs at 1e-7 and 1e-6, and at 1e20 and 1e21, mark where JavaScript changes between
    // plain digits and an exponent. Other fractions use the shortest digits that read back to the
    // same double, hence 0.30000000000000004. Integers are different: the largest unsigned 64-bit
    // value is written exactly, where a JavaScript number would have rounded it.
    const std::vector<Case> cases = {
        {1.0, "1"},
        {100.0, "100"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e-6, "0.000001"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.0, "0"},
        {-0.0, "0"},
        {nan, "null"},
        {inf, "null"},
        {-inf, "null"},
        {Value(42), "42"},
        {Value(-7), "-7"},
        {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Value::array({1.0, nan, 2.5}), "[1,null,2.5]"},
        {Value::object({{"a", inf}, {"b", 1e-7}}), R"({"a":null,"b":1e-7})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stringify(c.value), c.text);
    }
    // Numbers read from text are written back the same way.
    const auto read = parse("[1.0,1e-07,1E21,2.50,-0.0,115,12345678901234567890]");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(stringify(*read), "[1,1e-7,1e+21,2.5,0,115,12345678901234567890]");
}

TEST(JsonStringify, EscapesStringsAsJavaScriptDoes) {
    const Value text = "q\"b\\s/\b\f\n\r\t\x01\x1F\x7F\xC3\xA9\xE2\x80\xA8";
    EXPECT_EQ(stringify(text), "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7F\xC3\xA9\xE2\x80\xA8\"");
    // Member names go through the same escaping as string values.
    Value keyed = Value::object({{"a\nb", "\xFF"}});
    EXPECT_EQ(stringify(keyed), "{\"a\\nb\":\"\xEF\xBF\xBD\"}");
}

TEST(JsonStringify, UndefinedIsLeftOutOfObjectsAndNullInArrays) {
    // A discarded value takes the part of JavaScript's undefined here.
    const Value discarded(Value::value_t::discarded);
    EXPECT_EQ(stringify(Value::array({1, discarded, 3})), "[1,null,3]");
    // Leaving out the first and the last member must not leave a stray comma behind.
    EXPECT_EQ(stringify(Value::object({{"a", discarded}, {"b", 2}, {"c", discarded}})), R"({"b":2})");
    EXPECT_EQ(stringify(Value::object({{"a", discarded}})), "{}");
}

TEST(JsonStringify, DeepValuesAreWrittenWithoutRecursion) {
    // A value built in code is not bound by the parse depth limit.
    const int depth = 200000;
    // The start value is already one level, so the loop wraps it depth - 1 times. Each level is
    // moved into the next; copying would repeat the whole nest at each step.
    Value value = Value::array();
    for (int i = 1; i < depth; ++i) {
        Value outer = Value::array();
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    EXPECT_EQ(stringify(value), nestedArrays(depth));
}

TEST(JsonParse, NestingLimit) {
    // Arrays and objects count towards the same limit of 256: one array around 255 objects passes,
    // around 256 it fails.
    EXPECT_TRUE(parse(nestedArrays(256)).has_value());
    EXPECT_FALSE(parse(nestedArrays(257)).has_value());
    EXPECT_TRUE(parse(nestedObjects(256)).has_value());
    EXPECT_FALSE(parse(nestedObjects(257)).has_value());
    EXPECT_TRUE(parse("[" + nestedObjects(255) + "]").has_value());
    EXPECT_FALSE(parse("[" + nestedObjects(256) + "]").has_value());

    Limits shallow;
    // Depth is measured along one path, so three siblings on level 2 pass. An empty array on level
    // 3 is already too deep.
    shallow.maxDepth = 2;
    EXPECT_TRUE(parse("[[1],{\"a\":2},[]]", shallow).has_value());
    EXPECT_FALSE(parse("[{\"a\":[]}]", shallow).has_value());
    EXPECT_FALSE(parse("[[[1]]]", shallow).has_value());
    // Brackets inside strings do not nest.
    EXPECT_TRUE(parse("[\"[[[[{{{{\"]", shallow).has_value());
    // The escaped quote does not end the string, so the brackets after it are still text.
    EXPECT_TRUE(parse("[\"\\\"[[[[\"]", shallow).has_value());
}

TEST(JsonParse, HostileNestingFailsFastWithoutRecursion) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(parse(nestedArrays(100000)).has_value());
    // Unclosed brackets would be refused in any case; what matters is that the refusal comes
    // quickly and without using up the stack.
    EXPECT_FALSE(parse(std::string(10 * 1024 * 1024, '[')).has_value());
    EXPECT_FALSE(parse(std::string(5 * 1024 * 1024, '{')).has_value());
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(JsonParse, SizeLimit) {
    Limits small;
    small.maxBytes = 10;
    EXPECT_TRUE(parse("[1,2,3,45]", small).has_value()); // 10 bytes
    EXPECT_FALSE(parse("[1,2,3,4,5]", small).has_value());

    const Limits defaults;
    // The two brackets plus maxBytes - 2 blanks make a valid text of exactly the largest size. One
    // more blank then exceeds the limit, with nothing else changed.
    std::string atLimit = "[" + std::string(defaults.maxBytes - 2, ' ') + "]";
    EXPECT_TRUE(parse(atLimit).has_value());
    atLimit.insert(1, " ");
    EXPECT_FALSE(parse(atLimit).has_value());
}

TEST(JsonEmptyReply, OnlyExactlyTwoBracketsMeanNothingFound) {
    struct Case {
        std::string raw;
        bool empty;
    };
    // The check looks at the raw bytes, not at the parsed value, so a blank, a line feed or a
    // byte-order mark is enough to make the answer false.
    const std::vector<Case> cases = {
        {"[]", true}, {"[ ]", false}, {"[]\n", false}, {" []", false}, {"\xEF\xBB\xBF[]", false},
        {"", false},  {"{}", false},  {"[[]]", false}, {"[0]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.raw));
        EXPECT_EQ(pv::json::isEmptyReply(c.raw), c.empty);
    }
    // The others are still empty lists.
    for (const std::string raw : {"[ ]", "[]\n", " []"}) {
        const auto value = parse(raw);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(value->is_array());
        EXPECT_TRUE(value->empty());
    }
}

} // namespace
