#pragma once

// A random-input run of the whole app on virtual time: taps (mostly on a control that is shown),
// drags, flicks, swipes, keys, text, the back key and turns, in random order, against scripted
// service replies that come good, fail, come late or come for a layer that has gone. After every
// event the app's invariants are checked. A run is fixed by its seed.
//
//     monkey::MonkeyRun run(seed);
//     monkey::Outcome out = run.run(3000);      // out.failure names the event and what broke
//
// PLUVENAR_MONKEY_SEED and PLUVENAR_MONKEY_EVENTS choose a run of one's own (see MonkeyTest.cpp).

#include "AppWorld.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace monkey {

/// A small generator of its own, so a seed gives the same run with every standard library.
class Rng {
public:
    explicit Rng(uint64_t seed)
        : m_state(seed) {}
    uint64_t next();
    /// 0 .. n-1 (n > 0).
    uint64_t below(uint64_t n) { return next() % n; }
    int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<uint64_t>(hi - lo + 1))); }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }

private:
    uint64_t m_state;
};

struct Outcome {
    std::size_t events = 0; ///< events run, the failing one included
    std::string failure;    ///< empty when every invariant held
    std::string lastEvents; ///< the last events before the failure, for reading
};

/// What an invariant check found wrong; empty when all hold.
std::string checkInvariants(scene::AppWorld& w);

class MonkeyRun {
public:
    explicit MonkeyRun(uint64_t seed);
    ~MonkeyRun();

    /// Starts the app and runs `events` events, checking after each one; stops at the first
    /// failure. At the end the app is torn down and every display object must be gone.
    Outcome run(std::size_t events);

private:
    struct Pending {
        std::size_t request;
        uint64_t dueMs; ///< on the app's clock
        bool timesOut;
    };

    std::string oneEvent();
    void answerRequests();
    void answer(std::size_t request);
    void advance(uint64_t ms);
    std::vector<pv::DisplayObject*> targets();
    pv::Point pointIn(pv::DisplayObject* obj);
    pv::Point anywhere();

    uint64_t m_seed;
    Rng m_rng;
    std::unique_ptr<scene::AppWorld> m_world;
    std::vector<Pending> m_pending;
    std::size_t m_seen = 0; ///< requests looked at so far
    std::size_t m_event = 0;
    bool m_trace = false;
};

/// The seeds the test command runs.
const std::vector<uint64_t>& fixedSeeds();

} // namespace monkey
