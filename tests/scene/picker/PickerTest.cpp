/*
 * Runs the list picker inside the loaded app on the headless test world: a test puts content on a
 * button, releases on it, steps the clock until the window is up, then taps, drags or turns the
 * stage. Tests call load() before open(), since the button comes from load(); after that btn,
 * window(), list() and listing() lead from the button down to the rows. App time moves by
 * w.advance(), so delays and speeds are exact. The flags of listGlow and startScreen::btnDiff are
 * reached through their classes and not through a window, so a test that depends on their earlier
 * value sets it first.
 */
#include "AppWorld.h"

#include "app/controls/listGlow.h"
#include "app/controls/listItems.h"
#include "app/controls/listRow.h"
#include "app/controls/myBtn.h"
#include "app/controls/pickerList.h"
#include "app/shell/ads.h"
#include "app/shell/startScreen.h"
#include "platform/display/Bitmap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using app::listGlow;
using app::myBtn;
using app::startScreen;
using scene::AppWorld;
using V = pv::json::Value;

namespace {

// The content is an array of sections, and a section is an array with its heading first and its
// items after it. oneSection({"ANY", "12 Gauge"}) gives [["No Cats", "ANY", "12 Gauge"]].
V oneSection(std::initializer_list<V> rows) {
    V section = V::array({"No Cats"});
    for (auto& r : rows)
        section.push_back(r);
    return V::array({section});
}

// The count includes the "ANY" row, so longList(3) holds ANY, Item 1 and Item 2, and the label at
// row i is "Item i" for i above 0.
V longList(int rows) {
    V section = V::array({"No Cats", "ANY"});
    for (int i = 1; i < rows; ++i)
        section.push_back("Item " + std::to_string(i));
    return V::array({section});
}

// Five items in two sections become eight entries in the window, because an "ANY" row and two
// headings are added. Tests rely on the places: 0 is ANY, 1 and 5 are headings, 2 to 4 are the
// popular calibers, 6 and 7 the others.
V calibers() {
    return V::array({V::array({"Popular Calibers", "9mm Luger", ".45\" Auto", "10mm Auto"}),
                     V::array({"All Calibers", ".22\" LR", "12 Gauge"})});
}

// The app loaded, with a picker button on a form-like layer of the root.
struct Picker : ::testing::Test {
    AppWorld w;
    myBtn* btn = nullptr;
    pv::Clip* host = nullptr;
    int returned = 0;
    // Copied inside the listener, so a test can tell a label set before the event from one set
    // after it.
    std::string labelWhenReturned;
    pv::Handle onReturned;

    // A failed ASSERT here ends load() but not the test that called it.
    void load(bool landscape = false) {
        // Turned before the start, so the app is built on a stage that is already landscape.
        if (landscape)
            w.rt().setOrientation(pv::Orientation::RotatedLeft);
        w.start();
        w.answerCatalogue();
        ASSERT_TRUE(w.advanceUntilLoaded());
        // The button gets a layer of its own, which gives tests a parent to listen on and
        // something to remove together with the button.
        auto layer = pv::Owned<pv::Clip>(new pv::Clip(w.rt()));
        layer->setName("form");
        host = w.app().addChild(std::move(layer));
        auto button = w.rt().createAs<myBtn>("myBtn");
        ASSERT_TRUE(button);
        button->setPosition(40, 300);
        btn = host->addChild(std::move(button));
        onReturned = btn->addEventListener(myBtn::dataReturned, [this](pv::Event&) {
            ++returned;
            labelWhenReturned = btn->myLabel;
        });
    }
    // A release with no press before it is enough to open the picker.
    void releaseOnButton() {
        pv::Point c = centre(*btn);
        w.scene().release(c.x, c.y);
        w.deliver();
    }
    // The 100 ms are the wait between the release and the window. As in load(), a failed ASSERT
    // leaves just this function, so a caller that must stop wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    void open(V content) {
        btn->myArray = std::move(content);
        releaseOnButton();
        w.advance(100);
        ASSERT_NE(btn->window(), nullptr);
    }
    // Measured in the stage's coordinates, which is what the gesture calls take.
    pv::Point centre(pv::DisplayObject& obj) {
        pv::Rect b = obj.bounds(&w.rt().stage());
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    listGlow& window() { return *btn->window(); }
    app::pickerList& list() { return *window().list(); }
    app::listItems& listing() { return *list().listing(); }
    // Child 0 of the listing is its own art, so row i is child i + 1, and an empty list still has
    // one child.
    pv::DisplayObject& row(int i) { return *listing().getChildAt(i + 1); }
    // A tap at the row's place on the stage, clear of the cancel control.
    void tapRow(int i) {
        // 30 units below the top falls inside a heading too, which takes 50 units, so the same
        // helper can tap both rows and headings. The place is worked out from where the listing is
        // now, scrolled or not.
        pv::Point p = listing().localToGlobal({200, row(i).y() + 30});
        w.scene().tap(p.x, p.y);
        w.deliver();
    }
    // The cast is unchecked, so i must be the place of a pickable row; callers skip headings.
    std::string labelOf(int i) { return static_cast<app::listRow&>(row(i)).btnName; }
    // Closing first parks the window at x 2000 and takes it off at a later tick, so either state
    // counts as closed.
    bool closed() { return btn->window() == nullptr || btn->window()->x() == 2000; }
};

// Names the row's class as text, so that a mismatch prints readably; an unexpected class gives "?"
// and fails the comparison.
const char* kindOf(pv::DisplayObject& obj) {
    if (dynamic_cast<app::lightListBtn*>(&obj))
        return "light";
    if (dynamic_cast<app::darkListBtn*>(&obj))
        return "dark";
    if (dynamic_cast<app::listHeading*>(&obj))
        return "heading";
    return "?";
}

} // namespace

