// The gun, magazine and reloading searches as the seven forms send them, against the fixture: each
// reply holds exactly the offers that fit, and every choice the catalogue offers leads to offers.

#include "service/Api.h"
#include "service/OfferFilter.h"

#include "CaseName.h"
#include "SearchCases.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace pv::service {
namespace {

using Json = nlohmann::ordered_json;

// A function-local static is ready whenever it is first needed. That matters here, because the
// search table looks up maker ids while gtest registers the tests, before a test body runs.
const Fixture& fixture() {
    static const Fixture f = Fixture::generate(kDefaultSeed);
    return f;
}

// Takes the fixture as an argument so that the last test can ask about a hand-made stock instead
// of the generated one.
ApiReply answer(const Fixture& f, const std::string& raw) {
    return answerQuery(f, Query::parse(raw), {"http://127.0.0.1:8123/"});
}

// Parses into ordered JSON, so groups and records keep the order in which the reply wrote them.
Json ask(const std::string& raw) {
    const ApiReply reply = answer(fixture(), raw);
    EXPECT_EQ(reply.status, 200) << raw << ": " << reply.body;
    return Json::parse(reply.body);
}

// Asks findOffers directly, without the JSON step. The error must stay empty, so that an empty
// result means that nothing fitted and not that the query was refused.
std::vector<const Offer*> find(const std::string& raw) {
    std::string error;
    auto offers = findOffers(fixture(), Query::parse(raw), error);
    EXPECT_EQ(error, "") << raw;
    return offers;
}

using testing::has;
using testing::lower;
using testing::uriComponent;

// Works on its own copy, so the caller's label keeps its quotes.
std::string withoutQuotes(std::string text) {
    std::erase(text, '"');
    return text;
}

// The order must match the forms array in info, which is indexed by this value.
enum class Form { Guns, Magazines, Brass, Bullets, Powder, Primers, Misc };

struct FormInfo {
    const char* name;
    Kind kind;
    // In the order the form sends them; formQuery writes them out as they stand here.
    std::vector<std::string> keys;
    const char* reloadingType; // nullptr outside find_reloading
    const char* makerList;     // the catalogue query of the form's maker picker
};

// The tables are static, so the returned reference stays valid. Bullets have keys of their own,
// while powder, primers and misc have no caliber.
const FormInfo& info(Form form) {
    static const std::vector<std::string> gearKeys = {"caliber_id", "mfg_id", "include_kw", "exclude_kw"};
    static const std::vector<std::string> makerKeys = {"mfg_id", "include_kw", "exclude_kw"};
    // One row per Form in the order of the enum. A row out of place would test one form with the
    // data of another.
    static const FormInfo forms[] = {
        {"guns", Kind::Guns, gearKeys, nullptr, "list_gun_mfg_ids=1"},
        {"magazines", Kind::Magazines, gearKeys, nullptr, "list_mfg_ids=1"},
        {"brass", Kind::Brass, gearKeys, "brass", "list_mfg_ids=1"},
        {"bullets",
         Kind::Bullets,
         {"grains", "caliber_id", "mfg_id", "type", "include_kw", "exclude_kw"},
         "bullets",
         "list_mfg_ids=1"},
        {"powder", Kind::Powder, makerKeys, "powder", "list_mfg_ids=1"},
        {"primers", Kind::Primers, makerKeys, "primers", "list_mfg_ids=1"},
        {"misc", Kind::Misc, makerKeys, "reloading_misc", "list_mfg_ids=1"},
    };
    return forms[static_cast<int>(form)];
}

void PrintTo(Form form, std::ostream* os) {
    *os << info(form).name;
}

// gtest allows letters, digits and underscores in these names and needs them unique, which the
// names in info satisfy.
std::string formCaseName(const ::testing::TestParamInfo<Form>& param) {
    return info(param.param).name;
}

using Values = std::vector<std::pair<std::string, std::string>>;

// The query of a form, key for key in the form's order, with the values given (as they go on the
// wire) in place of a fresh form's.
std::string formQuery(Form form, const Values& values) {
    const FormInfo& f = info(form);
    // The reloading type is read just in the last branch, because it is null for guns and
    // magazines and a string cannot be built from null.
    std::string out = f.kind == Kind::Guns ? "find_guns=1"
                      : f.kind == Kind::Magazines
                          ? "find_magazines=1"
                          : "find_reloading=1&reloading_type=" + std::string(f.reloadingType);
    // A fresh form sends "0" for its tiles but the type, and nothing for its words.
    const std::set<std::string> tiles = {"grains", "caliber_id", "mfg_id"};
    // Walks the form's keys, not the values given, so the order of the values does not matter. A
    // value whose key the form lacks is dropped without notice, so a misspelt key in a case gives
    // the query of a fresh form. With mfg_id 7 a powder form ends in
    // "&mfg_id=7&include_kw=&exclude_kw=".
    for (const auto& key : f.keys) {
        std::string value = tiles.count(key) ? "0" : "";
        for (const auto& [k, v] : values) {
            if (k == key) {
                value = v;
            }
        }
        // The value is appended as it is; callers encode words with uriComponent first.
        out += "&" + key + "=" + value;
    }
    return out;
}

// The cases below stand on this: the builder writes what the forms write.
TEST(ServiceGearFormQuery, WritesTheFormsKeysInTheirOrder) {
    EXPECT_EQ(formQuery(Form::Guns, {}), "find_guns=1&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=");
    // NaN is an ordinary value to the builder; the search cases use it for a name that was not
    // found.
    EXPECT_EQ(formQuery(Form::Magazines, {{"mfg_id", "NaN"}}),
              "find_magazines=1&caliber_id=0&mfg_id=NaN&include_kw=&exclude_kw=");
    EXPECT_EQ(formQuery(Form::Brass, {}),
              "find_reloading=1&reloading_type=brass&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=");
    // The type is empty and not "0" in a fresh bullet form, as it is not among the tiles.
    EXPECT_EQ(formQuery(Form::Bullets, {}), "find_reloading=1&reloading_type=bullets&grains=0&caliber_id=0&"
                                            "mfg_id=0&type=&include_kw=&exclude_kw=");
    // The type is given before the grains and still comes out after them, and the encoded space
    // passes through unchanged.
    EXPECT_EQ(formQuery(Form::Bullets, {{"type", "target"}, {"grains", "150"}, {"exclude_kw", "a%20b"}}),
              "find_reloading=1&reloading_type=bullets&grains=150&caliber_id=0&mfg_id=0&type=target&"
              "include_kw=&exclude_kw=a%20b");
    EXPECT_EQ(formQuery(Form::Powder, {}),
              "find_reloading=1&reloading_type=powder&mfg_id=0&include_kw=&exclude_kw=");
    EXPECT_EQ(formQuery(Form::Primers, {}),
              "find_reloading=1&reloading_type=primers&mfg_id=0&include_kw=&exclude_kw=");
    EXPECT_EQ(formQuery(Form::Misc, {}),
              "find_reloading=1&reloading_type=reloading_misc&mfg_id=0&include_kw=&exclude_kw=");
}

// Gun makers are kept in a list apart from the other brands, so the form decides which list gives
// the id.
int makerId(Form form, const std::string& name) {
    for (const auto& b : form == Form::Guns ? fixture().gunBrands : fixture().brands) {
        if (b.name == name) {
            return b.id;
        }
    }
    // The search table calls this too, so a name missing from the fixture is reported where it is
    // looked up. The -1 is there because the function must return something.
    ADD_FAILURE() << "no maker " << name;
    return -1;
}

std::string maker(Form form, const std::string& name) {
    return std::to_string(makerId(form, name));
}

// Comparing sets ignores the order of offers. It relies on offer ids being unique, which the
// fixture tests check.
std::set<long> idsOf(const std::vector<const Offer*>& offers) {
    std::set<long> ids;
    for (const Offer* o : offers) {
        ids.insert(o->id);
    }
    return ids;
}

// One search and what it should find. The fits function states the expected match independently of
// the query, so a fault in the filter cannot hide in the expectation.
struct SearchCase {
    // Some means at least one offer of the line but not all of them, All means the whole line, and
    // Nothing means none.
    enum Expect { Some, All, Nothing };

