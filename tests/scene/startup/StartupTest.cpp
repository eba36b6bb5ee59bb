/*
 * Runs the app's start against a scripted service: the chain of catalogue requests, the loading
 * clip that waits for it, the try-again overlay, the launch count with its review prompt, and the
 * banner. The usual path is start(), answerCatalogue() to answer the steps in order, then
 * advanceUntilLoaded() to run frames until the loading clip is gone. Tests that stop short or fail
 * a step examine the app midway. Settings, stored data and device facts are put in place before
 * start(). The catalogue in startScreen is static and so not tied to one AppWorld.
 */
#include "AppWorld.h"

#include "app/shell/ads.h"
#include "app/shell/catalogChain.h"
#include "app/shell/startScreen.h"

#include <gtest/gtest.h>

using app::startScreen;
using scene::AppWorld;

namespace {

const std::string apiPrefix = "https://api.pluvenar.test/api/vesk.pl?";

// Keeps the order of sending and leaves out the list_ads and list_popular requests, which are not
// steps of the chain, so the size tells how many steps have gone out. Steps sent again by a retry
// count again.
std::vector<std::string> catalogueUrls(const AppWorld& w) {
    std::vector<std::string> out;
    for (auto& r : w.http.requests())
        if (r.url.find("list_ads") == std::string::npos && r.url.find("list_popular") == std::string::npos)
            out.push_back(r.url);
    return out;
}

} // namespace

TEST(Startup, ChainSendsFourteenRequestsOneAfterAnotherWithTheKey) {
    AppWorld w;
    w.start();
    const auto& queries = app::catalogChain::queries();
    for (size_t step = 0; step < queries.size(); ++step) {
        SCOPED_TRACE(queries[step]);
        // Only the current step is out; the next waits for its success.
        auto urls = catalogueUrls(w);
        ASSERT_EQ(urls.size(), step + 1);
        EXPECT_EQ(urls.back(), apiPrefix + queries[step]);
        // Answers just the one step that is out and delivers it, which lets the chain send the
        // next; the check at the top of the loop then expects one more address.
        w.answerCatalogue(1);
    }
    // Not filtered by catalogueUrls(), so requests outside the chain must carry the key as well.
    for (auto& r : w.http.requests()) {
        SCOPED_TRACE(r.url);
        ASSERT_EQ(r.headers.size(), 1u);
        EXPECT_EQ(r.headers[0].name, "X-key");
        EXPECT_EQ(r.headers[0].value, w.services.settings.accessKey);
    }
    EXPECT_EQ(w.app().loaderCounter, 14);
}

TEST(Startup, GateOpenedBeforeFrame50JumpsStraightToTheClosingPart) {
    AppWorld w;
    w.start();
    // No time has been advanced since start(), so the whole catalogue is in before the clip has
    // played up to its holding frame.
    w.answerCatalogue();
    ASSERT_EQ(w.app().loaderCounter, 14);
    pv::Clip* loading = w.app().displayLoading.get();
    ASSERT_NE(loading, nullptr);
    w.advance(100); // the first gate tick
    // At least 51 rather than exactly 51, because the clip may play on within the same 100 ms.
    EXPECT_GE(loading->currentFrame(), 51);
    EXPECT_TRUE(w.advanceUntilLoaded());
    EXPECT_EQ(w.app().displayStartScreen->x(), 0);
    EXPECT_EQ(w.app().showBulletLoader(), nullptr);
    // The banner is on the stage above the root, and asked for its list.
    ASSERT_TRUE(w.app().myAds);
    EXPECT_EQ(w.rt().stage().getChildIndex(w.app().myAds.get()), w.rt().stage().getChildIndex(&w.app()) + 1);
    EXPECT_GE(w.lastRequest("list_ads=1"), 0);
}

