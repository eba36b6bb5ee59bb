#pragma once

#include "platform/json/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace app::refCatalog {

/// Step 1: the bullet calibers, sorted into the three picker lists.
struct BulletCaliberLists {
    std::vector<std::string> diameter;  // labels with "diam."
    std::vector<std::string> generic;   // labels with "unspeci"
    std::vector<std::string> cartridge; // other labels, then each record's aliases
};
/// Fails (nullopt) when the reply, a group or a record carries a set `error` member.
std::optional<BulletCaliberLists> deriveBulletCalibers(const pv::json::Value& reply);

/// Whether a reply can be read as a list, or an object of groups: a list, or an object without
/// an `error` member. Anything else (an error report, null, a number, a text) fails its step.
bool readableList(const pv::json::Value& reply);

/// Value lists: each value's text, empty texts left out.
std::vector<std::string> deriveValueList(const pv::json::Value& reply);

/// Brand lists: the `name` of every record, in order.
std::vector<std::string> deriveBrandNames(const pv::json::Value& reply);

/// Caliber lists: the records numbered on across the groups under "0" .. "n-1", the labels and
/// the popular labels.
struct CaliberLists {
    pv::json::Value records = pv::json::Value::object();
    std::vector<std::string> labels;
    std::vector<std::string> popular;
};
/// `keepQuotes`: the label list keeps double quotes (the rimfire list); the popular list never does.
CaliberLists deriveCalibers(const pv::json::Value& reply, bool keepQuotes);

std::string withoutQuotes(std::string_view text);

using pv::json::forEachMember;

} // namespace app::refCatalog
