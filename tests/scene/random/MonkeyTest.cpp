/*
 * Runs the random-input monkey from GoogleTest and, apart from that, tests the invariant check it
 * relies on. Seeds go through runOne, which prints the run, lets MonkeyRun work and turns a
 * non-empty failure text into a test failure with the settings for a rerun. The InvariantCheck
 * suite loads an app, lets one case upset it and searches the report of checkInvariants for that
 * case's phrase. Layers a case takes off the stage are owned by a vector in the test body, so they
 * are still alive when the check looks.
 */
#include "MonkeyRun.h"

#include "app/controls/listGlow.h"
#include "app/favorites/favBar.h"
#include "app/favorites/favBarWithLP.h"
#include "app/save/saveFavorite.h"
#include "app/shell/startScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

namespace {

// An unset variable and an empty one both give nullopt. Base 0 takes the radix from the prefix:
// "0x10" reads as 16, "010" as 8 and "10" as 10. Text without leading digits reads as 0 and still
// counts as set.
std::optional<uint64_t> fromEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v)
        return std::nullopt;
    return std::strtoull(v, nullptr, 0);
}

void runOne(uint64_t seed, std::size_t events) {
    const auto began = std::chrono::steady_clock::now();
    // std::endl flushes, so the seed is already in the output if the run crashes the process.
    std::cout << "monkey: seed " << seed << ", " << events << " events" << std::endl;
    monkey::MonkeyRun run(seed);
    monkey::Outcome out = run.run(events);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << "monkey: seed " << seed << " ran " << out.events << " events in " << seconds << " s"
              << std::endl;
    // out.events includes the failing event, so a rerun needs no more than that count: a failure
    // at event 412 of 1500 is reached again with 412.
    EXPECT_EQ(out.failure, "") << "rerun with PLUVENAR_MONKEY_SEED=" << seed
                               << " PLUVENAR_MONKEY_EVENTS=" << out.events << "\nlast events:\n"
                               << out.lastEvents;
}

} // namespace

// A run of one's own: PLUVENAR_MONKEY_SEED (and PLUVENAR_MONKEY_EVENTS, 100000 when unset).
// Without the seed, each of the fixed seeds runs a short run.
TEST(Monkey, InvariantsHoldUnderRandomInput) {
    // The optional is tested for presence, not for its value, so a seed of 0 also selects the
    // single run.
    if (auto seed = fromEnv("PLUVENAR_MONKEY_SEED")) {
        runOne(*seed, fromEnv("PLUVENAR_MONKEY_EVENTS").value_or(100000));
        return;
    }
    const std::size_t events = fromEnv("PLUVENAR_MONKEY_EVENTS").value_or(1500);
    for (uint64_t seed : monkey::fixedSeeds())
        runOne(seed, events);
}

// The same seed gives the same run, event for event.
TEST(Monkey, ASeedGivesTheSameRun) {
    // A new MonkeyRun for each call: the generator starts from the seed again, and the first run
    // is destroyed before the second is built.
    auto once = [] {
        monkey::MonkeyRun run(77);
        return run.run(150);
    };
    monkey::Outcome a = once(), b = once();
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.lastEvents, b.lastEvents);
    EXPECT_EQ(a.failure, b.failure);
}