TEST(Startup, ClipHoldsAtFrame50WithTheSpinnerUntilTheCatalogueIsIn) {
    AppWorld w;
    w.start();
    // Five of the fourteen steps leave the gate closed, and 3000 ms is ample for the clip to reach
    // frame 50 and run past it if nothing held it there.
    w.answerCatalogue(5);
    w.advance(3000);
    pv::Clip* loading = w.app().displayLoading.get();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->currentFrame(), 50);
    EXPECT_EQ(w.app().showBulletLoader()->alpha(), 1);
    // At 10000 the home screen is far outside the 640-wide stage until loading ends.
    EXPECT_EQ(w.app().displayStartScreen->x(), 10000);
    w.answerCatalogue();
    w.advance(100);
    EXPECT_GE(loading->currentFrame(), 51);
    w.advance(20); // the next displayed frame hides the spinner
    EXPECT_EQ(w.app().showBulletLoader()->alpha(), 0);
    EXPECT_TRUE(w.advanceUntilLoaded());
}

TEST(Startup, FailureWhileHoldingShowsTheOverlayAndTheRetryStartsOver) {
    AppWorld w;
    w.start();
    // Eight answered steps leave the ninth, list_gun_mfg_ids, as the one that can fail.
    w.answerCatalogue(8);
    w.advance(2000);
    ASSERT_EQ(w.app().loaderCounter, 8);
    ASSERT_TRUE(w.http.failMatching("list_gun_mfg_ids=1"));
    w.deliver();
    ASSERT_TRUE(w.app().tryAgainUp());
    EXPECT_EQ(w.rt().stage().topmost(), w.app().showTry());
    w.advance(500);
    EXPECT_EQ(w.app().showBulletLoader()->alpha(), 0) << "the spinner stays hidden under the overlay";
    EXPECT_EQ(w.app().displayLoading->currentFrame(), 50);

    // Taken before the tap, so that the count of one more below shows that the retry sends only
    // the first step and that the others wait their turn again.
    size_t before = w.http.requests().size();
    ASSERT_TRUE(w.scene().tap("errorTryAgain.tryBtn"));
    EXPECT_FALSE(w.app().tryAgainUp());
    // Back to 0, not 8: the answers already received do not shorten the second run.
    EXPECT_EQ(w.app().loaderCounter, 0);
    EXPECT_EQ(w.app().showBulletLoader()->alpha(), 1);
    ASSERT_EQ(w.http.requests().size(), before + 1);
    EXPECT_EQ(w.http.requests().back().url, apiPrefix + "list_bullet_calibers=1");
    w.answerCatalogue();
    EXPECT_EQ(w.app().loaderCounter, 14);
    EXPECT_TRUE(w.advanceUntilLoaded());
}

TEST(Startup, TheTryAgainOverlayFollowsEveryTurnAndIsPlacedAgainWhenShownAfterARetry) {
    AppWorld w;
    w.start();
    w.answerCatalogue(2);
    ASSERT_TRUE(w.http.failMatching("list_mfg_ids=1"));
    w.deliver();
    ASSERT_TRUE(w.app().tryAgainUp());
    pv::Clip* overlay = w.app().showTry();
    // Centred on the stage; in landscape raised so that its panel sits in the middle.
    struct Place {
        pv::Orientation turn;
        double x, y;
    };
    // In landscape x is (960 - 640) / 2 = 160. The second turn goes from one landscape side to the
    // other, which must not shift the overlay further. The last turn leaves the stage in landscape
    // for the retry below.
    for (Place p :
         {Place{pv::Orientation::RotatedLeft, 160, -50}, Place{pv::Orientation::RotatedRight, 160, -50},
          Place{pv::Orientation::UpsideDown, 0, 0}, Place{pv::Orientation::RotatedLeft, 160, -50}}) {
        w.scene().rotate(p.turn);
        EXPECT_EQ(overlay->x(), p.x);
        EXPECT_EQ(overlay->y(), p.y);
    }

    // Taken down by the retry in landscape, turned upright meanwhile, and up again on the next failure.
    ASSERT_TRUE(w.scene().tap("errorTryAgain.tryBtn"));
    ASSERT_FALSE(w.app().tryAgainUp());
    // Turned while the overlay is down; if it kept its old place it would come back at 160, -50
    // instead of 0, 0.
    w.scene().rotate(pv::Orientation::Default);
    ASSERT_TRUE(w.http.failMatching("list_bullet_calibers=1"));
    w.deliver();
    ASSERT_TRUE(w.app().tryAgainUp());
    EXPECT_EQ(w.app().showTry(), overlay) << "the one overlay, reused";
    EXPECT_EQ(overlay->x(), 0);
    EXPECT_EQ(overlay->y(), 0);
    w.scene().rotate(pv::Orientation::RotatedRight);
    EXPECT_EQ(overlay->x(), 160);
    EXPECT_EQ(overlay->y(), -50);
    // Bounds are asked for in stage coordinates, so they can be compared with the 960 by 640
    // landscape stage.
    pv::Rect tryBtn = overlay->find("tryBtn")->bounds(&w.rt().stage());
    EXPECT_GE(tryBtn.x, 0);
    EXPECT_LE(tryBtn.right(), 960);
    EXPECT_LE(tryBtn.bottom(), 640) << "the button is not cut off";
}

