// The device back key through the real window: Escape pressed on the stage window (key-down and
// key-up, as a desktop keyboard sends them) walks back from a handgun results screen, sent to the
// stand-in service over HTTPS, to the exit prompt; the prompt's buttons close it or end the app.

#include "StageSearch.h"

#include "app/results/offerListing.h"
#include "app/results/resultsScreen.h"
#include "app/search/form/formChooser.h"
#include "app/shell/ads.h"
#include "app/shell/startScreen.h"

namespace {

// Opens three layers over the start screen by taps (ammunition chooser, handgun form, results),
// then takes them away again with one Escape each. The screens themselves carry the state from
// step to step, so the order of the presses matters: only once no layer is left does the next
// Escape raise the exit prompt. The prompt then holds on through a further press until one of its
// buttons is tapped.
class BackKeyE2E : public SearchE2E {
protected:
    app::startScreen& home() { return *application->displayStartScreen.get(); }

    /// Escape on the window, pressed and released.
    void escape() { QTest::keyClick(window.get(), Qt::Key_Escape); }
};

TEST_F(BackKeyE2E, EscapeWalksBackFromResultsToTheExitPromptWhichClosesOrEndsTheApp) {
    int passedOn = 0;
    // Set before the first press, so the zero expected at the end covers the whole walk and not
    // just its last steps.
    window->setUnhandledBackHandler([&] { ++passedOn; });
    ASSERT_TRUE(waitFor([&] { return !application->displayLoading; }, 30000)) << "loading did not end";

    ASSERT_NO_FATAL_FAILURE(tap(*home().find("ammoBtn"), "the ammunition tile"));
    ASSERT_TRUE(waitFor([&] { return home().ammoSelectScreen.get() != nullptr; }));
    auto& chooser = dynamic_cast<app::formChooser&>(*home().ammoSelectScreen.get());
    ASSERT_NO_FATAL_FAILURE(tap(*chooser.find("handgun"), "the handgun button"));
    ASSERT_TRUE(waitFor([&] { return chooser.openForm() != nullptr; }));
    app::searchForm& form = *chooser.openForm();
    ASSERT_NO_FATAL_FAILURE(tap(*form.vornBtn, "the search button"));
    ASSERT_TRUE(waitFor([&] {
        app::resultsScreen* results = form.newResults();
        return results && results->resultsPane && !form.busy() && results->resultsPane->resultObj.is_array();
    })) << "no results screen";
    ASSERT_GT(form.newResults()->resultsPane->resultObj.size(), 0u) << "the service found no offer";
    // The first press waits until the results have held their place for 120 ms, so it does not
    // meet a screen that is still moving.
    ASSERT_TRUE(atRest(*form.newResults()));

    escape();
    ASSERT_TRUE(waitFor([&] { return form.newResults() == nullptr; })) << "the results stay";
    // Comparing addresses shows that the very form that ran the search is still open, with only
    // the results gone from above it.
    EXPECT_EQ(chooser.openForm(), &form) << "one press, one layer";

    escape();
    ASSERT_TRUE(waitFor([&] { return chooser.openForm() == nullptr; })) << "the form stays";
    for (const char* kind : {"handgun", "rifle", "rimfire", "shotgun"})
        EXPECT_TRUE(chooser.find(kind)->visible()) << kind;

    escape();
    ASSERT_TRUE(waitFor([&] { return home().openScreen() == nullptr; })) << "the chooser stays";
    // The third press may close the chooser but not raise the prompt as well; waiting for the
    // tiles to settle gives a wrongly raised prompt time to appear.
    ASSERT_TRUE(atRest(*home().find("reloadBtn")));
    EXPECT_EQ(home().confExit.get(), nullptr);

    escape();
    ASSERT_TRUE(waitFor([&] { return home().confExit.get() != nullptr; })) << "no exit prompt";
    pv::DisplayObject* prompt = home().confExit.get();
    EXPECT_EQ(prompt->name(), "exitConfirmation");
    EXPECT_FALSE(application->myAds->visible()) << "the banner is off while the prompt is up";
    escape();
    // The condition is never true, so this just runs the event loop for 300 ms; the false it
    // returns is expected and dropped.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(home().confExit.get(), prompt) << "a second press changes nothing";
    EXPECT_EQ(home().topmost(), prompt);

    ASSERT_NO_FATAL_FAILURE(tap(*home().find("exitConfirmation.noBtn"), "the prompt's no"));
    ASSERT_TRUE(waitFor([&] { return home().confExit.get() == nullptr; })) << "the prompt stays";
    EXPECT_TRUE(application->myAds->visible());
    // Still zero after "no", so the count of 1 awaited further down can only come from the tap on
    // "yes".
    EXPECT_EQ(qt->control.exitCount(), 0);

    escape();
    ASSERT_TRUE(waitFor([&] { return home().confExit.get() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(tap(*home().find("exitConfirmation.yesBtn"), "the prompt's yes"));
    ASSERT_TRUE(waitFor([&] { return qt->control.exitCount() == 1; })) << "the app did not end";

    EXPECT_EQ(passedOn, 0) << "the key never reached the platform";
    EXPECT_TRUE(window->isVisible());
}

} // namespace
