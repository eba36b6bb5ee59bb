#pragma once

#include "platform/time/Handle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace pv {

class Juggler;

/// One thing the juggler will still run: a running timer, a pending delay or a frame hook.
/// `holder` is the address of the Timer or of the Handle that keeps it (null for a handle let go
/// for good), so a test can tell which object owns it.
struct LiveRegistration {
    std::string_view kind; ///< "timer", "delay" or "frame"
    const void* holder;
    uint64_t ms; ///< a timer's delay, a delay's remaining time; 0 for a frame hook
};

/// A repeating timer counted down inside the juggler, never by the system. Starting it schedules
/// the next tick one delay from now; stopping it inside its own handler and starting it again
/// restarts the full delay. It dies with its owner.
///
///     Timer gate(juggler, 100);
///     gate.onTick([&] { gate.stop(); if (ready()) return; gate.start(); });
///     gate.start();
class Timer {
public:
    Timer(Juggler& juggler, uint32_t delayMs, int repeatCount = 0);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void onTick(std::function<void()> handler) { m_onTick = std::move(handler); }
    void onComplete(std::function<void()> handler) { m_onComplete = std::move(handler); }

    void start();
    void stop();
    /// Stops and sets the tick count back to 0.
    void reset();

    bool running() const { return m_running; }
    int currentCount() const { return m_count; }
    int repeatCount() const { return m_repeat; }
    uint32_t delay() const { return m_delay; }
    void setDelay(uint32_t ms);

private:
    friend class Juggler;
    void fire();

    Juggler& m_juggler;
    std::weak_ptr<const char> m_jugglerLife;
    std::shared_ptr<const char> m_life = std::make_shared<const char>();
    uint32_t m_delay;
    int m_repeat;
    int m_count = 0;
    bool m_running = false;
    uint64_t m_due = 0;
    uint64_t m_seq = 0;
    std::function<void()> m_onTick;
    std::function<void()> m_onComplete;
};

/// Owns the app's time: the millisecond clock, timers, one-shot delays and frame ticks (60 a
/// second). Only the backend's frame loop reads the real clock and calls advance(); tests call it
/// by hand, so hours of app time pass in microseconds.
class Juggler {
public:
    static constexpr int frameRate = 60;

    Juggler();
    ~Juggler();
    Juggler(const Juggler&) = delete;
    Juggler& operator=(const Juggler&) = delete;

    /// Milliseconds since start, as the app reads them (wraps like an unsigned 32-bit count).
    uint32_t now() const { return static_cast<uint32_t>(m_now); }
    uint64_t now64() const { return m_now; }
    uint64_t frameCount() const { return m_frames; }

    /// Moves the clock forward, firing frame ticks, timers and delays in time order on the way.
    void advance(uint64_t ms);

    /// Calls `fn` once, `ms` from now, unless the handle goes first.
    Handle delay(uint32_t ms, std::function<void()> fn);
    /// Calls `fn` on every frame tick, in registration order.
    Handle onFrame(std::function<void()> fn);

    /// Runs after every frame tick and every timer or delay: the runtime flushes deferred
    /// destruction here.
    void setAfterStep(std::function<void()> fn) { m_afterStep = std::move(fn); }
    void setBeforeStep(std::function<void()> fn) { m_beforeStep = std::move(fn); }

    /// Every running timer, pending delay and frame hook, for tests that check what is left alive.
    std::vector<LiveRegistration> live() const;

    /// Time of the next thing due (frame tick or timer), for a backend that sleeps between them.
    uint64_t nextDue() const;

private:
    friend class Timer;
    struct Delayed {
        uint64_t due;
        uint64_t seq;
        std::function<void()> fn;
        bool cancelled = false;
        const void* holder = nullptr;
    };
    struct FrameHook {
        std::function<void()> fn;
        bool removed = false;
        const void* holder = nullptr;
    };

    void schedule(Timer* t);
    void unschedule(Timer* t);
    uint64_t nextFrameTime() const;
    void runFrame();
    bool runOneDue(uint64_t limit);

    std::shared_ptr<const char> m_life = std::make_shared<const char>();
    uint64_t m_now = 0;
    uint64_t m_frames = 0;
    uint64_t m_seq = 0;
    std::vector<Timer*> m_timers;
    std::vector<std::shared_ptr<Delayed>> m_delays;
    std::vector<std::shared_ptr<FrameHook>> m_frameHooks;
    std::function<void()> m_afterStep;
    std::function<void()> m_beforeStep;
};

} // namespace pv
