/*
 * Dispatches events through a small tree of stage, outer and inner, and checks which listeners
 * run, in what order, and what survives when listeners change the tree or the registrations
 * meanwhile. The EventTree fixture builds the tree and keeps two shared records: a log of the
 * calls made through listen, and the handles that keep listeners registered. Tests register first,
 * then dispatch from code or send a pointer press and release at (200, 200), which lands on inner.
 * The later tests cover the lifetime of handles and of objects removed from inside their own
 * handlers.
 */
#include "FakeBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using pv::Clip;
using pv::DisplayObject;
using pv::Event;
using pv::EventPhase;
using pv::Handle;
using pv::Owned;
using pv::Weak;
using pv::testing::panel;
using pv::testing::World;
using Log = std::vector<std::string>;

// Leaving out a default label lets compilers warn when a phase is added to the enum but not
// handled here.
const char* phaseName(EventPhase p) {
    switch (p) {
    case EventPhase::Capturing:
        return "capture";
    case EventPhase::AtTarget:
        return "target";
    case EventPhase::Bubbling:
        return "bubble";
    case EventPhase::None:
        break;
    }
    return "none";
}

// stage > outer > inner, inner covering (150..250, 150..250) on the stage.
class EventTree : public ::testing::Test {
protected:
    // The parent's offset adds to the child's, 100 + 50, which puts inner's top left corner at
    // (150, 150). The outer clip has no art of its own, so without inner a tap there falls through
    // to the stage.
    EventTree() {
        outer = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
        outer->setName("outer");
        outer->setPosition(100, 100);
        inner = outer->addChild(panel(w.rt, "inner", {0, 0, 100, 100}, 50, 50));
    }

    /// Adds a listener that logs "<object>.<phase>.<tag>" and then runs `then`.
    void listen(DisplayObject* obj, const std::string& type, bool capture, const std::string& tag,
                std::function<void(Event&)> then = {}) {
        // The returned handle must be stored, because a listener is removed when its handle is
        // destroyed.
        handles.push_back(obj->addEventListener(
            type,
            [this, obj, tag, then](Event& e) {
                // These checks run in each logged call. They tie this helper to events dispatched
                // on inner, since an event with another target would fail here.
                EXPECT_EQ(e.currentTarget(), obj);
                EXPECT_EQ(e.target(), inner);
                // Logging comes before the extra action, so a listener that stops the event still
                // appears in the log.
                log.push_back(obj->name() + "." + phaseName(e.phase()) + "." + tag);
                // The default is an empty std::function, and calling one throws
                // std::bad_function_call.
                if (then)
                    then(e);
            },
            capture));
    }

    void listenEverywhere(const std::string& type) {
        for (DisplayObject* obj :
             {static_cast<DisplayObject*>(&w.rt.stage()), static_cast<DisplayObject*>(outer)}) {
            listen(obj, type, true, "a");
            listen(obj, type, false, "a");
        }
        // The target gets one ordinary listener and one capture listener with the same tag, so a
        // wrongly run capture listener would show up as a second "inner.target.a".
        listen(inner, type, false, "a");
        // Capture listeners of the target itself do not run: the target has no capture phase.
        listen(inner, type, true, "a");
    }

    // Members are destroyed in reverse order, so the handles go first and remove their listeners
    // while the World still exists. Moving w below them would turn that round.
    World w;
    Clip* outer = nullptr;
    Clip* inner = nullptr;
    Log log;
    std::vector<Handle> handles;
};

