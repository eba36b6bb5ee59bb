#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using pv::json::Limits;
using pv::json::parse;
using pv::json::stringify;
using pv::json::Value;

std::string nestedArrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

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
    EXPECT_EQ(stringify(*value), "{\"a\":[1,2.5,\"\xC3\xA9\xE2\x82\xAC\"],\"b\":{}}");
}

TEST(JsonParse, StringifyReplacesInvalidUtf8InsteadOfThrowing) {
    Value favorite = {{"name", "bad\xFF"
                               "name"},
                      {"url", "https://host/?a=1"}};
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
    EXPECT_EQ(parse("\"\\ud83d\\ude00\"")->get<std::string>(), "\xF0\x9F\x98\x80");
}

TEST(JsonParse, RefusesTextThatIsNotStrictJson) {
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

TEST(JsonParse, NestingLimit) {
    EXPECT_TRUE(parse(nestedArrays(256)).has_value());
    EXPECT_FALSE(parse(nestedArrays(257)).has_value());
    EXPECT_TRUE(parse(nestedObjects(256)).has_value());
    EXPECT_FALSE(parse(nestedObjects(257)).has_value());
    EXPECT_TRUE(parse("[" + nestedObjects(255) + "]").has_value());
    EXPECT_FALSE(parse("[" + nestedObjects(256) + "]").has_value());

    Limits shallow;
    shallow.maxDepth = 2;
    EXPECT_TRUE(parse("[[1],{\"a\":2},[]]", shallow).has_value());
    EXPECT_FALSE(parse("[{\"a\":[]}]", shallow).has_value());
    EXPECT_FALSE(parse("[[[1]]]", shallow).has_value());
    // Brackets inside strings do not nest.
    EXPECT_TRUE(parse("[\"[[[[{{{{\"]", shallow).has_value());
    EXPECT_TRUE(parse("[\"\\\"[[[[\"]", shallow).has_value());
}

TEST(JsonParse, HostileNestingFailsFastWithoutRecursion) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(parse(nestedArrays(100000)).has_value());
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
