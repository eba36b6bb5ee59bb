/*
 * Presses the back key in the running app and checks which layer answers it: a dialog, a form, a
 * results list, the favourites panel, the quick-search tab or, at rest, the exit prompt. The
 * fixture Back loads the app with canned replies and moves its clock by hand, so nothing here
 * waits for real time. Tests bring up layers by tapping, press the key through back(), and compare
 * snapshots or object pointers before and after. Some layers answer at key-up instead of key-down,
 * and their tests send the two halves separately. The parameterized suites repeat a check over
 * orientations, forms and stacks of layers.
 */
#include "../quicksearch/QuickSearchData.h"
#include "AppWorld.h"

#include "app/controls/listGlow.h"
#include "app/controls/myBtn.h"
#include "app/favorites/favBar.h"
#include "app/favorites/favBarWithLP.h"
#include "app/favorites/quickVornTab.h"
#include "app/results/resultsScreen.h"
#include "app/save/addFavBtn.h"
#include "app/save/saveFavorite.h"
#include "app/search/form/formChooser.h"
#include "app/search/form/keywordsWindow.h"
#include "app/search/form/searchForm.h"
#include "app/shell/ads.h"
#include "app/shell/startScreen.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using app::formChooser;
using app::quickVornTab;
using app::searchForm;
using app::startScreen;
using scene::AppWorld;
using V = pv::json::Value;

namespace {

// The app loaded, the home screen revealed, the banner's list answered.
struct Back : ::testing::Test {
    AppWorld w;

    // Leaves the app at rest on the home screen. The catalogue has to be answered before the
    // loading can end, and the empty banner list is answered last so that no request for it stays
    // open.
    void load(bool landscape = false) {
        start(landscape);
        w.answerCatalogue();
        ASSERT_TRUE(w.advanceUntilLoaded());
        w.http.respondMatching("list_ads=1", "[]");
        w.deliver();
    }
    // Everything here is set before the app starts, so it comes up with the tour already marked as
    // done and in the wanted orientation. Tests that need the app still loading call this instead
    // of load().
    void start(bool landscape) {
        w.appData().set("FeaturesDemo", "done"); // the tour would lie over the first results
        if (landscape)
            w.rt().setOrientation(pv::Orientation::RotatedLeft);
        w.start();
    }
    startScreen& home() { return *w.app().displayStartScreen.get(); }
    quickVornTab& tab() { return *dynamic_cast<quickVornTab*>(startScreen::quickVornWindow.get()); }
    pv::Clip& header() { return *home().favBtn.get(); }
    // Gives whatever dialog sits in confExit, which is the exit prompt or the mail dialog; tests
    // that must tell them apart check its name. Null when neither is up.
    pv::DisplayObject* prompt() { return home().confExit.get(); }
    pv::DisplayObject& banner() { return *w.app().myAds.get(); }

