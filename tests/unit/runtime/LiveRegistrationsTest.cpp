/*
 * Checks that live timers, delays and stage listeners can be traced to the object whose memory
 * holds their handle. kindsHeldBy reads the juggler's and the stage's lists and keeps the entries
 * whose holder address falls inside a given object; the tests then move, release, reset or destroy
 * the handles of a Layer and read the lists again. Counts of live objects show that none outlasts
 * its world.
 */
#include "FakeBackend.h"

#include "platform/time/Juggler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using pv::Clip;
using pv::DisplayObject;
using pv::Handle;
using pv::Owned;
using pv::testing::World;

// A layer that keeps its registrations as members, as the app's screens do.
class Layer : public Clip {
public:
    explicit Layer(pv::Runtime& rt)
        : Clip(rt)
        , poll(rt.juggler(), 100) {
        poll.onTick([] {});
        poll.start();
        wait = rt.juggler().delay(500, [] {});
        key = rt.stage().addEventListener(pv::EventType::KeyUp, [](pv::Event&) {});
    }
    pv::Timer poll;
    Handle wait;
    Handle key;
};

std::vector<std::string> kindsHeldBy(pv::Runtime& rt, const DisplayObject& owner) {
    std::vector<std::string> out;
    for (const auto& r : rt.juggler().live())
        if (owner.holdsAddress(r.holder))
            out.push_back(std::string(r.kind));
    for (const auto& l : rt.stage().liveListeners())
        if (owner.holdsAddress(l.holder))
            out.push_back(std::string(l.type));
    // Sorted, so the expected lists depend neither on registration order nor on the juggler being
    // read before the stage.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(LiveRegistrations, NameTheObjectThatHoldsThemAndFollowTheirHandlesMoves) {
    World w;
    // Declared after the world, so it is destroyed first, while the juggler and the stage its
    // handles belong to still exist.
    auto layer = Owned<Layer>(new Layer(w.rt));
    EXPECT_EQ(kindsHeldBy(w.rt, *layer), (std::vector<std::string>{"delay", "keyUp", "timer"}));

    // A handle moved out of the layer is no longer the layer's.
    Handle moved = std::move(layer->wait);
    EXPECT_EQ(kindsHeldBy(w.rt, *layer), (std::vector<std::string>{"keyUp", "timer"}));
    layer->wait = std::move(moved);
    EXPECT_EQ(kindsHeldBy(w.rt, *layer), (std::vector<std::string>{"delay", "keyUp", "timer"}));

    // A handle let go for good has no holder; a reset one is not live.
    layer->key.release();
    layer->wait.reset();
    layer->poll.stop();
    EXPECT_TRUE(kindsHeldBy(w.rt, *layer).empty());
    auto listeners = w.rt.stage().liveListeners();
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners[0].holder, nullptr);
}

TEST(LiveRegistrations, GoWithTheirObjectAndObjectsAreCounted) {
    // The count is shared by the whole process, so the test compares it with this starting value
    // and not with zero.
    const std::size_t before = DisplayObject::liveCount();
    {
        World w;
        auto layer = Owned<Layer>(new Layer(w.rt));
        EXPECT_TRUE(w.rt.liveObjects().count(layer.get()));
        EXPECT_GT(DisplayObject::liveCount(), before);
        // Only the difference is checked, so other entries in the juggler do not matter.
        const std::size_t timers = w.rt.juggler().live().size();
        layer.reset();
        w.rt.flush();
        EXPECT_EQ(w.rt.juggler().live().size(), timers - 2) << "the timer and the delay went";
        EXPECT_TRUE(w.rt.stage().liveListeners().empty());
    }
    EXPECT_EQ(DisplayObject::liveCount(), before);
}

TEST(LiveRegistrations, AnObjectHoldsOnlyItsOwnBlock) {
    World w;
    auto a = Owned<Layer>(new Layer(w.rt));
    auto b = Owned<Layer>(new Layer(w.rt));
    EXPECT_TRUE(a->holdsAddress(&a->poll));
    EXPECT_FALSE(a->holdsAddress(&b->poll));
    EXPECT_FALSE(b->holdsAddress(&a->key));
    EXPECT_FALSE(a->holdsAddress(nullptr));
}

} // namespace
