/*
 * Keeps the nine product lines as one constant table and answers lookups in it by kind, by clip
 * name and by favourite type. For a listing's row it picks the line's entry, lets that entry's
 * text function fill the texts, then adds what the coded fields show and the redirect address. The
 * functions keep no state between calls; each result depends on the arguments and the table alone.
 */
#include "app/lines/productLines.h"

namespace app {

namespace {

// The table's spans point into these arrays rather than copy them, so they must live as long as
// the table. Ammunition is the one line with several types: "rifle" and "rimfire" both lead to
// "ammoSearchResults".
constexpr std::string_view ammoTypes[] = {"ammo", "handgun", "rifle", "rimfire"};
constexpr std::string_view shotgunTypes[] = {"shotgun"};
constexpr std::string_view gunTypes[] = {"gun"};
constexpr std::string_view magTypes[] = {"mags"};
constexpr std::string_view bulletTypes[] = {"bullet"};
constexpr std::string_view brassTypes[] = {"brass"};
constexpr std::string_view powderTypes[] = {"powder"};
constexpr std::string_view primerTypes[] = {"primer"};
constexpr std::string_view miscTypes[] = {"misc"};

using G = scrollGeneration;

// clang-format off
const productLine lines[] = {
    {productKind::ammo, "ammoResultsListing", "Ammunition offers", "genericSearchResults", "ammoSearchResults",
     "searchResults", "Ammo", "", rowText::ammo, G::first, ammoTypes,
     /*tour*/ true, /*rowImage*/ false, /*conditionallyFree*/ true, /*plainFirstPage*/ false},
    {productKind::shotgun, "shotgunResultsListing", "Shotgun shell offers", "shotgunSearchResults",
     "shotgunSearchResults", "searchResults", "Shotgun", "", rowText::shotgun, G::second, shotgunTypes,
     true, true, false, false},
    {productKind::guns, "gunsResultsListing", "Gun offers", "gunSearchResults", "gunSearchResults",
     "gunSearchResults", "", "/gu", rowText::guns, G::second, gunTypes, false, false, false, false},
    {productKind::mags, "magsResultsListing", "Magazine offers", "magSearchResults", "magSearchResults",
     "searchResults", "Magazines", "/ma", rowText::mags, G::second, magTypes, false, false, false, true},
    {productKind::bullets, "bulletsResultsListing", "Bullet offers", "bulletsSearchResults", "bulletsSearchResults",
     "searchResults", "Bullets", "/bu", rowText::bullets, G::second, bulletTypes, false, false, false, false},
    {productKind::brass, "brassResultsListing", "Brass offers", "brassSearchResults", "brassSearchResults",
     "searchResults", "Brass", "/br", rowText::reloadWithPackPrice, G::second, brassTypes, false, false, false, false},
    {productKind::powder, "powderResultsListing", "Powder offers", "powderSearchResults", "powderSearchResults",
     "searchResults", "Powder", "/po", rowText::reload, G::second, powderTypes, false, false, false, false},
    {productKind::primer, "primerResultsListing", "Primer offers", "primerSearchResults", "primerSearchResults",
     "searchResults", "Primers", "/pr", rowText::reloadWithPackPrice, G::second, primerTypes, false, false, false, false},
    {productKind::misc, "miscResultsListing", "Reloading supply offers", "miscSearchResults", "miscSearchResults",
     "searchResults", "Reloading", "/re", rowText::reload, G::second, miscTypes, false, false, false, false},
};
// clang-format on

} // namespace

std::span<const productLine> productLines() {
    return lines;
}

// The kind's number is the index, with no search and no range check, so the table's rows must stay
// in the order of the enum: guns is 2 and takes the third row.
const productLine& lineOf(productKind kind) {
    return lines[static_cast<size_t>(kind)];
}

// Compares whole names and returns a pointer into the constant table. The drawn clip is not
// compared, so "searchResults" gives null, while "genericSearchResults" and "ammoSearchResults"
// both give the ammunition line.
const productLine* lineOfClip(std::string_view clipName) {
    for (const productLine& line : lines)
        if (line.listingClip == clipName || line.formScreen == clipName || line.favoriteScreen == clipName)
            return &line;
    return nullptr;
}

std::string_view screenForFavoriteType(std::string_view favType) {
    for (const productLine& line : lines)
        for (std::string_view type : line.favoriteTypes)
            if (type == favType)
                return line.favoriteScreen;
    return {};
}

std::string_view redirectSuffix(productKind kind) {
    return lineOf(kind).redirectSuffix;
}

std::string redirectURL(std::string_view redirectBase, const offerRecord& offer, productKind kind) {
    const pv::json::Value* id = pv::json::member(offer, "id");
    if (!id || id->is_null())
        return {};
    // Nothing is put between the base and the id, so the base must already end in whatever
    // separates them. An id of 42 adds "42/gu" for guns and just "42" for ammunition.
    std::string url(redirectBase);
    url += pv::json::toText(*id);
    url += redirectSuffix(kind);
    return url;
}

offerRowContent offerRow(productKind kind, const offerRecord& offer, double position,
                         std::string_view redirectBase) {
    const productLine& line = lineOf(kind);
    offerRowContent row;
    // Set before the line's own function runs, so that a description written there would replace
    // this one.
    row.desc = rowText::shown(offer, "descr");
    line.texts(offer, row);

    // Positions count from 1, so in the magazine listing offer 20 is still plain and offer 21 is
    // not. The other lines have the flag off and are never plain.
    const bool plain = line.plainFirstPage && position <= 20;
    row.shipAmount = offerCodes::shippingAmount(pv::json::member(offer, "shipping"), line.conditionallyFree);
    row.casing = offerCodes::casing(pv::json::member(offer, "casing"), !plain);
    row.condition = offerCodes::conditionLabel(pv::json::member(offer, "ammo_condition"));
    // On a plain page the optional stays empty, which hides the limit text whatever the offer
    // says.
    if (!plain)
        row.limit = offerCodes::limitText(pv::json::member(offer, "purchaselimit"));
    row.url = redirectURL(redirectBase, offer, kind);
    return row;
}

} // namespace app
