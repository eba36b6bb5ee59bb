/*
 * Checks the offer search at two levels: whole query strings run through findOffers or answerQuery
 * against generated data, and the single-value matchers for ids, keywords, lot sizes, shipping and
 * purchase limits called directly on tables of cases. The query tests share one fixture built from
 * a fixed seed, so their expectations rest on what that seed yields, such as more than 104 handgun
 * offers. Most of them start from a base query that filters nothing beyond its product line,
 * change one key, and compare the two results. The matcher tables then pin down edge values such
 * as blank, zero or unreadable text.
 */
#include "service/OfferFilter.h"
#include "service/Api.h"

#include "CaseName.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>

namespace pv::service {
namespace {

// The static local is built on the first call and then reused, so every test sees the same offers.
// That first call can come before any test body runs, because the case table below asks for brand
// ids while the tests are being registered.
const Fixture& fixture() {
    static const Fixture f = Fixture::generate(kDefaultSeed);
    return f;
}

std::string lower(std::string s) {
    for (char& c : s) {
        // tolower is undefined for negative values other than EOF, and plain char may be signed,
        // so the character goes through unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// The base query with one key set (replaced where present, appended where not).
Query with(const std::string& base, const std::string& key, const std::string& value) {
    // Works on the parsed pairs, not on the text, so a value is stored as it stands: the plus in
    // 1000+ or the quote in 1-3/4" Mini needs no escaping. For kHandgun, grains=115 takes the
    // place of grains=0, while hidelimits is not in the base and goes to the end.
    std::vector<Query::Pair> pairs = Query::parse(base).pairs();
    // Finds the first pair with this key; if a base repeated a key, the later pairs would keep
    // their old values.
    auto it = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == key; });
    if (it != pairs.end()) {
        it->second = value;
    } else {
        pairs.emplace_back(key, value);
    }
    return Query(std::move(pairs));
}

// Runs a search that is expected to succeed. Searches that should report an error call findOffers
// directly instead.
std::vector<const Offer*> find(const Query& q) {
    std::string error;
    auto offers = findOffers(fixture(), q, error);
    // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void. A failure
    // is recorded and the caller still gets the list.
    EXPECT_EQ(error, "");
    return offers;
}

// The base queries carry their filter keys with a zero or blank value, which means no filter. Each
// therefore returns its whole product line, the larger set that a narrowed search is compared
// with. The cases keep pointers to these strings, so the strings must outlive the tests.
const std::string kHandgun =
    "find_ammo=1&gun=handgun&grains=0&mfg_id=0&caliber_id=0&type=&include_kw=&exclude_kw="
    "&shipping=&casing=&condition=&rounds=";
const std::string kRifle =
    "find_ammo=1&gun=rifle&grains=0&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=&shipping="
    "&casing=&condition=&rounds=";
// Shotgun searches carry shot_size and shell_length where the handgun and rifle ones carry grains.
const std::string kShotgun =
    "find_ammo=1&gun=shotgun&shot_size=0&shell_length=0&mfg_id=0&caliber_id=0&include_kw="
    "&exclude_kw=&shipping=&casing=&condition=&rounds=";
const std::string kGuns = "find_guns=1&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=";
const std::string kMags = "find_magazines=1&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=";
// For reloading goods the product line is chosen by two keys: find_reloading, and reloading_type
// for brass, bullets or powder.
const std::string kBrass =
    "find_reloading=1&reloading_type=brass&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=";
const std::string kBullets =
    "find_reloading=1&reloading_type=bullets&grains=0&caliber_id=0&mfg_id=0&type=&include_kw="
    "&exclude_kw=";
const std::string kPowder = "find_reloading=1&reloading_type=powder&mfg_id=0&include_kw=&exclude_kw=";

// One key to change in a base query, with a predicate that states on its own terms what each
// remaining offer must look like.
struct NarrowCase {
    const char* name;
    const std::string* base;
    const char* key;
    std::string value;
    std::function<bool(const Offer&)> holds;
};
// GoogleTest finds PrintTo through the namespace of the type, so it has to be declared next to it.
// The predicate is left out because a std::function has no readable form.
void PrintTo(const NarrowCase& c, std::ostream* os) {
    *os << c.name << ": " << c.key << "=" << c.value;
}

class ServiceOfferFilterNarrow : public ::testing::TestWithParam<NarrowCase> {};

// Each key keeps only the offers it names: fewer than without it, none of them wrong.
TEST_P(ServiceOfferFilterNarrow, KeyNarrowsTheOffers) {
    const auto& c = GetParam();
    const auto all = find(Query::parse(*c.base));
    const auto some = find(with(*c.base, c.key, c.value));
    // An empty result would satisfy both the size check and the loop below without proving
    // anything, so the test stops here.
    ASSERT_FALSE(some.empty()) << c.name;
    // Strictly fewer, because a key that the search ignored would return the full list. The
    // fixture must therefore hold offers on both sides of each filter.
    EXPECT_LT(some.size(), all.size()) << c.name;
    for (const Offer* o : some) {
        EXPECT_TRUE(c.holds(*o)) << c.name << ": offer " << o->id << " " << o->descr;
    }
}

// Reads the id from the fixture, so the query text and the predicate name the same brand whatever
// the generator assigns. The brand list must not be empty, as front() on an empty vector is
// undefined.
int firstBrand() {
    return fixture().brands.front().id;
}
// Gun makers have a list of their own, so the gun case takes its id from there, while the ammo and
// powder cases use firstBrand().
int firstGunBrand() {
    return fixture().gunBrands.front().id;
}

// Each entry pairs a changed key with its predicate. Names must stay unique, also after spaces are
// replaced, because they become test names.
INSTANTIATE_TEST_SUITE_P(Keys, ServiceOfferFilterNarrow,
                         ::testing::Values(
                             NarrowCase{"caliber", &kHandgun, "caliber_id", "101",
                                        [](const Offer& o) { return o.caliberId == "101"; }},
                             NarrowCase{"grains", &kHandgun, "grains", "115",
                                        [](const Offer& o) { return o.grains == 115; }},
                             NarrowCase{"brand", &kHandgun, "mfg_id", std::to_string(firstBrand()),
                                        [](const Offer& o) { return o.brandId == firstBrand(); }},
                             NarrowCase{"type", &kHandgun, "type", "defense",
                                        [](const Offer& o) { return o.type == "defense"; }},
                             NarrowCase{"include", &kHandgun, "include_kw", "hollow POINT",
                                        [](const Offer& o) {
                                            // Keywords match in any letter case, so the
                                            // description is lowered before the lookup. The query
                                            // "hollow POINT" is two separate words: both must
                                            // occur, but not necessarily side by side or in that
                                            // order.
                                            const auto d = lower(o.descr);
                                            return d.find("hollow") != std::string::npos &&
                                                   d.find("point") != std::string::npos;
                                        }},
                             NarrowCase{"exclude", &kHandgun, "exclude_kw", "fmj 9x19mm",
                                        [](const Offer& o) {
                                            const auto d = lower(o.descr);
                                            // One excluded word is enough to drop an offer, so a
                                            // remaining offer may contain neither of the two.
                                            return d.find("fmj") == std::string::npos &&
                                                   d.find("9x19mm") == std::string::npos;
                                        }},
                             NarrowCase{"shipping free", &kHandgun, "shipping", "free",
                                        [](const Offer& o) {
                                            // The free filter also lets through conditionally free
                                            // offers.
                                            return o.shipping == "free" || o.shipping == "conditionally free";
                                        }},
                             NarrowCase{"shipping below average", &kRifle, "shipping", "average",
                                        [](const Offer& o) {
                                            // The named level is an upper bound that is itself
                                            // left out: average keeps low and everything cheaper,
                                            // but not average.
                                            return o.shipping == "free" ||
                                                   o.shipping == "conditionally free" ||
                                                   o.shipping == "lowest" || o.shipping == "low";
                                        }},
                             NarrowCase{"shipping no highest", &kRifle, "shipping", "highest",
                                        [](const Offer& o) {
                                            // Offers with no shipping level are dropped too, since
                                            // an unset level cannot be shown to lie below highest.
                                            return o.shipping != "highest" && !o.shipping.empty();
                                        }},
                             NarrowCase{"casing", &kRifle, "casing", "steel",
                                        [](const Offer& o) { return o.casing == "steel"; }},
                             NarrowCase{"casing aluminum", &kHandgun, "casing", "aluminum",
                                        [](const Offer& o) { return o.casing == "aluminum"; }},
                             NarrowCase{"condition", &kRifle, "condition", "remanufactured",
                                        [](const Offer& o) { return o.condition == "remanufactured"; }},
                             NarrowCase{"lot exact", &kHandgun, "rounds", "50",
                                        [](const Offer& o) { return o.numRounds == 50; }},
                             NarrowCase{"lot range", &kHandgun, "rounds", "1-100",
                                        [](const Offer& o) { return o.numRounds <= 100; }},
                             NarrowCase{"lot open", &kRifle, "rounds", "1000+",
                                        [](const Offer& o) { return o.numRounds >= 1000; }},
                             NarrowCase{"hide limits", &kHandgun, "hidelimits", "1",
                                        [](const Offer& o) { return !hasPurchaseLimit(o.purchaseLimit); }},
                             NarrowCase{"gauge", &kShotgun, "caliber_id",
                                        "402", [](const Offer& o) { return o.caliberId == "402"; }},
                             NarrowCase{"shot size", &kShotgun, "shot_size", "BB",
                                        [](const Offer& o) { return o.shotSize == "BB"; }},
                             NarrowCase{"shell length", &kShotgun, "shell_length", "1-3/4\" Mini",
                                        [](const Offer& o) { return o.shellLength == "1-3/4\" Mini"; }},
                             NarrowCase{"gun caliber", &kGuns, "caliber_id",
                                        "201", [](const Offer& o) { return o.caliberId == "201"; }},
                             NarrowCase{"gun maker", &kGuns, "mfg_id", std::to_string(firstGunBrand()),
                                        [](const Offer& o) { return o.brandId == firstGunBrand(); }},
                             NarrowCase{"magazine keywords", &kMags, "include_kw", "3 pack",
                                        [](const Offer& o) {
                                            const auto d = lower(o.descr);
                                            return d.find('3') != std::string::npos &&
                                                   d.find("pack") != std::string::npos;
                                        }},
                             NarrowCase{"brass caliber", &kBrass, "caliber_id", "101",
                                        [](const Offer& o) { return o.caliberId == "101"; }},
                             NarrowCase{"bullet caliber", &kBullets, "caliber_id", "507",
                                        [](const Offer& o) { return o.caliberId == "507"; }},
                             NarrowCase{"bullet grains", &kBullets, "grains", "150",
                                        [](const Offer& o) { return o.grains == 150; }},
                             NarrowCase{"bullet type", &kBullets, "type", "target",
                                        [](const Offer& o) { return o.type == "target"; }},
                             NarrowCase{"powder maker", &kPowder, "mfg_id", std::to_string(firstBrand()),
                                        [](const Offer& o) { return o.brandId == firstBrand(); }}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in test
                             // names, so "shipping free" becomes shipping_free.
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

TEST(ServiceOfferFilter, BlanksOnlyWithShowBlanks) {
    const auto without = find(Query::parse(kHandgun));
    EXPECT_TRUE(std::none_of(without.begin(), without.end(), [](const Offer* o) { return o->blank; }));
    // The trailing underscore keeps the variable apart from the helper with(), which its own
    // initializer calls.
    const auto with_ = find(with(kHandgun, "showblanks", "1"));
    const auto blanks = std::count_if(with_.begin(), with_.end(), [](const Offer* o) { return o->blank; });
    // Without at least one blank offer in the fixture, the size comparison below would hold even
    // if the key did nothing.
    EXPECT_GT(blanks, 0);
    // The key may only add blank offers and must not remove or repeat others: 200 offers without
    // it and 5 blanks must give exactly 205. The cast avoids comparing signed with unsigned, as
    // count_if returns a signed type.
    EXPECT_EQ(with_.size(), without.size() + static_cast<std::size_t>(blanks));
}

// Checks that the keys choosing a product line let no offer of another line through.
TEST(ServiceOfferFilter, SearchesStayWithinTheirProductLine) {
    const struct {
        const std::string* base;
        Kind kind;
    } cases[] = {{&kHandgun, Kind::Ammo}, {&kGuns, Kind::Guns},       {&kMags, Kind::Magazines},
                 {&kBrass, Kind::Brass},  {&kBullets, Kind::Bullets}, {&kPowder, Kind::Powder}};
    for (const auto& c : cases) {
        const auto offers = find(Query::parse(*c.base));
        ASSERT_FALSE(offers.empty()) << *c.base;
        for (const Offer* o : offers) {
            EXPECT_EQ(o->kind, c.kind) << *c.base;
        }
    }
    // Kind is the same for all ammunition, so the gun type needs a check of its own.
    for (const Offer* o : find(Query::parse(kRifle))) {
        EXPECT_EQ(o->gun, Gun::Rifle);
    }
}

TEST(ServiceOfferFilter, CheapestPerUnitFirst) {
    const auto offers = find(Query::parse(kRifle));
    // A list of zero or one offers always counts as sorted, so the check needs several.
    ASSERT_GT(offers.size(), 2u);
    // Equal unit prices side by side are allowed; only a cheaper offer after a dearer one fails.
    EXPECT_TRUE(std::is_sorted(offers.begin(), offers.end(),
                               [](const Offer* a, const Offer* b) { return a->unitPrice < b->unitPrice; }));
}

TEST(ServiceOfferFilter, SomeSearchesPassTheListingsLimit) {
    // The listings show at most 104 rows; these searches have more.
    EXPECT_GT(find(Query::parse(kHandgun)).size(), 104u);
    // Most filter keys are absent here, and absent keys must filter nothing. The extra pw key must
    // not cause an error either, which find() checks.
    EXPECT_GT(find(Query::parse("find_ammo=1&gun=handgun&caliber_id=101&pw=x")).size(), 104u);
}

struct EmptyCase {
    const char* name;
    std::string raw;
};
void PrintTo(const EmptyCase& c, std::ostream* os) {
    *os << c.name << ": " << c.raw;
}

class ServiceOfferFilterEmpty : public ::testing::TestWithParam<EmptyCase> {};

// Nothing found is the exact two-character reply.
TEST_P(ServiceOfferFilterEmpty, RepliesExactlyEmptyBrackets) {
    // Goes through answerQuery, so the status and the serialized body are covered as well as the
    // search.
    const ApiReply reply = answerQuery(fixture(), Query::parse(GetParam().raw), {"http://127.0.0.1:1/"});
    // Finding nothing is a successful answer, unlike the unknown product lines tested below.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "[]");
}

// Each query is valid but matches nothing for a different reason. NaN as a maker id must select no
// offers and must not be taken for the zero that means any maker.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceOfferFilterEmpty,
    ::testing::Values(
        EmptyCase{"caliber_without_stock", "find_ammo=1&gun=handgun&grains=0&mfg_id=0&caliber_id=114&type="},
        EmptyCase{"unmatched_brand", "find_guns=1&caliber_id=0&mfg_id=NaN&include_kw=&exclude_kw="},
        EmptyCase{"keyword_nobody_uses", "find_magazines=1&caliber_id=0&mfg_id=0&include_kw=zzqx"},
        EmptyCase{"grain_of_another_caliber", "find_ammo=1&gun=rifle&grains=9999&caliber_id=0&mfg_id=0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing or unknown gun or reloading_type gives an empty list together with an error text. The
// text is what tells this apart from a valid search that found nothing.
TEST(ServiceOfferFilter, UnknownLinesAreErrors) {
    for (const char* raw :
         {"find_ammo=1&gun=cannon", "find_ammo=1", "find_reloading=1&reloading_type=wads"}) {
        // Declared inside the loop so that a message from one query cannot satisfy the check for
        // the next.
        std::string error;
        EXPECT_TRUE(findOffers(fixture(), Query::parse(raw), error).empty()) << raw;
        EXPECT_FALSE(error.empty()) << raw;
    }
}

// The id is a double, which allows ids with a fraction such as 7.5.
struct IdCase {
    const char* text;
    double id;
    bool matches;

    // Builds the test name from both values, since the same filter text occurs with different ids.
    // Blank text is replaced by a word so that the name shows it.
    std::string name() const {
        return testing::caseName(*text ? text : "empty") + "_vs_" +
               testing::caseName(::testing::PrintToString(id));
    }
};
void PrintTo(const IdCase& c, std::ostream* os) {
    *os << "filter \"" << c.text << "\" " << (c.matches ? "matches " : "does not match ") << c.id;
}

class ServiceIdFilter : public ::testing::TestWithParam<IdCase> {};

TEST_P(ServiceIdFilter, Matches) {
    EXPECT_EQ(IdFilter::parse(GetParam().text).matches(GetParam().id), GetParam().matches) << GetParam().text;
}

// Zero and blank match any id. Other text is compared as a number, so "101.0" matches 101. Text
// that is not wholly a number matches nothing: "10x" does not match 10, and "abc" neither matches
// 0 nor turns into the any-id filter.
INSTANTIATE_TEST_SUITE_P(Cases, ServiceIdFilter,
                         ::testing::Values(IdCase{"0", 101, true}, IdCase{"", 101, true},
                                           IdCase{"101", 101, true}, IdCase{"101", 102, false},
                                           IdCase{"101.0", 101, true}, IdCase{"NaN", 101, false},
                                           IdCase{"abc", 0, false}, IdCase{"7.5", 7.5, true},
                                           IdCase{"10x", 10, false}),
                         [](const auto& info) { return info.param.name(); });

struct KeywordCase {
    const char* name;
    const char* text;
    const char* include;
    const char* exclude;
    bool matches;
};
void PrintTo(const KeywordCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.text << "\" with include \"" << c.include << "\" and exclude \"" << c.exclude
        << "\"" << (c.matches ? " matches" : " does not match");
}

class ServiceKeywords : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(ServiceKeywords, Matches) {
    const auto& c = GetParam();
    EXPECT_EQ(matchesKeywords(c.text, c.include, c.exclude), c.matches) << c.include << " / " << c.exclude;
}

// An offer matches when its text contains every include word and no exclude word, in any letter
// case. "fmj jhp" as include fails because jhp is missing, and "jhp Fmj" as exclude fails because
// fmj is present. Extra spaces produce no words, so a single space excludes nothing, and exclusion
// wins when a word is in both lists.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceKeywords,
    ::testing::Values(
        KeywordCase{"NoKeywords", "Arcwell 9x19mm 115gr FMJ", "", "", true},
        KeywordCase{"IncludeInAnotherCase", "Arcwell 9x19mm 115gr FMJ", "fmj", "", true},
        KeywordCase{"IncludeEveryWord", "Arcwell 9x19mm 115gr FMJ", "FMJ arcwell", "", true},
        KeywordCase{"IncludeAMissingWord", "Arcwell 9x19mm 115gr FMJ", "fmj jhp", "", false},
        KeywordCase{"ExcludeAMissingWord", "Arcwell 9x19mm 115gr FMJ", "", "jhp", true},
        KeywordCase{"ExcludeAPresentWord", "Arcwell 9x19mm 115gr FMJ", "", "jhp Fmj", false},
        KeywordCase{"SpacesAroundWords", "Arcwell 9x19mm 115gr FMJ", "  115gr  ", " ", true},
        KeywordCase{"IncludeASign", "Kell & Moray .22 LR", "&", "", true},
        KeywordCase{"RepeatedWordInAnyCase", "Arcwell 9x19mm 115gr FMJ", "fmj FMJ Fmj", "jhp JHP", true},
        KeywordCase{"ExcludeBeatsInclude", "Arcwell 9x19mm 115gr FMJ", "arcwell", "arcwell", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct LotCase {
    const char* name;
    int rounds;
    const char* lot;
    bool matches;
};
void PrintTo(const LotCase& c, std::ostream* os) {
    *os << c.name << ": " << c.rounds << " rounds " << (c.matches ? "match" : "do not match") << " lot \""
        << c.lot << "\"";
}

class ServiceLotSize : public ::testing::TestWithParam<LotCase> {};

TEST_P(ServiceLotSize, Matches) {
    EXPECT_EQ(matchesLotSize(GetParam().rounds, GetParam().lot), GetParam().matches)
        << GetParam().rounds << " in " << GetParam().lot;
}

// Ranges include both ends, so 1-100 takes 1 and 100 but not 101, and 1000+ starts at 1000 itself.
// Blank and "0" accept any lot, while unreadable text such as "fifty" or "-" accepts none.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceLotSize,
    ::testing::Values(LotCase{"AnyLot", 50, "", true}, LotCase{"ExactLot", 50, "50", true},
                      LotCase{"OtherLot", 20, "50", false}, LotCase{"RangeStart", 1, "1-100", true},
                      LotCase{"RangeEnd", 100, "1-100", true}, LotCase{"PastTheRange", 101, "1-100", false},
                      LotCase{"LaterRangeStart", 250, "250-500", true},
                      LotCase{"OpenRangeStart", 1000, "1000+", true},
                      LotCase{"BeforeTheOpenRange", 999, "1000+", false},
                      LotCase{"WordLot", 50, "fifty", false}, LotCase{"DashLot", 50, "-", false},
                      LotCase{"ZeroLotIsAny", 325, "0", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShippingCase {
    const char* shipping;
    const char* filter;
    bool matches;

    // A blank level and a blank filter get different words, so the case with both blank still has
    // a readable name.
    std::string name() const {
        return testing::caseName(*shipping ? shipping : "unset") + "_for_" +
               testing::caseName(*filter ? filter : "any");
    }
};
void PrintTo(const ShippingCase& c, std::ostream* os) {
    *os << "shipping \"" << c.shipping << "\" " << (c.matches ? "matches" : "does not match") << " filter \""
        << c.filter << "\"";
}

class ServiceShipping : public ::testing::TestWithParam<ShippingCase> {};

TEST_P(ServiceShipping, Matches) {
    EXPECT_EQ(matchesShipping(GetParam().shipping, GetParam().filter), GetParam().matches)
        << GetParam().shipping << " / " << GetParam().filter;
}

// The levels rise from lowest through low, average and high to highest, and a level filter keeps
// what lies below it: average passes high but not average. Blank and "0" filter nothing, so even
// an unset level passes. An unknown filter such as "cheap" matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceShipping,
    ::testing::Values(ShippingCase{"highest", "", true}, ShippingCase{"", "", true},
                      ShippingCase{"free", "free", true}, ShippingCase{"conditionally free", "free", true},
                      ShippingCase{"lowest", "free", false}, ShippingCase{"low", "average", true},
                      ShippingCase{"average", "average", false}, ShippingCase{"average", "high", true},
                      ShippingCase{"high", "high", false}, ShippingCase{"high", "highest", true},
                      ShippingCase{"highest", "highest", false}, ShippingCase{"", "highest", false},
                      ShippingCase{"low", "cheap", false}, ShippingCase{"highest", "0", true}),
    [](const auto& info) { return info.param.name(); });

// The limit is kept as JSON because it can be a number, text, a boolean or null, and the matcher
// has to handle each.
struct LimitCase {
    const char* name;
    nlohmann::json limit;
    bool set;
};
// dump() puts quotes around text, so the number 0 and the text "0" can be told apart in a failure
// message.
void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name << ": " << c.limit.dump() << (c.set ? " is a limit" : " is no limit");
}

class ServicePurchaseLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ServicePurchaseLimit, Set) {
    EXPECT_EQ(hasPurchaseLimit(GetParam().limit), GetParam().set) << GetParam().limit;
}

// Null, false, blank text and zero in any spelling, including "0.0", mean no limit. Other values
// count as one, even a word such as "two" that cannot be read as a number, and spaces around a
// number do not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServicePurchaseLimit,
    ::testing::Values(LimitCase{"NumberZero", 0, false}, LimitCase{"TextZero", "0", false},
                      LimitCase{"EmptyText", "", false}, LimitCase{"Null", nullptr, false},
                      LimitCase{"TextZeroPointZero", "0.0", false}, LimitCase{"Spaces", "  ", false},
                      LimitCase{"False", false, false}, LimitCase{"NumberTwo", 2, true},
                      LimitCase{"TextFive", "5", true}, LimitCase{"Word", "two", true},
                      LimitCase{"PaddedThree", " 3 ", true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pv::service
