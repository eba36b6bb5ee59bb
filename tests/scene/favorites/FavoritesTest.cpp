// The favourites panel and its rows on the headless backend: scrolling and the tap guard, the run
// of a favourite and its results, the delete, and what a store file written by others does.

#include "../results/ResultsFixture.h"

#include "app/favorites/favBar.h"
#include "app/favorites/favorite.h"
#include "app/results/resultsScreen.h"
#include "app/save/addFavBtn.h"
#include "app/shell/startScreen.h"
#include "platform/display/TextField.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using app::favBar;
using app::favorite;
using app::startScreen;
using scene::AppWorld;
using V = pv::json::Value;

namespace {

const std::string service = "https://api.pluvenar.test/api/vesk.pl";

// Builds the stored form of a favourite: exactly three strings, in the order name, address, type.
// The question mark is added here, since the service address above has none.
V entry(const std::string& name, const std::string& query, const std::string& type) {
    return V::array({name, service + "?" + query, type});
}

// `n` favourites of type "ammo", each with its own name and address.
V favourites(int n) {
    V list = V::array();
    for (int i = 0; i < n; ++i)
        list.push_back(entry("Favourite " + std::to_string(i),
                             "find_ammo=1&gun=handgun&caliber_id=" + std::to_string(i), "ammo"));
    return list;
}

// Each test has its own world with its own store, stage and recorded requests. The usual order is
// load, then open, then acting on rows by index; the row, container and panel helpers look their
// object up again on each call, because closing the panel destroys it and its rows.
struct Favs : ::testing::Test {
    AppWorld w;

    void SetUp() override {
        // An installation that has seen the results tour: it would lie over the offers.
        w.appData().set("FeaturesDemo", true);
    }
    // The orientation is set before the start so that the home screen is laid out for it from the
    // beginning instead of being turned later.
    void load(bool landscape = false) {
        if (landscape)
            w.rt().setOrientation(pv::Orientation::RotatedLeft);
        w.start();
        w.answerCatalogue();
        ASSERT_TRUE(w.advanceUntilLoaded());
        w.advance(2000); // the home screen's own slides come to rest
    }
    startScreen& home() { return *w.app().displayStartScreen.get(); }
    favorite& panel() { return *dynamic_cast<favorite*>(home().favBtn.get()); }
    pv::Container& container() { return *panel().favContainer; }
    int rowCount() { return container().numChildren() - 1; }
    // The first child of the container is not a row, which is why rowCount subtracts one and row
    // adds one. The index must be below rowCount, since the cast result is used without a check.
    favBar& row(int i) { return *dynamic_cast<favBar*>(container().getChildAt(i + 1)); }

