#include "platform/net/SendableAddress.h"

#include <cstddef>

namespace pv::net {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool isSendableAddress(std::string_view url) {
    const std::size_t mark = url.find('?');
    if (mark == std::string_view::npos) {
        return true;
    }
    const std::string_view query = url.substr(mark + 1);
    for (std::size_t i = 0; i < query.size(); ++i) {
        const char c = query[i];
        if (c == ' ' || c == '"' || c == '#') {
            return false;
        }
        if (c == '%') {
            if (i + 2 >= query.size() || !isHexDigit(query[i + 1]) || !isHexDigit(query[i + 2])) {
                return false;
            }
            i += 2;
        }
    }
    return true;
}

} // namespace pv::net
