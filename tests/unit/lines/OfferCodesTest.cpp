/*
 * Checks how fields of an offer become the texts and flags shown in a listing. The first tests
 * take one field at a time through the offerCodes functions, with the field missing, null, of
 * another type or slightly misspelled. Later tests pass whole offers to offerRow and compare what
 * each product kind shows, including the redirect address made from the id. An empty optional
 * means that nothing is shown, which the tests keep apart from an empty text.
 */
#include "app/lines/productLines.h"

#include <gtest/gtest.h>

using app::productKind;
using pv::json::Value;
namespace codes = app::offerCodes;

namespace {

// A field as the service may send it: JSON text, or absent.
struct field {
    const char* json; // nullptr: the field is missing
    // A missing field and a JSON null are different inputs: the first gives nullopt, the second a
    // value that holds null. A case whose text is not valid JSON would also give nullopt and
    // silently test the missing field, so strings need their inner quotes.
    std::optional<Value> value() const {
        if (!json)
            return std::nullopt;
        return pv::json::parse(json);
    }
};

// The pointer leads into the optional itself, so the optional has to outlive it. That is why the
// tests keep the value in a local variable before the call.
const Value* ptr(const std::optional<Value>& v) {
    return v ? &*v : nullptr;
}

struct textCase {
    field in;
    std::optional<std::string> shown; // nullopt: hidden
};

} // namespace

TEST(DisplayCodes, Shipping) {
    // {field, ammunition listing, every other listing}
    struct row {
        field in;
        std::optional<std::string> ammo, other;
    };
    const std::vector<row> cases = {
        {{R"("lowest")"}, "$", "$"},
        {{R"("low")"}, "$$", "$$"},
        {{R"("average")"}, "$$$", "$$$"},
        {{R"("high")"}, "$$$$", "$$$$"},
        {{R"("highest")"}, "$$$$$", "$$$$$"},
        {{R"("free")"}, "Free", "Free"},
        {{R"("conditionally free")"}, "Free*", std::nullopt},
        {{R"("")"}, std::nullopt, std::nullopt},
        {{nullptr}, std::nullopt, std::nullopt},
        {{"null"}, std::nullopt, std::nullopt},
        {{R"("Free")"}, std::nullopt, std::nullopt},  // exact, case-sensitive
        {{R"(" free")"}, std::nullopt, std::nullopt}, // no trimming
        {{R"("average ")"}, std::nullopt, std::nullopt},
        {{"3"}, std::nullopt, std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in.json ? c.in.json : "(missing)");
        auto v = c.in.value();
        // The flag says whether the listing is the ammunition one. It matters for just one code in
        // the table, the conditional one, which shows as Free* there and is hidden elsewhere.
        EXPECT_EQ(codes::shippingAmount(ptr(v), true), c.ammo);
        EXPECT_EQ(codes::shippingAmount(ptr(v), false), c.other);
    }
}

TEST(DisplayCodes, CasingLayers) {
    using L = codes::casingLayers;
    struct row {
        field in;
        L anywhere;     // every listing, and later magazine pages
        L magFirstPage; // no "aluminum" there
    };
    // Hidden turns off only the first flag and leaves the other three on. Among the known codes
    // the first flag is on, and each step from brass to steel, plastic and aluminum clears one
    // more of the remaining three.
    const L hidden{false, true, true, true};
    const std::vector<row> cases = {
        {{R"("brass")"}, {true, true, true, true}, {true, true, true, true}},
        {{R"("steel")"}, {true, false, true, true}, {true, false, true, true}},
        {{R"("plastic")"}, {true, false, false, true}, {true, false, false, true}},
        {{R"("aluminum")"}, {true, false, false, false}, hidden},
        {{R"("")"}, hidden, hidden},
        {{nullptr}, hidden, hidden},
        {{"null"}, hidden, hidden},
        {{R"("Brass")"}, hidden, hidden},
        {{R"("aluminium")"}, hidden, hidden},
        {{R"("nickel")"}, hidden, hidden},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in.json ? c.in.json : "(missing)");
        auto v = c.in.value();
        // The flag tells whether aluminum is a known code. With false, aluminum gives the same
        // layers as an unknown or missing casing, and the other codes do not change.
        EXPECT_EQ(codes::casing(ptr(v), true), c.anywhere);
        EXPECT_EQ(codes::casing(ptr(v), false), c.magFirstPage);
    }
}

