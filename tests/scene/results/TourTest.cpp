/*
 * Tests the tour of new features, five slides of sample offers shown one at a time. The next
 * buttons lead from slide to slide, and three timers with a period of three seconds change the
 * samples: casing on slide 1 from the start, condition on slide 2 and shipping on slide 3 once
 * their slides are reached. The tests advance the clock by hand and read the samples' texts and
 * layers. The last ones turn the stage and compare positions, both for a tour on its own and for
 * one over scaled results.
 */
#include "ResultsFixture.h"

#include "platform/display/TextField.h"
#include "app/results/newFeaturesDemo.h"

#include <gtest/gtest.h>

using app::newFeaturesDemo;
using app::startScreen;
using resultsTest::ResultsWorld;

namespace {

// The tour on its own over the home screen, as a host adds it.
newFeaturesDemo* addTour(ResultsWorld& w) {
    // The home screen takes ownership through the move; the returned pointer is borrowed and valid
    // as long as the tour stays there.
    auto tour = w.rt().createAs<newFeaturesDemo>("newFeaturesDemo");
    return w.home().addChild(std::move(tour));
}

std::string sample(newFeaturesDemo& t, int slide, const std::string& part) {
    auto* f = t.sampleText(slide, part);
    // A missing field gives "(none)", so that it cannot pass for an empty text; slides 1 to 3 are
    // expected to have an empty purchase limit.
    return f ? f->text() : "(none)";
}

bool layerShown(newFeaturesDemo& t, int slide, const char* layer) {
    auto* s = t.slide(slide);
    // Looks up a path such as "sampleBar1.vectorBox.bulletType.brass". A missing slide or layer
    // counts as not shown.
    auto* l = s ? s->find("sampleBar" + std::to_string(slide) + ".vectorBox.bulletType." + layer) : nullptr;
    return l && l->visible();
}

std::string layers(newFeaturesDemo& t) {
    std::string out;
    // One letter per shown layer on slide 1 and a dash per hidden one: all three give "bsp",
    // plastic alone gives "--p". Aluminum has no layer in this list and shows as "---".
    for (const char* l : {"brass", "steel", "plastic"})
        out += layerShown(t, 1, l) ? l[0] : '-';
    return out;
}

} // namespace

TEST(Tour, StartsOnSlideOneWithItsSamples) {
    ResultsWorld w;
    auto* t = addTour(w);
    EXPECT_TRUE(t->slide(1)->visible());
    for (int n = 2; n <= 5; ++n)
        EXPECT_FALSE(t->slide(n)->visible()) << n;
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(sample(*t, n, "infoLine"), "Count: 1000");
        EXPECT_EQ(sample(*t, n, "infoLine2"), "Grains: 115");
        EXPECT_EQ(sample(*t, n, "bulletType.condition"), "REMAN");
        // rfind with position 0 tests for a prefix only, so the brand and site themselves are left
        // open.
        EXPECT_EQ(sample(*t, n, "ammoLabel").rfind("Brand: ", 0), 0u);
        EXPECT_EQ(sample(*t, n, "retailer").rfind("Site: ", 0), 0u);
        EXPECT_EQ(sample(*t, n, "minPurchase"), n >= 4 ? "Purchase Limit: 1" : "");
        EXPECT_EQ(sample(*t, n, "shipIcon.amount"), n >= 4 ? "FREE" : "$$$");
    }
    // Slides 4 and 5 share one offer, which differs from the one on slide 1; that is also why only
    // they have a purchase limit and free shipping.
    EXPECT_NE(sample(*t, 1, "retailer"), sample(*t, 4, "retailer"));
    EXPECT_EQ(sample(*t, 4, "retailer"), sample(*t, 5, "retailer"));
    EXPECT_EQ(layers(*t), "bsp");
    EXPECT_EQ(t->currentCasing, "brass");
}

