#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using pv::json::parse;
using pv::json::Value;

Value parsed(const std::string& text) {
    auto value = parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Value());
}

TEST(JsonToText, WritesValuesAsStringDoes) {
    struct Case {
        std::string json, text;
    };
    const std::vector<Case> cases = {
        {"null", "null"},
        {"true", "true"},
        {"false", "false"},
        {"115", "115"},
        {"115.0", "115"},
        {"7.50", "7.5"},
        {"0.1", "0.1"},
        {"-0", "0"},
        {"-0.0", "0"},
        {"1e2", "100"},
        {"1e21", "1e+21"},
        {"1.5e-7", "1.5e-7"},
        {"-42", "-42"},
        {"12345678901234567890", "12345678901234567890"},
        {"\"abc\"", "abc"},
        {"\"\"", ""},
        {"\"12.99\"", "12.99"},
        {"[]", ""},
        {"[1,2]", "1,2"},
        {"[\"a\",true,2.50]", "a,true,2.5"},
        {"[null,1,null]", ",1,"},
        {"[null]", ""},
        {"[[1,2],[3,[4]]]", "1,2,3,4"},
        {"[[],[]]", ","},
        {"[{}]", "[object Object]"},
        {"{}", "[object Object]"},
        {"{\"a\":1}", "[object Object]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(pv::json::toText(parsed(c.json)), c.text);
    }
}

TEST(JsonToText, MissingAndDiscardedValuesAreUndefined) {
    EXPECT_EQ(pv::json::toText(nullptr), "undefined");
    EXPECT_EQ(pv::json::toText(Value(Value::value_t::discarded)), "undefined");
    Value list = Value::array({1, Value(Value::value_t::discarded), 3});
    EXPECT_EQ(pv::json::toText(list), "1,,3");
    EXPECT_EQ(pv::json::toText(Value(std::numeric_limits<double>::quiet_NaN())), "NaN");
}

TEST(JsonToNumber, ReadsValuesAsNumberDoes) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string json;
        double number;
    };
    const std::vector<Case> cases = {
        {"null", 0},    {"true", 1},      {"false", 0},
        {"115", 115},   {"-2.5", -2.5},   {"12345678901234567890", 12345678901234567890.0},
        {"\"12\"", 12}, {"\" 12 \"", 12}, {"\"12px\"", nan},
        {"\"\"", 0},    {"\"0x1A\"", 26}, {"\"0.0\"", 0},
        {"[]", 0},      {"[7]", 7},       {"[\"7\"]", 7},
        {"[[7]]", 7},   {"[null]", 0},    {"[true]", nan},
        {"[1,2]", nan}, {"{}", nan},      {"{\"a\":1}", nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const double got = pv::json::toNumber(parsed(c.json));
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_EQ(got, c.number);
        }
    }
    EXPECT_TRUE(std::isnan(pv::json::toNumber(nullptr)));
    EXPECT_TRUE(std::isnan(pv::json::toNumber(Value(Value::value_t::discarded))));
}

TEST(JsonToBoolean, TestsTruthAsJavaScriptDoes) {
    struct Case {
        std::string json;
        bool truth;
    };
    const std::vector<Case> cases = {
        {"null", false},     {"false", false}, {"true", true},
        {"0", false},        {"0.0", false},   {"-0", false},
        {"-0.0", false},     {"1", true},      {"-1", true},
        {"0.5", true},       {"\"\"", false},  {"\"0\"", true},
        {"\"false\"", true}, {"\" \"", true},  {"[]", true},
        {"[0]", true},       {"{}", true},     {"18446744073709551615", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(pv::json::toBoolean(parsed(c.json)), c.truth);
    }
    EXPECT_FALSE(pv::json::toBoolean(nullptr));
    EXPECT_FALSE(pv::json::toBoolean(Value(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_FALSE(pv::json::toBoolean(Value(Value::value_t::discarded)));
}

TEST(JsonMember, FindsMembersOfObjectsOnly) {
    const Value offer = parsed(R"({"id":"812","grains":0,"purchaselimit":null,"":"blank key"})");
    ASSERT_NE(pv::json::member(offer, "id"), nullptr);
    EXPECT_EQ(*pv::json::member(offer, "id"), "812");
    ASSERT_NE(pv::json::member(offer, "purchaselimit"), nullptr);
    EXPECT_TRUE(pv::json::member(offer, "purchaselimit")->is_null());
    EXPECT_EQ(pv::json::member(offer, "ID"), nullptr);
    EXPECT_EQ(pv::json::member(offer, "missing"), nullptr);
    ASSERT_NE(pv::json::member(offer, ""), nullptr);
    EXPECT_EQ(*pv::json::member(offer, ""), "blank key");

    for (const std::string other : {"[{\"id\":1}]", "\"id\"", "null", "3"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(pv::json::member(parsed(other), "id"), nullptr);
        EXPECT_EQ(pv::json::member(parsed(other), "0"), nullptr);
    }

    EXPECT_EQ(pv::json::memberText(offer, "grains"), "0");
    EXPECT_EQ(pv::json::memberText(offer, "purchaselimit"), "null");
    EXPECT_EQ(pv::json::memberText(offer, "missing"), "undefined");
    EXPECT_FALSE(pv::json::toBoolean(pv::json::member(offer, "missing")));
    EXPECT_EQ(pv::json::toNumber(pv::json::member(offer, "grains")), 0);
}

TEST(JsonElement, FindsElementsOfArraysOnly) {
    const Value list = parsed(R"(["a",{"b":1}])");
    ASSERT_NE(pv::json::element(list, 0), nullptr);
    EXPECT_EQ(*pv::json::element(list, 0), "a");
    ASSERT_NE(pv::json::element(list, 1), nullptr);
    EXPECT_TRUE(pv::json::element(list, 1)->is_object());
    EXPECT_EQ(pv::json::element(list, 2), nullptr);
    EXPECT_EQ(pv::json::element(parsed(R"({"0":"a"})"), 0), nullptr);
    EXPECT_EQ(pv::json::element(parsed("\"abc\""), 0), nullptr);
}

} // namespace
