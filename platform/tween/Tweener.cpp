/*
 * Moves object properties from their current values to goals over time. A call to to() records the
 * start values and the clock and puts a tween in m_tweens; the hook registered in the constructor
 * then runs step() on the juggler's frames, which writes interpolated values and collects end
 * callbacks. Tweens are stopped by setting their dead flag, and step() is what removes them from
 * the list, so the queries have to skip dead entries.
 */
#include "platform/tween/Tweener.h"

#include "platform/display/DisplayObject.h"
#include "platform/time/Juggler.h"

#include <algorithm>

namespace pv {

struct Tweener::Tween {
    Weak<DisplayObject> obj;
    // Only compared with other addresses, not dereferenced; step() reaches the object through the
    // weak obj.
    const DisplayObject* key;
    uint64_t start;
    double durationMs;
    struct Channel {
        TweenProp prop;
        double from, to;
    };
    std::vector<Channel> channels;
    ease::Fn ease;
    std::function<void()> onComplete;
    bool dead = false;
};

Tweener::Tweener(Juggler& juggler)
    : m_juggler(juggler) {
    m_hook = m_juggler.onFrame([this] { step(); });
}

Tweener::~Tweener() = default;

double Tweener::get(const DisplayObject& obj, TweenProp p) {
    switch (p) {
    case TweenProp::X:
        return obj.x();
    case TweenProp::Y:
        return obj.y();
    case TweenProp::Width:
        return obj.width();
    case TweenProp::Height:
        return obj.height();
    case TweenProp::Alpha:
        return obj.alpha();
    case TweenProp::ScaleX:
        return obj.scaleX();
    case TweenProp::ScaleY:
        return obj.scaleY();
    case TweenProp::Rotation:
        return obj.rotation();
    }
    return 0;
}

void Tweener::set(DisplayObject& obj, TweenProp p, double v) {
    switch (p) {
    case TweenProp::X:
        obj.setX(v);
        break;
    case TweenProp::Y:
        obj.setY(v);
        break;
    case TweenProp::Width:
        obj.setWidth(v);
        break;
    case TweenProp::Height:
        obj.setHeight(v);
        break;
    case TweenProp::Alpha:
        obj.setAlpha(v);
        break;
    case TweenProp::ScaleX:
        obj.setScaleX(v);
        break;
    case TweenProp::ScaleY:
        obj.setScaleY(v);
        break;
    case TweenProp::Rotation:
        obj.setRotation(v);
        break;
    }
}

void Tweener::to(DisplayObject& obj, double seconds, std::initializer_list<TweenTo> goals, ease::Fn ease,
                 std::function<void()> onComplete) {
    to(obj, seconds, std::vector<TweenTo>(goals), ease, std::move(onComplete));
}

void Tweener::to(DisplayObject& obj, double seconds, const std::vector<TweenTo>& goals, ease::Fn ease,
                 std::function<void()> onComplete) {
    auto tw = std::make_shared<Tween>();
    tw->obj = &obj;
    tw->key = &obj;
    tw->start = m_juggler.now64();
    tw->durationMs = std::max(0.0, seconds * 1000.0);
    // A null ease falls back to quadOut, so step() can call it unchecked.
    tw->ease = ease ? ease : ease::quadOut;
    tw->onComplete = std::move(onComplete);
    for (auto& g : goals) {
        // Start values are read now, before any step. With x at 40, a relative goal of 15 becomes
        // to = 55.
        double from = get(obj, g.prop);
        tw->channels.push_back({g.prop, from, g.relative ? from + g.value : g.value});
    }
    // The new tween takes its properties over from older tweens of the same object.
    for (auto& other : m_tweens) {
        if (other->dead || other->key != &obj)
            continue;
        std::erase_if(other->channels, [&](const Tween::Channel& c) {
            return std::any_of(goals.begin(), goals.end(),
                               [&](const TweenTo& g) { return g.prop == c.prop; });
        });
        // A tween that lost every channel ends here without its onComplete; one that keeps a
        // channel runs on and still calls it.
        if (other->channels.empty())
            other->dead = true;
    }
    m_tweens.push_back(std::move(tw));
}

void Tweener::killTweensOf(const DisplayObject& obj) {
    for (auto& tw : m_tweens)
        if (tw->key == &obj)
            tw->dead = true;
}

bool Tweener::isTweening(const DisplayObject& obj) const {
    return std::any_of(m_tweens.begin(), m_tweens.end(),
                       [&](auto& tw) { return !tw->dead && tw->key == &obj; });
}

int Tweener::running() const {
    return static_cast<int>(
        std::count_if(m_tweens.begin(), m_tweens.end(), [](auto& tw) { return !tw->dead; }));
}

void Tweener::step() {
    const uint64_t now = m_juggler.now64();
    auto tweens = m_tweens; // callbacks may start or kill tweens
    std::vector<std::function<void()>> finished;
    for (auto& tw : tweens) {
        if (tw->dead)
            continue;
        DisplayObject* obj = tw->obj.get();
        if (!obj) {
            // A vanished object ends its tween without the callback.
            tw->dead = true;
            continue;
        }
        // A zero duration counts as finished at once, which also avoids dividing by 0. At 350 ms
        // of 700, t is 0.5.
        double t = tw->durationMs <= 0 ? 1.0 : std::min(1.0, double(now - tw->start) / tw->durationMs);
        // The last step uses exactly 1, whatever the curve would return there.
        double k = t >= 1.0 ? 1.0 : tw->ease(t);
        for (auto& c : tw->channels)
            set(*obj, c.prop, c.from + (c.to - c.from) * k);
        if (t >= 1.0) {
            tw->dead = true;
            if (tw->onComplete)
                finished.push_back(std::move(tw->onComplete));
        }
    }
    std::erase_if(m_tweens, [](auto& tw) { return tw->dead; });
    // Callbacks run after the sweep, so they find their own tweens gone and may call to() without
    // disturbing an iteration.
    for (auto& fn : finished)
        fn();
}

} // namespace pv