    /// One press of the back key, down and up; true when the app kept the platform from leaving.
    bool back() {
        // The result comes from key-down alone, but the release is sent as well, so layers that
        // answer at key-up also get their turn within one back().
        const bool prevented = w.scene().keyDown(pv::KeyCode::Back);
        w.scene().keyUp(pv::KeyCode::Back);
        w.deliver();
        return prevented;
    }
    /// Taps at the object's middle, as a finger would.
    void tap(pv::DisplayObject& obj) {
        // The bounds are taken in stage coordinates, so the tap lands right for nested objects and
        // in landscape. With x 100 and width 40 it goes to x 120.
        pv::Rect b = obj.bounds(&w.rt().stage());
        w.scene().tap(b.x + b.width / 2, b.y + b.height / 2);
        w.deliver();
    }
    /// A home tile's screen, open and faded in.
    pv::Clip* openTile(const char* tile) {
        // The clock is moved far enough for the screen to be open and still before a test goes on;
        // the result is null when no screen opened.
        EXPECT_TRUE(w.scene().tap(std::string("Pluvenar.startScreen.") + tile));
        w.advance(2500);
        return home().openScreen();
    }
    // Both casts give null when no screen is open or when it is of the other kind, and formOf()
    // below relies on that to tell a chooser from a plain form.
    formChooser* chooser() { return dynamic_cast<formChooser*>(home().openScreen()); }
    searchForm* gearForm() { return dynamic_cast<searchForm*>(home().openScreen()); }
    /// A kind of the open chooser, its form open.
    searchForm* openKind(const char* kind) {
        // The path is built from the open screen's own name, so a screen must be open. With the
        // ammoSelect chooser and "handgun" it is Pluvenar.startScreen.ammoSelect.handgun.
        const std::string path = "Pluvenar.startScreen." + home().openScreen()->name() + "." + kind;
        EXPECT_TRUE(w.scene().tap(path));
        w.advance(150);
        return chooser() ? chooser()->openForm() : nullptr;
    }
    // Sends the search and leaves it unanswered; the form stays busy until answer() supplies the
    // reply.
    void search(searchForm& f) {
        tap(*f.vornBtn);
        w.advance(10);
    }
    // The family must match a request that is waiting, otherwise the assertion fails; so a search
    // or a tap that sends the request comes first.
    void answer(std::string_view family, const std::string& reply) {
        ASSERT_TRUE(w.http.respondMatching(family, reply));
        w.deliver();
        w.advance(100);
    }
    // Each entry is a title, a query address and a type, for example "Fav 0", an address ending in
    // n=0, and "mags". The find_magazines part of the address is what a test later answers when it
    // taps a row.
    void storeFavorites(int count) {
        V list = V::array();
        for (int i = 0; i < count; ++i)
            list.push_back(V::array(
                {"Fav " + std::to_string(i),
                 "https://api.pluvenar.test/api/vesk.pl?find_magazines=1&n=" + std::to_string(i), "mags"}));
        w.favorites().set("favArray", std::move(list));
        w.favorites().flush();
    }
    /// The favourites panel open with its rows built.
    void openFavorites() {
        // The favourites have to be stored before the tap, because with none stored the same
        // button brings up a notice instead of the panel.
        storeFavorites(2);
        tap(*header().find("myFav"));
        w.advance(1100);
    }
    /// Whether the home screen's tiles are back where they rest.
    bool tilesAtRest() {
        // Checks the places of two tiles and the visibility of one, which is enough to notice a
        // screen that closed without bringing the tiles back.
        return home().find("ammoBtn")->x() == home().ammoBtnOrgX && home().find("reloadBtn")->visible() &&
               home().find("reloadBtn")->x() == home().reloadBtnOrgX;
    }
    /// A snapshot of what the back key could change: the home screen's children and places.
    std::string state() {
        // The tab's place and alpha and the banner's visibility are added by hand to the home
        // screen's dump. Two equal strings mean that a press changed none of this.
        std::string out = pv::dumpTree(home(), true);
        out += " tab " + std::to_string(tab().x()) + " " + std::to_string(tab().alpha());
        out += " banner " + std::to_string(banner().visible());
        return out;
    }
};

// The exit prompt

struct promptCase {
    const char* name;
    bool landscape;
    // Where the prompt is expected to sit in this orientation.
    double x, y;
};

class ExitPrompt : public Back, public ::testing::WithParamInterface<promptCase> {};

// Follows the prompt through a full round: offered, pressed again, refused with No, offered once
// more. The banner is hidden while the prompt is up and returns with No.
TEST_P(ExitPrompt, AtRestTheKeyOffersItNoClosesItAndASecondPressChangesNothing) {
    const promptCase& c = GetParam();
    load(c.landscape);
    ASSERT_TRUE(banner().visible());
    EXPECT_TRUE(back()) << "the platform never leaves the app on its own";
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->name(), "exitConfirmation");
    EXPECT_EQ(home().topmost(), prompt()) << "on top of the home screen";
    EXPECT_EQ(prompt()->x(), c.x);
    EXPECT_EQ(prompt()->y(), c.y);
    EXPECT_FALSE(banner().visible());
    // The dim covers the whole stage.
    pv::Rect covered = prompt()->bounds(&w.rt().stage());
    // The prompt's bounds must contain the stage, so left and top may lie at or before 0 and right
    // and bottom at or past the stage's size. In landscape the prompt itself sits at 160, -50, so
    // its dim has to reach beyond its own origin.
    EXPECT_LE(covered.x, 0);
    EXPECT_LE(covered.y, 0);
    EXPECT_GE(covered.right(), w.rt().stage().stageWidth());
    EXPECT_GE(covered.bottom(), w.rt().stage().stageHeight());

    const std::string before = state();
    EXPECT_TRUE(back());
    // Time passes before the comparison, so a change that a second press had started as an
    // animation would show up too.
    w.advance(1000);
    EXPECT_EQ(state(), before) << "no second prompt, nothing closed";

    tap(*home().find("exitConfirmation.noBtn"));
    // The member and the child list are checked separately, since clearing one would not prove
    // that the other was cleared.
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_EQ(home().getChildByName("exitConfirmation"), nullptr);
    EXPECT_TRUE(banner().visible());
    EXPECT_EQ(w.control.exitCount(), 0);

    back();
    EXPECT_NE(prompt(), nullptr) << "offered again";
}

INSTANTIATE_TEST_SUITE_P(Orientations, ExitPrompt,
                         ::testing::Values(promptCase{"Portrait", false, 0, 0},
                                           promptCase{"Landscape", true, 160, -50}),
                         [](const auto& info) { return std::string(info.param.name); });

// The exit is counted by a recorder, so the test process itself goes on.
TEST_F(Back, YesEndsTheAppThroughItsHost) {
    load();
    back();
    ASSERT_NE(prompt(), nullptr);
    tap(*home().find("exitConfirmation.yesBtn"));
    EXPECT_EQ(w.control.exitCount(), 1);
}

