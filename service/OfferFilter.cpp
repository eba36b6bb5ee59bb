/*
 * Turns a search query into the ordered list of offers that answer it. The query is first read
 * once into a search description, which fixes the kind of offer and parses the id and keyword
 * filters; each offer is then tested against that description, and the survivors are sorted by
 * price. Filters left empty or given as "0" let everything through, while values that can't be
 * read mostly match nothing instead of being ignored. Nothing here changes the fixture or keeps
 * state between calls.
 */
#include "service/OfferFilter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace pv::service {

namespace {

// Accepts the text only if strtod consumes all of it, so "9mm" fails while "1e2" reads as 100.
// Infinity and NaN are refused, and out is left untouched on failure.
bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) {
        return false;
    }
    // strtod needs a terminating null, which a string_view doesn't promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

// Stricter than parseNumber: from_chars takes no leading blanks and no plus sign, and a value too
// large for int fails. On trailing text such as "12x" it returns false although out already holds
// 12, so use out only after true.
bool parseInt(std::string_view text, int& out) {
    if (text.empty()) {
        return false;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned char matters because tolower is undefined for negative values,
        // which bytes above 127 become where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Each word once: every word is looked for in every offer, so a repeated one would only cost.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    std::string current;
    const auto take = [&] {
        if (!current.empty() && seen.insert(lower(current)).second) {
            out.push_back(lower(current));
        }
        current.clear();
    };
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            take();
        } else {
            current.push_back(c);
        }
    }
    // The last word has no blank after it, so it has to be taken here. "9mm FMJ fmj" gives "9mm"
    // and "fmj".
    take();
    return out;
}

// Free shipping ranks below every paid rating; an unrated offer never passes a filter.
int shippingRank(std::string_view code) {
    if (code == "free" || code == "conditionally free") {
        return 0;
    }
    if (code == "lowest") {
        return 1;
    }
    if (code == "low") {
        return 2;
    }
    if (code == "average") {
        return 3;
    }
    if (code == "high") {
        return 4;
    }
    if (code == "highest") {
        return 5;
    }
    return -1;
}

// A missing key asks for no filter, as "" and "0" do.
bool matchesText(std::string_view value, std::string_view filter) {
    return isAnyValue(filter) || value == filter;
}

// Text that isn't a number becomes NaN, which equals nothing: such an offer passes when no id is
// asked for and fails every exact id.
double idValue(const std::string& text) {
    double v = 0;
    return parseNumber(text, v) ? v : std::nan("");
}

// The query in parsed form, so that the parsing is done once per search and not once per offer.
struct Search {
    Kind kind = Kind::Ammo;
    Gun gun = Gun::Handgun;
    IdFilter caliber;
    IdFilter brand;
    IdFilter grains;
    std::string type;
    std::string shotSize;
    std::string shellLength;
    KeywordFilter keywords;
    std::string shipping;
    std::string casing;
    std::string condition;
    std::string rounds;
    bool showBlanks = false;
    bool hideLimits = false;
};