TEST(Startup, ErrorMemberInABulletCaliberRecordStopsTheChain) {
    AppWorld w;
    w.start();
    // The record has its usual members too, so the error member alone must stop the step.
    const std::string reply = R"([[{"label":"9mm","caliber_id":"1","aliases":[],"error":"bad record"}]])";
    ASSERT_TRUE(w.http.respondMatching("list_bullet_calibers=1", reply));
    w.deliver();
    EXPECT_TRUE(w.app().tryAgainUp());
    EXPECT_EQ(w.app().loaderCounter, 0);
    // The parsed reply is kept even though the step fails, while the alias list stays empty. Both
    // sides are dumped from parsed JSON, so spacing in the literal does not matter.
    EXPECT_EQ(startScreen::catalog.bulletCalibersObject.dump(), pv::json::parse(reply)->dump());
    EXPECT_TRUE(startScreen::catalog.bulletCalibersAliasArray.empty());
    EXPECT_EQ(catalogueUrls(w).size(), 1u);
}

namespace {

// Every list entry of the catalogue, to look for text that came from a reply no step could read.
std::vector<const std::vector<std::string>*> everyList() {
    // A reference to the static catalogue, so the pointers stay valid after the return and show
    // the content at the time they are read. A copy here would leave them dangling.
    const app::referenceCatalog& c = startScreen::catalog;
    return {&c.bulletCalibersArray,
            &c.bulletCalibersGenericCartridgeArray,
            &c.bulletCalibersAliasArray,
            &c.bulletGrainsArray,
            &c.brandsArray,
            &c.handgunAmmoCalibersArray,
            &c.popHandgunAmmoCalibersArray,
            &c.rifleAmmoCalibersArray,
            &c.popRifleAmmoCalibersArray,
            &c.calibersArray,
            &c.popCalibersArray,
            &c.rimfireAmmoCalibersArray,
            &c.popRimfireAmmoCalibersArray,
            &c.shotgunAmmoCalibersArray,
            &c.gunBrandsArray,
            &c.shotgunAmmoShotArray,
            &c.shotgunAmmoLengthArray,
            &c.rifleAmmoGrainArray,
            &c.handgunAmmoGrainArray,
            &c.rimfireAmmoGrainArray};
}

struct unreadableCase {
    size_t step; // 0-based
    const char* reply;
    const char* name;
};

std::vector<unreadableCase> unreadableCases() {
    // Each body is valid JSON, so it is not a parse error that has to fail the step. The names
    // become part of the test names, where GoogleTest does not accept spaces or punctuation.
    const std::pair<const char*, const char*> replies[] = {
        {R"({"error":"service down"})", "ErrorReport"},
        {"null", "Null"},
        {"42", "Number"},
        {R"("maintenance")", "Text"},
    };
    std::vector<unreadableCase> out;
    // Pairs every step with every body: 14 steps and 4 bodies make 56 cases.
    for (size_t step = 0; step < app::catalogChain::queries().size(); ++step)
        for (auto& [reply, name] : replies)
            out.push_back({step, reply, name});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// unreadableCase; otherwise failures show the raw bytes of the struct. The step is printed from 1,
// as in the test names.
void PrintTo(const unreadableCase& c, std::ostream* os) {
    *os << "step " << c.step + 1 << " answered " << c.reply;
}

class UnreadableReply : public ::testing::TestWithParam<unreadableCase> {};

} // namespace

TEST_P(UnreadableReply, FailsItsStepWithTheOverlayAndTheRetryStartsOver) {
    const unreadableCase& c = GetParam();
    AppWorld w;
    w.start();
    // Answers the steps before the one under test, which is then the one pending. For step 0 this
    // answers nothing.
    w.answerCatalogue(c.step);
    const std::string& query = app::catalogChain::queries()[c.step];
    ASSERT_TRUE(w.http.respondMatching(query, c.reply));
    w.deliver();
    EXPECT_TRUE(w.app().tryAgainUp());
    EXPECT_EQ(w.app().loaderCounter, static_cast<double>(c.step));
    EXPECT_EQ(catalogueUrls(w).size(), c.step + 1) << "the chain stops at the failed step";
    // The error text is searched for inside the entries, the short bodies are compared whole. No
    // reply contains "undefined"; it is there to catch a missing value that was turned into text.
    for (const auto* list : everyList())
        for (const std::string& entry : *list) {
            EXPECT_EQ(entry.find("service down"), std::string::npos);
            EXPECT_NE(entry, "maintenance");
            EXPECT_NE(entry, "42");
            EXPECT_NE(entry, "undefined");
        }

    // The retry runs the whole chain again, and a good run fills the catalogue.
    ASSERT_TRUE(w.scene().tap("errorTryAgain.tryBtn"));
    EXPECT_EQ(w.app().loaderCounter, 0);
    w.answerCatalogue();
    EXPECT_EQ(w.app().loaderCounter, 14);
    EXPECT_FALSE(w.app().tryAgainUp());
}

INSTANTIATE_TEST_SUITE_P(EveryStep, UnreadableReply, ::testing::ValuesIn(unreadableCases()),
                         [](const ::testing::TestParamInfo<unreadableCase>& info) {
                             // Step number and body name together make each name unique, as
                             // GoogleTest requires: step 2 answered with null is Step3Null.
                             return "Step" + std::to_string(info.param.step + 1) + info.param.name;
                         });

TEST(Startup, NonJsonReplyFailsTheStepLikeATransportError) {
    AppWorld w;
    w.start();
    w.answerCatalogue(2);
    // The body is what fails here, since apiRequest takes a JSON body as a reply whatever its
    // status.
    ASSERT_TRUE(w.http.respondMatching("list_mfg_ids=1", "<html><body>502 Bad Gateway</body></html>", 502));
    w.deliver();
    EXPECT_TRUE(w.app().tryAgainUp());
    EXPECT_EQ(w.app().loaderCounter, 2);
}

TEST(Startup, EmptyReplyLeavesTheListEmptyAndTheChainGoesOn) {
    AppWorld w;
    w.start();
    w.answerCatalogue(2);
    // An empty list counts as success: the counter goes from 2 to 3 and the handgun calibers are
    // requested next.
    ASSERT_TRUE(w.http.respondMatching("list_mfg_ids=1", "[]"));
    w.deliver();
    EXPECT_FALSE(w.app().tryAgainUp());
    EXPECT_EQ(w.app().loaderCounter, 3);
    // As the catalogue is static, this also catches brands left behind by an earlier test in the
    // same process.
    EXPECT_TRUE(startScreen::catalog.brandsArray.empty());
    EXPECT_GE(w.lastRequest("list_calibers=1&gun=handgun"), 0);
}

TEST(Startup, HomeScreenRecordsLaunchPagesOnceOnArrival) {
    AppWorld w;
    w.start();
    std::vector<std::string> expected = {"/AppLaunch", "/"};
    EXPECT_EQ(w.pages(), expected);
    w.answerCatalogue();
    w.advanceUntilLoaded();
    // The same two pages as right after start(): finishing the load must not record either of them
    // again.
    EXPECT_EQ(w.pages(), expected);
}

// One start of the app: what the store holds beforehand, and the count and prompt expected
// afterwards. An empty `stored` means that neither value has been written yet.
struct LaunchCase {
    std::optional<int> stored;
    bool reviewLeft;
    int after;
    bool prompt;