TEST_F(Picker, ReleaseDimsAtOnceAndOpensTheWindow100msLater) {
    load();
    // A leftover pick, there to show that opening a window clears it.
    listGlow::itemSelected = "stale";
    btn->myArray = calibers();
    releaseOnButton();
    ASSERT_NE(btn->tint(), nullptr);
    EXPECT_EQ(w.rt().stage().topmost(), btn->tint());
    EXPECT_EQ(btn->tint()->x(), -300);
    EXPECT_EQ(btn->tint()->y(), -400);
    // 99 ms and then 1 ms pin the delay from both sides: no window just before 100 ms, a window at
    // 100 ms.
    w.advance(99);
    EXPECT_EQ(btn->window(), nullptr);
    w.advance(1);
    ASSERT_NE(btn->window(), nullptr);
    EXPECT_EQ(w.rt().stage().topmost(), btn->window());
    EXPECT_TRUE(listGlow::onStage);
    EXPECT_EQ(listGlow::itemSelected, "");
    EXPECT_FALSE(window().XBtn()->visible());
    EXPECT_TRUE(window().cancelBtn()->visible());
}

struct RowCase {
    const char* kind;
    const char* label;
    double y;
};

// The "No Cats" heading of a lone section gets no row. Shades alternate from dark, and rows follow
// each other every 88 units: 0, 88, 176, 264.
TEST_F(Picker, OneSectionStartsDarkAndNeverShowsTheMarker) {
    load();
    open(oneSection({"ANY", "12 Gauge", "20 Gauge", "28 Gauge"}));
    const RowCase expected[] = {
        {"dark", "ANY", 0}, {"light", "12 Gauge", 88}, {"dark", "20 Gauge", 176}, {"light", "28 Gauge", 264}};
    ASSERT_EQ(listing().numChildren(), 5);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(kindOf(row(i)), expected[i].kind);
        EXPECT_EQ(labelOf(i), expected[i].label);
        EXPECT_EQ(row(i).y(), expected[i].y);
    }
}

// The y values add up from the heights above them: 75 for the ANY row, 50 for a heading and 88 for
// an item. So the first heading is at 75, its first item at 75 + 50 = 125, the next at 213. The
// shade starts again from light after each heading.
TEST_F(Picker, SeveralSectionsStartWithAnyAndEachSectionStartsLight) {
    load();
    open(calibers());
    const RowCase expected[] = {{"light", "ANY", 0},         {"heading", "Popular Calibers", 75},
                                {"light", "9mm Luger", 125}, {"dark", ".45\" Auto", 213},
                                {"light", "10mm Auto", 301}, {"heading", "All Calibers", 389},
                                {"light", ".22\" LR", 439},  {"dark", "12 Gauge", 527}};
    ASSERT_EQ(listing().numChildren(), 9);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(kindOf(row(i)), expected[i].kind);
        EXPECT_EQ(row(i).y(), expected[i].y);
        // Headings are checked by class and place alone, since labelOf() is meant for rows with a
        // btnName.
        if (std::string(expected[i].kind) != "heading") {
            EXPECT_EQ(labelOf(i), expected[i].label);
        }
    }
}

