// The home screen's support mail and share panel: the links they hand to the device, the dialog
// and panel they put up, and the banner that gives way to them.

#include "AppWorld.h"

#include "app/core/synthetic.h"
#include "app/shell/ads.h"
#include "app/shell/startScreen.h"

#include <gtest/gtest.h>

#include <string>

using scene::AppWorld;

namespace {

// Adds shortcuts to the home screen's parts. Facts and settings of the device are set on the
// services before load, as the tests below do, so that the app starts with them.
struct World : AppWorld {
    // This and banner dereference what the app holds, so they may be used only once the app has
    // created its screens.
    app::startScreen& home() { return *app().displayStartScreen.get(); }
    pv::DisplayObject& banner() { return *app().myAds.get(); }

    // Brings the app to a loaded home screen with an empty advert list. A failed ASSERT in here
    // returns from load only, and the calling test goes on.
    void load(bool landscape = false) {
        if (landscape)
            rt().setOrientation(pv::Orientation::RotatedLeft);
        start();
        answerCatalogue();
        ASSERT_TRUE(advanceUntilLoaded());
        ASSERT_TRUE(http.respondMatching("list_ads=1", "[]"));
        deliver();
        // Drops whatever was opened during loading, so the tests can count links from zero.
        links.clear();
    }
    // Null while no dialog is up, which is how the tests tell that it has closed. The share panel
    // below works the same way.
    pv::DisplayObject* mailDialog() { return home().confExit.get(); }
    pv::DisplayObject* sharePanel() { return home().sharePanel.get(); }
    // Press and release are separate, so that a test can look at the state while the finger is
    // down.
    void press(const std::string& path) {
        pv::Point p = scene().centre(path);
        scene().press(p.x, p.y);
    }
    void release(const std::string& path) {
        // The centre is looked up again, so the control must still be there after the press.
        pv::Point p = scene().centre(path);
        scene().release(p.x, p.y);
    }
};

// Already in query form, with plus signs for spaces, and shared by the expected links of both
// sites.
const std::string shareText =
    "Find+in-stock+ammo,+magazines,+guns,+and+reloading+products+at+the+best+prices+at+Pluvenar";

} // namespace

TEST(SupportMail, YesSendsTheReportByteForByteAndClosesInOneStep) {
    World w;
    w.services.facts.manufacturer = "Android Linux";
    w.services.facts.os = "Linux 6.1";
    w.services.facts.cpuArchitecture = "arm64";
    w.services.facts.screenResolutionX = 1080;
    w.services.facts.screenResolutionY = 2400;
    // The sum is not exactly 0.3 as a double. It needs 17 significant digits, 0.30000000000000004,
    // so a report that rounds to fewer would fail the comparison below.
    w.services.facts.screenDPI = 0.1 + 0.2; // shortest form that reads back the same
    w.services.facts.touchscreenType = "finger";
    w.services.facts.supports32BitProcesses = false;
    w.services.facts.supports64BitProcesses = true;
    w.load();
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.emailBtn"));
    ASSERT_NE(w.mailDialog(), nullptr);
    EXPECT_EQ(w.mailDialog()->parent(), &w.home());
    EXPECT_FALSE(w.banner().visible());
    EXPECT_TRUE(w.links.links().empty()) << "nothing leaves before the answer";

    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.emailConfirmation.yesBtn"));
    // The whole link is compared, so the order of the lines counts too: 64Bit stands before 32Bit.
    // Spaces and line breaks are expected raw, not percent-encoded. The version is read from the
    // home screen, so a new version does not break the test.
    const std::string expected = "mailto:support@pluvenar.test?subject=Pluvenar App Support&body=Feedback:"
                                 "\n\n\n\n\n\n\n\n"
                                 "***Please include this information***"
                                 "\nDevice Manufacturer: Android Linux"
                                 "\nOS: Linux 6.1"
                                 "\nApp Version: " +
                                 w.home().appVersion +
                                 "\nCPU Arch: arm64"
                                 "\nScreen ResX: 1080"
                                 "\nScreen ResY: 2400"
                                 "\nScreen DPI: 0.30000000000000004"
                                 "\n64Bit: true"
                                 "\n32Bit: false"
                                 "\nTouch Screen Type: finger";
    ASSERT_EQ(w.links.links().size(), 1u);
    EXPECT_EQ(w.links.links()[0], expected);
    // Closed by the same tap, with no frame in between.
    EXPECT_EQ(w.mailDialog(), nullptr);
    // The dialog must be gone from the scene as well, not merely forgotten by the home screen.
    EXPECT_EQ(w.scene().find("Pluvenar.startScreen.emailConfirmation"), nullptr);
    EXPECT_TRUE(w.banner().visible());
}

