#pragma once

#include "app/lines/offerRecord.h"

#include <array>
#include <span>
#include <string_view>

namespace app {

/// How a results screen's listing springs back: the first generation (ammunition) stops its
/// bounds check once it has sprung back and starts it again at the next release; the second keeps
/// checking until the close.
enum class scrollGeneration { first, second };

/// What fills a row's texts for one line, from the offer alone.
using rowTexts = void (*)(const offerRecord& offer, offerRowContent& row);

/// One product line: everything that differs between the nine, as data. A new line is a new row.
struct productLine {
    productKind kind;
    /// The listing's clip, a variant of "resultsListing" with `heading` in its head.
    std::string_view listingClip;
    std::string_view heading;
    /// The results screen a form opens, and the one a favourite of this line re-runs into.
    std::string_view formScreen;
    std::string_view favoriteScreen;
    /// The drawn clip the screens are made from, and the title of its top bar ("" for a screen
    /// without one).
    std::string_view screenArt;
    std::string_view title;
    /// The end of the offer's redirect address.
    std::string_view redirectSuffix;
    rowTexts texts;
    scrollGeneration generation;
    /// The favourite types whose re-run opens `favoriteScreen`.
    std::span<const std::string_view> favoriteTypes;
    /// The one-time feature tour comes with the first listing of this line.
    bool tour = false;
    /// Each whole row is also kept as one image.
    bool rowImage = false;
    /// The shipping icon knows "conditionally free".
    bool conditionallyFree = false;
    /// The first page knows no aluminum casing and shows no purchase limits.
    bool plainFirstPage = false;
};

/// The nine lines, in the order of `productKind`.
std::span<const productLine> productLines();
const productLine& lineOf(productKind kind);
/// The line whose listing, form screen or favourite screen has this clip name; null for none.
const productLine* lineOfClip(std::string_view clipName);

/// The results screen a favourite of this type re-runs into ("" for an unknown type).
std::string_view screenForFavoriteType(std::string_view favType);

/// "" for ammunition and shotgun ammunition, "/gu", "/ma", "/bu", "/br", "/po", "/pr", "/re".
std::string_view redirectSuffix(productKind kind);

/// The redirect base, the offer's `id` as received and the line's suffix, with nothing encoded.
/// An offer without an id (missing or null) has no address: "".
std::string redirectURL(std::string_view redirectBase, const offerRecord& offer, productKind kind);

/// The row of the offer at `position` (counted from 1) in a listing of `kind`.
offerRowContent offerRow(productKind kind, const offerRecord& offer, double position,
                         std::string_view redirectBase);

} // namespace app