namespace {

// A layer that keeps a timer and a listener on the stage, as the app's layers do.
class Keeper : public pv::Clip {
public:
    // The timer starts in the constructor and runs on the runtime's juggler, so taking the layer
    // off the stage does not stop it. The tick does nothing, because the check is about a timer
    // that is still running.
    explicit Keeper(pv::Runtime& rt)
        : Clip(rt)
        , poll(rt.juggler(), 100) {
        poll.onTick([] {});
        poll.start();
    }
    pv::Timer poll;
    pv::Handle key;
};

// setUp gets the loaded world and the vector that keeps removed layers alive.
struct CheckCase {
    const char* name;
    std::function<void(scene::AppWorld&, std::vector<pv::Owned<pv::DisplayObject>>&)> setUp;
    const char* found; // a part of what the check reports; empty: nothing is wrong
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of its bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class InvariantCheck : public ::testing::TestWithParam<CheckCase> {};

} // namespace

// Each check reports what it guards, and a loaded app at rest breaks none.
TEST_P(InvariantCheck, ReportsWhatItGuards) {
    const CheckCase& c = GetParam();
    scene::AppWorld w;
    w.start();
    w.answerCatalogue();
    ASSERT_TRUE(w.advanceUntilLoaded());
    // Declared after the world, so it is destroyed first: a kept layer and its timer go while the
    // runtime they were built on still exists.
    std::vector<pv::Owned<pv::DisplayObject>> kept;
    c.setUp(w, kept);
    w.deliver();
    const std::string found = monkey::checkInvariants(w);
    // An empty phrase needs its own branch, since find("") succeeds in any text and would let a
    // report of trouble pass.
    if (*c.found)
        EXPECT_NE(found.find(c.found), std::string::npos) << found;
    else
        EXPECT_EQ(found, "");
}

namespace {

pv::Container& home(scene::AppWorld& w) {
    return *w.app().displayStartScreen.get();
}

// A layer shown on the home screen, then taken off it and kept alive.
Keeper& removedKeeper(scene::AppWorld& w, std::vector<pv::Owned<pv::DisplayObject>>& kept) {
    // Ownership goes to the stage and comes back from removeChild into kept. The object itself
    // stays where it is, so the returned reference is good for as long as kept holds it.
    auto* layer = home(w).addChild(pv::Owned<Keeper>(new Keeper(w.rt())));
    layer->setName("keeper");
    kept.push_back(home(w).removeChild(layer));
    return *layer;
}

const CheckCase checkCases[] = {
    {"AtRest", [](auto&, auto&) {}, ""},
    {"TimerOfARemovedLayer", [](auto& w, auto& kept) { removedKeeper(w, kept); },
     "a timer (100 ms) of the removed keeper"},
    {"StageListenerOfARemovedLayer",
     [](auto& w, auto& kept) {
         Keeper& k = removedKeeper(w, kept);
         // With the timer stopped, the listener is what the removed layer leaves behind.
         k.poll.stop();
         k.key = w.rt().stage().addEventListener(pv::EventType::KeyUp, [](pv::Event&) {});
     },
     "a keyUp listener on stage held by the removed keeper"},
    {"TweenOfARemovedLayer",
     [](auto& w, auto& kept) {
         Keeper& k = removedKeeper(w, kept);
         k.poll.stop();
         w.rt().tweens().to(k, 1.0, {{pv::TweenProp::X, 100}});
     },
     "a tween of the removed keeper"},
    {"TwoSpinners",
     [](auto& w, auto&) {
         for (int i = 0; i < 2; ++i)
             home(w).addChild(w.rt().create("bulletLoader"));
     },
     "2 spinners on the stage"},
    {"PickerFlagWithoutWindow", [](auto&, auto&) { app::listGlow::onStage = true; }, "listGlow.onStage"},
    {"SaveFlagWithoutDialog", [](auto&, auto&) { app::saveFavorite::onStage = true; },
     "saveFavorite.onStage"},
    {"QuickSearchFlagWithoutForm", [](auto&, auto&) { app::favBarWithLP::searchFormOnStage = true; },
     "favBarWithLP.searchFormOnStage"},
    {"FavouriteResultsFlagWithoutResults", [](auto&, auto&) { app::favBar::resultsOnStage = true; },
     "favBar.resultsOnStage"},
    // What the app keeps alive on purpose is not reported.
    {"BannerSlotCheckKeptOnPurpose",
     [](auto& w, auto& kept) {
         auto* slot = home(w).addChild(w.rt().create("ad1"));
         kept.push_back(home(w).removeChild(slot));
     },
     ""},
    {"ReloadingChooserTurnListenerKeptOnPurpose",
     [](auto& w, auto& kept) {
         auto* chooser = home(w).addChild(w.rt().create("reloadType"));
         kept.push_back(home(w).removeChild(chooser));
     },
     ""},
    {"TwoLineScreens",
     [](auto& w, auto&) {
         for (const char* screen : {"magsSearchForm", "gunsSearchForm"})
             home(w).addChild(w.rt().create(screen));
     },
     "2 product-line screens open"},
};

// The case name becomes the last part of the test name, as in
// Checks/InvariantCheck.ReportsWhatItGuards/AtRest, so names must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Checks, InvariantCheck, ::testing::ValuesIn(checkCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
