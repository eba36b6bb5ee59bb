#pragma once

#include <string>
#include <string_view>

namespace pv::service::testing {

// A test case name from text such as a query: test names may hold only letters, digits and
// underscores, so every other character becomes an underscore.
//     caseName("list_calibers=1&gun=rifle") == "list_calibers_1_gun_rifle"
inline std::string caseName(std::string_view text) {
    std::string name(text);
    for (char& c : name) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit)
            c = '_';
    }
    return name;
}

} // namespace pv::service::testing
