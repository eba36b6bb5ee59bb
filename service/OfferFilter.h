#pragma once

#include "service/Fixture.h"
#include "service/Query.h"

#include <string>
#include <string_view>
#include <vector>

namespace pv::service {

// A numeric id filter: "0" or "" lets everything through, a number matches that id, anything else
// ("NaN", words) matches nothing.
struct IdFilter {
    enum class Kind { Any, Exact, Nothing } kind = Kind::Any;
    double value = 0;

    static IdFilter parse(std::string_view text);
    bool matches(double id) const;
};

// "" and "0" ask for no filter, whatever the key.
bool isAnyValue(std::string_view value);

// Include and exclude words, separated by blanks and lower-cased once per search.
struct KeywordFilter {
    std::vector<std::string> include;
    std::vector<std::string> exclude;

    static KeywordFilter parse(std::string_view include, std::string_view exclude);
    // Every include word and no exclude word appears in the text, case-insensitively.
    bool matches(std::string_view text) const;
};

bool matchesKeywords(std::string_view text, std::string_view include, std::string_view exclude);
// Lot sizes: "50", "1-100", "1000+"; "" and "0" let everything through.
bool matchesLotSize(int rounds, std::string_view lot);
// Shipping filters: "free", "average" (below average), "high" (no high or highest), "highest";
// "" and "0" let everything through.
bool matchesShipping(std::string_view shipping, std::string_view filter);
// Whether an offer's limit shows: present, set, and not zero as a number.
bool hasPurchaseLimit(const nlohmann::json& limit);

// The offers a search asks for, in reply order (cheapest per unit first). Sets error and returns
// nothing when the search names no product line the service knows.
std::vector<const Offer*> findOffers(const Fixture& fixture, const Query& query, std::string& error);

} // namespace pv::service
