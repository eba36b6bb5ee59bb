#pragma once

#include "platform/time/Handle.h"
#include "platform/tween/Ease.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace pv {

class DisplayObject;
class Juggler;

enum class TweenProp { X, Y, Width, Height, Alpha, ScaleX, ScaleY, Rotation };

/// One property's goal; `relative` adds `value` to where the property stands when the tween starts.
struct TweenTo {
    TweenProp prop;
    double value;
    bool relative = false;
};
inline TweenTo by(TweenProp p, double delta) {
    return {p, delta, true};
}

/// Tweens of display-object properties, stepped on the juggler's frame ticks. Each step writes
/// through the object's setters, so positions stay in twentieths. A new tween of a property takes
/// that property over from an older tween of the same object. Tweens end with their object.
///
///     rt.tweens().to(tab, 0.7, {{TweenProp::X, 0}}, ease::quintOut, [&] { settle(); });
class Tweener {
public:
    explicit Tweener(Juggler& juggler);
    ~Tweener();

    void to(DisplayObject& obj, double seconds, std::initializer_list<TweenTo> goals,
            ease::Fn ease = ease::quadOut, std::function<void()> onComplete = {});
    void to(DisplayObject& obj, double seconds, const std::vector<TweenTo>& goals,
            ease::Fn ease = ease::quadOut, std::function<void()> onComplete = {});
    /// Stops every running tween of the object where it stands; no end callbacks run.
    void killTweensOf(const DisplayObject& obj);
    bool isTweening(const DisplayObject& obj) const;
    int running() const;

    static double get(const DisplayObject& obj, TweenProp p);
    static void set(DisplayObject& obj, TweenProp p, double v);

private:
    struct Tween;
    void step();

    Juggler& m_juggler;
    std::vector<std::shared_ptr<Tween>> m_tweens;
    Handle m_hook;
};

} // namespace pv