    const char* name;
    Form form;
    Values values;
    // Besides being an offer of the form's product line.
    std::function<bool(const Offer&)> fits;
    // Cases that should match all or nothing say so; the others rely on this default.
    Expect expect = Some;

    std::string query() const { return formQuery(form, values); }
};
// Without this gtest would print the raw bytes of the struct in a failure message.
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name << ": " << c.query();
}

class ServiceGearSearch : public ::testing::TestWithParam<SearchCase> {};

// The reply holds every offer that fits and no other; nothing fitting is the exact "[]".
TEST_P(ServiceGearSearch, RepliesWithExactlyTheFittingOffers) {
    const auto& c = GetParam();
    const Kind kind = info(c.form).kind;
    std::set<long> expected;
    long ofTheLine = 0;
    for (const auto& o : fixture().offers) {
        // fits knows nothing of product lines, so offers of other lines are left out here before
        // it is asked.
        if (o.kind != kind) {
            continue;
        }
        ++ofTheLine;
        if (c.fits(o)) {
            expected.insert(o.id);
        }
    }
    // The filter is checked first on its own and then through the full reply, so a failure shows
    // whether the filter or the reply writer is at fault.
    EXPECT_EQ(idsOf(find(c.query())), expected);
    const ApiReply reply = answer(fixture(), c.query());
    EXPECT_EQ(reply.status, 200);
    // Guards the case itself. Should the fixture change so that a Some case matches nothing, both
    // sides would be empty and equal, and the case would pass without testing anything.
    switch (c.expect) {
    case SearchCase::Nothing:
        EXPECT_TRUE(expected.empty()) << "the case must fit no offer";
        EXPECT_EQ(reply.body, "[]");
        // There are no records left to compare once the body is the bare empty array.
        return;
    case SearchCase::All:
        EXPECT_EQ(static_cast<long>(expected.size()), ofTheLine) << "the case must fit every offer";
        break;
    case SearchCase::Some:
        EXPECT_FALSE(expected.empty()) << "the case must fit some offers";
        // If the case fitted the whole line, a filter that ignores the query would pass as well.
        EXPECT_LT(static_cast<long>(expected.size()), ofTheLine) << "the case must leave some offers out";
        break;
    }
    // The reply carries the same offers, as records.
    std::set<long> replied;
    // Each record's id is a JSON number here, unlike the caliber ids of the gear lists, which are
    // strings.
    for (const auto& record : Json::parse(reply.body)) {
        replied.insert(record["id"].get<long>());
    }
    EXPECT_EQ(replied, expected);
}

