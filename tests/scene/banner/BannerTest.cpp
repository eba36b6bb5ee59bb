// The advertising banner over every screen: its slots filled from the service's list, its start
// slot, its links, its place in each orientation and its one list request per run.

#include "AppWorld.h"

#include "app/shell/ads.h"
#include "app/shell/startScreen.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using scene::AppWorld;
using scene::pngOfSize;

namespace {

// The number makes each slot's link distinct, so a test can tell which slot was opened.
std::string linkOf(int k) {
    return "https://ads.example.test/go?slot=" + std::to_string(k);
}
// The result serves both as the image address in a record and as the text by which the test finds
// the matching request, so the number must differ per slot.
std::string imageOf(int k) {
    return "https://img.example.test/banner" + std::to_string(k) + ".png";
}

// Builds the service's reply as a JSON array of n records, numbered from 1. A comma goes before
// each record but the first, so records(0) gives an empty array.
std::string records(int n) {
    std::string out = "[";
    for (int k = 1; k <= n; ++k)
        out += std::string(k > 1 ? "," : "") + R"({"link_url":")" + linkOf(k) + R"(","image_url":")" +
               imageOf(k) + R"("})";
    return out + "]";
}

// The instance names of the four slots in the banner's art.
const std::array<const char*, 4> slotNames = {"cpAd", "ad2", "ad3", "ad4"};

struct World : AppWorld {
    // Dereferences without a check, so it may be used only once the app holds a banner.
    app::ads& banner() { return *app().myAds.get(); }
    app::startScreen& home() { return *app().displayStartScreen.get(); }

    // Answers the catalogue but leaves the banner list waiting, so each test decides how that
    // request ends.
    void load() {
        start();
        answerCatalogue();
        ASSERT_TRUE(advanceUntilLoaded());
    }
    // Answers the banner list with `n` records and every image it asks for.
    void fillBanner(int n) {
        // The order matters: the image requests exist only after the list reply has been
        // delivered, so the images are answered in a second round.
        ASSERT_TRUE(http.respondMatching("list_ads=1", records(n)));
        deliver();
        // Stops at four because a fifth record leads to no image request, and waiting for one
        // would fail the assertion.
        for (int k = 1; k <= n && k <= 4; ++k)
            ASSERT_TRUE(http.respondMatching(imageOf(k), pngOfSize(640, 100))) << k;
        deliver();
        advance(200);
    }
    // The slot's image once its span is shown and its check has run.
    pv::DisplayObject* shownImage(int slot) {
        // Slots count from 1 and the arrays from 0, so slot 3 reads index 2. This stops the
        // timeline at the slot's first frame; a test that needs it running must start it again.
        banner().gotoAndStop(app::ads::slotFrames[static_cast<size_t>(slot - 1)]);
        advance(200);
        auto* clip =
            static_cast<pv::Container*>(banner().getChildByName(slotNames[static_cast<size_t>(slot - 1)]));
        // A null result means either that the slot is hidden or missing, or that it is shown
        // without an image in it.
        if (!clip || !clip->visible())
            return nullptr;
        return clip->getChildByName("loader");
    }
    long requestsFor(std::string_view part) const {
        long n = 0;
        // Each comparison adds 0 or 1, so the sum is the number of requests whose address contains
        // the text.
        for (auto& r : http.requests())
            n += r.url.find(part) != std::string::npos;
        return n;
    }
};

} // namespace

