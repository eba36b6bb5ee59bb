/*
 * Translates the four picker filters between the rows a picker lists, the label a tile shows and
 * the value a form keeps. Condition and shipping go through one table searched in either
 * direction, while casing and lot size are computed from the text itself. An empty string is a
 * real answer meaning no filter; an empty optional means the input was not recognised and the
 * caller keeps what it has.
 */
#include "app/search/ammo/ammoFilterValues.h"

#include "platform/text/JsText.h"

#include <array>
#include <vector>

namespace app {

namespace {

struct choice {
    std::string_view label, value;
};

// The rows the service knows by a code of its own, in the order the pickers show them.
constexpr std::array<choice, 4> conditionChoices = {
    {{"ANY", ""}, {"New", "new"}, {"Reman", "remanufactured"}, {"Factory 2nd", "factory_seconds"}}};
constexpr std::array<choice, 5> shippingChoices = {{{"ANY", ""},
                                                    {"Free Shipping Only", "free"},
                                                    {"Show Below Average", "average"},
                                                    {"Remove High Items", "high"},
                                                    {"Remove Highest Items", "highest"}}};
// Casing and lot size are written from the label itself.
constexpr std::array<std::string_view, 5> casingRows = {"ANY", "Brass", "Steel", "Aluminum", "Plastic"};
constexpr std::array<std::string_view, 20> lotRows = {
    "ANY", "5",    "10",    "15",    "20",    "25",     "50",      "100",     "200",      "250",
    "500", "1000", "1-100", "1-250", "1-500", "1-1000", "100-250", "250-500", "500-1000", "1000+"};

// Matches the whole label with its case, so "New" gives "new" but "new" gives nothing. "ANY" gives
// an optional that holds "", which callers must not confuse with an empty optional.
template <size_t N>
std::optional<std::string> valueIn(const std::array<choice, N>& table, std::string_view label) {
    for (const choice& c : table)
        if (c.label == label)
            return std::string(c.value);
    return std::nullopt;
}

template <size_t N>
std::optional<std::string> labelIn(const std::array<choice, N>& table, std::string_view value) {
    for (const choice& c : table)
        if (c.value == value)
            return std::string(c.label);
    return std::nullopt;
}

// The labels are plain ASCII words, so lower-casing them needs no locale.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Builds the nesting the picker expects, an outer array around one list: [["No Cats", "ANY",
// "Brass", ...]]. The marker has to stay ahead of the rows.
pv::json::Value section(auto rows) {
    pv::json::Value list = pv::json::Value::array({"No Cats"});
    for (const auto& row : rows)
        list.push_back(std::string(row));
    return pv::json::Value::array({list});
}

} // namespace

pv::json::Value filterPickerList(ammoFilter filter) {
    auto labels = [](const auto& table) {
        std::vector<std::string_view> rows;
        for (const choice& c : table)
            rows.push_back(c.label);
        return rows;
    };
    switch (filter) {
    case ammoFilter::casing:
        return section(casingRows);
    case ammoFilter::condition:
        return section(labels(conditionChoices));
    case ammoFilter::shipping:
        return section(labels(shippingChoices));
    case ammoFilter::lot:
        return section(lotRows);
    }
    // Reached just for a number outside the enum; the result then has no section at all.
    return pv::json::Value::array();
}

// Casing and lot labels are not checked against their rows, so other text is converted too. For a
// lot, escaping comes before the plus is replaced: "1000+" passes through escape unchanged and
// becomes "1000%2B", whereas the reverse order would escape the new percent sign again.
std::optional<std::string> filterValueFor(ammoFilter filter, std::string_view label) {
    switch (filter) {
    case ammoFilter::casing:
        return label == "ANY" ? std::string() : lowerCase(label);
    case ammoFilter::condition:
        return valueIn(conditionChoices, label);
    case ammoFilter::shipping:
        return valueIn(shippingChoices, label);
    case ammoFilter::lot:
        // The service reads a "+" in the address as a blank, so it goes as %2B.
        return label == "ANY" ? std::string() : pv::text::replaceAll(pv::text::escape(label), "+", "%2B");
    }
    return std::nullopt;
}

std::optional<std::string> filterLabelFor(ammoFilter filter, std::string_view value) {
    // Without this stop the table search would match "" to the "ANY" row, and the tile would be
    // overwritten instead of left alone.
    if (value.empty())
        return std::nullopt;
    switch (filter) {
    case ammoFilter::casing:
        return pv::text::titleCase(value);
    case ammoFilter::condition:
        return labelIn(conditionChoices, value);
    case ammoFilter::shipping:
        return labelIn(shippingChoices, value);
    case ammoFilter::lot:
        // Unescaping already turns "1000%2B" into "1000+"; the replacement covers a plus that was
        // escaped twice, where "1000%252B" first becomes "1000%2B".
        return pv::text::replaceAll(pv::text::unescape(value), "%2B", "+");
    }
    return std::nullopt;
}

} // namespace app