// A list from the service may be of any length: each opening builds and snapshots no more than
// maxRows rows and headings, in list order, and takes about as long whatever the length.
TEST_F(Picker, AListOfAnyLengthBuildsItsFirstRowsOnly) {
    load();
    constexpr size_t cap = app::listItems::maxRows;
    V all = V::array({"All Calibers"});
    for (int i = 0; i < 250000; ++i)
        all.push_back("Caliber " + std::to_string(i));
    const V popular = V::array({"Popular Calibers", "9mm Luger", "10mm Auto"});
    struct listCase {
        const char* name;
        V content;
        std::string last;
    } cases[] = {
        {"one section", longList(250000), "Item " + std::to_string(cap - 1)},
        // ANY, two headings and the two popular rows come first.
        {"sections", V::array({popular, all}), "Caliber " + std::to_string(cap - 6)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The backend counts snapshots over its whole life, so this opening's share is the
        // difference.
        const int before = w.backend.snapshotsTaken();
        const auto started = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(open(c.content));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // One child is the listing's own art and is left out of the count.
        EXPECT_EQ(static_cast<size_t>(listing().numChildren() - 1), cap);
        EXPECT_EQ(static_cast<size_t>(w.backend.snapshotsTaken() - before), cap);
        // With one section, row 0 is ANY and row cap - 1 is "Item cap - 1". With two, five entries
        // come before the calibers, which leaves room for cap - 5 of them; they count from 0, so
        // the last is cap - 6.
        EXPECT_EQ(labelOf(static_cast<int>(cap) - 1), c.last);
        // A wide limit for slow machines. It is there to catch work that grows with the 250000
        // entries, not to measure speed.
        EXPECT_LT(seconds, 10);
        const pv::Point cancel = centre(*window().cancelBtn());
        w.scene().tap(cancel.x, cancel.y);
        w.deliver();
        ASSERT_TRUE(closed());
        // Long enough for the closed window to be taken off before the next case opens one.
        w.advance(1000);
    }
}

TEST_F(Picker, RowsAndHeadingsAreReplacedBySnapshots) {
    load();
    int before = w.backend.snapshotsTaken();
    open(calibers());
    // One snapshot for each of the eight entries, headings included.
    EXPECT_EQ(w.backend.snapshotsTaken() - before, 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        auto& drawn = static_cast<pv::Container&>(row(i));
        EXPECT_EQ(drawn.getChildByName("btn"), nullptr) << "the drawn row is gone";
        auto* bitmap = dynamic_cast<pv::Bitmap*>(drawn.getChildByName("bitmap"));
        ASSERT_NE(bitmap, nullptr);
        // Where an entry has a tap area, the picture must lie directly over it and match its size,
        // so that what is seen is what can be tapped.
        if (auto* panel = drawn.getChildByName("touchPanel")) {
            EXPECT_EQ(drawn.getChildIndex(bitmap), drawn.getChildIndex(panel) + 1)
                << "just above the tap area";
            EXPECT_EQ(bitmap->width(), panel->width());
            EXPECT_EQ(bitmap->height(), panel->height());
        }
    }
    // Row 2 is "9mm Luger". The headless picture keeps a description of what was drawn, which
    // shows that the snapshot was taken with the text already in place.
    auto* picture = dynamic_cast<pv::HeadlessPicture*>(
        static_cast<pv::Bitmap*>(static_cast<pv::Container&>(row(2)).getChildByName("bitmap"))
            ->picture()
            .get());
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture->description().find("9mm Luger"), std::string::npos) << "the row's text was drawn";
}

TEST_F(Picker, TappingARowReturnsItsLabelAndClosesTheWindow) {
    load();
    open(calibers());
    // Weak pointers turn null when their objects are destroyed, so the later checks can tell a
    // parked window from one that is gone.
    pv::Weak<listGlow> shown = btn->window();
    pv::Weak<pv::DisplayObject> tint = btn->tint();
    // Two listeners on the parent, one for the way up from the button and one for the way down to
    // it, share a count that must stay 0.
    int heardByParent = 0;
    pv::Handle up = host->addEventListener(myBtn::dataReturned, [&](pv::Event&) { ++heardByParent; });
    pv::Handle down = host->addEventListener(
        myBtn::dataReturned, [&](pv::Event&) { ++heardByParent; }, true);
    int collections = w.rt().garbageCollections();

    tapRow(3);
    EXPECT_EQ(btn->myLabel, ".45\" Auto");
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(labelWhenReturned, ".45\" Auto") << "the label is set before the event";
    EXPECT_EQ(heardByParent, 0) << "the event stays on the button";
    EXPECT_EQ(shown->x(), 2000);
    EXPECT_FALSE(tint);
    EXPECT_EQ(listing().numChildren(), 1) << "only the listing's own art stays";
    EXPECT_FALSE(listGlow::onStage);
    EXPECT_TRUE(listGlow::killMC);
    EXPECT_EQ(startScreen::btnDiff, 90);
    EXPECT_EQ(w.rt().garbageCollections(), collections + 2);

    // The tap parks the window at once, but it stays on the stage until the 500 ms tick; killMC is
    // set for that time and cleared when the window goes.
    w.advance(490);
    EXPECT_TRUE(shown && shown->stage() != nullptr) << "the window leaves at the first 500 ms tick";
    w.advance(10);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(listGlow::killMC);
    EXPECT_EQ(btn->window(), nullptr);
}

