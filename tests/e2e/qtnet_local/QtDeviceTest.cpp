/*
 * Checks two pieces of the desktop device layer: turning a link into a URL that can be handed to
 * the desktop, and reading facts about the machine. The link test compares exact encoded text,
 * while the facts test can mostly check only plausibility, since the values depend on where it
 * runs.
 */
#include "platform/qt/device/QtDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QtLinkOpener, LinksAreEncodedForTheDesktopWithoutChangingTheirMeaning) {
    struct Case {
        std::string link;
        std::string encoded;
    };
    const Case cases[] = {
        {"mailto:support@example.test?subject=Pluvenar App Support&body=Feedback:\n\n***Please "
         "include***\nOS: Linux",
         "mailto:support@example.test?subject=Pluvenar%20App%20Support&body=Feedback:%0A%0A***Please%"
         "20include***%0AOS:"
         "%20Linux"},
        {"sms:/1?body=Great App! %0aAndroid App -> http://a.test",
         "sms:/1?body=Great%20App!%20%0AAndroid%20App%20-%3E%20http://a.test"},
        {"https://fb.example.test/sharer/sharer.php?t=Find+ammo+at+Pluvenar.com&u=http%3A//www.example.test",
         "https://fb.example.test/sharer/sharer.php?t=Find+ammo+at+Pluvenar.com&u=http%3A//www.example.test"},
        {"http://www.example.test/1234/gu", "http://www.example.test/1234/gu"},
    };
    // Spaces, line breaks and ">" get escaped, but what is already escaped is not escaped twice:
    // "%3A" stays "%3A", not "%253A", and "%0a" only gains capitals. A "+" is left alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const auto url = pv::qt::linkToUrl(c.link);
        // A fatal check, because the next line dereferences the result.
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->toEncoded().toStdString(), c.encoded);
    }
    // Well-formed links are refused too when their scheme is one of these.
    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "ftp://x.test/"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(pv::qt::linkToUrl(refused).has_value());
    }
}

TEST(QtDeviceFacts, ReadsThisMachine) {
    const auto f = pv::qt::readDeviceFacts();
    EXPECT_EQ(f.appVersion, PLUVENAR_VERSION);
    EXPECT_FALSE(f.os.empty());
    EXPECT_FALSE(f.cpuArchitecture.empty());
    EXPECT_GT(f.screenResolutionX, 0);
    EXPECT_GT(f.screenResolutionY, 0);
    EXPECT_GT(f.screenDPI, 0);
    EXPECT_EQ(f.manufacturer.find("iOS"), std::string::npos);
    EXPECT_TRUE(f.touchscreenType == "none" || f.touchscreenType == "finger" ||
                f.touchscreenType == "stylus");
    EXPECT_TRUE(f.supports32BitProcesses || f.supports64BitProcesses);
}

} // namespace
