#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

/// Where an absolute address goes: its scheme and host in lower case, its port (the scheme's own
/// when none is written) and its path as written, without the query.
struct addressTarget {
    std::string scheme;
    std::string host;
    int port = 0;
    std::string path;
    bool operator==(const addressTarget&) const = default;
};

/// Reads scheme "://" host [":" port] path ["?" query]. Only a plain host name or dotted address
/// counts: an address with a user part, a bracketed host, an escape or any other character in its
/// host is no target, so that nothing here can read a host that an HTTP client would read
/// differently. An empty path is "/". One pass over the text.
///
///     targetOf("https://api.example.test:8443/api/vesk.pl?find_ammo=1")
///         // {"https", "api.example.test", 8443, "/api/vesk.pl"}
std::optional<addressTarget> targetOf(std::string_view address);

/// Whether the address goes to the service itself: HTTPS, the configured host and port, and the
/// service script's path. Only such an address may carry the access key.
bool isServiceAddress(std::string_view address, std::string_view serviceHost);

} // namespace app
