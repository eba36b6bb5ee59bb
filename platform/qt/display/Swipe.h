#pragma once

#include "platform/display/Geometry.h"

#include <cstdint>
#include <optional>

namespace pv::qt {

struct SwipeDirection {
    int offsetX = 0; // 1 to the right, -1 to the left
    int offsetY = 0; // 1 downwards, -1 upwards
    bool operator==(const SwipeDirection&) const = default;
};

/// Whether a press at `from` released at `to` after `ms` milliseconds (both in stage units) was a
/// quick straight flick: at least 100 units along one axis at 1 unit per millisecond or faster
/// (about 170 device pixels per 100 ms on a phone), within 300 ms, and less than half as far
/// across.
std::optional<SwipeDirection> detectSwipe(Point from, Point to, uint64_t ms);

} // namespace pv::qt
