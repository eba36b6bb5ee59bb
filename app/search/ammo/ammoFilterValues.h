#pragma once

#include "platform/json/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace app {

/// The four picker filters of the filter screen.
enum class ammoFilter { casing, condition, shipping, lot };

/// The picker content of a filter: one section, the marker "No Cats", then "ANY" and its rows.
pv::json::Value filterPickerList(ammoFilter filter);

/// The value a form keeps for a label shown on the filter's tile ("ANY" gives ""). Nothing when
/// the label is not one the filter knows, so the form keeps what it had.
///
///     filterValueFor(ammoFilter::lot, "1000+");   // "1000%2B"
std::optional<std::string> filterValueFor(ammoFilter filter, std::string_view label);

/// The label a tile shows for a value the form keeps. Nothing for "" and for a value the filter
/// does not know: the tile keeps what it shows.
///
///     filterLabelFor(ammoFilter::casing, "steel");   // "Steel"
std::optional<std::string> filterLabelFor(ammoFilter filter, std::string_view value);

} // namespace app