TEST(DisplayCodes, Condition) {
    // The match is exact, so the underscore in factory_seconds counts and the spelling with a
    // blank is hidden.
    const std::vector<textCase> cases = {
        {{R"("new")"}, "NEW"},
        {{R"("remanufactured")"}, "REMAN"},
        {{R"("factory_seconds")"}, "FACTORY 2ND"},
        {{R"("factory seconds")"}, std::nullopt},
        {{R"("NEW")"}, std::nullopt},
        {{R"("")"}, std::nullopt},
        {{nullptr}, std::nullopt},
        {{"null"}, std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in.json ? c.in.json : "(missing)");
        auto v = c.in.value();
        EXPECT_EQ(codes::conditionLabel(ptr(v)), c.shown);
    }
}

TEST(DisplayCodes, PurchaseLimit) {
    // A limit is hidden when the field converts to zero the way JavaScript converts it, which
    // includes blanks, null and false. Text that is no number does not equal zero and is therefore
    // shown. What is shown is the received text, not the converted number, so "02" keeps its
    // leading zero.
    const std::vector<textCase> cases = {
        {{R"("5")"}, "Purchase Limit: 5"},
        {{"2"}, "Purchase Limit: 2"},
        {{"2.5"}, "Purchase Limit: 2.5"},
        {{R"("02")"}, "Purchase Limit: 02"},                               // as received
        {{R"("one per household")"}, "Purchase Limit: one per household"}, // not a number: a limit
        {{"true"}, "Purchase Limit: true"},
        {{R"("0")"}, std::nullopt},
        {{"0"}, std::nullopt},
        {{"0.0"}, std::nullopt},
        {{R"("0.0")"}, std::nullopt},
        {{R"("   ")"}, std::nullopt}, // blanks convert to 0
        {{R"("")"}, std::nullopt},
        {{"null"}, std::nullopt},
        {{"false"}, std::nullopt},
        {{nullptr}, std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in.json ? c.in.json : "(missing)");
        auto v = c.in.value();
        EXPECT_EQ(codes::limitText(ptr(v)), c.shown);
    }
}

TEST(DisplayCodes, Grains) {
    // Unlike the other codes this one has no hidden state. Zero, empty and missing all show a
    // question mark, whether the zero came as a number or as text, while a word such as unknown
    // passes through.
    const std::vector<std::pair<field, std::string>> cases = {
        {{"115"}, "115"},        {{R"("115")"}, "115"},
        {{R"("62.5")"}, "62.5"}, {{"0"}, "?"},
        {{R"("0")"}, "?"},       {{R"("")"}, "?"},
        {{R"("0.0")"}, "?"},     {{"0.0"}, "?"},
        {{nullptr}, "?"},        {{R"("unknown")"}, "unknown"},
    };
    for (auto& [in, shown] : cases) {
        SCOPED_TRACE(in.json ? in.json : "(missing)");
        auto v = in.value();
        EXPECT_EQ(codes::grainsText(ptr(v)), shown);
    }
}

