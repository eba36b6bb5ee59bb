#include "platform/net/SendableAddress.h"

#include <random>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SendableAddress, RefusesAQueryThatThePhonesUrlParserRefuses) {
    struct Case {
        std::string url;
        bool sendable;
    };
    const std::vector<Case> cases = {
        {"https://h/api/vesk.pl?find_ammo=1&gun=handgun&grains=115", true},
        {"https://h/api?keywords=9mm%20FMJ", true},
        {"https://h/api?lot=1000%2B%2b", true}, // either case of hex digit
        {"https://h/api?descr=%E9t%C3%A9", true},
        {"https://h/api?descr=\xC3\xA9t\xC3\xA9", true}, // raw UTF-8 is encoded on the way out
        {"https://h/api?a=1+2&b=(x)*'!~", true},
        {"https://h/api?q=a?b", true}, // a second "?" belongs to the query
        {"https://h/api?", true},
        {"https://h/api", true},
        {"https://h/page#top", true},  // a fragment with no query is not the query's business
        {"https://h/%zz/a?b=1", true}, // nor is the path
        {"list_ads=1", true},
        {"https://h/api?keywords=9mm FMJ", false},
        {"https://h/api?keywords=9mm+FMJ ", false},
        {"https://h/api?descr=\"fmj\"", false},
        {"https://h/api?a=1#top", false},
        {"https://h/api?#", false},
        {"https://h/api?lot=100%", false},
        {"https://h/api?lot=100%&b=1", false},
        {"https://h/api?a=%2", false},
        {"https://h/api?a=%zz", false},
        {"https://h/api?a=%G1", false},
        {"https://h/api?a=%%41", false},
        {"?a b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.url));
        EXPECT_EQ(pv::net::isSendableAddress(c.url), c.sendable);
    }
}

TEST(SendableAddress, ALongQueryIsCheckedInOnePass) {
    std::string url = "https://h/api?keywords=";
    for (int i = 0; i < 1'000'000; ++i) {
        url += "%20";
    }
    EXPECT_TRUE(pv::net::isSendableAddress(url));
    url += "%";
    EXPECT_FALSE(pv::net::isSendableAddress(url));
}

} // namespace

// Whatever a stored address holds, what the app makes of it passes the parser, and an address
// that was sendable already stays as it was.
TEST(SendableAddress, WhatMakeSendableReturnsIsAlwaysSendable) {
    std::mt19937 random(20261227);
    const std::string alphabet = "ab09 \"#%<>{}|\\^`?&=+/:\x01\x7f\xc3\xa9";
    for (int round = 0; round < 2000; ++round) {
        std::string url = "https://h.test/api/vesk.pl?";
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            url += alphabet[random() % alphabet.size()];
        SCOPED_TRACE(url);
        const std::string sent = pv::net::makeSendable(url);
        EXPECT_TRUE(pv::net::isSendableAddress(sent));
        EXPECT_EQ(pv::net::makeSendable(sent), sent) << "encoding twice changes nothing more";
    }
}
