#include "platform/qt/display/Swipe.h"

#include <cmath>

namespace pv::qt {

namespace {
constexpr double minTravel = 100;     // units
constexpr double minSpeed = 1.0;      // units per millisecond
constexpr uint64_t maxDuration = 300; // milliseconds
} // namespace

std::optional<SwipeDirection> detectSwipe(Point from, Point to, uint64_t ms) {
    if (ms > maxDuration)
        return std::nullopt;
    double dx = to.x - from.x, dy = to.y - from.y;
    double ax = std::abs(dx), ay = std::abs(dy);
    double along = std::max(ax, ay), across = std::min(ax, ay);
    if (!std::isfinite(along) || along < minTravel || across * 2 >= along)
        return std::nullopt;
    // A press and release in the same millisecond count as one millisecond.
    if (along / static_cast<double>(std::max<uint64_t>(ms, 1)) < minSpeed)
        return std::nullopt;
    if (ax > ay)
        return SwipeDirection{dx > 0 ? 1 : -1, 0};
    return SwipeDirection{0, dy > 0 ? 1 : -1};
}

} // namespace pv::qt