TEST(Banner, RecordsFillTheSlotsInOrderAndNoMoreThanFour) {
    struct Case {
        int records;
        int filled;
    };
    // An empty list, a short one, and one with a record too many: five records fill four slots and
    // the fifth is dropped.
    for (Case c : {Case{0, 0}, Case{2, 2}, Case{5, 4}}) {
        SCOPED_TRACE(testing::Message() << c.records << " records");
        World w;
        w.load();
        w.fillBanner(c.records);
        EXPECT_FALSE(w.app().tryAgainUp()) << "a short list is no failure";
        EXPECT_EQ(w.requestsFor("img.example.test"), c.filled) << "one image per used record";
        for (int slot = 1; slot <= 4; ++slot) {
            SCOPED_TRACE(testing::Message() << "slot " << slot);
            pv::DisplayObject* image = w.shownImage(slot);
            if (slot > c.filled) {
                EXPECT_EQ(image, nullptr);
                continue;
            }
            ASSERT_NE(image, nullptr);
            EXPECT_DOUBLE_EQ(image->width(), 640);
            EXPECT_DOUBLE_EQ(image->height(), 100);
            // One tap, one link: the slot's own, as the service named it.
            w.links.clear();
            ASSERT_TRUE(
                w.scene().tap("ads." + std::string(slotNames[static_cast<size_t>(slot - 1)]) + ".loader"));
            // The list of opened links was emptied just before the tap, so a count of one belongs
            // to this tap alone.
            ASSERT_EQ(w.links.links().size(), 1u);
            EXPECT_EQ(w.links.links()[0], linkOf(slot));
        }
    }
}

TEST(Banner, ImagesAndLinksCarryNoAccessKeyWhileTheListDoes) {
    World w;
    w.load();
    w.fillBanner(4);
    const std::string& key = w.services.settings.accessKey;
    for (auto& r : w.http.requests()) {
        SCOPED_TRACE(r.url);
        bool image = r.url.find("img.example.test") != std::string::npos;
        if (image) {
            EXPECT_TRUE(r.headers.empty());
        } else if (r.url.find("list_ads=1") != std::string::npos) {
            ASSERT_EQ(r.headers.size(), 1u);
            EXPECT_EQ(r.headers[0].name, "X-key");
        }
        // Checked for every request, the list included: the key travels in a header and must not
        // appear in an address.
        EXPECT_EQ(r.url.find(key), std::string::npos);
    }
    for (int slot = 1; slot <= 4; ++slot)
        if (pv::DisplayObject* image = w.shownImage(slot))
            image->click();
    // The loop above skips a slot without an image, so this count also proves that all four were
    // there to click.
    ASSERT_EQ(w.links.links().size(), 4u);
    for (auto& link : w.links.links())
        EXPECT_EQ(link.find(key), std::string::npos) << link;
}

TEST(Banner, AFailedImageLeavesOnlyItsSlotEmpty) {
    World w;
    w.load();
    ASSERT_TRUE(w.http.respondMatching("list_ads=1", records(2)));
    w.deliver();
    // Slot 1 gets an error status and a body that is no image, while slot 2 gets a good one in the
    // same delivery.
    ASSERT_TRUE(w.http.respondMatching(imageOf(1), "<html>Not found</html>", 404));
    ASSERT_TRUE(w.http.respondMatching(imageOf(2), pngOfSize(640, 100)));
    w.deliver();
    w.advance(500);
    EXPECT_EQ(w.shownImage(1), nullptr);
    EXPECT_NE(w.shownImage(2), nullptr);
    // A failed image is tolerated, unlike a failed list, which brings up the retry overlay.
    EXPECT_FALSE(w.app().tryAgainUp());
}

TEST(Banner, StartsAtTheSlotTheRandomNumberChooses) {
    struct Case {
        double u;
        int frame;
    };
    // With the odds 1/6, 1/3, 1/3 and 1/6 laid end to end, the spans meet at 1/6, 1/2 and 5/6. So
    // 0.2 falls in the second, 0.6 in the third and 0.95 in the fourth.
    for (Case c : {Case{0.0, 1}, Case{0.2, 794}, Case{0.6, 1589}, Case{0.95, 2328}}) {
        SCOPED_TRACE(c.u);
        World w;
        // Must come before loading, since the start slot is drawn while the app loads.
        w.random.setValues({c.u});
        w.load();
        // Chosen before the reply; the timeline plays on from there, one frame on by now.
        EXPECT_EQ(w.banner().currentFrame(), c.frame + 1);
        EXPECT_TRUE(w.banner().isPlaying());
    }
}

