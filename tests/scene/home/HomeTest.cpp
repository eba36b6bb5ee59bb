/*
 * Runs the whole app against scripted replies, in-memory stores and a clock moved by hand, and
 * checks how the home screen lays itself out, opens and closes its screens and favourites panel,
 * and handles the quick-search tab. A test normally calls load(), acts through taps, drags and
 * turns at stage positions, advances the clock and reads the display tree back. Settings and
 * replacement classes have to be put in before load(), since the app is created there. Times are
 * in milliseconds of that clock, so checks just before and after a deadline are exact.
 */
#include "AppWorld.h"

#include "app/core/homeHooks.h"
#include "app/favorites/favBar.h"
#include "app/favorites/quickVornTab.h"
#include "app/shell/ads.h"
#include "app/shell/startScreen.h"
#include "platform/display/TextField.h"

#include <gtest/gtest.h>

#include <cmath>

using app::startScreen;
using scene::AppWorld;
using V = pv::json::Value;

namespace {

// The app loaded and the home screen revealed, upright or turned.
struct Home : ::testing::Test {
    AppWorld w;
    // Turns first, so the first layout is already in the wanted orientation. A failed assertion
    // here leaves only load(), not the test that called it.
    void load(bool landscape = false) {
        if (landscape)
            w.rt().setOrientation(pv::Orientation::RotatedLeft);
        w.start();
        w.answerCatalogue();
        ASSERT_TRUE(w.advanceUntilLoaded());
    }
    startScreen& home() { return *w.app().displayStartScreen.get(); }
    // Returns a reference, so a wrong path is recorded as a failure and the background stands in
    // for the part. The test can then go on to its other checks instead of dereferencing null.
    pv::DisplayObject& part(const char* path) {
        pv::DisplayObject* obj = home().find(path);
        if (!obj)
            ADD_FAILURE() << "no " << path;
        return obj ? *obj : *home().find("backgroundImage");
    }
    pv::Clip& header() { return *home().favBtn.get(); }
    // Usable while the tab really is a quickVornTab. Where a test registers another class for the
    // tab the cast gives null, so such a test reads quickVornWindow itself.
    app::quickVornTab& tab() { return *dynamic_cast<app::quickVornTab*>(startScreen::quickVornWindow.get()); }
    // Counts every time the page was recorded, which lets a test tell one opening from two.
    int pageCount(const std::string& page) const {
        return static_cast<int>(std::count(w.pages().begin(), w.pages().end(), page));
    }
    // Taps the centre of the part's bounds on the stage through the scene, so whatever lies on top
    // at that point gets the tap, as with a finger.
    void tapPart(pv::DisplayObject& obj) {
        pv::Rect b = obj.bounds(&w.rt().stage());
        w.scene().tap(b.x + b.width / 2, b.y + b.height / 2);
        w.deliver();
    }
    void storeFavorites(V list) {
        w.favorites().set("favArray", std::move(list));
        w.favorites().flush();
    }
    pv::Container& favContainer() { return *header().findAs<pv::Container>("favContainer"); }
    void tapMyFav() { tapPart(*header().find("myFav")); }
};

const char* const tileNames[] = {"ammoBtn", "magsBtn", "gunsBtn", "reloadBtn"};

// Each entry is name, address and type, in the order the rows read them. The tests compare the
// rows with a new copy of this list.
V threeFavorites() {
    return V::array(
        {V::array(
             {"9mm range ammo", "https://api.pluvenar.test/api/vesk.pl?find_ammo=1&gun=handgun", "ammo"}),
         V::array({"Buckshot", "https://api.pluvenar.test/api/vesk.pl?find_ammo=1&gun=shotgun", "shotgun"}),
         V::array({"Mags", "https://api.pluvenar.test/api/vesk.pl?find_magazines=1", "mags"})});
}

} // namespace

// Layouts

struct LayoutCase {
    // The size of the home screen and the rest positions expected of the favourites header and the
    // tab in one orientation.
    bool landscape;
    double width, height, favX, favY, tabX;
    bool tilesInOneRow;

    // Becomes the end of the test's name, where GoogleTest accepts letters, digits and
    // underscores.
    std::string name() const { return landscape ? "Landscape" : "Portrait"; }
    friend void PrintTo(const LayoutCase& c, std::ostream* os) {
        *os << c.name() << " " << c.width << "x" << c.height;
    }
};

class HomeLayout : public Home, public ::testing::WithParamInterface<LayoutCase> {};

// The recorded OrgX values are where closing a screen slides things back to. If they differed from
// the layout's own positions, the parts would come back to the wrong place.
TEST_P(HomeLayout, PlacesTheTilesHeaderAndTabAndRecordsTheirRestPositions) {
    const LayoutCase& c = GetParam();
    load(c.landscape);
    EXPECT_EQ(startScreen::sWidth, c.width);
    EXPECT_EQ(startScreen::sHeight, c.height);
    EXPECT_EQ(header().x(), c.favX);
    EXPECT_EQ(header().y(), c.favY);
    EXPECT_EQ(tab().x(), c.tabX);

    // Tiles: ammunition and magazines, then guns and reloading; in landscape all four in one row.
    auto& ammo = part("ammoBtn");
    auto& mags = part("magsBtn");
    auto& guns = part("gunsBtn");
    auto& reload = part("reloadBtn");
    EXPECT_EQ(ammo.y(), mags.y());
    EXPECT_EQ(guns.y(), reload.y());
    EXPECT_LT(ammo.x(), mags.x());
    // Ammunition and guns share a y in landscape alone; upright, the guns start a second row.
    EXPECT_EQ(ammo.y() == guns.y(), c.tilesInOneRow);
    if (c.tilesInOneRow) {
        EXPECT_LT(mags.x(), guns.x());
        EXPECT_LT(guns.x(), reload.x());
    }
    // Every tile, the mail and share buttons and the header lie inside the screen.
    for (const char* name : {"ammoBtn", "magsBtn", "gunsBtn", "reloadBtn", "emailBtn", "shareBtn"}) {
        // Measured in the home screen's own coordinates, so the widths 640 and 960 hold whatever
        // scale the home screen has on the stage.
        pv::Rect b = part(name).bounds(&home());
        EXPECT_GE(b.x, 0) << name;
        EXPECT_LE(b.right(), c.width) << name;
        EXPECT_LE(b.bottom(), header().y()) << name << " is above the favourites header";
    }
    EXPECT_GT(part("emailBtn").y(), guns.y()) << "the mail and share buttons are below the tiles";
    EXPECT_EQ(part("favsMask").width(), c.width);

    EXPECT_EQ(home().ammoBtnOrgX, ammo.x());
    EXPECT_EQ(home().magsBtnOrgX, mags.x());
    EXPECT_EQ(home().gunsBtnOrgX, guns.x());
    EXPECT_EQ(home().reloadBtnOrgX, reload.x());
    EXPECT_EQ(home().favBtnOrgX, c.favX);
    EXPECT_EQ(tab().orgX, c.tabX);
}

