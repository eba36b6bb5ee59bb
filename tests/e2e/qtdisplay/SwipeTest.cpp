/*
 * Runs one table of start point, end point and duration through detectSwipe and checks, row by
 * row, whether a swipe comes back and in which direction.
 */
#include "platform/qt/display/Swipe.h"

#include <gtest/gtest.h>

#include <cmath>

using pv::Point;
using pv::qt::detectSwipe;
using pv::qt::SwipeDirection;

TEST(QtSwipe, QuickStraightFlicksOnly) {
    struct Case {
        const char* what;
        Point from, to;
        uint64_t ms;
        std::optional<SwipeDirection> expect;
    };
    // Some rows sit on either side of a limit: a length of 100 passes and 99 fails, and 200 by 99
    // passes while 200 by 100 fails. The 600 in 301 ms is long, straight and fast, so its duration
    // alone rules it out.
    const Case cases[] = {
        {"right", {100, 500}, {300, 520}, 150, SwipeDirection{1, 0}},
        {"left", {500, 500}, {200, 480}, 200, SwipeDirection{-1, 0}},
        {"down", {300, 100}, {310, 400}, 250, SwipeDirection{0, 1}},
        {"up", {300, 800}, {290, 500}, 100, SwipeDirection{0, -1}},
        {"same millisecond", {100, 500}, {300, 500}, 0, SwipeDirection{1, 0}},
        {"just long enough", {0, 0}, {100, 0}, 100, SwipeDirection{1, 0}},
        {"too short", {0, 0}, {99, 0}, 50, std::nullopt},
        {"too slow", {0, 0}, {250, 0}, 260, std::nullopt},
        {"held too long", {0, 0}, {600, 0}, 301, std::nullopt},
        {"diagonal", {0, 0}, {200, 100}, 100, std::nullopt},
        {"almost diagonal", {0, 0}, {200, 99}, 100, SwipeDirection{1, 0}},
        {"a tap", {10, 10}, {10, 10}, 80, std::nullopt},
        {"not a number", {0, 0}, {std::nan(""), 0}, 80, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = detectSwipe(c.from, c.to, c.ms);
        ASSERT_EQ(got.has_value(), c.expect.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expect);
        }
    }
}
