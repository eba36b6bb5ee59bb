#pragma once

// The app's settings, read from a JSON file at start-up.
//
//   auto result = pv::settings::load(path.empty() ? pv::settings::defaultPath() : path);
//   if (!result.ok()) { std::cerr << result.error() << '\n'; return 1; }   // names the setting
//   const pv::settings::Settings& s = result.settings();
//
// Every setting is checked for its form; the first one that is missing or malformed gives one
// message naming it. Messages never quote a value, so the secrets (accessKey, quickSearchPass)
// cannot reach a log through them. Nothing here throws.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pv::settings {

struct Settings {
    std::string serviceHost;       ///< host name, optionally ":port"
    std::string accessKey;         ///< secret: the X-key header of service requests
    std::string quickSearchPass;   ///< secret: the quick-search pass value
    std::string analyticsAccount;  ///< e.g. "UA-1234567-1"
    std::string redirectBase;      ///< "http://" address ending in "/"
    std::string iosReviewLink;     ///< https
    std::string androidReviewLink; ///< https, query with the app id and then reviewId=0
    std::string supportAddress;    ///< e-mail address
    std::string siteName;
    std::string siteAddress;           ///< http(s)
    std::string facebookSharePage;     ///< https
    std::string twitterTweetPage;      ///< https
    std::string iosStoreShortLink;     ///< http(s)
    std::string androidStoreShortLink; ///< http(s)
    bool isAmazonApp = false;
    std::string caFile; ///< empty: none; else the PEM file's path (made absolute)
    int timeoutMs = 30000;
    std::int64_t maxReplyBytes = 16777216;
    std::string analyticsCollector; ///< empty: page views are only recorded locally
};

class Result {
public:
    static Result success(Settings settings);
    static Result failure(std::string message);

    bool ok() const { return m_settings.has_value(); }
    /// Only when ok().
    const Settings& settings() const { return *m_settings; }
    /// Only when !ok(): one line naming the file or the setting at fault.
    const std::string& error() const { return m_error; }

private:
    std::optional<Settings> m_settings;
    std::string m_error;
};

/// Reads and checks the settings file. A relative caFile is taken from the settings file's folder.
Result load(const std::filesystem::path& path);
/// Checks settings given as JSON text; a relative caFile is taken from `baseFolder` (the current
/// folder when empty).
Result parse(std::string_view text, const std::filesystem::path& baseFolder = {});

/// $XDG_CONFIG_HOME/pluvenar/settings.json, or ~/.config/pluvenar/settings.json when
/// XDG_CONFIG_HOME is unset or not absolute.
std::filesystem::path defaultPath();

/// One line per setting, for a start-up trace; the secrets show only their length.
std::string redacted(const Settings& settings);

} // namespace pv::settings