// Whole numbers come back without a decimal point: 115 gives "115", while 147.5 keeps its
// fraction.
TEST_F(Picker, ANumberIsReturnedAsText) {
    load();
    open(oneSection({"ANY", 55, 115, 147.5}));
    EXPECT_EQ(labelOf(2), "115");
    EXPECT_EQ(labelOf(3), "147.5");
    tapRow(2);
    EXPECT_EQ(btn->myLabel, "115");
}

TEST_F(Picker, TheAnyRowOfASectionedListReturnsAny) {
    load();
    // "ANY" is also the label of an untouched button, so another value is set first to prove that
    // the tap wrote it.
    btn->myLabel = "9mm Luger";
    open(calibers());
    tapRow(0);
    EXPECT_EQ(btn->myLabel, "ANY");
}

// dataReturned is sent on a cancel too, so a listener cannot take the event as a sign that the
// label changed.
TEST_F(Picker, CancelKeepsTheLabelAndStillAnnounces) {
    load();
    btn->myLabel = "10mm Auto";
    open(calibers());
    pv::Point c = centre(*window().cancelBtn());
    w.scene().tap(c.x, c.y);
    w.deliver();
    EXPECT_EQ(btn->myLabel, "10mm Auto");
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(closed());
    EXPECT_EQ(startScreen::btnDiff, 90);
}

TEST_F(Picker, HeadingsBackgroundAndAnEmptyListTakeNoPick) {
    load();
    open(calibers());
    // Cleared so that a refused tap below is refused for what it hit, and not because of a drag
    // distance left from before.
    startScreen::btnDiff = 0;
    tapRow(1); // the "Popular Calibers" heading
    EXPECT_FALSE(closed());
    // The listing stands at y 0, so its height plus 100 is a point under the last row.
    pv::Point p = list().localToGlobal({300, listing().height() + 100});
    w.scene().tap(p.x, p.y); // the list's background below the rows
    w.deliver();
    EXPECT_FALSE(closed());
    EXPECT_EQ(returned, 0);
}

TEST_F(Picker, AnEmptyContentGivesAWindowThatOnlyTheCancelCloses) {
    load();
    open(V::array());
    EXPECT_EQ(listing().numChildren(), 1);
    pv::Point p = list().localToGlobal({300, 400});
    w.scene().tap(p.x, p.y);
    w.deliver();
    EXPECT_FALSE(closed());
    // Clicks the control directly, with no pointer involved.
    window().cancelBtn()->click();
    w.deliver();
    EXPECT_TRUE(closed());
    EXPECT_EQ(btn->myLabel, "ANY");
    EXPECT_EQ(returned, 1);
}

// The distance counts from the press, not from move to move: the steps here are 3 units each, but
// the second brings the total to 6, which is over the limit of 5.
TEST_F(Picker, ARowDraggedMoreThan5UnitsPicksNothingNorDoesALaterTapOnBlankSpace) {
    load();
    open(calibers());
    pv::Point from = listing().localToGlobal({200, row(2).y() + 30});
    w.scene().press(from.x, from.y);
    w.advance(200);
    w.scene().move(from.x, from.y - 3);
    w.advance(200);
    w.scene().move(from.x, from.y - 6);
    w.advance(200);
    w.scene().release(from.x, from.y - 6); // still over the same row, which moved with the finger
    w.deliver();
    EXPECT_EQ(startScreen::btnDiff, 6);
    EXPECT_FALSE(closed());
    EXPECT_EQ(returned, 0);
    // The refused row's label stays in itemSelected, so the later tap on blank space must not hand
    // it over as a pick.
    EXPECT_EQ(listGlow::itemSelected, labelOf(2)) << "the row recorded itself; the window refused it";
    w.advance(1000); // back at the top
    // Blank space below the rows: the list's own background.
    pv::Point blank = list().localToGlobal({300, listing().height() + 100});
    // 960 is the height of the portrait stage; a point below it would be off the screen and the
    // tap would prove nothing.
    ASSERT_LT(blank.y, 960);
    w.scene().tap(blank.x, blank.y);
    w.deliver();
    EXPECT_FALSE(closed());
    EXPECT_EQ(btn->myLabel, "ANY");
    EXPECT_EQ(returned, 0);
}