TEST(Tour, CasingCycleEveryThreeSeconds) {
    ResultsWorld w;
    auto* t = addTour(w);
    struct step {
        uint64_t at;
        const char* casing;
        const char* layers;
        const char* count;
        const char* grains;
        const char* amount;
    };
    // One full round of four casings in 12 seconds, ending on brass with the same values as at the
    // start.
    const std::vector<step> steps = {
        {3000, "steel", "-sp", "Count: 1000", "Grains: 115", "$$$"},
        {6000, "aluminum", "---", "Count: 500", "Grains: 115", "$$$"},
        {9000, "plastic", "--p", "Count: 10", "Grains: 64", "$$"},
        {12000, "brass", "bsp", "Count: 1000", "Grains: 115", "$$$"},
    };
    // 10 ms before the first change nothing may have happened yet.
    w.advance(2990);
    EXPECT_EQ(t->currentCasing, "brass");
    EXPECT_EQ(sample(*t, 1, "bulletType.condition"), "REMAN");
    uint64_t now = 2990;
    for (auto& s : steps) {
        SCOPED_TRACE(s.at);
        // The times in the table count from the start, so only the difference is advanced: 3000 -
        // 2990 = 10 ms first, then 3000 each.
        w.advance(s.at - now);
        now = s.at;
        EXPECT_EQ(t->currentCasing, s.casing);
        EXPECT_EQ(layers(*t), s.layers);
        EXPECT_EQ(sample(*t, 1, "infoLine"), s.count);
        EXPECT_EQ(sample(*t, 1, "infoLine2"), s.grains);
        EXPECT_EQ(sample(*t, 1, "shipIcon.amount"), s.amount);
        EXPECT_EQ(sample(*t, 1, "minPurchase"), "");
        // The condition changes with the first step and does not go back to REMAN when brass
        // returns.
        EXPECT_EQ(sample(*t, 1, "bulletType.condition"), "FACTORY 2ND") << "the brass sample too";
    }
    // Each casing brings its own offer; brass is the one filled at the start.
    EXPECT_EQ(sample(*t, 1, "desc"), sample(*t, 2, "desc"));
}

TEST(Tour, ConditionAndShippingCyclesStartWithTheirSlides) {
    ResultsWorld w;
    auto* t = addTour(w);
    w.advance(1000);
    // The condition cycle waits for its slide, so its three seconds count from the click and not
    // from the start of the tour.
    EXPECT_FALSE(t->conditionTimer.running());
    t->slide(1)->find("nextBtn1")->click();
    EXPECT_FALSE(t->slide(1)->visible());
    EXPECT_TRUE(t->slide(2)->visible());
    EXPECT_TRUE(t->conditionTimer.running());
    // Three conditions, four steps: the last one shows that the cycle wraps round to NEW.
    for (const char* expected : {"NEW", "FACTORY 2ND", "REMAN", "NEW"}) {
        w.advance(3000);
        EXPECT_EQ(sample(*t, 2, "bulletType.condition"), expected);
    }
    t->slide(2)->find("nextBtn2")->click();
    EXPECT_TRUE(t->slide(3)->visible());
    // Six steps bring shipping back to the "$$$" it started with, so the next one, checked further
    // down while slide 3 is hidden, is "$$$$" again.
    for (const char* expected : {"$$$$", "FREE", "FREE*", "$", "$$", "$$$"}) {
        w.advance(3000);
        EXPECT_EQ(sample(*t, 3, "shipIcon.amount"), expected);
    }
    // A started cycle runs on behind the next slide; slides 4 and 5 never change.
    t->slide(3)->find("nextBtn3")->click();
    t->slide(4)->find("nextBtn4")->click();
    EXPECT_TRUE(t->slide(5)->visible());
    EXPECT_FALSE(t->slide(4)->visible());
    w.advance(3000);
    EXPECT_EQ(sample(*t, 3, "shipIcon.amount"), "$$$$");
    for (int n : {4, 5}) {
        EXPECT_EQ(sample(*t, n, "minPurchase"), "Purchase Limit: 1");
        EXPECT_EQ(sample(*t, n, "shipIcon.amount"), "FREE");
        EXPECT_EQ(sample(*t, n, "bulletType.condition"), "REMAN");
    }
}

TEST(Tour, StartingARunningCycleAgainKeepsItsRhythm) {
    ResultsWorld w;
    auto* t = addTour(w);
    t->moveTo2();
    w.advance(2000);
    t->moveTo2(); // a second start changes nothing
    // 3000 ms after the first start but only 1000 after the second. Had the second call restarted
    // the timer, the sample would still read REMAN.
    w.advance(1000);
    EXPECT_EQ(sample(*t, 2, "bulletType.condition"), "NEW");
}

TEST(Tour, HeadingsAndTheFilterScreensParts) {
    ResultsWorld w;
    auto* t = addTour(w);
    t->setHeadings("Filter Tip");
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(t->slide(n)->findAs<pv::TextField>("heading" + std::to_string(n))->text(), "Filter Tip");
    // What the filter screen reaches: captions, buttons and the two timers.
    for (const char* part :
         {"slide1.casingType", "slide2.conditionType", "slide3.shippingType", "slide5.lotType",
          "slide5.subHead", "slide5.okBtn", "slide1.nextBtn1", "slide4.nextBtn4"})
        EXPECT_NE(t->slider->find(part), nullptr) << part;
    // The part must be a text field, not just exist, for a caption to be set on it.
    EXPECT_NE(t->slider->findAs<pv::TextField>("slide1.casingType"), nullptr);
    // Started directly, without going to slide 3: the timer does not depend on the slide being
    // shown.
    t->shippingTimer.start();
    w.advance(3000);
    EXPECT_EQ(sample(*t, 3, "shipIcon.amount"), "$$$$");
}

