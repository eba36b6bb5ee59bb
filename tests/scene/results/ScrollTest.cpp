/*
 * Drives the results screens with simulated touches and a clock moved by hand, and checks
 * scrolling, closing and the way callers open them. A typical test builds a world, marks the tour
 * as seen, opens a listing and lets 100 ms pass so that the screen can find out whether it
 * scrolls; then it makes a gesture and advances the clock until the tweens and timers have acted.
 * Much of it turns on the static startScreen::resultsDiff, the distance that decides whether a
 * release counts as a tap. The closing and opener tests also check that neither timers nor
 * callbacks outlive a screen.
 */
#include "ResultsFixture.h"

#include "app/save/addFavBtn.h"

#include <gtest/gtest.h>

using app::startScreen;
using resultsTest::offersText;
using resultsTest::ResultsWorld;

namespace {

// Asks for the bounds in stage coordinates, because the simulated touches are given in those and
// the object may sit in moved or scaled parents.
pv::Point centreOf(ResultsWorld& w, pv::DisplayObject& obj) {
    pv::Rect r = obj.bounds(&w.rt().stage());
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// Moves the finger `steps` times by `dy`, one move every 100 ms: 10 units a step is 100 units a
// second, far below any throw.
void slowDrag(ResultsWorld& w, pv::Point from, double dy, int steps) {
    // The total path is dy * steps: 10 units over 20 steps moves the listing by 200 in two
    // seconds.
    w.scene().press(from.x, from.y);
    double y = from.y;
    for (int i = 0; i < steps; ++i) {
        // Time has to pass before each move; a move with no time behind it would count as an
        // infinitely fast one.
        w.advance(100);
        y += dy;
        w.scene().move(from.x, y);
    }
    // Released where the last move ended, so the release adds no distance of its own.
    w.scene().release(from.x, y);
}

// A tall ammunition listing that the screen has found scrollable.
app::resultsScreen* tallScreen(ResultsWorld& w, const char* screen = "genericSearchResults",
                               int offers = 20) {
    // Without this the tour would open over the first ammunition results and cover the rows.
    w.appData().set("FeaturesDemo", "done");
    auto* s = w.open(screen, offersText(offers));
    // Gives the screen's poll time to run; before that the listing is not yet known to be
    // scrollable.
    w.advance(100);
    return s;
}

} // namespace

TEST(Scroll, AShortListingNeverMovesAndEveryTapCounts) {
    ResultsWorld w;
    w.appData().set("FeaturesDemo", "done");
    auto* s = w.open("genericSearchResults", offersText(2));
    w.advance(100);
    // 5 is also the largest distance that still counts as a tap. A short listing stays at this
    // value throughout the gesture, so even a drag of 60 units opens the offer.
    EXPECT_EQ(startScreen::resultsDiff, 5);
    EXPECT_FALSE(s->scrollable());
    auto rows = w.rows();
    pv::Point c = centreOf(w, *rows[0]);
    w.scene().press(c.x, c.y);
    w.scene().move(c.x, c.y + 60);
    w.scene().release(c.x, c.y + 60);
    EXPECT_EQ(s->resultsPane->y(), 0);
    ASSERT_EQ(w.links.links().size(), 1u) << "a drag on a list that cannot scroll is still a tap";
    w.advance(300);
    EXPECT_EQ(startScreen::resultsDiff, 5) << "the poll keeps the guard at 5";
}

// On a scrollable listing the guard goes through three stages: 50 at rest, 100 while the finger is
// down, which no tap can pass, and the distance really moved once it is lifted.
TEST(Scroll, ATallListingOpensAnOfferOnlyForFiveUnitsOrLess) {
    struct row {
        double moved;
        bool opens;
    };
    for (row c :
         {row{0, true}, row{5, true}, row{-5, true}, row{5.5, false}, row{-5.5, false}, row{40, false}}) {
        SCOPED_TRACE(c.moved);
        // A new world for each case, so that the count of opened links starts at zero.
        ResultsWorld w;
        auto* s = tallScreen(w);
        ASSERT_TRUE(s->scrollable());
        EXPECT_EQ(startScreen::resultsDiff, 50);
        auto rows = w.rows();
        pv::Point p = centreOf(w, *rows[1]);
        w.scene().press(p.x, p.y);
        EXPECT_EQ(startScreen::resultsDiff, 100);
        w.advance(50);
        w.scene().move(p.x, p.y + c.moved);
        // The finger rests for 400 ms before it is lifted, so these cases test distance alone and
        // not a throw.
        w.advance(400);
        w.scene().release(p.x, p.y + c.moved);
        // The sign is dropped: -5.5 becomes 5.5 and is refused just as the downward drag is.
        EXPECT_DOUBLE_EQ(startScreen::resultsDiff, std::abs(c.moved));
        EXPECT_EQ(w.links.links().size(), c.opens ? 1u : 0u);
        if (c.opens) {
            // The second row carries 1002, so this proves that the pressed row's own offer was
            // opened.
            EXPECT_EQ(w.links.links()[0], "http://www.pluvenar.test/out/1002");
        }
    }
}

TEST(Scroll, ReleaseSpeedsThrowTheListing) {
    struct row {
        double speed; // units per second over the last 125 ms
        double thrown;
    };
    // Three bands, the same in both directions: below 200 units a second nothing, from 200 to
    // below 400 a throw of 100, from 400 on a throw of 300 however fast. The pairs 199.9/200 and
    // 399.9/400 pin the limits.
    const std::vector<row> cases = {
        {199.9, 0},  {200, 100},   {399.9, 100},   {400, 300},   {1000, 300},
        {-199.9, 0}, {-200, -100}, {-399.9, -100}, {-400, -300}, {-1000, -300},
    };
    ResultsWorld w;
    auto* s = tallScreen(w);
    auto* pane = s->resultsPane;
    // Well inside its bounds first.
    slowDrag(w, {320, 700}, -19, 150);
    w.advance(1000);
    ASSERT_NEAR(pane->y(), -2850, 0.05);
    for (auto& c : cases) {
        SCOPED_TRACE(c.speed);
        const double start = pane->y();
        // The distance that gives the wanted speed in 125 ms: 200 units a second needs 25 units.
        // The pane then ends at start + 25 + 100.
        const double d = c.speed * 0.125;
        w.scene().press(320, 500);
        w.advance(125);
        w.scene().move(320, 500 + d);
        w.scene().release(320, 500 + d);
        // Long enough for the throw to finish, so the next case starts from a pane at rest.
        w.advance(800);
        EXPECT_NEAR(pane->y(), start + d + c.thrown, 0.051);
    }
}

TEST(Scroll, AReleaseInTheSameMillisecondThrowsFullyOrNotAtAll) {
    ResultsWorld w;
    auto* s = tallScreen(w);
    auto* pane = s->resultsPane;
    slowDrag(w, {320, 700}, -19, 150);
    w.advance(1000);
    double start = pane->y();
    // Any movement in no time is an infinite speed.
    w.scene().press(320, 500);
    w.scene().move(320, 497);
    w.scene().release(320, 497);
    w.advance(800);
    EXPECT_NEAR(pane->y(), start - 3 - 300, 0.051);
    start = pane->y();
    w.scene().press(320, 500);
    w.scene().move(320, 501);
    w.scene().release(320, 501);
    w.advance(800);
    EXPECT_NEAR(pane->y(), start + 1 + 300, 0.051);
    // No movement in no time throws nothing.
    start = pane->y();
    w.scene().press(320, 500);
    w.scene().release(320, 500);
    w.advance(800);
    EXPECT_EQ(pane->y(), start);
}

TEST(Scroll, PulledPastTheTopItSpringsBackWithinHalfASecond) {
    for (const char* screen : {"genericSearchResults", "shotgunSearchResults"}) {
        SCOPED_TRACE(screen);
        ResultsWorld w;
        auto* s = tallScreen(w, screen);
        auto* pane = s->resultsPane;
        // Twenty steps of 10 pull the top to 200, and the drag starts the check that later brings
        // it back.
        slowDrag(w, {320, 300}, 10, 20);
        EXPECT_EQ(pane->y(), 200);
        EXPECT_TRUE(s->btnTimer.running());
        // The check runs every 500 ms. One millisecond before it the pane has not moved; at 500
        // the tween starts.
        w.advance(499);
        EXPECT_EQ(pane->y(), 200) << "nothing before the first check";
        EXPECT_FALSE(w.rt().tweens().isTweening(*pane));
        w.advance(1);
        EXPECT_TRUE(w.rt().tweens().isTweening(*pane));
        w.advance(400);
        EXPECT_LT(pane->y(), 10) << "quintic: most of the way early";
        // The second generation gives a listing still beyond at its next check a fresh tween.
        w.advance(900);
        EXPECT_EQ(pane->y(), 0);
        // The first generation rests its check after a spring-back; the second keeps it running.
        EXPECT_EQ(s->btnTimer.running(), std::string(screen) == "shotgunSearchResults");
    }
}

TEST(Scroll, ANewPageLetsTheListingGoFurther) {
    ResultsWorld w;
    auto* s = tallScreen(w, "shotgunSearchResults", 41);
    auto* pane = s->resultsPane;
    // The reach depends on the pane's height, so it is taken before and after the second page. The
    // lowest rest position is 300 - height: a pane 6600 high would stop at -6300.
    const double firstHeight = pane->height();
    w.scene().press(320, 500);
    w.scene().release(320, 500); // the check runs from here on
    // Far below its end: it springs back to 300 units of it above the top.
    pane->setY(-9000);
    w.advance(2500);
    EXPECT_NEAR(pane->y(), 300 - firstHeight, 0.05);

    pane->showBtn->click();
    // One click adds the 21 remaining offers to the first 20, so the height grows by more than 20
    // * 310 = 6200.
    ASSERT_EQ(w.rows().size(), 41u);
    const double secondHeight = pane->height();
    EXPECT_GT(secondHeight, firstHeight + 20 * 310);
    // No new press is needed, since on this screen the check keeps running after a spring-back.
    // The same -9000 that was too far before is now inside the limit and stays.
    pane->setY(-9000);
    w.advance(2500);
    EXPECT_EQ(pane->y(), -9000) << "within the longer reach";
    pane->setY(-20000);
    w.advance(2500);
    EXPECT_NEAR(pane->y(), 300 - secondHeight, 0.05);
}

TEST(Scroll, APressHeldBeyondTheTopIsPulledBackWhileTheCheckRuns) {
    ResultsWorld w;
    auto* s = tallScreen(w, "shotgunSearchResults");
    auto* pane = s->resultsPane;
    // Five steps of 10 pull the listing 50 past its top; the 1500 ms after it let it settle at 0
    // with the check still running.
    slowDrag(w, {320, 300}, 10, 5); // starts the check
    w.advance(1500);
    ASSERT_EQ(pane->y(), 0);
    w.scene().press(320, 300);
    w.scene().move(320, 500);
    EXPECT_EQ(pane->y(), 200);
    // Covers two checks of 500 ms while the finger stays down.
    w.advance(1200);
    EXPECT_LT(pane->y(), 200) << "the second generation's check pulls even under the finger";
    w.scene().release(320, 500);
}

// Closing.

TEST(Close, BackButtonRunsTheCleanUpThenTheOpener) {
    ResultsWorld w;
    w.appData().set("FeaturesDemo", "done");
    int closes = 0;
    // Declared before the open because the callback refers to it; it is filled in by the time the
    // back button runs the callback.
    app::resultsScreen* s = nullptr;
    s = w.open("genericSearchResults", offersText(30), {.onClose = [&] {
                   ++closes;
                   EXPECT_TRUE(s->closed());
                   // The two children left are not rows, so none of the 20 rows may still be there
                   // when the opener's callback runs.
                   EXPECT_EQ(s->resultsPane->myBox->numChildren(), 2) << "rows dropped first";
                   EXPECT_EQ(s->parent(), nullptr);
               }});
    ASSERT_EQ(w.rows().size(), 20u);
    const int gc = w.rt().garbageCollections();
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.genericSearchResults.backBtn"));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(w.opener.isUp());
    EXPECT_GE(w.rt().garbageCollections(), gc + 2) << "the screen's and the opener's";
    w.deliver();
    EXPECT_EQ(w.home().find("genericSearchResults"), nullptr);
}

TEST(Close, AfterTheCloseNoTimerOfTheScreenTicks) {
    for (bool tall : {false, true}) {
        SCOPED_TRACE(tall);
        ResultsWorld w;
        if (tall) {
            tallScreen(w);
            slowDrag(w, {320, 300}, -10, 3); // the bounds check runs too
        } else {
            w.open("genericSearchResults", offersText(2));
            w.advance(300);
        }
        w.opener.close();
        // 77 is a value the screen never writes by itself, unlike 5, 50 or 100, so any timer still
        // ticking would give itself away by replacing it.
        startScreen::resultsDiff = 77;
        w.advance(2000);
        EXPECT_EQ(startScreen::resultsDiff, 77);
    }
}

TEST(Close, TheTimeLimitClosesTheScreenAsItsBackButtonWould) {
    ResultsWorld w;
    int closes = 0;
    w.open("gunSearchResults", offersText(3), {.onClose = [&] { ++closes; }});
    // The limit is 3150000 ms, 52.5 minutes. The screen must still be up 150 ms before it and be
    // closed once it is reached.
    w.advance(3150000 - 150);
    EXPECT_TRUE(w.opener.isUp());
    EXPECT_EQ(closes, 0);
    w.advance(150);
    EXPECT_FALSE(w.opener.isUp());
    EXPECT_EQ(closes, 1);
    // The time limit acts once; a second close would raise the count.
    w.advance(5000);
    EXPECT_EQ(closes, 1);
}

TEST(Close, AScreenClosedEarlierNeverClosesAgain) {
    ResultsWorld w;
    int closes = 0;
    w.open("genericSearchResults", offersText(3), {.onClose = [&] { ++closes; }});
    w.advance(1000);
    w.opener.close();
    EXPECT_EQ(closes, 1);
    // A full time limit after the early close, so a limit left running would have fired by now.
    w.advance(3150000);
    EXPECT_EQ(closes, 1);
}

TEST(Close, ADragUnderWayWhenTheScreenClosesEndsQuietly) {
    ResultsWorld w;
    int closes = 0;
    w.appData().set("FeaturesDemo", "done");
    w.open("genericSearchResults", offersText(20), {.onClose = [&] { ++closes; }});
    w.advance(100);
    w.scene().press(320, 500);
    w.scene().move(320, 450);
    w.opener.close(); // the back key while the finger is down
    EXPECT_EQ(closes, 1);
    // The finger's remaining events arrive after the screen has gone and must neither reach it nor
    // reopen anything.
    w.scene().move(320, 300);
    w.scene().release(320, 300);
    w.advance(2000);
    EXPECT_FALSE(w.opener.isUp());
}

// The caller protocol.

TEST(Opener, FormsPlaceAndScaleTheScreenForTheOrientation) {
    ResultsWorld w;
    auto* s = w.open("genericSearchResults", offersText(2), {.y = -216, .scaleForLandscape = true});
    EXPECT_EQ(s->y(), -216);
    EXPECT_EQ(s->scaleX(), 1);
    EXPECT_EQ(s->x(), 0);
    EXPECT_EQ(s->parent(), &w.home());
    EXPECT_EQ(w.home().topmost(), s);
    // The form's own layouts run the opener's.
    w.opener.layout(true);
    EXPECT_EQ(s->scaleX(), 0.75);
    EXPECT_EQ(s->scaleY(), 0.75);
    EXPECT_EQ(s->x(), 200);
    EXPECT_EQ(s->y(), -216);
    w.opener.layout(false);
    EXPECT_EQ(s->scaleX(), 1);
    EXPECT_EQ(s->x(), 0);

    // Made in landscape, it is scaled before it reaches its host.
    w.opener.close();
    w.scene().rotate(pv::Orientation::RotatedLeft);
    // The static stage size is set by hand to match the turn before the screen is made.
    startScreen::sWidth = 960;
    startScreen::sHeight = 640;
    auto* again = w.open("shotgunSearchResults", offersText(2), {.y = 0, .scaleForLandscape = true});
    EXPECT_EQ(again->scaleX(), 0.75);
    EXPECT_EQ(again->x(), 200);
    EXPECT_EQ(again->y(), 0);
}

TEST(Opener, QuickSearchResultsFollowEveryTurn) {
    ResultsWorld w;
    auto* s = w.open(
        "genericSearchResults", offersText(2),
        {.scaleForLandscape = true, .followOrientation = true, .hideFavBtn = true, .showModify = true});
    EXPECT_EQ(s->scaleX(), 1);
    // Nothing calls layout() here, unlike in the form's case; with followOrientation the turn
    // alone is enough. Upside down counts as portrait.
    w.scene().rotate(pv::Orientation::RotatedRight);
    EXPECT_EQ(s->scaleX(), 0.75);
    EXPECT_EQ(s->x(), 200);
    w.scene().rotate(pv::Orientation::UpsideDown);
    EXPECT_EQ(s->scaleX(), 1);
    EXPECT_EQ(s->x(), 0);
    EXPECT_EQ(s->y(), 0);
    EXPECT_FALSE(s->favBtn->btn->visible());
    // Hiding is not enough, the button must be disabled as well; the cast is needed because the
    // member has a more general type.
    EXPECT_FALSE(static_cast<pv::Button*>(s->favBtn->btn)->enabled());
    EXPECT_TRUE(s->favBtn->modifyBtn->visible());
    EXPECT_FALSE(s->favBtn->removeBtn->visible());
}

TEST(Opener, FavouriteResultsAreNeverScaledAndGetEvenAnEmptyReply) {
    ResultsWorld w;
    w.scene().rotate(pv::Orientation::RotatedLeft);
    startScreen::sWidth = 960;
    startScreen::sHeight = 640;
    // scaleForLandscape is left out, so the screen keeps scale 1 at x 0 although the stage is in
    // landscape. An empty reply is only flagged; the screen still opens, with an empty array and
    // no rows.
    auto* s = w.open("magSearchResults", "[]", {.hideFavBtn = true});
    EXPECT_EQ(s->scaleX(), 1);
    EXPECT_EQ(s->x(), 0);
    EXPECT_TRUE(w.opener.emptyReply());
    EXPECT_TRUE(s->resultsPane->resultObj.is_array()) << "filled as any other reply";
    EXPECT_TRUE(w.rows().empty());
    EXPECT_FALSE(s->favBtn->modifyBtn->visible());
}

TEST(Opener, ModifyTakesTheScreenAwayWithoutTheOpenersClose) {
    ResultsWorld w;
    int closes = 0;
    auto* s = w.open("genericSearchResults", offersText(2), {.onClose = [&] { ++closes; }});
    // A weak reference does not keep the screen alive, so it can show below that the screen was
    // really freed.
    pv::Weak<app::resultsScreen> shown(s);
    w.advance(300);
    const int gc = w.rt().garbageCollections();
    // Unlike close(), this must not run onClose, yet it has to stop the time limit and the poll
    // all the same.
    w.opener.dismiss();
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(w.opener.isUp());
    EXPECT_GT(w.rt().garbageCollections(), gc);
    w.deliver();
    EXPECT_FALSE(shown) << "dropped";
    startScreen::resultsDiff = 77;
    w.advance(3150000);
    EXPECT_EQ(closes, 0) << "its time limit never fires later";
    EXPECT_EQ(startScreen::resultsDiff, 77) << "nor its poll";
}

TEST(Opener, AnOpenerThatGoesFirstStillLetsItsScreenClose) {
    ResultsWorld w;
    pv::Weak<app::resultsScreen> shown;
    {
        // The opener ends with this block while the screen lives on in the home screen, so the
        // back button must work without reaching the opener.
        app::resultsOpener shortLived;
        shown = shortLived.open(w.home(), "gunSearchResults", resultsTest::reply(offersText(2)), {});
    }
    ASSERT_TRUE(shown);
    shown->backBtn->click();
    w.deliver();
    EXPECT_FALSE(shown);
}

TEST(Opener, UnknownScreenClassOpensNothing) {
    ResultsWorld w;
    // startScreen is a real class but not a results screen, so it is refused just like a name that
    // does not exist.
    EXPECT_EQ(w.open("startScreen", offersText(2)), nullptr);
    EXPECT_EQ(w.open("noSuchResults", offersText(2)), nullptr);
    EXPECT_FALSE(w.opener.isUp());
}