TEST_F(Picker, AHeadingTapAfterARefusedDragPicksNothing) {
    load();
    open(calibers());
    pv::Point from = listing().localToGlobal({200, row(2).y() + 30});
    w.scene().press(from.x, from.y);
    w.advance(300);
    w.scene().move(from.x, from.y + 20);
    w.advance(300);
    // A second sample at the same place 300 ms later makes the release speed 0, so the list is not
    // thrown.
    w.scene().move(from.x, from.y + 20);
    w.scene().release(from.x, from.y + 20);
    w.deliver();
    ASSERT_FALSE(closed());
    w.advance(1000); // back to y 0
    tapRow(1);
    EXPECT_FALSE(closed());
    EXPECT_EQ(returned, 0);
}

TEST_F(Picker, ATapDuringAFlickStopsTheListAndPicksTheRowUnderTheFinger) {
    load();
    open(longList(80));
    // The last 50 units upward take 16 ms, about 3100 units per second, far beyond the 400 that
    // gives the longest throw.
    pv::Point start = list().localToGlobal({200, 800});
    w.scene().press(start.x, start.y);
    w.advance(16);
    w.scene().move(start.x, start.y - 50);
    w.advance(16);
    w.scene().move(start.x, start.y - 100);
    w.scene().release(start.x, start.y - 100);
    w.deliver();
    w.advance(150); // the throw of -300 is under way
    double moving = listing().y();
    w.advance(20);
    ASSERT_LT(listing().y(), moving) << "still moving";

    pv::Point at = list().localToGlobal({200, 400});
    w.scene().press(at.x, at.y);
    double stopped = listing().y();
    w.advance(100);
    EXPECT_EQ(listing().y(), stopped) << "the press stops the list";
    // Asked after the list has stopped, so this is the row that the release will pick. The list
    // has no headings, so a null here means that the point missed the rows.
    auto* under = dynamic_cast<app::listRow*>(w.rt().hitTarget(at));
    ASSERT_NE(under, nullptr);
    std::string expected = under->btnName;
    w.scene().release(at.x, at.y);
    w.deliver();
    EXPECT_EQ(btn->myLabel, expected);
    EXPECT_EQ(returned, 1);
}

// One release speed and the distance the list must then travel by itself. Upward is negative in
// both fields.
struct FlickCase {
    double speed; // units per second at the release, positive downward
    double moveBy;

    // Test names may hold only letters, digits and underscores, so the sign is spelled out: -200
    // gives "SpeedMinus200".
    std::string name() const {
        return std::string(speed < 0 ? "SpeedMinus" : "Speed") + std::to_string(std::lround(std::abs(speed)));
    }
    // GoogleTest finds this by argument lookup and uses it to print the parameter in place of raw
    // bytes.
    friend void PrintTo(const FlickCase& c, std::ostream* os) {
        *os << "speed " << c.speed << ", moved by " << c.moveBy;
    }
};

class PickerFlick : public Picker, public ::testing::WithParamInterface<FlickCase> {};

TEST_P(PickerFlick, ReleaseSpeedPicksTheThrow) {
    const FlickCase& c = GetParam();
    load();
    open(longList(120));
    // 120 rows of 88 units make over 10000, so at -4000 even a throw of 300 meets neither end and
    // no bounds check alters the result.
    listing().setY(-4000); // in the middle of the list, far from both ends
    pv::Point at = list().localToGlobal({200, 500});
    w.scene().press(at.x, at.y);
    w.advance(100);
    w.scene().move(at.x, at.y + 40);
    w.advance(50);
    // The speed is that of the last move, made over 50 ms. For 200 the finger goes 200 * 0.05 = 10
    // units further, 50 in all, so the list is released at -3950 and comes to rest at -3850.
    double last = at.y + 40 + c.speed * 0.05;
    w.scene().move(at.x, last);
    w.scene().release(at.x, last);
    w.deliver();
    ASSERT_FALSE(closed()) << "a drag, not a tap";
    double released = listing().y();
    // Positions are kept in twentieths of a unit, so expected values are rounded the same way
    // before the exact comparison.
    EXPECT_EQ(released, pv::toTwentieths(-4000 + (last - at.y)));
    w.advance(720);
    EXPECT_EQ(listing().y(), pv::toTwentieths(released + c.moveBy)) << "speed " << c.speed;
    w.advance(100);
    EXPECT_EQ(list().slider()->alpha(), 0.8) << "the thumb fades back in";
}