TEST(Banner, StartSlotOddsOverManySeededRuns) {
    // Slots 1 and 4 one time in six each, 2 and 3 one time in three each.
    World w;
    constexpr int runs = 3000;
    // Fixed seeds keep the counts the same on every run of the test.
    for (uint64_t seed : {1u, 7u, 2026u}) {
        SCOPED_TRACE(seed);
        pv::device::SeededRandom seeded(seed);
        std::vector<double> numbers(runs);
        for (double& u : numbers)
            u = seeded.next();
        w.random.setValues(numbers);
        std::array<int, 4> seen{};
        for (int run = 0; run < runs; ++run) {
            // A fresh banner per run, made without loading the app, is enough because the start
            // frame is already set when requestList returns.
            auto banner = w.rt().createAs<app::ads>("ads");
            banner->requestList();
            for (size_t slot = 0; slot < 4; ++slot)
                seen[slot] += banner->currentFrame() == app::ads::slotFrames[slot];
        }
        // The four start frames differ, so a run adds at most one. The full sum proves that no
        // banner began anywhere else.
        EXPECT_EQ(seen[0] + seen[1] + seen[2] + seen[3], runs);
        // Four standard deviations of each count.
        const double expected[] = {runs / 6.0, runs / 3.0, runs / 3.0, runs / 6.0};
        for (size_t slot = 0; slot < 4; ++slot) {
            double p = expected[slot] / runs;
            // Binomial deviation: for p = 1/6 and 3000 runs it is about 20.4, so 500 may be off by
            // about 82. For p = 1/3 it is about 25.8, so 1000 may be off by about 103.
            double sd = std::sqrt(runs * p * (1 - p));
            EXPECT_NEAR(seen[slot], expected[slot], 4 * sd) << "slot " << slot + 1;
        }
    }
}

TEST(Banner, LoopsThroughTheFourSpansAndBackToTheFirst) {
    World w;
    w.load();
    w.fillBanner(4);
    // Jumps to the start of the last span, so only that span has to play out before the loop.
    w.banner().gotoAndPlay(2328);
    w.advance(1000);
    EXPECT_TRUE(w.scene().find("ads.ad4")->visible());
    // At 60 frames a second the last span ends well within a minute.
    for (int i = 0; i < 60 * 60 && w.banner().currentFrame() >= 2328; ++i)
        w.advance(17);
    // Below 794 means the timeline wrapped into the first span. If it never left the last one, the
    // bounded loop ends and this fails.
    EXPECT_LT(w.banner().currentFrame(), 794);
    EXPECT_TRUE(w.scene().find("ads.cpAd")->visible());
    EXPECT_FALSE(w.scene().find("ads.ad4")->visible());
    EXPECT_NE(w.shownImage(1), nullptr) << "the slot keeps its image over the loops";
}

TEST(Banner, TimelineDrawsNothingNewBetweenSpanChanges) {
    World w;
    w.load();
    w.fillBanner(4);
    w.banner().gotoAndPlay(1);
    w.advance(2000);
    // Over one whole loop only the four span changes are something to draw.
    int framesWithChanges = 0;
    for (int frame = 0; frame < w.banner().totalFrames(); ++frame) {
        uint64_t before = w.rt().revision();
        // Integer division gives 16, plus 1 makes 17 ms, just over one frame at 60 a second, so
        // the steps cover the whole loop.
        w.scene().advance(1000 / 60 + 1);
        framesWithChanges += w.rt().revision() != before;
    }
    EXPECT_LE(framesWithChanges, 4);
}