    // Serves both the test name and the failure text. The suffix keeps Stored8 and
    // Stored8ReviewLeft apart, as two cases with one name would be rejected.
    std::string name() const {
        if (!stored)
            return "NothingStored";
        return "Stored" + std::to_string(*stored) + (reviewLeft ? "ReviewLeft" : "");
    }
    friend void PrintTo(const LaunchCase& c, std::ostream* os) {
        *os << c.name() << ", then launchCount " << c.after
            << (c.prompt ? " and a prompt" : " and no prompt");
    }
};

class LaunchCount : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchCount, CountsTheLaunchAndAsksForAReviewOnTheRightStarts) {
    const LaunchCase& c = GetParam();
    AppWorld w;
    // Written before start(), so that the launch finds them in the store; without a stored count
    // both stay unset.
    if (c.stored) {
        w.appData().set("launchCount", *c.stored);
        w.appData().set("reviewLeft", c.reviewLeft);
    }
    w.start();
    w.answerCatalogue();
    ASSERT_TRUE(w.advanceUntilLoaded());
    EXPECT_EQ(pv::json::toNumber(w.appData().get("launchCount")), c.after);
    // Starting and prompting must leave this flag as it was; an unset value reads as false.
    EXPECT_EQ(pv::json::toBoolean(w.appData().get("reviewLeft")), c.reviewLeft);
    EXPECT_EQ(w.app().reviewPrompt() != nullptr, c.prompt);
    EXPECT_EQ(w.appData().flushed().dump(), w.appData().contents().dump()) << "every change is flushed";
}

