/*
 * Drives a runtime with made-up presses, moves and releases and checks which display object
 * receives them. The tile fixtures log clicks as they travel through the stage, a row and its
 * tiles; the hit tests ask for the target at a point under masks, scaling and mouse settings; the
 * drag tests follow a knob inside a track. Listener handles are kept for as long as the listener
 * is needed, since dropping one removes its listener. Points given to the runtime are in stage
 * space, while positions read back from an object are in its parent's space.
 */
#include "FakeBackend.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using pv::Button;
using pv::Clip;
using pv::DisplayObject;
using pv::Event;
using pv::Handle;
using pv::Owned;
using pv::Point;
using pv::PointerEvent;
using pv::Rect;
using pv::testing::box;
using pv::testing::panel;
using pv::testing::World;
using Log = std::vector<std::string>;

// Two tiles side by side in a row: left at (100..200, 100..200), right at (300..400, 100..200).
class Tiles : public ::testing::Test {
protected:
    // Puts one click listener on the stage, the row and both tiles. Each logs an entry of the form
    // listener<-target, so a click on the left tile gives left<-left, row<-left and stage<-left as
    // it bubbles up.
    Tiles() {
        row = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
        row->setName("row");
        left = row->addChild(panel(w.rt, "left", {0, 0, 100, 100}, 100, 100));
        right = row->addChild(panel(w.rt, "right", {0, 0, 100, 100}, 300, 100));
        for (DisplayObject* obj :
             {static_cast<DisplayObject*>(&w.rt.stage()), static_cast<DisplayObject*>(row),
              static_cast<DisplayObject*>(left), static_cast<DisplayObject*>(right)})
            handles.push_back(obj->addEventListener(pv::EventType::Click, [this, obj](Event& e) {
                clicks.push_back(obj->name() + "<-" + e.target()->name());
            }));
    }

    // One gesture: a press, the moves in order and a release. The release point is not sent as a
    // move, so a case that wants the pointer to travel there first lists it among the moves as
    // well.
    void tap(Point down, std::vector<Point> moves, Point up) {
        w.rt.pointerDown(down.x, down.y);
        for (Point m : moves)
            w.rt.pointerMove(m.x, m.y);
        w.rt.pointerUp(up.x, up.y);
    }

    // Declared before the handles, so it is destroyed after them: members go in reverse order.
    World w;
    // The stage's tree owns these three, so the pointers hold only while the objects stay in it.
    Clip* row = nullptr;
    Clip* left = nullptr;
    Clip* right = nullptr;
    Log clicks;
    std::vector<Handle> handles;
};

struct TapCase {
    const char* name;
    Point down;
    std::vector<Point> moves;
    Point up;
    // In the order heard; empty means that no listener may hear a click.
    Log expected;
};
// Lets GoogleTest show a case by its name in messages instead of dumping its bytes.
void PrintTo(const TapCase& c, std::ostream* os) {
    *os << c.name;
}

class ClickSynthesis : public Tiles, public ::testing::WithParamInterface<TapCase> {};

