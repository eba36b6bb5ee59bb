#pragma once

#include "platform/json/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace app {

/// One offer of a search reply (an element of its JSON array), kept as received: `id`, `descr`,
/// `mfg_name`, `retailer_name`, `price`, `cpr`, `cp`, `num_rounds`, `count`, `grains`, `shot_size`,
/// `shipping`, `casing`, `ammo_condition`, `purchaselimit` and fields no row shows.
using offerRecord = pv::json::Value;

/// The product line an offer listing serves (see productLines.h).
enum class productKind { ammo, shotgun, guns, mags, bullets, brass, powder, primer, misc };

/// The display codes that turn an offer's coded fields into the badges and texts of its row. Each
/// code is matched as text after JavaScript's String() conversion, so a missing field matches none.
namespace offerCodes {

/// What the shipping icon shows, or nothing when the icon is hidden. Only the ammunition listing
/// knows "conditionally free".
std::optional<std::string> shippingAmount(const pv::json::Value* shipping, bool conditionallyFreeShown);

/// Which parts of the casing badge show. `badge` false hides the whole badge, condition included.
struct casingLayers {
    bool badge = true;
    bool brass = true;
    bool steel = true;
    bool plastic = true;
    bool operator==(const casingLayers&) const = default;
};
/// `aluminumKnown` false: "aluminum" is an unknown casing and hides the badge (the first page of
/// the magazine listing).
casingLayers casing(const pv::json::Value* casing, bool aluminumKnown);

/// "NEW", "REMAN", "FACTORY 2ND", or nothing (the label is hidden).
std::optional<std::string> conditionLabel(const pv::json::Value* condition);

/// "Purchase Limit: " and the value as received, or nothing when there is no limit to show: the
/// value is missing, false in JavaScript's sense, or converts to 0.
std::optional<std::string> limitText(const pv::json::Value* limit);

/// The grains as received, or "?" when they convert to 0 (or are missing).
std::string grainsText(const pv::json::Value* grains);

} // namespace offerCodes

/// Everything a listing writes into one row, worked out from the offer alone. An empty optional
/// leaves the drawn text (or width) as it is.
struct offerRowContent {
    std::optional<std::string> desc, ammoLabel, infoLine, infoLine2, retailer;
    std::optional<std::string> price, topText, perType;
    std::optional<double> infoLineWidth, infoLine2Width;
    std::optional<std::string> shipAmount; // nothing: the shipping icon is hidden
    offerCodes::casingLayers casing;
    std::optional<std::string> condition; // nothing: the condition label is hidden
    std::optional<std::string> limit;     // nothing: the limit text is hidden
    std::string url;
};

/// The texts of a row, one function per family of lines; a line's row names its own.
namespace rowText {
/// Text of a shown field as received; missing or null shows as nothing.
std::string shown(const offerRecord& offer, std::string_view key);
void ammo(const offerRecord& offer, offerRowContent& row);
void shotgun(const offerRecord& offer, offerRowContent& row);
void guns(const offerRecord& offer, offerRowContent& row);
void mags(const offerRecord& offer, offerRowContent& row);
void bullets(const offerRecord& offer, offerRowContent& row);
/// Brass and primers show the pack price above the price per item; powder and the rest do not.
void reloadWithPackPrice(const offerRecord& offer, offerRowContent& row);
void reload(const offerRecord& offer, offerRowContent& row);
} // namespace rowText

} // namespace app
