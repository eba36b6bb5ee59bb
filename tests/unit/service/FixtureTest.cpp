/*
 * Checks that generated fixtures are repeatable and rich enough for the other tests. Two tests
 * compare whole fixtures as text through dumpAll, once with equal seeds and once with different
 * ones. The others walk the offers and calibers of the default seed and record which cases occur,
 * so that no search or display test runs on data that lacks its case.
 */
#include "service/Fixture.h"

#include <gtest/gtest.h>
#include <set>

namespace pv::service {
namespace {

// Reduces a fixture to one string, so that equality covers each offer and popular entry including
// their order. The calibers are not part of it.
std::string dumpAll(const Fixture& f) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const auto& o : f.offers) {
        all.push_back(offerJson(o));
    }
    for (const auto& p : f.popular) {
        // The braces make one JSON array of four values per entry.
        all.push_back({p.caliberId, p.name, gunName(p.gun), p.cpr});
    }
    return all.dump();
}

TEST(ServiceFixture, SameSeedSameData) {
    const Fixture a = Fixture::generate(kDefaultSeed);
    const Fixture b = Fixture::generate(kDefaultSeed);
    EXPECT_EQ(dumpAll(a), dumpAll(b));
}

TEST(ServiceFixture, OtherSeedOtherOffers) {
    const Fixture a = Fixture::generate(kDefaultSeed);
    const Fixture b = Fixture::generate(kDefaultSeed + 1);
    // Just one difference anywhere in the stock is needed for this to hold.
    EXPECT_NE(dumpAll(a), dumpAll(b));
    // The catalogue stays: only the stock moves with the seed.
    ASSERT_EQ(a.calibers.size(), b.calibers.size());
    EXPECT_EQ(a.calibers.front().label, b.calibers.front().label);
}

TEST(ServiceFixture, OfferIdsAreUnique) {
    const Fixture f = Fixture::generate(kDefaultSeed);
    std::set<long> ids;
    for (const auto& o : f.offers) {
        // Other tests compare search results as sets of ids, where two offers sharing an id would
        // melt into one.
        EXPECT_TRUE(ids.insert(o.id).second) << o.id;
    }
}

TEST(ServiceFixture, AmmunitionCarriesEveryDisplayCode) {
    const Fixture f = Fixture::generate(kDefaultSeed);
    std::set<std::string> shipping, casing, condition;
    std::set<std::string> limitForms;
    for (const auto& o : f.offers) {
        if (o.kind != Kind::Ammo) {
            continue;
        }
        shipping.insert(o.shipping);
        casing.insert(o.casing);
        condition.insert(o.condition);
        // The type name keeps the number 0 and the string "0" apart: they become number:0 and
        // string:"0".
        limitForms.insert(std::string(o.purchaseLimit.type_name()) + ":" + o.purchaseLimit.dump());
    }
    // Set equality works both ways: each code must occur at least once, and a code not listed here
    // fails too.
    EXPECT_EQ(shipping, (std::set<std::string>{"lowest", "low", "average", "high", "highest", "free",
                                               "conditionally free", ""}));
    EXPECT_EQ(casing, (std::set<std::string>{"brass", "steel", "plastic", "aluminum", ""}));
    EXPECT_EQ(condition, (std::set<std::string>{"new", "remanufactured", "factory_seconds", ""}));
    // Unlike the sets above, these forms just have to be present; further limits are allowed.
    for (const char* form : {"number:0", "string:\"0\"", "string:\"\"", "number:2", "string:\"5\""}) {
        EXPECT_TRUE(limitForms.count(form)) << form;
    }
}

TEST(ServiceFixture, EveryProductLineHasOffers) {
    const Fixture f = Fixture::generate(kDefaultSeed);
    for (Kind kind : {Kind::Ammo, Kind::Guns, Kind::Magazines, Kind::Bullets, Kind::Brass, Kind::Powder,
                      Kind::Primers, Kind::Misc}) {
        int n = 0;
        for (const auto& o : f.offers) {
            n += o.kind == kind;
        }
        // At least 21 offers per line. The message shows the kind as its number.
        EXPECT_GT(n, 20) << static_cast<int>(kind);
    }
}

TEST(ServiceFixture, CatalogueHasTheCasesTheAppMustHandle) {
    const Fixture f = Fixture::generate(kDefaultSeed);
    for (Gun gun : {Gun::Handgun, Gun::Rifle, Gun::Rimfire, Gun::Shotgun}) {
        // Reset for each gun, so a case found among rifles cannot stand in for handguns.
        bool popular = false, quoted = false, unstocked = false;
        for (const auto& c : f.calibers) {
            if (c.gun != gun) {
                continue;
            }
            popular |= c.popular;
            // Labels holding a double quote matter because the label lookup leaves quotes out.
            quoted |= c.label.find('"') != std::string::npos;
            bool stocked = false;
            for (const auto& o : f.offers) {
                stocked |= o.kind == Kind::Ammo && o.caliberId == c.id;
            }
            // True once some caliber has no ammunition offer, so that a search for a listed
            // caliber can come back empty.
            unstocked |= !stocked;
        }
        EXPECT_TRUE(popular) << gunName(gun);
        EXPECT_TRUE(quoted) << gunName(gun);
        EXPECT_TRUE(unstocked) << gunName(gun);
    }
    bool diameter = false, generic = false, both = false, emptyLabel = false, aliases = false;
    for (const auto& bc : f.bulletCalibers) {
        const bool d = bc.label.find("diam.") != std::string::npos;
        const bool g = bc.label.find("unspeci") != std::string::npos;
        diameter |= d;
        generic |= g;
        // Both words must be in the same label, which the two separate flags could not show.
        both |= d && g;
        // A record without a label is usable just through its aliases, so it must have one.
        emptyLabel |= bc.label.empty() && !bc.aliases.empty();
        aliases |= !bc.label.empty() && !bc.aliases.empty();
    }
    EXPECT_TRUE(diameter);
    EXPECT_TRUE(generic);
    EXPECT_TRUE(both);
    EXPECT_TRUE(emptyLabel);
    EXPECT_TRUE(aliases);
    EXPECT_EQ(f.popular.size(), 15u);
    for (const auto& p : f.popular) {
        EXPECT_FALSE(p.cpr.empty()) << p.name;
    }
}

} // namespace
} // namespace pv::service
