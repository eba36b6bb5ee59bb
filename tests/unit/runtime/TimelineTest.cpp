/*
 * Plays small clips built from JSON art on a runtime made from the fake backend, and checks what
 * their timelines do as the clock moves. The fixture registers the art before any clip is created,
 * puts clips on the stage and steps the clock until a given number of frames has passed.
 * Expectations then read the current frame, the playing state, the children's visibility and
 * position, and the order in which frame scripts ran. A second fixture watches the runtime's
 * revision number to tell frames that change the picture from frames that don't.
 */
#include "FakeBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pv::Clip;
using pv::Handle;
using pv::Owned;
using pv::testing::World;

/// A 60-frame loader: "dot" shows on frame 1 only, "ring" from frame 2 on, "slider" moves from
/// x 0 on frame 1 to x 100 on frame 11.
std::string loaderArt(const std::string& name, const std::string& stops) {
    const std::string shape = R"("items": [ { "type": "rect", "rect": [0, 0, 10, 10], "fill": "#336699" } ])";
    return R"({ "name": ")" + name + R"(", "frames": 60, "stops": )" + stops + R"(,
        "children": [
          { "kind": "shape", "name": "dot", "frames": [1, 1], )" +
           shape + R"( },
          { "kind": "shape", "name": "ring", "frames": [2, 60], )" +
           shape + R"( },
          { "kind": "shape", "name": "slider", "x": 0, "frames": [1, 11], "to": { "x": 100 }, )" +
           shape + R"( }
        ] })";
}

/// Stops itself by code rather than by its art.
class SelfStoppingLoader : public Clip {
public:
    // The base constructor has already applied frame 1 when this body runs, so the members can
    // record what a subclass constructor sees.
    explicit SelfStoppingLoader(pv::Runtime& rt)
        : Clip(rt, "scriptedLoader") {
        framesAtCreation = currentFrame();
        dotShownAtCreation = getChildByName("dot") && getChildByName("dot")->visible();
        addFrameScript(50, [this] { stop(); });
    }
    // Holds a frame number, not a count: 1 when the timeline is ready in time.
    int framesAtCreation = 0;
    bool dotShownAtCreation = false;
};

class Timeline : public ::testing::Test {
protected:
    // The stop lists are the difference: frame 50, none, and frame 1. "scriptedLoader" has no stop
    // in its art because the class registered under that name adds one by script.
    Timeline() {
        w.lib.addClip(loaderArt("artLoader", "[50]"));
        w.lib.addClip(loaderArt("scriptedLoader", "[]"));
        w.lib.addClip(loaderArt("stillLoader", "[1]"));
        w.rt.registerClass<SelfStoppingLoader>("scriptedLoader");
    }

    // The stage takes ownership. The returned pointer is valid until the clip is removed from it.
    Clip* make(const std::string& name) {
        auto clip = w.rt.createAs<Clip>(name);
        EXPECT_TRUE(clip) << name;
        return w.rt.stage().addChild(std::move(clip));
    }

    // Steps by 1 ms because frames don't fall at equal whole-millisecond distances. The loop ends
    // on the very millisecond of the n-th frame, so no further frame slips in.
    void frames(int n) {
        const uint64_t target = w.rt.juggler().frameCount() + static_cast<uint64_t>(n);
        while (w.rt.juggler().frameCount() < target)
            w.rt.advance(1);
    }

    World w;
};

// The parameter is the name of the library clip to create, so both ways of stopping must meet the
// same expectations.
class StopsItself : public Timeline, public ::testing::WithParamInterface<const char*> {};

TEST_P(StopsItself, AtFrameFiftyWhileItsEveryFrameHandlerGoesOn) {
    Clip* loader = make(GetParam());
    std::vector<int> seen;
    Handle everyFrame = loader->onEveryFrame([&] { seen.push_back(loader->currentFrame()); });
    EXPECT_TRUE(loader->isPlaying());
    EXPECT_EQ(loader->totalFrames(), 60);

    // Creation shows frame 1, so 48 ticks lead to frame 49, the last one before the stop.
    frames(48);
    EXPECT_EQ(loader->currentFrame(), 49);
    EXPECT_TRUE(loader->isPlaying());
    frames(1);
    EXPECT_EQ(loader->currentFrame(), 50);
    EXPECT_FALSE(loader->isPlaying());

    frames(100);
    EXPECT_EQ(loader->currentFrame(), 50);
    // 48 + 1 + 100 ticks were heard, including those after the stop. This is an assertion because
    // the lines below index into the vector.
    ASSERT_EQ(seen.size(), 149u);
    EXPECT_EQ(seen.front(), 2);
    // Index 48 is the 49th tick. The first tick already reports frame 2, so this one reports frame
    // 50.
    EXPECT_EQ(seen[48], 50);
    EXPECT_EQ(seen.back(), 50);

    everyFrame.reset();
    frames(10);
    EXPECT_EQ(seen.size(), 149u);
}