TEST(RedirectAddress, BaseIdAndSuffixWithNothingEncoded) {
    const std::string base = "http://www.pluvenar.test/out/";
    // The two ammunition kinds share the empty suffix; the others each have their own.
    const std::vector<std::pair<productKind, std::string>> kinds = {
        {productKind::ammo, ""},      {productKind::shotgun, ""},    {productKind::guns, "/gu"},
        {productKind::mags, "/ma"},   {productKind::bullets, "/bu"}, {productKind::brass, "/br"},
        {productKind::powder, "/po"}, {productKind::primer, "/pr"},  {productKind::misc, "/re"},
    };
    for (auto& [kind, suffix] : kinds) {
        SCOPED_TRACE(suffix);
        // A number and a string with the same digits must lead to the same address, for example
        // base + "812/gu" for guns.
        EXPECT_EQ(app::redirectURL(base, *pv::json::parse(R"({"id":812})"), kind), base + "812" + suffix);
        EXPECT_EQ(app::redirectURL(base, *pv::json::parse(R"({"id":"812"})"), kind), base + "812" + suffix);
    }
    // The id goes in as received: no character is encoded.
    EXPECT_EQ(app::redirectURL(base, *pv::json::parse(R"({"id":"a b&c/%2F\u00e9"})"), productKind::guns),
              base + "a b&c/%2F\xC3\xA9/gu");
    // Without a usable id the result is empty rather than the bare base address, which would lead
    // nowhere useful.
    EXPECT_EQ(app::redirectURL(base, *pv::json::parse(R"({"descr":"no id"})"), productKind::ammo), "");
    EXPECT_EQ(app::redirectURL(base, *pv::json::parse(R"({"id":null})"), productKind::ammo), "");
}

namespace {

// The amounts all differ (price 359.00, cpr 0.36, cp 0.12, num_rounds 1000, count 500), so a row
// that reads the wrong field shows it. The grains value of 0 has to turn into a question mark, and
// the url field must not reach the row, whose address comes from the id.
const char* fullOffer = R"({"id":"77","descr":"Bexley 9mm 115gr FMJ","mfg_name":"Bexley",
    "retailer_name":"Northgate","price":"359.00","cpr":"0.36","cp":"0.12","num_rounds":"1000",
    "count":"500","grains":"0","shot_size":"00 Buck","shipping":"conditionally free","casing":"aluminum",
    "ammo_condition":"new","purchaselimit":"3","url":"http://elsewhere.test/","date":"2024-01-01"})";

} // namespace

TEST(OfferRow, TextsOfEachListing) {
    const Value offer = *pv::json::parse(fullOffer);
    const std::string base = "http://r.test/";
    using opt = std::optional<std::string>;
    struct row {
        productKind kind;
        opt price, topText, perType, ammoLabel, infoLine, infoLine2, retailer;
        std::optional<double> w1, w2;
    };
    // Stands for a text the row leaves unset, as opposed to "". The guns row uses both: topText is
    // unset, while perType and ammoLabel are empty.
    const opt drawn;
    // Three patterns appear. Ammunition and shotgun take the price from cpr and the count from
    // num_rounds; guns and magazines show the full price and no count; the others take cp and
    // count and add "/ea". Guns and magazines also swap their brand and site lines. Where no width
    // is given, the row must leave it unset.
    const std::vector<row> cases = {
        {productKind::ammo,
         "0.36",
         "$359.00",
         drawn,
         "Brand: Bexley",
         "Count: 1000",
         "Grains: ?",
         "Site: Northgate",
         {},
         {}},
        {productKind::shotgun,
         "0.36",
         "$359.00",
         drawn,
         "Brand: Bexley",
         "Count: 1000",
         "Size: 00 Buck",
         "Site: Northgate",
         {},
         {}},
        {productKind::guns, "359.00", drawn, "", "", "Brand: Bexley", "Site: Northgate", "", 490, 490},
        {productKind::mags, "359.00", drawn, "", "", "Site: Northgate", "Brand: Bexley", "", 470, 470},
        {productKind::bullets,
         "0.12",
         "$359.00",
         "/ea",
         "Brand: Bexley",
         "Count: 500",
         "Grains: ?",
         "Site: Northgate",
         {},
         {}},
        {productKind::brass,
         "0.12",
         "$359.00",
         "/ea",
         "Brand: Bexley",
         "Count: 500",
         "Site: Northgate",
         "",
         {},
         470},
        {productKind::powder,
         "0.12",
         drawn,
         "/ea",
         "Brand: Bexley",
         "Count: 500",
         "Site: Northgate",
         "",
         {},
         470},
        {productKind::primer,
         "0.12",
         "$359.00",
         "/ea",
         "Brand: Bexley",
         "Count: 500",
         "Site: Northgate",
         "",
         {},
         470},
        {productKind::misc,
         "0.12",
         drawn,
         "/ea",
         "Brand: Bexley",
         "Count: 500",
         "Site: Northgate",
         "",
         {},
         470},
    };
    for (auto& c : cases) {
        // Ammunition and shotgun have the same empty suffix, so the number of the kind is added to
        // tell their failures apart.
        SCOPED_TRACE(std::string(app::redirectSuffix(c.kind)) + " kind " + std::to_string(int(c.kind)));
        auto r = app::offerRow(c.kind, offer, 1, base);
        EXPECT_EQ(r.desc, opt("Bexley 9mm 115gr FMJ"));
        EXPECT_EQ(r.price, c.price);
        EXPECT_EQ(r.topText, c.topText);
        EXPECT_EQ(r.perType, c.perType);
        EXPECT_EQ(r.ammoLabel, c.ammoLabel);
        EXPECT_EQ(r.infoLine, c.infoLine);
        EXPECT_EQ(r.infoLine2, c.infoLine2);
        EXPECT_EQ(r.retailer, c.retailer);
        EXPECT_EQ(r.infoLineWidth, c.w1);
        EXPECT_EQ(r.infoLine2Width, c.w2);
        // The address ends in the id plus the suffix of the kind, such as 77/gu, although the
        // offer carries another url.
        EXPECT_EQ(r.url, "http://r.test/77" + std::string(app::redirectSuffix(c.kind)));
        EXPECT_EQ(r.shipAmount, c.kind == productKind::ammo ? opt("Free*") : std::nullopt);
        EXPECT_EQ(r.condition, opt("NEW"));
    }
}

