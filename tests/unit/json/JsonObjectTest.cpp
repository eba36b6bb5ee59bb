/*
 * Checks that a JSON object keeps its members in the order they were added while still finding
 * them by name, at sizes on both sides of the point where an index comes in. Most texts are built
 * from lists of numbers, where member m5 holds 5, so a wrong lookup shows up as a wrong value.
 * Parsed and hand-built objects are read back through iteration, lookup and stringify, which must
 * agree. The last test guards the parsing of a very large object.
 */
#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using pv::json::member;
using pv::json::parse;
using pv::json::stringify;
using pv::json::Value;

// {"m0":0,"m1":1,...} with its members in the order given.
std::string objectText(const std::vector<int>& order) {
    std::string text = "{";
    for (int i : order) {
        // The opening brace alone has size 1, so a comma is written only from the second member
        // on.
        text += text.size() > 1 ? "," : "";
        text += "\"m" + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}";
}

std::vector<std::string> keysOf(const Value& obj) {
    std::vector<std::string> keys;
    for (const auto& item : obj.items())
        keys.push_back(item.key());
    return keys;
}

// Below, at and above the size where an object starts to carry an index.
const std::vector<int> kSizes = {0, 1, 7, 8, 9, 10, 100, 3000};

// Members in a scrambled but known order: 0, 7, 14, ... modulo a size that 7 does not divide.
std::vector<int> scrambled(int n) {
    std::vector<int> order;
    // A step of 7 reaches each number once only when 7 does not divide the size. For n = 7 the
    // walk runs modulo 8 as 0, 7, 6, 5, 4, 3, 2, 1 and drops the 7, which is not below n. For n =
    // 0 the size is 1 and the single 0 is dropped, which leaves an empty list.
    int size = n % 7 == 0 ? n + 1 : n;
    for (int i = 0, at = 0; i < size; ++i, at = (at + 7) % size)
        if (at < n)
            order.push_back(at);
    return order;
}

TEST(JsonObject, KeepsTheOrderOfTheTextAtEverySize) {
    for (int n : kSizes) {
        const std::vector<int> order = scrambled(n);
        ASSERT_EQ(order.size(), static_cast<std::size_t>(n));
        const std::string text = objectText(order);
        const auto value = parse(text);
        ASSERT_TRUE(value && value->is_object()) << n;
        std::vector<std::string> expected;
        for (int i : order)
            expected.push_back("m" + std::to_string(i));
        EXPECT_EQ(keysOf(*value), expected) << n;
        // The text can come back byte for byte because objectText writes no blanks.
        EXPECT_EQ(stringify(*value), text) << n;
    }
}

TEST(JsonObject, FindsEveryMemberAndNoOther) {
    for (int n : kSizes) {
        const auto value = parse(objectText(scrambled(n)));
        ASSERT_TRUE(value) << n;
        EXPECT_EQ(value->size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const std::string key = "m" + std::to_string(i);
            const Value* found = member(*value, key);
            ASSERT_NE(found, nullptr) << n << " " << key;
            EXPECT_EQ(*found, i);
            EXPECT_TRUE(value->contains(std::string_view(key)));
            EXPECT_EQ(value->count(key), 1u);
            EXPECT_EQ(value->at(key), i);
        }
        // Near misses of m0, such as a prefix, another case and a trailing blank; the empty object
        // has to refuse them too.
        for (std::string_view absent : {"m", "m-1", "M0", "m0 ", "", "x"}) {
            EXPECT_EQ(member(*value, absent), nullptr) << n << " " << absent;
            EXPECT_FALSE(value->contains(absent));
        }
        EXPECT_EQ(member(*value, "m" + std::to_string(n)), nullptr) << n;
    }
}

