// The ammunition searches as the four forms send them, against the fixture: each reply holds
// exactly the offers that fit, and the catalogue leads to offers that exist.

#include "service/Api.h"
#include "service/OfferFilter.h"

#include "CaseName.h"
#include "SearchCases.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace pv::service {
namespace {

using Json = nlohmann::ordered_json;

// The static local is built on the first call and kept until the program ends, so all tests share
// one fixture from one seed. Handing it out as const keeps one test from changing what the next
// one sees.
const Fixture& fixture() {
    static const Fixture f = Fixture::generate(kDefaultSeed);
    return f;
}

// Takes the query as it stands on the wire, so values must already be percent-encoded. The status
// is left to the caller: ask demands 200, and the search test checks it itself.
ApiReply answer(const std::string& raw) {
    return answerQuery(fixture(), Query::parse(raw), {"http://127.0.0.1:8123/"});
}

// For queries that must succeed. EXPECT only records a wrong status and goes on, so a body that is
// not JSON then makes Json::parse throw, which ends the test; the message with the query and body
// is already recorded by then.
Json ask(const std::string& raw) {
    const ApiReply reply = answer(raw);
    EXPECT_EQ(reply.status, 200) << raw << ": " << reply.body;
    return Json::parse(reply.body);
}

using testing::has;
using testing::lower;
using testing::uriComponent;

// Brand ids belong to the fixture, so the cases name a brand and look its id up here. The name
// must match exactly, case included.
int brandId(const std::string& name) {
    for (const auto& b : fixture().brands) {
        if (b.name == name) {
            return b.id;
        }
    }
    // ADD_FAILURE does not leave the function, so a return value is still needed. It marks the
    // mistake where it happens, not later as an unexplained search result.
    ADD_FAILURE() << "no brand " << name;
    return -1;
}

// A limit the offer row shows: every form the fixture writes for "none" is 0, "0" or "".
bool limited(const Offer& o) {
    return o.purchaseLimit != 0 && o.purchaseLimit != "0" && o.purchaseLimit != "";
}

using Values = std::vector<std::pair<std::string, std::string>>;

// The query of a form, key for key in the form's order, with the values given (as they go on the
// wire) in place of a fresh form's.
std::string formQuery(Gun gun, const Values& values, bool showBlanks, bool hideLimits) {
    // The key list fixes both which keys are sent and their order. The values given can only
    // replace what a listed key carries; they cannot add a key.
    std::vector<std::string> keys;
    switch (gun) {
    case Gun::Handgun:
        // Only this form has a type key, and it puts the brand ahead of the caliber.
        keys = {"find_ammo",  "gun",       "grains",     "showblanks", "mfg_id",
                "caliber_id", "type",      "include_kw", "exclude_kw", "shipping",
                "casing",     "condition", "rounds",     "hidelimits"};
        break;
    case Gun::Rifle:
    case Gun::Rimfire:
        // Rifle and rimfire share one list, with the caliber ahead of the brand, the reverse of
        // the other two forms.
        keys = {"find_ammo",  "gun",      "grains", "showblanks", "caliber_id", "mfg_id",    "include_kw",
                "exclude_kw", "shipping", "casing", "condition",  "rounds",     "hidelimits"};
        break;
    case Gun::Shotgun:
        // Shot size and shell length take the place of the grain tile, so a grains value passed
        // for a shotgun is dropped without notice. caliberQuery relies on this, as it passes one
        // for every gun.
        keys = {"find_ammo", "gun",        "shot_size",  "shell_length", "showblanks",
                "mfg_id",    "caliber_id", "include_kw", "exclude_kw",   "shipping",
                "casing",    "condition",  "rounds",     "hidelimits"};
        break;
    }
    // A fresh form sends "0" for its tiles and nothing for its filters; a flag only when set.
    const std::set<std::string> tiles = {"grains", "mfg_id", "caliber_id", "shot_size", "shell_length"};
    // With caliber 101 and grain 115 the handgun query begins
    // find_ammo=1&gun=handgun&grains=115&mfg_id=0&caliber_id=101&type= and goes on with the
    // remaining filters empty.
    std::string out;
    for (const auto& key : keys) {
        const bool flag = key == "showblanks" || key == "hidelimits";
        // An unset flag leaves its key out altogether; it is not sent as 0 or as an empty value.
        if (flag && !(key == "showblanks" ? showBlanks : hideLimits)) {
            continue;
        }
        // The default is settled in steps: 0 or empty by kind of key, then 1 for find_ammo and the
        // flags, then the gun's name. The given values come last so that they win over all of
        // these.
        std::string value = tiles.count(key) ? "0" : "";
        if (key == "find_ammo" || flag) {
            value = "1";
        } else if (key == "gun") {
            value = gunName(gun);
        }
        // There is no break, so if a key is given twice the later value is used. Nothing is
        // encoded here: a value with a quote, space or plus sign must come in already encoded.
        for (const auto& [k, v] : values) {
            if (k == key) {
                value = v;
            }
        }
        // The separator goes in front of each pair but the first, so the query has no leading or
        // trailing ampersand.
        out += (out.empty() ? "" : "&") + key + "=" + value;
    }
    return out;
}

// The cases below stand on this: the builder writes what the forms write.
TEST(ServiceAmmoFormQuery, WritesTheFormsKeysInTheirOrder) {
    // With both flags off, neither showblanks nor hidelimits may appear, and the tiles carry 0
    // while the filters stay empty.
    EXPECT_EQ(formQuery(Gun::Handgun, {}, false, false),
              "find_ammo=1&gun=handgun&grains=0&mfg_id=0&caliber_id=0&type=&include_kw=&exclude_kw=&shipping="
              "&casing=&condition=&rounds=");
    // Both flags are on here and one tile is replaced: 302 must land in the caliber's own place,
    // between showblanks and mfg_id, and not at the end.
    EXPECT_EQ(formQuery(Gun::Rimfire, {{"caliber_id", "302"}}, true, true),
              "find_ammo=1&gun=rimfire&grains=0&showblanks=1&caliber_id=302&mfg_id=0&include_kw=&exclude_kw="
              "&shipping=&casing=&condition=&rounds=&hidelimits=1");
    EXPECT_EQ(
        formQuery(Gun::Shotgun, {}, true, false),
        "find_ammo=1&gun=shotgun&shot_size=0&shell_length=0&showblanks=1&mfg_id=0&caliber_id=0&include_kw="
        "&exclude_kw=&shipping=&casing=&condition=&rounds=");
}

// Offers are compared as sets of ids, so the checks say which offers come back and nothing about
// their order. A failure then prints ids, not pointers.
std::set<long> idsOf(const std::vector<const Offer*>& offers) {
    std::set<long> ids;
    for (const Offer* o : offers) {
        ids.insert(o->id);
    }
    return ids;
}

// The cases fill this in by position, so a new field in the middle would shift the values after
// it. The flag for an empty result stands last because most cases leave it at its default.
struct SearchCase {
    // Also the name gtest gives the test, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    Gun gun;
    // Only what differs from a fresh form, in any order, since formQuery puts the keys in place.
    Values values;
    bool showBlanks = false;
    bool hideLimits = false;
    // Besides being ammunition of the form's gun, and no blank unless blanks are shown.
    std::function<bool(const Offer&)> fits;
    bool nothing = false; // no offer fits, and the reply says so