TEST_F(EventTree, RunsCaptureFromTheStageDownThenTargetThenBubbleUp) {
    const Log expected = {"stage.capture.a", "outer.capture.a", "inner.target.a", "outer.bubble.a",
                          "stage.bubble.a"};

    listenEverywhere("ping");
    Event ping("ping", true);
    EXPECT_TRUE(inner->dispatchEvent(ping));
    EXPECT_EQ(log, expected);
    // Once dispatch returns, the event is back in its idle state and no longer points at the last
    // object visited.
    EXPECT_EQ(ping.phase(), EventPhase::None);
    EXPECT_EQ(ping.currentTarget(), nullptr);

    // A real press takes the same path.
    log.clear();
    // The listeners for "ping" are still registered but hear a different type, so they add nothing
    // to the log.
    listenEverywhere(std::string(pv::EventType::PointerDown));
    w.rt.pointerDown(200, 200);
    EXPECT_EQ(log, expected);
}

// An event built without the bubbling flag skips the parents entirely, in the capture phase as
// well as on the way up.
TEST_F(EventTree, EventThatDoesNotBubbleReachesOnlyTheTarget) {
    // A custom event raised by a button for its owner's code, not for its parents.
    auto* button = outer->addChild(Owned<pv::Button>(new pv::Button(w.rt)));
    button->setName("okBtn");
    int onButton = 0, onParents = 0;
    handles.push_back(button->addEventListener("DATA_RETURNED", [&](Event&) { ++onButton; }));
    for (DisplayObject* obj :
         {static_cast<DisplayObject*>(&w.rt.stage()), static_cast<DisplayObject*>(outer)}) {
        handles.push_back(obj->addEventListener(
            "DATA_RETURNED", [&](Event&) { ++onParents; }, true));
        handles.push_back(obj->addEventListener(
            "DATA_RETURNED", [&](Event&) { ++onParents; }, false));
    }

    Event data("DATA_RETURNED");
    button->dispatchEvent(data);
    EXPECT_EQ(onButton, 1);
    EXPECT_EQ(onParents, 0);

    // The same name with bubbling on does reach them (both phases on both parents).
    Event bubbling("DATA_RETURNED", true);
    button->dispatchEvent(bubbling);
    EXPECT_EQ(onButton, 2);
    // Two parents with two listeners each make 4, all from the second dispatch, as the first one
    // left the count at 0.
    EXPECT_EQ(onParents, 4);
}

struct StopCase {
    const char* name;
    // Written in the same "<object>.<phase>.<tag>" form as the log, so the listener that stops is
    // also the last entry expected when it stops immediately.
    std::string stopAt; // the listener that stops
    bool immediately;
    Log expected;
};
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

// Uses WithParamInterface because EventTree already derives from Test, and TestWithParam would
// bring in a second Test base.
class StopPropagation : public EventTree, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopPropagation, EndsAfterTheCurrentObjectOrAtOnce) {
    const StopCase& c = GetParam();
    auto stopper = [&](const std::string& who) {
        // The name and the case are captured by value because the closure is stored in a listener
        // and outlives this call, where a reference to who would dangle.
        return [this, who, c](Event& e) {
            if (who != c.stopAt)
                return;
            if (c.immediately)
                e.stopImmediatePropagation();
            else
                e.stopPropagation();
        };
    };
    DisplayObject* stage = &w.rt.stage();
    // Two listeners per object and phase are what tells the two kinds of stop apart: a plain stop
    // at "a" still lets "b" on the same object run, an immediate one does not.
    for (const char* tag : {"a", "b"}) {
        listen(stage, "ping", true, tag, stopper(std::string("stage.capture.") + tag));
        listen(outer, "ping", true, tag, stopper(std::string("outer.capture.") + tag));
    }
    for (const char* tag : {"a", "b"}) {
        listen(inner, "ping", false, tag, stopper(std::string("inner.target.") + tag));
        listen(outer, "ping", false, tag, stopper(std::string("outer.bubble.") + tag));
        listen(stage, "ping", false, tag, stopper(std::string("stage.bubble.") + tag));
    }

    Event ping("ping", true);
    inner->dispatchEvent(ping);
    EXPECT_EQ(log, c.expected);
    // Stopping must leave its mark on the event, readable after dispatch. The NoStop case has no
    // stopping listener and is exempt.
    EXPECT_TRUE(ping.propagationStopped() || c.stopAt.empty());
}