// A turn places the prompt at once, without the clock moving. RotatedRight gives the same 160, -50
// that the landscape case above expects for RotatedLeft.
TEST_F(Back, ThePromptFollowsTheTurnsOfTheDevice) {
    load();
    back();
    ASSERT_NE(prompt(), nullptr);
    w.rt().setOrientation(pv::Orientation::RotatedRight);
    EXPECT_EQ(prompt()->x(), 160);
    EXPECT_EQ(prompt()->y(), -50);
    EXPECT_FALSE(banner().visible()) << "a turn does not bring the banner back";
    w.rt().setOrientation(pv::Orientation::Default);
    EXPECT_EQ(prompt()->x(), 0);
    EXPECT_EQ(prompt()->y(), 0);
}

// Closing the prompt has to respect the edition: a handler that simply showed the banner on No
// would pass the other tests and fail here.
TEST_F(Back, InTheEditionWithoutBannerNoLeavesTheBannerHidden) {
    // Set before load(), so that the app starts up with it.
    w.services.settings.isAmazonApp = true;
    load();
    ASSERT_FALSE(banner().visible());
    back();
    ASSERT_NE(prompt(), nullptr);
    tap(*home().find("exitConfirmation.noBtn"));
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_FALSE(banner().visible());
}

TEST_F(Back, APressDuringLoadingPutsThePromptOnTheHiddenHomeScreen) {
    start(false);
    // Answers part of the catalogue, so the app is still loading when the key is pressed.
    w.answerCatalogue(3);
    EXPECT_TRUE(back());
    ASSERT_NE(prompt(), nullptr);
    // The prompt is a child of the home screen, so it waits out of sight with it and moves into
    // view when the loading ends.
    EXPECT_GT(home().x(), 640) << "the home screen is still off the screen";
    w.answerCatalogue();
    ASSERT_TRUE(w.advanceUntilLoaded());
    EXPECT_EQ(home().x(), 0);
    EXPECT_EQ(home().topmost(), prompt());
    EXPECT_TRUE(prompt()->visible());
    EXPECT_FALSE(banner().visible()) << "the banner stays off while the prompt is up";
    tap(*home().find("exitConfirmation.noBtn"));
    EXPECT_TRUE(banner().visible());
}

TEST_F(Back, TheReviewPromptIsAnsweredNotNowBeforeTheExitPromptIsOffered) {
    // These two values make the app ask for a review at this start, so they must be stored before
    // load().
    w.appData().set("launchCount", 8);
    w.appData().set("reviewLeft", false);
    load();
    ASSERT_NE(w.app().reviewPrompt(), nullptr);
    EXPECT_TRUE(back());
    EXPECT_EQ(w.app().reviewPrompt(), nullptr);
    EXPECT_EQ(prompt(), nullptr) << "not out of sight under the review prompt";
    EXPECT_TRUE(w.links.links().empty()) << "no review asked for";
    // Not now leaves the stored answer as it was, so closing by the key does not count as having
    // left a review.
    EXPECT_EQ(w.appData().get("reviewLeft")->get<bool>(), false);
    back();
    EXPECT_NE(prompt(), nullptr);
}

// The home screen's own dialogs: the share panel closes on the key, the mail dialog does not

class HomeDialog : public Back, public ::testing::WithParamInterface<bool> {};

// One press may do one thing: it closes the panel without also offering to leave. The banner must
// come back with it, and the next press meets a home screen at rest.
TEST_P(HomeDialog, TheSharePanelClosesOnOnePressAndTheBannerComesBack) {
    load(GetParam());
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.shareBtn"));
    ASSERT_NE(home().sharePanel.get(), nullptr);
    ASSERT_FALSE(banner().visible());
    EXPECT_TRUE(back());
    EXPECT_EQ(home().sharePanel.get(), nullptr);
    EXPECT_EQ(home().getChildByName("shareSocial"), nullptr);
    EXPECT_EQ(prompt(), nullptr) << "the press that closes the panel offers no prompt";
    EXPECT_TRUE(banner().visible());
    EXPECT_TRUE(w.links.links().empty()) << "closing shares nothing";
    back();
    EXPECT_NE(prompt(), nullptr) << "at rest again";
}

// The mail dialog occupies the same member as the exit prompt, so comparing the pointer shows that
// the key neither closed nor replaced it. Its own No button empties the member, and after that the
// key offers the exit prompt again.
TEST_P(HomeDialog, TheMailDialogStaysUpAndNoPromptIsOffered) {
    load(GetParam());
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.emailBtn"));
    pv::DisplayObject* mail = prompt();
    ASSERT_NE(mail, nullptr);
    ASSERT_EQ(mail->name(), "emailConfirmation");
    const std::string before = state();
    EXPECT_TRUE(back());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(prompt(), mail);
    EXPECT_TRUE(w.links.links().empty()) << "no mail sent by the key";
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.emailConfirmation.noBtn"));
    EXPECT_EQ(prompt(), nullptr);
    back();
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->name(), "exitConfirmation");
}