TEST_P(ClickSynthesis, ClickNeedsPressAndReleaseOnTheSameObject) {
    const TapCase& c = GetParam();
    tap(c.down, c.moves, c.up);
    // Comparing the whole log catches a missing entry, an extra one and a wrong order alike.
    EXPECT_EQ(clicks, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Taps, ClickSynthesis,
    ::testing::Values(
        TapCase{"SameSpot", {150, 150}, {}, {150, 150}, {"left<-left", "row<-left", "stage<-left"}},
        TapCase{"SameObjectElsewhere",
                {110, 110},
                {{190, 190}},
                {190, 190},
                {"left<-left", "row<-left", "stage<-left"}},
        TapCase{"OutAndBackIn",
                {150, 150},
                {{350, 150}, {150, 150}},
                {150, 150},
                {"left<-left", "row<-left", "stage<-left"}},
        // Nothing for the other tile, nor for the row that holds both.
        TapCase{"PressOnOneReleaseOnAnother", {150, 150}, {{350, 150}}, {350, 150}, {}},
        TapCase{"PressOnObjectReleaseOnStage", {150, 150}, {{150, 500}}, {150, 500}, {}},
        TapCase{"PressOnStageReleaseOnObject", {150, 500}, {{150, 150}}, {150, 150}, {}},
        TapCase{"StageAlone", {600, 900}, {}, {600, 900}, {"stage<-stage"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tiles, ReleaseWithoutPressGivesNoClick) {
    w.rt.pointerUp(150, 150);
    EXPECT_TRUE(clicks.empty());
    // Each click needs its own press.
    tap({150, 150}, {}, {150, 150});
    w.rt.pointerUp(150, 150);
    // Three entries are one click heard by the tile, the row and the stage. More would mean that
    // the second release had used the first press again.
    EXPECT_EQ(clicks.size(), 3u);
}

// Every listener on the way, in both phases, for clicks and releases.
class ClickListeners : public Tiles {
protected:
    ClickListeners() {
        // The base constructor has already added its own click listeners. Dropping their handles
        // removes them, so the log holds only entries that name their phase.
        handles.clear();
        clicks.clear();
        for (DisplayObject* obj :
             {static_cast<DisplayObject*>(&w.rt.stage()), static_cast<DisplayObject*>(row),
              static_cast<DisplayObject*>(left), static_cast<DisplayObject*>(right)}) {
            // Two listeners on each of four objects make eight; the entries keep them apart, as in
            // row.capture<-left and row.bubble<-left.
            for (bool capture : {true, false}) {
                handles.push_back(obj->addEventListener(
                    pv::EventType::Click,
                    [this, obj, capture](Event& e) {
                        clicks.push_back(obj->name() + (capture ? ".capture<-" : ".bubble<-") +
                                         e.target()->name());
                    },
                    capture));
            }
        }
    }
};

TEST_F(ClickListeners, ClickByCodeRunsExactlyWhatATapRuns) {
    tap({150, 150}, {}, {150, 150});
    const Log byTap = clicks;
    // Two empty logs would compare equal below and prove nothing.
    ASSERT_FALSE(byTap.empty());

    clicks.clear();
    left->click();
    EXPECT_EQ(clicks, byTap);

    clicks.clear();
    // The third way in is an event built by hand with the tap's coordinates and dispatched on the
    // tile, with no press or release behind it.
    PointerEvent click(std::string(pv::EventType::Click), 150, 150);
    left->dispatchEvent(click);
    EXPECT_EQ(clicks, byTap);
}

// Disabling closes the way from the pointer, not the listeners: the count is 1 after the first
// tap, still 1 after the tap on the disabled button, and 2 after click().
TEST_F(Tiles, CodeClickOnDisabledButtonStillRunsItsListenersButATapDoesNot) {
    auto* button = row->addChild(Owned<Button>(new Button(w.rt)));
    button->setName("buyBtn");
    button->setLooks(box(w.rt, {0, 0, 100, 88}), nullptr, box(w.rt, {0, 0, 100, 88}));
    // The row sits at the origin, so the button covers (100..200, 400..488) on the stage, clear of
    // both tiles, and (150, 440) falls well inside it.
    button->setPosition(100, 400);
    int presses = 0;
    handles.push_back(button->addEventListener(pv::EventType::Click, [&](Event&) { ++presses; }));

    tap({150, 440}, {}, {150, 440});
    EXPECT_EQ(presses, 1);

    button->setEnabled(false);
    tap({150, 440}, {}, {150, 440});
    EXPECT_EQ(presses, 1);
    button->click();
    EXPECT_EQ(presses, 2);
}

TEST_F(Tiles, ButtonShowsItsDownLookWhilePressed) {
    auto* button = row->addChild(Owned<Button>(new Button(w.rt)));
    // The first look is the one for up and the last the one for down; the middle one is left null,
    // as a button need not have it.
    button->setLooks(box(w.rt, {0, 0, 100, 88}), nullptr, box(w.rt, {0, 0, 100, 88}));
    button->setPosition(100, 400);
    w.rt.pointerDown(150, 440);
    EXPECT_EQ(button->currentLook(), Button::Look::Down);
    EXPECT_TRUE(button->look(Button::Look::Down)->visible());
    EXPECT_FALSE(button->look(Button::Look::Up)->visible());
    // Released elsewhere: back up, and no click.
    w.rt.pointerUp(600, 900);
    // The release lands on the stage, far from the button. The button has to learn of it all the
    // same, or it would stay in its down look.
    EXPECT_EQ(button->currentLook(), Button::Look::Up);
    EXPECT_TRUE(button->look(Button::Look::Up)->visible());
}

struct LookCase {
    const char* name;
    bool grouped; // each look a container of shapes, as drawn art makes them
};
void PrintTo(const LookCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonLooks : public ::testing::TestWithParam<LookCase> {};

TEST_P(ButtonLooks, ButtonIsHitOnItsLookWhateverTheLookIsMadeOf) {
    World w;
    // Makes a new look on each call, so that up and down are separate objects. The return type is
    // spelled out because the two branches return different owned types.
    auto look = [&]() -> Owned<DisplayObject> {
        if (!GetParam().grouped)
            return box(w.rt, {0, 0, 200, 88});
        auto group = Owned<pv::Container>(new pv::Container(w.rt));
        group->addChild(box(w.rt, {0, 0, 200, 88}));
        return group;
    };
    auto* button = w.rt.stage().addChild(Owned<Button>(new Button(w.rt)));
    button->setLooks(look(), nullptr, look());
    button->setPosition(100, 100);
    int clicks = 0;
    Handle h = button->addEventListener(pv::EventType::Click, [&](Event&) { ++clicks; });

    // The target is the button itself, not the shape or the group inside it. Its look covers
    // (100..300, 100..188) on the stage.
    EXPECT_EQ(w.rt.hitTarget({150, 150}), button);
    w.rt.pointerDown(150, 150);
    EXPECT_EQ(button->currentLook(), Button::Look::Down);
    w.rt.pointerUp(150, 150);
    EXPECT_EQ(clicks, 1);
    // Off its look: not the button.
    EXPECT_EQ(w.rt.hitTarget({350, 150}), &w.rt.stage());
}

INSTANTIATE_TEST_SUITE_P(Looks, ButtonLooks,
                         ::testing::Values(LookCase{"ShapeLooks", false}, LookCase{"GroupedLooks", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Hit tests

class HitTests : public ::testing::Test {
protected:
    // Asks the runtime for the target without sending an event.
    DisplayObject* targetAt(Point p) { return w.rt.hitTarget(p); }
    // Finds the target as a press does, from the event that is dispatched. The stage listens in
    // the capture phase, so it hears the press on its way down to the target. The listener ends
    // with the call, the release leaves no press open for the next one, and null means that no
    // press was heard.
    DisplayObject* pressTargetAt(Point p) {
        DisplayObject* got = nullptr;
        Handle h = w.rt.stage().addEventListener(
            pv::EventType::PointerDown, [&](Event& e) { got = e.target(); }, true);
        w.rt.pointerDown(p.x, p.y);
        w.rt.pointerUp(p.x, p.y);
        return got;
    }
    World w;
};

TEST_F(HitTests, LabelOverAButtonTakesThePressOnlyWhenMouseEnabled) {
    for (bool labelTakesPointer : {false, true}) {
        SCOPED_TRACE(labelTakesPointer ? "label mouse enabled" : "label mouse disabled");
        // A world for each round, so the first round's button and label cannot be hit in the
        // second.
        World fresh;
        auto* button = fresh.rt.stage().addChild(Owned<Button>(new Button(fresh.rt)));
        button->setLooks(box(fresh.rt, {0, 0, 200, 88}), nullptr, nullptr);
        button->setPosition(100, 100);
        auto label = Owned<pv::TextField>(new pv::TextField(fresh.rt));
        label->setText("Search");
        // The label covers (110..290, 120..160) inside the button's (100..300, 100..188). So (150,
        // 140) lies on both and (105, 180) on the button alone.
        label->setPosition(110, 120);
        label->setWidth(180);
        label->setHeight(40);
        label->setMouseEnabled(labelTakesPointer);
        // Added after the button, so it lies on top. The move gives the label away, so from here
        // on only the returned pointer may be used.
        auto* text = fresh.rt.stage().addChild(std::move(label));

        DisplayObject* pressed = nullptr;
        Handle h = fresh.rt.stage().addEventListener(
            pv::EventType::PointerDown, [&](Event& e) { pressed = e.target(); }, true);
        fresh.rt.pointerDown(150, 140);
        fresh.rt.pointerUp(150, 140);
        if (labelTakesPointer) {
            EXPECT_EQ(pressed, text);
        } else {
            EXPECT_EQ(pressed, button);
        }
        // Beside the label, on the button alone, the button takes it either way.
        EXPECT_EQ(fresh.rt.hitTarget({105, 180}), button);
    }
}

TEST_F(HitTests, ContainerWithoutMouseChildrenIsTheTargetForItsChildren) {
    auto* row = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
    row->setPosition(0, 100);
    // With the row at (0, 100), the tile covers (50..150, 100..200) on the stage.
    auto* tile = row->addChild(panel(w.rt, "tile", {0, 0, 100, 100}, 50, 0));
    EXPECT_EQ(targetAt({100, 150}), tile);
    // The row has no art of its own: it is still hit only where the tile is, but takes the tile's
    // place as the target.
    row->setMouseChildren(false);
    EXPECT_EQ(targetAt({100, 150}), row);
    EXPECT_EQ(pressTargetAt({100, 150}), row);
    // Outside every child: nothing of the row is hit.
    EXPECT_EQ(targetAt({10, 150}), &w.rt.stage());
}

// The setting covers the container's own art and not its children. (20, 20) is on the overlay's
// art and falls through to the panel below, while (120, 120) is on inner, which covers (100..150,
// 100..150).
TEST_F(HitTests, ContainerNotMouseEnabledPassesHitsOnItsOwnArtToWhatLiesBelow) {
    auto* below = w.rt.stage().addChild(panel(w.rt, "below", {0, 0, 300, 300}));
    auto* overlay = w.rt.stage().addChild(panel(w.rt, "overlay", {0, 0, 300, 300}));
    auto* inner = overlay->addChild(panel(w.rt, "inner", {0, 0, 50, 50}, 100, 100));
    EXPECT_EQ(targetAt({20, 20}), overlay);
    overlay->setMouseEnabled(false);
    EXPECT_EQ(targetAt({20, 20}), below);
    // Its interactive children still take their hits.
    EXPECT_EQ(targetAt({120, 120}), inner);
}

// A hit on a shape goes to the object that holds it: the stage for the first box, the clip for the
// second. hitTestPoint asks about the geometry alone, so it still finds the shape.
TEST_F(HitTests, ShapeTakesNoPointerEventsOfItsOwn) {
    auto* shape = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}, "bg"));
    EXPECT_EQ(targetAt({50, 50}), &w.rt.stage());
    auto* holder = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
    holder->addChild(box(w.rt, {200, 0, 100, 100}));
    EXPECT_EQ(targetAt({250, 50}), holder);
    EXPECT_TRUE(shape->hitTestPoint(50, 50));
}

TEST_F(HitTests, InvisibleObjectsAreNotHit) {
    auto* below = w.rt.stage().addChild(panel(w.rt, "below", {0, 0, 200, 200}));
    auto* top = w.rt.stage().addChild(panel(w.rt, "top", {0, 0, 200, 200}));
    EXPECT_EQ(targetAt({50, 50}), top);
    top->setVisible(false);
    EXPECT_EQ(targetAt({50, 50}), below);
    EXPECT_EQ(pressTargetAt({50, 50}), below);

    // Hidden parent, visible child: hidden too.
    top->setVisible(true);
    auto* group = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
    // Placed beyond the two 200-unit panels, so that once the group is hidden only the stage is
    // left to hit.
    auto* child = group->addChild(panel(w.rt, "child", {0, 0, 50, 50}, 300, 300));
    EXPECT_EQ(targetAt({320, 320}), child);
    group->setVisible(false);
    EXPECT_EQ(targetAt({320, 320}), &w.rt.stage());
}

struct MaskCase {
    const char* name;
    Point at;
    // True when the list should be the target, false when it should be the panel behind it.
    bool onMasked;
};
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class MaskedHit : public HitTests, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskedHit, ObjectWithAMaskIsHitOnlyInsideTheMask) {
    // A 400-wide list seen through a 200-wide window at (100, 100).
    auto* below = w.rt.stage().addChild(panel(w.rt, "below", {0, 0, 640, 960}));
    auto* list = w.rt.stage().addChild(panel(w.rt, "list", {0, 0, 400, 200}, 0, 100));
    // The list covers (0..400, 100..300) and the window (100..300, 100..300). At y = 150 the list
    // is hit at x = 150 but not at 50 or 350, and (299, 299) is just inside the far corner of
    // both.
    auto* window = w.rt.stage().addChild(box(w.rt, {100, 100, 200, 200}, "window"));
    list->setMask(window);
    ASSERT_TRUE(window->isMask());

    DisplayObject* got = targetAt(GetParam().at);
    EXPECT_EQ(got, GetParam().onMasked ? static_cast<DisplayObject*>(list) : below);
}

INSTANTIATE_TEST_SUITE_P(Points, MaskedHit,
                         ::testing::Values(MaskCase{"InsideBoth", {150, 150}, true},
                                           MaskCase{"InsideListLeftOfMask", {50, 150}, false},
                                           MaskCase{"InsideListRightOfMask", {350, 150}, false},
                                           MaskCase{"InsideMaskBelowList", {150, 350}, false},
                                           MaskCase{"MaskEdge", {299, 299}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The clip is hit through its art, so a mask on the art narrows the clip too: x = 50 is inside the
// 100-wide window, while x = 250 is on the 400-wide art but outside the window and reaches the
// stage.
TEST_F(HitTests, MaskOnAShapeInsideAClip) {
    auto* holder = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
    auto* art = holder->addChild(box(w.rt, {0, 0, 400, 100}));
    auto* window = holder->addChild(box(w.rt, {0, 0, 100, 100}));
    art->setMask(window);
    EXPECT_EQ(targetAt({50, 50}), holder);
    EXPECT_EQ(targetAt({250, 50}), &w.rt.stage());
}

TEST_F(HitTests, HitsFollowScaleAndPosition) {
    auto* group = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
    group->setPosition(100, 100);
    // The near edge is 100 + 2 * 10 = 120 and the far edge 120 + 2 * 50 = 220. The points below
    // lie one unit to either side of them.
    group->setScale(2);
    auto* tile = group->addChild(panel(w.rt, "tile", {0, 0, 50, 50}, 10, 10));
    // The tile covers (120..220, 120..220) on the stage.
    EXPECT_EQ(targetAt({121, 121}), tile);
    EXPECT_EQ(targetAt({219, 219}), tile);
    EXPECT_EQ(targetAt({119, 150}), &w.rt.stage());
    EXPECT_EQ(targetAt({221, 150}), &w.rt.stage());
}

// Dragging

class Drag : public ::testing::Test {
protected:
    Drag() {
        track = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
        track->setPosition(100, 200);
        knob = track->addChild(panel(w.rt, "knob", {0, 0, 40, 40}, 0, 0));
        // These hear moves and releases that bubble up from the knob, which shows that a drag does
        // not swallow the events.
        for (const auto type : {pv::EventType::PointerMove, pv::EventType::PointerUp})
            handles.push_back(
                w.rt.stage().addEventListener(type, [this](Event& e) { stageHeard.push_back(e.type()); }));
    }
    World w;
    Clip* track = nullptr;
    Clip* knob = nullptr;
    Log stageHeard;
    std::vector<Handle> handles;
};

struct DragStep {
    Point pointer;
    Point knobAt; // in the track's space
};

TEST_F(Drag, FollowsThePointerInsideTheBoundsUntilStopped) {
    // Grabbed 10 right of and 10 below the knob's corner; it may move 0..200 across and not down.
    handles.push_back(knob->addEventListener(pv::EventType::PointerDown, [this](Event&) {
        // The bounds limit the knob's position in the track's space. A height of 0 pins y to 0,
        // whatever the pointer does.
        knob->startDrag(false, Rect{0, 0, 200, 0});
    }));
    w.rt.pointerDown(110, 210);
    // Expected x is pointer - 100 for the track - 10 for the grab, held to 0..200: 160 gives 50,
    // 500 gives 390 and is cut to 200, 20 gives -90 and is raised to 0. 123.456 gives 13.456 but
    // reads back as 13.45, so positions do not keep full precision.
    const std::vector<DragStep> steps = {
        {{160, 210}, {50, 0}},  {{160, 300}, {50, 0}}, {{290.5, 180}, {180.5, 0}},
        {{500, 210}, {200, 0}}, {{20, 210}, {0, 0}},   {{123.456, 210}, {13.45, 0}},
    };
    for (const DragStep& s : steps) {
        SCOPED_TRACE(::testing::Message() << "pointer at " << s.pointer.x << ", " << s.pointer.y);
        w.rt.pointerMove(s.pointer.x, s.pointer.y);
        EXPECT_DOUBLE_EQ(knob->x(), s.knobAt.x);
        EXPECT_DOUBLE_EQ(knob->y(), s.knobAt.y);
    }
    w.rt.pointerMove(200, 210);
    w.rt.pointerUp(200, 210);
    EXPECT_DOUBLE_EQ(knob->x(), 90);
    // The two extra events are the move to 200 and the release; the press is not logged.
    EXPECT_EQ(stageHeard.size(), steps.size() + 2);
    EXPECT_EQ(stageHeard.back(), pv::EventType::PointerUp);
    for (size_t i = 0; i + 1 < stageHeard.size(); ++i)
        EXPECT_EQ(stageHeard[i], pv::EventType::PointerMove);

    knob->stopDrag();
    // This press misses the knob, so its listener does not start a new drag. Had the old one gone
    // on, the move to 150 would give 40, not 90.
    w.rt.pointerDown(0, 0);
    w.rt.pointerMove(150, 210);
    EXPECT_DOUBLE_EQ(knob->x(), 90);
}

TEST_F(Drag, LockCenterPutsTheObjectUnderThePointerAtOnce) {
    w.rt.pointerDown(130, 230);
    // With the centre locked, the knob's own origin goes to the pointer, (130 - 100, 230 - 200) =
    // (30, 30), without waiting for a move. The bounds run from -50 to 50 on both axes.
    knob->startDrag(true, Rect{-50, -50, 100, 100});
    EXPECT_DOUBLE_EQ(knob->x(), 30);
    EXPECT_DOUBLE_EQ(knob->y(), 30);
    w.rt.pointerMove(0, 0);
    EXPECT_DOUBLE_EQ(knob->x(), -50);
    EXPECT_DOUBLE_EQ(knob->y(), -50);
    w.rt.pointerUp(0, 0);
    knob->stopDrag();
}

TEST_F(Drag, DragInAScaledParentMovesInTheParentsSpace) {
    track->setScale(2);
    w.rt.pointerDown(100, 200);
    knob->startDrag(false, Rect{0, 0, 100, 100});
    // 100 stage units are 50 in the doubled track. The bounds are in track units too, so the far
    // move stops at 100 there, which is 200 on the stage.
    w.rt.pointerMove(200, 300);
    EXPECT_DOUBLE_EQ(knob->x(), 50);
    EXPECT_DOUBLE_EQ(knob->y(), 50);
    w.rt.pointerMove(1000, 1000);
    EXPECT_DOUBLE_EQ(knob->x(), 100);
    EXPECT_DOUBLE_EQ(knob->y(), 100);
}

TEST_F(Drag, DroppingTheDraggedObjectEndsTheDrag) {
    // Watches the knob without owning it, so it turns null once the knob is destroyed.
    pv::Weak<DisplayObject> weak = knob;
    w.rt.pointerDown(110, 210);
    knob->startDrag();
    // The knob is removed and its last owner dropped while its own listener runs, the hardest
    // moment for the drag and the dispatch to lose it.
    handles.push_back(knob->addEventListener(pv::EventType::PointerMove,
                                             [this](Event&) { auto gone = track->removeChild(knob); }));
    w.rt.pointerMove(120, 210);
    EXPECT_FALSE(weak);
    w.rt.pointerMove(300, 300);
    w.rt.pointerUp(300, 300);
    // Two moves and the release. The first move still reaches the stage although its target was
    // removed on the way.
    EXPECT_EQ(stageHeard.size(), 3u);
}

} // namespace