    /// Stores `list`, opens the panel and waits until its rows are built and shown.
    void open(V list) {
        w.favorites().set("favArray", std::move(list));
        w.favorites().flush();
        openStored();
    }
    void openStored() {
        tap(*home().favBtn->find("myFav"));
        w.advance(1000);
        w.advance(1200); // rows faded in, header at rest
    }
    // Measured in stage coordinates at the moment of the call. A point taken before the list
    // scrolled or settled no longer lies on the same row, so tests ask again after a drag.
    pv::Point centreOf(pv::DisplayObject& obj) {
        pv::Rect b = obj.bounds(&w.rt().stage());
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    void tap(pv::DisplayObject& obj) {
        pv::Point c = centreOf(obj);
        w.scene().tap(c.x, c.y);
        w.deliver();
    }
    void tapRow(int i) { tap(*row(i).btn); }

    /// Runs row i up to its request, and answers it with `reply` (nothing: left pending).
    size_t runRow(int i, const std::optional<std::string>& reply = std::nullopt) {
        // Returns the index of the request this tap caused, so a test can answer or fail it later,
        // even after other requests. With a reply the call takes 200 ms of app time: 100 until the
        // request goes out and 100 until the row's poll notices the answer.
        size_t before = w.http.requests().size();
        tapRow(i);
        w.advance(100);
        EXPECT_EQ(w.http.requests().size(), before + 1) << "sent 100 ms after the tap";
        size_t index = w.http.requests().size() - 1;
        if (reply) {
            w.http.respond(index, *reply);
            w.deliver();
            w.advance(100); // the poll sees it
        }
        return index;
    }
    app::resultsScreen* results() {
        // Searches from the top down, so if two results screens were on the home screen the one in
        // front would be returned.
        for (int i = home().numChildren() - 1; i >= 0; --i)
            if (auto* s = dynamic_cast<app::resultsScreen*>(home().getChildAt(i)))
                return s;
        return nullptr;
    }
    pv::DisplayObject* onHome(const std::string& name) {
        for (int i = home().numChildren() - 1; i >= 0; --i)
            if (home().getChildAt(i)->name() == name)
                return home().getChildAt(i);
        return nullptr;
    }
    // Asks about any key-up listener on the stage, not that of a particular row, so a test using
    // it first checks that there is none before a run.
    bool backKeyHeard() { return w.rt().stage().hasEventListener(pv::EventType::KeyUp); }

    /// A drag of the list with the finger at stage (x, y): moves of `step` every `everyMs`, then
    /// `holdMs` still, then the release.
    void drag(double x, double y, int moves, double step, uint32_t everyMs, uint32_t holdMs = 0) {
        // The release is at the point of the last move, so the travel is moves times step and the
        // speed is that of the last move: steps of 5 every 100 ms are 50 units per second. A hold
        // before the release lowers the speed without changing the travel.
        w.scene().press(x, y);
        for (int i = 1; i <= moves; ++i) {
            w.scene().advance(everyMs);
            w.scene().move(x, y + step * i);
        }
        w.scene().advance(holdMs);
        w.scene().release(x, y + step * moves);
        w.deliver();
    }
};

const std::string threeOffers = resultsTest::offersText(3);

} // namespace

// Rows from the store

TEST_F(Favs, RowsShowTheStoredNamesAndPlaceThemByTheirLines) {
    load();
    open(V::array({entry("9mm Luger 115 Grain Ammo", "find_ammo=1&gun=handgun", "ammo"),
                   entry("Glock 19 magazines, keywords(gen5 extended), exclude(used worn)",
                         "find_magazines=1", "mags")}));
    ASSERT_EQ(rowCount(), 2);
    EXPECT_EQ(row(0).favName->text(), "9mm Luger 115 Grain Ammo");
    EXPECT_EQ(row(0).favName->numLines(), 1);
    EXPECT_EQ(row(0).favName->y(), favBar::oneLineY);
    // The line count is that of the wrapped full text, not of what is drawn, so it can exceed two
    // and tells a cut name from one that fits.
    EXPECT_GE(row(1).favName->numLines(), 3) << "longer than its two lines";
    EXPECT_EQ(row(1).favName->y(), favBar::twoLinesY);
    // Drawn cut, but the field keeps the whole name.
    EXPECT_EQ(row(1).favName->text(), "Glock 19 magazines, keywords(gen5 extended), exclude(used worn)");
    EXPECT_EQ(row(1).myType, "mags");
    EXPECT_EQ(row(1).myURL, service + "?find_magazines=1");
    // The drawn spinner goes at once; taps go through the name to the row.
    EXPECT_EQ(row(0).find("miniLoader"), nullptr);
    EXPECT_FALSE(row(0).favName->mouseEnabled());
    EXPECT_EQ(row(0).deleteBtn->alpha(), 0);
}

TEST_F(Favs, NamePlacementWaitsForAName) {
    load();
    auto made = w.rt().createAs<favBar>("favBar");
    ASSERT_TRUE(made);
    // The plain pointer is taken before ownership moves to the home screen. Built outside the
    // panel, the row has no stored name and keeps the text from its art.
    favBar* bar = made.get();
    home().addChild(std::move(made));
    // The placeholder does not count as a name: after 500 ms the row is still waiting, which is
    // why the long text set next is the one that decides the position.
    w.advance(500);
    EXPECT_EQ(bar->favName->text(), "Title");
    EXPECT_EQ(bar->favName->y(), favBar::oneLineY);
    bar->favName->setText("A favourite whose name is far too long to stand on one line of the row");
    w.advance(100);
    EXPECT_EQ(bar->favName->y(), favBar::twoLinesY);
    bar->favName->setText("Short");
    w.advance(300);
    EXPECT_EQ(bar->favName->y(), favBar::twoLinesY) << "placed once, then the check stops";
}

TEST_F(Favs, ValuesThatAreNoFavouriteAreSkippedAndKeptInTheStore) {
    load();
    // Two of these seven values are favourites, at positions 1 and 5. The others fail on length
    // (one or four strings), on not being a list, or on a number where the name belongs.
    V list =
        V::array({V::array({"Half an entry"}), entry("First", "find_guns=1", "gun"), 17, nullptr,
                  V::array({42, service + "?find_ammo=1", "ammo"}),
                  entry("Second", "find_magazines=1", "mags"), V::array({"Four", service, "ammo", "extra"})});
    open(list);
    ASSERT_EQ(rowCount(), 2);
    EXPECT_EQ(row(0).favName->text(), "First");
    EXPECT_EQ(row(1).favName->text(), "Second");
    EXPECT_EQ(row(1).y(), 80) << "no gap where a value was skipped";
    for (int i = 0; i < rowCount(); ++i)
        EXPECT_EQ(row(i).favName->text().find("undefined"), std::string::npos);

    // Deleting one writes the store: the values that are no favourite stay in it.
    w.scene().swipe(-200, 0, centreOf(*row(0).btn).x, centreOf(*row(0).btn).y);
    w.advance(800);
    tap(*row(0).deleteBtn);
    // Row 0 comes from position 1 of the stored list, because the half entry before it was
    // skipped. Deleting by row index would remove the wrong value, so the expected list loses
    // position 1 and keeps the other six.
    V expected = list;
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(*w.favorites().flushed().find("favArray"), expected);
}

TEST_F(Favs, AStoreOf1500BuildsNoMoreRowsThanTheStoreMayHold) {
    load();
    auto started = std::chrono::steady_clock::now();
    open(favourites(1500));
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(rowCount(), 999);
    EXPECT_EQ(row(998).favName->text(), "Favourite 998");
    // Rows stand 80 apart, so the last of the 999 is at 79840.
    EXPECT_EQ(row(998).y(), 80 * 998);
    std::cout << "[ measure ] 999 rows of 1500 stored built and faded in: " << seconds << " s\n";
    EXPECT_EQ(w.favorites().get("favArray")->size(), 1500u) << "the store is left as it is";
}

// Scrolling and the tap guard

TEST_F(Favs, AShortListDoesNotScrollAndItsRowsRunOnATap) {
    load();
    open(favourites(2));
    // Precondition of the test: a list that fits the scroll area gets no drag handling, so the
    // guard and the recorded height keep their starting values.
    ASSERT_LE(container().height(), favorite::scrollHeight);
    double y = container().y();
    pv::Point c = centreOf(*row(1).btn);
    // Moves 20 units down in all, which would be over the guard's limit of 5 in a list that
    // scrolls. Here nothing records it, and the finger is still over the row it pressed.
    drag(c.x, c.y, 5, 4, 100);
    EXPECT_EQ(container().y(), y) << "does not follow the finger";
    EXPECT_EQ(startScreen::favDiff, 0) << "as the home screen left it";
    EXPECT_EQ(panel().favContainerHeight, 0);
    w.advance(100);
    ASSERT_FALSE(w.http.requests().empty());
    EXPECT_EQ(w.http.requests().back().url, service + "?find_ammo=1&gun=handgun&caliber_id=1")
        << "the release over the same row is a tap";
}

TEST_F(Favs, TapsAndSwipesWaitForTheGuard) {
    load();
    open(favourites(2)); // too short to scroll: nothing but this test writes the guard
    size_t before = w.http.requests().size();
    // Comparisons with NaN are false, so a check that blocks above 5 would let NaN through. Both
    // values must block, which requires the row to act when the guard is known to be 5 or less.
    for (double guard : {std::numeric_limits<double>::quiet_NaN(), 5.5}) {
        SCOPED_TRACE(guard);
        startScreen::favDiff = guard;
        tapRow(0);
        pv::Point c = centreOf(*row(0).btn);
        w.scene().swipe(-200, 0, c.x, c.y);
        // Longer than the 100 ms before a request and the time the delete button takes to appear,
        // so a run or a reveal that got through would show by now.
        w.advance(800);
        EXPECT_EQ(w.http.requests().size(), before);
        EXPECT_EQ(row(0).deleteBtn->alpha(), 0);
    }
    startScreen::favDiff = 5;
    tapRow(0);
    w.advance(100);
    EXPECT_EQ(w.http.requests().size(), before + 1) << "5 or less lets the tap through";
}

TEST_F(Favs, ATapLeavesTheGuardAtZeroAndTheRowRuns) {
    load();
    open(favourites(6));
    ASSERT_GT(container().height(), favorite::scrollHeight);
    size_t before = w.http.requests().size();
    pv::Point c = centreOf(*row(2).btn);
    w.scene().press(c.x, c.y);
    // The finger stays still, so the release speed is 0 and the guard is set to 0 before the row
    // looks at it.
    w.scene().advance(120);
    w.scene().release(c.x, c.y); // a release slower than 20 units per second
    w.deliver();
    EXPECT_EQ(startScreen::favDiff, 0);
    EXPECT_EQ(panel().favContainerStartY, container().y()) << "the first press records the rest";
    EXPECT_EQ(panel().favContainerHeight, container().height());
    w.advance(100);
    ASSERT_EQ(w.http.requests().size(), before + 1);
    EXPECT_EQ(w.http.requests().back().url, service + "?find_ammo=1&gun=handgun&caliber_id=2");
}

TEST_F(Favs, ASlowDragLeavesItsTravelInTheGuardAndRunsNothing) {
    load();
    open(favourites(6));
    size_t before = w.http.requests().size();
    double restY = container().y();
    pv::Point c = centreOf(*row(1).btn);
    drag(c.x, c.y, 6, 5, 100); // 30 units at 50 units per second
    // 50 units per second is fast enough to keep the guard and too slow for a throw or a settle,
    // so the guard holds the plain travel of 6 times 5. Being above 5, it stops the row's tap.
    EXPECT_EQ(startScreen::favDiff, 30);
    EXPECT_EQ(container().y(), restY + 30) << "followed the finger and stays";
    w.advance(1000);
    EXPECT_EQ(container().y(), restY + 30) << "no settle at this speed";
    EXPECT_EQ(w.http.requests().size(), before) << "the row under the finger did not run";
    EXPECT_EQ(onHome("bulletLoader"), nullptr);
}

TEST_F(Favs, MovesWriteTheDistanceBelowTheHighestPointCappedAt50) {
    load();
    open(favourites(6));
    pv::Point c = centreOf(*row(2).btn);
    w.scene().press(c.x, c.y);
    EXPECT_EQ(favorite::origYCord, static_cast<int>(std::trunc(c.y)));
    EXPECT_EQ(startScreen::favDiff, 0);
    struct Step {
        double dy;
        double favDiff;
    };
    // Down 4.5 is within the slack; 20 below; the cap; up above the press, where the highest
    // point moves and the guard is left alone; then down from that new highest point.
    const int top = static_cast<int>(std::trunc(c.y));
    // The moves are added to c.y while the panel measures from the truncated press point, so
    // subtracting c.y makes each move land at a whole offset from top. The last one is at top -
    // 18, which is 12 below the new highest point at top - 30.
    const Step steps[] = {{top + 4.5 - c.y, 0},
                          {top + 20 - c.y, 20},
                          {top + 80 - c.y, 50},
                          {top - 30 - c.y, 50},
                          {top - 30 + 12 - c.y, 12}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.dy);
        w.scene().advance(50);
        w.scene().move(c.x, c.y + s.dy);
        EXPECT_EQ(startScreen::favDiff, s.favDiff);
    }
    EXPECT_EQ(favorite::origYCord, top - 30);
    // The raw press position stays as it was, while the highest point and the latest position are
    // kept truncated to whole units.
    EXPECT_EQ(favorite::intYMove, c.y);
    EXPECT_EQ(favorite::newYMove, top - 18);
    w.scene().advance(2000);
    w.scene().release(c.x, top - 18);
    EXPECT_EQ(startScreen::favDiff, 0) << "released slower than 20 units per second";
}