// Fills search from the query, or sets error and returns false when the family, the gun or the
// reloading type is unknown. The gun is read for ammunition only.
bool describe(const Query& query, Search& search, std::string& error) {
    const std::string family = query.family();
    if (family == "find_ammo") {
        search.kind = Kind::Ammo;
        if (!gunFromName(query.valueOr("gun", ""), search.gun)) {
            error = "unknown gun";
            return false;
        }
    } else if (family == "find_guns") {
        search.kind = Kind::Guns;
    } else if (family == "find_magazines") {
        search.kind = Kind::Magazines;
    } else if (family == "find_reloading") {
        const std::string type = query.valueOr("reloading_type", "");
        if (type == "brass") {
            search.kind = Kind::Brass;
        } else if (type == "bullets") {
            search.kind = Kind::Bullets;
        } else if (type == "powder") {
            search.kind = Kind::Powder;
        } else if (type == "primers") {
            search.kind = Kind::Primers;
        } else if (type == "reloading_misc") {
            search.kind = Kind::Misc;
        } else {
            error = "unknown reloading_type";
            return false;
        }
    } else {
        error = "unknown query";
        return false;
    }
    search.caliber = IdFilter::parse(query.valueOr("caliber_id", ""));
    search.brand = IdFilter::parse(query.valueOr("mfg_id", ""));
    search.grains = IdFilter::parse(query.valueOr("grains", ""));
    search.type = query.valueOr("type", "");
    search.shotSize = query.valueOr("shot_size", "");
    search.shellLength = query.valueOr("shell_length", "");
    search.keywords = KeywordFilter::parse(query.valueOr("include_kw", ""), query.valueOr("exclude_kw", ""));
    search.shipping = query.valueOr("shipping", "");
    search.casing = query.valueOr("casing", "");
    search.condition = query.valueOr("condition", "");
    search.rounds = query.valueOr("rounds", "");
    search.showBlanks = query.valueOr("showblanks", "") == "1";
    search.hideLimits = query.valueOr("hidelimits", "") == "1";
    return true;
}

// An offer must pass every filter that applies to its kind; filters sent for a kind that doesn't
// use them are ignored.
bool matches(const Offer& offer, const Search& s) {
    if (offer.kind != s.kind) {
        return false;
    }
    if (s.kind == Kind::Ammo && offer.gun != s.gun) {
        return false;
    }
    // Ids are compared as numbers, so a filter of "07" finds the caliber id "7".
    if (!s.caliber.matches(idValue(offer.caliberId)) || !s.brand.matches(offer.brandId)) {
        return false;
    }
    if (!s.keywords.matches(offer.descr)) {
        return false;
    }
    if (s.kind == Kind::Ammo || s.kind == Kind::Bullets) {
        if (!s.grains.matches(offer.grains) || !matchesText(offer.type, s.type)) {
            return false;
        }
    }
    if (s.kind != Kind::Ammo) {
        return true;
    }
    // The ammunition filters.
    if (offer.gun == Gun::Shotgun &&
        (!matchesText(offer.shotSize, s.shotSize) || !matchesText(offer.shellLength, s.shellLength))) {
        return false;
    }
    // Blanks are hidden unless the query asks for them with showblanks set to "1".
    if (offer.blank && !s.showBlanks) {
        return false;
    }
    if (s.hideLimits && hasPurchaseLimit(offer.purchaseLimit)) {
        return false;
    }
    return matchesShipping(offer.shipping, s.shipping) && matchesText(offer.casing, s.casing) &&
           matchesText(offer.condition, s.condition) && matchesLotSize(offer.numRounds, s.rounds);
}

} // namespace

// Three outcomes: empty text or any spelling of zero, such as "0.0", asks for no filter; another
// number asks for exactly that id; unreadable text such as "abc" matches nothing.
IdFilter IdFilter::parse(std::string_view text) {
    IdFilter filter;
    if (text.empty() || text == "0") {
        return filter;
    }
    double value = 0;
    if (!parseNumber(text, value)) {
        filter.kind = Kind::Nothing;
        return filter;
    }
    if (value == 0) {
        return filter;
    }
    filter.kind = Kind::Exact;
    filter.value = value;
    return filter;
}

bool IdFilter::matches(double id) const {
    switch (kind) {
    case Kind::Any:
        return true;
    case Kind::Exact:
        return id == value;
    case Kind::Nothing:
        return false;
    }
    return false;
}

bool isAnyValue(std::string_view value) {
    return value.empty() || value == "0";
}

KeywordFilter KeywordFilter::parse(std::string_view include, std::string_view exclude) {
    return {words(include), words(exclude)};
}

