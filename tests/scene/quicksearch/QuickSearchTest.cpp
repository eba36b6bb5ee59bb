/*
 * Drives the app through a scripted HTTP layer and a clock that the tests step forward, and checks
 * the quick-search list, its scrolling, its runs and the ways to close what a run opens. The
 * fixture's load starts the app, answers the list and opens the tab; run then taps a row, waits,
 * answers and waits again. BoxDrag and the parameterised classes build on that fixture. The tap
 * guard and the two stack flags are statics of the app, so some tests set them first to begin from
 * a known value.
 */
#include "AppWorld.h"
#include "QuickSearchData.h"

#include "app/controls/myBtn.h"
#include "app/core/throwTables.h"
#include "app/favorites/QVOverlay2.h"
#include "app/favorites/favBarWithLP.h"
#include "app/favorites/quickVornTab.h"
#include "app/results/offerListing.h"
#include "app/results/resultsScreen.h"
#include "app/save/addFavBtn.h"
#include "app/search/form/keywordsWindow.h"
#include "app/search/form/searchForm.h"
#include "app/shell/ads.h"
#include "app/shell/startScreen.h"
#include "platform/display/TextField.h"

#include <gtest/gtest.h>

#include <cmath>

using app::favBarWithLP;
using app::quickVornTab;
using app::QVOverlay2;
using app::resultsScreen;
using app::searchForm;
using app::startScreen;
using scene::AppWorld;
using V = pv::json::Value;

namespace {

// The question mark is part of the text, so a query is appended directly, as in script +
// "list_popular_calibers=15".
const std::string script = "https://api.pluvenar.test/api/vesk.pl?";
// Must equal the quick-search pass value in the test settings, because row addresses are compared
// as whole strings.
const std::string pass = "Pass1234567";

// The app loaded with the tab's list answered (fifteen rows unless told otherwise), the tab open.
struct Quick : ::testing::Test {
    // GoogleTest constructs the fixture anew for each test, so each one gets its own app, stores
    // and request log.
    AppWorld w;

    // The stored flag and the orientation are set before w.start, so the app finds them while it
    // starts up. The list request is left open here: a test that needs the tab before its reply
    // calls start, not load.
    void start(bool landscape = false) {
        // The feature tour of the first ammunition results has been seen: it would lie over them.
        w.appData().set("FeaturesDemo", "done");
        if (landscape)
            w.rt().setOrientation(pv::Orientation::RotatedLeft);
        w.start();
        w.answerCatalogue();
        ASSERT_TRUE(w.advanceUntilLoaded());
    }
    // A failed ASSERT in a helper leaves that helper, not the test, so later lines of the test can
    // still run after the first failure is reported.
    void load(bool landscape = false, const std::string& list = scene::popularReply(15)) {
        start(landscape);
        answerList(list);
        openTab();
    }
    void answerList(const std::string& body) {
        ASSERT_TRUE(w.http.respondMatching("list_popular_calibers=15", body));
        w.deliver();
        w.advance(600); // the rows have faded in
    }
    // The handle's drag and snap are the home screen's; here the tab simply stands open.
    void openTab() { tab().setX(0); }

    startScreen& home() { return *w.app().displayStartScreen.get(); }
    quickVornTab& tab() { return *dynamic_cast<quickVornTab*>(startScreen::quickVornWindow.get()); }
    pv::Container& box() { return *tab().myBox; }
    // The box's own drawn children are taken off the count, so an empty list gives 0.
    int rowCount() { return box().numChildren() - quickVornTab::drawnBoxChildren; }
    // Throws because an ASSERT cannot be used in a function that returns a value; GoogleTest
    // reports the exception as a failure of the test. The reference holds while the row lives: a
    // refresh takes the rows out of the box.
    favBarWithLP& row(int i) {
        auto* r = dynamic_cast<favBarWithLP*>(box().getChildAt(quickVornTab::drawnBoxChildren + i));
        if (!r)
            throw std::runtime_error("no row " + std::to_string(i));
        return *r;
    }
    // Works in stage coordinates, so scrolled and scaled objects give the right point. It does not
    // check that the point is in sight or uncovered.
    pv::Point centre(pv::DisplayObject& obj) {
        pv::Rect b = obj.bounds(&w.rt().stage());
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    // Goes through the scene at a point, so whatever lies on top there gets the tap. Tests that
    // call click on a control instead do not depend on what covers it.
    void tap(pv::DisplayObject& obj) {
        pv::Point c = centre(obj);
        w.scene().tap(c.x, c.y);
        w.deliver();
    }
    void tapRow(int i) { tap(*row(i).find("btn")); }
    // A tap on the row, its request answered after the row's 100 ms wait.
    void run(int i, const std::string& reply) {
        tapRow(i);
        w.advance(100);
        ASSERT_TRUE(w.http.respondMatching("find_ammo=1", reply));
        w.deliver();
        w.advance(100); // the poll sees it
    }
    // Counts by substring over the whole log, answered requests included, so the number only grows
    // during a test. Tests that need a difference note the count beforehand.
    long requestsTo(std::string_view part) {
        long n = 0;
        for (const auto& r : w.http.requests())
            n += r.url.find(part) != std::string::npos;
        return n;
    }
    bool onHome(const pv::DisplayObject* obj) { return obj && obj->parent() == &home(); }
    // Null when the topmost layer is of another type, which tests use to show that a window has
    // gone.
    template <class T> T* topOfHome() { return dynamic_cast<T*>(home().topmost()); }
    // Looks at the topmost child of the tab alone: a spinner that lay under something else would
    // not be found, which fits one that has to cover the tab.
    pv::DisplayObject* spinnerOnTab() {
        pv::DisplayObject* top = tab().topmost();
        return top && top->name() == "bulletLoader" ? top : nullptr;
    }
    // Null before the run's reply has opened them and again once they are closed; the caller does
    // not own the pointer.
    resultsScreen* results(int i) { return row(i).newResults(); }
    searchForm* form(int i) { return row(i).newSearchForm.get(); }
    // Both flags are static and so shared by all rows: they tell that some row's stack is up, not
    // which one. favBarWithLP::stackOwner names the row.
    bool flags(bool formUp, bool resultsUp) {
        return favBarWithLP::searchFormOnStage == formUp && favBarWithLP::searchResultsOnStage == resultsUp;
    }
    // Two children of the box are not offers: with a reply of three it holds five, and three are
    // counted.
    int shownOffers(resultsScreen& s) { return s.resultsPane->myBox->numChildren() - 2; }
};

// These are positions in fifteenPopular, not caliber ids, so they must change together with that
// table. They hold only when the list was answered with enough rows.
constexpr int ninemm = 0;    // handgun, id 201
constexpr int auto45 = 1;    // handgun, id 202, a label with an inch mark
constexpr int remington = 4; // rifle, id 301
constexpr int nato = 5;      // rifle, id "45"
constexpr int gauge12 = 13;  // shotgun, id 401

} // namespace

// The list

TEST_F(Quick, TheListIsAskedForOnceWithTheAccessKeyAndTheBoxStaysHiddenUntilItsReply) {
    // After start alone, one list request is already out: the app asks during start-up, without
    // waiting for the tab to be opened.
    start();
    ASSERT_EQ(requestsTo("list_popular_calibers"), 1);
    const auto& asked = w.http.requests()[static_cast<size_t>(w.lastRequest("list_popular_calibers"))];
    EXPECT_EQ(asked.url, script + "list_popular_calibers=15");
    ASSERT_NE(asked.header("X-key"), nullptr);
    EXPECT_EQ(*asked.header("X-key"), w.services.settings.accessKey);
    EXPECT_FALSE(box().visible());
    EXPECT_TRUE(tab().find("background.idleHead")->visible()) << "the tab keeps its title meanwhile";
    answerList(scene::popularReply(15));
    EXPECT_TRUE(box().visible());
    EXPECT_FALSE(tab().find("background.idleHead")->visible());
    EXPECT_EQ(requestsTo("list_popular_calibers"), 1) << "opening the tab asks for nothing";
}

// Rows start at 140 and stand 80 apart, so row 14 is at 140 + 80 * 14 = 1260, and the box ends one
// row lower at 1340.
TEST_F(Quick, FifteenRecordsBuildFifteenRowsInReplyOrderTheLastAt1260) {
    start();
    // The reply is given here without answerList, whose 600 ms wait would skip the fade that is
    // measured below.
    ASSERT_TRUE(w.http.respondMatching("list_popular_calibers=15", scene::popularReply(15)));
    w.deliver();
    ASSERT_EQ(rowCount(), 15);
    EXPECT_EQ(row(0).alpha(), 0) << "rows fade in";
    // Halfway through a 500 ms fade a quintic ease-out stands at 1 - 0.5^5, about 0.97, which lies
    // between the two limits; a linear fade would be at 0.5.
    w.advance(250);
    EXPECT_GT(row(0).alpha(), 0.9) << "quintic: most of the way at half time";
    EXPECT_LT(row(0).alpha(), 1);
    w.advance(300);
    ASSERT_EQ(tab().vornArray.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        const scene::popularRow& r = scene::fifteenPopular()[static_cast<size_t>(i)];
        favBarWithLP& shown = row(i);
        EXPECT_EQ(shown.x(), 78);
        EXPECT_EQ(shown.y(), 140 + 80 * i);
        EXPECT_EQ(shown.alpha(), 1);
        EXPECT_EQ(shown.findAs<pv::TextField>("favName")->text(), r.name);
        EXPECT_EQ(shown.findAs<pv::TextField>("favPrice")->text(), "$" + r.cpr);
        EXPECT_EQ(shown.myType, r.gun);
        EXPECT_EQ(shown.favType, "QUICKVORN");
        EXPECT_EQ(shown.caliberID, r.id);
        EXPECT_EQ(shown.myURL, script + "find_ammo=1&gun=" + r.gun + "&caliber_id=" + r.id + "&pw=" + pass);
        EXPECT_EQ(shown.find("miniLoader"), nullptr) << "the price replaces the small spinner";
        EXPECT_EQ(tab().vornArray[static_cast<size_t>(i)].caliber_name, V(r.name));
    }
    EXPECT_EQ(row(14).y(), 1260);
    EXPECT_EQ(box().height(), 1340);
}

// Of four elements, the text and the inner list are dropped. The second record lands at 140 + 80 =
// 220, so dropped elements leave no gap between rows.
TEST_F(Quick, ValuesAreKeptAsReceivedAndElementsThatAreNoRecordsAreLeftOut) {
    start();
    answerList(R"([{"caliber_id":45,"caliber_name":"5.56 NATO","gun":"rifle","cpr":0.4},"stray",)"
               R"([1,2],{"caliber_id":"501","caliber_name":".22\" LR","gun":"rimfire","cpr":"0.07"}])");
    ASSERT_EQ(rowCount(), 2);
    ASSERT_EQ(tab().vornArray.size(), 2u);
    // The stored record keeps the number 45, while the row turns it into the text "45" for its
    // address and for comparing.
    EXPECT_TRUE(tab().vornArray[0].caliber_id.is_number());
    EXPECT_EQ(row(0).caliberID, "45");
    EXPECT_EQ(row(0).findAs<pv::TextField>("favPrice")->text(), "$0.4");
    EXPECT_EQ(row(1).y(), 220);
    EXPECT_EQ(row(1).findAs<pv::TextField>("favName")->text(), ".22\" LR");
}

