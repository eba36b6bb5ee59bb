/*
 * Runs timers, one-shot delays and frame hooks on a simulated millisecond clock that moves only in
 * Juggler::advance. Each pass of advance picks the earliest due time, sets the clock to it and
 * runs either one frame or one timer or delay, so callbacks see the time they were due. Timers are
 * listed by plain pointer and take themselves out when stopped or destroyed, while delays and
 * hooks are shared entries that their Handle only marks as cancelled. Life tokens let a timer
 * notice that its juggler is gone, and let fire notice that a handler destroyed the timer.
 */
#include "platform/time/Juggler.h"

#include <algorithm>
#include <limits>

namespace pv {

namespace {
// Stands for "nothing due": it is the largest value, so a real due time wins every minimum against
// it.
constexpr uint64_t never = std::numeric_limits<uint64_t>::max();
}

Timer::Timer(Juggler& juggler, uint32_t delayMs, int repeatCount)
    : m_juggler(juggler)
    , m_jugglerLife(juggler.m_life)
    , m_delay(delayMs)
    , m_repeat(repeatCount) {}

Timer::~Timer() {
    // The token must be checked before m_juggler is touched, as that reference dangles once the
    // juggler has been destroyed.
    if (!m_jugglerLife.expired())
        m_juggler.unschedule(this);
}

void Timer::start() {
    if (m_running || m_jugglerLife.expired())
        return;
    // A timer that has used up its repeat count stays stopped until reset() clears the count.
    if (m_repeat > 0 && m_count >= m_repeat)
        return;
    m_running = true;
    m_juggler.schedule(this);
}

void Timer::stop() {
    if (!m_running)
        return;
    m_running = false;
    if (m_jugglerLife.expired())
        return;
    m_juggler.unschedule(this);
}

void Timer::reset() {
    stop();
    m_count = 0;
}

void Timer::setDelay(uint32_t ms) {
    m_delay = ms;
    // A running timer begins the new delay from the current time: started at 0 with 100 ms and set
    // to 50 ms at time 80, it is due at 130.
    if (m_running && !m_jugglerLife.expired()) {
        m_juggler.unschedule(this);
        m_juggler.schedule(this);
    }
}

void Timer::fire() {
    ++m_count;
    // Decided before the handler runs, so onComplete still follows the last tick if that tick
    // calls reset(). With a repeat count of 3, the third call finishes; a count of 0 repeats
    // without end.
    bool finished = m_repeat > 0 && m_count >= m_repeat;
    if (finished) {
        m_running = false;
        m_juggler.unschedule(this);
    } else {
        // Rescheduled before the handler runs, so a handler that stops and starts its own timer
        // gets a fresh full delay.
        m_juggler.unschedule(this);
        m_juggler.schedule(this);
    }
    // The handler may destroy this timer; after it runs, touch nothing of ours unless we live.
    std::weak_ptr<const char> alive = m_life;
    if (m_onTick) {
        // Calls a copy, because the handler may replace m_onTick or destroy the timer while it is
        // still running.
        auto tick = m_onTick;
        tick();
    }
    if (alive.expired())
        return;
    if (finished && m_onComplete) {
        auto complete = m_onComplete;
        complete();
    }
}

Juggler::Juggler() = default;

Juggler::~Juggler() {
    // Timers owned elsewhere may outlive us; they see our life token gone and leave us alone.
    m_timers.clear();
}

void Juggler::schedule(Timer* t) {
    // A delay of 0 counts as 1 ms. Otherwise a repeating timer would be due again at the same
    // instant, and advance would never get past it.
    t->m_due = m_now + std::max<uint32_t>(t->m_delay, 1);
    // Timers and delays draw from the same counter, which lets runOneDue settle ties between the
    // two lists.
    t->m_seq = ++m_seq;
    m_timers.push_back(t);
}

void Juggler::unschedule(Timer* t) {
    auto it = std::find(m_timers.begin(), m_timers.end(), t);
    if (it != m_timers.end())
        m_timers.erase(it);
}

Handle Juggler::delay(uint32_t ms, std::function<void()> fn) {
    auto d = std::make_shared<Delayed>(Delayed{m_now + ms, ++m_seq, std::move(fn)});
    m_delays.push_back(d);
    std::weak_ptr<Delayed> weak = d;
    // The Handle holds only a weak reference, so resetting it after the delay has run does
    // nothing. Cancelling clears fn at once to free what it captured, but leaves the entry in
    // m_delays for advance to remove.
    return Handle(
        [weak] {
            if (auto d = weak.lock()) {
                d->cancelled = true;
                d->fn = nullptr;
            }
        },
        std::shared_ptr<const void*>(d, &d->holder));
}

Handle Juggler::onFrame(std::function<void()> fn) {
    auto hook = std::make_shared<FrameHook>(FrameHook{std::move(fn)});
    m_frameHooks.push_back(hook);
    std::weak_ptr<FrameHook> weak = hook;
    return Handle(
        [weak] {
            if (auto h = weak.lock()) {
                h->removed = true;
                h->fn = nullptr;
            }
        },
        std::shared_ptr<const void*>(hook, &hook->holder));
}

uint64_t Juggler::nextFrameTime() const {
    // Frame k falls at ceil(k * 1000 / 60) ms, so 60 frames take exactly one second.
    uint64_t k = m_frames + 1;
    // Adding frameRate - 1 before the division rounds up: frame 1 gives 1059 / 60 = 17 and frame 2
    // gives 2059 / 60 = 34. Counting from the frame number keeps rounding errors from adding up.
    return (k * 1000 + frameRate - 1) / frameRate;
}

uint64_t Juggler::nextDue() const {
    uint64_t due = nextFrameTime();
    for (Timer* t : m_timers)
        due = std::min(due, t->m_due);
    for (auto& d : m_delays)
        if (!d->cancelled)
            due = std::min(due, d->due);
    return due;
}

std::vector<LiveRegistration> Juggler::live() const {
    std::vector<LiveRegistration> out;
    for (Timer* t : m_timers)
        out.push_back({"timer", t, t->m_delay});
    for (auto& d : m_delays)
        if (!d->cancelled)
            out.push_back({"delay", d->holder, d->due > m_now ? d->due - m_now : 0});
    for (auto& h : m_frameHooks)
        if (!h->removed)
            out.push_back({"frame", h->holder, 0});
    return out;
}

void Juggler::runFrame() {
    ++m_frames;
    auto hooks = m_frameHooks; // hooks added during the tick wait for the next one
    // The removed flag is checked at each call, so a hook cancelled by an earlier one in the same
    // tick is skipped although it is in the copied list.
    for (auto& h : hooks)
        if (!h->removed && h->fn)
            h->fn();
    // Entries are erased only after the loop; until then cancelled hooks stay in m_frameHooks,
    // which is why live() filters them.
    std::erase_if(m_frameHooks, [](auto& h) { return h->removed; });
}

bool Juggler::runOneDue(uint64_t limit) {
    // The earliest timer or delay due at or before `limit`; ties go in scheduling order.
    Timer* timer = nullptr;
    std::shared_ptr<Delayed> delayed;
    uint64_t bestDue = never, bestSeq = never;
    for (Timer* t : m_timers) {
        if (t->m_due <= limit && (t->m_due < bestDue || (t->m_due == bestDue && t->m_seq < bestSeq))) {
            timer = t;
            bestDue = t->m_due;
            bestSeq = t->m_seq;
        }
    }
    for (auto& d : m_delays) {
        if (!d->cancelled && d->due <= limit &&
            (d->due < bestDue || (d->due == bestDue && d->seq < bestSeq))) {
            delayed = d;
            // Only one of the two may be chosen; a delay that beats the best timer must clear it,
            // since the timer is tested first below.
            timer = nullptr;
            bestDue = d->due;
            bestSeq = d->seq;
        }
    }
    if (!timer && !delayed)
        return false;
    m_now = std::max(m_now, bestDue);
    if (timer) {
        timer->fire();
    } else {
        // Marked and taken out of the list before the call, so the callback can add delays or
        // reset its own handle without this one running again.
        delayed->cancelled = true;
        auto fn = std::move(delayed->fn);
        std::erase(m_delays, delayed);
        if (fn)
            fn();
    }
    return true;
}

void Juggler::advance(uint64_t ms) {
    const uint64_t target = m_now + ms;
    std::erase_if(m_delays, [](auto& d) { return d->cancelled; });
    for (;;) {
        uint64_t frameAt = nextFrameTime();
        uint64_t timerAt = never;
        for (Timer* t : m_timers)
            timerAt = std::min(timerAt, t->m_due);
        for (auto& d : m_delays)
            if (!d->cancelled)
                timerAt = std::min(timerAt, d->due);
        // From time 0, advance(40) with a repeating 25 ms timer runs the frame at 17, the timer at
        // 25 and the frame at 34. The next events fall at 50, so the clock ends at 40.
        uint64_t at = std::min(frameAt, timerAt);
        if (at > target)
            break;
        if (m_beforeStep)
            m_beforeStep();
        // When a frame and a timer fall on the same millisecond, the frame goes first and the
        // timer runs in the next pass.
        if (frameAt <= timerAt) {
            m_now = frameAt;
            runFrame();
        } else {
            runOneDue(timerAt);
        }
        if (m_afterStep)
            m_afterStep();
    }
    m_now = target;
}

} // namespace pv
