/*
 * Checks the easing curves as plain functions, then runs tweens against a World whose clock moves
 * only when a test calls advance with milliseconds. The tween tests share one path: put a box on
 * the stage, start a tween with to, advance, then read the property back. The table cases pin down
 * the values along the way, including the rounding of positions to twentieths. The tests after it
 * cover how a tween ends: by running out, by being killed, by losing its properties to a newer
 * tween, or with its object.
 */
#include "FakeBackend.h"

#include "platform/tween/Ease.h"
#include "platform/tween/Tweener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using pv::Handle;
using pv::Owned;
using pv::TweenProp;
using pv::Weak;
using pv::testing::box;
using pv::testing::World;

struct EaseCase {
    double t, quint, quad;
};

TEST(Ease, QuinticAndQuadraticEaseOutValues) {
    // The expected values follow 1 - (1 - t)^5 and 1 - (1 - t)^2. For t = 1/3 the remainder is
    // 2/3, so quint gives 1 - 32/243 = 211/243 and quad gives 1 - 4/9 = 5/9.
    const std::vector<EaseCase> cases = {
        {0, 0, 0},
        {0.25, 0.7626953125, 0.4375},
        {0.5, 0.96875, 0.75},
        {0.75, 0.9990234375, 0.9375},
        {1, 1, 1},
        {1.0 / 3, 211.0 / 243, 5.0 / 9},
        {2.0 / 3, 242.0 / 243, 8.0 / 9},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t = " << c.t);
        EXPECT_NEAR(pv::ease::quintOut(c.t), c.quint, 1e-12);
        EXPECT_NEAR(pv::ease::quadOut(c.t), c.quad, 1e-12);
        EXPECT_DOUBLE_EQ(pv::ease::linear(c.t), c.t);
    }
}

// True when v is a multiple of 0.05. The tolerance is needed because most such values have no
// exact binary form: 179.45 * 20 should be 3589 but may come out a hair off.
bool onTwentieth(double v) {
    double scaled = v * 20;
    return std::abs(scaled - std::round(scaled)) < 1e-9;
}

// One row of the table: a single property going from one value to another, with the values
// expected at chosen moments. The times in checks must ascend, because the test subtracts each
// from the next as unsigned numbers.
struct TweenCase {
    const char* name;
    pv::ease::Fn ease; // null: the default
    double seconds;
    TweenProp prop;
    double from, to;
    uint64_t startAt;                                // ms before the tween starts
    std::vector<std::pair<uint64_t, double>> checks; // ms after its start, value
};
// Lets GoogleTest print the case by its name in failure messages instead of dumping the bytes of
// the struct.
void PrintTo(const TweenCase& c, std::ostream* os) {
    *os << c.name;
}

class TweenValues : public ::testing::TestWithParam<TweenCase> {};

TEST_P(TweenValues, FollowTheEaseRoundedToTwentieths) {
    const TweenCase& c = GetParam();
    World w;
    auto* tile = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    pv::Tweener::set(*tile, c.prop, c.from);
    // Time passes before the tween exists, so a non-zero startAt shows that progress is counted
    // from the call to to and not from the start of the clock.
    w.rt.advance(c.startAt);
    if (c.ease)
        w.rt.tweens().to(*tile, c.seconds, {{c.prop, c.to}}, c.ease);
    else
        w.rt.tweens().to(*tile, c.seconds, {{c.prop, c.to}});

    // Collects the property on the frames between the checks as well, so that the rounding is
    // tested along the whole run. It is declared before watch because the callback writes into it
    // by reference.
    std::vector<double> steps;
    Handle watch = w.rt.juggler().onFrame([&] { steps.push_back(pv::Tweener::get(*tile, c.prop)); });
    uint64_t elapsed = 0;
    for (auto [at, expected] : c.checks) {
        // The checks hold times since the start, while advance takes a step. Checks at 100, 200
        // and 400 become steps of 100, 100 and 200.
        w.rt.advance(at - elapsed);
        elapsed = at;
        EXPECT_DOUBLE_EQ(pv::Tweener::get(*tile, c.prop), expected) << "at " << at << " ms";
    }
    for (double v : steps)
        EXPECT_TRUE(onTwentieth(v)) << v;
}