TEST(Tour, TurningReLaysBackdropAndSlides) {
    ResultsWorld w;
    auto* t = addTour(w);
    EXPECT_EQ(t->bkgrnd->x(), 0);
    EXPECT_EQ(t->bkgrnd->width(), 640);
    EXPECT_EQ(t->bkgrnd->height(), 960);
    w.scene().rotate(pv::Orientation::RotatedLeft);
    // The backdrop covers the screen wherever the tour stands; the slides fit the landscape height.
    pv::Rect cover = t->bkgrnd->bounds(t);
    EXPECT_LE(cover.x, -1000);
    EXPECT_LE(cover.y, -1000);
    EXPECT_GE(cover.right(), 2000);
    EXPECT_GE(cover.bottom(), 2000);
    for (int n = 1; n <= 5; ++n) {
        // Measured on the stage, which is 960 by 640 in landscape, so 480 is its middle. The 0.01
        // only allows for rounding.
        pv::Rect r = t->slide(n)->bounds(&w.rt().stage());
        EXPECT_LE(r.bottom(), 640.01) << n;
        EXPECT_GE(r.y, -0.01) << n;
        EXPECT_NEAR(r.x + r.width / 2, 480, 1) << n;
    }
    // Turning back must restore the exact portrait values, with nothing left over from the
    // landscape layout.
    w.scene().rotate(pv::Orientation::Default);
    EXPECT_EQ(t->bkgrnd->x(), 0);
    EXPECT_EQ(t->bkgrnd->y(), 0);
    EXPECT_EQ(t->bkgrnd->width(), 640);
    EXPECT_EQ(t->slide(1)->x(), 0);
    EXPECT_EQ(t->slide(1)->scaleX(), 1);
}

TEST(Tour, MadeInLandscapeItLooksAsOneTurnedIntoLandscape) {
    ResultsWorld w;
    // This one is made in portrait and hears the turn; the second is made when the stage is
    // already in landscape. Each is measured in its own coordinates, so both ways must lead to the
    // same layout.
    auto* turned = addTour(w);
    w.scene().rotate(pv::Orientation::RotatedLeft);
    startScreen::sWidth = 960;
    startScreen::sHeight = 640;
    auto* made = addTour(w);
    EXPECT_EQ(made->bkgrnd->bounds(made), turned->bkgrnd->bounds(turned));
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(made->slide(n)->bounds(made), turned->slide(n)->bounds(turned)) << n;
}

// In landscape the home screen itself is stretched unevenly; the slides still keep their shape.
TEST(Tour, InLandscapeItsSlidesStandInTheMiddleOfTheScreenOverScaledResults) {
    ResultsWorld w;
    w.scene().rotate(pv::Orientation::RotatedLeft);
    startScreen::sWidth = 960;
    startScreen::sHeight = 640;
    // A form's results: 0.75 at x 200; the first ammunition results bring the tour.
    auto* s = w.open("genericSearchResults", resultsTest::offersText(3), {.scaleForLandscape = true});
    // The premise of the test: the tour sits inside a screen that is already scaled and has to
    // make up for it.
    ASSERT_EQ(s->scaleX(), 0.75);
    newFeaturesDemo* t = s->resultsPane->newDemo.get();
    ASSERT_NE(t, nullptr);
    // Run once after the open and once after the turns, with the label telling the two apart in a
    // failure.
    auto centred = [&](const char* when) {
        for (int n = 1; n <= 5; ++n) {
            pv::Rect r = t->slide(n)->bounds(&w.rt().stage());
            EXPECT_NEAR(r.x + r.width / 2, 480, 1) << when << " slide " << n;
            EXPECT_GE(r.y, -0.01) << when;
            EXPECT_LE(r.bottom(), 640.01) << when;
            // The drawn card, 580 by 776 (with its shadow 784), at two thirds.
            EXPECT_NEAR(r.height, 784 * 2.0 / 3.0, 1) << when;
            // With the height of about 522.7 and the width of about 386.7, both sides have the
            // same factor, so uneven scaling in a parent has been cancelled out.
            EXPECT_NEAR(r.width, 580 * 2.0 / 3.0, 1) << when << ": not stretched";
        }
        pv::Rect cover = t->bkgrnd->bounds(&w.rt().stage());
        EXPECT_LE(cover.x, 0) << when;
        EXPECT_LE(cover.y, 0) << when;
        EXPECT_GE(cover.right(), 960) << when;
        EXPECT_GE(cover.bottom(), 640) << when;
    };
    centred("made in landscape");
    // Turned to portrait and back while the results follow the turns too.
    w.opener.layout(false);
    w.scene().rotate(pv::Orientation::Default);
    EXPECT_EQ(t->slide(1)->scaleX(), 1);
    w.scene().rotate(pv::Orientation::RotatedRight);
    w.opener.layout(true); // the form re-lays after the tour heard the turn
    // The results' scale changes after the tour has placed its slides, so it gets a moment to
    // place them again.
    w.advance(20);
    centred("turned back");
}