TEST(Banner, LandscapePlaceHoldsOverEveryTurn) {
    struct Case {
        const char* name;
        bool startLandscape;
        std::vector<pv::Orientation> turns;
    };
    const Case cases[] = {
        {"started in landscape", true, {}},
        {"left to right", true, {pv::Orientation::RotatedRight}},
        {"upright, left, right", false, {pv::Orientation::RotatedLeft, pv::Orientation::RotatedRight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        if (c.startLandscape)
            w.rt().setOrientation(pv::Orientation::RotatedLeft);
        w.load();
        for (pv::Orientation o : c.turns)
            w.scene().rotate(o);
        w.advance(100);
        app::ads& banner = w.banner();
        // At its drawn size in the right-hand 640 units along the foot of the 960 by 640 stage.
        EXPECT_EQ(banner.x(), 320);
        EXPECT_DOUBLE_EQ(banner.y(), 540);
        EXPECT_DOUBLE_EQ(banner.width(), 640);
        EXPECT_DOUBLE_EQ(banner.height(), 100);
        // Turning upright must undo the landscape place: x returns to 0, and 860 plus the height
        // of 100 reaches the foot at 960.
        w.scene().rotate(pv::Orientation::Default);
        EXPECT_EQ(banner.x(), 0);
        EXPECT_DOUBLE_EQ(banner.y(), 860);
    }
}

TEST(Banner, RetryAfterAFailedListShowsTheOverlaysSpinnerAndNeverAsksForTheListAgain) {
    World w;
    w.load();
    ASSERT_TRUE(w.http.failMatching("list_ads=1"));
    w.deliver();
    ASSERT_TRUE(w.app().tryAgainUp());
    pv::Clip* overlay = w.app().showTry();
    auto* tryBtn = overlay->find("tryBtn");
    // Looked up afresh on each call, because the spinner is absent until a retry begins and gone
    // again when it ends.
    auto spinner = [overlay] { return overlay->find("retrySpinner"); };
    EXPECT_TRUE(tryBtn->visible());
    EXPECT_EQ(spinner(), nullptr);

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        size_t before = w.http.requests().size();
        ASSERT_TRUE(w.scene().tap("errorTryAgain.tryBtn"));
        ASSERT_EQ(w.http.requests().size(), before + 1);
        // The single new request is for the catalogue, so a retry starts there and not with the
        // list that failed.
        EXPECT_NE(w.http.requests().back().url.find("list_bullet_calibers=1"), std::string::npos);
        // Loading has ended, so the overlay itself shows that the app is at work.
        w.advance(300);
        EXPECT_TRUE(w.app().tryAgainUp());
        EXPECT_FALSE(tryBtn->visible());
        ASSERT_NE(spinner(), nullptr);
        EXPECT_TRUE(spinner()->visible());
        EXPECT_TRUE(static_cast<pv::Clip*>(spinner())->isPlaying());
        // Where the button was.
        EXPECT_TRUE(tryBtn->bounds(overlay).contains({spinner()->x(), spinner()->y()}));
        w.scene().tap(320, 480);
        EXPECT_EQ(w.http.requests().size(), before + 1) << "a tap on the busy overlay starts nothing";
        if (attempt == 1) {
            // This retry fails too: the button is back for the next one.
            w.answerCatalogue(3);
            // Failing a later catalogue request shows that the overlay recovers from a retry that
            // breaks off partway.
            ASSERT_TRUE(w.http.failMatching("list_calibers=1&gun=handgun"));
            w.deliver();
            EXPECT_TRUE(w.app().tryAgainUp());
            EXPECT_TRUE(tryBtn->visible());
            EXPECT_EQ(spinner(), nullptr);
        } else {
            w.answerCatalogue();
            w.advance(200);
            // The catalogue alone takes the overlay down, although the banner list was never
            // answered.
            EXPECT_FALSE(w.app().tryAgainUp());
            EXPECT_EQ(spinner(), nullptr);
        }
    }
    EXPECT_EQ(w.app().loaderCounter, 14);
    // Turns and a long wait give the app every chance to ask for the list again before the final
    // count.
    w.scene().rotate(pv::Orientation::RotatedLeft);
    w.scene().rotate(pv::Orientation::Default);
    w.advance(60000);
    EXPECT_EQ(w.requestsFor("list_ads"), 1) << "one banner list per run";
}