// Expected values are the eased value rounded to the nearest 0.05. QuintOutX at 100 ms has t =
// 1/6, so 300 * (1 - (5/6)^5) = 179.437, which rounds to 179.45. QuadOutStartedLater at 50 ms also
// has t = 1/6, so 40 - 80 * 11/36 = 15.556, which rounds to 15.55. The names become part of the
// test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TweenValues,
    ::testing::Values(
        TweenCase{"QuintOutX",
                  pv::ease::quintOut,
                  0.6,
                  TweenProp::X,
                  0,
                  300,
                  0,
                  {{100, 179.45}, {200, 260.5}, {400, 298.75}, {550, 300}, {600, 300}, {1000, 300}}},
        TweenCase{"DefaultQuadOutX",
                  nullptr,
                  0.6,
                  TweenProp::X,
                  0,
                  300,
                  0,
                  {{100, 91.65}, {200, 166.65}, {400, 266.65}, {550, 297.9}, {600, 300}}},
        TweenCase{"QuintOutYToANegativeTarget",
                  pv::ease::quintOut,
                  1.2,
                  TweenProp::Y,
                  100,
                  -463.85,
                  0,
                  {{50, -8.1}, {200, -237.25}, {600, -446.25}, {1150, -463.85}, {1200, -463.85}}},
        TweenCase{"QuadOutStartedLater",
                  pv::ease::quadOut,
                  0.3,
                  TweenProp::X,
                  40,
                  -40,
                  200,
                  {{50, 15.55}, {150, -20}, {250, -37.8}, {300, -40}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tweens, AlphaIsNotRounded) {
    World w;
    auto* tile = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    tile->setAlpha(0);
    w.rt.tweens().to(*tile, 0.6, {{TweenProp::Alpha, 1}}, pv::ease::quintOut);
    w.rt.advance(200);
    // At t = 1/3 the eased value is about 0.868. Rounding to twentieths, as positions get, would
    // give 0.85 and make a fade visibly stepped.
    EXPECT_NEAR(tile->alpha(), 211.0 / 243, 1e-12);
    w.rt.advance(400);
    EXPECT_DOUBLE_EQ(tile->alpha(), 1);
}

TEST(Tweens, RelativeTargetsAddToWhereThePropertyStands) {
    World w;
    auto* tile = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    tile->setPosition(100, 20);
    w.rt.tweens().to(*tile, 0.6, {pv::by(TweenProp::X, 50), pv::by(TweenProp::Y, -30)});
    w.rt.advance(300); // t = 0.5, eased 0.75
    // 100 + 50 * 0.75 for x, and 20 - 30 * 0.75 for y: by gives a distance from the current value,
    // not a target.
    EXPECT_DOUBLE_EQ(tile->x(), 137.5);
    EXPECT_DOUBLE_EQ(tile->y(), -2.5);
    w.rt.advance(300);
    EXPECT_DOUBLE_EQ(tile->x(), 150);
    EXPECT_DOUBLE_EQ(tile->y(), -10);

    // Relative to where it stands when the new tween starts, not where the last one began.
    w.rt.tweens().to(*tile, 0.3, {pv::by(TweenProp::X, 50)});
    w.rt.advance(300);
    EXPECT_DOUBLE_EQ(tile->x(), 200);
}

TEST(Tweens, EndCallbackRunsOnceAtTheEnd) {
    World w;
    auto* tile = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    int ended = 0;
    uint32_t endedAt = 0;
    w.rt.tweens().to(*tile, 0.6, {{TweenProp::X, 300}}, pv::ease::quintOut, [&] {
        ++ended;
        endedAt = w.rt.now();
        // The final value is already set when the callback runs, so a callback may read the
        // property or start from it.
        EXPECT_DOUBLE_EQ(tile->x(), 300);
    });
    EXPECT_TRUE(w.rt.tweens().isTweening(*tile));
    w.rt.advance(550);
    EXPECT_EQ(ended, 0); // already at 300 once rounded, but not yet over
    w.rt.advance(50);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(endedAt, 600u);
    w.rt.advance(5000);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(w.rt.tweens().isTweening(*tile));
    EXPECT_EQ(w.rt.tweens().running(), 0);
}

TEST(Tweens, ZeroDurationLandsOnTheNextFrameWithOneCallback) {
    World w;
    auto* tile = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    int ended = 0;
    w.rt.tweens().to(*tile, 0, {{TweenProp::X, 42}}, pv::ease::quintOut, [&] { ++ended; });
    // One frame has to fall within these 17 ms. The longer advance that follows would reveal a
    // second callback.
    w.rt.advance(17);
    EXPECT_DOUBLE_EQ(tile->x(), 42);
    w.rt.advance(100);
    EXPECT_EQ(ended, 1);
}

TEST(Tweens, EndCallbackMayChainANewTweenOfTheSameObject) {
    World w;
    auto* tile = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    int settled = 0;
    w.rt.tweens().to(*tile, 0.6, {{TweenProp::X, 300}}, pv::ease::quintOut, [&] {
        // Started from inside the end callback of the first tween, at 600 ms, so the tweener has
        // to accept a new tween while it is finishing an old one. At 900 ms the second is at t =
        // 0.5, and 300 * 0.25 leaves 75.
        w.rt.tweens().to(*tile, 0.6, {{TweenProp::X, 0}}, pv::ease::quadOut, [&] { ++settled; });
    });
    w.rt.advance(900);
    EXPECT_DOUBLE_EQ(tile->x(), 75);
    w.rt.advance(300);
    EXPECT_DOUBLE_EQ(tile->x(), 0);
    EXPECT_EQ(settled, 1);
}

TEST(Tweens, KillTweensOfStopsOneObjectWhereItStands) {
    World w;
    auto* a = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    auto* b = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    int endedA = 0, endedB = 0;
    w.rt.tweens().to(*a, 0.6, {{TweenProp::X, 300}, {TweenProp::Alpha, 0}}, pv::ease::quintOut,
                     [&] { ++endedA; });
    w.rt.tweens().to(*b, 0.6, {{TweenProp::X, 300}}, pv::ease::quintOut, [&] { ++endedB; });
    w.rt.advance(200);
    // Killing freezes both properties at their value at 200 ms, neither jumping to the target nor
    // going back, and drops the end callback. The tween of b runs on untouched.
    w.rt.tweens().killTweensOf(*a);
    EXPECT_FALSE(w.rt.tweens().isTweening(*a));
    EXPECT_TRUE(w.rt.tweens().isTweening(*b));
    const double alphaThen = a->alpha();
    w.rt.advance(1000);
    EXPECT_DOUBLE_EQ(a->x(), 260.5);
    EXPECT_DOUBLE_EQ(a->alpha(), alphaThen);
    EXPECT_DOUBLE_EQ(b->x(), 300);
    EXPECT_EQ(endedA, 0);
    EXPECT_EQ(endedB, 1);
}

TEST(Tweens, NewTweenOfTheSamePropertyTakesItOver) {
    World w;
    auto* tile = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    int endedOld = 0, endedNew = 0;
    w.rt.tweens().to(*tile, 0.6, {{TweenProp::X, 300}, {TweenProp::Alpha, 0}}, pv::ease::quintOut,
                     [&] { ++endedOld; });
    w.rt.advance(200);
    ASSERT_DOUBLE_EQ(tile->x(), 260.5);
    w.rt.tweens().to(*tile, 0.2, {{TweenProp::X, 0}}, pv::ease::quadOut, [&] { ++endedNew; });
    w.rt.advance(100); // the new tween's t = 0.5: 260.5 * 0.25
    // 65.125 lies exactly between two twentieths (1302.5 of them) and is rounded up to 65.15.
    EXPECT_DOUBLE_EQ(tile->x(), 65.15);
    w.rt.advance(100);
    EXPECT_DOUBLE_EQ(tile->x(), 0);
    EXPECT_EQ(endedNew, 1);
    // The old tween keeps the property it still has, and ends as planned.
    w.rt.advance(300);
    // The old tween would have ended with x at 300. Its x has to stay dropped even after the new
    // tween is over, while alpha runs on to its end at 600 ms.
    EXPECT_DOUBLE_EQ(tile->x(), 0);
    EXPECT_DOUBLE_EQ(tile->alpha(), 0);
    EXPECT_EQ(endedOld, 1);
}

TEST(Tweens, TweenWhoseEveryPropertyIsTakenOverEnds) {
    World w;
    auto* tile = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    int endedOld = 0;
    w.rt.tweens().to(*tile, 0.6, {{TweenProp::X, 300}}, pv::ease::quintOut, [&] { ++endedOld; });
    w.rt.advance(200);
    w.rt.tweens().to(*tile, 1.0, {{TweenProp::X, -100}}, pv::ease::linear);
    // The old tween goes as soon as its last property is taken, without waiting for a frame, and
    // its end callback is not called.
    EXPECT_EQ(w.rt.tweens().running(), 1);
    w.rt.advance(500); // half of the new one: 260.5 - 360.5 / 2
    EXPECT_DOUBLE_EQ(tile->x(), 80.25);
    w.rt.advance(1000);
    EXPECT_DOUBLE_EQ(tile->x(), -100);
    EXPECT_EQ(endedOld, 0);
}

TEST(Tweens, TweensEndWithTheirObject) {
    World w;
    auto* tile = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    auto* other = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 100}));
    int ended = 0, otherEnded = 0;
    w.rt.tweens().to(*tile, 0.6, {{TweenProp::X, 300}}, pv::ease::quintOut, [&] { ++ended; });
    w.rt.tweens().to(*other, 0.6, {{TweenProp::X, 300}}, pv::ease::quintOut, [&] { ++otherEnded; });
    w.rt.advance(200);
    // The braces matter: removeChild hands back the ownership, and the object is destroyed when
    // gone leaves the block. From then on tile dangles, and only weak may be asked about it.
    Weak<pv::DisplayObject> weak = tile;
    { auto gone = w.rt.stage().removeChild(tile); }
    EXPECT_FALSE(weak);
    EXPECT_EQ(w.rt.tweens().running(), 1);
    w.rt.advance(1000);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(otherEnded, 1);
}