// These must match the fixture's names to the letter, as makerId and the lambdas compare them
// whole. At namespace scope, the lambdas below can use them without a capture.
const std::string kEmberline = "Emberline";
const std::string kBexley = "Bexley";
const std::string kArcwell = "Arcwell";
const std::string kDunmore = "Dunmore Cartridge";
const std::string kKellMoray = "Kell & Moray";
const std::string kMarrick = "Marrick";

// Fits each offer, for the cases that expect the whole product line.
bool any(const Offer&) {
    return true;
}

// Words combine in two ways: an offer must contain all the included words, but one excluded word
// is enough to drop it. So excluding "zzqx lb" leaves no powder, although no offer needs to
// contain zzqx. "0" means no restriction, also for the bullet type, whereas "NaN" matches nothing
// without being an error. Ids belong to their own list: a brand id taken from the magazine makers
// finds no gun, and a cartridge id such as 101 finds no bullets.
INSTANTIATE_TEST_SUITE_P(
    Forms, ServiceGearSearch,
    ::testing::Values(
        SearchCase{"guns_fresh_form", Form::Guns, {}, any, SearchCase::All},
        SearchCase{"guns_caliber_and_maker",
                   Form::Guns,
                   {{"caliber_id", "205"}, {"mfg_id", maker(Form::Guns, kEmberline)}},
                   [](const Offer& o) { return o.caliberId == "205" && o.mfgName == kEmberline; }},
        SearchCase{"guns_quoted_caliber",
                   Form::Guns,
                   {{"caliber_id", "103"}},
                   [](const Offer& o) { return o.caliberId == "103"; }},
        SearchCase{
            "guns_gauge_and_words",
            Form::Guns,
            {{"caliber_id", "403"}, {"include_kw", uriComponent("PUMP shotgun")}},
            [](const Offer& o) { return o.caliberId == "403" && has(o, "pump") && has(o, "shotgun"); }},
        SearchCase{
            "guns_maker_and_excluded_words",
            Form::Guns,
            {{"mfg_id", maker(Form::Guns, kBexley)}, {"exclude_kw", uriComponent("rifle revolver")}},
            [](const Offer& o) { return o.mfgName == kBexley && !has(o, "rifle") && !has(o, "revolver"); }},
        SearchCase{"magazines_caliber_and_maker",
                   Form::Magazines,
                   {{"caliber_id", "104"}, {"mfg_id", maker(Form::Magazines, kKellMoray)}},
                   [](const Offer& o) { return o.caliberId == "104" && o.mfgName == kKellMoray; }},
        SearchCase{"magazines_words",
                   Form::Magazines,
                   {{"include_kw", uriComponent("pack")}, {"exclude_kw", uriComponent("30-round")}},
                   [](const Offer& o) { return has(o, "pack") && !has(o, "30-round"); }},
        SearchCase{"magazines_quoted_rimfire_caliber",
                   Form::Magazines,
                   {{"caliber_id", "302"}},
                   [](const Offer& o) { return o.caliberId == "302"; }},
        SearchCase{"brass_caliber",
                   Form::Brass,
                   {{"caliber_id", "201"}},
                   [](const Offer& o) { return o.caliberId == "201"; }},
        SearchCase{"brass_maker_and_words",
                   Form::Brass,
                   {{"mfg_id", maker(Form::Brass, kDunmore)}, {"include_kw", uriComponent("unprimed")}},
                   [](const Offer& o) { return o.mfgName == kDunmore && has(o, "unprimed"); }},
        SearchCase{"bullets_fresh_form", Form::Bullets, {}, any, SearchCase::All},
        SearchCase{
            "bullets_every_tile",
            Form::Bullets,
            {{"caliber_id", "507"}, {"grains", "168"}, {"type", "target"}},
            [](const Offer& o) { return o.caliberId == "507" && o.grains == 168 && o.type == "target"; }},
        SearchCase{"bullets_caliber_of_an_alias_and_grain",
                   Form::Bullets,
                   {{"caliber_id", "510"}, {"grains", "115"}},
                   [](const Offer& o) { return o.caliberId == "510" && o.grains == 115; }},
        SearchCase{"bullets_unlabelled_caliber",
                   Form::Bullets,
                   {{"caliber_id", "518"}},
                   [](const Offer& o) { return o.caliberId == "518"; }},
        SearchCase{"bullets_defense_of_any_caliber",
                   Form::Bullets,
                   {{"type", "defense"}},
                   [](const Offer& o) { return o.type == "defense"; }},
        SearchCase{"bullets_grain_of_any_caliber",
                   Form::Bullets,
                   {{"grains", "150"}},
                   [](const Offer& o) { return o.grains == 150; }},
        SearchCase{"bullets_maker_and_words",
                   Form::Bullets,
                   {{"mfg_id", maker(Form::Bullets, kMarrick)}, {"exclude_kw", uriComponent("fmj")}},
                   [](const Offer& o) { return o.mfgName == kMarrick && !has(o, "fmj"); }},
        SearchCase{
            "bullets_zero_means_any", Form::Bullets, {{"type", "0"}, {"grains", "0"}}, any, SearchCase::All},
        SearchCase{"powder_maker",
                   Form::Powder,
                   {{"mfg_id", maker(Form::Powder, kArcwell)}},
                   [](const Offer& o) { return o.mfgName == kArcwell; }},
        SearchCase{"powder_words",
                   Form::Powder,
                   {{"include_kw", uriComponent("Smokeless 8 LB")}},
                   [](const Offer& o) { return has(o, "smokeless") && has(o, "8") && has(o, "lb"); }},
        SearchCase{"powder_name_left_out",
                   Form::Powder,
                   {{"exclude_kw", uriComponent("tempo")}},
                   [](const Offer& o) { return !has(o, "tempo"); }},
        SearchCase{"primers_words",
                   Form::Primers,
                   {{"include_kw", uriComponent("small pistol")}, {"exclude_kw", uriComponent("magnum")}},
                   [](const Offer& o) { return has(o, "small") && has(o, "pistol") && !has(o, "magnum"); }},
        SearchCase{"primers_maker_with_a_sign",
                   Form::Primers,
                   {{"mfg_id", maker(Form::Primers, kKellMoray)}},
                   [](const Offer& o) { return o.mfgName == kKellMoray; }},
        SearchCase{"misc_encoded_sign_in_the_words",
                   Form::Misc,
                   {{"include_kw", uriComponent("kell & moray")}},
                   [](const Offer& o) { return has(o, "kell") && has(o, "&") && has(o, "moray"); }},
        SearchCase{"misc_maker_and_words",
                   Form::Misc,
                   {{"mfg_id", maker(Form::Misc, kArcwell)}, {"exclude_kw", uriComponent("die")}},
                   [](const Offer& o) { return o.mfgName == kArcwell && !has(o, "die"); }},
        SearchCase{"nothing_for_guns_of_an_ammunition_brand",
                   Form::Guns,
                   {{"mfg_id", maker(Form::Magazines, kArcwell)}},
                   [](const Offer& o) { return o.mfgName == kArcwell; },
                   SearchCase::Nothing},
        SearchCase{"nothing_for_magazines_of_a_gun_maker",
                   Form::Magazines,
                   {{"mfg_id", maker(Form::Guns, kEmberline)}},
                   [](const Offer& o) { return o.mfgName == kEmberline; },
                   SearchCase::Nothing},
        SearchCase{"nothing_for_a_maker_never_found",
                   Form::Guns,
                   {{"mfg_id", "NaN"}},
                   [](const Offer&) { return false; },
                   SearchCase::Nothing},
        SearchCase{"nothing_for_a_caliber_never_found",
                   Form::Brass,
                   {{"caliber_id", "NaN"}},
                   [](const Offer&) { return false; },
                   SearchCase::Nothing},
        SearchCase{"nothing_for_magazines_of_a_gauge",
                   Form::Magazines,
                   {{"caliber_id", "401"}},
                   [](const Offer& o) { return o.caliberId == "401"; },
                   SearchCase::Nothing},
        SearchCase{"nothing_for_bullets_of_a_cartridge_id",
                   Form::Bullets,
                   {{"caliber_id", "101"}},
                   [](const Offer& o) { return o.caliberId == "101"; },
                   SearchCase::Nothing},
        SearchCase{"nothing_for_a_grain_of_another_caliber",
                   Form::Bullets,
                   {{"caliber_id", "510"}, {"grains", "230"}},
                   [](const Offer& o) { return o.caliberId == "510" && o.grains == 230; },
                   SearchCase::Nothing},
        SearchCase{"nothing_when_one_excluded_word_is_in_every_offer",
                   Form::Powder,
                   {{"exclude_kw", uriComponent("zzqx lb")}},
                   [](const Offer& o) { return !has(o, "lb"); },
                   SearchCase::Nothing},
        SearchCase{"nothing_for_a_word_nobody_uses",
                   Form::Misc,
                   {{"include_kw", uriComponent("zzqx")}},
                   [](const Offer& o) { return has(o, "zzqx"); },
                   SearchCase::Nothing}),
    [](const auto& param) { return std::string(param.param.name); });