// Words are matched as substrings, not whole words: "mm" is found in "9mm". All included words
// must occur and no excluded one may. Both lists are already lower case, so only the text has to
// be lowered.
bool KeywordFilter::matches(std::string_view text) const {
    if (include.empty() && exclude.empty()) {
        return true;
    }
    const std::string haystack = lower(text);
    for (const auto& word : include) {
        if (haystack.find(word) == std::string::npos) {
            return false;
        }
    }
    for (const auto& word : exclude) {
        if (haystack.find(word) != std::string::npos) {
            return false;
        }
    }
    return true;
}

bool matchesKeywords(std::string_view text, std::string_view include, std::string_view exclude) {
    return KeywordFilter::parse(include, exclude).matches(text);
}

// Reads three forms: "500+" for at least 500, "50-100" for a range with both ends included, and
// "20" for exactly 20. A malformed lot such as "50-" matches nothing.
bool matchesLotSize(int rounds, std::string_view lot) {
    if (isAnyValue(lot)) {
        return true;
    }
    if (lot.back() == '+') {
        int low = 0;
        return parseInt(lot.substr(0, lot.size() - 1), low) && rounds >= low;
    }
    const std::size_t dash = lot.find('-');
    if (dash != std::string_view::npos) {
        int low = 0;
        int high = 0;
        return parseInt(lot.substr(0, dash), low) && parseInt(lot.substr(dash + 1), high) && rounds >= low &&
               rounds <= high;
    }
    int exact = 0;
    return parseInt(lot, exact) && rounds == exact;
}

// Apart from "free", the limits are strict: "average" (rank 3) admits free, lowest and low, but
// not average itself. A filter value not handled below matches nothing.
bool matchesShipping(std::string_view shipping, std::string_view filter) {
    if (isAnyValue(filter)) {
        return true;
    }
    const int rank = shippingRank(shipping);
    if (rank < 0) {
        return false;
    }
    if (filter == "free") {
        return rank == 0;
    }
    if (filter == "average") {
        return rank < 3;
    }
    if (filter == "high") {
        return rank < 4;
    }
    if (filter == "highest") {
        return rank < 5;
    }
    return false;
}

// The limit comes as a number, a text or a boolean; null, arrays and objects count as no limit.
bool hasPurchaseLimit(const nlohmann::json& limit) {
    if (limit.is_number()) {
        const double v = limit.get<double>();
        return v != 0 && !std::isnan(v);
    }
    if (limit.is_string()) {
        const auto& text = limit.get_ref<const std::string&>();
        if (text.empty()) {
            return false;
        }
        // A text that reads as zero (blanks only, "0.0") is no limit; any other text is one.
        std::size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) {
            return false;
        }
        // Trailing blanks must be cut before parsing, since parseNumber rejects anything left
        // after the number: " 0 " would otherwise count as a limit.
        std::size_t last = text.find_last_not_of(" \t\r\n");
        double v = 0;
        if (parseNumber(std::string_view(text).substr(first, last - first + 1), v)) {
            return v != 0;
        }
        return true;
    }
    if (limit.is_boolean()) {
        return limit.get<bool>();
    }
    return false;
}

// The pointers refer into fixture.offers, so they hold only while the fixture lives and that
// vector isn't changed. An empty result can mean a bad query or no match; error is set only in the
// first case.
std::vector<const Offer*> findOffers(const Fixture& fixture, const Query& query, std::string& error) {
    Search search;
    std::vector<const Offer*> found;
    if (!describe(query, search, error)) {
        return found;
    }
    for (const auto& offer : fixture.offers) {
        if (matches(offer, search)) {
            found.push_back(&offer);
        }
    }
    // Equal prices fall back to the id, which keeps the order the same from one search to the
    // next.
    std::stable_sort(found.begin(), found.end(), [](const Offer* a, const Offer* b) {
        if (a->unitPrice != b->unitPrice) {
            return a->unitPrice < b->unitPrice;
        }
        return a->id < b->id;
    });
    return found;
}

} // namespace pv::service