TEST(JsonObject, AMemberNamedTwiceKeepsItsFirstPlaceAndLastValueAtEverySize) {
    for (int n : {3, 9, 100, 3000}) {
        std::vector<int> order;
        for (int i = 0; i < n; ++i)
            order.push_back(i);
        std::string text = objectText(order);
        // Drops the closing brace so that three repeated members can follow; the raw string closes
        // the object again. The text then lists n + 3 members, but the object must hold n.
        text.pop_back();
        text += R"(,"m1":"again","m0":[true],"m1":"last"})";
        const auto value = parse(text);
        ASSERT_TRUE(value) << n;
        ASSERT_EQ(value->size(), static_cast<std::size_t>(n)) << n;
        const std::vector<std::string> keys = keysOf(*value);
        EXPECT_EQ(keys[0], "m0");
        EXPECT_EQ(keys[1], "m1");
        EXPECT_EQ(keys.back(), "m" + std::to_string(n - 1));
        EXPECT_EQ(stringify((*value)["m0"]), "[true]");
        EXPECT_EQ((*value)["m1"], "last");
        EXPECT_EQ((*value)["m" + std::to_string(n - 1)], n - 1);
    }
}

TEST(JsonObject, BuildingEraseAndCopyKeepOrderAndLookup) {
    for (int n : {5, 9, 100, 3000}) {
        Value obj = Value::object();
        // Added from high to low, so the order of insertion differs from the numeric one and k0
        // comes last.
        for (int i = n - 1; i >= 0; --i)
            obj["k" + std::to_string(i)] = i;
        obj["k0"] = "first"; // already there: keeps its place
        ASSERT_EQ(obj.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(keysOf(obj).back(), "k0");

        EXPECT_EQ(obj.erase("k1"), 1u);
        EXPECT_EQ(obj.erase("k1"), 0u);
        obj["k1"] = "again"; // erased, so it comes back at the end
        // The source is overwritten after the copy, so a copy that still leaned on the source's
        // members or index would fail below.
        const Value copy = obj;
        obj = Value();
        ASSERT_EQ(copy.size(), static_cast<std::size_t>(n));
        const std::vector<std::string> keys = keysOf(copy);
        EXPECT_EQ(keys.front(), "k" + std::to_string(n - 1));
        // For n = 5 the names now run k4, k3, k2, k0, k1.
        EXPECT_EQ(keys[keys.size() - 2], "k0");
        EXPECT_EQ(keys.back(), "k1");
        for (int i = 2; i < n; ++i)
            EXPECT_EQ(copy.at("k" + std::to_string(i)), i) << n;
        EXPECT_EQ(copy.at("k0"), "first");
        EXPECT_EQ(copy.at("k1"), "again");
    }
}

TEST(JsonObject, EqualityFollowsTheOrderOfMembers) {
    EXPECT_EQ(*parse(R"({"a":1,"b":2})"), *parse(R"({"a":1,"b":2})"));
    EXPECT_NE(*parse(R"({"a":1,"b":2})"), *parse(R"({"b":2,"a":1})"));
    EXPECT_NE(*parse(R"({"a":1,"b":2})"), *parse(R"({"a":1,"b":3})"));
}

// Searching members one by one makes this take minutes; it must simply parse.
TEST(JsonObject, AReplyOf320000ObjectMembersParses) {
    const int count = 320000;
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        text += i == 0 ? "" : ",";
        text += "\"o" + std::to_string(count - i) + R"(":{"p":")" + std::to_string(i % 500) + R"(.99","n":)" +
                std::to_string(i % 13) + "}";
    }
    text += "}";
    const auto value = parse(text);
    ASSERT_TRUE(value && value->is_object());
    ASSERT_EQ(value->size(), static_cast<std::size_t>(count));
    EXPECT_EQ(value->begin().key(), "o320000");
    EXPECT_EQ((--value->end()).key(), "o1");
    // This member is written at i = 160000, where i % 500 is 0 and i % 13 is 9. Its n is a number
    // in the text and is read back as the text 9.
    const Value* middle = member(*value, "o160000");
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(pv::json::memberText(*middle, "p"), "0.99");
    EXPECT_EQ(pv::json::memberText(*middle, "n"), "9");
    EXPECT_EQ(member(*value, "o0"), nullptr);
    EXPECT_EQ(stringify(*value), text);
}

} // namespace