// An empty list is a valid answer, so unlike a failed request it brings up no try-again overlay.
TEST_F(Quick, AnEmptyReplyBuildsNoRowAndLeavesTheBoxHiddenWithNoMessage) {
    start();
    answerList("[]");
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(box().visible());
    EXPECT_FALSE(tab().tryUp());
}

// The limit applies to what is kept as well as to what is drawn, so vornArray does not grow with
// an oversized reply.
TEST_F(Quick, AHugeReplyBuildsTheFifteenAskedFor) {
    start();
    answerList(scene::popularReply(20000));
    EXPECT_EQ(rowCount(), 15);
    EXPECT_EQ(tab().vornArray.size(), 15u);
}

// The name is 800 bytes long, two for each character, so it has to be cut at maxNameBytes. An odd
// length would mean a cut inside a character; the last check shows that the rest is an untouched
// beginning of the name.
TEST_F(Quick, ALongCaliberNameIsCutOnACharacterBoundary) {
    start();
    std::string name;
    for (int i = 0; i < 400; ++i)
        name += "\xC3\xA9"; // é, two bytes each
    answerList(scene::popularReply({{"201", name, "handgun", "0.24"}}));
    const std::string shown = row(0).findAs<pv::TextField>("favName")->text();
    EXPECT_LE(shown.size(), favBarWithLP::maxNameBytes);
    EXPECT_EQ(shown.size() % 2, 0u) << "no half character";
    EXPECT_EQ(shown, name.substr(0, shown.size()));
}

// The row address

struct addressCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits and must
    // differ from the other cases.
    const char* name;
    // A JSON value and not text, because the service may send an id as 45 or as "45"; both must
    // give the same address.
    V id;
    V gun;
    const char* tail; // what follows the script and "?"
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the same namespace
// as the type it prints.
void PrintTo(const addressCase& c, std::ostream* os) {
    *os << c.name << ": " << c.tail;
}

class RowAddress : public ::testing::TestWithParam<addressCase> {};