TEST(Tweens, ObjectDroppedByAFrameHandlerInTheMiddleOfItsTween) {
    World w;
    auto* holder = w.rt.stage().addChild(Owned<pv::Clip>(new pv::Clip(w.rt)));
    auto* tile = holder->addChild(box(w.rt, {0, 0, 100, 100}));
    int ended = 0;
    w.rt.tweens().to(*tile, 0.6, {{TweenProp::X, 300}}, pv::ease::quintOut, [&] { ++ended; });
    Handle everyFrame = holder->onEveryFrame([&] {
        // The check for children keeps later frames from passing the destroyed tile to removeChild
        // again. The removal happens during a frame, halfway through the tween, when the tweener
        // may still have work to do for that object.
        if (w.rt.now() >= 300 && holder->numChildren() > 0) {
            auto gone = holder->removeChild(tile);
        }
    });
    w.rt.advance(1000);
    EXPECT_EQ(holder->numChildren(), 0);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(w.rt.tweens().running(), 0);
}

TEST(Tweens, WidthTweenSetsTheScale) {
    World w;
    auto* tile = w.rt.stage().addChild(box(w.rt, {0, 0, 100, 50}));
    w.rt.tweens().to(*tile, 0.6, {{TweenProp::Width, 250}}, pv::ease::quintOut);
    w.rt.advance(600);
    EXPECT_DOUBLE_EQ(tile->width(), 250);
    // The box is 100 wide, so a width of 250 is reached by a horizontal scale of 250 / 100 = 2.5.
    // The height and its scale are left alone.
    EXPECT_DOUBLE_EQ(tile->scaleX(), 2.5);
    EXPECT_DOUBLE_EQ(tile->scaleY(), 1);
}

} // namespace
