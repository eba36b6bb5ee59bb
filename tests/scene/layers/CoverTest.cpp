// Every layer that dims or hides the whole screen covers the whole stage, in either orientation
// and after any turn: no strip of the screen below shows undimmed or takes a tap.

#include "ResultsFixture.h"

#include "app/controls/listGlow.h"
#include "app/controls/myBtn.h"
#include "app/save/addFavBtn.h"
#include "app/save/saveFavorite.h"
#include "app/shell/ads.h"
#include "app/shell/startScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

using scene::AppWorld;

namespace {

// One World is built per test, so no case sees another's state. `opener` and `picker` are kept
// here because `open` and `find` are separate functions: what the first creates, the second has to
// look up again after each turn.
struct World : AppWorld {
    app::resultsOpener opener;
    pv::Weak<app::myBtn> picker;

    // A failed assertion returns only from this function. The calling `open` carries on with its
    // next step, and the test body stops at its HasFatalFailure() check.
    void load() {
        start();
        answerCatalogue();
        ASSERT_TRUE(advanceUntilLoaded());
    }
};

// What a layer case shows: `cover` must span the stage; a tap anywhere must land in one of
// `parts` (the layer and what the app stacks on it on purpose).
struct Shown {
    // May be just one piece of the layer, such as a dialog's background, while `parts` also
    // accepts taps on what lies over it. Null fails the case.
    pv::DisplayObject* cover = nullptr;
    std::vector<pv::DisplayObject*> parts;
};

struct LayerCase {
    const char* name;
    std::function<void(World&)> open;
    // Called again after every turn, so it looks the objects up afresh instead of keeping pointers
    // from `open`.
    std::function<Shown(World&)> find;
};

pv::DisplayObject* banner(World& w) {
    return w.app().myAds.get();
}

// A dialog that a home-screen button opens and the home screen holds; the banner gives way to it.
LayerCase homeDialog(const char* name, const char* button,
                     pv::Weak<pv::DisplayObject> app::startScreen::*held) {
    // The lambdas capture by value because they run long after this call has returned.
    return {name,
            [button, held](World& w) {
                w.load();
                w.app().displayStartScreen->find(button)->click();
                // `held` is a pointer to a member, so one helper serves dialogs kept in different
                // fields of the home screen.
                ASSERT_TRUE(w.app().displayStartScreen.get()->*held);
            },
            [held](World& w) {
                pv::DisplayObject* dialog = (w.app().displayStartScreen.get()->*held).get();
                return Shown{dialog, {dialog}};
            }};
}

const LayerCase layers[] = {
    {"Loading",
     [](World& w) {
         // Unlike load(), this leaves the catalogue unanswered, so the app is still loading when
         // `find` runs.
         w.start();
         w.advance(500);
     },
     [](World& w) {
         // `cover` is set first because `parts` repeats it. Null entries in `parts` are harmless:
         // within() skips them.
         Shown s{w.app().getChildByName("loadingBackdrop"), {}};
         s.parts = {s.cover, w.app().displayLoading.get(), w.app().showBulletLoader()};
         return s;
     }},
    {"TryAgainWhileLoading",
     [](World& w) {
         w.start();
         w.answerCatalogue(3);
         w.advance(500);
         ASSERT_TRUE(w.http.failMatching("list_calibers=1&gun=handgun"));
         w.deliver();
     },
     [](World& w) {
         return Shown{w.app().showTry(), {w.app().showTry()}};
     }},
    {"TryAgainAfterLoading",
     [](World& w) {
         w.load();
         ASSERT_TRUE(w.http.failMatching("list_ads=1"));
         w.deliver();
     },
     [](World& w) {
         return Shown{w.app().showTry(), {w.app().showTry()}};
     }},
    {"ReviewPrompt",
     [](World& w) {
         // Both values go in before load(), which starts the app.
         w.appData().set("launchCount", 8);
         w.appData().set("reviewLeft", false);
         w.load();
     },
     // The banner lies above the prompt.
     [](World& w) {
         return Shown{w.app().reviewPrompt(), {w.app().reviewPrompt(), banner(w)}};
     }},
    {"PickerTint",
     [](World& w) {
         w.load();
         auto button = w.rt().createAs<app::myBtn>("myBtn");
         button->setPosition(40, 300);
         button->myArray = pv::json::Value::array({pv::json::Value::array({"No Cats", "ANY", "12 Gauge"})});
         // The move empties `button`, so from here on the picker is reached through the weak
         // reference.
         w.picker = w.app().addChild(std::move(button));
         // The tap needs stage coordinates, so the bounds are taken relative to the stage and
         // their centre is used: a box at x 40 and 100 wide is tapped at x 90.
         pv::Rect b = w.picker->bounds(&w.rt().stage());
         w.scene().release(b.x + b.width / 2, b.y + b.height / 2);
         w.advance(100);
         ASSERT_TRUE(w.picker->window());
     },
     [](World& w) {
         pv::DisplayObject* window = w.picker->window();
         return Shown{w.picker->tint(), {w.picker->tint(), window}};
     }},
    {"SaveDialog",
     [](World& w) {
         w.appData().set("FeaturesDemo", "done");
         w.load();
         // Over a form's host, as a search form puts them: the host at 216, the results at -216.
         auto host = pv::Owned<pv::Clip>(new pv::Clip(w.rt()));
         host->setY(216);
         pv::Clip* formHost = w.app().displayStartScreen->addChild(std::move(host));
         auto* results =
             w.opener.open(*formHost, "genericSearchResults", resultsTest::reply(resultsTest::offersText(3)),
                           {.y = -216, .scaleForLandscape = true});
         ASSERT_NE(results, nullptr);
         results->favBtn->btn->click();
         w.deliver();
         ASSERT_TRUE(results->favBtn->newFav);
     },
     [](World& w) {
         // Only the background has to span the stage, but the whole dialog counts for taps, since
         // its other children may be hit first.
         app::saveFavorite* dialog = w.opener.screen()->favBtn->newFav.get();
         return Shown{dialog->bakgrnd, {static_cast<pv::DisplayObject*>(dialog), banner(w)}};
     }},
    homeDialog("MailDialog", "emailBtn", &app::startScreen::confExit),
    homeDialog("SharePanel", "shareBtn", &app::startScreen::sharePanel),
};

struct TurnCase {
    const char* name;
    // Applied before the app starts; `turns` follow once the layer is open.
    bool startLandscape;
    std::vector<pv::Orientation> turns;
};

// Coverage is checked once on opening and once after each turn: "Portrait" gets one check,
// "PortraitTurnedLeftAndBack" three.
const TurnCase turnCases[] = {
    {"Portrait", false, {}},
    {"Landscape", true, {}},
    {"PortraitTurnedLeft", false, {pv::Orientation::RotatedLeft}},
    {"LandscapeTurnedUpright", true, {pv::Orientation::Default}},
    {"PortraitTurnedLeftAndBack", false, {pv::Orientation::RotatedLeft, pv::Orientation::Default}},
    {"LandscapeTurnedUprightAndBack", true, {pv::Orientation::Default, pv::Orientation::RotatedRight}},
    {"LeftToRightToUpsideDown",
     false,
     {pv::Orientation::RotatedLeft, pv::Orientation::RotatedRight, pv::Orientation::UpsideDown}},
};

// Readable parameters in failure messages.
void PrintTo(const LayerCase& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.name;
}

const char* nameOf(pv::Orientation o) {
    switch (o) {
    case pv::Orientation::Default:
        return "upright";
    case pv::Orientation::UpsideDown:
        return "upside down";
    case pv::Orientation::RotatedLeft:
        return "left";
    case pv::Orientation::RotatedRight:
        return "right";
    case pv::Orientation::Unknown:
        break;
    }
    return "unknown";
}

// Climbs from the touched object through its parents, so a hit on any descendant of a part counts.
// A null target, meaning nothing was hit, gives false.
bool within(pv::DisplayObject* target, const std::vector<pv::DisplayObject*>& parts) {
    for (pv::DisplayObject* at = target; at; at = at->parent())
        for (pv::DisplayObject* part : parts)
            if (part && at == part)
                return true;
    return false;
}

void expectCovered(World& w, const LayerCase& layer) {
    Shown shown = layer.find(w);
    ASSERT_NE(shown.cover, nullptr);
    pv::Stage& stage = w.rt().stage();
    // Read on each call, since a turn can change the stage's size.
    const double width = stage.stageWidth(), height = stage.stageHeight();
    SCOPED_TRACE(testing::Message() << "stage " << width << " x " << height);
    pv::Rect b = shown.cover->bounds(&stage);
    EXPECT_LE(b.x, 0);
    EXPECT_LE(b.y, 0);
    EXPECT_GE(b.right(), width);
    EXPECT_GE(b.bottom(), height);
    // Corners and edge middles: what a finger there touches belongs to the layer.
    for (double fx : {0.0, 0.5, 1.0})
        for (double fy : {0.0, 0.5, 1.0}) {
            // Points on the rim are pulled half a unit inside: a width of 320 gives x = 0.5, 160
            // and 319.5. The loops also probe the centre.
            pv::Point p{std::clamp(fx * width, 0.5, width - 0.5), std::clamp(fy * height, 0.5, height - 0.5)};
            EXPECT_TRUE(within(w.rt().hitTarget(p), shown.parts)) << "at " << p.x << ", " << p.y;
        }
}

using CoverParam = std::tuple<LayerCase, TurnCase>;

class Cover : public ::testing::TestWithParam<CoverParam> {};

TEST_P(Cover, TheLayerSpansTheWholeStage) {
    const auto& [layer, turn] = GetParam();
    World w;
    // Has to precede `open`, which starts the app, so that the app comes up in landscape and is
    // not turned into it.
    if (turn.startLandscape)
        w.rt().setOrientation(pv::Orientation::RotatedLeft);
    layer.open(w);
    // A fatal failure inside `open` ends only that lambda; without this check `find` could
    // dereference objects that were never created.
    if (HasFatalFailure())
        return;
    expectCovered(w, layer);
    for (pv::Orientation o : turn.turns) {
        SCOPED_TRACE(testing::Message() << "after the turn to " << nameOf(o));
        w.scene().rotate(o);
        w.deliver();
        expectCovered(w, layer);
    }
}

// Eight layers times seven turn cases give 56 tests.
INSTANTIATE_TEST_SUITE_P(Layers, Cover,
                         ::testing::Combine(::testing::ValuesIn(layers), ::testing::ValuesIn(turnCases)),
                         [](const ::testing::TestParamInfo<CoverParam>& info) {
                             // Yields names such as "Loading_Portrait". GoogleTest wants them
                             // unique and made of letters, digits and underscores, which binds the
                             // `name` fields in both tables.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