// The count goes up first and the new value decides: 8 becomes 9 and prompts, 9 becomes 10 and
// does not. In these rows the prompt comes at 9, 15, 21 and 51, and a review already left
// suppresses it at 9 and 51. Nothing stored behaves like a stored 0.
INSTANTIATE_TEST_SUITE_P(Starts, LaunchCount,
                         ::testing::Values(LaunchCase{std::nullopt, false, 1, false},
                                           LaunchCase{0, false, 1, false}, LaunchCase{1, false, 2, false},
                                           LaunchCase{7, false, 8, false}, LaunchCase{8, false, 9, true},
                                           LaunchCase{8, true, 9, false}, LaunchCase{9, false, 10, false},
                                           LaunchCase{14, false, 15, true}, LaunchCase{20, false, 21, true},
                                           LaunchCase{50, false, 51, true}, LaunchCase{50, true, 51, false}),
                         [](const auto& info) { return info.param.name(); });

TEST(Startup, ReviewYesRemembersAndOpensTheStoreLink) {
    AppWorld w;
    // This start counts up to 9, which is one that prompts.
    w.appData().set("launchCount", 8);
    w.appData().set("reviewLeft", false);
    w.start();
    w.answerCatalogue();
    ASSERT_TRUE(w.advanceUntilLoaded());
    ASSERT_NE(w.app().reviewPrompt(), nullptr);
    ASSERT_TRUE(w.scene().tap("Pluvenar.reviewScreen.yesBtn"));
    EXPECT_EQ(w.app().reviewPrompt(), nullptr);
    EXPECT_TRUE(pv::json::toBoolean(w.appData().get("reviewLeft")));
    ASSERT_EQ(w.links.links().size(), 1u);
    // With the device facts an AppWorld begins with, the Android link is the one to open.
    EXPECT_EQ(w.links.links()[0], w.services.settings.androidReviewLink);
}

TEST(Startup, AmazonEditionHidesTheBannerAndStopsTheReviewPrompt) {
    AppWorld w;
    w.services.settings.isAmazonApp = true;
    // Would count up to 9 and prompt in the ordinary edition; here the count goes to 999999
    // instead.
    w.appData().set("launchCount", 8);
    w.appData().set("reviewLeft", false);
    w.start();
    w.answerCatalogue();
    ASSERT_TRUE(w.advanceUntilLoaded());
    EXPECT_EQ(pv::json::toNumber(w.appData().get("launchCount")), 999999);
    EXPECT_FALSE(w.app().myAds->visible());
}

TEST(Startup, EditionSettingIsOffOnIos) {
    AppWorld w;
    w.services.settings.isAmazonApp = true;
    // The setting above is on, so it is the manufacturer that has to turn the edition off.
    w.services.facts.manufacturer = "Apple iOS";
    w.start();
    EXPECT_FALSE(w.app().isAmazonApp);
}

