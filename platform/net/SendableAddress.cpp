/*
 * Checks whether an address can be sent and escapes one that holds unfit bytes. The check looks
 * only at the query, while makeSendable goes over the whole address with the stricter test in
 * mustEscape. Both accept a percent sign only before two hex digits.
 */
#include "platform/net/SendableAddress.h"

#include <cstddef>

namespace pv::net {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool mustEscape(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte <= 0x20 || byte >= 0x7F)
        return true;
    // A "%41" is kept as it is, so existing escapes are not encoded twice; "%4" at the end becomes
    // "%254".
    if (byte == '%')
        return !(i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]));
    return std::string_view("\"#<>\\^`{|}").find(static_cast<char>(byte)) != std::string_view::npos;
}

} // namespace

std::string makeSendable(std::string_view url) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (!mustEscape(url, i)) {
            out += url[i];
            continue;
        }
        const auto byte = static_cast<unsigned char>(url[i]);
        out += '%';
        // High half first, then low: a blank, 0x20, becomes "%20".
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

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
            // Steps over the two digits just checked.
            i += 2;
        }
    }
    return true;
}

} // namespace pv::net