// The cases sit on both sides of each limit: below 200 there is no throw, from 200 the list moves
// 100, from 400 it moves 300, and the same upward.
INSTANTIATE_TEST_SUITE_P(Speeds, PickerFlick,
                         ::testing::Values(FlickCase{0, 0}, FlickCase{150, 0}, FlickCase{-199, 0},
                                           FlickCase{200, 100}, FlickCase{390, 100}, FlickCase{-200, -100},
                                           FlickCase{-399, -100}, FlickCase{400, 300}, FlickCase{1000, 300},
                                           FlickCase{-400, -300}, FlickCase{-2000, -300}),
                         [](const auto& info) { return info.param.name(); });

// The last two samples share both time and place, so distance and time are both 0 and give no
// speed. That is a case apart from a slow release, which does pull the list back to its top.
TEST_F(Picker, ReleaseWithNoTimeAndNoTravelLeavesTheListWhereItIs) {
    load();
    open(longList(40));
    listing().setY(60); // pulled below its top
    pv::Point at = list().localToGlobal({200, 500});
    w.scene().press(at.x, at.y);
    w.advance(50);
    w.scene().move(at.x, at.y + 10);
    w.scene().move(at.x, at.y + 10); // a second sample at the same time and place
    w.scene().release(at.x, at.y + 10);
    w.deliver();
    ASSERT_FALSE(closed());
    w.advance(1000);
    // 60 from the start plus the 10 of the drag.
    EXPECT_EQ(listing().y(), 70) << "no speed at all: no bounds check";
    // A slow release runs the bounds check.
    w.scene().press(at.x, at.y);
    w.advance(50);
    w.scene().move(at.x, at.y + 10);
    w.advance(50);
    w.scene().release(at.x, at.y + 10);
    w.deliver();
    ASSERT_FALSE(closed());
    w.advance(720);
    EXPECT_EQ(listing().y(), 0);
}

TEST_F(Picker, BoundsCheckBringsALongListBackAboveItsEnd) {
    load();
    open(longList(40));
    double height = listing().height();
    // The list's end meets the bottom of the stage at y = 960 - height; this starts 200 units past
    // that, and the drag adds 10 more.
    listing().setY(-(height - 960) - 200); // beyond its end
    pv::Point at = list().localToGlobal({200, 500});
    w.scene().press(at.x, at.y);
    w.advance(50);
    w.scene().move(at.x, at.y - 10);
    w.advance(50);
    w.scene().release(at.x, at.y - 10);
    w.deliver();
    ASSERT_FALSE(closed());
    EXPECT_TRUE(list().slider()->visible());
    w.advance(720);
    EXPECT_EQ(listing().y(), pv::toTwentieths(960 - height));
    // At the end of the list the thumb is at the end of its travel.
    double travel = list().theMask()->height() -
                    static_cast<pv::Container*>(list().slider())->getChildByName("slider")->height();
    EXPECT_NEAR(list().slider()->y(), travel, 0.05);
}

TEST_F(Picker, AShortListLosesItsThumbAtTheFirstReleaseAndReturnsToTheTop) {
    load();
    // Three rows of 88 take 264 units, well under the 960 of the stage, so there is nothing to
    // scroll. The thumb is still shown until a release finds that out.
    open(oneSection({"ANY", "12 Gauge", "20 Gauge"}));
    EXPECT_TRUE(list().slider()->visible()) << "the thumb starts visible";
    pv::Point at = list().localToGlobal({200, 100});
    w.scene().press(at.x, at.y);
    w.advance(300);
    w.scene().move(at.x, at.y - 80);
    w.advance(300);
    w.scene().move(at.x, at.y - 80);
    w.scene().release(at.x, at.y - 80);
    w.deliver();
    EXPECT_FALSE(list().slider()->visible());
    EXPECT_EQ(startScreen::btnDiff, 80);
    w.advance(720);
    EXPECT_EQ(listing().y(), 0);
    EXPECT_EQ(list().slider()->y(), 0);
}