// Upright, the shut tab lies one full width to the left, at -640. The landscape values 442.35 and
// -463.85 are whole twentieths, the step positions are rounded to, which is why they can be
// compared exactly.
INSTANTIATE_TEST_SUITE_P(Orientations, HomeLayout,
                         ::testing::Values(LayoutCase{false, 640, 960, 0, 680, -640, false},
                                           LayoutCase{true, 960, 640, -100, 442.35, -463.85, true}),
                         [](const auto& info) { return info.param.name(); });

// At rest the header is half transparent and its back control fully so; both change when the panel
// opens.
TEST_F(Home, ConstructionPlacesTheLogoHeaderAndTab) {
    load();
    ASSERT_TRUE(startScreen::homeBtn);
    EXPECT_EQ(startScreen::homeBtn->parent(), &home());
    EXPECT_EQ(startScreen::homeBtn->alpha(), 1);
    EXPECT_TRUE(startScreen::homeBtn->visible());
    EXPECT_EQ(header().alpha(), 0.5);
    EXPECT_EQ(header().find("backBtn")->alpha(), 0);
    EXPECT_EQ(tab().parent(), &home());
    EXPECT_FALSE(tab().qvPosTimer.running()) << "the snap check is created stopped";
    EXPECT_EQ(home().appVersion, PLUVENAR_VERSION);
}

// The launch pages belong to starting the app, not to laying it out, so no turn may add to them.
// UpsideDown counts as portrait and brings back the width of 640, while Unknown leaves the last
// layout alone.
TEST_F(Home, TurningRelaysOutWithoutRecordingTheLaunchPagesAgain) {
    load();
    std::vector<std::string> launch = {"/AppLaunch", "/"};
    ASSERT_EQ(w.pages(), launch);
    w.scene().rotate(pv::Orientation::RotatedLeft);
    EXPECT_EQ(startScreen::sWidth, 960);
    EXPECT_EQ(home().ammoBtnOrgX, part("ammoBtn").x());
    w.scene().rotate(pv::Orientation::UpsideDown);
    EXPECT_EQ(startScreen::sWidth, 640);
    EXPECT_EQ(header().y(), 680);
    w.scene().rotate(pv::Orientation::Unknown);
    EXPECT_EQ(startScreen::sWidth, 640) << "an orientation that is neither changes nothing";
    EXPECT_EQ(w.pages(), launch);
}

TEST_F(Home, LayoutsPlaceTheOpenDialogAndSharePanelAndTheBanner) {
    load();
    auto dialog = w.rt().create("favoritesError");
    // The dialog is put in by hand, because the layouts place one only when confExit holds it. The
    // share panel is opened by its own button.
    home().confExit = home().addChild(std::move(dialog));
    part("shareBtn").click();
    ASSERT_TRUE(home().sharePanel);
    // Taken before turning; in landscape the banner is set against the right edge, at 960 minus
    // this width.
    double bannerWidth = w.app().myAds->width();

    w.scene().rotate(pv::Orientation::RotatedRight);
    // The 640-wide panel is centred on 960, which gives 160.
    EXPECT_EQ(home().confExit->x(), (960 - 640) / 2);
    EXPECT_EQ(home().confExit->y(), -50);
    // Centred by its 640-unit panel: its tint reaches past the stage on every side.
    EXPECT_EQ(home().sharePanel->x(), (960 - 640) / 2);
    EXPECT_EQ(home().sharePanel->y(), -100);
    EXPECT_EQ(w.app().myAds->x(), 960 - bannerWidth);

    w.scene().rotate(pv::Orientation::Default);
    EXPECT_EQ(home().confExit->x(), 0);
    EXPECT_EQ(home().confExit->y(), 0);
    EXPECT_EQ(home().sharePanel->x(), 0);
    EXPECT_EQ(home().sharePanel->y(), 0);
    EXPECT_EQ(w.app().myAds->x(), 0);
}

// The same hide and show calls for both editions; the expected end state is the part that differs.
struct BannerCase {
    bool amazon;
    bool visibleAfterDialog;

    std::string name() const { return amazon ? "AmazonEdition" : "StandardEdition"; }
    friend void PrintTo(const BannerCase& c, std::ostream* os) {
        *os << c.name() << (c.visibleAfterDialog ? ", banner back after a dialog" : ", banner stays hidden");
    }
};

class HomeBanner : public Home, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(HomeBanner, HiddenWhileAHomeDialogIsUpAndBackAfterItUnlessTheEditionHidesIt) {
    // Changed before load(), so that the app starts as this edition.
    w.services.settings.isAmazonApp = GetParam().amazon;
    load();
    home().hideBannerForDialog();
    EXPECT_FALSE(w.app().myAds->visible());
    home().showBannerAfterDialog();
    EXPECT_EQ(w.app().myAds->visible(), GetParam().visibleAfterDialog);
}

INSTANTIATE_TEST_SUITE_P(Editions, HomeBanner,
                         ::testing::Values(BannerCase{false, true}, BannerCase{true, false}),
                         [](const auto& info) { return info.param.name(); });

// Product-line screens

struct LineCase {
    const char* tile;
    const char* screen;
    const char* page; // recorded on the tap, or empty

    std::string name() const { return tile; }
    friend void PrintTo(const LineCase& c, std::ostream* os) {
        *os << c.tile << " opens " << c.screen << ", page \"" << c.page << "\"";
    }
};

class HomeLine : public Home, public ::testing::WithParamInterface<LineCase> {};

