/*
 * Checks how a raw query string is split into decoded key and value pairs, how those pairs are
 * looked up, and how a query is masked for logging. Parsing and masking run from tables of cases,
 * each named so that gtest can show it, while the lookup rules have plain tests. Lookup works on
 * decoded pairs, but masking must give back the raw text with only the secret value changed.
 */
#include "service/Query.h"

#include <gtest/gtest.h>

namespace pv::service {
namespace {

struct ParseCase {
    const char* name;
    const char* raw;
    std::vector<Query::Pair> pairs;
};
// gtest finds this by argument type, so it has to stay in the same namespace as ParseCase.
void PrintTo(const ParseCase& c, std::ostream* os) {
    // Written out by hand: the library's printer breaks the line after text that is not ASCII.
    *os << c.name << ": \"" << c.raw << "\" gives {";
    for (const auto& [key, value] : c.pairs)
        *os << " " << key << ": \"" << value << "\"";
    *os << " }";
}

class ServiceQueryParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ServiceQueryParse, KeepsOrderAndDecodes) {
    const auto& c = GetParam();
    EXPECT_EQ(Query::parse(c.raw).pairs(), c.pairs) << c.raw;
}

// Case names become part of the test names, so they must be unique and hold only letters, digits
// or underscores. A percent sign without two hex digits after it stays as text: %zz%4 comes out
// unchanged. Only the first equals sign splits a pair, so v=a=b gives the value a=b, and a key
// without one gets an empty value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceQueryParse,
    ::testing::Values(
        ParseCase{"Empty", "", {}},
        ParseCase{"TwoPairs", "list_calibers=1&gun=handgun", {{"list_calibers", "1"}, {"gun", "handgun"}}},
        // The order is the order sent, not sorted.
        ParseCase{
            "OrderAsSent",
            "find_ammo=1&gun=rifle&grains=0&caliber_id=0&mfg_id=0",
            {{"find_ammo", "1"}, {"gun", "rifle"}, {"grains", "0"}, {"caliber_id", "0"}, {"mfg_id", "0"}}},
        ParseCase{"EmptyValues", "type=&include_kw=&x", {{"type", ""}, {"include_kw", ""}, {"x", ""}}},
        ParseCase{"EmptyPairsSkipped", "a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
        ParseCase{"EscapedSpaceAndAmpersand",
                  "include_kw=hollow%20point%26more",
                  {{"include_kw", "hollow point&more"}}},
        ParseCase{"EscapedPlusSlashAndQuote",
                  "rounds=1000%2B&shell_length=2-3%2F4%22",
                  {{"rounds", "1000+"}, {"shell_length", "2-3/4\""}}},
        ParseCase{"PlusIsASpace", "kw=a+b", {{"kw", "a b"}}},
        ParseCase{"EscapedUtf8", "kw=caf%C3%A9", {{"kw", "caf\xC3\xA9"}}},
        ParseCase{"BrokenEscapesKept", "kw=100%&k2=%zz%4", {{"kw", "100%"}, {"k2", "%zz%4"}}},
        ParseCase{"EqualsInTheValue", "v=a=b", {{"v", "a=b"}}},
        ParseCase{"EscapedKey", "%6Bey=1", {{"key", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceQuery, FamilyIsTheFirstKeyWhateverItsValue) {
    EXPECT_EQ(Query::parse("list_popular_calibers=15").family(), "list_popular_calibers");
    // Only position counts: list_grains looks more like a command, but gun was sent first.
    EXPECT_EQ(Query::parse("gun=rifle&list_grains=1").family(), "gun");
    EXPECT_EQ(Query::parse("").family(), "");
}

TEST(ServiceQuery, GetTakesTheFirstOfRepeatedKeys) {
    // A key sent with an empty value is present and gives an empty string, while a key not sent
    // gives no value at all; only the latter makes valueOr use its fallback here.
    const Query q = Query::parse("a=1&b=&a=2");
    EXPECT_EQ(q.get("a"), "1");
    EXPECT_EQ(q.get("b"), "");
    EXPECT_FALSE(q.get("c").has_value());
    EXPECT_TRUE(q.has("b"));
    EXPECT_EQ(q.valueOr("c", "x"), "x");
}

struct RedactCase {
    const char* name;
    const char* raw;
    const char* logged;
};
void PrintTo(const RedactCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.raw << "\" is logged as \"" << c.logged << "\"";
}

class ServiceQueryRedact : public ::testing::TestWithParam<RedactCase> {};

// The key is compared whole and after decoding: %70w is pw, so its value is hidden, while pwd and
// xpw are left alone. The key keeps the spelling it was sent with.
TEST_P(ServiceQueryRedact, HidesThePassValue) {
    EXPECT_EQ(redactQuery(GetParam().raw), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceQueryRedact,
    ::testing::Values(RedactCase{"PassLast", "find_ammo=1&gun=rifle&caliber_id=45&pw=Ab3dE6gH9jK",
                                 "find_ammo=1&gun=rifle&caliber_id=45&pw=***"},
                      RedactCase{"PassFirst", "pw=secret&a=1", "pw=***&a=1"},
                      RedactCase{"EscapedPassKey", "%70w=secret", "%70w=***"},
                      RedactCase{"LookalikeKeysKept", "pwd=kept&xpw=kept", "pwd=kept&xpw=kept"},
                      RedactCase{"NoPass", "a=1&b=", "a=1&b="}, RedactCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pv::service