INSTANTIATE_TEST_SUITE_P(Orientations, HomeDialog, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Landscape" : "Portrait"; });

// When the home screen is not at rest

struct notAtRest {
    const char* name;
    bool landscape;
    // Takes the home screen from rest into the state under test.
    std::function<void(Back&)> set;
    // Whether a press in that state should bring up the exit prompt.
    bool offered;
};

// Without this GoogleTest would print the parameter as raw bytes in its messages.
void PrintTo(const notAtRest& c, std::ostream* os) {
    *os << c.name;
}

class NotAtRest : public Back, public ::testing::WithParamInterface<notAtRest> {};

// The clock does not move between the setup and the press, so the cases that stop in the middle of
// an animation are met exactly there.
TEST_P(NotAtRest, TheKeyOffersThePromptOnlyAtRest) {
    const notAtRest& c = GetParam();
    load(c.landscape);
    c.set(*this);
    back();
    EXPECT_EQ(prompt() != nullptr, c.offered);
}

// The tab rests at -640 in portrait and up to two units out still counts as rest: -638 offers the
// prompt, -637.95 is 2.05 units out and does not. In landscape it rests at -463.85, and there
// -463.8 already counts as out.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotAtRest,
    ::testing::Values(notAtRest{"TabTwoUnitsOut", false, [](Back& b) { b.tab().setX(-638); }, true},
                      notAtRest{"TabMoreThanTwoUnitsOut", false, [](Back& b) { b.tab().setX(-637.95); },
                                false},
                      notAtRest{"TabAtLandscapeRest", true, [](Back& b) { b.tab().setX(-463.85); }, true},
                      notAtRest{"TabOutInLandscape", true, [](Back& b) { b.tab().setX(-463.8); }, false},
                      notAtRest{"FavouritesOpening", false,
                                [](Back& b) {
                                    b.storeFavorites(1);
                                    b.tap(*b.header().find("myFav"));
                                    // Stops partway through the opening, for which openFavorites()
                                    // allows 1100.
                                    b.w.advance(300);
                                },
                                false},
                      notAtRest{"FavouritesClosing", false,
                                [](Back& b) {
                                    // The panel is fully open before the home button starts to
                                    // close it, and the press comes while it is still moving.
                                    b.openFavorites();
                                    b.tap(*startScreen::homeBtn.get());
                                    b.w.advance(200);
                                },
                                false},
                      notAtRest{"NoFavouritesNotice", false,
                                [](Back& b) {
                                    b.tap(*b.header().find("myFav"));
                                    ASSERT_NE(b.home().getChildByName("favoritesError"), nullptr);
                                },
                                false},
                      notAtRest{"ScreenOpen", false, [](Back& b) { b.openTile("magsBtn"); }, false},
                      notAtRest{"QuickSearchFormUp", false,
                                [](Back&) { app::favBarWithLP::searchFormOnStage = true; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys and listeners

TEST_F(Back, TheKeyIsHeardFirstAndByNoOtherKeyDownListenerWhileOtherKeysPass) {
    // The key must be taken ahead of other listeners, whatever they ask for. The listeners below
    // cover a capture listener with a high priority, a plain one on the stage and one on a focused
    // text field.
    load();
    int otherDowns = 0, fieldDowns = 0, ups = 0;
    pv::Handle first = w.rt().stage().addEventListener(
        pv::EventType::KeyDown, [&](pv::Event&) { ++otherDowns; }, true, 1000);
    pv::Handle late =
        w.rt().stage().addEventListener(pv::EventType::KeyDown, [&](pv::Event&) { ++otherDowns; });
    pv::Handle up = w.rt().stage().addEventListener(pv::EventType::KeyUp, [&](pv::Event&) { ++ups; });
    // A focused field hears the keys first, unless the back key is stopped on its way there.
    auto owned = pv::Owned<pv::TextField>(new pv::TextField(w.rt()));
    owned->setInput(true);
    pv::TextField* input = w.rt().stage().addChild(std::move(owned));
    pv::Handle onField = input->addEventListener(pv::EventType::KeyDown, [&](pv::Event&) { ++fieldDowns; });

    // Both rounds are needed because focus changes the path of a key: without it the stage is the
    // target, with it the key travels through the stage to the field.
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        w.rt().stage().setFocus(focused ? input : nullptr);
        // The counters start afresh for each round, so that the numbers below belong to one press.
        otherDowns = fieldDowns = ups = 0;
        EXPECT_TRUE(back());
        EXPECT_EQ(otherDowns, 0);
        EXPECT_EQ(fieldDowns, 0);
        EXPECT_EQ(ups, 1) << "the release goes on to the layers that answer it";
        EXPECT_EQ(input->text(), "");

        // Enter is the control: it shows that the listeners do work and that the zeros above come
        // from the back key being stopped.
        otherDowns = fieldDowns = 0;
        EXPECT_FALSE(w.scene().keyDown(pv::KeyCode::Enter));
        w.scene().keyUp(pv::KeyCode::Enter);
        // A capture listener of the stage hears keys on their way to a focused field only.
        EXPECT_EQ(otherDowns, focused ? 2 : 1) << "every other key passes untouched";
        EXPECT_EQ(fieldDowns, focused ? 1 : 0);
        // The prompt from this round is closed so that the next one also begins at rest.
        if (prompt())
            home().find("exitConfirmation.noBtn")->click();
    }
}

// Closing the topmost layer

TEST_F(Back, WhileAPickerIsOpenOverAFormTheKeyClosesNothing) {
    // The picker does not answer the key, and the form under it must not close in its place.
    load();
    auto* f = dynamic_cast<searchForm*>(openTile("gunsBtn"));
    ASSERT_NE(f, nullptr);
    tap(*f->find("caliberBtn"));
    w.advance(1000);
    ASSERT_TRUE(app::listGlow::onStage);
    const int children = home().numChildren();
    back();
    // Gives a closing animation time to finish, so that one started by mistake would be seen.
    w.advance(1000);
    EXPECT_TRUE(app::listGlow::onStage);
    EXPECT_EQ(gearForm(), f);
    EXPECT_EQ(home().numChildren(), children);
    EXPECT_EQ(prompt(), nullptr);
}

// The window handles the key on its own, which topLayer() reports through answersItself. The form
// must then leave that press alone, and it takes a second press to close it.
TEST_F(Back, TheKeywordWindowOnTheGunFormClosesItselfThenTheFormCloses) {
    load();
    auto* f = dynamic_cast<searchForm*>(openTile("gunsBtn"));
    ASSERT_NE(f, nullptr);
    // Filled in beforehand so that the checks after the press can see the words being emptied
    // along with the window.
    f->keywordWords().includeWords = "scope";
    f->keywordWords().excludeWords = "used";
    tap(*f->keywords);
    app::keywordsWindow* window = f->keywordWords().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(f->topLayer().answersItself);

    back();
    EXPECT_EQ(f->keywordWords().window(), nullptr);
    EXPECT_EQ(f->keywordWords().includeWords, "");
    EXPECT_EQ(f->keywordWords().excludeWords, "");
    ASSERT_EQ(gearForm(), f) << "one press, one layer";

    back();
    EXPECT_EQ(home().openScreen(), nullptr);
    // The form is gone at once, but the tiles need this time to slide back.
    w.advance(800);
    EXPECT_TRUE(tilesAtRest());
}

struct runningCase {
    const char* tile;
    const char* kind; // the chooser's kind, or none for a form behind a tile
    // The request whose reply the test supplies after the key was pressed.
    const char* family;
};

void PrintTo(const runningCase& c, std::ostream* os) {
    *os << (c.kind ? c.kind : c.tile);
}

class WhileASearchRuns : public Back, public ::testing::WithParamInterface<runningCase> {};

// The key neither cancels a running search nor closes its form. The reply comes after the press
// and must still open the results on top of the form, after which the form is no longer busy.
TEST_P(WhileASearchRuns, TheKeyDoesNothingAndTheReplyShowsAsUsual) {
    const runningCase& c = GetParam();
    load();
    openTile(c.tile);
    searchForm* f = c.kind ? openKind(c.kind) : gearForm();
    ASSERT_NE(f, nullptr);
    search(*f);
    ASSERT_TRUE(f->busy());
    // Taken while the search is already running, so whatever the form shows for that is part of
    // both snapshots.
    const std::string before = state();
    back();
    EXPECT_EQ(state(), before);
    answer(c.family, scene::offersReply(3));
    ASSERT_NE(f->newResults(), nullptr);
    EXPECT_EQ(f->newResults()->parent()->topmost(), f->newResults());
    EXPECT_FALSE(f->busy());
}

// A case without a kind is named "gun", because a null pointer cannot become a string.
INSTANTIATE_TEST_SUITE_P(Forms, WhileASearchRuns,
                         ::testing::Values(runningCase{"gunsBtn", nullptr, "find_guns=1"},
                                           runningCase{"ammoBtn", "handgun", "find_ammo=1"},
                                           runningCase{"reloadBtn", "brass", "find_reloading=1"}),
                         [](const auto& info) {
                             return std::string(info.param.kind ? info.param.kind : "gun");
                         });

// The form lies inside the chooser, so two presses are needed: the first returns to the chooser,
// the second to the home screen.
TEST_F(Back, AHandgunFormInTheChooserClosesFirstThenTheChooser) {
    load();
    openTile("ammoBtn");
    ASSERT_NE(chooser(), nullptr);
    ASSERT_NE(openKind("handgun"), nullptr);

    back();
    ASSERT_NE(chooser(), nullptr);
    EXPECT_EQ(chooser()->openForm(), nullptr);
    // Opening a form changes what the chooser shows, so its kinds and its back button must be
    // visible again once the form has closed.
    for (const char* kind : {"handgun", "rifle", "rimfire", "shotgun", "backBtn"})
        EXPECT_TRUE(chooser()->find(kind)->visible()) << kind;

    back();
    EXPECT_EQ(home().openScreen(), nullptr);
    w.advance(800);
    EXPECT_TRUE(tilesAtRest());
    EXPECT_EQ(prompt(), nullptr) << "one press, one step";
}

// The dialog answers at key-up. Were the results under it to close at key-down, a single press
// would take away two layers, so the halves are sent apart and checked after each.
TEST_F(Back, TheSaveDialogIsLeftToItsOwnHandlingOfTheKey) {
    load();
    openTile("reloadBtn");
    searchForm* f = openKind("powder");
    ASSERT_NE(f, nullptr);
    search(*f);
    answer("find_reloading=1", scene::offersReply(2));
    ASSERT_NE(f->newResults(), nullptr);
    tap(*f->newResults()->favBtn->btn);
    ASSERT_TRUE(app::saveFavorite::onStage);
    w.scene().keyDown(pv::KeyCode::Back);
    w.deliver();
    EXPECT_TRUE(app::saveFavorite::onStage) << "not at key-down";
    EXPECT_NE(f->newResults(), nullptr);
    w.scene().keyUp(pv::KeyCode::Back);
    w.deliver();
    EXPECT_FALSE(app::saveFavorite::onStage) << "the dialog closed itself";
    EXPECT_NE(f->newResults(), nullptr) << "and nothing under it";
}

// The panel's y tells its state in portrait: 150 when open, 680 when closed. The row closes its
// results at key-up, and the panel must hold its place through both halves of that press.
TEST_F(Back, OverAFavouritesResultsTheRowClosesThemAndThePanelStays) {
    load();
    openFavorites();
    pv::Container* rows = header().findAs<pv::Container>("favContainer");
    ASSERT_GT(rows->numChildren(), 1);
    // The row is taken from index 1, which is why the container must hold more than one child.
    auto* row = dynamic_cast<app::favBar*>(rows->getChildAt(1));
    ASSERT_NE(row, nullptr);
    tap(*row->btn);
    w.advance(100);
    // Matches the address that storeFavorites() gave the row.
    answer("find_magazines=1", scene::offersReply(2));
    ASSERT_TRUE(app::favBar::resultsOnStage);

    w.scene().keyDown(pv::KeyCode::Back);
    w.deliver();
    EXPECT_EQ(header().y(), 150) << "the panel stays while its results are up";
    w.scene().keyUp(pv::KeyCode::Back);
    w.deliver();
    EXPECT_FALSE(app::favBar::resultsOnStage);
    EXPECT_EQ(header().y(), 150);

    back();
    w.advance(600);
    EXPECT_EQ(header().y(), 680) << "then the panel closes";
}

struct quickCase {
    const char* name;
    bool modified;   // Modify left the form up without its results
    double tabAfter; // where the tab is once the stack has gone
};

class QuickSearchUp : public Back, public ::testing::WithParamInterface<quickCase> {};

// The row that owns the results or the form closes them at key-up, so the home screen's handler
// must keep still at key-down while still stopping the platform from leaving.
TEST_P(QuickSearchUp, ThisHandlerDoesNothingAndTheRowAnswersTheKeyAtKeyUp) {
    const quickCase& c = GetParam();
    load();
    // The tab's rows come from this reply, so it has to be delivered before a row can be looked
    // up.
    ASSERT_TRUE(w.http.respondMatching("list_popular_calibers=15", scene::popularReply(15)));
    w.deliver();
    w.advance(600);
    tab().setX(0);
    // The box has drawn children of its own ahead of the rows, so the first row sits right after
    // them.
    auto* row = dynamic_cast<app::favBarWithLP*>(tab().myBox->getChildAt(quickVornTab::drawnBoxChildren));
    ASSERT_NE(row, nullptr);
    tap(*row->find("btn"));
    w.advance(100);
    answer("find_ammo=1", scene::offersReply(2));
    ASSERT_TRUE(app::favBarWithLP::searchResultsOnStage);
    // Modify swaps the results for the form, which asks for its grains; that request is answered
    // so that the form can finish opening.
    if (c.modified) {
        tap(*row->newResults()->favBtn->modifyBtn);
        w.advance(150);
        answer("list_grains=1", "[115, 124]");
        w.advance(1000);
        ASSERT_TRUE(app::favBarWithLP::searchFormOnStage);
        ASSERT_FALSE(app::favBarWithLP::searchResultsOnStage);
    }

    const std::string before = state();
    // The result is true although nothing visible changes, so the app has claimed the key even
    // where the row does the work.
    EXPECT_TRUE(w.scene().keyDown(pv::KeyCode::Back));
    w.deliver();
    EXPECT_EQ(state(), before) << "what the key does here is the row's, at key-up";
    w.scene().keyUp(pv::KeyCode::Back);
    w.deliver();
    EXPECT_FALSE(app::favBarWithLP::searchFormOnStage) << "the row closed its stack";
    w.advance(1000);
    EXPECT_EQ(tab().x(), c.tabAfter);

    // With ResultsUp the tab is still open at 0, so one more press is needed to shut it. With
    // FormAfterModify it already rests at -640, so this step is skipped and the next press offers
    // the prompt.
    if (c.tabAfter == 0) {
        back();
        w.advance(800);
        EXPECT_EQ(tab().x(), -640) << "the next press shuts the open tab";
        EXPECT_EQ(prompt(), nullptr);
    }
    back();
    EXPECT_NE(prompt(), nullptr) << "and the next offers to leave";
}

INSTANTIATE_TEST_SUITE_P(Stacks, QuickSearchUp,
                         ::testing::Values(quickCase{"ResultsUp", false, 0},
                                           quickCase{"FormAfterModify", true, -640}),
                         [](const auto& info) { return std::string(info.param.name); });

// The quick-search tab

struct tabCase {
    const char* name;
    bool landscape;
    // The tab's x when the key is pressed.
    double from;
    // Where the tab must come to rest: -640 in portrait, -463.85 in landscape.
    double restX;
};

class TabShut : public Back, public ::testing::WithParamInterface<tabCase> {};

// Shutting must also stop the settling timer, which could otherwise go on moving the tab. At the
// end the tab is back at its resting alpha of 0.4 and its dark backdrop is hidden.
TEST_P(TabShut, AnOutTabSlidesShutAndStaysShut) {
    const tabCase& c = GetParam();
    load(c.landscape);
    tab().setX(c.from);
    tab().qvPosTimer.start(); // settling, as after a release
    back();
    EXPECT_EQ(prompt(), nullptr);
    w.advance(1500);
    EXPECT_EQ(tab().x(), c.restX);
    EXPECT_NEAR(tab().alpha(), 0.4, 1e-9);
    EXPECT_FALSE(tab().qvPosTimer.running());
    EXPECT_FALSE(tab().find("blackOut")->visible());
}

INSTANTIATE_TEST_SUITE_P(Cases, TabShut,
                         ::testing::Values(tabCase{"OpenPortrait", false, 0, -640},
                                           tabCase{"PastHalfPortrait", false, -200, -640},
                                           tabCase{"OpenLandscape", true, 0, -463.85}),
                         [](const auto& info) { return std::string(info.param.name); });

// What counts is the tab's place, not its look: at -640 with alpha 1 it is at rest, so the key
// offers the prompt and does not start a slide or a fade.
TEST_F(Back, ATabAtRestIsLeftAsItIs) {
    load();
    tab().setAlpha(1); // pressed and let go without moving
    back();
    ASSERT_NE(prompt(), nullptr);
    w.advance(1000);
    EXPECT_EQ(tab().x(), -640);
    EXPECT_EQ(tab().alpha(), 1);
}

// A walk through every kind of layer the key closes: each walk opens its layers one over the
// other, then the key alone closes them, topmost first, and at last offers to leave.

struct layer {
    const char* name;
    // Brings this layer up on top of those opened before it.
    std::function<void(Back&)> open;
    // Tells whether the layer is up; it is asked both after opening and after later layers have
    // closed, so it must hold while other layers lie above.
    std::function<bool(Back&)> up;
};

struct walk {
    const char* name;
    bool landscape;
    // In opening order, the bottom layer first.
    std::vector<layer> layers;
};

void PrintTo(const walk& c, std::ostream* os) {
    *os << c.name;
}

// The functions below each build one layer for the walks. Their lambdas keep the passed pointers,
// not copies of the text, so the arguments must outlive the test; string literals do.
layer tile(const char* name, const char* screen) {
    return {name, [name](Back& b) { b.openTile(name); },
            [screen](Back& b) { return b.home().openScreen() && b.home().openScreen()->name() == screen; }};
}

// The check asks for an open form of whatever kind, which is enough because a walk opens one form
// at a time.
layer kind(const char* name) {
    return {name, [name](Back& b) { ASSERT_NE(b.openKind(name), nullptr); },
            [](Back& b) { return b.chooser() && b.chooser()->openForm(); }};
}

// A chooser without an open form gives null here, as does a home screen without a form, so the
// checks below test the pointer before using it.
searchForm* formOf(Back& b) {
    return b.chooser() ? b.chooser()->openForm() : b.gearForm();
}

layer results(const char* family) {
    return {"results",
            [family](Back& b) {
                b.search(*formOf(b));
                b.answer(family, scene::offersReply(3));
            },
            [](Back& b) { return formOf(b) && formOf(b)->newResults(); }};
}

// An empty list is a successful reply without offers, which brings up the dialog; failure() below
// makes the request itself fail and expects the message instead.
layer noResults(const char* family) {
    return {"no-results dialog",
            [family](Back& b) {
                b.search(*formOf(b));
                b.answer(family, "[]");
            },
            [](Back& b) { return formOf(b) && formOf(b)->newErr.get(); }};
}

layer failure(const char* family) {
    return {"error message",
            [family](Back& b) {
                b.search(*formOf(b));
                ASSERT_TRUE(b.w.http.failMatching(family));
                b.w.deliver();
            },
            [](Back& b) { return formOf(b) && formOf(b)->errorMessage.get(); }};
}

layer filters() {
    return {"filter screen", [](Back& b) { b.tap(*formOf(b)->advancedBtn); },
            [](Back& b) { return formOf(b) && formOf(b)->newAdvSettings.get(); }};
}

// 680 and 442.35 are the two places where the panel counts as closed, the first being the portrait
// one. A panel still sliding counts as up, so it must have arrived before the walk accepts it as
// closed.
layer favourites() {
    return {"favourites panel", [](Back& b) { b.openFavorites(); },
            [](Back& b) { return b.header().y() != 680 && b.header().y() != 442.35; }};
}

// Fits portrait alone: in landscape the tab rests at -463.85, which this check would take for
// open.
layer openTab() {
    return {"quick-search tab", [](Back& b) { b.tab().setX(0); }, [](Back& b) { return b.tab().x() > -640; }};
}

class Walk : public Back, public ::testing::WithParamInterface<walk> {};

// After each press the top layer must be gone, the ones below still up and no prompt offered, so a
// press that closes two layers or none is caught at the layer concerned.
TEST_P(Walk, TheKeyAloneClosesEachLayerTopmostFirstAndThenOffersToLeave) {
    const walk& c = GetParam();
    load(c.landscape);
    for (const layer& l : c.layers) {
        SCOPED_TRACE(std::string("opening ") + l.name);
        // A fatal assertion inside a lambda ends just the lambda; this wrapper makes it end the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(l.open(*this));
        ASSERT_TRUE(l.up(*this));
    }
    // Counts down with an unsigned index: for three layers i takes the values 2, 1, 0, and the
    // test before the decrement ends the loop without wrapping.
    for (size_t i = c.layers.size(); i-- > 0;) {
        SCOPED_TRACE(std::string("closing ") + c.layers[i].name);
        ASSERT_TRUE(back());
        // Long enough for the slides of the panel and the tab to end before the layer is checked.
        w.advance(1500);
        EXPECT_FALSE(c.layers[i].up(*this));
        for (size_t below = 0; below < i; ++below)
            EXPECT_TRUE(c.layers[below].up(*this)) << c.layers[below].name << " is still up";
        EXPECT_EQ(prompt(), nullptr);
    }
    EXPECT_TRUE(tilesAtRest());
    EXPECT_TRUE(back());
    EXPECT_NE(prompt(), nullptr);
}

// Messages and empty results appear over forms in a chooser as well as forms that open straight
// from a tile, because the two kinds of form have different parents.
INSTANTIATE_TEST_SUITE_P(
    EveryKindOfLayer, Walk,
    ::testing::Values(
        walk{"AmmunitionResults",
             false,
             {tile("ammoBtn", "ammoSelect"), kind("handgun"), results("find_ammo=1")}},
        walk{"AmmunitionFilters", true, {tile("ammoBtn", "ammoSelect"), kind("rifle"), filters()}},
        walk{"AmmunitionNoResults",
             false,
             {tile("ammoBtn", "ammoSelect"), kind("shotgun"), noResults("find_ammo=1")}},
        walk{"ReloadingMessage",
             false,
             {tile("reloadBtn", "reloadType"), kind("bullets"), failure("find_reloading")}},
        walk{"ReloadingResults",
             true,
             {tile("reloadBtn", "reloadType"), kind("primers"), results("find_reloading")}},
        walk{"GunResults", false, {tile("gunsBtn", "gunsSearchForm"), results("find_guns=1")}},
        walk{"GunMessage", true, {tile("gunsBtn", "gunsSearchForm"), failure("find_guns=1")}},
        walk{"MagazineNoResultsOnTheHomeScreen",
             false,
             {tile("magsBtn", "magsSearchForm"), noResults("find_magazines=1")}},
        walk{"Favourites", false, {favourites()}}, walk{"FavouritesLandscape", true, {favourites()}},
        walk{"QuickSearchTab", false, {openTab()}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
