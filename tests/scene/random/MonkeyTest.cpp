#include "MonkeyRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace {

std::optional<uint64_t> fromEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v)
        return std::nullopt;
    return std::strtoull(v, nullptr, 0);
}

void runOne(uint64_t seed, std::size_t events) {
    const auto began = std::chrono::steady_clock::now();
    std::cout << "monkey: seed " << seed << ", " << events << " events" << std::endl;
    monkey::MonkeyRun run(seed);
    monkey::Outcome out = run.run(events);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << "monkey: seed " << seed << " ran " << out.events << " events in " << seconds << " s"
              << std::endl;
    EXPECT_EQ(out.failure, "") << "rerun with PLUVENAR_MONKEY_SEED=" << seed
                               << " PLUVENAR_MONKEY_EVENTS=" << out.events << "\nlast events:\n"
                               << out.lastEvents;
}

} // namespace

// A run of one's own: PLUVENAR_MONKEY_SEED (and PLUVENAR_MONKEY_EVENTS, 100000 when unset).
// Without the seed, each of the fixed seeds runs a short run.
TEST(Monkey, InvariantsHoldUnderRandomInput) {
    if (auto seed = fromEnv("PLUVENAR_MONKEY_SEED")) {
        runOne(*seed, fromEnv("PLUVENAR_MONKEY_EVENTS").value_or(100000));
        return;
    }
    const std::size_t events = fromEnv("PLUVENAR_MONKEY_EVENTS").value_or(1200);
    for (uint64_t seed : monkey::fixedSeeds())
        runOne(seed, events);
}

// The same seed gives the same run, event for event.
TEST(Monkey, ASeedGivesTheSameRun) {
    auto once = [] {
        monkey::MonkeyRun run(77);
        return run.run(150);
    };
    monkey::Outcome a = once(), b = once();
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.lastEvents, b.lastEvents);
    EXPECT_EQ(a.failure, b.failure);
}
