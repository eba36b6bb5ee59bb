/*
 * Runs the tile inside a whole application world and checks when its tip appears, where it is
 * placed and that it does not come back. A stored launch count has to be in place before the
 * launch, and the form is built after it, because the launch raises the count and the tile
 * compares the raised value with 5. Showing the tip also writes an optionsDemo entry to the store,
 * and a second form built in the same world then stays without a tip. The 17 ms after the form
 * reaches the home screen give the tile a frame to act in.
 */
#include "AppWorld.h"

#include "app/controls/moreOpsBtn.h"
#include "app/shell/startScreen.h"

#include <gtest/gtest.h>

using app::moreOpsBtn;
using scene::AppWorld;

namespace {

// A form-like layer built with its tile, as a form's art builds it, then put on the home screen.
struct formWithTile {
    pv::Clip* form = nullptr;
    moreOpsBtn* tile = nullptr;
};

formWithTile buildForm(AppWorld& w) {
    auto layer = pv::Owned<pv::Clip>(new pv::Clip(w.rt()));
    layer->setName("form");
    auto tile = w.rt().createAs<moreOpsBtn>("moreOpsBtn");
    EXPECT_NE(tile, nullptr);
    tile->setName("advancedBtn");
    formWithTile out;
    // addChild takes over ownership and hands back a plain pointer, so the two pointers in the
    // result are good for as long as the layer stays on the home screen.
    out.tile = layer->addChild(std::move(tile));
    out.form = w.app().displayStartScreen->addChild(std::move(layer));
    w.advance(17);
    return out;
}

void launch(AppWorld& w) {
    w.start();
    w.answerCatalogue();
    ASSERT_TRUE(w.advanceUntilLoaded());
}

struct launchCase {
    double storedBefore; // -1: nothing stored (a first launch)
    bool tip;
    std::string name() const {
        // Names the launch that is about to happen: 5 stored gives AfterLaunch6, the first case
        // that expects a tip.
        return storedBefore < 0 ? "FirstLaunch" : "AfterLaunch" + std::to_string(int(storedBefore) + 1);
    }
};

void PrintTo(const launchCase& c, std::ostream* os) {
    *os << c.name();
}

class MoreOpsLaunch : public ::testing::TestWithParam<launchCase> {};

} // namespace

TEST_P(MoreOpsLaunch, TheTipShowsFromTheSixthLaunchOn) {
    AppWorld w;
    if (GetParam().storedBefore >= 0)
        w.appData().set("launchCount", GetParam().storedBefore);
    launch(w);
    formWithTile f = buildForm(w);
    EXPECT_EQ(f.tile->tip() != nullptr, GetParam().tip);
    EXPECT_EQ(w.appData().get("optionsDemo") != nullptr, GetParam().tip);
    if (GetParam().tip) {
        EXPECT_EQ(f.tile->tip()->parent(), f.form) << "over the form";
        // Being the last child puts the tip above the rest of the form's children.
        EXPECT_EQ(f.form->getChildIndex(f.tile->tip()), f.form->numChildren() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Launches, MoreOpsLaunch,
                         ::testing::Values(launchCase{-1, false}, launchCase{3, false}, launchCase{4, false},
                                           launchCase{5, true}, launchCase{40, true}),
                         [](const ::testing::TestParamInfo<launchCase>& info) { return info.param.name(); });

TEST(MoreOps, ShownOnceAndParkedByOkUntilTheFormGoes) {
    AppWorld w;
    w.appData().set("launchCount", 9);
    launch(w);
    formWithTile first = buildForm(w);
    ASSERT_NE(first.tile->tip(), nullptr);
    EXPECT_EQ(pv::json::toText(w.appData().flushed()["optionsDemo"]), "completed")
        << "stored and flushed when shown, before any tap";

    pv::DisplayObject* tip = first.tile->tip();
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.form.optionsDemo.okBtn"));
    EXPECT_EQ(tip->x(), moreOpsBtn::parkedX);
    EXPECT_EQ(tip->parent(), first.form) << "parked, not removed";

    formWithTile second = buildForm(w);
    EXPECT_EQ(second.tile->tip(), nullptr) << "never again";
}

TEST(MoreOps, ATileBuiltBeforeLoadingEndedShowsNoTip) {
    AppWorld w;
    w.start();
    auto tile = w.rt().createAs<moreOpsBtn>("moreOpsBtn");
    moreOpsBtn* shown = w.app().addChild(std::move(tile));
    w.advance(17);
    EXPECT_EQ(shown->tip(), nullptr) << "an unset launch count is not above 5";
}

TEST(MoreOps, TheEditionShowsItOnTheFirstLaunch) {
    AppWorld w;
    // Has to be set before the launch, which fills in the count: 999999 is above 5, so the tip
    // comes on a first launch.
    w.services.settings.isAmazonApp = true;
    launch(w);
    ASSERT_EQ(pv::json::toNumber(w.appData().get("launchCount")), 999999);
    EXPECT_NE(buildForm(w).tile->tip(), nullptr);
}