// rowAddress is static and gets its settings passed in, so these cases need no app. The values are
// percent-encoded: in "45&pw=stolen" the & becomes %26 and the = becomes %3D, and the whole text
// stays the value of caliber_id.
TEST_P(RowAddress, IsTheServiceAddressWithTheRecordsValuesAndThePassValue) {
    const addressCase& c = GetParam();
    pv::settings::Settings s = scene::testSettings();
    const std::string url = quickVornTab::rowAddress(s, {c.id, "Name", c.gun, "0.30"});
    EXPECT_EQ(url, script + c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RowAddress,
    ::testing::Values(
        addressCase{"TextId", "45", "rifle", "find_ammo=1&gun=rifle&caliber_id=45&pw=Pass1234567"},
        addressCase{"NumberId", 45, "rifle", "find_ammo=1&gun=rifle&caliber_id=45&pw=Pass1234567"},
        addressCase{"ShotgunGauge", "401", "shotgun",
                    "find_ammo=1&gun=shotgun&caliber_id=401&pw=Pass1234567"},
        // Outside input cannot add keys to the query, nor replace the pass value.
        addressCase{"IdCarryingKeys", "45&pw=stolen", "rifle",
                    "find_ammo=1&gun=rifle&caliber_id=45%26pw%3Dstolen&pw=Pass1234567"},
        addressCase{"GunWithBlankAndHash", "7", "hand gun#x",
                    "find_ammo=1&gun=hand%20gun%23x&caliber_id=7&pw=Pass1234567"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Quick, ThePassValueComesFromTheSettings) {
    // Has to come before load, because the rows get their addresses when the list reply is
    // handled.
    w.services.settings.quickSearchPass = "Zz9Yy8Xx7Ww";
    load();
    EXPECT_EQ(row(nato).myURL, script + "find_ammo=1&gun=rifle&caliber_id=45&pw=Zz9Yy8Xx7Ww");
    tapRow(nato);
    w.advance(100);
    long sent = w.lastRequest("find_ammo=1");
    // lastRequest gives an index that is negative when nothing matched; without this check the
    // cast below would turn it into a huge index.
    ASSERT_GE(sent, 0);
    EXPECT_EQ(w.http.requests()[static_cast<size_t>(sent)].url, row(nato).myURL);
}

TEST_F(Quick, ThePassValueReachesNoLog) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Both captures already run here, so what the app prints while starting and building its rows
    // is searched too.
    load();
    run(nato, scene::offersReply(2));
    results(nato)->backBtn->click();
    // Both captures end before the first EXPECT, so a failure report goes to the real output.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find(pass), std::string::npos);
    EXPECT_EQ(err.find(pass), std::string::npos);
    EXPECT_EQ(pv::settings::redacted(w.services.settings).find(pass), std::string::npos);
}

// Scrolling

namespace {

// A press on a row, held, then moved by `travel` so that the release comes at `speed` units per
// second (the speed is taken from the sample before the last one).
struct BoxDrag {
    Quick& q;
    pv::Point at;
    explicit BoxDrag(Quick& quick, int onRow = 2)
        : BoxDrag(quick, quick.centre(*quick.row(onRow).find("btn"))) {}
    // Presses at once on construction, so a test that makes a BoxDrag has a finger down until it
    // calls flick or releases by itself.
    BoxDrag(Quick& quick, pv::Point where)
        : q(quick)
        , at(where) {
        // Brings the clock to a multiple of 50 ms, so the two 50 ms steps of flick meet the app's
        // speed samples in the same phase in each test.
        while (q.w.rt().now() % 50 != 0)
            q.w.advance(1);
        q.w.scene().press(at.x, at.y);
    }
    void flick(double travel, double speed) {
        q.w.advance(50);
        // Stops short of the goal by what the wanted speed covers in 50 ms. With travel 60 and
        // speed 90 that is 60 - 4.5 = 55.5; the last move then covers 4.5 units in 0.05 s, which
        // is 90 units per second.
        q.w.scene().move(at.x, at.y + travel - speed * 0.05);
        q.w.advance(50);
        q.w.scene().move(at.x, at.y + travel);
        // No time passes between the last move and the release, so the speed is not lowered by a
        // pause.
        q.w.scene().release(at.x, at.y + travel);
        q.w.deliver();
    }
};

} // namespace

TEST_F(Quick, APressAndReleaseWithoutTravelIsATapAndTheRowRuns) {
    load();
    // The drag is made for its press alone; the release below comes at the same point, and the
    // guard stays at 0.
    BoxDrag drag(*this, ninemm);
    EXPECT_EQ(startScreen::favDiff, 0);
    w.scene().release(drag.at.x, drag.at.y);
    w.deliver();
    EXPECT_EQ(startScreen::favDiff, 0);
    EXPECT_NE(spinnerOnTab(), nullptr) << "the run's spinner covers the tab";
    EXPECT_EQ(requestsTo("find_ammo"), 0) << "sent 100 ms later";
    w.advance(100);
    ASSERT_EQ(requestsTo("find_ammo"), 1);
    const auto& sent = w.http.requests()[static_cast<size_t>(w.lastRequest("find_ammo=1"))];
    EXPECT_EQ(sent.url, row(ninemm).myURL);
    ASSERT_NE(sent.header("X-key"), nullptr);
}

// The travel is the same 60 units in all cases, so the speed alone accounts for the differences
// between them.
struct releaseCase {
    double speed;    // at the release, units per second, downward positive
    double favDiff;  // what the release writes
    double furthest; // the box's y at its furthest, having been let go at y 60
    double finalY;   // once every tween has ended
    // A minus sign is not allowed in a test name, so the direction is spelled out: -90 gives
    // "Up90", 90 gives "Down90" and 0 gives "Down0".
    std::string name() const {
        return std::string(speed < 0 ? "Up" : "Down") + std::to_string(std::lround(std::abs(speed)));
    }
};

void PrintTo(const releaseCase& c, std::ostream* os) {
    *os << "released at " << c.speed << " units/s";
}

// Quick already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ListRelease : public Quick, public ::testing::WithParamInterface<releaseCase> {};

// At 80 the box stays at 60 and the guard holds the travel, 60. At 150 the guard is set to 90, the
// box goes on 50 to 110 and then settles at 0. At -150 it first goes up to 10 and settles from
// there.
TEST_P(ListRelease, SpeedDecidesTheFlingTheSettleAndTheTapGuard) {
    const releaseCase& c = GetParam();
    load();
    BoxDrag drag(*this);
    drag.flick(60, c.speed);
    EXPECT_EQ(startScreen::favDiff, c.favDiff);
    EXPECT_EQ(quickVornTab::newYMove, drag.at.y + 60);
    EXPECT_EQ(quickVornTab::intYMove, drag.at.y);
    // Millisecond by millisecond: the list passes through `furthest`, where a fling ends and the
    // settle begins; going down, it never goes past it.
    bool reached = box().y() == c.furthest;
    // Starts from the place of the release, so a list that never goes further down keeps 60 as its
    // highest value.
    double highest = box().y();
    for (int t = 0; t < 2000; ++t) {
        w.advance(1);
        // The list moves in steps and may pass close to the mark without standing on it, hence the
        // small tolerance.
        reached = reached || std::abs(box().y() - c.furthest) <= 0.051;
        highest = std::max(highest, box().y());
    }
    EXPECT_TRUE(reached) << "never at " << c.furthest;
    // For an upward release the highest point is the 60 it was let go at, which lies below the
    // furthest point of 10 on the screen, so this limit makes sense only going down.
    if (c.speed >= 0) {
        EXPECT_LE(highest, c.furthest + 0.051);
    }
    EXPECT_EQ(box().y(), c.finalY);
    EXPECT_EQ(requestsTo("find_ammo"), 0) << "a drag runs no row";
}

INSTANTIATE_TEST_SUITE_P(Speeds, ListRelease,
                         ::testing::Values(
                             // Slow releases stay where they were let go; the travel guards the rows.
                             releaseCase{0, 60, 60, 60}, releaseCase{10, 60, 60, 60},
                             releaseCase{20, 60, 60, 60}, releaseCase{50, 60, 60, 60},
                             releaseCase{80, 60, 60, 60},
                             // Flicks are never taps and settle: at once, or after going 50 or 100 further.
                             releaseCase{90, 90, 60, 0}, releaseCase{-90, 90, 60, 0},
                             releaseCase{100, 90, 110, 0}, releaseCase{150, 90, 110, 0},
                             releaseCase{-150, 90, 10, 0}, releaseCase{200, 90, 160, 0},
                             releaseCase{1000, 90, 160, 0}),
                         [](const auto& info) { return info.param.name(); });

TEST_F(Quick, AReleaseAt90SettlesAtOnceAndAt150GoesOnFirst) {
    load();
    BoxDrag slow(*this);
    slow.flick(60, 90);
    // Long enough for the list's first step back, and far too short for a whole settle.
    w.advance(17);
    EXPECT_LT(box().y(), 60) << "already on its way back";
    w.advance(1000);
    // The second drag must start from the same place as the first, or its 60 units would not end
    // at y 60.
    ASSERT_EQ(box().y(), 0);
    BoxDrag fast(*this);
    fast.flick(60, 150);
    w.advance(350);
    EXPECT_GT(box().y(), 60) << "still going 50 further";
}

// Press and release both hit the same button here, so the place of the release cannot tell a drag
// from a tap. The travel of 40 left in favDiff, well above the tap limit of 5, is what stops the
// run.
TEST_F(Quick, ASlowDragThatEndsOnTheRowItStartedOnRunsNothing) {
    load();
    BoxDrag drag(*this, ninemm);
    drag.flick(40, 10); // the row went along with the finger: the release is on it
    EXPECT_EQ(startScreen::favDiff, 40);
    w.advance(200);
    EXPECT_EQ(requestsTo("find_ammo"), 0);
    EXPECT_EQ(spinnerOnTab(), nullptr);
}

// The height is 140 + 80 * rows, and the box may go up until its lower edge meets the view's at
// 900. Ten rows are 940 high and rest at 900 - 940 = -40; nine are 860, fit the view and rest at
// 0.
struct boundsCase {
    int rows;
    double height;
    double bottom; // where a box pushed far up comes to rest
};

void PrintTo(const boundsCase& c, std::ostream* os) {
    *os << c.rows << " rows, " << c.height << " high";
}

class ListBounds : public Quick, public ::testing::WithParamInterface<boundsCase> {};

TEST_P(ListBounds, TheBoxRestsInsideTheViewOf900) {
    const boundsCase& c = GetParam();
    load(false, scene::popularReply(static_cast<size_t>(c.rows)));
    ASSERT_EQ(box().height(), c.height);
    // Row 0 is the one row that all cases are certain to have.
    BoxDrag up(*this, 0);
    up.flick(-800, -1000);
    w.advance(2000);
    EXPECT_EQ(box().y(), c.bottom);
    // Pressed at a fixed point, because after the first flick row 0 may have been scrolled out of
    // sight.
    BoxDrag down(*this, pv::Point{200, 300});
    down.flick(700, 1000);
    w.advance(2000);
    EXPECT_EQ(box().y(), 0);
}

INSTANTIATE_TEST_SUITE_P(Heights, ListBounds,
                         ::testing::Values(boundsCase{15, 1340, -440}, boundsCase{10, 940, -40},
                                           boundsCase{9, 860, 0}, boundsCase{6, 620, 0}),
                         [](const auto& info) { return std::to_string(info.param.rows) + "Rows"; });

// The box's y before settling, its height, and the y it must be taken to.
struct settleCase {
    double y, height, settled;
};

void PrintTo(const settleCase& c, std::ostream* os) {
    *os << "y " << c.y << " in a box " << c.height << " high";
}

class Settle : public ::testing::TestWithParam<settleCase> {};

// Anything below the top position goes to 0, and nothing may rest higher than 900 - height, or
// than 0 if the box fits. So -600 at height 1340 becomes -440, while -1 stays at height 901 and
// becomes 0 at height 900.
TEST_P(Settle, TakesTheBoxBackInsideTheView) {
    const settleCase& c = GetParam();
    EXPECT_EQ(quickVornTab::settledY(c.y, c.height), c.settled);
}

INSTANTIATE_TEST_SUITE_P(Positions, Settle,
                         ::testing::Values(settleCase{50, 1340, 0}, settleCase{0, 1340, 0},
                                           settleCase{-200, 1340, -200}, settleCase{-440, 1340, -440},
                                           settleCase{-600, 1340, -440}, settleCase{-100, 600, 0},
                                           settleCase{30, 600, 0}, settleCase{-1, 900, 0},
                                           settleCase{-1, 901, -1}),
                         [](const auto& info) {
                             // Test names allow no minus sign, so -440 at height 1340 is written
                             // as "YM440In1340".
                             std::string n = "Y" + std::to_string(std::lround(info.param.y)) + "In" +
                                             std::to_string(std::lround(info.param.height));
                             for (char& ch : n)
                                 if (ch == '-')
                                     ch = 'M';
                             return n;
                         });

class StuckFinger : public Quick, public ::testing::WithParamInterface<bool> {};

// The release lands on another object than the one pressed. If the tab heard only releases on
// itself, the list would stay stuck to the pointer after the finger was gone.
TEST_P(StuckFinger, AFingerLiftedOverTheBannerEndsTheDrag) {
    load(GetParam());
    pv::DisplayObject* banner = w.app().myAds.get();
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(banner->onStage());
    pv::Point over = centre(*banner);
    // The bool counts as 0 or 1, so portrait keeps the banner's centre while landscape moves the
    // point to 800 or beyond.
    over.x = std::max(over.x, 800.0 * GetParam()); // beside the tab in landscape
    BoxDrag drag(*this);
    w.advance(50);
    w.scene().move(drag.at.x, drag.at.y - 100);
    w.advance(50);
    w.scene().move(over.x, over.y);
    pv::DisplayObject* under = w.rt().hitTarget(over);
    // The hit may be the banner itself or something inside it, so both are accepted.
    ASSERT_TRUE(under == banner || (dynamic_cast<pv::Container*>(banner) &&
                                    static_cast<pv::Container*>(banner)->contains(under)))
        << "the finger lifts over the banner, which lies above the tab";
    w.scene().release(over.x, over.y);
    // Read right after the release and before time passes, so the comparison below shows the
    // effect of the pointer move alone and not of a settle.
    const double letGo = box().y();
    EXPECT_EQ(startScreen::favDiff, 90) << "the release was heard: a fast one";
    w.scene().move(over.x, over.y - 300);
    EXPECT_EQ(box().y(), letGo) << "the list no longer follows the pointer";
    w.advance(2000);
    // Settling a box that is already inside its limits changes nothing, so equality means that it
    // came to rest in the allowed range.
    EXPECT_EQ(box().y(), quickVornTab::settledY(box().y(), box().height()));
}

INSTANTIATE_TEST_SUITE_P(Orientations, StuckFinger, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Landscape" : "Portrait"; });

class LastRow : public Quick, public ::testing::WithParamInterface<bool> {};

// At y -440 the last row ends at 1340 - 440 = 900 inside the tab, the lower edge of the view. The
// test checks that this edge is also in sight on the stage, where the tab may be scaled or moved.
TEST_P(LastRow, CanBeScrolledIntoSightAboveTheBanner) {
    const bool landscape = GetParam();
    load(landscape);
    BoxDrag up(*this, 0);
    up.flick(-1200, -1000);
    w.advance(2000);
    ASSERT_EQ(box().y(), -440);
    pv::Rect last = row(14).bounds(&w.rt().stage());
    // The small allowance takes up rounding in the conversion to stage coordinates.
    EXPECT_LE(last.bottom(), w.rt().stage().stageHeight() + 0.001);
    if (!landscape) {
        pv::Rect banner = w.app().myAds->bounds(&w.rt().stage());
        EXPECT_LE(last.bottom(), banner.y + 0.001) << "not under the banner";
    }
    // At rest at the top, the box's header is on the screen too.
    BoxDrag down(*this, pv::Point{200, 300});
    down.flick(1200, 1000);
    w.advance(2000);
    ASSERT_EQ(box().y(), 0);
    EXPECT_GE(box().find("refreshBtn")->bounds(&w.rt().stage()).y, 0);
}

INSTANTIATE_TEST_SUITE_P(Orientations, LastRow, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Landscape" : "Portrait"; });

// The handle's snap, whatever the phase of the release against the frames

TEST_F(Quick, TheTabLandsOnItsPlaceAndStopsItsCheckWhateverTheMomentOfTheRelease) {
    start();
    answerList(scene::popularReply(15));
    // Takes the handle and moves the tab's own x to toX, then holds still before letting go, so
    // the place and not a throw decides where it snaps.
    auto slideHandle = [this](double toX) {
        pv::Rect b = tab().find("background.toucher")->bounds(&w.rt().stage());
        const double x = std::max(b.x, 0.0) + 20, y = b.y + b.height / 2;
        // The distance from the tab's x to the finger; adding it to toX gives the place where the
        // finger must go for the tab to stand at toX.
        const double grab = x - tab().x();
        w.scene().press(x, y);
        w.advance(50);
        w.scene().move(toX + grab, y);
        w.advance(50);
        w.scene().move(toX + grab, y); // held still: no throw
        w.scene().release(toX + grab, y);
    };
    for (int phase = 0; phase < 17; ++phase) {
        SCOPED_TRACE("released " + std::to_string(phase) + " ms later");
        w.advance(1); // each round lets go one millisecond later against the frames
        // Let go at -200 the tab goes on to its open place at 0; let go at -500, further down, it
        // returns to its rest place.
        slideHandle(-200);
        w.advance(3000);
        EXPECT_EQ(tab().x(), 0);
        EXPECT_FALSE(tab().qvPosTimer.running()) << "the check stops once the tab is there";
        w.advance(1);
        slideHandle(-500);
        w.advance(3000);
        EXPECT_EQ(tab().x(), quickVornTab::restXPortrait);
        EXPECT_FALSE(tab().qvPosTimer.running());
    }
}

// The refresh button and the try-again overlay

TEST_F(Quick, RefreshTakesTheBoxToTheTopRemovesTheRowsAndAsksAgain) {
    load();
    BoxDrag up(*this, 0);
    // With speed 0 there is no fling or settle, so the box stays scrolled at -300, inside its
    // limits, for the refresh to bring back.
    up.flick(-300, 0);
    w.advance(1000);
    ASSERT_LT(box().y(), 0);
    const int collections = w.rt().garbageCollections();
    // The drag left its travel in the guard; set to 0, it is what a plain tap on the button would
    // find.
    startScreen::favDiff = 0;
    box().find("refreshBtn")->click();
    EXPECT_EQ(rowCount(), 0) << "only the box's own two children stay";
    EXPECT_EQ(box().getChildAt(1)->name(), "refreshBtn");
    EXPECT_FALSE(box().visible()) << "no second refresh while the request runs";
    EXPECT_GT(w.rt().garbageCollections(), collections);
    EXPECT_EQ(requestsTo("list_popular_calibers"), 2);
    // The box glides to the top, so its place is checked only after some time, while the rows go
    // at once.
    w.advance(300);
    EXPECT_EQ(box().y(), 0);
    answerList(scene::popularReply(3));
    EXPECT_EQ(rowCount(), 3);
    EXPECT_TRUE(box().visible());
}

// The three requests are the one at start-up, the failed refresh and the one from the try-again
// button. The box must stay hidden through the last two, since its refresh button would allow
// another request.
TEST_F(Quick, ARefreshThatFailsKeepsTheBoxHiddenUntilTheTryAgainSucceeds) {
    load();
    startScreen::favDiff = 0;
    tap(*box().find("refreshBtn"));
    ASSERT_TRUE(w.http.failMatching("list_popular_calibers=15"));
    w.deliver();
    ASSERT_TRUE(tab().tryUp());
    EXPECT_EQ(tab().showTry()->parent(), &w.rt().stage());
    EXPECT_EQ(w.rt().stage().topmost(), tab().showTry()) << "on top of everything";
    EXPECT_FALSE(box().visible());
    w.advance(5000);
    EXPECT_EQ(requestsTo("list_popular_calibers"), 2) << "not asked again by itself";
    EXPECT_FALSE(box().visible());
    tap(*tab().showTry()->find("tryBtn"));
    EXPECT_FALSE(tab().tryUp());
    EXPECT_EQ(requestsTo("list_popular_calibers"), 3);
    EXPECT_FALSE(box().visible());
    answerList(scene::popularReply(15));
    EXPECT_TRUE(box().visible());
    EXPECT_EQ(rowCount(), 15);
}

// The body is valid JSON but an object, so it has to be treated as a failure and not as an empty
// list.
TEST_F(Quick, AReplyThatIsNoListShowsTheOverlayOnce) {
    start();
    answerList(R"({"error":"bad count"})");
    EXPECT_TRUE(tab().tryUp());
    EXPECT_EQ(rowCount(), 0);
    // Called directly to stand for another failure; the loop below counts how often the overlay is
    // a child of the stage, which must stay at one.
    tab().noInternet(); // a second failure while it is up
    int overlays = 0;
    for (int i = 0; i < w.rt().stage().numChildren(); ++i)
        overlays += w.rt().stage().getChildAt(i) == tab().showTry();
    EXPECT_EQ(overlays, 1);
}

TEST_F(Quick, WithNoConnectionAtStartUpBothOverlaysShowAndEachRepeatsOnlyItsOwn) {
    // Calls w.start directly, because the fixture's start would answer the catalogue, and here
    // that request has to fail as well.
    w.start();
    ASSERT_TRUE(w.http.failMatching("list_popular_calibers=15"));
    ASSERT_TRUE(w.http.failMatching("list_bullet_calibers=1"));
    w.deliver();
    w.advance(100);
    ASSERT_TRUE(w.app().tryAgainUp());
    ASSERT_TRUE(tab().tryUp());
    EXPECT_NE(w.app().showTry(), tab().showTry());
    // Counts before the buttons are pressed, so the checks below measure what each button adds,
    // however many requests the start-up made.
    const long catalogue = requestsTo("list_bullet_calibers");
    const long popular = requestsTo("list_popular_calibers");

    // Both overlays stand in one place: each button is clicked as the one on top would be.
    tab().showTry()->find("tryBtn")->click();
    w.deliver();
    EXPECT_EQ(requestsTo("list_popular_calibers"), popular + 1);
    EXPECT_EQ(requestsTo("list_bullet_calibers"), catalogue);
    EXPECT_FALSE(tab().tryUp());
    EXPECT_TRUE(w.app().tryAgainUp());

    w.app().showTry()->find("tryBtn")->click();
    w.deliver();
    EXPECT_EQ(requestsTo("list_bullet_calibers"), catalogue + 1);
    EXPECT_EQ(requestsTo("list_popular_calibers"), popular + 1);
    EXPECT_FALSE(w.app().tryAgainUp());
}

// A layer 640 wide stands in the middle of a stage 960 wide at x (960 - 640) / 2 = 160. Turning
// back has to undo that, so the place must be worked out anew at each turn.
TEST_F(Quick, TheOverlayIsCentredOnTheWideStageAndFollowsTheTurns) {
    start();
    ASSERT_TRUE(w.http.failMatching("list_popular_calibers=15"));
    w.deliver();
    pv::Clip* overlay = tab().showTry();
    EXPECT_EQ(overlay->x(), 0);
    EXPECT_EQ(overlay->y(), 0);
    w.scene().rotate(pv::Orientation::RotatedLeft);
    EXPECT_EQ(overlay->x(), 160);
    EXPECT_EQ(overlay->y(), -50);
    w.scene().rotate(pv::Orientation::Default);
    EXPECT_EQ(overlay->x(), 0);
}

// The run

TEST_F(Quick, ARifleRowOpensTheRifleFormWithItsCaliberAndTheResultsOnTop) {
    // The order matters: load answers the catalogue, and the two records are put in its place only
    // afterwards. The row's id is the text "45" and the record's is the number 45, so the form
    // finds its label only if the two compare as equal.
    load();
    startScreen::catalog.rifleAmmoCalibersObject =
        V::object({{"0", V::object({{"label", ".223 Remington"}, {"popular", "1"}, {"caliber_id", "301"}})},
                   {"1", V::object({{"label", "5.56x45 NATO"}, {"popular", "1"}, {"caliber_id", 45}})}});
    // The number of layers before the run is also the index that the first new one gets: the
    // backdrop at below, the form above it, the results on top.
    const int below = home().numChildren();
    run(nato, scene::offersReply(3));
    ASSERT_TRUE(flags(true, true));
    searchForm* f = form(nato);
    resultsScreen* r = results(nato);
    QVOverlay2* overlay = row(nato).newOverlay.get();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(f->name(), "rifleSearchForm");
    EXPECT_EQ(r->name(), "genericSearchResults");
    ASSERT_EQ(home().numChildren(), below + 3);
    EXPECT_EQ(home().getChildIndex(overlay), below);
    EXPECT_EQ(home().getChildIndex(f), below + 1);
    EXPECT_EQ(home().getChildIndex(r), below + 2);
    EXPECT_EQ(f->x(), 3);
    EXPECT_EQ(f->y(), 216);
    EXPECT_TRUE(f->quickvorn);
    EXPECT_EQ(f->picker("caliberBtn")->myLabel, "5.56x45 NATO");
    // The tile's label is set at once, but the text on the form follows in its own tick, so time
    // must pass before it can be read.
    w.advance(100);
    EXPECT_EQ(f->shownText("caliberBtn"), "5.56x45 NATO") << "the form's own tick shows it";
    EXPECT_EQ(r->y(), 0);
    EXPECT_EQ(r->scaleX(), 1);
    EXPECT_EQ(shownOffers(*r), 3);
    EXPECT_FALSE(r->favBtn->btn->visible());
    EXPECT_FALSE(dynamic_cast<pv::Button*>(r->favBtn->btn)->enabled());
    EXPECT_TRUE(r->favBtn->modifyBtn->visible());
    EXPECT_EQ(spinnerOnTab(), nullptr);
    EXPECT_EQ(favBarWithLP::stackOwner(), &row(nato));
}

// What a row of each kind must open, and the tile of the form that must come preset.
struct presetCase {
    const char* name;
    int row;
    const char* form;
    const char* results;
    const char* tile;
    const char* label; // "ANY": the catalogue holds no such id
};

void PrintTo(const presetCase& c, std::ostream* os) {
    *os << c.name;
}

class Preset : public Quick, public ::testing::WithParamInterface<presetCase> {};

TEST_P(Preset, TheRowsFormAndResultsAndItsTilePreset) {
    const presetCase& c = GetParam();
    load();
    // Row 13 gives -80 * 7 = -560 and so stands at 140 + 80 * 13 - 560 = 620, where row 6 stands
    // unscrolled. Rows up to 6 need no scrolling and give 0.
    box().setY(-80.0 * std::max(0, c.row - 6)); // scrolled so that the row is clear of the banner
    run(c.row, scene::offersReply(2));
    searchForm* f = form(c.row);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name(), c.form);
    EXPECT_EQ(results(c.row)->name(), c.results);
    // The preset goes to the tile that fits the kind: the gauge for shotguns, the caliber for the
    // rest. An id that the catalogue lacks leaves "ANY" and does not stop the run.
    EXPECT_EQ(f->picker(c.tile)->myLabel, c.label);
    EXPECT_EQ(shownOffers(*results(c.row)), 2) << "the results show the reply either way";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Preset,
                         ::testing::Values(presetCase{"Handgun", ninemm, "handgunSearchForm",
                                                      "genericSearchResults", "caliberBtn", "9mm Luger"},
                                           presetCase{"HandgunLabelKeepsItsInchMark", auto45,
                                                      "handgunSearchForm", "genericSearchResults",
                                                      "caliberBtn", ".45\" Auto"},
                                           presetCase{"Rifle", remington, "rifleSearchForm",
                                                      "genericSearchResults", "caliberBtn", ".223 Remington"},
                                           presetCase{"RifleIdNotInTheCatalogue", nato, "rifleSearchForm",
                                                      "genericSearchResults", "caliberBtn", "ANY"},
                                           presetCase{"Rimfire", 10, "rimfireSearchForm",
                                                      "genericSearchResults", "caliberBtn", ".22\" LR"},
                                           presetCase{"ShotgunPresetsTheGauge", gauge12, "shotgunSearchForm",
                                                      "shotgunSearchResults", "gaugeBtn", "12 Gauge"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty label means that no record matched, which differs from a match whose label is empty
// text.
struct labelCase {
    const char* name;
    V records;
    const char* id;
    std::optional<std::string> label;
};

void PrintTo(const labelCase& c, std::ostream* os) {
    *os << c.name;
}

class PresetLabel : public ::testing::TestWithParam<labelCase> {};

// Text is compared with text exactly, so "045" is not "45", while a number is compared by value,
// so 45 matches "45". The walk goes on after a match, which is why the later of two equal ids
// gives the label.
TEST_P(PresetLabel, ComparesIdsAsJavaScriptsDoubleEqualsAndTheLastMatchWins) {
    const labelCase& c = GetParam();
    EXPECT_EQ(favBarWithLP::presetLabel(c.records, c.id), c.label);
}

// Builds one catalogue record; the id is a JSON value, so a case can pass text, a number or null.
V rec(V id, const char* label) {
    return V::object({{"label", label}, {"caliber_id", std::move(id)}});
}

INSTANTIATE_TEST_SUITE_P(
    Ids, PresetLabel,
    ::testing::Values(
        labelCase{"TextEqualsText", V::object({{"0", rec("45", "A")}}), "45", "A"},
        labelCase{"TextEqualsNumber", V::object({{"0", rec(45, "A")}}), "45", "A"},
        labelCase{"LeadingZeroMatchesOnlyANumber",
                  V::object({{"0", rec("045", "Text")}, {"1", rec(45, "Number")}}), "45", "Number"},
        labelCase{"LastMatchWins", V::object({{"0", rec("7", "First")}, {"1", rec(7, "Last")}}), "7", "Last"},
        labelCase{"NoMatch", V::object({{"0", rec("8", "A")}}), "45", std::nullopt},
        labelCase{"NotYetLoaded", V(), "45", std::nullopt},
        labelCase{"NullIdNeverMatches", V::object({{"0", rec(nullptr, "A")}}), "null", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty list of offers counts as a run that worked, so the results open like any other and the
// row is not treated as failed.
TEST_F(Quick, AnEmptyReplyShowsTheResultsWithNoOffersAndNoNotice) {
    load();
    run(ninemm, "[]");
    ASSERT_NE(results(ninemm), nullptr);
    EXPECT_EQ(shownOffers(*results(ninemm)), 0);
    EXPECT_EQ(home().getChildByName("searchError"), nullptr);
    EXPECT_EQ(home().topmost(), results(ninemm));
}

// One way for a run to fail, applied to the world once the request is out. An ASSERT inside such a
// function leaves only that function, so the test goes on after reporting it.
struct failureCase {
    const char* name;
    std::function<void(AppWorld&)> fail;
};

void PrintTo(const failureCase& c, std::ostream* os) {
    *os << c.name;
}

class RunFailure : public Quick, public ::testing::WithParamInterface<failureCase> {};

// All three ways must end alike: spinner gone, no layer opened and the flags untouched, so the row
// is ready for the next tap. The dimmed button is the one sign of the failure.
TEST_P(RunFailure, DimsTheRowWithNoMessageAndALaterTapRunsAgain) {
    load();
    const int below = home().numChildren();
    tapRow(ninemm);
    w.advance(100);
    GetParam().fail(w);
    w.deliver();
    // The row finds out about its reply by polling, so the end of the run shows only after some
    // time.
    w.advance(200);
    EXPECT_EQ(spinnerOnTab(), nullptr);
    EXPECT_EQ(row(ninemm).find("btn")->alpha(), 0.5);
    EXPECT_EQ(home().numChildren(), below) << "no layer opened";
    EXPECT_TRUE(flags(false, false));
    EXPECT_FALSE(tab().tryUp()) << "no message";
    tapRow(ninemm);
    w.advance(100);
    // The log keeps the failed request, so the second tap brings the count to two.
    EXPECT_EQ(requestsTo("find_ammo=1"), 2);
    ASSERT_TRUE(w.http.respondMatching("find_ammo=1", scene::offersReply(1)));
    w.deliver();
    w.advance(100);
    EXPECT_NE(results(ninemm), nullptr);
    EXPECT_EQ(row(ninemm).find("btn")->alpha(), 1) << "a run that worked takes the dimming away";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RunFailure,
    ::testing::Values(
        failureCase{"Transport", [](AppWorld& w) { ASSERT_TRUE(w.http.failMatching("find_ammo=1")); }},
        failureCase{"NotJson",
                    [](AppWorld& w) { ASSERT_TRUE(w.http.respondMatching("find_ammo=1", "<html>")); }},
        failureCase{"ErrorReport",
                    [](AppWorld& w) {
                        ASSERT_TRUE(w.http.respondMatching("find_ammo=1", R"({"error":"bad pass"})"));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Quick, TapsAreIgnoredWhileTheGuardIsAboveFiveOrNotANumber) {
    load();
    // Comparisons with NaN come out false, so a test for "above five" would let it through; the
    // guard has to ask for a value of at most five before it runs a row.
    for (double guard : {6.0, 90.0, std::nan("")}) {
        startScreen::favDiff = guard;
        row(ninemm).find("btn")->click();
        w.advance(200);
    }
    EXPECT_EQ(requestsTo("find_ammo"), 0);
    EXPECT_EQ(spinnerOnTab(), nullptr);
}

// The kind decides which form to open, so with an unknown one the run ends before anything is
// sent. The row dims as it does after a failed request.
TEST_F(Quick, ARowOfAKindNoFormSearchesSendsNothingAndIsDimmed) {
    start();
    answerList(scene::popularReply({{"9", "Flare", "signal", "1.00"}}));
    openTab();
    tapRow(0);
    w.advance(300);
    EXPECT_EQ(requestsTo("find_ammo"), 0);
    EXPECT_EQ(spinnerOnTab(), nullptr);
    EXPECT_EQ(row(0).find("btn")->alpha(), 0.5);
    EXPECT_TRUE(flags(false, false));
}

// A reply kept from the last run would satisfy the poll at once and open the old three offers, so
// the row has to drop it before it waits again.
TEST_F(Quick, RunningTheSameRowTwiceShowsOnlyTheSecondReplyOnceItCame) {
    load();
    run(ninemm, scene::offersReply(3));
    ASSERT_NE(results(ninemm), nullptr);
    results(ninemm)->backBtn->click();
    ASSERT_TRUE(flags(false, false));
    // Counted after the first stack has closed, so a layer it left behind would not be noticed
    // here; the tests of the ways back check that.
    const int below = home().numChildren();
    tapRow(ninemm);
    w.advance(100);
    ASSERT_FALSE(row(ninemm).resultObj.has_value()) << "the last run's reply is cleared";
    w.advance(1000);
    EXPECT_EQ(home().numChildren(), below) << "nothing shows before its own reply";
    EXPECT_NE(spinnerOnTab(), nullptr);
    ASSERT_TRUE(w.http.respondMatching("find_ammo=1", scene::offersReply(5)));
    w.deliver();
    w.advance(100);
    ASSERT_NE(results(ninemm), nullptr);
    EXPECT_EQ(shownOffers(*results(ninemm)), 5);
    EXPECT_EQ(requestsTo("find_ammo=1"), 2);
}

// Orientation

TEST_F(Quick, InLandscapeTheResultsAreScaledAndTurningRescalesThem) {
    load(true);
    run(ninemm, scene::offersReply(2));
    resultsScreen* r = results(ninemm);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->scaleX(), 0.75);
    EXPECT_EQ(r->scaleY(), 0.75);
    EXPECT_EQ(r->x(), 200);
    EXPECT_EQ(r->y(), 0);
    w.scene().rotate(pv::Orientation::Default);
    EXPECT_EQ(r->scaleX(), 1);
    EXPECT_EQ(r->x(), 0);
    w.scene().rotate(pv::Orientation::RotatedRight);
    EXPECT_EQ(r->scaleX(), 0.75);
    EXPECT_EQ(r->x(), 200);
    w.scene().rotate(pv::Orientation::UpsideDown);
    EXPECT_EQ(r->x(), 0);
}

TEST_F(Quick, TheBackdropIsTurnedInLandscapeAndItsLogoLiesOnTheHomeLogo) {
    load();
    run(ninemm, scene::offersReply(1));
    QVOverlay2* overlay = row(ninemm).newOverlay.get();
    ASSERT_NE(overlay, nullptr);
    pv::DisplayObject* homeLogo = startScreen::homeBtn.get();
    auto check = [&](bool landscape) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        EXPECT_EQ(overlay->backgroundImage->rotation(), landscape ? 90 : 0);
        // A picture turned by 90 degrees about its origin falls to the left of it, so the backdrop
        // has to be shifted as well. That is why the corner is checked along with the size: 640 by
        // 960 becomes 960 by 640 and must still begin at 0, 0.
        pv::Rect ground = overlay->backgroundImage->bounds(overlay);
        EXPECT_NEAR(ground.x, 0, 1e-6);
        EXPECT_NEAR(ground.y, 0, 1e-6);
        EXPECT_NEAR(ground.width, landscape ? 960 : 640, 1e-6) << "covers the whole stage";
        EXPECT_NEAR(ground.height, landscape ? 640 : 960, 1e-6);
        // The copy covers the home screen's logo, so a different place would show as a jump when
        // the backdrop appears.
        EXPECT_EQ(overlay->myLogo2->x(), homeLogo->x());
        EXPECT_EQ(overlay->myLogo2->y(), homeLogo->y());
        EXPECT_EQ(overlay->myLogo->x(), home().getChildByName("myLogo")->x());
    };
    check(false);
    w.scene().rotate(pv::Orientation::RotatedLeft);
    check(true);
    w.scene().rotate(pv::Orientation::Default);
    check(false);
}

// No turn happens after the run, so a layout done only in answer to a turn would leave this
// backdrop upright.
TEST_F(Quick, ABackdropMadeInLandscapeIsLaidOutAtOnce) {
    load(true);
    run(auto45, scene::offersReply(1));
    QVOverlay2* overlay = row(auto45).newOverlay.get();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->backgroundImage->rotation(), 90);
    EXPECT_EQ(overlay->myLogo2->x(), startScreen::homeBtn->x());
    EXPECT_EQ(home().getChildByName("myLogo")->x(), overlay->myLogo->x());
}

// Ways back

TEST_F(Quick, TheResultsBackClosesAllThreeLayers) {
    load();
    const int below = home().numChildren();
    run(ninemm, scene::offersReply(2));
    // Weak pointers become empty when their object is destroyed, so the checks below tell a
    // dropped layer from one merely taken off the screen.
    pv::Weak<searchForm> f = form(ninemm);
    pv::Weak<QVOverlay2> overlay = row(ninemm).newOverlay.get();
    const int collections = w.rt().garbageCollections();
    tap(*results(ninemm)->backBtn);
    EXPECT_TRUE(flags(false, false));
    EXPECT_EQ(home().numChildren(), below);
    EXPECT_FALSE(f) << "dropped";
    EXPECT_FALSE(overlay);
    EXPECT_GT(w.rt().garbageCollections(), collections);
    EXPECT_EQ(tab().x(), 0) << "the tab stays open under them";
    EXPECT_EQ(favBarWithLP::stackOwner(), nullptr);
}

// Nobody touches a control here: the results' own timer has to take the form and the backdrop
// along, or they would be left with nothing above them.
TEST_F(Quick, TheResultsTimeLimitClosesTheStackToo) {
    load();
    const int below = home().numChildren();
    run(ninemm, scene::offersReply(1));
    w.advance(resultsScreen::autoCloseMs);
    EXPECT_TRUE(flags(false, false));
    EXPECT_EQ(home().numChildren(), below);
}

// The flags go from form and results, through form alone, to neither. After Modify the row must
// still own the stack, since the form's back control has to remove the backdrop too.
TEST_F(Quick, ModifyThenTheFormsBackGoesThroughEachStateAndShutsTheTab) {
    load();
    const int below = home().numChildren();
    run(ninemm, scene::offersReply(2));
    ASSERT_TRUE(flags(true, true));
    pv::Weak<resultsScreen> r = results(ninemm);
    const int collections = w.rt().garbageCollections();
    tap(*r->favBtn->modifyBtn);
    EXPECT_TRUE(flags(true, false));
    // The results may be destroyed at once or a little later; both are accepted, as long as they
    // are off the screen and were closed properly.
    EXPECT_FALSE(r.get() && r->parent()) << "the results are gone";
    EXPECT_TRUE(r.get() == nullptr || r->closed()) << "their clean-up ran";
    EXPECT_GT(w.rt().garbageCollections(), collections);
    EXPECT_EQ(home().numChildren(), below + 2) << "backdrop and form stay";
    EXPECT_EQ(home().topmost(), form(ninemm));
    w.advance(720);
    EXPECT_EQ(tab().x(), -640) << "the tab is shut";
    EXPECT_EQ(tab().alpha(), 0.4);
    w.advance(resultsScreen::autoCloseMs); // the results' time limit never fires now
    EXPECT_TRUE(flags(true, false));

    // The preset caliber's grain list was asked for; its spinner covers the form until it comes.
    ASSERT_TRUE(w.http.respondMatching("list_grains=1&gun=handgun&caliber_id=201", "[115, 124]"));
    w.deliver();
    // Can reach the back control only after the grain reply above, because the spinner lies over
    // the form until then.
    tap(*form(ninemm)->backBtn);
    EXPECT_TRUE(flags(false, false));
    EXPECT_EQ(home().numChildren(), below);
    EXPECT_EQ(favBarWithLP::stackOwner(), nullptr);
}

TEST_F(Quick, TheFormsBackWithTheResultsUpClosesAllThreeAndLeavesNothing) {
    load(true); // in landscape the form's back control shows beside the scaled results
    const int below = home().numChildren();
    run(ninemm, scene::offersReply(2));
    searchForm* f = form(ninemm);
    // The tap is aimed at the stage point itself, and the hit test below makes certain that the
    // form's control gets it and not the results lying over the form.
    pv::Point back = centre(*f->backBtn);
    ASSERT_EQ(w.rt().hitTarget(back), f->backBtn) << "not covered by the results";
    w.scene().tap(back.x, back.y);
    w.deliver();
    EXPECT_TRUE(flags(false, false));
    EXPECT_EQ(home().numChildren(), below);
}

// The backdrop is the lowest of the three layers, yet its logo must close the two above it as well
// and not just itself.
TEST_F(Quick, TheLogoCopyWithTheResultsUpClosesAllThree) {
    load();
    const int below = home().numChildren();
    run(ninemm, scene::offersReply(2));
    row(ninemm).newOverlay->myLogo2->click();
    w.deliver();
    EXPECT_TRUE(flags(false, false));
    EXPECT_EQ(home().numChildren(), below);
}

TEST_F(Quick, TheLogoCopyAfterModifyClosesTheFormAndWhatItOpenedItself) {
    load(true); // the logo copy stands clear of the form's results in landscape
    const int below = home().numChildren();
    run(ninemm, scene::offersReply(2));
    tap(*results(ninemm)->favBtn->modifyBtn);
    searchForm* f = form(ninemm);
    w.advance(150);
    // The form is busy until its grain list has come, so this has to be answered before a new
    // search can be made.
    ASSERT_TRUE(w.http.respondMatching("list_grains=1", "[115, 124]"));
    w.deliver();
    f->searchIt(); // the user searches again from the form
    // The form's address has grains after the gun, while a row's address has caliber_id there, so
    // this text matches the form's request and not the row's.
    ASSERT_TRUE(w.http.respondMatching("find_ammo=1&gun=handgun&grains", scene::offersReply(4)));
    w.deliver();
    pv::Weak<resultsScreen> own = f->newResults();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->y(), 0) << "quickvorn: the form's own results at y 0";
    row(ninemm).newOverlay->myLogo2->click();
    w.deliver();
    EXPECT_TRUE(flags(false, false));
    EXPECT_EQ(home().numChildren(), below) << "the form's own results went too";
    // Passes if the results are destroyed or were closed first; it fails when they live on without
    // their clean-up.
    EXPECT_FALSE(own.get() && !own->closed()) << "through their own clean-up";
}

// One press takes down the whole stack while the results are up, just as their back control does.
// After Modify the same key works on one layer at a time.
TEST_F(Quick, TheBackKeyWithTheResultsUpClosesAllThree) {
    load();
    const int below = home().numChildren();
    run(ninemm, scene::offersReply(2));
    w.scene().key(pv::KeyCode::Back);
    w.deliver();
    EXPECT_TRUE(flags(false, false));
    EXPECT_EQ(home().numChildren(), below);
}

TEST_F(Quick, TheBackKeyAfterModifyClosesTheFormAsOnAChooser) {
    load();
    const int below = home().numChildren();
    run(ninemm, scene::offersReply(2));
    tap(*results(ninemm)->favBtn->modifyBtn);
    // An ordinary letter key goes first, to show that the handler picks out the back key and does
    // not close on whatever is pressed.
    w.scene().keyDown(65);
    w.scene().keyUp(65);
    EXPECT_TRUE(flags(true, false)) << "other keys pass";
    w.scene().key(pv::KeyCode::Back);
    w.deliver();
    EXPECT_TRUE(flags(false, false));
    EXPECT_EQ(home().numChildren(), below);
}

// Stacks the form's own results over the form, so there are two layers to close in turn. The first
// press must leave the form and the flags alone, the second ends the stack.
TEST_F(Quick, AfterModifyTheBackKeyClosesTheTopmostLayerFirst) {
    load();
    const int below = home().numChildren();
    run(ninemm, scene::offersReply(2));
    tap(*results(ninemm)->favBtn->modifyBtn);
    searchForm* f = form(ninemm);
    w.advance(150);
    ASSERT_TRUE(w.http.respondMatching("list_grains=1", "[115, 124]"));
    w.deliver();
    f->searchIt();
    ASSERT_TRUE(w.http.respondMatching("find_ammo=1&gun=handgun&grains", scene::offersReply(4)));
    w.deliver();
    ASSERT_NE(f->newResults(), nullptr);
    favBarWithLP::layerToClose top = row(ninemm).topLayer();
    // topLayer gives the layer and the control that closes it, so a key press can take the same
    // way out as a tap on that control.
    EXPECT_EQ(top.layer, f->newResults());
    EXPECT_EQ(top.closeControl, f->newResults()->backBtn);

    w.scene().key(pv::KeyCode::Back);
    w.deliver();
    EXPECT_EQ(f->newResults(), nullptr) << "the form's own results first";
    EXPECT_TRUE(flags(true, false));
    EXPECT_EQ(home().topmost(), f);

    w.scene().key(pv::KeyCode::Back);
    w.deliver();
    EXPECT_TRUE(flags(false, false));
    EXPECT_EQ(home().numChildren(), below);
}

// The window listens for the key by itself. If the row acted on the same press too, the form under
// the window would close with it, so the layer is marked with answersItself.
TEST_F(Quick, AfterModifyTheKeywordWindowAnswersTheBackKeyItselfAndTheFormStays) {
    load();
    run(ninemm, scene::offersReply(2));
    tap(*results(ninemm)->favBtn->modifyBtn);
    searchForm* f = form(ninemm);
    w.advance(150);
    ASSERT_TRUE(w.http.respondMatching("list_grains=1", "[115, 124]"));
    w.deliver();
    f->keywords->click();
    auto* window = topOfHome<app::keywordsWindow>();
    ASSERT_NE(window, nullptr) << "on the home screen, over the form";
    favBarWithLP::layerToClose top = row(ninemm).topLayer();
    EXPECT_EQ(top.layer, window);
    EXPECT_TRUE(top.answersItself);

    w.scene().key(pv::KeyCode::Back);
    w.deliver();
    EXPECT_EQ(topOfHome<app::keywordsWindow>(), nullptr) << "it closed itself";
    EXPECT_TRUE(flags(true, false)) << "one press, one layer";
    EXPECT_EQ(home().topmost(), f);
}

// Follows topLayer through its states: nothing without a stack, then the results, then the spinner
// while the form is busy, then the form. A null control means that there is nothing to press, so
// the back key does nothing.
TEST_F(Quick, TopLayerNamesTheSpinnerWithNoControlWhileTheFormsRequestRuns) {
    load();
    EXPECT_EQ(row(ninemm).topLayer().layer, nullptr) << "no stack";
    run(ninemm, scene::offersReply(2));
    EXPECT_EQ(row(ninemm).topLayer().layer, results(ninemm));
    tap(*results(ninemm)->favBtn->modifyBtn);
    searchForm* f = form(ninemm);
    w.advance(150);
    // The preset caliber's grain list is being fetched: the form's spinner is up.
    ASSERT_TRUE(f->busy());
    favBarWithLP::layerToClose top = row(ninemm).topLayer();
    EXPECT_EQ(top.layer, f->spinner());
    EXPECT_EQ(top.closeControl, nullptr);
    w.scene().key(pv::KeyCode::Back);
    EXPECT_TRUE(flags(true, false)) << "a running request is left to end";
    w.http.respondMatching("list_grains=1", "[115, 124]");
    w.deliver();
    // Asked for again, because the value taken above describes the moment when the spinner was
    // still up.
    top = row(ninemm).topLayer();
    EXPECT_EQ(top.layer, f);
    EXPECT_EQ(top.closeControl, f->backBtn);
}

// The refresh takes the row out of the box while its stack still depends on it, so something other
// than the box must keep it alive until the stack closes, and no longer than that.
TEST_F(Quick, ARefreshWhileAStackIsUpKeepsThatStacksControlsWorking) {
    load();
    const int below = home().numChildren();
    run(ninemm, scene::offersReply(2));
    // Taken before the refresh: afterwards row(ninemm) gives the new row at the same position.
    pv::Weak<favBarWithLP> opened = &row(ninemm);
    resultsScreen* r = results(ninemm);
    tab().refreshData();
    EXPECT_EQ(rowCount(), 0);
    answerList(scene::popularReply(15));
    ASSERT_TRUE(opened) << "kept while its stack is up";
    EXPECT_NE(opened.get(), &row(ninemm)) << "the tab has fresh rows";
    tap(*r->favBtn->modifyBtn);
    EXPECT_TRUE(flags(true, false));
    w.advance(150);
    ASSERT_TRUE(w.http.respondMatching("list_grains=1", "[115, 124]"));
    w.deliver();
    w.scene().key(pv::KeyCode::Back);
    w.deliver();
    EXPECT_TRUE(flags(false, false));
    EXPECT_EQ(home().numChildren(), below) << "nothing stays behind";
    // The row is let go a moment after its stack has closed, so it is still allowed to exist right
    // after the key press.
    w.advance(50);
    EXPECT_FALSE(opened) << "dropped once its stack closed";
}

TEST_F(Quick, ARowDroppedDuringItsRunTakesItsSpinnerWithIt) {
    load();
    tapRow(ninemm);
    ASSERT_NE(spinnerOnTab(), nullptr);
    // Not reachable by touch (the spinner covers the refresh button), but the row must not leave
    // a spinner behind if it goes.
    box().removeChildAt(quickVornTab::drawnBoxChildren + ninemm);
    w.deliver();
    w.advance(300);
    EXPECT_EQ(spinnerOnTab(), nullptr);
}

// Statics outlive an app, so flags left over from an earlier one would make a new home screen
// believe that a stack was up. They are set by hand here, and start has to clear them.
TEST_F(Quick, AFreshHomeScreenHasNoQuickSearchFormUp) {
    favBarWithLP::searchFormOnStage = true;
    favBarWithLP::searchResultsOnStage = true;
    start();
    EXPECT_TRUE(flags(false, false));
}

// Art

TEST(QuickSearchArt, EveryClipTheQuickSearchCreatesHasTheChildrenItReaches) {
    AppWorld w;
    struct artCase {
        const char* clip;
        std::vector<const char*> children;
    };
    const artCase cases[] = {
        {"quickVornTab",
         {"background", "background.toucher", "background.idleHead", "blackOut", "myBox",
          "myBox.refreshBtn"}},
        {"favBarWithLP", {"btn", "favName", "favPrice", "miniLoader", "miniLoader.background"}},
        {"QVOverlay2", {"backgroundImage", "myLogo", "myLogo2", "myLogo2.homeBtn", "topBar"}},
        {"bulletLoader", {"background", "box"}},
        {"errorTryAgain", {"tryBtn"}},
    };
    for (const artCase& c : cases) {
        SCOPED_TRACE(c.clip);
        auto made = w.rt().create(c.clip);
        // Borrowed from made, which owns the clip until the end of this round of the loop.
        auto* clip = dynamic_cast<pv::Container*>(made.get());
        ASSERT_NE(clip, nullptr);
        for (const char* child : c.children)
            EXPECT_NE(clip->find(child), nullptr) << child;
    }
    auto tab = w.rt().createAs<pv::Container>("quickVornTab");
    // Row positions and counts are offset by drawnBoxChildren, so another child drawn into the box
    // would shift them all.
    EXPECT_EQ(tab->findAs<pv::Container>("myBox")->numChildren(), quickVornTab::drawnBoxChildren);
    auto row = w.rt().createAs<favBarWithLP>("favBarWithLP");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->height(), quickVornTab::rowPitch) << "a box of n rows is 140 + 80 n high";
    EXPECT_FALSE(row->find("miniLoader.background")->visible());
    EXPECT_TRUE(row->find("miniLoader")->visible());
    // The text fields lie on the row's button; if they took the pointer, a tap on the name or the
    // price would not reach it.
    EXPECT_FALSE(row->find("favName")->mouseEnabled());
    EXPECT_FALSE(row->find("favPrice")->mouseEnabled());
    EXPECT_NE(dynamic_cast<pv::Button*>(row->find("btn")), nullptr);
}

TEST(QuickSearchArt, ARowTakesNoTapBeforeItsPrice) {
    AppWorld w;
    auto owned = w.rt().createAs<favBarWithLP>("favBarWithLP");
    // The stage takes ownership and hands back a plain pointer, which is good for as long as the
    // row stays there.
    favBarWithLP* row = w.rt().stage().addChild(std::move(owned));
    row->myType = "handgun";
    row->favType = "QUICKVORN";
    row->myURL = "https://api.pluvenar.test/api/vesk.pl?find_ammo=1&gun=handgun&caliber_id=201&pw=x";
    // With the guard at 0 the first click can be refused only for the missing price, not as the
    // end of a drag.
    startScreen::favDiff = 0;
    row->find("btn")->click();
    w.advance(300);
    EXPECT_TRUE(w.http.requests().empty());
    // Setting the price removes the small spinner and makes the row ready, so the same click now
    // sends a request.
    row->setPrice("0.24");
    EXPECT_EQ(row->find("miniLoader"), nullptr);
    row->find("btn")->click();
    w.advance(300);
    EXPECT_EQ(w.http.requests().size(), 1u);
}

// A turn shuts the tab while a row's run waits for its reply; a favourite run started meanwhile
// would put a second spinner up and open its results beside the quick-search stack.
TEST_F(Quick, AFavouriteRunsNotWhileAQuickSearchRunWaits) {
    // Stored before load, so the app finds the favourite when it starts. The record holds the
    // name, the address to run and the kind.
    w.favorites().set("favArray", V::array({V::array({"Corvane", script + "find_guns=1&mfg_id=21", "gun"})}));
    w.favorites().flush();
    load();
    tapRow(ninemm);
    w.advance(100);
    ASSERT_NE(spinnerOnTab(), nullptr);
    // The pass value stands in the row's address and not in the favourite's, so this text tells
    // the two kinds of request apart here and below.
    ASSERT_EQ(requestsTo("pw=" + pass), 1);
    // The two turns leave the stage upright again, with the tab shut and the run still waiting, so
    // the favourites can be reached.
    w.scene().rotate(pv::Orientation::RotatedLeft);
    w.scene().rotate(pv::Orientation::Default);
    w.deliver();
    ASSERT_NE(tab().x(), 0) << "the turn shut the tab";

    pv::Clip& header = *home().favBtn.get();
    tap(*header.find("myFav"));
    w.advance(1100); // the rows are built
    auto* rows = header.findAs<pv::Container>("favContainer");
    ASSERT_NE(rows, nullptr);
    ASSERT_GT(rows->numChildren(), 1);
    const long favouriteRuns = requestsTo("find_guns=1");
    // The container holds at least two children, and the last one is taken as the row of the
    // single stored favourite.
    auto* favourite = dynamic_cast<pv::Container*>(rows->getChildAt(rows->numChildren() - 1));
    ASSERT_NE(favourite, nullptr);
    tap(*favourite->find("btn"));
    w.advance(300);
    EXPECT_EQ(requestsTo("find_guns=1"), favouriteRuns) << "no favourite request";
    // Counts spinners over all live objects that are on the stage, because a second one could hang
    // on the header or the home screen, where spinnerOnTab does not look.
    int spinners = 0;
    for (pv::DisplayObject* obj : w.rt().liveObjects())
        if (auto* clip = dynamic_cast<pv::Clip*>(obj);
            clip && clip->artName() == "bulletLoader" && clip->onStage())
            ++spinners;
    EXPECT_EQ(spinners, 1);

    // Once the quick search has its reply and its stack has closed, the favourite runs.
    ASSERT_TRUE(w.http.respondMatching("pw=" + pass, scene::offersReply(3)));
    w.deliver();
    w.advance(200);
    EXPECT_EQ(spinnerOnTab(), nullptr);
    ASSERT_NE(results(ninemm), nullptr);
    results(ninemm)->backBtn->click(); // the stack closes
    w.deliver();
    // Leaves time for the closed stack to be let go before the favourite is tapped again.
    w.advance(1000);
    tap(*favourite->find("btn"));
    w.advance(300);
    EXPECT_EQ(requestsTo("find_guns=1"), favouriteRuns + 1);
}

// A turn shuts the tab under a run that waits for its reply, and a product-line screen opens; the
// reply that comes then opens no stack over that screen: the run ends as if it had not been made.
TEST_F(Quick, AReplyAfterTheTabWasShutUnderTheRunOpensNothing) {
    // No spinner or layer of the run may come up over the screen that opens next, yet the row must
    // be left fit to run again.
    load();
    tapRow(ninemm);
    w.advance(100);
    ASSERT_EQ(requestsTo("pw=" + pass), 1);
    w.scene().rotate(pv::Orientation::RotatedLeft);
    w.scene().rotate(pv::Orientation::Default);
    w.deliver();
    // Tapped by its path on the stage, as a user would who finds the home screen free because the
    // tab is shut.
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.gunsBtn"));
    w.advance(1000);
    ASSERT_NE(home().openScreen(), nullptr);

    ASSERT_TRUE(w.http.respondMatching("pw=" + pass, scene::offersReply(3)));
    w.deliver();
    w.advance(200);
    EXPECT_EQ(form(ninemm), nullptr) << "no quick-search form over the gun form";
    EXPECT_EQ(results(ninemm), nullptr);
    EXPECT_TRUE(flags(false, false));
    EXPECT_EQ(spinnerOnTab(), nullptr);
    // The row must have ended its run although nothing opened; if it still counted as running, the
    // tap at the end of the test would be ignored.
    EXPECT_FALSE(row(ninemm).running());
    EXPECT_EQ(row(ninemm).find("btn")->alpha(), 1) << "nothing failed";

    // Back on the home screen with the tab open, the row runs again.
    home().homeBtn->click();
    w.deliver();
    w.advance(3000); // the tiles and the tab are back, the snap check has settled
    ASSERT_EQ(home().openScreen(), nullptr);
    // The tab came back shut, so it is opened again before its row can be tapped.
    openTab();
    run(ninemm, scene::offersReply(2));
    EXPECT_NE(results(ninemm), nullptr);
    EXPECT_TRUE(flags(true, true));
}