// Take the stop at inner.target.a: stopPropagation still logs inner.target.b and then ends before
// outer bubbles, while the immediate form ends the log at inner.target.a. In the last case the
// stopping listener is the final one on outer, so all that is left to suppress is the stage.
INSTANTIATE_TEST_SUITE_P(
    Phases, StopPropagation,
    ::testing::Values(StopCase{"NoStop",
                               "",
                               false,
                               {"stage.capture.a", "stage.capture.b", "outer.capture.a", "outer.capture.b",
                                "inner.target.a", "inner.target.b", "outer.bubble.a", "outer.bubble.b",
                                "stage.bubble.a", "stage.bubble.b"}},
                      StopCase{"StageCaptureImmediately", "stage.capture.a", true, {"stage.capture.a"}},
                      StopCase{"OuterCapture",
                               "outer.capture.a",
                               false,
                               {"stage.capture.a", "stage.capture.b", "outer.capture.a", "outer.capture.b"}},
                      StopCase{"OuterCaptureImmediately",
                               "outer.capture.a",
                               true,
                               {"stage.capture.a", "stage.capture.b", "outer.capture.a"}},
                      StopCase{"Target",
                               "inner.target.a",
                               false,
                               {"stage.capture.a", "stage.capture.b", "outer.capture.a", "outer.capture.b",
                                "inner.target.a", "inner.target.b"}},
                      StopCase{"TargetImmediately",
                               "inner.target.a",
                               true,
                               {"stage.capture.a", "stage.capture.b", "outer.capture.a", "outer.capture.b",
                                "inner.target.a"}},
                      StopCase{"OuterBubble",
                               "outer.bubble.a",
                               false,
                               {"stage.capture.a", "stage.capture.b", "outer.capture.a", "outer.capture.b",
                                "inner.target.a", "inner.target.b", "outer.bubble.a", "outer.bubble.b"}},
                      StopCase{"OuterBubbleLastListenerImmediately",
                               "outer.bubble.b",
                               true,
                               {"stage.capture.a", "stage.capture.b", "outer.capture.a", "outer.capture.b",
                                "inner.target.a", "inner.target.b", "outer.bubble.a", "outer.bubble.b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The route is taken from the tree when dispatch starts. Moving inner under other in the target
// phase therefore changes the parent right away, yet the event still bubbles to outer and not to
// other.
TEST_F(EventTree, PathIsFixedBeforeTheFirstListenerRuns) {
    auto* other = w.rt.stage().addChild(Owned<Clip>(new Clip(w.rt)));
    other->setName("other");
    listen(inner, "ping", false, "a", [&](Event&) { other->addChild(static_cast<DisplayObject*>(inner)); });
    listen(outer, "ping", false, "a");
    listen(other, "ping", false, "a");

    Event ping("ping", true);
    inner->dispatchEvent(ping);
    EXPECT_EQ(inner->parent(), other);
    EXPECT_EQ(log, (Log{"inner.target.a", "outer.bubble.a"}));

    // The next event takes the new path.
    log.clear();
    Event again("ping", true);
    inner->dispatchEvent(again);
    EXPECT_EQ(log, (Log{"inner.target.a", "other.bubble.a"}));
}

// The return value of dispatchEvent is false once a listener has prevented the default, even if
// that listener sits on a parent and not on the target.
TEST_F(EventTree, PreventDefaultIsReportedByDispatch) {
    listen(outer, "ping", false, "a", [](Event& e) { e.preventDefault(); });
    Event ping("ping", true);
    EXPECT_FALSE(inner->dispatchEvent(ping));
    EXPECT_TRUE(ping.isDefaultPrevented());
}

TEST_F(EventTree, HigherPriorityRunsFirstAndEqualOnesInOrderAdded) {
    Log order;
    auto add = [&](const char* tag, int priority) {
        handles.push_back(inner->addEventListener(
            "ping", [&order, tag](Event&) { order.push_back(tag); }, false, priority));
    };
    // Added out of order on purpose. Sorting by falling priority gives 5, then 0, then -1, and the
    // pairs at 0 and -1 must keep the order in which they were added.
    add("low1", -1);
    add("mid1", 0);
    add("high", 5);
    add("mid2", 0);
    add("low2", -1);
    Event ping("ping");
    inner->dispatchEvent(ping);
    EXPECT_EQ(order, (Log{"high", "mid1", "mid2", "low1", "low2"}));
}

// Handles

struct HandleCase {
    const char* name;
    // Takes an optional so that a case can also end the handle's lifetime, which a plain reference
    // to a Handle would not allow.
    std::function<void(std::optional<Handle>&)> drop;
};
void PrintTo(const HandleCase& c, std::ostream* os) {
    *os << c.name;
}

class ListenerHandle : public EventTree, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(ListenerHandle, RemovesTheListener) {
    int calls = 0;
    std::optional<Handle> h = inner->addEventListener("ping", [&](Event&) { ++calls; });
    ASSERT_TRUE(inner->hasEventListener("ping"));
    GetParam().drop(h);
    EXPECT_FALSE(inner->hasEventListener("ping"));
    Event ping("ping");
    inner->dispatchEvent(ping);
    EXPECT_EQ(calls, 0);
}

// The first two cases differ by one character: h->reset() calls the handle's own reset, while
// h.reset() empties the optional and so runs the handle's destructor. Assigning an empty handle
// must drop the old registration as well.
INSTANTIATE_TEST_SUITE_P(Ways, ListenerHandle,
                         ::testing::Values(HandleCase{"Reset", [](auto& h) { h->reset(); }},
                                           HandleCase{"Destroyed", [](auto& h) { h.reset(); }},
                                           HandleCase{"OverwrittenByAnEmptyHandle",
                                                      [](auto& h) { *h = Handle(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Moving passes the duty to remove the listener to the new handle, so neither resetting nor
// destroying the old one has any effect. After release nobody has that duty, and the listener
// stays although its handle is gone.
TEST_F(EventTree, MovedHandleKeepsTheListenerAndReleasedOneLeavesItForGood) {
    int moved = 0, released = 0;
    Handle kept;
    {
        Handle first = inner->addEventListener("ping", [&](Event&) { ++moved; });
        kept = std::move(first);
        first.reset(); // the moved-from handle owns nothing any more
    }
    {
        Handle h = inner->addEventListener("ping", [&](Event&) { ++released; });
        h.release();
    }
    Event ping("ping");
    inner->dispatchEvent(ping);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(released, 1);

    // Assigning a new registration to a handle member drops the one it held.
    int replacement = 0;
    // The counter for the old listener stays at 1 through the second event, which shows that it
    // was dropped when the new one was assigned.
    kept = inner->addEventListener("ping", [&](Event&) { ++replacement; });
    Event again("ping");
    inner->dispatchEvent(again);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(replacement, 1);
}

TEST_F(EventTree, ListenerResettingItsOwnHandleRunsOnceAndLeavesOthersAlone) {
    int self = 0, after = 0;
    // Declared before the registration so that the closure can refer to it. The handle lives
    // outside the closure, so the reference stays good after the listener has been removed.
    Handle own;
    own = inner->addEventListener("ping", [&](Event&) {
        ++self;
        own.reset();
    });
    handles.push_back(inner->addEventListener("ping", [&](Event&) { ++after; }));
    // Three events show both halves of the rule: the first listener is gone after one call, and
    // removing it in mid-dispatch makes the second one miss none of the three.
    for (int i = 0; i < 3; ++i) {
        Event ping("ping");
        inner->dispatchEvent(ping);
    }
    EXPECT_EQ(self, 1);
    EXPECT_EQ(after, 3);
}

TEST_F(EventTree, ListenerReplacingItselfFromItsOwnHandler) {
    // The running closure is destroyed by the assignment; the new one waits for the next event.
    Log order;
    Handle h;
    h = inner->addEventListener("ping", [&, text = std::string("first")](Event&) {
        h = inner->addEventListener("ping", [&](Event&) { order.push_back("second"); });
        // The string belongs to the running closure and is read after the handle has been
        // overwritten. The closure's captures must therefore stay readable until it returns, even
        // though its registration has ended.
        order.push_back(text);
    });
    Event one("ping");
    inner->dispatchEvent(one);
    Event two("ping");
    inner->dispatchEvent(two);
    EXPECT_EQ(order, (Log{"first", "second"}));
}

// The dispatcher has to check that a listener is still registered just before calling it. A copy
// of the list taken at the start would still call later, and a fixed route alone would still call
// the one on outer.
TEST_F(EventTree, ListenerResettingAnotherHandleStopsItWithinTheSameEvent) {
    Handle later, onParent;
    int laterCalls = 0, parentCalls = 0;
    handles.push_back(inner->addEventListener("ping", [&](Event&) {
        later.reset();
        onParent.reset();
    }));
    // Registered after the resetting listener at equal priority, so its turn has not come when the
    // handle is reset.
    later = inner->addEventListener("ping", [&](Event&) { ++laterCalls; });
    onParent = outer->addEventListener("ping", [&](Event&) { ++parentCalls; });

    Event ping("ping", true);
    inner->dispatchEvent(ping);
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(parentCalls, 0);
    EXPECT_FALSE(outer->hasEventListener("ping"));
}

TEST_F(EventTree, ListenerAddedDuringDispatchWaitsForTheNextEvent) {
    int added = 0;
    bool once = false;
    handles.push_back(inner->addEventListener("ping", [&](Event&) {
        // The exchange returns the old value, so the first event goes on to register the two
        // listeners and the second event returns early. Without it the second event would register
        // two more.
        if (std::exchange(once, true))
            return;
        handles.push_back(inner->addEventListener("ping", [&](Event&) { ++added; }));
        // Priority 100 places this one ahead of the listener now running, a position already
        // passed, while the one above lands behind it. Neither may run in the current event, and
        // both run in the next, giving 2.
        handles.push_back(inner->addEventListener(
            "ping", [&](Event&) { ++added; }, false, 100));
    }));
    Event first("ping");
    inner->dispatchEvent(first);
    EXPECT_EQ(added, 0);
    Event second("ping");
    inner->dispatchEvent(second);
    EXPECT_EQ(added, 2);
}

TEST_F(EventTree, HandleOutlivingItsObjectIsHarmless) {
    Handle h = inner->addEventListener("ping", [](Event&) {});
    auto dropped = outer->removeChild(inner);
    // This destroys the object along with its listeners. The fixture's pointer is cleared next, as
    // it would dangle.
    dropped.reset();
    inner = nullptr;
    h.reset(); // must not touch the dispatcher that is gone (caught under ASan)
}

// Objects removed by their own handlers

struct RemovalCase {
    const char* name;
    bool byTap; // a real press and release, or a click dispatched by code
};
void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.name;
}

class RemovedByOwnHandler : public EventTree, public ::testing::WithParamInterface<RemovalCase> {};

// The closure gives up the last owner of inner while the event is still travelling, so destruction
// has to be put off until dispatch ends. Until then the second listener can read the target's
// name, and the route fixed at the start still takes the click to outer and the stage, once each.
TEST_P(RemovedByOwnHandler, IsGoneAfterTheEventWithoutCrashing) {
    // A Weak pointer reads as null once its object is destroyed, so the test can observe the
    // destruction without keeping the object alive.
    Weak<DisplayObject> weak = inner;
    int secondListener = 0, parentBubble = 0, stageClicks = 0;
    handles.push_back(inner->addEventListener(pv::EventType::Click, [&](Event&) {
        auto dropped = outer->removeChild(inner); // destroyed when this closure returns
    }));
    handles.push_back(inner->addEventListener(pv::EventType::Click, [&](Event& e) {
        // Still a whole object until the event has been handled.
        ++secondListener;
        EXPECT_EQ(e.target()->name(), "inner");
    }));
    handles.push_back(outer->addEventListener(pv::EventType::Click, [&](Event&) { ++parentBubble; }));
    handles.push_back(w.rt.stage().addEventListener(pv::EventType::Click, [&](Event&) { ++stageClicks; }));

    // Both ways must behave alike: a tap reaches the click through pointer input, whereas click()
    // starts it directly from code.
    if (GetParam().byTap) {
        w.rt.pointerDown(200, 200);
        w.rt.pointerUp(200, 200);
    } else {
        inner->click();
    }

    EXPECT_EQ(secondListener, 1);
    EXPECT_EQ(parentBubble, 1);
    EXPECT_EQ(stageClicks, 1);
    EXPECT_FALSE(weak);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(outer->numChildren(), 0);

    // A second tap on the same spot finds only the stage.
    w.rt.pointerDown(200, 200);
    w.rt.pointerUp(200, 200);
    EXPECT_EQ(parentBubble, 1);
    // With inner gone, outer has nothing to hit, so the stage itself is pressed and clicked. Its
    // count rises to 2 while outer's stays at 1.
    EXPECT_EQ(stageClicks, 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, RemovedByOwnHandler,
                         ::testing::Values(RemovalCase{"Tap", true}, RemovalCase{"CodeClick", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the removed branch contains the target instead of being it. Both objects must last until
// the click is handled and be gone after the release. The fixture's outer and inner pointers
// dangle from then on, so the checks use the weak ones and the stage.
TEST_F(EventTree, HandlerMayDropTheLayerItBelongsTo) {
    // A button inside a dialog closes the dialog.
    Weak<DisplayObject> dialog = outer, button = inner;
    handles.push_back(inner->addEventListener(
        pv::EventType::Click, [&](Event&) { auto closed = w.rt.stage().removeChild(outer); }));
    w.rt.pointerDown(200, 200);
    w.rt.pointerUp(200, 200);
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(button);
    EXPECT_EQ(w.rt.stage().numChildren(), 0);
}

// The object is already destroyed when pointerDown returns, not at the release. The release then
// finds the stage under the pointer, but the press did not begin there, so the stage hears
// PointerUp and no click is made.
TEST_F(EventTree, ObjectDroppedOnPressGetsNoClickAndTheStageHearsTheRelease) {
    Weak<DisplayObject> weak = inner;
    int clicks = 0, ups = 0;
    handles.push_back(inner->addEventListener(pv::EventType::PointerDown,
                                              [&](Event&) { auto dropped = outer->removeChild(inner); }));
    handles.push_back(w.rt.stage().addEventListener(pv::EventType::Click, [&](Event&) { ++clicks; }));
    handles.push_back(w.rt.stage().addEventListener(pv::EventType::PointerUp, [&](Event&) { ++ups; }));
    w.rt.pointerDown(200, 200);
    EXPECT_FALSE(weak);
    w.rt.pointerUp(200, 200);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(clicks, 0);
}

// The counterpart to the deferred cases: with no event in progress the Owned pointer alone
// decides, so the object lives while dropped is in scope and dies at the closing brace.
TEST_F(EventTree, ObjectDroppedOutsideAnyEventGoesAtOnce) {
    Weak<DisplayObject> weak = inner;
    {
        auto dropped = outer->removeChild(inner);
        ASSERT_TRUE(dropped);
        EXPECT_TRUE(weak);
    }
    EXPECT_FALSE(weak);
}

} // namespace