TEST(SupportMail, DeviceValuesGoIntoTheLinkUnchanged) {
    struct Case {
        const char* name;
        std::string os, touch;
    };
    // These values hold characters that URL encoding would normally change. The third even
    // contains %20, which must be neither decoded nor escaped again.
    const Case cases[] = {
        {"space", "Linux 6.1 (test build)", "finger"},
        {"line break", "Linux 6.1\nbuild 7", "finger\r\nstylus"},
        {"signs of a query", "a&b=c?d#e%20f", "*none*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, because the facts are set before loading and the link count
        // has to start from zero.
        World w;
        w.services.facts.os = c.os;
        w.services.facts.touchscreenType = c.touch;
        w.load();
        ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.emailBtn"));
        ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.emailConfirmation.yesBtn"));
        ASSERT_EQ(w.links.links().size(), 1u);
        const std::string& link = w.links.links()[0];
        // The search text includes the start of the next line, so the value must fill its line
        // exactly, with nothing added or cut at its end.
        EXPECT_NE(link.find("\nOS: " + c.os + "\nApp Version: "), std::string::npos) << link;
        // The label with its leading line break is 20 characters long. For "finger" the last 26
        // characters are compared, which also proves that nothing follows the touch type.
        EXPECT_EQ(link.substr(link.size() - c.touch.size() - 20), "\nTouch Screen Type: " + c.touch);
    }
}

TEST(SupportMail, NoClosesWithoutALinkAndTheBannerComesBack) {
    World w;
    w.load();
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.emailBtn"));
    ASSERT_NE(w.mailDialog(), nullptr);
    EXPECT_FALSE(w.banner().visible());
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.emailConfirmation.noBtn"));
    EXPECT_TRUE(w.links.links().empty());
    EXPECT_EQ(w.mailDialog(), nullptr);
    EXPECT_TRUE(w.banner().visible());
    // A fresh dialog on every opening.
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.emailBtn"));
    // The pointer was null after the answer No, so a non-null one here means that the dialog was
    // opened again.
    EXPECT_NE(w.mailDialog(), nullptr);
}

TEST(SupportMail, TheEditionKeepsTheBannerHiddenAfterEitherDialog) {
    World w;
    // Set before load, so the banner is hidden from the start. Closing a dialog must then leave it
    // hidden, where in the other tests closing brings it back.
    w.services.settings.isAmazonApp = true;
    w.load();
    ASSERT_FALSE(w.banner().visible());
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.emailBtn"));
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.emailConfirmation.noBtn"));
    EXPECT_FALSE(w.banner().visible());
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.shareBtn"));
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.shareSocial.closeBtn"));
    EXPECT_EQ(w.sharePanel(), nullptr);
    EXPECT_FALSE(w.banner().visible());
}

TEST(SharePanel, PressOpensTheSitesPageAndReleaseClosesThePanel) {
    struct Case {
        const char* button;
        std::string link;
    };
    // In both links the colon of the address is written as %3A while its slashes stay as they are.
    // The first site takes the address in a parameter of its own, the second at the end of the
    // text.
    const Case cases[] = {
        {"fbBtn", "https://social.example.test/sharer.php?t=" + shareText + "&u=https%3A//www.pluvenar.test"},
        {"tweetBtn", "https://micro.example.test/intent/tweet?source=webclient&text=" + shareText +
                         "%3A+https%3A//www.pluvenar.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        World w;
        w.load();
        ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.shareBtn"));
        ASSERT_NE(w.sharePanel(), nullptr);
        EXPECT_FALSE(w.banner().visible());
        const std::string path = std::string("Pluvenar.startScreen.shareSocial.") + c.button;
        w.press(path);
        // Has to be an ASSERT, since the next line reads the first link and would run past the end
        // of an empty list.
        ASSERT_EQ(w.links.links().size(), 1u) << "the page opens as the finger goes down";
        EXPECT_EQ(w.links.links()[0], c.link);
        // The panel has to outlive the press, because the release is aimed at the same button.
        EXPECT_NE(w.sharePanel(), nullptr);
        w.release(path);
        EXPECT_EQ(w.links.links().size(), 1u) << "one link per tap";
        EXPECT_EQ(w.sharePanel(), nullptr);
        EXPECT_EQ(w.scene().find("Pluvenar.startScreen.shareSocial"), nullptr);
        EXPECT_TRUE(w.banner().visible());
    }
}

TEST(SharePanel, SmsJoinsItsBodyWithTheSeparatorOfTheDeviceAndLeavesThePanelUp) {
    struct Case {
        std::string manufacturer;
        const char* separator;
    };
    // Two manufacturers that are not iOS are tried, so the question mark is shown to be the
    // general case and not tied to Android.
    for (const Case& c : {Case{"Apple iOS", "&"}, Case{"Android Linux", "?"}, Case{"Desktop Linux", "?"}}) {
        SCOPED_TRACE(c.manufacturer);
        World w;
        w.services.facts.manufacturer = c.manufacturer;
        w.load();
        ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.shareBtn"));
        ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.shareSocial.smsBtn"));
        ASSERT_EQ(w.links.links().size(), 1u);
        // The line breaks in the body are expected as %0a, while its spaces stay raw.
        EXPECT_EQ(w.links.links()[0], std::string("sms:/1") + c.separator +
                                          "body=Great App! %0aAndroid App -> https://s.pluvenar.test/android "
                                          "%0aiOS App -> https://s.pluvenar.test/ios");
        // Unlike the two site buttons, this one leaves the panel open after the full tap, so the
        // banner stays hidden as well.
        EXPECT_NE(w.sharePanel(), nullptr);
        EXPECT_FALSE(w.banner().visible());
    }
}

TEST(SharePanel, AReleaseOnCloseSentByCodeClosesItAsATapDoes) {
    World w;
    w.load();
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.shareBtn"));
    // The cast comes before the null check, which is fine because a static_cast of a null pointer
    // stays null.
    auto* panel = static_cast<pv::Container*>(w.sharePanel());
    ASSERT_NE(panel, nullptr);
    app::sendRelease(*panel->find("closeBtn"));
    // Checked before the clock moves, so the panel must close within the call itself and not on a
    // later frame.
    EXPECT_EQ(w.sharePanel(), nullptr);
    EXPECT_TRUE(w.links.links().empty());
    EXPECT_TRUE(w.banner().visible());
    w.advance(100);
    // And opens afresh.
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.shareBtn"));
    EXPECT_NE(w.sharePanel(), nullptr);
}

TEST(HomeDialogs, StandCentredAndRaisedInLandscapeOverEveryTurn) {
    struct Case {
        const char* button;
        const char* clip;
        double landscapeY;
        std::vector<const char*> controls;
    };
    // The offset is the y position expected in landscape: the mail dialog is raised by 50 and the
    // taller share panel by 100.
    const Case cases[] = {
        {"emailBtn", "emailConfirmation", -50, {"yesBtn", "noBtn"}},
        {"shareBtn", "shareSocial", -100, {"fbBtn", "tweetBtn", "smsBtn", "closeBtn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        World w;
        w.load(true);
        ASSERT_TRUE(w.scene().tap(std::string("Pluvenar.startScreen.") + c.button));
        // The same pointer is read after every turn, so the test relies on the layer being moved
        // by a rotation and not rebuilt.
        auto* layer =
            static_cast<pv::Container*>(w.scene().find(std::string("Pluvenar.startScreen.") + c.clip));
        ASSERT_NE(layer, nullptr);
        // The first turn repeats the orientation the world was loaded in. The second must bring
        // the layer back to 0, 0, and the third must raise it again from there.
        const std::pair<pv::Orientation, bool> turns[] = {{pv::Orientation::RotatedLeft, true},
                                                          {pv::Orientation::Default, false},
                                                          {pv::Orientation::RotatedRight, true}};
        for (auto [o, landscape] : turns) {
            w.scene().rotate(o);
            EXPECT_EQ(layer->x(), landscape ? 160 : 0);
            EXPECT_EQ(layer->y(), landscape ? c.landscapeY : 0);
            // Its controls stay on the stage, big enough for a finger.
            for (const char* name : c.controls) {
                // Bounds are asked for in stage coordinates, so they include the layer's offset
                // and can be compared with the stage height. Only the vertical extent is checked.
                pv::Rect b = layer->find(name)->bounds(&w.rt().stage());
                EXPECT_GE(b.y, 0) << name;
                EXPECT_LE(b.bottom(), w.rt().stage().stageHeight()) << name;
                EXPECT_GE(b.height, 88) << name << " is a touch target";
            }
        }
        EXPECT_FALSE(w.banner().visible());
    }
}