// Follows one opening in time: the new screen is there at the tap but transparent, the header's
// slide ends at about 700 ms and hides everything, and the tiles' own slides and the fade end by 2
// s.
TEST_P(HomeLine, TileSlidesTheHomeScreenAwayAndFadesTheScreenIn) {
    const LineCase& c = GetParam();
    load();
    size_t pagesBefore = w.pages().size();
    tapPart(part(c.tile));

    pv::Clip* screen = home().openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->name(), c.screen);
    EXPECT_EQ(home().topmost(), screen);
    EXPECT_EQ(screen->x(), 3);
    EXPECT_EQ(screen->y(), 216);
    EXPECT_EQ(screen->alpha(), 0);
    // The forms record their page on the tap; the two choosers have an empty string here and
    // record nothing then.
    if (*c.page) {
        ASSERT_EQ(w.pages().size(), pagesBefore + 1);
        EXPECT_EQ(w.pages().back(), c.page);
    } else {
        EXPECT_EQ(w.pages().size(), pagesBefore);
    }
    EXPECT_FALSE(part("emailBtn").visible());
    EXPECT_FALSE(part("shareBtn").visible());
    EXPECT_FALSE(tab().qvPosTimer.running());

    // 680 ms is just before the header's slide ends and the next 40 ms take the clock past it. All
    // four tiles are hidden at that moment, though they are still on their way.
    w.advance(680);
    EXPECT_TRUE(part("ammoBtn").visible()) << "until the header's slide ends";
    w.advance(40);
    for (const char* name : tileNames)
        EXPECT_FALSE(part(name).visible()) << name << " hides when the header's slide ends";
    EXPECT_FALSE(header().visible());
    EXPECT_FALSE(tab().visible());
    EXPECT_EQ(header().x(), 1200);
    EXPECT_EQ(tab().x(), -1200);
    EXPECT_NE(part("reloadBtn").x(), 1200) << "the tiles take 2 s";

    // Now 2120 ms after the tap, past the 2 s of the tiles. Ammunition and guns have gone left,
    // magazines and reloading right, each to its own side.
    w.advance(1400);
    EXPECT_EQ(screen->alpha(), 1);
    EXPECT_EQ(part("ammoBtn").x(), -1200);
    EXPECT_EQ(part("gunsBtn").x(), -1200);
    EXPECT_EQ(part("magsBtn").x(), 1200);
    EXPECT_EQ(part("reloadBtn").x(), 1200);
}

INSTANTIATE_TEST_SUITE_P(Tiles, HomeLine,
                         ::testing::Values(LineCase{"ammoBtn", "ammoSelect", ""},
                                           LineCase{"magsBtn", "magsSearchForm", "/AppMagSearch"},
                                           LineCase{"gunsBtn", "gunsSearchForm", "/AppGunSearch"},
                                           LineCase{"reloadBtn", "reloadType", ""}),
                         [](const auto& info) { return info.param.name(); });

// Pairs a tile with one of the two ways to close the screen it opens.
struct CloseCase {
    const char* tile;
    bool byLogo;

    std::string name() const { return std::string(tile) + (byLogo ? "_ByLogo" : "_ByBackControl"); }
    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name(); }
};

class HomeClose : public Home, public ::testing::WithParamInterface<CloseCase> {};

