/*
 * Builds the settings from fixed inputs and checks them key by key, then writes them to disk and
 * checks the file's permissions. Each row of the key table pairs a name with a predicate on its
 * JSON value, so one parameterized test covers presence and form. Values that derive from the
 * inputs are compared exactly; the others are only checked for shape.
 */
#include "service/SettingsFile.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv::service {
namespace {

// The table below repeats both values as literals, so a change here must be made there too.
const Credentials kCredentials{std::string(57, 'K'), "Ab3dE6gH9jK"};

// The ports differ so that a mix-up shows: 8443 must appear in serviceHost and 8080 in
// redirectBase and analyticsCollector.
SettingsInputs inputs() {
    return {8443, 8080, "/state/ca.pem", kCredentials};
}

bool digits(std::string_view s, std::size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The prefixes are 8 and 7 characters long, so the size tests demand at least one character after
// them. Plain http passes only where the caller allows it.
bool isAddress(std::string_view s, bool plainAllowed) {
    const bool https = startsWith(s, "https://") && s.size() > 8;
    const bool http = plainAllowed && startsWith(s, "http://") && s.size() > 7;
    return (https || http) && s.find(' ') == std::string_view::npos;
}

struct KeyCase {
    const char* key;
    std::function<bool(const nlohmann::ordered_json&)> valid;
};
// Prints the key alone, as the predicate in a std::function has no readable form.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.key;
}

class ServiceSettingsKey : public ::testing::TestWithParam<KeyCase> {};

// Turns a value that is not a string into an empty one, so the predicates return false on a wrong
// type, where get<std::string>() would throw.
std::string text(const nlohmann::ordered_json& v) {
    return v.is_string() ? v.get<std::string>() : std::string();
}

// Every key the app requires is there, in the form the app checks.
TEST_P(ServiceSettingsKey, HasTheForm) {
    const auto settings = buildSettings(inputs());
    const auto& c = GetParam();
    // Must be fatal and come first: settings is const, and operator[] on a const JSON object may
    // not be used with a key that is absent.
    ASSERT_TRUE(settings.contains(c.key)) << c.key;
    EXPECT_TRUE(c.valid(settings[c.key])) << c.key << " = " << settings[c.key].dump();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ServiceSettingsKey,
    ::testing::Values(
        KeyCase{"serviceHost", [](const auto& v) { return text(v) == "127.0.0.1:8443"; }},
        KeyCase{"accessKey", [](const auto& v) { return text(v) == std::string(57, 'K'); }},
        KeyCase{"quickSearchPass", [](const auto& v) { return text(v) == "Ab3dE6gH9jK"; }},
        KeyCase{"analyticsAccount",
                [](const auto& v) {
                    const std::string t = text(v);
                    // Two capitals, a dash, seven digits, a dash and one digit make 12 characters,
                    // as in UA-1234567-1. The size test comes first, so the indexes after it are
                    // in range.
                    return t.size() == 12 && std::isupper(static_cast<unsigned char>(t[0])) &&
                           std::isupper(static_cast<unsigned char>(t[1])) && t[2] == '-' &&
                           digits(std::string_view(t).substr(3, 7), 7) && t[10] == '-' &&
                           digits(std::string_view(t).substr(11), 1);
                }},
        KeyCase{"redirectBase", [](const auto& v) { return text(v) == "http://127.0.0.1:8080/"; }},
        KeyCase{"iosReviewLink", [](const auto& v) { return isAddress(text(v), false); }},
        KeyCase{"androidReviewLink",
                [](const auto& v) {
                    const std::string t = text(v);
                    const auto query = t.find('?');
                    // With no question mark, query is npos and this search finds nothing either.
                    // The search is case-sensitive, so the Id= inside reviewId= does not count as
                    // a match.
                    const auto id = t.find("id=", query);
                    const auto review = t.find("&reviewId=0");
                    // The text &reviewId=0 is 11 characters long, so the last test demands that
                    // the link ends right after it, which also rules out a value such as 01.
                    return isAddress(t, false) && query != std::string::npos && id != std::string::npos &&
                           review != std::string::npos && id < review && review + 11 == t.size();
                }},
        KeyCase{"supportAddress",
                [](const auto& v) {
                    const std::string t = text(v);
                    const auto at = t.find('@');
                    // There must be something before the @ and a dot somewhere after it.
                    return at != std::string::npos && at > 0 && t.find('.', at) != std::string::npos &&
                           t.find(' ') == std::string::npos;
                }},
        KeyCase{"siteName", [](const auto& v) { return !text(v).empty(); }},
        KeyCase{"siteAddress", [](const auto& v) { return isAddress(text(v), true); }},
        KeyCase{"facebookSharePage", [](const auto& v) { return isAddress(text(v), false); }},
        KeyCase{"twitterTweetPage", [](const auto& v) { return isAddress(text(v), false); }},
        KeyCase{"iosStoreShortLink", [](const auto& v) { return isAddress(text(v), true); }},
        KeyCase{"androidStoreShortLink", [](const auto& v) { return isAddress(text(v), true); }},
        KeyCase{"isAmazonApp", [](const auto& v) { return v.is_boolean() && !v.template get<bool>(); }},
        KeyCase{"caFile", [](const auto& v) { return text(v) == "/state/ca.pem"; }},
        KeyCase{"timeoutMs",
                [](const auto& v) { return v.is_number_integer() && v.template get<int>() > 0; }},
        KeyCase{"maxReplyBytes",
                [](const auto& v) { return v.is_number_integer() && v.template get<long>() > 0; }},
        KeyCase{"analyticsCollector",
                [](const auto& v) { return text(v) == "http://127.0.0.1:8080/collect"; }}),
    [](const auto& info) { return std::string(info.param.key); });

TEST(ServiceSettings, FileIsPrivate) {
    // A writable array, because mkdtemp replaces the six X characters in place. The directory is
    // new for each run, so the file's mode comes from writeSettings and not from an older file.
    char pattern[] = "/tmp/pv-service-settings-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string path = dir + "/settings.json";
    std::string error;
    ASSERT_TRUE(writeSettings(path, inputs(), error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
}

} // namespace
} // namespace pv::service
