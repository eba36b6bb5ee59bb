/*
 * Drives a juggler's clock by hand and checks when its timers, delays and frame hooks fire, in
 * what order, and what cancels them. Handlers log the clock as they see it, so one long advance
 * can be checked event by event. Further tests destroy timers, their owners or the juggler at
 * awkward moments, such as inside a running handler. The last ones go through a whole runtime,
 * whose clock is its juggler's.
 */
#include "FakeBackend.h"

#include "platform/time/Juggler.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using pv::Handle;
using pv::Juggler;
using pv::Owned;
using pv::Timer;
using pv::testing::World;

// One log entry: which handler ran and the clock at that moment. The defaulted comparison lets
// whole logs be compared at once.
struct Fired {
    std::string what;
    uint32_t at;
    bool operator==(const Fired&) const = default;
};

// Makes failed log comparisons readable, for example fast@100.
std::ostream& operator<<(std::ostream& os, const Fired& f) {
    return os << f.what << "@" << f.at;
}

TEST(Juggler, FramesFallOnWholeMillisecondsRoundedUp) {
    Juggler j;
    std::vector<uint32_t> frames;
    Handle h = j.onFrame([&] { frames.push_back(j.now()); });
    j.advance(16);
    EXPECT_TRUE(frames.empty());
    j.advance(1);
    j.advance(100 - 17);
    EXPECT_EQ(frames, (std::vector<uint32_t>{17, 34, 50, 67, 84, 100}));
    j.advance(900);
    EXPECT_EQ(j.frameCount(), 60u);
    EXPECT_EQ(j.now(), 1000u);
}

