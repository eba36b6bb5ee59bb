#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace app {

/// Units per second from the travel between two pointer samples and the milliseconds between them.
/// The throw tables were tuned on JavaScript arithmetic, so the same rules hold: no time and no
/// travel is no number at all (it matches no band of a table), no time with travel is infinitely
/// fast.
inline double pointerSpeed(double travel, std::uint32_t elapsedMs) {
    if (elapsedMs == 0) {
        if (travel == 0 || travel != travel)
            return std::numeric_limits<double>::quiet_NaN();
        return travel > 0 ? std::numeric_limits<double>::infinity()
                          : -std::numeric_limits<double>::infinity();
    }
    return travel / (elapsedMs / 1000.0);
}

/// One band of release speeds and how far a release in it throws the list on.
struct throwBand {
    double from, to;
    bool fromIncluded, toIncluded;
    double distance;
};

/// The distance of the first band that holds `speed`, or nothing when none does (NaN never does).
inline std::optional<double> throwDistance(std::span<const throwBand> table, double speed) {
    for (const throwBand& b : table) {
        bool above = b.fromIncluded ? speed >= b.from : speed > b.from;
        bool below = b.toIncluded ? speed <= b.to : speed < b.to;
        if (above && below)
            return b.distance;
    }
    return std::nullopt;
}

inline constexpr double infiniteSpeed = std::numeric_limits<double>::infinity();

/// The quick-search tab, thrown sideways.
inline constexpr throwBand homeTabThrows[] = {
    {20, 100, false, false, 40},           {-100, -20, false, false, -40},
    {100, 200, true, false, 100},          {-200, -100, false, true, -100},
    {200, infiniteSpeed, true, true, 300}, {-infiniteSpeed, -200, true, true, -300},
};

/// The quick-search list, by the size of the release speed (the direction is the release's): a
/// flick settles it at once (distance 0) or after going 50 or 100 further; a slower release leaves
/// it where it was let go.
inline constexpr throwBand quickListThrows[] = {
    {80, 100, false, false, 0},
    {100, 200, true, false, 50},
    {200, infiniteSpeed, true, true, 100},
};

/// The offer listing of a results screen; slower releases are not thrown.
inline constexpr throwBand resultsThrows[] = {
    {400, infiniteSpeed, true, true, 300},
    {200, 400, true, false, 100},
    {-infiniteSpeed, -400, true, true, -300},
    {-400, -200, false, true, -100},
};

/// The picker list: a slow release (distance 0) settles it at once; no number leaves it as it is.
inline constexpr throwBand pickerThrows[] = {
    {-200, 200, false, false, 0},
    {200, 400, true, false, 100},
    {-400, -200, false, true, -100},
    {400, infiniteSpeed, true, true, 300},
    {-infiniteSpeed, -400, true, true, -300},
};

/// The favourites list: a release in a band settles the list after throwing it on by the distance
/// (0: at once); a slower release, or one with no number, leaves it where it was let go.
inline constexpr throwBand favoriteThrows[] = {
    {80, 100, false, false, 0},
    {-100, -80, false, false, 0},
    {100, 200, true, false, 50},
    {-200, -100, false, true, -50},
    {200, infiniteSpeed, true, true, 100},
    {-infiniteSpeed, -200, true, true, -100},
};

} // namespace app
