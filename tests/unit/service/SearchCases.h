#pragma once

// What the search-query tables of the service share: the keyword test on an offer's description
// and the encoding the forms apply to words.

#include "service/Fixture.h"

#include <cctype>
#include <string>
#include <string_view>

namespace pv::service::testing {

inline std::string lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

inline bool has(const Offer& o, const char* word) {
    return lower(o.descr).find(word) != std::string::npos;
}

// The URI-component encoding the forms apply to keywords and shell lengths.
inline std::string uriComponent(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
            out.push_back(c);
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

} // namespace pv::service::testing
