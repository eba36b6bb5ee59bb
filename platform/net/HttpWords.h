#pragma once

// HTTP's rules for its words, used by the reply parser and by the client that writes requests.
//
//   if (pv::net::sameHttpWord(name, "content-length")) { ... }

#include <cstddef>
#include <string_view>

namespace pv::net {

/// Header names and tokens compare without regard to ASCII case.
inline bool sameHttpWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

/// A character that may stand in a header name or token.
inline bool isHttpTokenChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

} // namespace pv::net
