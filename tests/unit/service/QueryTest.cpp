#include "service/Query.h"

#include <gtest/gtest.h>

namespace pv::service {
namespace {

struct ParseCase {
    const char* raw;
    std::vector<Query::Pair> pairs;
};

class ServiceQueryParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ServiceQueryParse, KeepsOrderAndDecodes) {
    const auto& c = GetParam();
    EXPECT_EQ(Query::parse(c.raw).pairs(), c.pairs) << c.raw;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceQueryParse,
    ::testing::Values(
        ParseCase{"", {}},
        ParseCase{"list_calibers=1&gun=handgun", {{"list_calibers", "1"}, {"gun", "handgun"}}},
        // The order is the order sent, not sorted.
        ParseCase{
            "find_ammo=1&gun=rifle&grains=0&caliber_id=0&mfg_id=0",
            {{"find_ammo", "1"}, {"gun", "rifle"}, {"grains", "0"}, {"caliber_id", "0"}, {"mfg_id", "0"}}},
        ParseCase{"type=&include_kw=&x", {{"type", ""}, {"include_kw", ""}, {"x", ""}}},
        ParseCase{"a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
        ParseCase{"include_kw=hollow%20point%26more", {{"include_kw", "hollow point&more"}}},
        ParseCase{"rounds=1000%2B&shell_length=2-3%2F4%22",
                  {{"rounds", "1000+"}, {"shell_length", "2-3/4\""}}},
        ParseCase{"kw=a+b", {{"kw", "a b"}}}, ParseCase{"kw=caf%C3%A9", {{"kw", "caf\xC3\xA9"}}},
        ParseCase{"kw=100%&k2=%zz%4", {{"kw", "100%"}, {"k2", "%zz%4"}}}, ParseCase{"v=a=b", {{"v", "a=b"}}},
        ParseCase{"%6Bey=1", {{"key", "1"}}}));

TEST(ServiceQuery, FamilyIsTheFirstKeyWhateverItsValue) {
    EXPECT_EQ(Query::parse("list_popular_calibers=15").family(), "list_popular_calibers");
    EXPECT_EQ(Query::parse("gun=rifle&list_grains=1").family(), "gun");
    EXPECT_EQ(Query::parse("").family(), "");
}

TEST(ServiceQuery, GetTakesTheFirstOfRepeatedKeys) {
    const Query q = Query::parse("a=1&b=&a=2");
    EXPECT_EQ(q.get("a"), "1");
    EXPECT_EQ(q.get("b"), "");
    EXPECT_FALSE(q.get("c").has_value());
    EXPECT_TRUE(q.has("b"));
    EXPECT_EQ(q.valueOr("c", "x"), "x");
}

struct RedactCase {
    const char* raw;
    const char* logged;
};

class ServiceQueryRedact : public ::testing::TestWithParam<RedactCase> {};

TEST_P(ServiceQueryRedact, HidesThePassValue) {
    EXPECT_EQ(redactQuery(GetParam().raw), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceQueryRedact,
                         ::testing::Values(RedactCase{"find_ammo=1&gun=rifle&caliber_id=45&pw=Ab3dE6gH9jK",
                                                      "find_ammo=1&gun=rifle&caliber_id=45&pw=***"},
                                           RedactCase{"pw=secret&a=1", "pw=***&a=1"},
                                           RedactCase{"%70w=secret", "%70w=***"},
                                           RedactCase{"pwd=kept&xpw=kept", "pwd=kept&xpw=kept"},
                                           RedactCase{"a=1&b=", "a=1&b="}, RedactCase{"", ""}));

} // namespace
} // namespace pv::service