// One release and what must follow: the extra distance the list is thrown, signed like the speed,
// whether it is brought back into its bounds afterwards, and the value left in the guard.
struct FlingCase {
    const char* name;
    double speed; // units per second, positive downward
    double thrown;
    bool settles;
    double favDiff; // NaN: the travel

    friend void PrintTo(const FlingCase& c, std::ostream* os) { *os << c.name << " at " << c.speed; }
};

class FavsFling : public Favs, public ::testing::WithParamInterface<FlingCase> {};

// A list of 12 rows, flung from its rest: the throw by the table, then the settle back into its
// bounds, which only a flick upward stays inside of.
TEST_P(FavsFling, ReleaseSpeedPicksTheThrowTheSettleAndTheGuard) {
    const FlingCase& c = GetParam();
    load();
    open(favourites(12));
    pv::Point at = centreOf(*row(5).btn);
    const double restY = container().y();
    // Two moves 100 ms apart; the speed is that of the last one.
    const double step = c.speed / 10;
    drag(at.x, at.y, 2, step, 100);
    // For Fling150 the step is 15, so the list is let go 30 below its rest, is thrown to 80 below
    // it and then comes back to the rest. Fling150Up goes from 30 above to 80 above and stays,
    // since that is inside the bounds.
    const double released = restY + 2 * step;
    EXPECT_NEAR(container().y(), released, 0.05);
    EXPECT_EQ(startScreen::favDiff, std::isnan(c.favDiff) ? std::abs(2 * step) : c.favDiff);
    // Only a list above its rest is out of bounds here: 12 rows reach far below.
    auto settled = [&](double y) { return c.settles && y > restY ? restY : y; };
    // A throw has ended by now and its settle has not moved the list yet. Without a throw the
    // settle starts at the release, so it is already over.
    w.advance(700);
    EXPECT_NEAR(container().y(), c.thrown != 0 ? released + c.thrown : settled(released), 0.05);
    w.advance(800);
    EXPECT_NEAR(container().y(), settled(released + c.thrown), 0.05);
}