TEST(Startup, LandscapeStartFitsOnlyTheSpinner) {
    AppWorld w;
    // Turned before start(), so the clips are created on a stage that is already 960 by 640 and no
    // turn follows.
    w.rt().setOrientation(pv::Orientation::RotatedLeft);
    w.start();
    pv::Clip* spinner = w.app().showBulletLoader();
    pv::Clip* loading = w.app().displayLoading.get();
    // Evenly scaled to the 640-high stage and centred: never stretched.
    EXPECT_NEAR(spinner->height(), 640, 0.01);
    // The 640 by 960 shape is scaled by 640 / 960, which gives a width of about 426.67 and leaves
    // about 266.67 on either side.
    EXPECT_NEAR(spinner->width(), 640 * 640 / 960.0, 0.01);
    EXPECT_DOUBLE_EQ(spinner->scaleX(), spinner->scaleY());
    EXPECT_DOUBLE_EQ(spinner->x(), pv::toTwentieths((960 - spinner->width()) / 2));
    EXPECT_DOUBLE_EQ(loading->scaleX(), 1);
    EXPECT_DOUBLE_EQ(loading->scaleY(), 1);
}

TEST(Startup, TurnsDuringLoadingFitTheLoadingClipToEachOrientation) {
    AppWorld w;
    w.start();
    pv::Clip* loading = w.app().displayLoading.get();
    // The second turn goes from landscape to landscape, so a scale or offset applied on top of the
    // previous one would show.
    for (auto o : {pv::Orientation::RotatedLeft, pv::Orientation::RotatedRight}) {
        w.scene().rotate(o);
        EXPECT_EQ(loading->y(), 0);
        EXPECT_NEAR(loading->height(), 640, 0.01);
        EXPECT_DOUBLE_EQ(loading->x(), pv::toTwentieths((960 - loading->width()) / 2));
        EXPECT_EQ(w.app().displayStartScreen->x(), 10000) << "x is left alone in landscape while loading";
    }
    w.scene().rotate(pv::Orientation::Default);
    EXPECT_EQ(loading->x(), 0);
    EXPECT_NEAR(loading->width(), 640, 0.01);
    EXPECT_NEAR(loading->height(), 960, 0.01);
    // Upright again the screen is moved to 2000, which is still outside the 640-wide stage while
    // loading lasts.
    EXPECT_EQ(w.app().displayStartScreen->x(), 2000);
}

TEST(Startup, TurnsAfterLoadingKeepTheHomeScreenUnstretchedAndTheBannerOnScreen) {
    AppWorld w;
    w.start();
    w.answerCatalogue();
    ASSERT_TRUE(w.advanceUntilLoaded());
    startScreen* home = w.app().displayStartScreen.get();
    app::ads* banner = w.app().myAds.get();
    // Measured upright, before any turn, and used for the bottom edge in both orientations: y is
    // the stage height less this value.
    double bannerHeight = banner->height();
    w.scene().rotate(pv::Orientation::RotatedLeft);
    EXPECT_DOUBLE_EQ(home->scaleX(), 1);
    EXPECT_DOUBLE_EQ(home->scaleY(), w.app().orgLandscapeScale);
    EXPECT_EQ(banner->x(), 320) << "960 less the banner's width at creation";
    EXPECT_DOUBLE_EQ(banner->y(), pv::toTwentieths(640 - bannerHeight));
    w.scene().rotate(pv::Orientation::RotatedRight);
    EXPECT_EQ(banner->x(), 320);
    w.scene().rotate(pv::Orientation::Default);
    EXPECT_EQ(home->x(), 0);
    EXPECT_DOUBLE_EQ(home->scaleY(), w.app().orgPortraitScale);
    EXPECT_EQ(banner->x(), 0);
    EXPECT_DOUBLE_EQ(banner->y(), pv::toTwentieths(960 - bannerHeight));
}

TEST(Startup, BannerChoosesItsFirstSlotFromTheRandomNumber) {
    struct Case {
        double u;
        int slot;
    };
    // The expected slots follow u * 3 rounded to the nearest whole number, plus 1: 0.16 gives 0.48
    // and slot 1, 0.8333 gives 2.4999 and slot 3. A value on a limit belongs to the higher slot,
    // so 1/6 gives 2 and 5/6 gives 4. The two outer slots thus cover a sixth of the range each,
    // the inner ones a third each.
    for (Case c : {Case{0.0, 1}, Case{0.16, 1}, Case{1.0 / 6, 2}, Case{0.49, 2}, Case{0.5, 3},
                   Case{0.8333, 3}, Case{5.0 / 6, 4}, Case{0.9999, 4}}) {
        SCOPED_TRACE(c.u);
        EXPECT_EQ(app::ads::chooseSlot(c.u), c.slot);
    }
}