INSTANTIATE_TEST_SUITE_P(ByArtOrByScript, StopsItself, ::testing::Values("artLoader", "scriptedLoader"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(Timeline, FrameOneIsShownAtCreation) {
    Clip* loader = make("artLoader");
    EXPECT_EQ(loader->currentFrame(), 1);
    EXPECT_TRUE(loader->getChildByName("dot")->visible());
    EXPECT_FALSE(loader->getChildByName("ring")->visible());
    EXPECT_DOUBLE_EQ(loader->getChildByName("slider")->x(), 0);

    // Never put on the stage: the values come from the constructor alone, without a tick.
    auto scripted = w.rt.createAs<SelfStoppingLoader>("scriptedLoader");
    ASSERT_TRUE(scripted);
    EXPECT_EQ(scripted->framesAtCreation, 1);
    EXPECT_TRUE(scripted->dotShownAtCreation);

    frames(1);
    EXPECT_EQ(loader->currentFrame(), 2);
    EXPECT_FALSE(loader->getChildByName("dot")->visible());
    EXPECT_TRUE(loader->getChildByName("ring")->visible());
}

// The position is linear in the frame number: x = 100 * (frame - 1) / 10. Frame 12 is past the
// span, so the slider is hidden though it can still be found by name.
TEST_F(Timeline, TracksMoveChildrenBetweenTheirFrames) {
    Clip* loader = make("artLoader");
    frames(5); // frame 6: half way from frame 1 to frame 11
    EXPECT_DOUBLE_EQ(loader->getChildByName("slider")->x(), 50);
    frames(5);
    EXPECT_DOUBLE_EQ(loader->getChildByName("slider")->x(), 100);
    frames(1);
    EXPECT_FALSE(loader->getChildByName("slider")->visible());
}

TEST_F(Timeline, StopOnFrameOneHoldsFromTheStart) {
    Clip* still = make("stillLoader");
    int everyFrame = 0;
    Handle h = still->onEveryFrame([&] { ++everyFrame; });
    // Checked before the first tick: a stop on frame 1 takes effect at creation, not when the
    // frame is next entered.
    EXPECT_FALSE(still->isPlaying());
    frames(30);
    EXPECT_EQ(still->currentFrame(), 1);
    EXPECT_EQ(everyFrame, 30);
}

TEST_F(Timeline, GotoAndStopAndGotoAndPlay) {
    Clip* loader = make("artLoader");
    std::vector<int> scripts;
    loader->addFrameScript(10, [&] { scripts.push_back(10); });
    // The clip already stands on frame 1, and adding a script for the current frame doesn't run
    // it. It first runs when the timeline loops back.
    loader->addFrameScript(1, [&] { scripts.push_back(1); });

    loader->gotoAndStop(10);
    EXPECT_EQ(loader->currentFrame(), 10);
    EXPECT_FALSE(loader->isPlaying());
    // The target frame's script has run by the time the call returns, and it doesn't repeat while
    // the clip stands there.
    EXPECT_EQ(scripts, (std::vector<int>{10}));
    frames(20);
    EXPECT_EQ(loader->currentFrame(), 10);

    // Jumping from 10 to 55 passes over the stop at 50 without being caught by it.
    loader->gotoAndPlay(55);
    EXPECT_EQ(loader->currentFrame(), 55);
    EXPECT_TRUE(loader->isPlaying());
    frames(5);
    EXPECT_EQ(loader->currentFrame(), 60);
    frames(1); // loops
    EXPECT_EQ(loader->currentFrame(), 1);
    EXPECT_EQ(scripts, (std::vector<int>{10, 1}));
    EXPECT_TRUE(loader->getChildByName("dot")->visible());
    frames(49); // and stops again at the art's stop
    EXPECT_EQ(loader->currentFrame(), 50);
    EXPECT_FALSE(loader->isPlaying());
    EXPECT_EQ(scripts, (std::vector<int>{10, 1, 10}));

    // Playing from a stop frame leaves it. The stop acts on arrival, so it doesn't hold the clip a
    // second time.
    loader->play();
    frames(1);
    EXPECT_EQ(loader->currentFrame(), 51);
    loader->stop();
    frames(3);
    EXPECT_EQ(loader->currentFrame(), 51);
}

TEST_F(Timeline, GotoClampsToTheTimeline) {
    Clip* loader = make("artLoader");
    loader->gotoAndStop(99);
    EXPECT_EQ(loader->currentFrame(), 60);
    loader->gotoAndStop(0);
    EXPECT_EQ(loader->currentFrame(), 1);
    // Moves one frame on without starting playback.
    loader->nextFrame();
    EXPECT_EQ(loader->currentFrame(), 2);
    EXPECT_FALSE(loader->isPlaying());
}

// A clip without art has one frame, so there is nothing to play and play() leaves it stopped. Its
// handlers are still called on each of the 12 frames.
TEST_F(Timeline, SingleFrameClipStandsStillButHearsEveryFrame) {
    auto* plain = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
    int ticks = 0;
    Handle h = plain->onEveryFrame([&] { ++ticks; });
    plain->play();
    EXPECT_FALSE(plain->isPlaying());
    frames(12);
    EXPECT_EQ(ticks, 12);
    EXPECT_EQ(plain->currentFrame(), 1);
}

TEST_F(Timeline, ClipDroppedByItsOwnFrameScript) {
    Clip* loader = make("artLoader");
    pv::Weak<pv::DisplayObject> weak = loader;
    int afterwards = 0;
    Handle h = loader->onEveryFrame([&] { ++afterwards; });
    // `gone` receives ownership and dies at the end of the lambda, so the clip is destroyed while
    // its own frame script is still running.
    loader->addFrameScript(5, [&] { auto gone = w.rt.stage().removeChild(loader); });
    frames(4);
    EXPECT_FALSE(weak);
    const int atDrop = afterwards;
    // The ticks for frames 2, 3 and 4 were surely heard. Whether the tick that reaches frame 5 is
    // heard depends on the order of script and handler, so the test leaves that open.
    EXPECT_GE(atDrop, 3);
    frames(20);
    EXPECT_EQ(afterwards, atDrop);
}

/// What a frame change paints: a 120-frame clip with a still child, a spanned child and a slider.
class FrameRevision : public Timeline {
protected:
    // "sliding" covers 119 units in 119 steps, so x equals the frame number minus 1.
    FrameRevision() {
        const std::string shape =
            R"("items": [ { "type": "rect", "rect": [0, 0, 10, 10], "fill": "#336699" } ])";
        w.lib.addClip(R"({ "name": "bare", "frames": 120, "children": [
            { "kind": "shape", "name": "still", "x": 5, )" +
                      shape + R"( } ] })");
        w.lib.addClip(R"({ "name": "spanned", "frames": 120, "children": [
            { "kind": "shape", "name": "badge", "frames": [10, 20], )" +
                      shape + R"( } ] })");
        w.lib.addClip(R"({ "name": "sliding", "frames": 120, "children": [
            { "kind": "shape", "name": "slider", "x": 0, "frames": [1, 120], "to": { "x": 119 }, )" +
                      shape + R"( } ] })");
    }

    /// The revision after each of `n` frames.
    std::vector<uint64_t> revisions(int n) {
        std::vector<uint64_t> seen;
        for (int i = 0; i < n; ++i) {
            frames(1);
            seen.push_back(w.rt.revision());
        }
        return seen;
    }
};

TEST_F(FrameRevision, ATimelineWithoutTracksRunsItsScriptsButMarksNothing) {
    Clip* bare = make("bare");
    std::vector<int> scripts;
    int everyFrame = 0;
    bare->addFrameScript(50, [&] { scripts.push_back(50); });
    bare->addFrameScript(100, [&] { scripts.push_back(100); });
    Handle h = bare->onEveryFrame([&] { ++everyFrame; });
    frames(1); // the first tick may paint what was added
    const uint64_t before = w.rt.revision();

    frames(100);
    EXPECT_EQ(w.rt.revision(), before);
    EXPECT_EQ(bare->currentFrame(), 102);
    EXPECT_EQ(scripts, (std::vector<int>{50, 100}));
    EXPECT_EQ(everyFrame, 101);

    frames(20); // looping back to frame 1 marks nothing either
    // From 102, 18 ticks reach 120, the next wraps to 1 and the last gives 2.
    EXPECT_EQ(bare->currentFrame(), 2);
    EXPECT_EQ(w.rt.revision(), before);
}

TEST_F(FrameRevision, ATrackThatMovesAChildMarksEveryFrame) {
    Clip* sliding = make("sliding");
    frames(1);
    uint64_t last = w.rt.revision();
    for (uint64_t r : revisions(50)) {
        EXPECT_GT(r, last) << "at frame " << sliding->currentFrame();
        last = r;
    }
    // 51 ticks after creation the clip is on frame 52.
    EXPECT_DOUBLE_EQ(sliding->getChildByName("slider")->x(), 51);
}

TEST_F(FrameRevision, AChildMarksWhereItsSpanBeginsAndEnds) {
    Clip* spanned = make("spanned");
    ASSERT_FALSE(spanned->getChildByName("badge")->visible());
    frames(1);                                        // frame 2
    const std::vector<uint64_t> seen = revisions(30); // frames 3 to 32
    for (size_t i = 1; i < seen.size(); ++i) {
        // The first entry belongs to frame 3, so index 7 is frame 10 and index 18 is frame 21.
        // Between those two the badge stays visible and the revision must not change.
        const int frame = static_cast<int>(i) + 3;
        const bool edge = frame == 10 || frame == 21; // shown from 10, gone at 21
        EXPECT_EQ(seen[i] != seen[i - 1], edge) << "at frame " << frame;
    }
    EXPECT_FALSE(spanned->getChildByName("badge")->visible());
}

} // namespace
