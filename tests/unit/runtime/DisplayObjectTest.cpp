/*
 * Checks how display objects store positions, turn size writes into scale, order their children
 * and report that their drawing has changed. Each test builds its own World, whose runtime
 * supplies the stage and the objects, so no state passes between tests. Ownership goes to the
 * parent through addChild, and the test then works through the plain pointer it returns, which is
 * usable only while the tree, or the Owned pointer handed back by a removal, still holds the
 * object. Expected values are mostly worked out by hand from simple rectangles.
 */
#include "FakeBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using pv::Clip;
using pv::DisplayObject;
using pv::Owned;
using pv::Rect;
using pv::testing::box;
using pv::testing::World;

struct PositionCase {
    double written;
    double read;
};

// The stored value is the written one times 20, rounded, divided by 20. For 0.074 that is 1.48,
// which becomes 1 and reads 0.05, while 0.076 gives 1.52, becomes 2 and reads 0.1. Exact halves go
// away from zero, so 0.025 reads 0.05 and -0.025 reads -0.05.
TEST(Position, XAndYAreHeldInTwentieths) {
    const std::vector<PositionCase> cases = {
        {0.123, 0.1},
        {-463.85, -463.85},
        {0.025, 0.05},
        {-0.025, -0.05},
        {1.025, 1.05},
        {0.074, 0.05},
        {0.076, 0.1},
        {12.3456, 12.35},
        {-7.49, -7.5},
        {640, 640},
        {100.0001, 100},
        {-0.01, 0},
        {1e6 + 0.033, 1e6 + 0.05},
    };
    World w;
    auto obj = box(w.rt, {0, 0, 10, 10});
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "written " << c.written);
        obj->setX(c.written);
        obj->setY(c.written);
        EXPECT_DOUBLE_EQ(obj->x(), c.read);
        EXPECT_DOUBLE_EQ(obj->y(), c.read);
        // The value read back is a whole number of twentieths and writing it again keeps it.
        EXPECT_DOUBLE_EQ(obj->x() * 20, std::round(obj->x() * 20));
        // Writing back what was read must not drift, otherwise code such as setX(x() + 0) would
        // creep over time.
        obj->setX(obj->x());
        EXPECT_DOUBLE_EQ(obj->x(), c.read);
    }
}

// Guards against rounding with floor(v + 0.5), which would send 0.5 twentieths to 1 but -0.5 to 0,
// so that mirrored layouts would differ by a twentieth.
TEST(Position, HalfTwentiethsRoundTheSameWayOnBothSidesOfZero) {
    World w;
    auto obj = box(w.rt, {0, 0, 10, 10});
    for (double v : {0.025, 0.075, 2.025, 100.025, 463.825}) {
        SCOPED_TRACE(v);
        obj->setX(v);
        const double up = obj->x();
        obj->setX(-v);
        EXPECT_DOUBLE_EQ(obj->x(), -up);
        // Each input lies midway between two twentieths, so the result is 0.025 away whichever
        // neighbour is picked.
        EXPECT_NEAR(std::abs(up - v), 0.025, 1e-9);
    }
}

TEST(Position, PositionsFromArtAreRoundedToo) {
    World w;
    w.lib.addClip(R"({ "name": "row", "children": [
        { "kind": "shape", "name": "bg", "x": 10.123, "y": -0.026,
          "items": [ { "type": "rect", "rect": [0, 0, 10, 10], "fill": "#000000" } ] } ] })");
    auto row = w.rt.createAs<Clip>("row");
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(row->getChildByName("bg")->x(), 10.1);
    EXPECT_DOUBLE_EQ(row->getChildByName("bg")->y(), -0.05);
}