TEST_F(Picker, DraggingTheThumbScrollsTheListWithoutTouchingTheGuard) {
    load();
    open(longList(60));
    // A marker value: a drag on the list would overwrite it, a drag on the thumb must leave it
    // alone.
    startScreen::btnDiff = 3;
    auto* thumb = list().slider();
    double travel =
        list().theMask()->height() - static_cast<pv::Container*>(thumb)->getChildByName("slider")->height();
    // The part of the list that does not fit on the stage. The thumb's share of its travel is the
    // list's share of this overflow, so half the travel puts the list at -overflow / 2.
    double overflow = listing().height() - 960;
    pv::Point at = centre(*thumb);
    w.scene().press(at.x, at.y);
    w.scene().move(at.x, at.y + travel / 2);
    EXPECT_NEAR(thumb->y(), travel / 2, 0.05);
    EXPECT_NEAR(listing().y(), -overflow / 2, 0.1);
    // The finger goes 40 units too far; thumb and list must both stop at their ends.
    w.scene().move(at.x, at.y + travel + 40); // held at the end of its travel
    EXPECT_NEAR(thumb->y(), travel, 0.05);
    EXPECT_NEAR(listing().y(), -overflow, 0.1);
    w.scene().release(at.x, at.y + travel + 40);
    w.deliver();
    EXPECT_EQ(startScreen::btnDiff, 3);
    EXPECT_FALSE(closed());
}

TEST_F(Picker, LandscapeCancelIsTheXControlAndTurningBackRestoresThePortraitControl) {
    load(true);
    btn->myLabel = "12 Gauge";
    open(calibers());
    EXPECT_FALSE(window().cancelBtn()->visible());
    EXPECT_TRUE(window().XBtn()->visible());
    double natural = window().startHeight;
    EXPECT_EQ(listing().height(), natural) << "rows keep their drawn height on the turned stage";

    w.scene().rotate(pv::Orientation::Default);
    EXPECT_TRUE(window().cancelBtn()->visible());
    EXPECT_FALSE(window().XBtn()->visible());
    EXPECT_EQ(listing().height(), natural);
    EXPECT_EQ(list().theMask()->height(), 1120);
    // The other landscape side must bring the X control as well, not just the side the test began
    // with.
    w.scene().rotate(pv::Orientation::RotatedRight);
    EXPECT_TRUE(window().XBtn()->visible());

    pv::Point x = centre(*window().XBtn());
    w.scene().tap(x.x, x.y);
    w.deliver();
    EXPECT_TRUE(closed());
    EXPECT_EQ(btn->myLabel, "12 Gauge");
    EXPECT_EQ(returned, 1);
}

TEST_F(Picker, EveryOpeningMakesANewTintAndWindow) {
    load();
    open(calibers());
    // Held weakly to show that the first window is really destroyed and not used again for the
    // second opening.
    pv::Weak<listGlow> first = btn->window();
    tapRow(2);
    w.advance(500);
    EXPECT_FALSE(first);
    open(calibers());
    EXPECT_NE(btn->window(), nullptr);
    EXPECT_EQ(listing().numChildren(), 9);
    tapRow(0);
    EXPECT_EQ(btn->myLabel, "ANY");
    EXPECT_EQ(returned, 2);
}

TEST_F(Picker, AButtonThatGoesTakesItsTintAndWindowWithIt) {
    load();
    open(calibers());
    pv::Weak<listGlow> shown = btn->window();
    pv::Weak<pv::DisplayObject> tint = btn->tint();
    // The layer above the button is removed, not the button itself, so the clean-up must also work
    // when an ancestor goes.
    w.app().removeChild(host);
    w.deliver();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(tint);
    // Nothing is left to catch taps.
    EXPECT_EQ(w.rt().stage().topmost(), static_cast<pv::DisplayObject*>(w.app().myAds.get()));
}