// The records of a maker picker: id and name.
std::vector<std::pair<int, std::string>> makers(Form form) {
    std::vector<std::pair<int, std::string>> out;
    // The list comes from a reply and not from the fixture, so the tests see the makers the way a
    // form gets them.
    for (const auto& record : ask(info(form).makerList)) {
        out.emplace_back(record["id"].get<int>(), record["name"].get<std::string>());
    }
    return out;
}

// The caliber records the gun, magazine and brass forms look labels up in, group after group.
std::vector<Json> gearCalibers() {
    std::vector<Json> out;
    // The reply is an array of groups, one per gun, and flattening keeps the order of groups and
    // records. That order matters for the lookup in which the last match wins.
    for (const auto& group : ask("list_calibers=1")) {
        for (const auto& record : group) {
            out.push_back(record);
        }
    }
    return out;
}

// The bullet caliber records, group after group in the order the reply yields them.
std::vector<Json> bulletCalibers() {
    std::vector<Json> out;
    // The reply needs a name of its own: items() refers to the object it is called on, and a
    // temporary would be gone before the loop runs.
    const Json groups = ask("list_bullet_calibers=1");
    for (const auto& [key, group] : groups.items()) {
        for (const auto& record : group) {
            out.push_back(record);
        }
    }
    return out;
}

