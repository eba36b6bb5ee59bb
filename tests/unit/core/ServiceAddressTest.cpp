#include "app/core/serviceAddress.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

namespace {

// "user part with a port" -> "userpartwithaport"
std::string testName(const char* words) {
    std::string name;
    for (const char* p = words; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
}

struct targetCase {
    const char* name;
    std::string address;
    std::optional<app::addressTarget> target;

    friend void PrintTo(const targetCase& c, std::ostream* os) { *os << c.name << ": " << c.address; }
};

class TargetOf : public ::testing::TestWithParam<targetCase> {};

TEST_P(TargetOf, ReadsSchemeHostPortAndPathOrNothing) {
    const targetCase& c = GetParam();
    EXPECT_EQ(app::targetOf(c.address), c.target);
}

using T = app::addressTarget;

INSTANTIATE_TEST_SUITE_P(
    Addresses, TargetOf,
    ::testing::Values(
        targetCase{"service", "https://api.pluvenar.test/api/vesk.pl?find_ammo=1",
                   T{"https", "api.pluvenar.test", 443, "/api/vesk.pl"}},
        targetCase{"port", "https://127.0.0.1:8443/api/vesk.pl?x=1",
                   T{"https", "127.0.0.1", 8443, "/api/vesk.pl"}},
        targetCase{"case", "HTTPS://API.Pluvenar.TEST/api/vesk.pl",
                   T{"https", "api.pluvenar.test", 443, "/api/vesk.pl"}},
        targetCase{"plain http", "http://api.pluvenar.test/api/vesk.pl",
                   T{"http", "api.pluvenar.test", 80, "/api/vesk.pl"}},
        targetCase{"no path", "https://h.test?x=1", T{"https", "h.test", 443, "/"}},
        targetCase{"address in the query", "https://evil.test/?next=https://api.pluvenar.test/api/vesk.pl",
                   T{"https", "evil.test", 443, "/"}},
        targetCase{"user part", "https://api.pluvenar.test@evil.test/api/vesk.pl", std::nullopt},
        targetCase{"user part with a port", "https://api.pluvenar.test:443@evil.test/api/vesk.pl",
                   std::nullopt},
        targetCase{"escaped host", "https://api%2Epluvenar.test/api/vesk.pl", std::nullopt},
        targetCase{"backslash", "https://evil.test\\@api.pluvenar.test/api/vesk.pl", std::nullopt},
        targetCase{"bracketed host", "https://[::1]:8443/api/vesk.pl", std::nullopt},
        targetCase{"trailing dot", "https://api.pluvenar.test./api/vesk.pl", std::nullopt},
        targetCase{"empty port", "https://api.pluvenar.test:/api/vesk.pl", std::nullopt},
        targetCase{"port too big", "https://api.pluvenar.test:65536/api/vesk.pl", std::nullopt},
        targetCase{"no scheme", "//api.pluvenar.test/api/vesk.pl", std::nullopt},
        targetCase{"relative", "/api/vesk.pl?find_ammo=1", std::nullopt},
        targetCase{"empty", "", std::nullopt}),
    [](const auto& info) { return testName(info.param.name); });

struct serviceCase {
    const char* name;
    std::string address;
    bool service;

    friend void PrintTo(const serviceCase& c, std::ostream* os) { *os << c.name << ": " << c.address; }
};

class IsServiceAddress : public ::testing::TestWithParam<serviceCase> {};

// The configured host carries a port, as the stand-in service's does.
TEST_P(IsServiceAddress, OnlyTheServiceScriptOverHttpsOnTheConfiguredHostAndPort) {
    const serviceCase& c = GetParam();
    EXPECT_EQ(app::isServiceAddress(c.address, "api.pluvenar.test:8443"), c.service);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, IsServiceAddress,
    ::testing::Values(
        serviceCase{"the service", "https://api.pluvenar.test:8443/api/vesk.pl?find_ammo=1&gun=handgun",
                    true},
        serviceCase{"no query", "https://api.pluvenar.test:8443/api/vesk.pl", true},
        serviceCase{"host in capitals", "https://API.PLUVENAR.TEST:8443/api/vesk.pl?x=1", true},
        serviceCase{"plain http", "http://api.pluvenar.test:8443/api/vesk.pl?x=1", false},
        serviceCase{"another host", "https://old-host.pluvenar.test:8443/api/vesk.pl?x=1", false},
        serviceCase{"a longer host", "https://api.pluvenar.test.evil.test:8443/api/vesk.pl?x=1", false},
        serviceCase{"the host as a prefix", "https://api.pluvenar.test:8443.evil.test/api/vesk.pl", false},
        serviceCase{"another port", "https://api.pluvenar.test:9443/api/vesk.pl?x=1", false},
        serviceCase{"the default port", "https://api.pluvenar.test/api/vesk.pl?x=1", false},
        serviceCase{"another path", "https://api.pluvenar.test:8443/api/other.pl?x=1", false},
        serviceCase{"a longer path", "https://api.pluvenar.test:8443/api/vesk.pl/more?x=1", false},
        serviceCase{"a user part", "https://api.pluvenar.test:8443@evil.test/api/vesk.pl?x=1", false},
        serviceCase{"not an address", "api.pluvenar.test:8443/api/vesk.pl", false}),
    [](const auto& info) { return testName(info.param.name); });

TEST(IsServiceAddress, AHostWithoutAPortMeansPort443) {
    EXPECT_TRUE(app::isServiceAddress("https://api.pluvenar.test/api/vesk.pl?x=1", "api.pluvenar.test"));
    EXPECT_TRUE(app::isServiceAddress("https://api.pluvenar.test:443/api/vesk.pl?x=1", "api.pluvenar.test"));
    EXPECT_FALSE(app::isServiceAddress("https://api.pluvenar.test:8443/api/vesk.pl", "api.pluvenar.test"));
    // A setting that names no host sends the key nowhere.
    EXPECT_FALSE(app::isServiceAddress("https:///api/vesk.pl", ""));
}

// Outside input of any length is read in one pass.
TEST(TargetOf, AVeryLongAddressIsReadWhole) {
    std::string address = "https://api.pluvenar.test/api/vesk.pl?keywords=" + std::string(4'000'000, 'a');
    auto t = app::targetOf(address);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->path, "/api/vesk.pl");
    std::string longHost = "https://" + std::string(4'000'000, 'h') + "/api/vesk.pl";
    EXPECT_FALSE(app::targetOf(longHost));
}

} // namespace
