#include "app/core/throwTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct speedCase {
    double travel;
    std::uint32_t ms;
    double speed; // NaN: no number
};

TEST(PointerSpeed, FollowsJavaScriptArithmetic) {
    const speedCase cases[] = {
        {100, 1000, 100}, {-30, 100, -300}, {15, 50, 300}, {0, 80, 0},
        {5, 0, inf},      {-5, 0, -inf},    {0, 0, nan},   {nan, 0, nan},
    };
    for (const speedCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.travel) + " in " + std::to_string(c.ms) + " ms");
        const double v = app::pointerSpeed(c.travel, c.ms);
        if (std::isnan(c.speed))
            EXPECT_TRUE(std::isnan(v)) << v;
        else
            EXPECT_EQ(v, c.speed);
    }
}

struct throwCase {
    const char* table;
    double speed;
    std::optional<double> distance;
};

std::span<const app::throwBand> tableNamed(const std::string& name) {
    if (name == "tab")
        return app::homeTabThrows;
    if (name == "results")
        return app::resultsThrows;
    if (name == "favorites")
        return app::favoriteThrows;
    return app::pickerThrows;
}

// Each band's edges from both sides, the infinite speeds of a release in no time, and no number.
TEST(ThrowDistance, EveryBandEdgeOfTheTables) {
    const throwCase cases[] = {
        // The quick-search tab: nothing up to 20 either way, open bands at 20 and 100.
        {"tab", 20, std::nullopt},
        {"tab", 20.05, 40.0},
        {"tab", 99.9, 40.0},
        {"tab", 100, 100.0},
        {"tab", 199.9, 100.0},
        {"tab", 200, 300.0},
        {"tab", inf, 300.0},
        {"tab", -20, std::nullopt},
        {"tab", -20.05, -40.0},
        {"tab", -100, -100.0},
        {"tab", -200, -300.0},
        {"tab", -inf, -300.0},
        {"tab", 0, std::nullopt},
        {"tab", nan, std::nullopt},
        // The results listing: slower than 200 is no throw.
        {"results", 199.9, std::nullopt},
        {"results", 200, 100.0},
        {"results", 399.9, 100.0},
        {"results", 400, 300.0},
        {"results", inf, 300.0},
        {"results", -200, -100.0},
        {"results", -399.9, -100.0},
        {"results", -400, -300.0},
        {"results", -inf, -300.0},
        {"results", nan, std::nullopt},
        // The picker: a slow release settles (0); no number leaves the list alone.
        {"picker", 0, 0.0},
        {"picker", 199.9, 0.0},
        {"picker", -199.9, 0.0},
        {"picker", 200, 100.0},
        {"picker", -200, -100.0},
        {"picker", 400, 300.0},
        {"picker", -400, -300.0},
        {"picker", inf, 300.0},
        {"picker", nan, std::nullopt},
        // The favourites list: up to 80 stays put, above 80 settles, 100 and 200 throw on.
        {"favorites", 80, std::nullopt},
        {"favorites", 80.05, 0.0},
        {"favorites", 99.9, 0.0},
        {"favorites", 100, 50.0},
        {"favorites", 199.9, 50.0},
        {"favorites", 200, 100.0},
        {"favorites", inf, 100.0},
        {"favorites", -80, std::nullopt},
        {"favorites", -80.05, 0.0},
        {"favorites", -100, -50.0},
        {"favorites", -199.9, -50.0},
        {"favorites", -200, -100.0},
        {"favorites", -inf, -100.0},
        {"favorites", 19.9, std::nullopt},
        {"favorites", nan, std::nullopt},
    };
    for (const throwCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " at " + std::to_string(c.speed));
        EXPECT_EQ(app::throwDistance(tableNamed(c.table), c.speed), c.distance);
    }
}

// The quick-search list is thrown by the size of the speed, in the release's direction: up to 80
// it stays, above it settles at once, from 100 it goes 50 further and from 200 100 further.
TEST(ThrowDistance, QuickSearchListBandEdges) {
    const std::pair<double, std::optional<double>> cases[] = {
        {0, std::nullopt}, {20, std::nullopt}, {80, std::nullopt}, {80.05, 0.0}, {99.9, 0.0},
        {100, 50.0},       {199.9, 50.0},      {200, 100.0},       {inf, 100.0}, {nan, std::nullopt},
    };
    for (const auto& [speed, distance] : cases) {
        SCOPED_TRACE(std::to_string(speed));
        EXPECT_EQ(app::throwDistance(app::quickListThrows, speed), distance);
    }
}

} // namespace