TEST(Startup, EveryClipTheAppCreatesExists) {
    AppWorld w;
    auto problems = w.rt().checkClips();
    // Reported one by one without stopping, so a single run lists all the problems found.
    for (auto& p : problems)
        ADD_FAILURE() << p;
    for (const char* name : {"loading", "loadingBackdrop", "logoWVersion", "logoShadow", "smallBulletLoader",
                             "errorTryAgain", "reviewScreen", "ads", "ad1", "ad2", "ad3", "ad4",
                             "startScreen", "spinnerDots", "emailConfirmation", "shareSocial"})
        EXPECT_TRUE(w.assets.has(name)) << name;
}

TEST(Banner, RecordsFillTheirSlotsAndATapOpensTheSlotsLinkOnce) {
    AppWorld w;
    w.start();
    w.answerCatalogue();
    ASSERT_TRUE(w.advanceUntilLoaded());
    long list = w.lastRequest("list_ads=1");
    ASSERT_GE(list, 0);
    std::string records = "[";
    // One record more than the banner has slots, to show that the surplus is ignored.
    for (int k = 1; k <= 5; ++k)
        records += std::string(k > 1 ? "," : "") + R"({"link_url":"https://ads.example.test/)" +
                   std::to_string(k) + R"(","image_url":"https://img.example.test/)" + std::to_string(k) +
                   R"(.png"})";
    records += "]";
    w.http.respond(static_cast<size_t>(list), records);
    w.deliver();
    EXPECT_LT(w.lastRequest("img.example.test/5.png"), 0) << "a fifth record is not used";
    // All four images are scripted before the one delivery below, so none of them arrives alone.
    for (int k = 1; k <= 4; ++k)
        ASSERT_TRUE(w.http.respondMatching("img.example.test/" + std::to_string(k) + ".png",
                                           scene::pngOfSize(640, 100)));
    w.deliver();
    w.advance(200);
    // Slot 1 is the banner's `cpAd`; it shows its image and opens its link on a tap.
    auto* slot1 = w.scene().find("ads.cpAd");
    ASSERT_NE(slot1, nullptr);
    auto* loader = static_cast<pv::Container*>(slot1)->getChildByName("loader");
    ASSERT_NE(loader, nullptr);
    EXPECT_DOUBLE_EQ(loader->width(), 640);
    // Holds the banner at frame 1 while the tap is tested.
    w.app().myAds->gotoAndStop(1);
    // Cleared so that the single link counted below can come only from this click.
    w.links.clear();
    loader->click();
    ASSERT_EQ(w.links.links().size(), 1u);
    EXPECT_EQ(w.links.links()[0], "https://ads.example.test/1");
}

TEST(Banner, EmptyListLeavesTheSlotsEmptyAndFailureShowsTheOverlay) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        AppWorld w;
        w.start();
        w.answerCatalogue();
        ASSERT_TRUE(w.advanceUntilLoaded());
        // Both calls tell whether a matching request was there to answer, so the assertion stops
        // the test if the banner never asked for its list.
        bool answered = fail ? w.http.failMatching("list_ads=1") : w.http.respondMatching("list_ads=1", "[]");
        ASSERT_TRUE(answered);
        w.deliver();
        EXPECT_EQ(w.app().tryAgainUp(), fail);
        if (fail) {
            size_t before = w.http.requests().size();
            ASSERT_TRUE(w.scene().tap("errorTryAgain.tryBtn"));
            ASSERT_EQ(w.http.requests().size(), before + 1);
            EXPECT_NE(w.http.requests().back().url.find("list_bullet_calibers=1"), std::string::npos);
            w.answerCatalogue();
            // Gives the app time after the full second run for a further banner request to appear,
            // if it were to make one.
            w.advance(1000);
            // The banner list was the last request before the retry, at index before - 1; a newer
            // one would be found at a higher index.
            EXPECT_EQ(w.lastRequest("list_ads=1"), static_cast<long>(before) - 1)
                << "the banner list is not requested again";
        }
    }
}