TEST_F(Picker, AButtonClosedWithItsScreenWhileItsWindowIsOpenLeavesNoPickerOpen) {
    load();
    // The button sits on a product-line screen, which the home logo closes from code while the
    // window is up (a tap cannot reach the logo through the tint).
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.gunsBtn"));
    w.advance(100);
    startScreen& home = *w.app().displayStartScreen.get();
    pv::Weak<pv::Clip> screen = home.gunsSearchScreen;
    ASSERT_TRUE(screen);
    auto button = w.rt().createAs<myBtn>("myBtn");
    button->setPosition(40, 300);
    // Weak, because this button is destroyed with its screen. It is separate from btn, which lives
    // on and opens the next picker.
    pv::Weak<myBtn> onScreen = screen->addChild(std::move(button));
    onScreen->myArray = calibers();
    pv::Point c = centre(*onScreen.get());
    w.scene().release(c.x, c.y);
    w.advance(100);
    pv::Weak<listGlow> shown = onScreen->window();
    ASSERT_TRUE(shown);
    // Checked before the close, so that the false expected afterwards is a real change. The flags
    // do not belong to one window, so they must be reset even when the window goes along with its
    // button.
    ASSERT_TRUE(listGlow::onStage);

    startScreen::homeBtn->click();
    w.deliver();
    ASSERT_FALSE(screen);
    ASSERT_FALSE(onScreen);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(listGlow::onStage) << "no window is open any more";
    EXPECT_FALSE(listGlow::killMC) << "no window waits to be taken off";

    // The next picker opens and closes as usual.
    open(calibers());
    EXPECT_TRUE(listGlow::onStage);
    tapRow(2);
    EXPECT_FALSE(listGlow::onStage);
    EXPECT_EQ(btn->myLabel, "9mm Luger");
}

// The parameter is true for a start in landscape.
class PickerClose : public Picker, public ::testing::WithParamInterface<bool> {
protected:
    bool landscape() const { return GetParam(); }
    // The close control of the orientation the stage is in now.
    pv::DisplayObject& closeControl() {
        // Read from the stage and not from the parameter, since one test turns the stage halfway
        // through.
        pv::Stage& stage = w.rt().stage();
        return stage.stageWidth() > stage.stageHeight() ? *window().XBtn() : *window().cancelBtn();
    }
    // Every point across every row on the screen belongs to that row, short of the thumb's track.
    void expectRowsUncovered() {
        pv::Stage& stage = w.rt().stage();
        ASSERT_TRUE(closeControl().visible());
        pv::Rect close = closeControl().bounds(&stage);
        for (int i = 0; i < listing().numChildren() - 1; ++i) {
            pv::Rect r = row(i).bounds(&stage);
            // Rows scrolled wholly off the screen cannot be tapped and are left out.
            if (r.bottom() <= 0 || r.y >= stage.stageHeight())
                continue;
            SCOPED_TRACE(testing::Message() << "row " << i << " at y " << r.y);
            // Two rectangles are apart if one lies wholly beside, above or below the other;
            // touching edges count as apart.
            bool apart = close.right() <= r.x || r.right() <= close.x || close.bottom() <= r.y ||
                         r.bottom() <= close.y;
            EXPECT_TRUE(apart) << "the close control lies over the row";
            // Left, middle and right of the row in the listing's own units, with the last just
            // short of the thumb's track.
            for (double x : {40.0, 300.0, 540.0}) {
                pv::Point p = listing().localToGlobal({x, row(i).y() + row(i).height() / 2});
                // A row cut by the screen's edge may have its middle outside, where there is
                // nothing to hit.
                if (p.y < 0 || p.y >= stage.stageHeight())
                    continue;
                pv::DisplayObject* hit = w.rt().hitTarget(p);
                // The hit may be a part inside the row, such as its tap area, so being contained
                // in the row is enough.
                EXPECT_TRUE(static_cast<pv::Container&>(row(i)).contains(hit)) << "at " << p.x << ", " << p.y;
            }
        }
    }
};

TEST_P(PickerClose, TheCloseControlCoversNoRow) {
    load(landscape());
    open(calibers());
    expectRowsUncovered();
    // The right-hand end of the "ANY" row, where a close control would sit, picks it.
    btn->myLabel = "9mm Luger";
    pv::Point end = listing().localToGlobal({540, row(0).y() + 40});
    w.scene().tap(end.x, end.y);
    w.deliver();
    EXPECT_EQ(btn->myLabel, "ANY");
    EXPECT_TRUE(closed());
}

TEST_P(PickerClose, TheCloseControlCoversNoRowAtTheEndOfALongListNorAfterATurn) {
    load(landscape());
    open(longList(40));
    // Puts the bottom of the list on the bottom of the stage, whichever way it is turned, so that
    // the last rows are the ones checked against the close control.
    listing().setY(pv::toTwentieths(w.rt().stage().stageHeight() - listing().height()));
    expectRowsUncovered();
    w.scene().rotate(landscape() ? pv::Orientation::Default : pv::Orientation::RotatedLeft);
    // Back to the top, so that the first rows are checked in the new orientation.
    listing().setY(0);
    expectRowsUncovered();
}

INSTANTIATE_TEST_SUITE_P(Orientations, PickerClose, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Landscape" : "Portrait";
                         });