struct SizeCase {
    const char* name;
    Rect art;
    double rotation;
    double width, height;  // written
    double scaleX, scaleY; // expected
};
// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SizeWrites : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeWrites, SetTheScale) {
    const SizeCase& c = GetParam();
    World w;
    auto* obj = w.rt.stage().addChild(box(w.rt, c.art));
    // The rotation has to be set first, because it decides which scale a size write changes. At 90
    // degrees the 100 by 50 art stands 50 wide and 100 high, so writing width 100 doubles scaleY
    // and writing height 300 triples scaleX.
    obj->setRotation(c.rotation);
    obj->setWidth(c.width);
    obj->setHeight(c.height);
    EXPECT_NEAR(obj->scaleX(), c.scaleX, 1e-12);
    EXPECT_NEAR(obj->scaleY(), c.scaleY, 1e-12);
    EXPECT_NEAR(obj->width(), c.width, 1e-9);
    EXPECT_NEAR(obj->height(), c.height, 1e-9);
}

// Sizes divide by the art's own extent, not by its far edge: the 40 by 10 art at (20, 30) needs
// scale 2 to become 80 wide. The names become part of the test names, so they must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(Table, SizeWrites,
                         ::testing::Values(SizeCase{"Wider", {0, 0, 100, 50}, 0, 250, 50, 2.5, 1},
                                           SizeCase{"Narrower", {0, 0, 100, 50}, 0, 25, 50, 0.25, 1},
                                           SizeCase{"BothAxes", {0, 0, 100, 50}, 0, 50, 200, 0.5, 4},
                                           SizeCase{
                                               "ArtAwayFromTheOrigin", {20, 30, 40, 10}, 0, 80, 5, 2, 0.5},
                                           SizeCase{"QuarterTurned", {0, 0, 100, 50}, 90, 100, 300, 3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The width spans the union of the children, gaps included: x runs from 0 to 100 and from 200 to
// 300, giving 300, and y from 0 to 40 and from 60 to 100, giving 100. Writing 150 then halves the
// container's own scale and leaves the children's scales alone.
TEST(Size, ContainerWidthIsItsChildrenAndWritingItScalesTheContainer) {
    World w;
    auto* group = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
    auto* a = group->addChild(box(w.rt, {0, 0, 100, 40}));
    auto* b = group->addChild(box(w.rt, {0, 0, 100, 40}));
    b->setPosition(200, 60);
    EXPECT_DOUBLE_EQ(group->width(), 300);
    EXPECT_DOUBLE_EQ(group->height(), 100);
    group->setWidth(150);
    EXPECT_DOUBLE_EQ(group->scaleX(), 0.5);
    EXPECT_DOUBLE_EQ(a->scaleX(), 1);
    EXPECT_DOUBLE_EQ(group->width(), 150);
    // Bounds follow the position too.
    group->setPosition(10, 20);
    EXPECT_EQ(group->bounds(), (Rect{10, 20, 150, 100}));
}

// With an extent of zero there is no scale that reaches the written size, and a plain division
// would produce infinity. The write is ignored and the scale stays 1.
TEST(Size, WritingTheSizeOfAnEmptyObjectChangesNothing) {
    World w;
    auto* empty = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
    empty->setWidth(100);
    empty->setHeight(100);
    EXPECT_DOUBLE_EQ(empty->scaleX(), 1);
    EXPECT_DOUBLE_EQ(empty->scaleY(), 1);
    EXPECT_DOUBLE_EQ(empty->width(), 0);
}

TEST(Size, TextFieldWidthSizesTheBoxNotTheText) {
    World w;
    auto* text = w.rt.stage().addChild(Owned<pv::TextField>(new pv::TextField(w.rt)));
    text->setText("12 ga");
    text->setWidth(320);
    text->setHeight(44);
    EXPECT_DOUBLE_EQ(text->scaleX(), 1);
    EXPECT_DOUBLE_EQ(text->width(), 320);
    EXPECT_DOUBLE_EQ(text->height(), 44);
    // The text width is one fixed advance per character, spaces included, so "12 ga" counts 5 and
    // "9mm Luger" counts 9, whatever the box width.
    EXPECT_DOUBLE_EQ(text->textWidth(), 5 * pv::testing::FakeBackend::advance);
    text->setText("9mm Luger");
    EXPECT_DOUBLE_EQ(text->textWidth(), 9 * pv::testing::FakeBackend::advance);
}

TEST(Tree, ChildOrderIndexAndTopmost) {
    World w;
    auto& stage = w.rt.stage();
    auto* a = stage.addChild(box(w.rt, {0, 0, 1, 1}, "a"));
    auto* b = stage.addChild(box(w.rt, {0, 0, 1, 1}, "b"));
    // Inserting at index 0 pushes the others up, so the order is c, a, b. The highest index is the
    // topmost child.
    auto* c = stage.addChildAt(box(w.rt, {0, 0, 1, 1}, "c"), 0);
    EXPECT_EQ(stage.numChildren(), 3);
    EXPECT_EQ(stage.getChildIndex(c), 0);
    EXPECT_EQ(stage.getChildIndex(a), 1);
    EXPECT_EQ(stage.topmost(), b);
    stage.addChild(static_cast<DisplayObject*>(a)); // an existing child moves to the top
    EXPECT_EQ(stage.topmost(), a);
    EXPECT_EQ(stage.numChildren(), 3);
    // Before this call the order is c, b, a, and after it a, c, b. Index 3 is one past the end and
    // yields null instead of failing.
    stage.setChildIndex(a, 0);
    EXPECT_EQ(stage.getChildAt(0), a);
    EXPECT_EQ(stage.getChildAt(3), nullptr);
    EXPECT_EQ(stage.getChildByName("b"), b);
}

// The listeners sit on a grandchild of the stage, so this shows that adding or removing a whole
// branch notifies its descendants too.
TEST(Tree, StageEventsOnAddAndRemove) {
    World w;
    int added = 0, removed = 0;
    auto panel = Owned<Clip>(new Clip(w.rt));
    auto* child = panel->addChild(box(w.rt, {0, 0, 1, 1}));
    // The handles need names here: a discarded Handle would remove its listener at once.
    pv::Handle onAdd = child->addEventListener(pv::EventType::AddedToStage, [&](pv::Event&) { ++added; });
    pv::Handle onRemove =
        child->addEventListener(pv::EventType::RemovedFromStage, [&](pv::Event&) { ++removed; });
    Clip* shown = w.rt.stage().addChild(std::move(panel));
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(child->onStage());
    // Keeping the returned pointer keeps the branch alive, so child may still be queried below.
    auto back = w.rt.stage().removeChild(shown);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(child->onStage());
}

} // namespace

// A cached drawing stays valid while only the cached object itself moves; anything that changes
// what it draws, down to a child's position, makes it stale.
TEST(ContentRevision, CountsChangesToWhatAnObjectDrawsNotWhereItStands) {
    World w;
    Clip* outer = w.rt.stage().addChild(pv::testing::panel(w.rt, "outer", {0, 0, 100, 100}));
    Clip* inner = outer->addChild(pv::testing::panel(w.rt, "inner", {0, 0, 10, 10}));
    auto* text = inner->addChild(Owned<pv::TextField>(new pv::TextField(w.rt)));
    struct Case {
        const char* name;
        std::function<void()> change;
        bool outerStale, innerStale;
    };
    // The cases run in order on one tree and build on each other. Moves are relative so that the
    // value really changes, and the removal comes last, after the final use of text.
    const std::vector<Case> cases = {
        {"outer moves", [&] { outer->setX(outer->x() + 5); }, false, false},
        {"outer fades", [&] { outer->setAlpha(0.5); }, false, false},
        {"inner moves", [&] { inner->setY(inner->y() + 5); }, true, false},
        {"inner hides", [&] { inner->setVisible(false); }, true, false},
        {"text changes", [&] { text->setText("new"); }, true, true},
        {"child added",
         [&] {
             inner->addChild(box(w.rt, {0, 0, 1, 1}));
         },
         true, true},
        {"child removed", [&] { inner->removeChildAt(0); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Revisions are sampled anew for each case and compared for inequality, so the test does
        // not depend on how far one change advances the counter.
        uint64_t o = outer->contentRevision(), i = inner->contentRevision();
        c.change();
        EXPECT_EQ(outer->contentRevision() != o, c.outerStale);
        EXPECT_EQ(inner->contentRevision() != i, c.innerStale);
    }
}
