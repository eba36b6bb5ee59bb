/*
 * Turns the JSON replies of the start-up list requests into plain lists of texts, keeping no state
 * between calls. readableList only judges a reply; deriveBulletCalibers checks reply, groups and
 * records itself and can fail, while the other derive functions report no failure.
 */
#include "app/shell/refCatalog.h"

namespace app::refCatalog {

using pv::json::Value;

namespace {
// A record without a label, or with a null one, counts as one with an empty label, never as the
// text "undefined" or "null".
std::string labelOf(const Value& record) {
    const Value* label = pv::json::member(record, "label");
    return label && !label->is_null() ? pv::json::toText(*label) : std::string();
}

// Only an `error` that converts to true counts here, while readableList refuses on its mere
// presence: {"error": false} passes this test and fails that one.
bool errorSet(const Value& v) {
    return v.is_object() && pv::json::toBoolean(pv::json::member(v, "error"));
}
} // namespace

std::string withoutQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '"')
            out += c;
    return out;
}

bool readableList(const Value& reply) {
    return reply.is_array() || (reply.is_object() && !pv::json::member(reply, "error"));
}

std::optional<BulletCaliberLists> deriveBulletCalibers(const Value& reply) {
    // A reply with no groups at all (null, a number, a text) is no catalogue either.
    if (errorSet(reply) || !(reply.is_array() || reply.is_object()))
        return std::nullopt;
    BulletCaliberLists lists;
    bool failed = false;
    // The callback returns nothing that could end the walk, so after a failure the remaining calls
    // return at once and the partly filled lists are dropped.
    forEachMember(reply, [&](const Value& group) {
        if (failed)
            return;
        if (errorSet(group)) {
            failed = true;
            return;
        }
        forEachMember(group, [&](const Value& record) {
            if (failed)
                return;
            if (errorSet(record)) {
                failed = true;
                return;
            }
            std::string label = labelOf(record);
            if (label.empty())
                return;
            // The first match wins: a label with both "unspeci" and "diam." goes to `generic`
            // alone.
            if (label.find("unspeci") != std::string::npos)
                lists.generic.push_back(label);
            else if (label.find("diam.") != std::string::npos)
                lists.diameter.push_back(label);
            else
                lists.cartridge.push_back(label);
            // Aliases go to `cartridge` whichever list took the label; a record without a label
            // has already returned, so its aliases are left out.
            if (const Value* aliases = pv::json::member(record, "aliases"); aliases && aliases->is_array())
                for (auto& alias : *aliases)
                    lists.cartridge.push_back(pv::json::toText(alias));
        });
    });
    if (failed)
        return std::nullopt;
    return lists;
}

std::vector<std::string> deriveValueList(const Value& reply) {
    std::vector<std::string> out;
    forEachMember(reply, [&](const Value& v) {
        std::string text = pv::json::toText(v);
        if (!text.empty())
            out.push_back(std::move(text));
    });
    return out;
}

std::vector<std::string> deriveBrandNames(const Value& reply) {
    std::vector<std::string> out;
    forEachMember(reply, [&](const Value& record) { out.push_back(pv::json::memberText(record, "name")); });
    return out;
}

CaliberLists deriveCalibers(const Value& reply, bool keepQuotes) {
    CaliberLists lists;
    int n = 0;
    forEachMember(reply, [&](const Value& group) {
        forEachMember(group, [&](const Value& record) {
            // The number runs on across groups and counts unlabelled records too. Groups of 2 and
            // 3 records fill "0" to "4", yet one empty label among them leaves four entries in
            // `labels`, so a label's index need not match its record's key.
            lists.records[std::to_string(n++)] = record;
            std::string label = labelOf(record);
            if (!label.empty())
                lists.labels.push_back(keepQuotes ? label : withoutQuotes(label));
            if (pv::json::memberText(record, "popular") == "1")
                lists.popular.push_back(withoutQuotes(label));
        });
    });
    return lists;
}

} // namespace app::refCatalog