// Gives the form under test and its product line to the cases. The caliber tests derive from it to
// reuse these two, and are instantiated separately with fewer forms.
class ServiceGearCatalogue : public ::testing::TestWithParam<Form> {
protected:
    Form form() const { return GetParam(); }
    Kind kind() const { return info(form()).kind; }
};

// Each offer names a maker of the form's picker, with its id, and a caliber of the form's caliber
// records by its id and in its description.
TEST_P(ServiceGearCatalogue, OffersUseTheCataloguesIdsAndNames) {
    const auto list = makers(form());
    // Keeps id and name as pairs, so an offer with a listed name but the id of another maker
    // fails.
    const std::set<std::pair<int, std::string>> makerSet(list.begin(), list.end());
    std::map<std::string, std::string> calibers; // id to the name an offer's description shows
    // Bullet records hold the caliber id as a number and the gear records as a string. Both end up
    // as strings here, the form in which an offer holds it.
    if (form() == Form::Bullets) {
        for (const auto& record : bulletCalibers()) {
            const std::string label = record["label"].get<std::string>();
            // A record without a label is known by its first alias, so that is the text its offers
            // must show.
            calibers[std::to_string(record["caliber_id"].get<int>())] =
                label.empty() ? record["aliases"].front().get<std::string>() : label;
        }
    } else {
        for (const auto& record : gearCalibers()) {
            calibers[record["caliber_id"].get<std::string>()] = record["label"].get<std::string>();
        }
    }
    // Matches the forms that have a caliber_id key. Offers of powder, primers and misc are checked
    // for their maker alone.
    const bool withCaliber =
        form() == Form::Guns || form() == Form::Magazines || form() == Form::Brass || form() == Form::Bullets;
    int offers = 0;
    for (const auto& o : fixture().offers) {
        if (o.kind != kind()) {
            continue;
        }
        ++offers;
        EXPECT_TRUE(makerSet.count({o.brandId, o.mfgName})) << o.id << " " << o.mfgName;
        // Searching backwards from position 0 can match just at the start, so this tests for a
        // prefix. The added space makes sure that the name ends there and is not the start of a
        // longer word.
        EXPECT_EQ(o.descr.rfind(o.mfgName + " ", 0), 0u) << o.descr;
        if (!withCaliber) {
            continue;
        }
        // Has to stop the test before the next line: operator[] would insert an empty name for an
        // unknown id, and an empty string is found in any description.
        ASSERT_TRUE(calibers.count(o.caliberId)) << o.id << " " << o.caliberId;
        EXPECT_NE(o.descr.find(calibers[o.caliberId]), std::string::npos) << o.descr;
    }
    // Ensures that the loop saw a real number of offers, since an empty product line would pass
    // each check above.
    EXPECT_GT(offers, 20);
}