TEST(OfferRow, MagazineFirstPageHidesLimitsAndKnowsNoAluminum) {
    const Value offer = *pv::json::parse(fullOffer);
    // Positions 1 and 20 count as the first page and 21 does not, so the boundary is tested from
    // both sides.
    for (double position : {1.0, 20.0}) {
        auto r = app::offerRow(productKind::mags, offer, position, "http://r.test/");
        EXPECT_FALSE(r.limit) << position;
        EXPECT_FALSE(r.casing.badge) << position;
    }
    for (double position : {21.0, 104.0}) {
        auto r = app::offerRow(productKind::mags, offer, position, "http://r.test/");
        EXPECT_EQ(r.limit, std::optional<std::string>("Purchase Limit: 3")) << position;
        // The same aluminum casing that was hidden at position 20 is recognised here, with the
        // badge on and the other three flags off.
        EXPECT_EQ(r.casing, (codes::casingLayers{true, false, false, false})) << position;
    }
    // Other listings show both on their first page.
    auto gun = app::offerRow(productKind::guns, offer, 1, "http://r.test/");
    EXPECT_EQ(gun.limit, std::optional<std::string>("Purchase Limit: 3"));
    EXPECT_TRUE(gun.casing.badge);
}

TEST(OfferRow, NumbersShowAsTheirPlainText) {
    // All fields are JSON numbers here. They are shown with the digits they need and are not
    // padded to two decimals, so 1299.5 becomes $1299.5.
    const Value offer =
        *pv::json::parse(R"({"id":5,"descr":"x","price":1299.5,"cpr":0.25,"num_rounds":50,"grains":147})");
    auto r = app::offerRow(productKind::ammo, offer, 1, "http://r.test/");
    EXPECT_EQ(r.price, std::optional<std::string>("0.25"));
    EXPECT_EQ(r.topText, std::optional<std::string>("$1299.5"));
    EXPECT_EQ(r.infoLine, std::optional<std::string>("Count: 50"));
    EXPECT_EQ(r.infoLine2, std::optional<std::string>("Grains: 147"));
    EXPECT_EQ(r.url, "http://r.test/5");
}