// Both ways of closing must end alike: the screen destroyed, the home parts shown at once and slid
// back to their recorded positions, and the next opening possible.
TEST_P(HomeClose, ClosingByTheLogoOrTheBackControlLeavesTheSameState) {
    const CloseCase& c = GetParam();
    load();
    tapPart(part(c.tile));
    pv::Clip* screen = home().openScreen();
    ASSERT_NE(screen, nullptr);
    pv::DisplayObject* back = screen->find("backBtn");
    ASSERT_NE(back, nullptr);
    // The screen's own handler of its back control, which removes itself when it runs (as the
    // ammunition chooser's does).
    int ownHandlerRuns = 0;
    pv::Handle own;
    // The handler drops its own handle while it is being called, so this also checks that a
    // listener may remove itself during the event that a close sends.
    own = back->addEventListener(pv::EventType::Click, [&](pv::Event&) {
        ++ownHandlerRuns;
        own.reset();
    });
    w.advance(2500);
    // The weak pointer tells whether the screen was really destroyed, not just taken out of the
    // tree.
    pv::Weak<pv::Clip> gone = screen;
    int collections = w.rt().garbageCollections();

    if (c.byLogo)
        tapPart(*startScreen::homeBtn.get());
    else
        tapPart(*back);

    EXPECT_EQ(home().openScreen(), nullptr);
    EXPECT_FALSE(gone) << "the screen is dropped";
    EXPECT_GT(w.rt().garbageCollections(), collections);
    bool isChooser = std::string(c.tile) == "ammoBtn";
    // Closing the ammunition chooser by the logo still runs its back control's handler once. For
    // the other screens the handler runs only when the back control itself is tapped.
    EXPECT_EQ(ownHandlerRuns, isChooser || !c.byLogo ? 1 : 0);

    // Shown at the start of the slide back, not at its end, or they would not be seen coming in.
    for (const char* name : tileNames)
        EXPECT_TRUE(part(name).visible()) << name;
    EXPECT_TRUE(header().visible());
    EXPECT_TRUE(tab().visible());
    EXPECT_TRUE(tab().qvPosTimer.running()) << "the snap check starts again";
    // The mail and share buttons come back when the reloading tile arrives, 0.7 s later.
    w.advance(650);
    EXPECT_FALSE(part("emailBtn").visible());
    EXPECT_FALSE(part("shareBtn").visible());
    w.advance(100);
    EXPECT_TRUE(part("emailBtn").visible());
    EXPECT_TRUE(part("shareBtn").visible());
    EXPECT_EQ(part("ammoBtn").x(), home().ammoBtnOrgX);
    EXPECT_EQ(part("reloadBtn").x(), home().reloadBtnOrgX);
    EXPECT_EQ(header().x(), home().favBtnOrgX);

    // Neither close control closes anything more.
    tapPart(*startScreen::homeBtn.get());
    EXPECT_EQ(w.rt().garbageCollections(), collections + 1);
    // And a tile opens a screen again.
    tapPart(part("gunsBtn"));
    EXPECT_NE(home().openScreen(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Closes, HomeClose,
                         ::testing::Values(CloseCase{"ammoBtn", true}, CloseCase{"ammoBtn", false},
                                           CloseCase{"magsBtn", true}, CloseCase{"gunsBtn", false},
                                           CloseCase{"reloadBtn", true}, CloseCase{"reloadBtn", false}),
                         [](const auto& info) { return info.param.name(); });

// The first second lets the screen come to rest, so the dump taken then is steady. The second one
// would show any change that goHome() had only started.
TEST_F(Home, GoHomeWithNothingOpenChangesNothing) {
    load();
    w.advance(1000);
    std::string before = pv::dumpTree(home(), true);
    int collections = w.rt().garbageCollections();
    startScreen::goHome();
    w.advance(1000);
    EXPECT_EQ(pv::dumpTree(home(), true), before);
    EXPECT_EQ(w.rt().garbageCollections(), collections);
}

// Called right after the tap, with the opening slides still running, so closing must not depend on
// their having ended.
TEST_F(Home, GoHomeClosesTheOpenScreen) {
    load();
    tapPart(part("reloadBtn"));
    ASSERT_NE(home().openScreen(), nullptr);
    startScreen::goHome();
    EXPECT_EQ(home().openScreen(), nullptr);
}

// The turn happens with the tiles off the screen, yet closing must bring them to the rest
// positions of the new orientation, not to those they left from.
TEST_F(Home, TurningWhileAScreenIsOpenKeepsItOpen) {
    load();
    tapPart(part("magsBtn"));
    w.advance(2500);
    w.scene().rotate(pv::Orientation::RotatedLeft);
    ASSERT_NE(home().openScreen(), nullptr);
    startScreen::goHome();
    w.advance(720);
    EXPECT_EQ(part("reloadBtn").x(), home().reloadBtnOrgX);
    EXPECT_EQ(header().x(), -100);
    w.advance(2000); // the snap check brings the tab in
    EXPECT_EQ(tab().x(), -463.85);
}

// Favourites panel

class HomeNotice : public Home, public ::testing::WithParamInterface<bool> {};

// With nothing stored the tap only adds a notice: no part moves and no page is recorded. The clock
// stops at 4990 and 5010 ms, on either side of the notice's 5000.
TEST_P(HomeNotice, NoStoredFavoritesShowsTheNoticeFor5000msAndMovesNothing) {
    bool landscape = GetParam();
    load(landscape);
    w.advance(1000);
    double headerX = header().x(), headerY = header().y();
    double ammoX = part("ammoBtn").x(), tabX = tab().x();
    size_t pages = w.pages().size();
    tapMyFav();
    pv::DisplayObject* notice = home().topmost();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->name(), "favoritesError");
    EXPECT_EQ(notice->x(), landscape ? (960 - 640) / 2 : 0);
    EXPECT_EQ(notice->y(), landscape ? -200 : 0);
    pv::Weak<pv::DisplayObject> shown = notice;
    w.advance(4990);
    EXPECT_TRUE(shown);
    EXPECT_EQ(header().x(), headerX);
    EXPECT_EQ(header().y(), headerY);
    EXPECT_EQ(part("ammoBtn").x(), ammoX);
    EXPECT_EQ(tab().x(), tabX);
    EXPECT_TRUE(part("emailBtn").visible());
    EXPECT_EQ(w.pages().size(), pages) << "no /AppFavs without favourites";
    w.advance(20);
    EXPECT_FALSE(shown);
    // The header still opens the panel once something is stored.
    storeFavorites(threeFavorites());
    tapMyFav();
    EXPECT_EQ(w.pages().back(), "/AppFavs");
}

INSTANTIATE_TEST_SUITE_P(Orientations, HomeNotice, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Landscape" : "Portrait"); });

// The first notice is due at 5000 ms and the second, tapped up at 2000, at 7000. At 5010 the first
// is gone and the second still up; at 7010 both are gone.
TEST_F(Home, SecondTapWhileTheNoticeIsUpAddsASecondNoticeWithItsOwnTime) {
    load();
    tapMyFav();
    pv::Weak<pv::DisplayObject> first = home().topmost();
    w.advance(2000);
    tapMyFav();
    pv::Weak<pv::DisplayObject> second = home().topmost();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    w.advance(3010);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    w.advance(2000);
    EXPECT_FALSE(second);
}

// The container has one child of its own, so a count of 1 means no rows and 4 means three. Rows
// are therefore children 1 to 3.
TEST_F(Home, OpeningTheFavoritesBuildsTheRowsAfter1000ms) {
    load();
    storeFavorites(threeFavorites());
    tapMyFav();
    EXPECT_EQ(w.pages().back(), "/AppFavs");
    EXPECT_FALSE(part("emailBtn").visible());
    EXPECT_FALSE(tab().qvPosTimer.running());
    // 990 plus 10 lands exactly on the 1000 ms at which the rows are made.
    w.advance(990);
    EXPECT_EQ(favContainer().numChildren(), 1) << "no rows before 1000 ms";
    w.advance(10);
    ASSERT_EQ(favContainer().numChildren(), 4);
    EXPECT_EQ(favContainer().mask(), home().find("favsMask"));
    EXPECT_EQ(startScreen::favDiff, 0);
    for (int i = 0; i < 3; ++i) {
        auto* row = static_cast<pv::Container*>(favContainer().getChildAt(i + 1));
        SCOPED_TRACE(i);
        EXPECT_EQ(row->name(), "favBar");
        EXPECT_EQ(row->x(), 78);
        // Rows are 80 units apart, so the three stand at 0, 80 and 160.
        EXPECT_EQ(row->y(), 80 * i);
        EXPECT_EQ(row->alpha(), 0);
        EXPECT_EQ(row->findAs<pv::TextField>("favName")->text(),
                  threeFavorites()[static_cast<size_t>(i)][0].get<std::string>());
        EXPECT_EQ(row->findAs<pv::TextField>("removeSwitch")->text(), "Yes");
    }
    // By now the rows have faded in and the header has gone from its rest at 680 up to 150, with
    // its back control showing.
    w.advance(520);
    EXPECT_EQ(favContainer().getChildAt(3)->alpha(), 1);
    EXPECT_EQ(header().y(), 150);
    EXPECT_EQ(header().alpha(), 0.9);
    EXPECT_EQ(header().find("backBtn")->alpha(), 1);
    // The tiles, header and tab stay visible while the panel is open.
    EXPECT_TRUE(part("ammoBtn").visible());
    EXPECT_TRUE(tab().visible());
    w.advance(1000);
    EXPECT_EQ(part("ammoBtn").x(), -1200);
    EXPECT_EQ(tab().x(), -1200);
    EXPECT_EQ(header().x(), 0);
}

// An empty list that was stored is not the same as nothing stored: the panel opens without rows
// and no notice is put over the tab.
TEST_F(Home, AStoredEmptyListOpensThePanelWithNoRows) {
    load();
    storeFavorites(V::array());
    tapMyFav();
    w.advance(1500);
    EXPECT_EQ(header().y(), 150);
    EXPECT_EQ(favContainer().numChildren(), 1);
    EXPECT_EQ(home().topmost()->name(), "quickVornTab") << "no notice";
}

// The wait after the second tap is longer than the 1000 ms that rows take, so a second opening
// would show up as extra rows or a second page.
TEST_F(Home, ASecondTapOnTheOpenHeaderDoesNothing) {
    load();
    storeFavorites(threeFavorites());
    tapMyFav();
    w.advance(1200);
    tapMyFav();
    w.advance(1200);
    EXPECT_EQ(pageCount("/AppFavs"), 1);
    EXPECT_EQ(favContainer().numChildren(), 4);
}

// The landscape header rests partly off the left edge, at -100, so opening has to move it sideways
// to 135 as well as up.
TEST_F(Home, LandscapeOpeningMovesTheHeaderInToTheMiddle) {
    load(true);
    storeFavorites(threeFavorites());
    tapMyFav();
    w.advance(1500);
    EXPECT_EQ(header().x(), 135);
    EXPECT_EQ(header().y(), 150);
}

// The way to close the panel; the test picks its action by this text, and it also names the test.
struct FavCloseCase {
    const char* how;

    std::string name() const { return how; }
    friend void PrintTo(const FavCloseCase& c, std::ostream* os) { *os << c.how; }
};

class HomeFavClose : public Home, public ::testing::WithParamInterface<FavCloseCase> {};

// Closing does not reset the open panel. It puts a new one in its place, at the same depth, which
// starts where the old one stood and slides down to the rest position.
TEST_P(HomeFavClose, ClosingReplacesThePanelAndSlidesEverythingBack) {
    load();
    storeFavorites(threeFavorites());
    tapMyFav();
    w.advance(1500);
    pv::Weak<pv::Clip> old = home().favBtn;
    // Depth matters because the tab and any notice are drawn in relation to the header; a panel
    // added on top would cover them.
    int index = home().getChildIndex(old.get());
    int collections = w.rt().garbageCollections();
    std::string how = GetParam().how;
    // A release alone, with no press before it, has to be enough for the back control.
    if (how == "release")
        w.scene().release(w.scene().centre("Pluvenar.startScreen.favorite.backBtn").x,
                          w.scene().centre("Pluvenar.startScreen.favorite.backBtn").y);
    else if (how == "logo")
        tapPart(*startScreen::homeBtn.get());
    else
        startScreen::goHome();
    w.deliver();

    EXPECT_FALSE(old) << "the old panel is removed";
    ASSERT_TRUE(home().favBtn);
    EXPECT_EQ(home().getChildIndex(home().favBtn.get()), index) << "the fresh panel takes its place";
    EXPECT_EQ(header().y(), 150);
    EXPECT_EQ(header().alpha(), 1) << "opaque, as created";
    EXPECT_EQ(favContainer().numChildren(), 1);
    EXPECT_GT(w.rt().garbageCollections(), collections);
    // Within 520 ms the new header reaches its rest and turns half transparent again, as it was
    // after loading.
    w.advance(520);
    EXPECT_EQ(header().y(), 680);
    EXPECT_EQ(header().alpha(), 0.5);
    EXPECT_EQ(header().find("backBtn")->alpha(), 0);
    w.advance(200);
    EXPECT_EQ(part("ammoBtn").x(), home().ammoBtnOrgX);
    EXPECT_TRUE(part("emailBtn").visible());
    w.advance(2000);
    EXPECT_EQ(tab().x(), tab().orgX) << "the snap check brought the tab back to its rest";

    // The fresh header opens again.
    tapMyFav();
    w.advance(1000);
    EXPECT_EQ(favContainer().numChildren(), 4);
    EXPECT_EQ(pageCount("/AppFavs"), 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, HomeFavClose,
                         ::testing::Values(FavCloseCase{"release"}, FavCloseCase{"logo"},
                                           FavCloseCase{"goHome"}),
                         [](const auto& info) { return info.param.name(); });

// The logo is tapped at 500 ms, before the rows exist, and must leave the opening alone. At 1100
// ms the same panel is still there with its three rows.
TEST_F(Home, TheHomeLogoDoesNotCloseThePanelBeforeItsRowsAreBuilt) {
    load();
    storeFavorites(threeFavorites());
    tapMyFav();
    w.advance(500);
    pv::Weak<pv::Clip> panel = home().favBtn;
    tapPart(*startScreen::homeBtn.get());
    w.advance(600);
    EXPECT_TRUE(panel);
    EXPECT_EQ(header().y(), 150);
    EXPECT_EQ(favContainer().numChildren(), 4);
}

// A panel with its rows built closes on a turn, and its replacement has to slide to the landscape
// rest of -100 and 442.35 rather than the upright one.
TEST_F(Home, TurningWithTheRowsBuiltClosesThePanelToTheNewRestPosition) {
    load();
    storeFavorites(threeFavorites());
    tapMyFav();
    w.advance(1500);
    pv::Weak<pv::Clip> old = home().favBtn;
    w.scene().rotate(pv::Orientation::RotatedLeft);
    w.deliver();
    EXPECT_FALSE(old);
    w.advance(600);
    EXPECT_EQ(header().x(), -100);
    EXPECT_EQ(header().y(), 442.35);
    EXPECT_EQ(header().alpha(), 0.5);
}

// At 500 ms the rows are still to come, so the turn must not drop the panel they will be put in.
// By 1100 ms it has them.
TEST_F(Home, TurningInTheFirstSecondLeavesThePanelOpen) {
    load();
    storeFavorites(threeFavorites());
    tapMyFav();
    w.advance(500);
    pv::Weak<pv::Clip> panel = home().favBtn;
    w.scene().rotate(pv::Orientation::RotatedLeft);
    w.advance(600);
    EXPECT_TRUE(panel);
    EXPECT_EQ(header().y(), 150);
    EXPECT_EQ(favContainer().numChildren(), 4);
    // Now that the rows are built, the next turn closes it.
    w.scene().rotate(pv::Orientation::Default);
    w.deliver();
    EXPECT_FALSE(panel);
}

// Quick-search tab

namespace {

// Drags the tab by its handle along one line on a 50 ms beat, so that every release falls on a
// frame of the clock.
struct TabDrag {
    // A reference to the running test, which must outlive the drag.
    Home& h;
    double y = 0;
    double grab = 0; // the pointer's x minus the tab's x at the press

    // Presses on the handle as soon as it is made, so a drag begins with the object's
    // construction. It first moves the clock to a multiple of 50 ms; from 1234, say, it takes 16
    // single steps to 1250.
    explicit TabDrag(Home& home)
        : h(home) {
        while (h.w.rt().now() % 50 != 0)
            h.w.advance(1);
        pv::Rect b = h.tab().find("background.toucher")->bounds(&h.w.rt().stage());
        // The handle may reach out past the left edge of the stage, so the press is kept at least
        // 20 units inside it.
        double x = std::max(b.x, 0.0) + 20;
        y = b.y + b.height / 2;
        // Kept for the whole drag. With the tab at -640 and the press at 20 it is 660, so moving
        // the tab to -320 means a pointer at 340.
        grab = x - h.tab().x();
        h.w.scene().press(x, y);
    }
    // Moves the pointer so that the tab stands at `tabX`.
    void moveTabTo(double tabX, uint32_t afterMs) {
        h.w.advance(afterMs);
        h.w.scene().move(tabX + grab, y);
    }
    // Released at the place of the last move, this adds no travel to the speed.
    void releaseAt(double tabX) { h.w.scene().release(tabX + grab, y); }
};

} // namespace

// -320 is the middle between -640 and 0. With no speed and neither side nearer, the snap check
// stops and leaves the tab there, and the quick-search page is not recorded.
TEST_F(Home, TabLetGoAtExactlyHalfwayStaysThere) {
    load();
    TabDrag drag(*this);
    drag.moveTabTo(-320, 50);
    drag.moveTabTo(-320, 100); // held still: the release finds no speed
    drag.releaseAt(-320);
    EXPECT_EQ(tab().x(), -320);
    w.advance(3000);
    EXPECT_EQ(tab().x(), -320);
    EXPECT_FALSE(tab().qvPosTimer.running());
    EXPECT_EQ(pageCount("/AppQuickVorn"), 0);
}

// The last 7.5 units in 50 ms make 150 units per second, which throws the tab 100 units on. That
// takes it past -320 before the first check, which then carries it all the way in.
TEST_F(Home, TabThrownAt150FromMinus360OpensAndLandsExactlyOnZero) {
    load();
    TabDrag drag(*this);
    drag.moveTabTo(-367.5, 50);
    drag.moveTabTo(-360, 50);
    drag.releaseAt(-360);
    w.advance(100); // the first tick: halfway through the first 100 ms of the throw
    EXPECT_GT(tab().x(), -320);
    w.advance(3000);
    EXPECT_EQ(tab().x(), 0);
    EXPECT_EQ(tab().alpha(), 1);
    EXPECT_FALSE(tab().qvPosTimer.running()) << "the check stops once the tab is at 0";
    EXPECT_GT(pageCount("/AppQuickVorn"), 1) << "recorded at every tick that moves it in";
    EXPECT_FALSE(tab().find("blackOut")->visible()) << "no dimming in portrait";
}

// The same speed from 40 units further out. The throw would end at -300, but the curve used in
// TabThrow has it only near -346 after 100 ms, still on the shut side, and the snap check decides
// by that.
TEST_F(Home, TabThrownAt150FromMinus400ShutsAndLandsExactlyOnItsRest) {
    load();
    TabDrag drag(*this);
    drag.moveTabTo(-407.5, 50);
    drag.moveTabTo(-400, 50);
    drag.releaseAt(-400);
    w.advance(100);
    EXPECT_LT(tab().x(), -320);
    w.advance(3000);
    EXPECT_EQ(tab().x(), -640);
    EXPECT_EQ(tab().alpha(), 0.4);
    EXPECT_FALSE(tab().qvPosTimer.running());
    EXPECT_EQ(pageCount("/AppQuickVorn"), 0);
}

// The release lands on another part of the stage than the tab or the home screen, so the tab has
// to hear of it some other way. If it missed it, the tab would stay stuck to the finger.
TEST_F(Home, TabLetGoOverTheBannerStopsFollowingTheFingerAndSettles) {
    load();
    pv::DisplayObject* banner = w.app().myAds.get();
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(banner->onStage());
    pv::Rect over = banner->bounds(&w.rt().stage());
    TabDrag drag(*this);
    drag.moveTabTo(-400, 50);
    drag.moveTabTo(-200, 50);
    // The finger slides down onto the banner and lifts there: the banner is above the home
    // screen, so the release never passes through it.
    w.advance(50);
    w.scene().move(over.x + over.width / 2, over.y + over.height / 2);
    // Makes sure that something on the stage does take the release at that point, or the test
    // would prove nothing.
    ASSERT_EQ(w.rt().hitTarget({over.x + over.width / 2, over.y + over.height / 2})->stage(),
              &w.rt().stage());
    w.scene().release(over.x + over.width / 2, over.y + over.height / 2);
    const double letGo = tab().x();
    EXPECT_TRUE(tab().qvPosTimer.running()) << "the snap check starts at the release";
    // Moves the pointer after the release; a tab still being dragged would jump here.
    w.scene().move(over.x + 300, over.y);
    EXPECT_EQ(tab().x(), letGo) << "the tab no longer follows the pointer";
    w.advance(3000);
    // Either end will do, since the test is about settling and not about which way the tab goes.
    EXPECT_TRUE(tab().x() == 0 || tab().x() == tab().orgX) << tab().x();
}

// A release speed and the distance the tab is then expected to be thrown; the sign gives the
// direction for both.
struct ThrowCase {
    double speed; // units per second at the release
    double throwBy;

    // A minus sign is not allowed in a GoogleTest name, so negative speeds are spelled out, as in
    // SpeedMinus30.
    std::string name() const {
        return std::string(speed < 0 ? "SpeedMinus" : "Speed") + std::to_string(std::lround(std::abs(speed)));
    }
    friend void PrintTo(const ThrowCase& c, std::ostream* os) {
        *os << "speed " << c.speed << ", thrown by " << c.throwBy;
    }
};

class TabThrow : public Home, public ::testing::WithParamInterface<ThrowCase> {};

// The distance is read from how far the throw has got after 50 ms, before a snap check can take
// over. At speed 200 the tab goes from -490 to -480 in 50 ms and is thrown by 300; 50 of 700 ms is
// about 0.31 of the way, so it should stand near -387.1.
TEST_P(TabThrow, ReleaseSpeedPicksTheThrow) {
    const ThrowCase& c = GetParam();
    load();
    TabDrag drag(*this);
    const double at = -480;
    drag.moveTabTo(at - c.speed * 0.05, 50);
    drag.moveTabTo(at, 50);
    drag.releaseAt(at);
    w.advance(50); // a frame falls here: the throw has run 50 of its 700 ms
    double expected = pv::toTwentieths(at + c.throwBy * pv::ease::quintOut(50.0 / 700));
    // Allows for one twentieth of a unit, the step that positions are rounded to.
    EXPECT_NEAR(tab().x(), expected, 0.051) << "speed " << c.speed;
}

// The throw goes by bands of speed and is the same both ways: none up to 20, 40 units at 30, 100
// at 100 and 150, and 300 at 200 and 250. Where exactly one band ends between these speeds is not
// pinned down here.
INSTANTIATE_TEST_SUITE_P(Speeds, TabThrow,
                         ::testing::Values(ThrowCase{0, 0}, ThrowCase{10, 0}, ThrowCase{20, 0},
                                           ThrowCase{-20, 0}, ThrowCase{30, 40}, ThrowCase{-30, -40},
                                           ThrowCase{100, 100}, ThrowCase{-100, -100}, ThrowCase{150, 100},
                                           ThrowCase{-150, -100}, ThrowCase{200, 300}, ThrowCase{-200, -300},
                                           ThrowCase{250, 300}, ThrowCase{-250, -300}),
                         [](const auto& info) { return info.param.name(); });

// Distance over time would be zero divided by zero, which is not a number and would spoil every
// position worked out from it. The tab has to stay at -500.
TEST_F(Home, TabLetGoWithNoTimeAndNoTravelIsNotThrown) {
    load();
    TabDrag drag(*this);
    drag.moveTabTo(-500, 50);
    drag.moveTabTo(-500, 0); // a second sample at the same time and place: no speed at all
    drag.releaseAt(-500);
    w.advance(50);
    EXPECT_EQ(tab().x(), -500);
}

// The old rest of -640 and the open position both belong to the upright layout, so the turn sets
// the tab straight to the new rest without a slide. Its opacity stays as it was when open, and no
// later check moves it.
TEST_F(Home, TurningWithTheTabOpenPutsItAtTheNewRestAtOnce) {
    load();
    TabDrag drag(*this);
    drag.moveTabTo(-100, 50);
    w.advance(50);
    drag.releaseAt(-100);
    w.advance(3000);
    ASSERT_EQ(tab().x(), 0);
    w.scene().rotate(pv::Orientation::RotatedLeft);
    EXPECT_EQ(tab().x(), -463.85);
    EXPECT_EQ(tab().alpha(), 1);
    w.advance(1000);
    EXPECT_EQ(tab().x(), -463.85);
}

// In landscape the open tab covers only part of the width, so the rest of the screen is dimmed
// while it is open and cleared when it shuts.
TEST_F(Home, LandscapeTabOpensOverTheDimmingAndShutsToItsRest) {
    load(true);
    TabDrag drag(*this);
    drag.moveTabTo(-150, 50);
    w.advance(50);
    drag.releaseAt(-150);
    w.advance(3000);
    EXPECT_EQ(tab().x(), 0);
    EXPECT_TRUE(tab().find("blackOut")->visible());
    // A second drag is made because the handle has moved with the tab; the grab distance of the
    // first no longer fits.
    TabDrag back(*this);
    back.moveTabTo(-300, 50);
    w.advance(50);
    back.releaseAt(-300);
    w.advance(3000);
    EXPECT_EQ(tab().x(), -463.85);
    EXPECT_FALSE(tab().find("blackOut")->visible());
}

// Dragging has to work with something above the tab, and the snap check must not pull against the
// finger while it is down.
TEST_F(Home, PressingTheTabBringsItToTheTopAndStopsTheSnapCheck) {
    load();
    tapMyFav(); // the no-favourites notice goes on top
    ASSERT_NE(home().topmost(), &tab());
    TabDrag drag(*this);
    EXPECT_EQ(home().topmost(), &tab());
    EXPECT_FALSE(tab().qvPosTimer.running());
    // Ends the drag where it began, so the pointer is not left pressed.
    drag.releaseAt(tab().x());
}

// Shutting from outside is one slide of its own, over by 720 ms, and the snap check stays stopped
// throughout.
TEST_F(Home, SlideQVBackShutsTheTabWithoutTheSnapCheck) {
    load();
    TabDrag drag(*this);
    drag.moveTabTo(-100, 50);
    w.advance(50);
    drag.releaseAt(-100);
    w.advance(3000);
    ASSERT_EQ(tab().x(), 0);
    // Upright the dimming is not shown on its own, so it is turned on by hand to see that
    // slideQVBack() hides it.
    tab().find("blackOut")->setVisible(true);
    startScreen::slideQVBack();
    EXPECT_FALSE(tab().find("blackOut")->visible());
    EXPECT_FALSE(tab().qvPosTimer.running());
    w.advance(720);
    EXPECT_EQ(tab().x(), -640);
    EXPECT_EQ(tab().alpha(), 0.4);
}

// Art

struct ArtCase {
    // A clip and the paths of the children that code looks up in it; a dot in a path steps down
    // into a child.
    const char* clip;
    std::vector<const char*> children;
};

// The code finds these children by name at run time, so a renamed or dropped one would show only
// when its screen is used. An empty list still checks that the clip has art and can be made as a
// container.
TEST(HomeArt, EveryClipTheHomeScreenAndThePickerCreateHasTheChildrenTheyReach) {
    AppWorld w;
    for (auto& problem : w.rt().checkClips())
        ADD_FAILURE() << problem;
    const ArtCase cases[] = {
        {"startScreen",
         {"backgroundImage", "topBar", "myLogo", "ammoBtn", "magsBtn", "gunsBtn", "reloadBtn", "emailBtn",
          "shareBtn", "favsMask"}},
        {"logoShadow", {"homeBtn"}},
        {"favorite", {"myFav", "backBtn", "favContainer", "swipeTip"}},
        // The row takes its drawn miniLoader away when it is made (its art is checked with the rows).
        {"favBar", {"btn", "favName", "deleteBtn", "removeSwitch"}},
        {"quickVornTab", {"background.toucher", "blackOut", "myBox.refreshBtn"}},
        {"favoritesError", {}},
        {"ammoSelect", {"backBtn"}},
        {"magsSearchForm", {"backBtn"}},
        {"gunsSearchForm", {"backBtn"}},
        {"reloadType", {"backBtn"}},
        {"blackTint", {}},
        {"listGlow", {"cancelBtn", "XBtn", "myList"}},
        {"pickerList", {"listing", "theMask", "myBackground", "slider.slider"}},
        {"listItems", {}},
        {"lightListBtn", {"touchPanel", "btn.heading"}},
        {"darkListBtn", {"touchPanel", "btn.heading"}},
        {"listHeading", {"btn.heading"}},
        {"myMask", {}},
    };
    for (const ArtCase& c : cases) {
        SCOPED_TRACE(c.clip);
        ASSERT_TRUE(w.rt().hasArt(c.clip));
        auto made = w.rt().create(c.clip);
        auto* clip = dynamic_cast<pv::Container*>(made.get());
        ASSERT_NE(clip, nullptr);
        for (const char* child : c.children)
            EXPECT_NE(clip->find(child), nullptr) << child;
    }
    // The tab's handle and the rows' tap areas must take presses themselves, not leave them to a parent.
    auto tab = w.rt().createAs<pv::Container>("quickVornTab");
    EXPECT_NE(dynamic_cast<pv::Container*>(tab->find("background.toucher")), nullptr);
    auto button = w.rt().create("myBtn");
    EXPECT_NE(dynamic_cast<pv::Button*>(button.get()), nullptr);
    EXPECT_FALSE(tab->find("blackOut")->visible()) << "the dimming starts hidden";
}

// What the home screen hands to the parts that come with their own classes

namespace {

// Stands in for the tab with the same art but its own class. The members are static because the
// runtime creates the instance, out of the test's reach; a test therefore has to reset them
// itself.
struct probeTab : pv::Clip, app::quickVornList {
    explicit probeTab(pv::Runtime& rt)
        : Clip(rt, "quickVornTab") {}
    void getQV() override {
        ++calls;
        if (onCall)
            onCall();
    }
    static inline int calls = 0;
    static inline std::function<void()> onCall;
};

// Adds nothing to the row but a type of its own, so a cast can tell that the registered class was
// the one used.
struct probeRow : app::favBar {
    using favBar::favBar;
};

// Counts the layout calls it gets. The art's name is passed in, so one class can stand for all
// four product-line screens.
struct probeScreen : pv::Clip, app::orientationLayouts {
    probeScreen(pv::Runtime& rt, const char* art)
        : Clip(rt, art) {}
    void sizeForPortrait() override { ++portrait; }
    void sizeForLandscape() override { ++landscape; }
    int portrait = 0, landscape = 0;
};

} // namespace

TEST_F(Home, TheTabIsAskedForItsListAtOnceBeforeTheCatalogueStarts) {
    probeTab::calls = 0;
    // Starts at a number other than 0, so that a tab which is not asked at all cannot pass for one
    // asked before the first request.
    size_t requestsAtCall = 99;
    probeTab::onCall = [&] { requestsAtCall = w.http.requests().size(); };
    // Has to come before load(), as the tab is created while the app starts.
    w.rt().registerClass<probeTab>("quickVornTab");
    load();
    // The callback refers to a local of this test but is kept in a static, so it is cleared before
    // that local goes away.
    probeTab::onCall = nullptr;
    EXPECT_EQ(probeTab::calls, 1);
    EXPECT_EQ(requestsAtCall, 0u) << "before the first catalogue request";
    EXPECT_NE(dynamic_cast<probeTab*>(startScreen::quickVornWindow.get()), nullptr);
}

// The replacement row is registered before load() and gets the app's context like the real one.
// Fields 1 and 2 of each stored entry must arrive unchanged.
TEST_F(Home, FavoriteRowsGetTheStoredAddressAndType) {
    app::registerWith<probeRow>(w.rt(), "favBar", w.context);
    load();
    storeFavorites(threeFavorites());
    tapMyFav();
    w.advance(1000);
    ASSERT_EQ(favContainer().numChildren(), 4);
    for (size_t i = 0; i < 3; ++i) {
        auto* row = dynamic_cast<probeRow*>(favContainer().getChildAt(static_cast<int>(i) + 1));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->myURL, threeFavorites()[i][1].get<std::string>());
        EXPECT_EQ(row->myType, threeFavorites()[i][2].get<std::string>());
    }
}

// The choosers get one landscape call from the home screen when opened; the forms get none. No
// screen may get a portrait call first.
TEST_F(Home, InLandscapeTheChoosersAreLaidOutByTheHomeScreenAndTheFormsAreNot) {
    for (const char* name : {"ammoSelect", "reloadType", "magsSearchForm", "gunsSearchForm"})
        w.rt().registerClass(name, [name](pv::Runtime& rt) {
            // The lambda keeps its own copy of the pointer, which is good for the whole run
            // because it points to a string literal.
            return pv::Owned<pv::DisplayObject>(new probeScreen(rt, name));
        });
    load(true);
    const std::pair<const char*, int> cases[] = {
        {"ammoBtn", 1}, {"reloadBtn", 1}, {"magsBtn", 0}, {"gunsBtn", 0}};
    for (auto& [tile, expected] : cases) {
        SCOPED_TRACE(tile);
        tapPart(part(tile));
        auto* screen = dynamic_cast<probeScreen*>(home().openScreen());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->landscape, expected);
        EXPECT_EQ(screen->portrait, 0);
        startScreen::goHome();
        // Longer than the 0.7 s slide back, so the next tile is in place to be tapped.
        w.advance(800);
    }
}
