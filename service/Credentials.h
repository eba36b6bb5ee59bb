#pragma once

#include "service/Query.h"

#include <optional>
#include <string>
#include <string_view>

namespace pv::service {

// The access key the app sends in X-key and the pass value of the quick-search runs.
struct Credentials {
    std::string accessKey;
    std::string pass;
};

constexpr std::size_t kAccessKeyLength = 57;
constexpr std::size_t kPassLength = 11;

// Letters and digits drawn from the system's CSPRNG; empty if it fails.
std::string randomAlphanumeric(std::size_t length);
bool isAlphanumeric(std::string_view text, std::size_t length);
std::optional<Credentials> generateCredentials();

// Reads a JSON object with "accessKey" and "quickSearchPass" (a settings file serves too).
std::optional<Credentials> loadCredentials(const std::string& path, std::string& error);
// Writes them readable by the owner only.
bool saveCredentials(const std::string& path, const Credentials& credentials, std::string& error);

bool constantTimeEquals(std::string_view a, std::string_view b);

enum class Access { Granted, BadKey, BadPass };

// The header must carry the key; a query with "pw" must carry the pass value.
Access checkAccess(const Credentials& credentials, const std::optional<std::string>& headerKey,
                   const Query& query);

} // namespace pv::service