    std::string query() const { return formQuery(gun, values, showBlanks, hideLimits); }
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of SearchCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name << ": " << c.query();
}

class ServiceAmmoSearch : public ::testing::TestWithParam<SearchCase> {};

// The reply holds every offer that fits and no other.
TEST_P(ServiceAmmoSearch, RepliesWithExactlyTheFittingOffers) {
    const auto& c = GetParam();
    // The expected ids come from a plain pass over the fixture with the case's own predicate,
    // independent of findOffers, so that the search is not measured against itself.
    std::set<long> expected;
    long ofTheGun = 0;
    bool blanks = false;
    for (const auto& o : fixture().offers) {
        // Kind and gun are checked here for every case, so a predicate need not repeat them. This
        // is why the rifle search for caliber 101 expects nothing although handgun offers have
        // that caliber.
        if (o.kind != Kind::Ammo || o.gun != c.gun) {
            continue;
        }
        ++ofTheGun;
        // A blank is counted only when the case shows blanks. With showBlanks off the blanks flag
        // below therefore stays false, which is what the later comparison with c.showBlanks
        // expects.
        if ((c.showBlanks || !o.blank) && c.fits(o)) {
            expected.insert(o.id);
            blanks |= o.blank;
        }
    }
    std::string error;
    // The filter is called directly first and through answerQuery afterwards. If only the second
    // comparison fails, the offers were found correctly and the difference arises on the way to
    // the reply.
    const auto found = findOffers(fixture(), Query::parse(c.query()), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(idsOf(found), expected);
    const ApiReply reply = answer(c.query());
    EXPECT_EQ(reply.status, 200);
    // An empty result has its own branch because the checks after it require offers. The predicate
    // must agree that nothing fits, and the body must be an empty JSON array with status 200, even
    // for a brand id such as NaN.
    if (c.nothing) {
        EXPECT_TRUE(expected.empty()) << "the case must fit no offer";
        EXPECT_EQ(reply.body, "[]");
        return;
    }
    EXPECT_FALSE(expected.empty()) << "the case must fit some offers";
    // Guards against a case that would pass with its filter ignored. For the fresh forms, whose
    // predicate accepts everything, only blanks can be left out, so the fixture needs blank offers
    // for those guns.
    EXPECT_LT(static_cast<long>(expected.size()), ofTheGun) << "the case must leave some offers out";
    EXPECT_EQ(blanks, c.showBlanks) << "a case that shows blanks must have some to show";
    // The reply carries the same offers, as records.
    std::set<long> replied;
    for (const auto& record : Json::parse(reply.body)) {
        replied.insert(record["id"].get<long>());
    }
    EXPECT_EQ(replied, expected);
}

// These must be spelled as in the fixture, because brandId and the predicates compare them
// exactly.
const std::string kArcwell = "Arcwell";
const std::string kElkhollow = "Elkhollow";
const std::string kGreystag = "Greystag";

// gtest builds this list while it registers the tests, before any of them runs. The brandId calls
// in it therefore need a fixture that comes into being on first use, not one made in a test's
// set-up.
INSTANTIATE_TEST_SUITE_P(
    Forms, ServiceAmmoSearch,
    ::testing::Values(
        SearchCase{"handgun_fresh_form", Gun::Handgun, {}, false, false, [](const Offer&) { return true; }},
        SearchCase{"handgun_caliber_and_grain",
                   Gun::Handgun,
                   {{"grains", "115"}, {"caliber_id", "101"}},
                   false,
                   false,
                   [](const Offer& o) { return o.caliberId == "101" && o.grains == 115; }},
        SearchCase{
            "handgun_caliber_brand_and_type",
            Gun::Handgun,
            {{"mfg_id", std::to_string(brandId(kElkhollow))}, {"caliber_id", "101"}, {"type", "defense"}},
            false,
            false,
            [](const Offer& o) {
                // The query picks the brand by id while the predicate goes by name, so the case
                // also ties the two together.
                return o.caliberId == "101" && o.mfgName == kElkhollow && o.type == "defense";
            }},
        SearchCase{"handgun_quoted_caliber_target",
                   Gun::Handgun,
                   {{"caliber_id", "103"}, {"type", "target"}},
                   false,
                   false,
                   [](const Offer& o) { return o.caliberId == "103" && o.type == "target"; }},
        SearchCase{"handgun_several_words_in_any_case",
                   Gun::Handgun,
                   {{"include_kw", uriComponent("Hollow POINT")}, {"exclude_kw", uriComponent("9x19MM 250")}},
                   false,
                   false,
                   [](const Offer& o) {
                       // All words to include must be present, but a single excluded word is
                       // enough to reject an offer. The query sends them in mixed case to show
                       // that case does not matter to the search.
                       return has(o, "hollow") && has(o, "point") && !has(o, "9x19mm") && !has(o, "250");
                   }},
        SearchCase{"handgun_lot_of_1000_or_more",
                   Gun::Handgun,
                   {{"rounds", "1000%2B"}},
                   false,
                   false,
                   [](const Offer& o) { return o.numRounds >= 1000; }},
        SearchCase{
            "handgun_lot_range",
            Gun::Handgun,
            {{"caliber_id", "102"}, {"rounds", "1-100"}},
            false,
            false,
            [](const Offer& o) { return o.caliberId == "102" && o.numRounds >= 1 && o.numRounds <= 100; }},
        SearchCase{"handgun_lot_exact",
                   Gun::Handgun,
                   {{"rounds", "50"}},
                   false,
                   false,
                   [](const Offer& o) { return o.numRounds == 50; }},
        SearchCase{"handgun_blanks_shown",
                   Gun::Handgun,
                   {{"caliber_id", "102"}},
                   true,
                   false,
                   [](const Offer& o) { return o.caliberId == "102"; }},
        SearchCase{"handgun_blanks_of_a_caliber_shown",
                   Gun::Handgun,
                   {{"caliber_id", "101"}, {"include_kw", "blank"}},
                   true,
                   false,
                   [](const Offer& o) { return o.caliberId == "101" && has(o, "blank"); }},
        SearchCase{"handgun_limits_hidden",
                   Gun::Handgun,
                   {{"caliber_id", "101"}},
                   false,
                   true,
                   [](const Offer& o) { return o.caliberId == "101" && !limited(o); }},
        SearchCase{"handgun_every_filter",
                   Gun::Handgun,
                   {{"caliber_id", "101"},
                    {"shipping", "high"},
                    {"casing", "brass"},
                    {"condition", "new"},
                    {"rounds", "1-1000"}},
                   true,
                   true,
                   [](const Offer& o) {
                       // The shipping value names the first level that is no longer accepted: high
                       // lets through everything up to average. An offer with no shipping level is
                       // not in the set and so does not fit.
                       const std::set<std::string> atMostAverage = {"free", "conditionally free", "lowest",
                                                                    "low", "average"};
                       // The conditions are joined by and, so an offer that misses a single filter
                       // is out. Blanks are shown in this case, so at least one blank must pass
                       // them all.
                       return o.caliberId == "101" && atMostAverage.count(o.shipping) &&
                              o.casing == "brass" && o.condition == "new" && o.numRounds <= 1000 &&
                              !limited(o);
                   }},
        SearchCase{"handgun_zero_means_any",
                   Gun::Handgun,
                   {{"type", "0"}, {"shipping", "0"}, {"casing", "0"}, {"condition", "0"}, {"rounds", "0"}},
                   false,
                   false,
                   [](const Offer&) { return true; }},
        SearchCase{"rifle_caliber_and_brand",
                   Gun::Rifle,
                   {{"caliber_id", "201"}, {"mfg_id", std::to_string(brandId(kArcwell))}},
                   false,
                   false,
                   [](const Offer& o) { return o.caliberId == "201" && o.brandId == brandId(kArcwell); }},
        SearchCase{"rifle_aluminum_remanufactured",
                   Gun::Rifle,
                   {{"casing", "aluminum"}, {"condition", "remanufactured"}},
                   false,
                   false,
                   [](const Offer& o) { return o.casing == "aluminum" && o.condition == "remanufactured"; }},
        SearchCase{"rifle_factory_seconds",
                   Gun::Rifle,
                   {{"condition", "factory_seconds"}},
                   false,
                   false,
                   [](const Offer& o) { return o.condition == "factory_seconds"; }},
        SearchCase{"rifle_free_shipping_only",
                   Gun::Rifle,
                   {{"shipping", "free"}},
                   false,
                   false,
                   [](const Offer& o) { return o.shipping == "free" || o.shipping == "conditionally free"; }},
        SearchCase{"rifle_below_average_shipping",
                   Gun::Rifle,
                   {{"shipping", "average"}},
                   false,
                   false,
                   [](const Offer& o) {
                       // Average itself is left out, as the limit is exclusive. The value free is
                       // the exception among the shipping cases: it accepts free and conditionally
                       // free offers instead of those below it.
                       return o.shipping == "free" || o.shipping == "conditionally free" ||
                              o.shipping == "lowest" || o.shipping == "low";
                   }},
        SearchCase{"rifle_highest_shipping_removed",
                   Gun::Rifle,
                   {{"shipping", "highest"}},
                   false,
                   false,
                   [](const Offer& o) { return !o.shipping.empty() && o.shipping != "highest"; }},
        SearchCase{"rimfire_quoted_caliber_and_grain",
                   Gun::Rimfire,
                   {{"grains", "29"}, {"caliber_id", "302"}},
                   false,
                   false,
                   [](const Offer& o) { return o.caliberId == "302" && o.grains == 29; }},
        SearchCase{"rimfire_aluminum_casing",
                   Gun::Rimfire,
                   {{"casing", "aluminum"}},
                   false,
                   false,
                   [](const Offer& o) { return o.casing == "aluminum"; }},
        SearchCase{"rimfire_grain_with_any_caliber",
                   Gun::Rimfire,
                   {{"grains", "40"}},
                   false,
                   false,
                   [](const Offer& o) { return o.grains == 40; }},
        SearchCase{"shotgun_fresh_form", Gun::Shotgun, {}, false, false, [](const Offer&) { return true; }},
        SearchCase{"shotgun_gauge_shot_and_length",
                   Gun::Shotgun,
                   {{"caliber_id", "401"}, {"shot_size", "00B"}, {"shell_length", uriComponent("2-3/4\"")}},
                   false,
                   false,
                   [](const Offer& o) {
                       // The inch mark is part of the stored shell length. The query carries it
                       // encoded, while the predicate compares the plain text, so the case fails
                       // if decoding loses it.
                       return o.caliberId == "401" && o.shotSize == "00B" && o.shellLength == "2-3/4\"";
                   }},
        SearchCase{"shotgun_length_with_a_blank",
                   Gun::Shotgun,
                   {{"shell_length", uriComponent("1-3/4\" Mini")}, {"shot_size", "7.5"}},
                   false,
                   false,
                   [](const Offer& o) { return o.shellLength == "1-3/4\" Mini" && o.shotSize == "7.5"; }},
        SearchCase{"shotgun_quoted_gauge",
                   Gun::Shotgun,
                   {{"caliber_id", "407"}},
                   false,
                   false,
                   [](const Offer& o) { return o.caliberId == "407"; }},
        SearchCase{"shotgun_gauge_and_brand",
                   Gun::Shotgun,
                   {{"caliber_id", "402"}, {"mfg_id", std::to_string(brandId(kGreystag))}},
                   false,
                   false,
                   [](const Offer& o) { return o.caliberId == "402" && o.mfgName == kGreystag; }},
        SearchCase{
            "shotgun_blanks_shown_limits_hidden",
            Gun::Shotgun,
            {{"caliber_id", "401"}, {"casing", "plastic"}},
            true,
            true,
            [](const Offer& o) { return o.caliberId == "401" && o.casing == "plastic" && !limited(o); }},
        SearchCase{"shotgun_lot_and_keywords",
                   Gun::Shotgun,
                   {{"include_kw", uriComponent("buckshot")}, {"rounds", "1-100"}},
                   false,
                   false,
                   [](const Offer& o) { return has(o, "buckshot") && o.numRounds <= 100; }},
        SearchCase{"nothing_for_an_unstocked_caliber",
                   Gun::Handgun,
                   {{"caliber_id", "114"}},
                   false,
                   false,
                   [](const Offer& o) { return o.caliberId == "114"; },
                   true},
        SearchCase{"nothing_for_a_brand_never_found",
                   Gun::Handgun,
                   {{"mfg_id", "NaN"}},
                   false,
                   false,
                   [](const Offer&) { return false; },
                   true},
        SearchCase{"nothing_for_a_caliber_of_another_gun",
                   Gun::Rifle,
                   {{"caliber_id", "101"}},
                   false,
                   false,
                   [](const Offer& o) { return o.caliberId == "101"; },
                   true},
        SearchCase{"nothing_for_a_word_nobody_uses",
                   Gun::Rimfire,
                   {{"include_kw", uriComponent("lr zzqx")}},
                   false,
                   false,
                   [](const Offer& o) { return has(o, "zzqx"); },
                   true},
        SearchCase{"nothing_for_a_lot_no_handgun_offer_has",
                   Gun::Handgun,
                   {{"rounds", "5"}},
                   false,
                   false,
                   [](const Offer& o) { return o.numRounds == 5; },
                   true},
        SearchCase{"nothing_when_every_word_is_excluded",
                   Gun::Shotgun,
                   {{"exclude_kw", uriComponent("gauge bore")}},
                   false,
                   false,
                   [](const Offer& o) { return !has(o, "gauge") && !has(o, "bore"); },
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// The form's query with one caliber, and a grain when given.
std::string caliberQuery(Gun gun, const std::string& caliberId, const std::string& grain = "0") {
    // A grain of 0 is the tile's fresh value and means any grain, so leaving the argument out
    // searches by caliber alone.
    return formQuery(gun, {{"caliber_id", caliberId}, {"grains", grain}}, false, false);
}

// For tests that look at the offers themselves and not at the JSON. An error is recorded together
// with the query, and the list is still returned so that the caller's checks run too.
std::vector<const Offer*> find(const std::string& raw) {
    std::string error;
    auto offers = findOffers(fixture(), Query::parse(raw), error);
    EXPECT_EQ(error, "") << raw;
    return offers;
}

// Works on its own copy, so the caller's label keeps its quotes. Every quote goes, not just an
// outer pair: A "B" C becomes A B C.
std::string withoutQuotes(std::string text) {
    std::erase(text, '"');
    return text;
}

// Runs each test once per gun. The helpers read the catalogue through the service and the offers
// straight from the fixture, so that the tests can hold one against the other.
class ServiceAmmoCatalogue : public ::testing::TestWithParam<Gun> {
protected:
    Gun gun() const { return GetParam(); }
    std::string gunText() const { return std::string(gunName(gun())); }

    // The caliber records of the gun's list, group after group.
    std::vector<Json> calibers() const {
        // The reply is a list of groups, each a list of records. The records are copied out
        // because the parsed reply is gone once the loop ends.
        std::vector<Json> out;
        for (const auto& group : ask("list_calibers=1&gun=" + gunText())) {
            for (const auto& record : group) {
                out.push_back(record);
            }
        }
        return out;
    }

    std::set<int> offerGrains(const std::string& caliberId) const {
        std::set<int> grains;
        for (const auto& o : fixture().offers) {
            // A grain of 0 counts as no grain and is left out. Blanks are not filtered, so a grain
            // found only on blank offers still belongs in the list. An empty caliber id stands for
            // all calibers of the gun.
            if (o.kind == Kind::Ammo && o.gun == gun() && o.grains != 0 &&
                (caliberId.empty() || o.caliberId == caliberId)) {
                grains.insert(o.grains);
            }
        }
        return grains;
    }

    // The set drops order and repeats, so only which grains are listed is compared. An entry that
    // is not a number makes get throw.
    static std::set<int> grainsOf(const Json& reply) {
        std::set<int> grains;
        for (const auto& g : reply) {
            grains.insert(g.get<int>());
        }
        return grains;
    }
};

TEST_P(ServiceAmmoCatalogue, OffersUseTheCataloguesIdsAndLabels) {
    std::set<std::string> caliberIds;
    for (const auto& record : calibers()) {
        caliberIds.insert(record["caliber_id"].get<std::string>());
    }
    // Id and name are kept as a pair, so an offer with a known name but another brand's id fails
    // the lookup.
    std::set<std::pair<int, std::string>> brands;
    for (const auto& record : ask("list_mfg_ids=1")) {
        brands.emplace(record["id"].get<int>(), record["name"].get<std::string>());
    }
    const auto shotSizes = ask("list_shot_sizes=1").get<std::set<std::string>>();
    const auto shellLengths = ask("list_shell_lengths=1").get<std::set<std::string>>();
    int offers = 0;
    for (const auto& o : fixture().offers) {
        if (o.kind != Kind::Ammo || o.gun != gun()) {
            continue;
        }
        ++offers;
        EXPECT_TRUE(caliberIds.count(o.caliberId)) << o.id << " " << o.caliberId;
        EXPECT_TRUE(brands.count({o.brandId, o.mfgName})) << o.id << " " << o.mfgName;
        if (gun() == Gun::Shotgun) {
            EXPECT_TRUE(shotSizes.count(o.shotSize)) << o.id << " " << o.shotSize;
            EXPECT_TRUE(shellLengths.count(o.shellLength)) << o.id << " " << o.shellLength;
        }
    }
    // Without a floor the test would pass on a fixture with no offers for this gun, as the loop
    // would check nothing. At least 101 are needed, blanks included.
    EXPECT_GT(offers, 100);
}

// The forms with a grain tile.
class ServiceAmmoGrainLists : public ServiceAmmoCatalogue {};

// The start-up list holds the grains of the gun's offers; a caliber's list those of its offers.
TEST_P(ServiceAmmoGrainLists, HoldTheGrainsTheOffersHave) {
    // The first check covers the gun as a whole, the loop each caliber. A caliber without offers
    // must get an empty list, since offerGrains finds nothing for it.
    EXPECT_EQ(grainsOf(ask("list_grains=1&gun=" + gunText())), offerGrains(""));
    for (const auto& record : calibers()) {
        const std::string id = record["caliber_id"].get<std::string>();
        EXPECT_EQ(grainsOf(ask("list_grains=1&gun=" + gunText() + "&caliber_id=" + id)), offerGrains(id))
            << record["label"];
    }
}

// A caliber chosen by its picker label, then each grain its list offers: every such search finds
// offers, all of them of that caliber and grain. A caliber with no stock answers "[]".
TEST_P(ServiceAmmoCatalogue, EveryChoiceFromTheCatalogueFindsFittingOffers) {
    const auto records = calibers();
    int stocked = 0;
    int unstocked = 0;
    for (const auto& chosen : records) {
        const std::string label = withoutQuotes(chosen["label"].get<std::string>());
        // The form's lookup: the last record whose label matches, quotes left out on both sides.
        std::string id;
        for (const auto& record : records) {
            if (withoutQuotes(record["label"].get<std::string>()) == label) {
                id = record["caliber_id"].get<std::string>();
            }
        }
        // If two records had the same label once quotes are dropped, say with ids 1 and 2,
        // choosing the first would yield 2 and fail here. ASSERT stops the test, as the searches
        // below would run on the wrong caliber.
        ASSERT_EQ(id, chosen["caliber_id"].get<std::string>()) << label << " is not told apart";
        const auto offers = find(caliberQuery(gun(), id));
        for (const Offer* o : offers) {
            EXPECT_EQ(o->caliberId, id) << label;
        }
        if (offers.empty()) {
            // An unstocked caliber has no grains to try, so the loop moves on once the empty reply
            // is confirmed.
            ++unstocked;
            EXPECT_EQ(answer(caliberQuery(gun(), id)).body, "[]") << label;
            continue;
        }
        ++stocked;
        // The shotgun form has no grain tile, so the caliber counts as stocked and its check ends
        // here.
        if (gun() == Gun::Shotgun) {
            continue;
        }
        const Json grains = ask("list_grains=1&gun=" + gunText() + "&caliber_id=" + id);
        EXPECT_FALSE(grains.empty()) << label;
        for (const auto& grain : grains) {
            // These searches hide blanks while the grain list counts them, so each listed grain
            // needs at least one offer of this caliber that is not a blank.
            const auto withGrain = find(caliberQuery(gun(), id, std::to_string(grain.get<int>())));
            EXPECT_FALSE(withGrain.empty()) << label << " " << grain;
            for (const Offer* o : withGrain) {
                EXPECT_EQ(o->caliberId, id) << label;
                EXPECT_EQ(o->grains, grain.get<int>()) << label;
            }
        }
    }
    // The two counters make sure both branches of the loop were taken: at least four calibers with
    // offers and one without, for each gun.
    EXPECT_GT(stocked, 3);
    EXPECT_GE(unstocked, 1) << "the catalogue keeps a caliber without stock, for the app's empty reply";
}

// Each brand of the brand picker, chosen alone, finds that brand's offers in every form.
TEST_P(ServiceAmmoCatalogue, EveryBrandAloneFindsItsOffers) {
    // The brand list is the same for all guns, so each brand must have at least one offer that is
    // not a blank for every gun. A new brand in the fixture has to meet this.
    for (const auto& record : ask("list_mfg_ids=1")) {
        const std::string name = record["name"].get<std::string>();
        const auto offers =
            find(formQuery(gun(), {{"mfg_id", std::to_string(record["id"].get<int>())}}, false, false));
        EXPECT_FALSE(offers.empty()) << name;
        for (const Offer* o : offers) {
            EXPECT_EQ(o->mfgName, name);
        }
    }
}

// gtest would otherwise number the tests; with this a failure shows the gun's name.
std::string gunCaseName(const ::testing::TestParamInfo<Gun>& info) {
    return std::string(gunName(info.param));
}

INSTANTIATE_TEST_SUITE_P(Guns, ServiceAmmoCatalogue,
                         ::testing::Values(Gun::Handgun, Gun::Rifle, Gun::Rimfire, Gun::Shotgun),
                         gunCaseName);
// The grain tests sit in a derived class so that they can have a shorter list, without the
// shotgun. The base class's own tests are not run again for it, as gtest ties a test to the class
// it names.
INSTANTIATE_TEST_SUITE_P(Guns, ServiceAmmoGrainLists,
                         ::testing::Values(Gun::Handgun, Gun::Rifle, Gun::Rimfire), gunCaseName);

// Each shot size and shell length of the lists, sent as the shotgun form sends them, finds offers.
TEST(ServiceShotgunCatalogue, EveryShotSizeAndShellLengthFindsItsOffers) {
    for (const auto& size : ask("list_shot_sizes=1")) {
        const std::string text = size.get<std::string>();
        // The text is encoded for the query but compared plain afterwards, so a size with special
        // characters must survive the round trip.
        const auto offers = find(formQuery(Gun::Shotgun, {{"shot_size", uriComponent(text)}}, false, false));
        EXPECT_FALSE(offers.empty()) << text;
        for (const Offer* o : offers) {
            EXPECT_EQ(o->shotSize, text);
        }
    }
    for (const auto& length : ask("list_shell_lengths=1")) {
        const std::string text = length.get<std::string>();
        // Only the length is set, so the shot size tile keeps its 0 and the gauge stays open. The
        // search must narrow by length alone.
        const auto offers =
            find(formQuery(Gun::Shotgun, {{"shell_length", uriComponent(text)}}, false, false));
        EXPECT_FALSE(offers.empty()) << text;
        for (const Offer* o : offers) {
            EXPECT_EQ(o->shellLength, text);
        }
    }
}

} // namespace
} // namespace pv::service
