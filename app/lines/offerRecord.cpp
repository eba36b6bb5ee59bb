#include "app/lines/offerRecord.h"

#include <cmath>

namespace app {

namespace {

using pv::json::Value;

// A shown field as received. Every offer is expected to carry the fields its kind shows; one that
// is missing or null shows as nothing rather than "undefined" or "null".
std::string shown(const Value& offer, std::string_view key) {
    const Value* v = pv::json::member(offer, key);
    if (!v || v->is_null())
        return {};
    return pv::json::toText(*v);
}

std::string brand(const Value& offer) {
    return "Brand: " + shown(offer, "mfg_name");
}

std::string site(const Value& offer) {
    return "Site: " + shown(offer, "retailer_name");
}

std::string grains(const Value& offer) {
    return "Grains: " + offerCodes::grainsText(pv::json::member(offer, "grains"));
}

} // namespace

std::string_view redirectSuffix(productKind kind) {
    switch (kind) {
    case productKind::ammo:
    case productKind::shotgun:
        return "";
    case productKind::guns:
        return "/gu";
    case productKind::mags:
        return "/ma";
    case productKind::bullets:
        return "/bu";
    case productKind::brass:
        return "/br";
    case productKind::powder:
        return "/po";
    case productKind::primer:
        return "/pr";
    case productKind::misc:
        return "/re";
    }
    return "";
}

std::string redirectURL(std::string_view redirectBase, const pv::json::Value& offer, productKind kind) {
    const Value* id = pv::json::member(offer, "id");
    if (!id || id->is_null())
        return {};
    std::string url(redirectBase);
    url += pv::json::toText(*id);
    url += redirectSuffix(kind);
    return url;
}

namespace offerCodes {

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

std::optional<std::string> limitText(const pv::json::Value* limit) {
    if (!limit || !pv::json::toBoolean(*limit))
        return std::nullopt;
    // NaN (a text that is no number) is not 0, so such a text counts as a limit.
    if (pv::json::toNumber(*limit) == 0)
        return std::nullopt;
    return "Purchase Limit: " + pv::json::toText(*limit);
}

std::string grainsText(const pv::json::Value* grains) {
    if (!grains || pv::json::toNumber(*grains) == 0)
        return "?";
    return pv::json::toText(*grains);
}

} // namespace offerCodes

offerRowContent offerRow(productKind kind, const pv::json::Value& offer, double position,
                         std::string_view redirectBase) {
    offerRowContent row;
    row.desc = shown(offer, "descr");
    switch (kind) {
    case productKind::ammo:
    case productKind::shotgun:
        row.price = shown(offer, "cpr");
        row.topText = "$" + shown(offer, "price");
        row.ammoLabel = brand(offer);
        row.infoLine = "Count: " + shown(offer, "num_rounds");
        row.infoLine2 = kind == productKind::ammo ? grains(offer) : "Size: " + shown(offer, "shot_size");
        row.retailer = site(offer);
        break;
    case productKind::guns:
    case productKind::mags:
        row.price = shown(offer, "price");
        row.perType = "";
        row.ammoLabel = "";
        row.infoLine = kind == productKind::guns ? brand(offer) : site(offer);
        row.infoLine2 = kind == productKind::guns ? site(offer) : brand(offer);
        row.retailer = "";
        row.infoLineWidth = row.infoLine2Width = kind == productKind::guns ? 490 : 470;
        break;
    case productKind::bullets:
        row.price = shown(offer, "cp");
        row.topText = "$" + shown(offer, "price");
        row.perType = "/ea";
        row.ammoLabel = brand(offer);
        row.infoLine = "Count: " + shown(offer, "count");
        row.infoLine2 = grains(offer);
        row.retailer = site(offer);
        break;
    case productKind::brass:
    case productKind::powder:
    case productKind::primer:
    case productKind::misc:
        row.price = shown(offer, "cp");
        if (kind == productKind::brass || kind == productKind::primer)
            row.topText = "$" + shown(offer, "price");
        row.perType = "/ea";
        row.ammoLabel = brand(offer);
        row.infoLine = "Count: " + shown(offer, "count");
        row.infoLine2 = site(offer);
        row.retailer = "";
        row.infoLine2Width = 470;
        break;
    }

    // The magazine listing's first page knows no aluminum casing and shows no limits.
    const bool magFirstPage = kind == productKind::mags && position <= 20;
    row.shipAmount =
        offerCodes::shippingAmount(pv::json::member(offer, "shipping"), kind == productKind::ammo);
    row.casing = offerCodes::casing(pv::json::member(offer, "casing"), !magFirstPage);
    row.condition = offerCodes::conditionLabel(pv::json::member(offer, "ammo_condition"));
    if (!magFirstPage)
        row.limit = offerCodes::limitText(pv::json::member(offer, "purchaselimit"));
    row.url = redirectURL(redirectBase, offer, kind);
    return row;
}

} // namespace app
