#pragma once

#include <cstdint>
#include <limits>

namespace app {

/// Units per second from the travel between two pointer samples and the milliseconds between them.
/// The throw tables were tuned on JavaScript arithmetic, so the same rules hold: no time and no
/// travel is no number at all (it matches no row of a table), no time with travel is infinitely fast.
inline double pointerSpeed(double travel, std::uint32_t elapsedMs) {
    if (elapsedMs == 0) {
        if (travel == 0 || travel != travel)
            return std::numeric_limits<double>::quiet_NaN();
        return travel > 0 ? std::numeric_limits<double>::infinity()
                          : -std::numeric_limits<double>::infinity();
    }
    return travel / (elapsedMs / 1000.0);
}

} // namespace app