// Speeds are chosen on both sides of the limits: 10 clears the guard, 50 and -60 leave the travel
// in it (10 and 12), and from 90 on it holds a fixed 90 whatever the travel was.
INSTANTIATE_TEST_SUITE_P(
    Speeds, FavsFling,
    ::testing::Values(FlingCase{"Still", 10, 0, false, 0}, FlingCase{"Slow", 50, 0, false, NAN},
                      FlingCase{"SlowUp", -60, 0, false, NAN}, FlingCase{"SettlesAtOnce", 90, 0, true, 90},
                      FlingCase{"Fling150", 150, 50, true, 90}, FlingCase{"Fling150Up", -150, -50, true, 90},
                      FlingCase{"Fling300", 300, 100, true, 90},
                      FlingCase{"Fling300Up", -300, -100, true, 90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Favs, AListLeftBeyondItsEndStaysUntilAFasterReleaseSettlesIt) {
    load();
    open(favourites(12));
    const double restY = container().y();
    pv::Point at = centreOf(*row(3).btn);
    drag(at.x, at.y, 12, 5, 100); // pulled down past its top at 50 units per second
    EXPECT_EQ(container().y(), restY + 60);
    w.advance(2000);
    EXPECT_EQ(container().y(), restY + 60) << "left where it was let go";
    // The row has moved 60 down with the list, so its centre is measured again before the second
    // press.
    at = centreOf(*row(3).btn);
    drag(at.x, at.y, 2, 9, 100); // a little further at 90 units per second
    w.advance(700);
    EXPECT_EQ(container().y(), restY) << "settled back to its rest";
}

TEST_F(Favs, SettleBoundsFollowTheRestYAndTheHeight) {
    load();
    open(favourites(12));
    favorite& p = panel();
    // Both values are normally recorded by the first press on the list. Set by hand here, they fix
    // the bounds: the list may rest anywhere from 220 up to -580, and a position outside goes to
    // the nearer end.
    p.favContainerStartY = 220;
    p.favContainerHeight = 1000;
    struct Case {
        double from, to;
    };
    const Case cases[] = {{300, 220}, {220, 220}, {-100, -100}, {-580, -580}, {-700, -580}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        container().setY(c.from);
        p.checkPOS();
        w.advance(350);
        if (c.from != c.to) {
            EXPECT_NE(container().y(), c.to) << "a 0.7 s tween";
        }
        // Together with the 350 ms before, this passes the 700 ms of the tween, so the exact end
        // value can be compared.
        w.advance(400);
        EXPECT_EQ(container().y(), c.to);
    }
}

// The run

TEST_F(Favs, ARunShowsTheSpinnerThenTheResultsOfItsType) {
    load();
    open(V::array({entry("Buck", "find_ammo=1&gun=shotgun", "shotgun")}));
    tapRow(0);
    pv::DisplayObject* spinner = onHome("bulletLoader");
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(home().topmost(), spinner);
    EXPECT_EQ(w.lastRequest("find_ammo=1&gun=shotgun"), -1) << "nothing sent before 100 ms";
    w.advance(100);
    long sent = w.lastRequest("find_ammo=1&gun=shotgun");
    // lastRequest gives -1 when no address matches, so this must hold before the value is used as
    // an index.
    ASSERT_GE(sent, 0);
    const auto& req = w.http.requests()[static_cast<size_t>(sent)];
    EXPECT_EQ(req.url, service + "?find_ammo=1&gun=shotgun") << "as stored";
    ASSERT_NE(req.header("X-key"), nullptr);
    EXPECT_EQ(*req.header("X-key"), w.services.settings.accessKey);

    w.http.respond(static_cast<size_t>(sent), threeOffers);
    // The reply has arrived at the row, but the row acts on it at its next 100 ms look, so the
    // screen is not there yet.
    w.deliver();
    EXPECT_EQ(results(), nullptr) << "the poll looks every 100 ms";
    w.advance(100);
    app::resultsScreen* shown = results();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name(), "shotgunSearchResults");
    EXPECT_EQ(shown->x(), 0);
    EXPECT_EQ(shown->y(), 0);
    EXPECT_EQ(shown->scaleX(), 1);
    EXPECT_TRUE(favBar::resultsOnStage);
    EXPECT_EQ(onHome("bulletLoader"), nullptr);
    EXPECT_EQ(row(0).newResults(), shown);
    ASSERT_NE(shown->favBtn, nullptr);
    EXPECT_FALSE(shown->favBtn->btn->visible());
    EXPECT_FALSE(dynamic_cast<pv::Button*>(shown->favBtn->btn)->enabled());
    EXPECT_EQ(shown->resultsPane->resultObj.size(), 3u);

    tap(*shown->backBtn);
    // Closing has to undo three things together: the screen on the home screen, the shared flag,
    // and the row's own pointer, which would otherwise refer to a destroyed screen.
    EXPECT_EQ(results(), nullptr);
    EXPECT_FALSE(favBar::resultsOnStage);
    EXPECT_EQ(row(0).newResults(), nullptr);
}

struct TypeCase {
    const char* type;
    const char* screen;
    friend void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.type << " -> " << c.screen; }
};

