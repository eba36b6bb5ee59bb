/*
 * Splits an absolute address into scheme, host, port and path, and decides from the parts whether
 * it points at the service. targetOf checks each part with the small helpers and gives nothing as
 * soon as one fails. isServiceAddress runs both the given address and the service's own through
 * targetOf, so the two are compared in the same normal form.
 */
#include "app/core/serviceAddress.h"

#include "app/core/apiRequest.h"

namespace app {

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lower(c);
    return out;
}

// Labels of letters, digits and "-", not starting or ending with "-", joined by single dots.
bool isHostName(std::string_view host) {
    if (host.empty() || host.size() > 253)
        return false;
    std::size_t labelStart = 0;
    // Runs one step past the end so that the last label is checked like the others; "a..b" and
    // "a." both fail on an empty label.
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != '.') {
            if (!isLetter(host[i]) && !isDigit(host[i]) && host[i] != '-')
                return false;
            continue;
        }
        const std::string_view label = host.substr(labelStart, i - labelStart);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        labelStart = i + 1;
    }
    return true;
}

std::optional<int> portOf(std::string_view digits) {
    // Five digits at most keep the value at 99999 or less, so it cannot overflow before the range
    // check. Leading zeros pass: "00443" is 443.
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return value;
}

int defaultPort(std::string_view scheme) {
    if (scheme == "https")
        return 443;
    if (scheme == "http")
        return 80;
    return 0;
}

} // namespace

std::optional<addressTarget> targetOf(std::string_view address) {
    const std::size_t sep = address.find("://");
    if (sep == std::string_view::npos || sep == 0 || !isLetter(address[0]))
        return std::nullopt;
    const std::string_view scheme = address.substr(0, sep);
    for (char c : scheme)
        if (!isLetter(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;

    const std::string_view rest = address.substr(sep + 3);
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    // Splits at the first colon, so in "u:1@h" the host is "u" and the port text "1@h", which
    // portOf refuses.
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (!isHostName(host))
        return std::nullopt;

    addressTarget t;
    t.scheme = lowered(scheme);
    t.host = lowered(host);
    if (colon == std::string_view::npos) {
        t.port = defaultPort(t.scheme);
    } else {
        auto port = portOf(authority.substr(colon + 1));
        if (!port)
            return std::nullopt;
        t.port = *port;
    }
    std::string_view path;
    if (authorityEnd != std::string_view::npos) {
        const std::string_view tail = rest.substr(authorityEnd);
        path = tail.substr(0, tail.find_first_of("?#"));
    }
    t.path = path.empty() ? std::string(1, '/') : std::string(path);
    return t;
}

bool isServiceAddress(std::string_view address, std::string_view serviceHost) {
    const auto target = targetOf(address);
    // A port within serviceHost is parsed too, and a written ":443" equals none. If serviceHost
    // gives no target, no address matches.
    const auto service = targetOf(apiRequest::address(serviceHost, ""));
    return target && service && target->scheme == "https" && *target == *service;
}

} // namespace app