TEST(Juggler, EverythingDueWithinOneAdvanceFiresInTimeOrder) {
    Juggler j;
    std::vector<Fired> log;
    // The third argument is the repeat count. `fast` leaves it out and goes on ticking.
    Timer slow(j, 300, 1), fast(j, 100), mid(j, 200, 1);
    slow.onTick([&] { log.push_back({"slow", j.now()}); });
    fast.onTick([&] { log.push_back({"fast", j.now()}); });
    mid.onTick([&] { log.push_back({"mid", j.now()}); });
    slow.start();
    fast.start();
    mid.start();
    // The handles must stay alive until the advance, as destroying one cancels its delay.
    Handle d1 = j.delay(250, [&] { log.push_back({"delay250", j.now()}); });
    Handle d2 = j.delay(150, [&] { log.push_back({"delay150", j.now()}); });

    j.advance(400);
    // Ties go in the order the timers were (re)scheduled: `fast` rescheduled itself at 100.
    const std::vector<Fired> expected = {{"fast", 100},     {"delay150", 150}, {"mid", 200},  {"fast", 200},
                                         {"delay250", 250}, {"slow", 300},     {"fast", 300}, {"fast", 400}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(j.now(), 400u);
}

// The new timer counts from 100, the time of the running handler, and not from 1000 where the
// advance ends. It is therefore due at 150, inside the same call.
TEST(Juggler, TimerStartedInAHandlerFiresWithinTheSameAdvanceWhenDue) {
    Juggler j;
    std::vector<Fired> log;
    Timer second(j, 50, 1);
    second.onTick([&] { log.push_back({"second", j.now()}); });
    Handle d = j.delay(100, [&] {
        log.push_back({"first", j.now()});
        second.start();
    });
    j.advance(1000);
    EXPECT_EQ(log, (std::vector<Fired>{{"first", 100}, {"second", 150}}));
}

TEST(Juggler, TimerRestartedByItsOwnHandlerGetsAFreshFullDelay) {
    Juggler j;
    std::vector<uint32_t> ticks;
    Timer t(j, 100);
    t.onTick([&] {
        ticks.push_back(j.now());
        // Stopping drops the pending schedule but keeps the count, which is why it reaches 5
        // despite the restarts.
        t.stop();
        if (ticks.size() == 2)
            t.setDelay(250); // the restart counts the new delay in full from now
        t.start();
    });
    t.start();
    j.advance(1000);
    // The new delay applies from 200 on: 450, 700, 950. The next tick, at 1200, lies beyond the
    // advance.
    EXPECT_EQ(ticks, (std::vector<uint32_t>{100, 200, 450, 700, 950}));
    EXPECT_TRUE(t.running());
    EXPECT_EQ(t.currentCount(), 5);
}

TEST(Juggler, TimerRestartedFromElsewhereStartsItsDelayAgain) {
    Juggler j;
    std::vector<uint32_t> ticks;
    Timer t(j, 100);
    t.onTick([&] { ticks.push_back(j.now()); });
    t.start();
    // The restart at 250 discards the tick that was due at 300. The next ones are 350 and 450.
    Handle d = j.delay(250, [&] {
        t.stop();
        t.start();
    });
    j.advance(500);
    EXPECT_EQ(ticks, (std::vector<uint32_t>{100, 200, 350, 450}));
}

TEST(Juggler, GateTimerStopsItselfOnceReady) {
    // The waiting pattern of the screens: poll until ready, then stand still.
    Juggler j;
    int polls = 0;
    Timer gate(j, 100);
    gate.onTick([&] {
        // Stopped first and started again only when another poll is needed, so returning early is
        // enough to end the polling at 300 ms.
        gate.stop();
        if (++polls == 3)
            return;
        gate.start();
    });
    gate.start();
    j.advance(1000);
    EXPECT_EQ(polls, 3);
    EXPECT_FALSE(gate.running());
}

TEST(Juggler, RepeatCountEndsTheTimerWithOneCompletion) {
    Juggler j;
    std::vector<Fired> log;
    Timer t(j, 100, 3);
    // The count already includes the running tick, so the first one logs tick1.
    t.onTick([&] { log.push_back({"tick" + std::to_string(t.currentCount()), j.now()}); });
    t.onComplete([&] { log.push_back({"complete", j.now()}); });
    t.start();
    j.advance(1000);
    // Completion comes after the last tick, at the same clock time.
    EXPECT_EQ(log, (std::vector<Fired>{{"tick1", 100}, {"tick2", 200}, {"tick3", 300}, {"complete", 300}}));
    EXPECT_FALSE(t.running());
    EXPECT_EQ(t.currentCount(), 3);

    // Finished: starting again does nothing until it is reset.
    t.start();
    j.advance(1000);
    EXPECT_EQ(log.size(), 4u);
    t.reset();
    EXPECT_EQ(t.currentCount(), 0);
    t.start();
    // The clock stands at 2000 here. Three ticks at 2100, 2200 and 2300 plus one completion bring
    // the log from 4 entries to 8.
    j.advance(350);
    EXPECT_EQ(log.size(), 8u);
    EXPECT_EQ(log.back(), (Fired{"complete", 2300}));
}

TEST(Juggler, StoppedTimerKeepsItsCount) {
    Juggler j;
    int ticks = 0;
    Timer t(j, 100, 3);
    t.onTick([&] { ++ticks; });
    t.start();
    j.advance(250);
    t.stop();
    j.advance(1000);
    EXPECT_EQ(ticks, 2);
    // Two of the three ticks are used up, so one more follows at 1350 and the timer ends, though
    // the advance has room for more.
    t.start();
    j.advance(1000);
    EXPECT_EQ(ticks, 3);
}

struct LongCase {
    const char* name;
    uint64_t step; // how the clock moves: one advance, or frame-sized steps
};
// Found by GoogleTest when it prints the parameter.
void PrintTo(const LongCase& c, std::ostream* os) {
    *os << c.name;
}

class LongTimer : public ::testing::TestWithParam<LongCase> {};

// 52.5 minutes are 3,150,000 ms. A timer and a delay of that length must fire on that exact
// millisecond, however the clock is moved there.
TEST_P(LongTimer, FiftyTwoAndAHalfMinutesFireExactlyOnceAtThatTime) {
    constexpr uint32_t delay = 3'150'000;
    Juggler j;
    std::vector<uint64_t> timerAt, delayAt;
    Timer t(j, delay, 1);
    t.onTick([&] { timerAt.push_back(j.now64()); });
    t.start();
    Handle d = j.delay(delay, [&] { delayAt.push_back(j.now64()); });

    const uint64_t step = GetParam().step;
    uint64_t elapsed = 0;
    // The strict comparison keeps `elapsed` below `delay`, so the unsigned subtraction after the
    // loop can't wrap. With steps of 997 the loop ends at 3,149,523 and 476 ms remain to the last
    // millisecond before the due time. With one step as long as the delay the loop doesn't run at
    // all.
    while (elapsed + step < delay) {
        j.advance(step);
        elapsed += step;
    }
    j.advance(delay - 1 - elapsed);
    EXPECT_TRUE(timerAt.empty());
    EXPECT_TRUE(delayAt.empty());
    j.advance(1);
    EXPECT_EQ(timerAt, (std::vector<uint64_t>{delay}));
    EXPECT_EQ(delayAt, (std::vector<uint64_t>{delay}));
    // Twice the delay again, to show that neither of them comes round a second time.
    j.advance(2 * uint64_t{delay});
    EXPECT_EQ(timerAt.size(), 1u);
    EXPECT_EQ(delayAt.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Clock, LongTimer,
                         ::testing::Values(LongCase{"OneAdvance", 3'150'000}, LongCase{"FrameSteps", 16},
                                           LongCase{"OddSteps", 997}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Juggler, DelayRunsOnceAndItsHandleCancelsIt) {
    Juggler j;
    int ran = 0, cancelled = 0, destroyed = 0, released = 0;
    Handle once = j.delay(100, [&] { ++ran; });
    Handle reset = j.delay(100, [&] { ++cancelled; });
    // The optional lets the test destroy the handle at a chosen point, as distinct from calling
    // reset() on it.
    std::optional<Handle> scoped = j.delay(100, [&] { ++destroyed; });
    {
        Handle h = j.delay(100, [&] { ++released; });
        // Gives up control without cancelling: the delay still runs although the handle dies at
        // the end of this block.
        h.release();
    }
    reset.reset();
    scoped.reset();
    j.advance(99);
    EXPECT_EQ(ran, 0);
    j.advance(1000);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(released, 1);
    once.reset(); // after it ran: harmless
    EXPECT_EQ(ran, 1);
}

TEST(Juggler, DelayCancelledByAnotherDueAtTheSameTime) {
    Juggler j;
    int second = 0;
    // Declared ahead of `a` so that the first callback can capture it; it gets its delay
    // afterwards.
    Handle b;
    // Both are due at 100 and this one was scheduled first. Cancelling must work even on a
    // callback whose time has already come, so the due callbacks can't be treated as a fixed
    // batch.
    Handle a = j.delay(100, [&] { b.reset(); });
    b = j.delay(100, [&] { ++second; });
    j.advance(200);
    EXPECT_EQ(second, 0);
}

TEST(Juggler, FrameHookAddedDuringATickWaitsAndResetOneStops) {
    Juggler j;
    int outer = 0, added = 0;
    Handle late;
    Handle h = j.onFrame([&] {
        // Adds the second hook on the first frame alone. It misses the frame being delivered and
        // is first called on the next one, at 34 ms.
        if (outer++ == 0)
            late = j.onFrame([&] { ++added; });
    });
    j.advance(17); // one frame
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(added, 0);
    j.advance(17);
    EXPECT_EQ(added, 1);
    late.reset();
    j.advance(100);
    EXPECT_EQ(added, 1);
}

TEST(Juggler, NextDueIsTheEarlierOfFrameAndTimer) {
    Juggler j;
    Timer t(j, 5, 1);
    t.start();
    EXPECT_EQ(j.nextDue(), 5u);
    j.advance(5);
    // An absolute clock time, not the time left: the first frame is at 17, while only 12 ms
    // remain.
    EXPECT_EQ(j.nextDue(), 17u);
}

// Timers that die with their owner, or in their own handler.

struct HandlerDropCase {
    const char* name;
    // 0 repeats without end, 1 fires once.
    int repeatCount;
};
void PrintTo(const HandlerDropCase& c, std::ostream* os) {
    *os << c.name;
}

class TimerDestroyedByItsHandler : public ::testing::TestWithParam<HandlerDropCase> {};

TEST_P(TimerDestroyedByItsHandler, IsHarmless) {
    // A class that lets its timer go from the tick itself (`m_timer.reset()`).
    Juggler j;
    int ticks = 0, completions = 0;
    auto timer = std::make_unique<Timer>(j, 100, GetParam().repeatCount);
    timer->onTick([&] {
        ++ticks;
        // Destroys the timer while its tick is running. The repeating one must not schedule itself
        // again, and the one-shot must not go on to its completion handler, which would otherwise
        // follow this tick.
        timer.reset();
    });
    timer->onComplete([&] { ++completions; });
    timer->start();
    j.advance(1000);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(completions, 0);
}

INSTANTIATE_TEST_SUITE_P(Timers, TimerDestroyedByItsHandler,
                         ::testing::Values(HandlerDropCase{"Repeating", 0}, HandlerDropCase{"OneShot", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Juggler, TimerOutlivingItsJugglerIsHarmless) {
    auto j = std::make_unique<Juggler>();
    Timer t(*j, 100);
    t.start();
    // The timer is still running at this point, so its destructor has to cope with a juggler that
    // no longer exists.
    j.reset();
    // `t` goes at the end of the scope, after its juggler.
}

/// A screen that polls on a timer, as the app's classes keep theirs.
class Poller : public pv::Clip {
public:
    // The counter belongs to the caller and must outlive the poller, so that it can still be read
    // after the drop. The box covers the point that the tap test presses.
    Poller(pv::Runtime& rt, int& ticks)
        : Clip(rt)
        , m_timer(rt.juggler(), 100) {
        addChild(pv::testing::box(rt, {0, 0, 100, 100}));
        m_timer.onTick([&ticks] { ++ticks; });
        m_timer.start();
    }

private:
    // Held by value, so it is destroyed together with the poller and its pending tick goes with
    // it.
    Timer m_timer;
};

struct DropCase {
    const char* name;
    // The expected count both at the drop and long after it.
    int ticksBeforeDrop;
};
void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

class TimerOfADestroyedObject : public ::testing::TestWithParam<DropCase> {};

TEST_P(TimerOfADestroyedObject, NeverFires) {
    World w;
    int ticks = 0;
    // A string, so that the comparisons below look at the text and not at pointers.
    const std::string how = GetParam().name;
    // Declared before the poller is created, so both handles are still there when it dies.
    Handle closer, tapClose;
    if (how == "InAnEarlierHandlerAtTheSameTime") {
        // Scheduled before the poller's timer, so at 100 ms it runs first.
        closer = w.rt.juggler().delay(100, [&] { w.rt.stage().removeChildren(); });
    }
    auto* poller = w.rt.stage().addChild(Owned<Poller>(new Poller(w.rt, ticks)));
    pv::Weak<pv::DisplayObject> weak = poller;
    tapClose = poller->addEventListener(pv::EventType::Click,
                                        [&](pv::Event&) { auto closed = w.rt.stage().removeChild(poller); });
    // Long enough for one tick at 100 ms, and short of the second at 200. In the earlier-handler
    // case the poller is already gone before its first tick.
    w.rt.advance(150);
    if (how == "OutsideEvents") {
        auto closed = w.rt.stage().removeChild(poller);
    } else if (how == "InATapHandler") {
        w.rt.pointerDown(50, 50);
        w.rt.pointerUp(50, 50);
    }
    EXPECT_FALSE(weak);
    EXPECT_EQ(ticks, GetParam().ticksBeforeDrop);
    w.rt.advance(10'000);
    EXPECT_EQ(ticks, GetParam().ticksBeforeDrop);
}

INSTANTIATE_TEST_SUITE_P(Ways, TimerOfADestroyedObject,
                         ::testing::Values(DropCase{"OutsideEvents", 1}, DropCase{"InATapHandler", 1},
                                           DropCase{"InAnEarlierHandlerAtTheSameTime", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RuntimeTimers, TheClockIsTheJugglers) {
    World w;
    std::vector<uint32_t> seen;
    Timer t(w.rt.juggler(), 250);
    t.onTick([&] { seen.push_back(w.rt.now()); });
    t.start();
    w.rt.advance(600);
    EXPECT_EQ(seen, (std::vector<uint32_t>{250, 500}));
    EXPECT_EQ(w.rt.now(), 600u);
    EXPECT_EQ(w.rt.now(), w.rt.juggler().now());
    // 600 ms at 60 frames a second make 36 frames.
    EXPECT_EQ(w.rt.juggler().frameCount(), 36u);
}

} // namespace
