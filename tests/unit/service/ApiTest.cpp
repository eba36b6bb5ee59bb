/*
 * Checks the JSON that answerQuery gives for raw query strings against one generated fixture. A
 * table of queries runs through ReplyShape, which flattens each reply to its records and compares
 * their keys in order. The plain tests after it go through ask, which expects status 200 and
 * parses the body, and look at values, counts and links. Error replies bypass ask, since they
 * carry status 400. The shared fixture is const, so the tests can run in any order.
 */
#include "service/Api.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace pv::service {
namespace {

// Built on the first call and then shared, so the data is generated once for all cases here. The
// literal counts and ids in the tests below belong to this seeded data.
const Fixture& fixture() {
    static const Fixture f = Fixture::generate(kDefaultSeed);
    return f;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A body that is not
// JSON makes parse throw, which gtest reports as a failure of the calling test. The plain json
// type sorts object keys, so key order cannot be checked on the result.
nlohmann::json ask(const std::string& raw) {
    const ApiReply reply = answerQuery(fixture(), Query::parse(raw), {"http://127.0.0.1:8123/"});
    EXPECT_EQ(reply.status, 200) << raw << ": " << reply.body;
    EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
    return nlohmann::json::parse(reply.body);
}

// Takes the text rather than a parsed value, since a value already held as plain json would have
// lost the order of its keys.
std::vector<std::string> keysOf(const std::string& objectText) {
    std::vector<std::string> keys;
    const auto object = nlohmann::ordered_json::parse(objectText);
    for (auto& [k, v] : object.items()) {
        keys.push_back(k);
    }
    return keys;
}

struct ShapeCase {
    const char* query;
    // The order must match the shapes array in PrintTo, which is indexed by this value.
    enum { Values, Records, Groups, GroupObject } shape;
    // Left empty for Values, whose elements are bare numbers or strings without keys.
    std::vector<std::string> recordKeys;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ShapeCase.
// The brand list prints as "list_mfg_ids=1 gives records of name, id".
void PrintTo(const ShapeCase& c, std::ostream* os) {
    static const char* const shapes[] = {"values", "records", "groups", "group object"};
    *os << c.query << " gives " << shapes[c.shape];
    for (std::size_t i = 0; i < c.recordKeys.size(); ++i)
        *os << (i == 0 ? " of " : ", ") << c.recordKeys[i];
}

// The leading :: is needed: CaseName.h declares pv::service::testing, which an unqualified testing
// would find first.
class ServiceApiShape : public ::testing::TestWithParam<ShapeCase> {};

// Each family's reply has the shape the catalogue chain reads, with the record keys in order.
TEST_P(ServiceApiShape, ReplyShape) {
    const auto& c = GetParam();
    const std::string body = answerQuery(fixture(), Query::parse(c.query), {"http://127.0.0.1:8123/"}).body;
    const auto reply = nlohmann::ordered_json::parse(body);
    std::vector<nlohmann::ordered_json> records;
    switch (c.shape) {
    case ShapeCase::Values:
        ASSERT_TRUE(reply.is_array()) << c.query;
        // An empty array would let the loop below pass without checking anything.
        ASSERT_FALSE(reply.empty()) << c.query;
        for (const auto& v : reply) {
            EXPECT_TRUE(v.is_number() || v.is_string()) << c.query;
        }
        // Values have no record keys, so the common check after the switch is skipped.
        return;
    case ShapeCase::Records:
        ASSERT_TRUE(reply.is_array()) << c.query;
        for (const auto& r : reply) {
            records.push_back(r);
        }
        break;
    case ShapeCase::Groups:
    case ShapeCase::GroupObject:
        // A list of groups and an object of groups differ just in the outer container; from here
        // on both are treated alike.
        ASSERT_TRUE(c.shape == ShapeCase::Groups ? reply.is_array() : reply.is_object()) << c.query;
        ASSERT_GE(reply.size(), 2u) << c.query;
        // For an array, items() yields the index as key, so one loop serves both shapes.
        for (const auto& [key, group] : reply.items()) {
            ASSERT_TRUE(group.is_array()) << c.query << " " << key;
            for (const auto& r : group) {
                records.push_back(r);
            }
        }
        break;
    }
    ASSERT_FALSE(records.empty()) << c.query;
    for (const auto& r : records) {
        std::vector<std::string> keys;
        for (auto& [k, v] : r.items()) {
            keys.push_back(k);
        }
        // Comparing whole vectors catches a missing, an extra and a misplaced key alike.
        EXPECT_EQ(keys, c.recordKeys) << c.query << ": " << r.dump();
    }
}

const std::vector<std::string> kCaliberKeys = {"label", "popular", "caliber_id"};
const std::vector<std::string> kBrandKeys = {"name", "id"};

// Each query also becomes the test's name through caseName, so "list_ads=1" runs as list_ads_1.
// Two queries that differ merely in punctuation would collide, and gtest demands unique names.
INSTANTIATE_TEST_SUITE_P(
    Families, ServiceApiShape,
    ::testing::Values(
        ShapeCase{"list_bullet_calibers=1", ShapeCase::GroupObject, {"caliber_id", "label", "aliases"}},
        ShapeCase{"list_bullet_grains=1", ShapeCase::Values, {}},
        ShapeCase{"list_mfg_ids=1", ShapeCase::Records, kBrandKeys},
        ShapeCase{"list_calibers=1&gun=handgun", ShapeCase::Groups, kCaliberKeys},
        ShapeCase{"list_calibers=1&gun=rifle", ShapeCase::Groups, kCaliberKeys},
        ShapeCase{"list_calibers=1", ShapeCase::Groups, kCaliberKeys},
        ShapeCase{"list_calibers=1&gun=rimfire", ShapeCase::Groups, kCaliberKeys},
        ShapeCase{"list_calibers=1&gun=shotgun", ShapeCase::Groups, kCaliberKeys},
        ShapeCase{"list_gun_mfg_ids=1", ShapeCase::Records, kBrandKeys},
        ShapeCase{"list_shot_sizes=1", ShapeCase::Values, {}},
        ShapeCase{"list_shell_lengths=1", ShapeCase::Values, {}},
        ShapeCase{"list_grains=1&gun=rifle", ShapeCase::Values, {}},
        ShapeCase{"list_grains=1&gun=handgun", ShapeCase::Values, {}},
        ShapeCase{"list_grains=1&gun=rimfire", ShapeCase::Values, {}},
        ShapeCase{"list_grains=1&gun=handgun&caliber_id=101", ShapeCase::Values, {}},
        ShapeCase{"list_bullet_grains=1&bullet_caliber_id=507", ShapeCase::Values, {}},
        ShapeCase{"list_ads=1", ShapeCase::Records, {"link_url", "image_url"}},
        ShapeCase{
            "list_popular_calibers=15", ShapeCase::Records, {"caliber_id", "caliber_name", "gun", "cpr"}},
        ShapeCase{"find_ammo=1&gun=rimfire&grains=0&caliber_id=0&mfg_id=0",
                  ShapeCase::Records,
                  {"id", "descr", "mfg_name", "retailer_name", "price", "cpr", "cp", "num_rounds", "count",
                   "grains", "shot_size", "shipping", "casing", "ammo_condition", "purchaselimit", "url",
                   "date"}}),
    [](const auto& info) { return testing::caseName(info.param.query); });

TEST(ServiceApi, CaliberGroupsCoverOneGunAndFlagPopular) {
    const auto handgun = ask("list_calibers=1&gun=handgun");
    int popular = 0;
    int total = 0;
    for (const auto& group : handgun) {
        for (const auto& r : group) {
            // Looking the id up in the fixture ties each record to its caliber; the ASSERT comes
            // before the pointer is used.
            const Caliber* c = fixture().findCaliber(r["caliber_id"].get<std::string>());
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->gun, Gun::Handgun);
            EXPECT_EQ(r["label"], c->label);
            // This list flags with the string "1", not a number; the comparison adds 0 or 1.
            popular += r["popular"] == "1";
            ++total;
        }
    }
    EXPECT_EQ(popular, 5);
    // Some handgun calibers must be unflagged, or the flag would tell nothing.
    EXPECT_GT(total, popular);
    // The rimfire list flags with numbers.
    bool numeric = false;
    for (const auto& group : ask("list_calibers=1&gun=rimfire")) {
        for (const auto& r : group) {
            numeric |= r["popular"].is_number() && r["popular"] == 1;
        }
    }
    EXPECT_TRUE(numeric);
    // All guns together: four groups, one per gun.
    EXPECT_EQ(ask("list_calibers=1").size(), 4u);
}

TEST(ServiceApi, GrainsOfOneCaliberAreAmongItsGunsGrains) {
    const auto all = ask("list_grains=1&gun=handgun");
    const auto one = ask("list_grains=1&gun=handgun&caliber_id=101");
    ASSERT_FALSE(one.empty());
    // Together with the membership check below, this shows that the caliber narrows the list.
    EXPECT_LT(one.size(), all.size());
    for (const auto& g : one) {
        EXPECT_NE(std::find(all.begin(), all.end(), g), all.end()) << g;
    }
    // A caliber of another gun is a valid question with an empty answer: ask still expects status
    // 200.
    EXPECT_TRUE(ask("list_grains=1&gun=handgun&caliber_id=201").empty()); // a rifle caliber
    const auto bullets = ask("list_bullet_grains=1&bullet_caliber_id=507");
    EXPECT_EQ(bullets.size(), 8u);
}

TEST(ServiceApi, PopularListTakesItsCount) {
    EXPECT_EQ(ask("list_popular_calibers=15").size(), 15u);
    EXPECT_EQ(ask("list_popular_calibers=4").size(), 4u);
    // The front element is copied out, so it outlives the temporary reply.
    const auto first = ask("list_popular_calibers=15").front();
    EXPECT_EQ(first["gun"], "handgun");
    EXPECT_TRUE(first["caliber_id"].is_string());
}

TEST(ServiceApi, BannersPointAtTheWebHost) {
    const auto ads = ask("list_ads=1");
    ASSERT_EQ(ads.size(), 4u);
    // Indexes start at 0 and the numbers in the links at 1, so the fourth ad, ads[3], points to
    // promo 4. The base passed to answerQuery ends in a slash, and the links continue straight
    // after it.
    EXPECT_EQ(ads[0]["image_url"], "http://127.0.0.1:8123/banners/1.png");
    EXPECT_EQ(ads[3]["link_url"], "http://127.0.0.1:8123/promo/4");
}

TEST(ServiceApi, UnknownQueriesAreJsonErrors) {
    // In turn: no family, an unknown family, an unknown gun, a grain list without its gun, and an
    // unknown reloading type.
    for (const char* raw : {"", "list_everything=1", "list_calibers=1&gun=cannon", "list_grains=1",
                            "find_reloading=1&reloading_type=wads"}) {
        const ApiReply reply = answerQuery(fixture(), Query::parse(raw), {"http://127.0.0.1:1/"});
        EXPECT_EQ(reply.status, 400) << raw;
        EXPECT_TRUE(nlohmann::json::parse(reply.body).contains("error")) << raw;
    }
}

TEST(ServiceApi, FamiliesAreTheFourteenOfTheScript) {
    EXPECT_EQ(queryFamilies().size(), 14u);
    EXPECT_TRUE(isQueryFamily("list_popular_calibers"));
    // The fault rules accept "all" as a family, but it is no query of its own.
    EXPECT_FALSE(isQueryFamily("all"));
    EXPECT_EQ(keysOf(errorReply(403, "bad key").body), std::vector<std::string>{"error"});
}

} // namespace
} // namespace pv::service