// Each maker of the picker, chosen alone, finds that maker's offers.
TEST_P(ServiceGearCatalogue, EveryMakerAloneFindsItsOffers) {
    for (const auto& [id, name] : makers(form())) {
        // The other keys keep the values of a fresh form, so the maker is the sole restriction.
        const auto offers = find(formQuery(form(), {{"mfg_id", std::to_string(id)}}));
        // Each maker on the list must have stock in this form's line, or the picker would offer a
        // choice that leads nowhere.
        EXPECT_FALSE(offers.empty()) << name;
        for (const Offer* o : offers) {
            EXPECT_EQ(o->mfgName, name);
            EXPECT_EQ(o->kind, kind());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ServiceGearCatalogue,
                         ::testing::Values(Form::Guns, Form::Magazines, Form::Brass, Form::Bullets,
                                           Form::Powder, Form::Primers, Form::Misc),
                         formCaseName);

// The forms whose caliber tile offers every gun's calibers.
class ServiceGearCalibers : public ServiceGearCatalogue {};

// A caliber chosen by its picker label: the form's lookup (quotes left out on both sides, the last
// match winning) finds its own record, and the search finds only that caliber's offers. Gauges
// have no magazines or brass, so those choices answer "[]".
TEST_P(ServiceGearCalibers, EveryChoiceFindsFittingOffers) {
    const auto records = gearCalibers();
    int stocked = 0;
    for (const auto& chosen : records) {
        // The label is reduced in the same way as the records below, so the quotes play no part in
        // the match.
        const std::string label = withoutQuotes(chosen["label"].get<std::string>());
        std::string id;
        // Runs to the end without a break, as the last match has to win. If two labels became
        // equal once their quotes were gone, the earlier record would end up with the later one's
        // id and fail the ASSERT below.
        for (const auto& record : records) {
            if (withoutQuotes(record["label"].get<std::string>()) == label) {
                id = record["caliber_id"].get<std::string>();
            }
        }
        ASSERT_EQ(id, chosen["caliber_id"].get<std::string>()) << label << " is not told apart";
        const std::string query = formQuery(form(), {{"caliber_id", id}});
        const auto offers = find(query);
        // An empty result passes here, since some calibers have no offers; the count at the end
        // limits how many.
        for (const Offer* o : offers) {
            EXPECT_EQ(o->caliberId, id) << label;
        }
        const Caliber* caliber = fixture().findCaliber(id);
        ASSERT_NE(caliber, nullptr) << id;
        // Guns come in gauges, so the guns form is exempt. For the others the reply must be
        // exactly the empty array and not an error.
        if (form() != Form::Guns && caliber->gun == Gun::Shotgun) {
            EXPECT_EQ(answer(fixture(), query).body, "[]") << label;
        }
        stocked += !offers.empty();
    }
    // More than half of the calibers must lead to offers. The division rounds down, so 21 records
    // would need at least 11.
    EXPECT_GT(stocked, static_cast<int>(records.size()) / 2);
}

// Bullets pick from a caliber list of their own and have a separate test below; the remaining
// forms have no caliber.
INSTANTIATE_TEST_SUITE_P(Forms, ServiceGearCalibers,
                         ::testing::Values(Form::Guns, Form::Magazines, Form::Brass), formCaseName);

// Drops repeats and order. Callers compare its size with that of the reply to detect a weight
// listed twice: [55,40,55] has three entries but gives a set of two.
std::set<int> grainsOf(const Json& reply) {
    std::set<int> grains;
    for (const auto& g : reply) {
        grains.insert(g.get<int>());
    }
    return grains;
}

// The weights of the bullet offers, those without one (0) left out; all calibers for "".
std::set<int> offerGrains(const std::string& caliberId) {
    std::set<int> grains;
    for (const auto& o : fixture().offers) {
        // A grain value of 0 means that the offer states no weight, and such a weight must not
        // show up in a picker.
        if (o.kind == Kind::Bullets && o.grains != 0 && (caliberId.empty() || o.caliberId == caliberId)) {
            grains.insert(o.grains);
        }
    }
    return grains;
}

// The start-up list holds the weights of every bullet offer, a caliber's list those of its own
// offers, each once: every weight a picker shows finds offers.
TEST(ServiceBulletCatalogue, GrainListsHoldTheWeightsOnOffer) {
    const Json all = ask("list_bullet_grains=1");
    EXPECT_EQ(grainsOf(all), offerGrains(""));
    // The set comparison above would accept a repeated weight; this one does not.
    EXPECT_EQ(grainsOf(all).size(), all.size());
    for (const auto& record : bulletCalibers()) {
        const std::string id = std::to_string(record["caliber_id"].get<int>());
        const Json grains = ask("list_bullet_grains=1&bullet_caliber_id=" + id);
        // Each bullet caliber must have at least one offer with a weight, including the records
        // without a label.
        EXPECT_FALSE(grains.empty()) << record;
        EXPECT_EQ(grainsOf(grains), offerGrains(id)) << record;
        EXPECT_EQ(grainsOf(grains).size(), grains.size()) << record;
    }
    bool weightless = false;
    for (const auto& o : fixture().offers) {
        weightless |= o.kind == Kind::Bullets && o.grains == 0;
    }
    // Keeps the exclusion of 0 meaningful: without such an offer, a list that let 0 through could
    // not be noticed.
    EXPECT_TRUE(weightless) << "some bullet offer lacks its weight, for the app's \"?\"";
}

// The picker's sections as the catalogue builds them from the records: diameters, generic
// calibers, and the cartridges with every alias of a labelled record.
std::vector<std::string> pickerEntries() {
    std::vector<std::string> diameters, generic, cartridges;
    for (const auto& record : bulletCalibers()) {
        const std::string label = record["label"].get<std::string>();
        // Skips the whole record, so the aliases of an unlabelled caliber are not picker entries
        // either.
        if (label.empty()) {
            continue;
        }
        // Tested before the diameter, because a label can contain both words and then belongs to
        // the generic calibers. The fixture tests make sure that such a label exists.
        if (label.find("unspeci") != std::string::npos) {
            generic.push_back(label);
        } else if (label.find("diam.") != std::string::npos) {
            diameters.push_back(label);
        } else {
            cartridges.push_back(label);
        }
        // Aliases go to the cartridges whichever section their label went to.
        for (const auto& alias : record["aliases"]) {
            cartridges.push_back(alias.get<std::string>());
        }
    }
    // The sections are joined in a fixed order: diameters, generic calibers, cartridges.
    std::vector<std::string> out = diameters;
    out.insert(out.end(), generic.begin(), generic.end());
    out.insert(out.end(), cartridges.begin(), cartridges.end());
    return out;
}

// Every entry of the bullet form's caliber picker, looked up by label or alias as the form does,
// gives a caliber whose grain list leads, grain by grain, to offers of that caliber and weight.
TEST(ServiceBulletCatalogue, EveryPickerEntryAndGrainFindsFittingOffers) {
    const auto records = bulletCalibers();
    int byAlias = 0;
    for (const std::string& entry : pickerEntries()) {
        int id = -1;
        bool alias = false;
        // Goes through all the records without a break, so a later match replaces an earlier one.
        // The alias flag is set again with each match and so describes the one that won.
        for (const auto& record : records) {
            if (record["label"] == entry) {
                id = record["caliber_id"].get<int>();
                alias = false;
            }
            // Checked after the label, so within one record an alias equal to the label would
            // count as an alias.
            for (const auto& name : record["aliases"]) {
                if (name == entry) {
                    id = record["caliber_id"].get<int>();
                    alias = true;
                }
            }
        }
        // Must stop the test, since -1 would otherwise go into the queries below as a caliber id.
        ASSERT_NE(id, -1) << entry;
        byAlias += alias;
        const std::string caliberId = std::to_string(id);
        const auto offers = find(formQuery(Form::Bullets, {{"caliber_id", caliberId}}));
        // Stricter than for the gear forms: a bullet caliber on the picker may not be without
        // stock.
        EXPECT_FALSE(offers.empty()) << entry;
        for (const Offer* o : offers) {
            EXPECT_EQ(o->caliberId, caliberId) << entry;
        }
        // The weights are taken from the caliber's own list, so this follows the two steps a user
        // takes: first the caliber, then one of the weights it shows.
        for (const auto& grain : ask("list_bullet_grains=1&bullet_caliber_id=" + caliberId)) {
            const std::string label = std::to_string(grain.get<int>());
            const auto withGrain =
                find(formQuery(Form::Bullets, {{"caliber_id", caliberId}, {"grains", label}}));
            EXPECT_FALSE(withGrain.empty()) << entry << " " << label;
            for (const Offer* o : withGrain) {
                EXPECT_EQ(o->caliberId, caliberId) << entry;
                EXPECT_EQ(o->grains, grain.get<int>()) << entry;
            }
        }
    }
    // At least six entries must have been resolved through an alias, so that path is known to be
    // exercised.
    EXPECT_GT(byAlias, 5);
}

// A hand-made stock: the grain lists come from the offers, not from what a caliber might carry.
TEST(ServiceBulletCatalogue, GrainListsComeFromTheOffers) {
    Fixture f;
    // The weights given to the calibers differ from the stock on purpose: 999 and 77 are never
    // offered, and caliber 602 is offered with 62, which its record does not name. A list built
    // from the records would therefore show.
    f.bulletCalibers = {{601, ".224 diam.", {}, "d224", {40, 55, 999}},
                        {602, "Lot", {"Mixed"}, "misc", {77}}};
    const auto offer = [&](int caliber, int grains) {
        Offer o;
        // Numbers the offers from 1 in the order they are added.
        o.id = static_cast<long>(f.offers.size() + 1);
        o.kind = Kind::Bullets;
        o.caliberId = std::to_string(caliber);
        o.grains = grains;
        f.offers.push_back(o);
    };
    // Caliber 601 gets 55, 0, 40 and 55 in this order. The 0 is no weight and the second 55 is a
    // repeat, so its list is [55,40].
    offer(601, 55);
    offer(601, 0);
    offer(601, 40);
    offer(601, 55);
    offer(602, 62);
    // An ammunition offer of another line with the same caliber id lends it no weight.
    offer(601, 300);
    // Changes the offer added just before, so the two lines have to stay together. The 300 must
    // then be missing from all the lists.
    f.offers.back().kind = Kind::Ammo;
    // A caliber of 0 asks for all of them, like leaving the key out, and that list comes in
    // ascending order, while the list of one caliber keeps the order of the stock. An id without
    // offers, such as 603, and the text NaN both give an empty array with status 200.
    const struct {
        const char* query;
        const char* reply;
    } cases[] = {
        {"list_bullet_grains=1", "[40,55,62]"},
        {"list_bullet_grains=1&bullet_caliber_id=0", "[40,55,62]"},
        // In stock order: the app sorts.
        {"list_bullet_grains=1&bullet_caliber_id=601", "[55,40]"},
        {"list_bullet_grains=1&bullet_caliber_id=602", "[62]"},
        {"list_bullet_grains=1&bullet_caliber_id=603", "[]"},
        {"list_bullet_grains=1&bullet_caliber_id=NaN", "[]"},
    };
    for (const auto& c : cases) {
        const ApiReply reply = answer(f, c.query);
        EXPECT_EQ(reply.status, 200) << c.query;
        // Compares the text itself, so the order of the weights counts, which the set comparisons
        // of the earlier tests ignore.
        EXPECT_EQ(reply.body, c.reply) << c.query;
    }
}

} // namespace
} // namespace pv::service
