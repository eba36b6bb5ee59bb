/*
 * Turns one offer, a JSON record, into the texts of its row, and turns code words in such records
 * into labels or flags. The rowText functions each fill an offerRowContent for one kind of
 * product, sharing ammunition() or gear() where the layouts match, and read plain fields through
 * shown(). They write only the fields their layout needs, so whatever the caller's row already
 * holds in the others stays. The offerCodes functions touch no row; several return nullopt when
 * there is nothing to show.
 */
#include "app/lines/offerRecord.h"

#include <cmath>

namespace app {

namespace {

using pv::json::Value;
using rowText::shown;

// The label stays when the name is missing, leaving "Brand: " alone.
std::string brand(const Value& offer) {
    return "Brand: " + shown(offer, "mfg_name");
}

std::string site(const Value& offer) {
    return "Site: " + shown(offer, "retailer_name");
}

// Passes the raw member on, not its shown() text, because grainsText has its own answer for a
// missing value.
std::string grains(const Value& offer) {
    return "Grains: " + offerCodes::grainsText(pv::json::member(offer, "grains"));
}

// The ammunition rows: price per round, pack price above it, brand, count and one detail.
void ammunition(const Value& offer, offerRowContent& row, std::string detail) {
    // perType is not set here and keeps the row's own value. A missing price leaves a bare "$" in
    // topText.
    row.price = shown(offer, "cpr");
    row.topText = "$" + shown(offer, "price");
    row.ammoLabel = brand(offer);
    row.infoLine = "Count: " + shown(offer, "num_rounds");
    row.infoLine2 = std::move(detail);
    row.retailer = site(offer);
}

// The gun and magazine rows: a price alone and two info lines, wider for guns.
void gear(const Value& offer, offerRowContent& row, std::string first, std::string second, double width) {
    // Empties the fields this layout does not use, so no earlier text remains in them; topText is
    // left as it was.
    row.price = shown(offer, "price");
    row.perType = "";
    row.ammoLabel = "";
    row.infoLine = std::move(first);
    row.infoLine2 = std::move(second);
    row.retailer = "";
    row.infoLineWidth = row.infoLine2Width = width;
}

} // namespace

namespace rowText {

// Every offer is expected to carry the fields its line shows; one that is missing or null shows
// as nothing rather than "undefined" or "null".
std::string shown(const Value& offer, std::string_view key) {
    const Value* v = pv::json::member(offer, key);
    if (!v || v->is_null())
        return {};
    return pv::json::toText(*v);
}

void ammo(const Value& offer, offerRowContent& row) {
    ammunition(offer, row, grains(offer));
}

void shotgun(const Value& offer, offerRowContent& row) {
    ammunition(offer, row, "Size: " + shown(offer, "shot_size"));
}

// Brand comes first and site second; mags() has them the other way round.
void guns(const Value& offer, offerRowContent& row) {
    gear(offer, row, brand(offer), site(offer), 490);
}

void mags(const Value& offer, offerRowContent& row) {
    gear(offer, row, site(offer), brand(offer), 470);
}

// Reads "cp" and "count", where the ammunition rows read "cpr" and "num_rounds".
void bullets(const Value& offer, offerRowContent& row) {
    row.price = shown(offer, "cp");
    row.topText = "$" + shown(offer, "price");
    row.perType = "/ea";
    row.ammoLabel = brand(offer);
    row.infoLine = "Count: " + shown(offer, "count");
    row.infoLine2 = grains(offer);
    row.retailer = site(offer);
}

// The site moves up into the second info line, so retailer is emptied and that line gets its own
// width. topText is untouched; reloadWithPackPrice adds it.
void reload(const Value& offer, offerRowContent& row) {
    row.price = shown(offer, "cp");
    row.perType = "/ea";
    row.ammoLabel = brand(offer);
    row.infoLine = "Count: " + shown(offer, "count");
    row.infoLine2 = site(offer);
    row.retailer = "";
    row.infoLine2Width = 470;
}

void reloadWithPackPrice(const Value& offer, offerRowContent& row) {
    reload(offer, row);
    row.topText = "$" + shown(offer, "price");
}

} // namespace rowText

namespace offerCodes {

// Codes match exactly, letter case included. An unknown code gives nullopt, and so does
// "conditionally free" when conditionallyFreeShown is false.
std::optional<std::string> shippingAmount(const pv::json::Value* shipping, bool conditionallyFreeShown) {
    const std::string code = pv::json::toText(shipping);
    if (code == "lowest")
        return "$";
    if (code == "low")
        return "$$";
    if (code == "average")
        return "$$$";
    if (code == "high")
        return "$$$$";
    if (code == "highest")
        return "$$$$$";
    if (code == "free")
        return "Free";
    if (code == "conditionally free" && conditionallyFreeShown)
        return "Free*";
    return std::nullopt;
}

// The first flag is true for each recognised code and false otherwise. With aluminumKnown false,
// "aluminum" gets the same result as an unknown code.
casingLayers casing(const pv::json::Value* casing, bool aluminumKnown) {
    const std::string code = pv::json::toText(casing);
    if (code == "brass")
        return {true, true, true, true};
    if (code == "steel")
        return {true, false, true, true};
    if (code == "plastic")
        return {true, false, false, true};
    if (code == "aluminum" && aluminumKnown)
        return {true, false, false, false};
    return {false, true, true, true};
}

std::optional<std::string> conditionLabel(const pv::json::Value* condition) {
    const std::string code = pv::json::toText(condition);
    if (code == "new")
        return "NEW";
    if (code == "remanufactured")
        return "REMAN";
    if (code == "factory_seconds")
        return "FACTORY 2ND";
    return std::nullopt;
}

// The number test is for a zero that arrives as text: "0" gives no limit, while "5" gives
// "Purchase Limit: 5".
std::optional<std::string> limitText(const pv::json::Value* limit) {
    if (!limit || !pv::json::toBoolean(*limit))
        return std::nullopt;
    // NaN (a text that is no number) is not 0, so such a text counts as a limit.
    if (pv::json::toNumber(*limit) == 0)
        return std::nullopt;
    return "Purchase Limit: " + pv::json::toText(*limit);
}

// A missing weight or one equal to zero shows as "?". A text that is no number is not equal to 0,
// so it is shown as received.
std::string grainsText(const pv::json::Value* grains) {
    if (!grains || pv::json::toNumber(*grains) == 0)
        return "?";
    return pv::json::toText(*grains);
}

} // namespace offerCodes

} // namespace app