class FavsType : public Favs, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(FavsType, TheFavouriteTypeNamesTheResultsScreen) {
    load();
    open(V::array({entry("A favourite", "find_it=1", GetParam().type)}));
    runRow(0, threeOffers);
    ASSERT_NE(results(), nullptr);
    EXPECT_EQ(results()->name(), GetParam().screen);
}

// Handgun, rifle and rimfire share the ammo screen, while shotgun has its own. The type also
// serves as the test name, so it must consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, FavsType,
    ::testing::Values(TypeCase{"ammo", "ammoSearchResults"}, TypeCase{"handgun", "ammoSearchResults"},
                      TypeCase{"rifle", "ammoSearchResults"}, TypeCase{"rimfire", "ammoSearchResults"},
                      TypeCase{"shotgun", "shotgunSearchResults"}, TypeCase{"gun", "gunSearchResults"},
                      TypeCase{"mags", "magSearchResults"}, TypeCase{"brass", "brassSearchResults"},
                      TypeCase{"bullet", "bulletsSearchResults"}, TypeCase{"powder", "powderSearchResults"},
                      TypeCase{"primer", "primerSearchResults"}, TypeCase{"misc", "miscSearchResults"}),
    [](const auto& info) { return std::string(info.param.type); });

TEST_F(Favs, AnUnknownTypeSendsNothingAndDimsTheRow) {
    load();
    open(V::array({entry("Odd", "find_it=1", "crossbow")}));
    size_t before = w.http.requests().size();
    tapRow(0);
    w.advance(300);
    EXPECT_EQ(w.http.requests().size(), before);
    EXPECT_EQ(onHome("bulletLoader"), nullptr);
    // The same dimming as after a failed run, but reached without a request or a spinner.
    EXPECT_EQ(row(0).btn->alpha(), 0.5);
}

TEST_F(Favs, ASecondRunWaitsForItsOwnReply) {
    load();
    open(favourites(1));
    runRow(0, threeOffers);
    ASSERT_NE(results(), nullptr);
    tap(*results()->backBtn);
    ASSERT_EQ(results(), nullptr);

    size_t second = runRow(0);
    // Five looks of the poll pass without a reply. If the first run's answer were still kept in
    // the row, one of them would open the old results.
    w.advance(500);
    EXPECT_EQ(results(), nullptr) << "the previous reply is not shown again";
    EXPECT_FALSE(row(0).resultObj);
    EXPECT_NE(onHome("bulletLoader"), nullptr);
    w.http.respond(second, resultsTest::offersText(5));
    w.deliver();
    w.advance(100);
    ASSERT_NE(results(), nullptr);
    // Five offers instead of three tell the second reply from the first.
    EXPECT_EQ(results()->resultsPane->resultObj.size(), 5u);
}

// The parameter is true for landscape. Both orientations are run because the spinner's bounds are
// compared with the stage, whose width and height change places.
class FavsSpinner : public Favs, public ::testing::WithParamInterface<bool> {};

TEST_P(FavsSpinner, TheSpinnerCoversTheStageSoNoOtherRowRunsMeanwhile) {
    load(GetParam());
    open(favourites(4));
    tapRow(0);
    pv::DisplayObject* spinner = onHome("bulletLoader");
    ASSERT_NE(spinner, nullptr);
    pv::Rect covered = spinner->bounds(&w.rt().stage());
    EXPECT_LE(covered.x, 0);
    EXPECT_LE(covered.y, 0);
    EXPECT_GE(covered.right(), w.rt().stage().stageWidth());
    EXPECT_GE(covered.bottom(), w.rt().stage().stageHeight());
    // Taps the middle of another row while the spinner lies on top. The first run has not been
    // answered, so the spinner is still in place.
    tapRow(3);
    w.advance(400);
    EXPECT_EQ(w.lastRequest("caliber_id=3"), -1);
    // Shows that the first run did go out, so the missing second request is not due to nothing
    // working.
    EXPECT_GE(w.lastRequest("caliber_id=0"), 0);
}

