#include "platform/device/DeviceFacts.h"
#include "platform/device/LinkOpener.h"
#include "platform/device/PageTracker.h"
#include "platform/device/Random.h"
#include "platform/net/ScriptedHttpClient.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using pv::net::ScriptedHttpClient;

namespace {

TEST(LinkOpener, OnlyWebMailAndSmsLinksMayLeaveTheApp) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"http://www.example.test/r/1234/gu", true},
        {"https://play.example.test/store/apps/details?id=x&reviewId=0", true},
        {"HTTPS://www.example.test/", true},
        {"mailto:support@example.test?subject=Pluvenar App Support&body=Feedback:\n\n", true},
        {"sms:/1?body=Great App! %0aAndroid App -> http://a.test %0aiOS App -> http://i.test", true},
        {"sms:/1&body=Great App!", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"tel:123", false},
        {"www.example.test", false},
        {"", false},
        {":foo", false},
        {"http:/no-host", false},
        {"https:", false},
        {"http:///path", false},
        {"mailto:", false},
    };
    for (const auto& [url, ok] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(pv::device::isOpenableLink(url), ok);
    }
}

TEST(DeviceFacts, OnlyTheIosManufacturerStringContainsIos) {
    // The app tells iOS by "iOS" in the manufacturer string; no other platform may match.
    const std::vector<const char*> others = {"android", "windows", "macos", "osx",
                                             "debian",  "ubuntu",  "",      "wasm"};
    EXPECT_NE(pv::device::manufacturerFor("ios").find("iOS"), std::string::npos);
    EXPECT_EQ(pv::device::manufacturerFor("ios"), pv::device::iosManufacturer);
    EXPECT_EQ(pv::device::manufacturerFor("android"), pv::device::androidManufacturer);
    for (const char* type : others) {
        SCOPED_TRACE(type);
        EXPECT_EQ(pv::device::manufacturerFor(type).find("iOS"), std::string::npos);
        EXPECT_FALSE(pv::device::manufacturerFor(type).empty());
    }
}

TEST(DeviceFacts, BitSupportByArchitecture) {
    struct Case {
        const char* arch;
        bool b32, b64;
    };
    const std::vector<Case> cases = {
        {"x86_64", true, true},   {"arm64", false, true}, {"i386", true, false},  {"arm", true, false},
        {"riscv64", false, true}, {"ARM64", false, true}, {"armv7", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arch);
        const auto bits = pv::device::bitSupportFor(c.arch);
        EXPECT_EQ(bits.runs32Bit, c.b32);
        EXPECT_EQ(bits.runs64Bit, c.b64);
    }
}

TEST(DeviceFacts, VersionComesFromTheBuild) {
    EXPECT_EQ(pv::device::buildVersion(), PLUVENAR_VERSION);
    EXPECT_EQ(pv::device::headlessFacts().appVersion, PLUVENAR_VERSION);
}

TEST(PageTracker, SendsEachPageViewToTheCollectorWithoutTheAccessKey) {
    ScriptedHttpClient net;
    pv::device::HttpPageTracker tracker("UA-1234567-1", "https://collect.example.test/pv",
                                        net.createClient());
    tracker.trackPageview("/AppLaunch");
    tracker.trackPageview("/");
    tracker.trackPageview("/App Reload&Misc?");
    EXPECT_EQ(tracker.account(), "UA-1234567-1");
    EXPECT_EQ(tracker.pages(), (std::vector<std::string>{"/AppLaunch", "/", "/App Reload&Misc?"}));
    EXPECT_EQ(net.urls(),
              (std::vector<std::string>{
                  "https://collect.example.test/pv?account=UA-1234567-1&page=%2FAppLaunch",
                  "https://collect.example.test/pv?account=UA-1234567-1&page=%2F",
                  "https://collect.example.test/pv?account=UA-1234567-1&page=%2FApp%20Reload%26Misc%3F",
              }));
    for (const auto& r : net.requests()) {
        EXPECT_TRUE(r.headers.empty());
    }
    // A failed or late page view changes nothing.
    net.fail(0);
    net.respond(1, "ok", 204);
    net.deliverAll();
    EXPECT_EQ(tracker.pages().size(), 3u);
}

TEST(PageTracker, CollectorWithAQueryOrFragment) {
    EXPECT_EQ(pv::device::HttpPageTracker::pageviewUrl("http://c.test/p?site=2", "UA-1-1", "/"),
              "http://c.test/p?site=2&account=UA-1-1&page=%2F");
    EXPECT_EQ(pv::device::HttpPageTracker::pageviewUrl("http://c.test/p#x", "A", "/b"),
              "http://c.test/p?account=A&page=%2Fb");
}

TEST(PageTracker, WithoutACollectorPageViewsAreOnlyRecorded) {
    ScriptedHttpClient net;
    pv::device::HttpPageTracker tracker("UA-1234567-1", "", net.createClient());
    tracker.trackPageview("/AppFavs");
    EXPECT_TRUE(net.requests().empty());
    EXPECT_EQ(tracker.pages(), std::vector<std::string>{"/AppFavs"});
}

TEST(Random, SameSeedSameNumbersAlwaysInHalfOpenUnitRange) {
    pv::device::SeededRandom a(42), b(42), c(43);
    std::vector<double> first;
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const double x = a.next();
        EXPECT_EQ(x, b.next());
        differs = differs || x != c.next();
        first.push_back(x);
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
    }
    EXPECT_TRUE(differs);
    a.seed(42);
    EXPECT_EQ(a.next(), first[0]) << "re-seeding starts the sequence again";
}

TEST(Random, IsUniformEnoughForTheBannerSlotChoice) {
    // n = 1 + round(3u): slots 1 and 4 one time in six, 2 and 3 one time in three.
    pv::device::SeededRandom r(7);
    std::array<int, 4> counts{};
    const int n = 120000;
    for (int i = 0; i < n; ++i) {
        const double slot = 1 + std::floor(3 * r.next() + 0.5);
        ASSERT_GE(slot, 1);
        ASSERT_LE(slot, 4);
        ++counts[static_cast<std::size_t>(slot) - 1];
    }
    const std::array<double, 4> expected = {n / 6.0, n / 3.0, n / 3.0, n / 6.0};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(counts[k], expected[k], expected[k] * 0.03) << "slot " << k + 1;
    }
}

TEST(Random, FixedValuesCycleAndStayInRange) {
    pv::device::FixedRandom r({0.25, 0.99});
    EXPECT_EQ(r.next(), 0.25);
    EXPECT_EQ(r.next(), 0.99);
    EXPECT_EQ(r.next(), 0.25);
    EXPECT_EQ(r.calls(), 3);
    r.setValues({1.0, -0.5, std::numeric_limits<double>::quiet_NaN()});
    EXPECT_LT(r.next(), 1.0);
    EXPECT_EQ(r.next(), 0.0);
    EXPECT_EQ(r.next(), 0.0);
    pv::device::FixedRandom empty;
    EXPECT_EQ(empty.next(), 0.0);
}

} // namespace