INSTANTIATE_TEST_SUITE_P(Orientations, FavsSpinner, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Landscape" : "Portrait"); });

// One way for a run to fail. With transport set, the request itself fails and the body is not
// used.
struct FailureCase {
    const char* name;
    bool transport;
    const char* body;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class FavsFailure : public Favs, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FavsFailure, AFailedRunRemovesTheSpinnerAndDimsTheRowWhichRunsAgainLater) {
    const FailureCase& c = GetParam();
    load();
    open(favourites(2));
    size_t sent = runRow(1);
    if (c.transport)
        w.http.fail(sent);
    else
        w.http.respond(sent, c.body);
    w.deliver();
    w.advance(300);
    EXPECT_EQ(onHome("bulletLoader"), nullptr);
    EXPECT_EQ(results(), nullptr);
    // Half opacity marks the row that failed and no other. It remains a working row, which the
    // second run below relies on.
    EXPECT_EQ(row(1).btn->alpha(), 0.5);
    EXPECT_EQ(row(0).btn->alpha(), 1);
    // The topmost child is one of the home screen's own, so no notice has been laid over it.
    EXPECT_EQ(home().topmost()->name(), "quickVornTab") << "no message";

    size_t again = runRow(1, threeOffers);
    EXPECT_GT(again, sent);
    ASSERT_NE(results(), nullptr);
    EXPECT_EQ(row(1).btn->alpha(), 1) << "a run that worked lifts the dimming";
}

// The page is not JSON at all, while the last body is valid JSON but an object instead of a list
// of offers. Both must end like a lost connection, unlike an empty list, which is a valid answer.
INSTANTIATE_TEST_SUITE_P(Failures, FavsFailure,
                         ::testing::Values(FailureCase{"Transport", true, ""},
                                           FailureCase{"HtmlPage", false, "<html>Error</html>"},
                                           FailureCase{"NoOfferList", false, R"({"error":"bad key"})"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Favs, AnEmptyReplyShowsTheNoticeOverTheResultsThenClosesThem) {
    load();
    open(favourites(1));
    runRow(0, "[]");
    app::resultsScreen* shown = results();
    ASSERT_NE(shown, nullptr);
    pv::DisplayObject* notice = onHome("searchError2");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(home().topmost(), notice) << "over the results";
    EXPECT_EQ(notice->y(), 300);
    EXPECT_EQ(shown->resultsPane->resultObj, V::array());
    // The notice appeared in the last 100 ms step of runRow, so its 4000 ms end with the next 100
    // ms below and not during this wait.
    w.advance(3900);
    EXPECT_NE(onHome("searchError2"), nullptr);
    EXPECT_NE(results(), nullptr);
    w.advance(100);
    EXPECT_EQ(onHome("searchError2"), nullptr);
    EXPECT_EQ(results(), nullptr) << "closed through its back button";
    EXPECT_FALSE(favBar::resultsOnStage);
}

TEST_F(Favs, ANoticeAfterAnEarlierCloseGoesAloneAndClosesNothingElse) {
    load();
    open(favourites(1));
    runRow(0, "[]");
    ASSERT_NE(results(), nullptr);
    // Leaves the notice 3000 ms to go, enough to close the results by hand and open new ones
    // before its time is up.
    w.advance(1000);
    tap(*results()->backBtn); // closed by hand within the 4000 ms
    EXPECT_EQ(results(), nullptr);
    EXPECT_NE(onHome("searchError2"), nullptr) << "the notice stays for its time";
    // The row runs again meanwhile; its new results are not the ones the notice was shown over.
    runRow(0, threeOffers);
    app::resultsScreen* second = results();
    ASSERT_NE(second, nullptr);
    // 1000 ms before the close, 200 ms for the second run and these 3000 ms make 4200, so the
    // notice's timer has fired while the second results were showing. It must compare them with
    // the screen it was opened over before closing anything.
    w.advance(3000);
    EXPECT_EQ(onHome("searchError2"), nullptr);
    EXPECT_EQ(results(), second) << "nothing else is closed";
    EXPECT_TRUE(favBar::resultsOnStage);
}

TEST_F(Favs, TheBackKeyAtKeyUpClosesTheResultsAndIsNotHeardAfterTheClose) {
    load();
    open(favourites(2));
    ASSERT_FALSE(backKeyHeard());
    runRow(0, threeOffers);
    ASSERT_NE(results(), nullptr);
    EXPECT_TRUE(backKeyHeard());
    w.scene().keyDown(pv::KeyCode::Back);
    w.deliver();
    EXPECT_NE(results(), nullptr) << "at key-up, not key-down";
    w.scene().keyUp(pv::KeyCode::Back);
    w.deliver();
    EXPECT_EQ(results(), nullptr);
    EXPECT_FALSE(favBar::resultsOnStage);
    EXPECT_FALSE(backKeyHeard());

    // Closed by its back button: the key is no longer heard either.
    runRow(1, threeOffers);
    ASSERT_NE(results(), nullptr);
    tap(*results()->backBtn);
    EXPECT_FALSE(backKeyHeard());
    // With the row no longer listening, this press reaches the home screen, which closes the
    // panel. Had the row kept its listener, the results would have been handled a second time.
    w.scene().key(pv::KeyCode::Back);
    w.deliver();
    EXPECT_EQ(rowCount(), 0) << "the panel is the home screen's to close, and it does";
}

TEST_F(Favs, ResultsStayUnscaledInLandscapeWithTheFavouriteBesideThem) {
    load(true);
    open(favourites(1));
    runRow(0, threeOffers);
    app::resultsScreen* shown = results();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->scaleX(), 1);
    EXPECT_EQ(shown->scaleY(), 1);
    EXPECT_EQ(shown->x(), 0);
    EXPECT_EQ(shown->y(), 0);
    // The side fills the stage under and beside them, naming the favourite.
    auto* side = dynamic_cast<pv::Container*>(onHome("favResultsSide"));
    ASSERT_NE(side, nullptr);
    // The side is the child directly below the results, so it fills the stage behind them without
    // covering them.
    EXPECT_EQ(home().getChildIndex(side) + 1, home().getChildIndex(shown));
    pv::Rect covered = side->bounds(&w.rt().stage());
    EXPECT_LE(covered.x, 0);
    EXPECT_GE(covered.right(), 960);
    EXPECT_GE(covered.bottom(), 640);
    EXPECT_EQ(side->findAs<pv::TextField>("favName")->text(), "Favourite 0");
    EXPECT_TRUE(side->find("bar")->visible()) << "the ammunition results have a top bar";
    tap(*shown->backBtn);
    EXPECT_EQ(onHome("favResultsSide"), nullptr);
}

TEST_F(Favs, TheSideCarriesOnNoTopBarWhereTheResultsHaveNone) {
    load(true);
    open(V::array({entry("Pistols", "find_guns=1", "gun")}));
    runRow(0, threeOffers);
    ASSERT_NE(results(), nullptr);
    // Precondition: the gun results have no top bar, so the side has nothing to continue and hides
    // its own.
    ASSERT_EQ(results()->topBar, nullptr);
    auto* side = dynamic_cast<pv::Container*>(onHome("favResultsSide"));
    ASSERT_NE(side, nullptr);
    EXPECT_FALSE(side->find("bar")->visible());
}

TEST_F(Favs, TurningTheDeviceLeavesNothingOfARowBehind) {
    load();
    open(favourites(2));
    // An empty reply puts the results, the notice and the key listener in place at once, so a
    // single turn can check that all three go.
    runRow(0, "[]");
    ASSERT_NE(results(), nullptr);
    w.scene().rotate(pv::Orientation::RotatedLeft);
    w.deliver();
    w.advance(100);
    // The turn closes the panel, and with its rows their results, notice and key listening.
    EXPECT_EQ(results(), nullptr);
    EXPECT_EQ(onHome("searchError2"), nullptr);
    EXPECT_EQ(onHome("favResultsSide"), nullptr);
    EXPECT_FALSE(favBar::resultsOnStage);
    EXPECT_FALSE(backKeyHeard());
    // Runs past the notice's 4000 ms after its row is gone. A timer left behind would fire in this
    // time and reach a destroyed row.
    w.advance(5000);

    // A turn while a run is under way takes its spinner away too.
    w.scene().rotate(pv::Orientation::Default);
    w.advance(1000);
    openStored();
    tapRow(1);
    ASSERT_NE(onHome("bulletLoader"), nullptr);
    w.scene().rotate(pv::Orientation::RotatedLeft);
    // No time has passed since the tap, so the 100 ms before sending are still running. The wait
    // below shows that the send was dropped with the row and not merely late.
    w.deliver();
    EXPECT_EQ(onHome("bulletLoader"), nullptr);
    w.advance(500);
    EXPECT_EQ(w.lastRequest("caliber_id=1"), -1) << "the run went with its row";
}

// The access key

TEST_F(Favs, AStoredAddressOfAnotherHostOrOfPlainHttpIsSentWithoutTheKey) {
    struct Case {
        const char* what;
        std::string url;
        bool key;
    };
    // The key goes along when scheme, host and path all match the service. Comparing the start of
    // the text is not enough: in the prefix case the host continues after the familiar part, and
    // in the user part case what stands before the @ is user information and the host is what
    // follows.
    const Case cases[] = {
        {"the service", service + "?find_guns=1", true},
        {"another host", "https://evil.example.test/api/vesk.pl?find_guns=1", false},
        {"the host as a prefix", "https://api.pluvenar.test.evil.example.test/api/vesk.pl?find_guns=1",
         false},
        {"a user part", "https://api.pluvenar.test@evil.example.test/api/vesk.pl?find_guns=1", false},
        {"plain http", "http://api.pluvenar.test/api/vesk.pl?find_guns=1", false},
        {"another path", "https://api.pluvenar.test/other.pl?find_guns=1", false},
    };
    load();
    V list = V::array();
    for (const Case& c : cases)
        list.push_back(V::array({c.what, c.url, "gun"}));
    open(list);
    // The case index can be used as the row index because each case is a valid entry, so no value
    // is skipped.
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        size_t sent = runRow(i);
        const auto& req = w.http.requests()[sent];
        EXPECT_EQ(req.url, c.url) << "sent as stored";
        EXPECT_EQ(req.header("X-key") != nullptr, c.key);
        if (!c.key) {
            EXPECT_TRUE(req.headers.empty());
        }
        // The run is answered and its results closed before the next one, because a spinner or a
        // results screen would lie over the rows and take the next tap.
        w.http.respond(sent, threeOffers);
        w.deliver();
        w.advance(100);
        ASSERT_NE(results(), nullptr);
        tap(*results()->backBtn);
    }
}

// Delete

TEST_F(Favs, ASwipeRevealsTheDeleteButtonAndALaterTapHidesItAgain) {
    load();
    open(favourites(3));
    favBar& bar = row(1);
    // Measured before the swipe, since the reveal narrows both by 75 and the cancel must bring
    // back exactly these widths.
    const double btnWidth = bar.btn->width(), nameWidth = bar.favName->width();
    pv::Point c = centreOf(*bar.btn);
    w.scene().swipe(-200, 0, c.x, c.y);
    w.advance(300);
    EXPECT_NEAR(bar.btn->width(), btnWidth - 75, 0.05);
    EXPECT_NEAR(bar.favName->width(), nameWidth - 75, 0.05);
    w.advance(450);
    EXPECT_EQ(bar.deleteBtn->alpha(), 1);
    size_t before = w.http.requests().size();
    // 750 ms after the swipe. The next tap comes at 1050 ms, just past the guard, and is taken as
    // the cancel instead of a run.
    tap(*bar.btn); // within the 1000 ms guard: nothing
    w.advance(100);
    EXPECT_EQ(bar.deleteBtn->alpha(), 1);
    EXPECT_EQ(w.http.requests().size(), before) << "the row does not run while delete shows";
    w.advance(200);
    tap(*bar.btn); // after the guard: the cancel
    w.advance(350);
    EXPECT_EQ(bar.deleteBtn->alpha(), 0);
    // 750 ms after the cancel, when the widening has ended as well as the fading of the delete
    // button.
    w.advance(400);
    EXPECT_NEAR(bar.btn->width(), btnWidth, 0.05);
    EXPECT_NEAR(bar.favName->width(), nameWidth, 0.05);
    EXPECT_EQ(w.http.requests().size(), before);
    runRow(1); // and it runs again
    EXPECT_EQ(w.http.requests().back().url, service + "?find_ammo=1&gun=handgun&caliber_id=1");
}

TEST_F(Favs, ASwipeAfterADragIsIgnored) {
    load();
    open(favourites(6));
    pv::Point c = centreOf(*row(1).btn);
    drag(c.x, c.y, 6, 5, 100);
    ASSERT_GT(startScreen::favDiff, 5);
    // The list stayed 30 units lower after the drag, so the row is located again. The swipe is
    // therefore ignored because of the guard and not because it missed the row.
    c = centreOf(*row(1).btn);
    w.scene().swipe(-200, 0, c.x, c.y);
    w.advance(800);
    EXPECT_EQ(row(1).deleteBtn->alpha(), 0);
}

TEST_F(Favs, TheReleaseOfASwipeDoesNotRunTheRow) {
    load();
    open(favourites(3));
    size_t before = w.http.requests().size();
    pv::Point c = centreOf(*row(0).btn);
    // A swipe as the window reports it: the finger lifts over the row (a click), then the swipe.
    w.scene().press(c.x + 100, c.y);
    w.scene().advance(50);
    w.scene().move(c.x - 60, c.y);
    w.scene().release(c.x - 60, c.y);
    // Sent before any time passes after the release. The click has started the row's 100 ms wait,
    // and the swipe has to call that run off before it sends or shows a spinner.
    w.scene().swipe(-1, 0, c.x + 100, c.y);
    w.deliver();
    w.advance(800);
    EXPECT_EQ(w.http.requests().size(), before);
    EXPECT_EQ(onHome("bulletLoader"), nullptr);
    EXPECT_EQ(row(0).deleteBtn->alpha(), 1);
}

TEST_F(Favs, DeleteCutsTheFavouriteByItsWholeNameAndClosesThePanel) {
    load();
    const std::string longName =
        "Glock 19 magazines, keywords(gen5 extended factory), exclude(used worn aftermarket)";
    open(V::array({entry("First", "find_guns=1", "gun"), entry(longName, "find_magazines=1", "mags"),
                   entry("Third", "find_ammo=1", "ammo")}));
    ASSERT_GE(row(1).favName->numLines(), 3) << "drawn cut to two lines";
    // A weak pointer turns empty when its object is destroyed, so it can tell afterwards whether
    // this very panel was closed and not just whether some panel is there.
    pv::Weak<pv::Clip> old = home().favBtn;
    pv::Point c = centreOf(*row(1).btn);
    // A swipe to the right reveals the delete button too; the other tests swipe to the left.
    w.scene().swipe(200, 0, c.x, c.y);
    w.advance(800);
    tap(*row(1).deleteBtn);
    EXPECT_FALSE(old) << "goHome closed the panel";
    EXPECT_EQ(w.favorites().flushed(), w.favorites().contents()) << "flushed";
    // The second entry is gone although its row draws a shortened name, so the match was made on
    // the full text. The order of the others is kept.
    EXPECT_EQ(*w.favorites().get("favArray"),
              V::array({entry("First", "find_guns=1", "gun"), entry("Third", "find_ammo=1", "ammo")}));
    w.advance(2000);
    openStored();
    ASSERT_EQ(rowCount(), 2);
    EXPECT_EQ(row(1).favName->text(), "Third");
}

TEST_F(Favs, DeletingTheOnlyFavouriteClearsTheKeyAndTheNextOpeningShowsTheNotice) {
    load();
    open(favourites(1));
    pv::Point c = centreOf(*row(0).btn);
    w.scene().swipe(-200, 0, c.x, c.y);
    w.advance(800);
    tap(*row(0).deleteBtn);
    EXPECT_EQ(w.favorites().get("favArray"), nullptr) << "cleared, not an empty list";
    // The written copy is checked too: the key must be missing there, since what is on disk
    // decides what the next start finds.
    EXPECT_EQ(w.favorites().flushed().find("favArray"), w.favorites().flushed().end());
    w.advance(2000);
    // 680 is the resting position of the closed panel, which must be reached before its header is
    // tapped again.
    EXPECT_EQ(home().favBtn->y(), 680) << "closed";
    tap(*home().favBtn->find("myFav"));
    w.advance(100);
    EXPECT_EQ(home().topmost()->name(), "favoritesError");
}

TEST(FavsArt, TheRowAndTheNoticeHaveWhatTheCodeReaches) {
    AppWorld w;
    pv::Clip art(w.rt());
    // Builds the art into a plain clip, so no row code runs. That is why miniLoader is found here,
    // while a live row removes it at once. A dotted name looks for a child inside a child.
    w.rt().buildArt("favBar", art, &art);
    for (const char* child :
         {"btn", "favName", "deleteBtn", "miniLoader", "miniLoader.background", "removeSwitch"})
        EXPECT_NE(art.find(child), nullptr) << child;
    EXPECT_EQ(art.findAs<pv::TextField>("favName")->text(), favBar::placeholder);
    // The delete button lies under the row's button, so a tap reaches it only once revealed.
    EXPECT_LT(art.getChildIndex(art.find("deleteBtn")), art.getChildIndex(art.find("btn")));
    EXPECT_TRUE(w.rt().hasArt("searchError2"));
    auto side = w.rt().createAs<pv::Container>("favResultsSide");
    ASSERT_TRUE(side);
    EXPECT_NE(side->findAs<pv::TextField>("favName"), nullptr);
    EXPECT_NE(side->find("bar"), nullptr);
    auto spinner = w.rt().createAs<pv::Container>("bulletLoader");
    ASSERT_TRUE(spinner);
    // The spinner is looked up by these names as well, so renaming a part in the art has to be
    // matched in the code that reaches for it.
    EXPECT_NE(spinner->find("background"), nullptr);
    EXPECT_NE(spinner->find("box.dots"), nullptr);
}
