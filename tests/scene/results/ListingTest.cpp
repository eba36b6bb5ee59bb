/*
 * Tests the results screens from the reply text to what the user sees: paging, row layout, row
 * contents, taps, odd replies and the feature tour. A test builds a ResultsWorld, which starts and
 * loads the app, then opens a screen with a generated reply and reads the pane, its rows and the
 * show-more button. Texts and badges are looked up in the text dump that the headless backend
 * keeps of a row's still image, because the row's drawn parts are gone once the image is made.
 * Where a test opens a second screen in the same world, it closes the first one before that.
 */
#include "ResultsFixture.h"

#include "app/results/newFeaturesDemo.h"
#include "app/save/addFavBtn.h"
#include "platform/display/TextField.h"

#include <gtest/gtest.h>

using app::startScreen;
using resultsTest::offersText;
using resultsTest::ResultsWorld;

namespace {

constexpr double rowHeight = 310; // the drawn row

// Having a button is not enough: with 20 offers or fewer it exists without a parent, and after the
// last page it stays in the pane but is parked at x 2000. A shown one is at 5, or at 125 on an
// iPad, so x under 640 tells them apart.
bool buttonShown(app::offerListing& pane) {
    auto* b = pane.showBtn.get();
    return b && b->parent() == &pane && b->x() < 640;
}

// Taps show-more until it is gone; returns the row counts after each page.
std::vector<size_t> pageThrough(ResultsWorld& w) {
    // The first count is taken before any tap, so a listing without a button gives a single entry.
    auto& pane = *w.opener.screen()->resultsPane;
    std::vector<size_t> counts = {w.rows().size()};
    // The longest listing needs four taps. The guard ends the loop after ten, so a button that
    // fails to hide gives a wrong list of counts and not an endless test.
    for (int guard = 0; guard < 10 && buttonShown(pane); ++guard) {
        pane.showBtn->click();
        counts.push_back(w.rows().size());
    }
    return counts;
}

} // namespace

TEST(Listing, PagesOfTwentyThenTwentyOneUpToOneHundredFour) {
    struct row {
        int offers;
        std::vector<size_t> pages; // rows after the first page and after each show-more
    };
    // The first page holds 20 rows and the later ones up to 21, so the limits are 20, 41, 62, 83
    // and 104. The cases sit on both sides of a limit: 20 offers need no button while 21 need one
    // for a single row, and 84 gives a last page of one row. With 150 offers the listing ends at
    // 104 and leaves 46 out.
    const std::vector<row> cases = {
        {0, {0}},
        {3, {3}},
        {20, {20}},
        {21, {20, 21}},
        {41, {20, 41}},
        {42, {20, 41, 42}},
        {83, {20, 41, 62, 83}},
        {84, {20, 41, 62, 83, 84}},
        {104, {20, 41, 62, 83, 104}},
        {150, {20, 41, 62, 83, 104}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.offers);
        ResultsWorld w;
        ASSERT_NE(w.open("gunSearchResults", offersText(c.offers)), nullptr);
        auto& pane = *w.opener.screen()->resultsPane;
        // The total is the length of the reply, also beyond the limit of 104: it is 150 in the
        // last case.
        EXPECT_EQ(pane.totalCountOfObjects, c.offers);
        // counter is the row limit of the current page and not the number of rows made, so it is
        // 20 even for 0 or 3 offers.
        EXPECT_EQ(pane.counter, 20);
        EXPECT_EQ(pageThrough(w), c.pages);
        // Rows stack without gaps, in reply order, each with its own offer's address.
        auto rows = w.rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            // The third row (i = 2) is at 200 + 2 * 310 = 820.
            EXPECT_EQ(rows[i]->y(), 200 + double(i) * rowHeight) << i;
            EXPECT_EQ(rows[i]->x(), 5);
            // The fixture's own url field points to another host, so a match proves that the
            // address is built from the offer's id. Ids start at 1001, hence 1001 + i for an index
            // counted from 0. The last part depends on the screen: the powder screen ends its
            // addresses in "po".
            EXPECT_EQ(rows[i]->myURL, "http://www.pluvenar.test/out/" + std::to_string(1001 + i) + "/gu");
        }
        // Once done, the button stays out of sight.
        if (c.offers > 20) {
            ASSERT_TRUE(pane.showBtn);
            // The used-up button is moved out of view and not removed, so its position has to be
            // checked and not its parent.
            EXPECT_EQ(pane.showBtn->x(), 2000);
        } else {
            EXPECT_EQ(pane.showBtn->parent(), nullptr) << "no button at all";
        }
    }
}

// Uses 42 offers, so that the second page is full and the third holds one row: the button has to
// move down once and then go.
TEST(Listing, TheButtonComesBackBelowTheNewRows) {
    ResultsWorld w;
    w.open("brassSearchResults", offersText(42));
    auto& pane = *w.opener.screen()->resultsPane;
    ASSERT_TRUE(buttonShown(pane));
    // Directly under 20 rows: 200 + 20 * 310 = 6400. After the next page it is under 41 rows, at
    // 12910.
    EXPECT_EQ(pane.showBtn->y(), 200 + 20 * rowHeight);
    pane.showBtn->click();
    ASSERT_TRUE(buttonShown(pane));
    EXPECT_EQ(pane.showBtn->x(), 5);
    EXPECT_EQ(pane.showBtn->y(), 200 + 41 * rowHeight);
    EXPECT_EQ(pane.counter, 41);
    pane.showBtn->click();
    // The limit rises by the full 21 although one offer was left, so it is now above the 42 rows
    // that exist.
    EXPECT_EQ(pane.counter, 62);
    EXPECT_FALSE(buttonShown(pane));
}

TEST(Listing, EveryRowIsAStillImageTwentyFiveUnitsTallerThanItsContent) {
    ResultsWorld w;
    // Both counters are read once the app is loaded, so pictures and collections from starting it
    // are not counted as the listing's.
    const int before = w.backend.snapshotsTaken();
    const int gcBefore = w.rt().garbageCollections();
    w.open("genericSearchResults", offersText(21));
    auto rows = w.rows();
    ASSERT_EQ(rows.size(), 20u);
    // One picture for each row of the first page; the 21st offer gets none before its page is
    // asked for.
    EXPECT_EQ(w.backend.snapshotsTaken() - before, 20);
    EXPECT_GT(w.rt().garbageCollections(), gcBefore);
    for (auto* row : rows) {
        // The still image sits at index 1 and the tap area at index 2. ResultsWorld::imageOf reads
        // index 1, so a change to this order breaks the tests that look into the image as well.
        ASSERT_EQ(row->numChildren(), 3);
        EXPECT_EQ(row->find("vectorBox"), nullptr);
        auto* image = dynamic_cast<pv::Bitmap*>(row->getChildAt(1));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->picture()->width(), 630);
        EXPECT_EQ(image->picture()->height(), 304 + 25) << "the card and its shadow, and 25 more";
        EXPECT_EQ(row->getChildAt(2), row->touchPanel()) << "the tap area stays on top";
    }
    // The dump puts texts in quotes, so searching with the quotes matches a whole text field and
    // not a part of a longer one.
    EXPECT_NE(ResultsWorld::imageOf(*rows[0]).find("\"Brand: Bexley\""), std::string::npos);
}

TEST(Listing, RowTextsAndCodesReachTheImage) {
    ResultsWorld w;
    // The edit function counts offers from 1 while rows counts from 0, so i == 1 is rows[0]. Offer
    // 3 keeps the fixture's values.
    w.open("genericSearchResults", offersText(3, [](int i, pv::json::Value& o) {
               if (i == 1) {
                   o["shipping"] = "conditionally free";
                   o["grains"] = "0";
                   o["purchaselimit"] = "5";
                   o["casing"] = "aluminum";
                   o["ammo_condition"] = "remanufactured";
               }
               if (i == 2) {
                   o["casing"] = "";
                   o["ammo_condition"] = "new";
                   o["shipping"] = "free";
               }
           }));
    auto rows = w.rows();
    ASSERT_EQ(rows.size(), 3u);
    const std::string first = ResultsWorld::imageOf(*rows[0]);
    // Several of these show which field or rule feeds the text. "Count: 100" comes from num_rounds
    // and not from count, which is 500; "0.35" is cpr and not cp, which is 0.07. Grains of "0"
    // show as a question mark, and conditionally free shipping as "Free*".
    for (const char* shown : {"\"Free*\"", "\"Grains: ?\"", "\"Purchase Limit: 5\"", "\"REMAN\"",
                              "\"$35.00\"", "\"0.35\"", "\"Count: 100\"", "\"Site: Northgate Outfitters\""})
        EXPECT_NE(first.find(shown), std::string::npos) << shown << "\n" << first;
    // Aluminum: the base shows without any of the three layers.
    EXPECT_NE(first.find("clip bulletType"), std::string::npos);
    for (const char* layer : {"clip brass", "clip steel", "clip plastic"})
        EXPECT_EQ(first.find(layer), std::string::npos) << layer;

    const std::string second = ResultsWorld::imageOf(*rows[1]);
    // Offer 2 does have the condition "new", but its casing is empty, and the condition is shown
    // as part of the casing badge.
    EXPECT_EQ(second.find("bulletType"), std::string::npos) << "no casing: no badge";
    EXPECT_EQ(second.find("\"NEW\""), std::string::npos) << "and no condition with it";
    // The closing quote matters: "Free*" would not match here, so this is the plain free text.
    EXPECT_NE(second.find("\"Free\""), std::string::npos);
    // The limit comes from the fixture, where purchaselimit is "0".
    EXPECT_EQ(second.find("minPurchase"), std::string::npos) << "a limit of 0 hides the text";
}

// The same shipping value that gives "Free*" on the generic screen leaves the icon out altogether
// on these two.
TEST(Listing, ShotgunAndGunRowsShowNoIconForConditionallyFree) {
    for (const char* screen : {"shotgunSearchResults", "gunSearchResults"}) {
        SCOPED_TRACE(screen);
        ResultsWorld w;
        w.open(screen, offersText(1, [](int, pv::json::Value& o) { o["shipping"] = "conditionally free"; }));
        auto rows = w.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(ResultsWorld::imageOf(*rows[0]).find("shipIcon"), std::string::npos);
    }
}

TEST(Listing, MagazineLimitsAndAluminumOnlyFromTheSecondPage) {
    ResultsWorld w;
    // The limit is given as a number here and as a string in the fixture, so this also covers a
    // numeric field.
    w.open("magSearchResults", offersText(25, [](int, pv::json::Value& o) {
               o["purchaselimit"] = 3;
               o["casing"] = "aluminum";
           }));
    // One tap brings the rows from 20 to 25; the rows of the first page keep the images they were
    // built with.
    w.opener.screen()->resultsPane->showBtn->click();
    auto rows = w.rows();
    ASSERT_EQ(rows.size(), 25u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const std::string image = ResultsWorld::imageOf(*rows[i]);
        // Indexes 0 to 19 come from opening the screen and 20 to 24 from the tap. The same offer
        // data gives a limit text and a casing badge in the second group and neither in the first.
        const bool firstPage = i < 20;
        EXPECT_EQ(image.find("\"Purchase Limit: 3\"") != std::string::npos, !firstPage);
        EXPECT_EQ(image.find("clip bulletType") != std::string::npos, !firstPage);
    }
}

TEST(Listing, OnAnIPadRowsAndButtonAreSizedAndMovedRight) {
    // The device facts must be in place before the app starts, so they are set in the hook that
    // runs ahead of start().
    ResultsWorld w([](ResultsWorld& world) { world.services.facts.os = "iPadOS 17.2 (iPad13,4)"; });
    ASSERT_NE(startScreen::thisDeviceOS.find("iPad"), std::string::npos);
    w.open("bulletsSearchResults", offersText(30));
    auto rows = w.rows();
    ASSERT_EQ(rows.size(), 20u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->x(), 125);
        // The allowance is narrow on purpose of the step: scaling 310 by 300/630 would give
        // 147.619, and by the last row (i = 19) that would be 0.36 away from steps of 147.6.
        EXPECT_NEAR(rows[i]->y(), 200 + double(i) * 147.6, 0.05) << i;
        // Sized as drawn (630 by 310) to 300 by 147.6.
        EXPECT_NEAR(rows[i]->scaleX() * 630, 300, 0.01);
        EXPECT_NEAR(rows[i]->scaleY() * 310, 147.6, 0.01);
    }
    auto& pane = *w.opener.screen()->resultsPane;
    ASSERT_TRUE(buttonShown(pane));
    EXPECT_EQ(pane.showBtn->x(), 125);
    // Under 20 scaled rows: 200 + 20 * 147.6 = 3152.
    EXPECT_NEAR(pane.showBtn->y(), 200 + 20 * 147.6, 0.05);
    EXPECT_NEAR(pane.showBtn->width(), 300, 0.01);
    EXPECT_NEAR(pane.showBtn->height(), 42.75, 0.01);
    pane.showBtn->click();
    EXPECT_EQ(w.rows().size(), 30u);
    // Rows made by the button must get the same shift to the right as those of the first page.
    EXPECT_EQ(w.rows().back()->x(), 125);
}

TEST(Listing, ARowTapOpensOnlyItsOwnAddressWithoutARequest) {
    ResultsWorld w;
    w.open("powderSearchResults", offersText(2));
    // NaN stands for a guard that has not been measured yet, the state before the screen's first
    // tick.
    startScreen::resultsDiff = startScreen::NaN;
    // Counted after the screen is open, so that requests made while loading the app do not matter.
    const size_t requests = w.http.requests().size();
    auto rows = w.rows();
    ASSERT_EQ(rows.size(), 2u);
    // Before any tick of the screen the guard is unset: nothing opens.
    rows[1]->touchPanel()->click();
    EXPECT_TRUE(w.links.links().empty());
    w.advance(100); // a short listing: the guard is 5
    EXPECT_EQ(startScreen::resultsDiff, 5);
    // The bounds are taken in stage coordinates, because this tap goes in as a pointer position on
    // the stage, whereas the click above was sent straight to the panel.
    pv::Rect r = rows[1]->bounds(&w.rt().stage());
    w.scene().tap(r.x + r.width / 2, r.y + r.height / 2);
    // Exactly one link also shows that the earlier click was dropped and not held back until the
    // guard was set.
    ASSERT_EQ(w.links.links().size(), 1u);
    EXPECT_EQ(w.links.links()[0], "http://www.pluvenar.test/out/1002/po");
    EXPECT_EQ(w.http.requests().size(), requests) << "opening an offer is no service request";
}

TEST(Listing, ASpacedEmptyArrayIsAListingWithoutRows) {
    // All three parse to an empty array, but their text differs from "[]" by a space or a line
    // break, and the text is what decides whether a reply counts as empty.
    for (const char* text : {"[ ]", "[]\n", " []"}) {
        SCOPED_TRACE(text);
        ResultsWorld w;
        // A form: it fills every reply except exactly "[]".
        auto* s = w.open("genericSearchResults", text, {.fillEmptyReply = false});
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(w.opener.emptyReply());
        // The parsed array was stored, so the screen was filled, only with no rows.
        EXPECT_TRUE(s->resultsPane->resultObj.is_array());
        EXPECT_TRUE(w.rows().empty());
        EXPECT_EQ(s->resultsPane->showBtn->parent(), nullptr);
    }
    ResultsWorld w;
    auto* s = w.open("genericSearchResults", "[]", {.fillEmptyReply = false});
    // Here the text is exactly "[]", so the opener flags it as empty and, with fillEmptyReply off,
    // leaves the screen unfilled.
    EXPECT_TRUE(w.opener.emptyReply());
    EXPECT_TRUE(s->resultsPane->resultObj.is_null()) << "a form does not fill the screen for \"[]\"";
}

TEST(Listing, AReplyThatIsNoListTakesTheFailurePathAndOpensNoScreen) {
    // One reply for each kind of JSON value that is not an array: object, null, number, string and
    // boolean.
    for (const char* text : {R"({"error":"busy"})", "null", "42", R"("down")", "true"}) {
        SCOPED_TRACE(text);
        ResultsWorld w;
        int failures = 0, closes = 0;
        // Taken before opening, so that the last check can tell whether a layer was left on the
        // home screen.
        const int before = w.home().numChildren();
        auto* s = w.open("miscSearchResults", text,
                         {.onClose = [&] { ++closes; }, .onFailure = [&] { ++failures; }});
        EXPECT_EQ(s, nullptr);
        // The two callbacks exclude each other here: a failed opening reports itself once and does
        // not also count as a close, since no screen came up.
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(closes, 0);
        EXPECT_FALSE(w.opener.isUp());
        EXPECT_EQ(w.home().numChildren(), before) << "nothing was added over the host";
    }
}

// The tour: once per installation, on the first ammunition or shotgun results.

TEST(Tour, FirstAmmunitionResultsShowItOnceWithItsDrawnHeadings) {
    ResultsWorld w;
    // Five is the highest count that still gives the drawn headings; the next test uses 6 and gets
    // the other heading.
    w.appData().set("launchCount", 5);
    auto* s = w.open("genericSearchResults", offersText(3));
    auto* pane = s->resultsPane;
    ASSERT_TRUE(pane->newDemo);
    app::newFeaturesDemo* tour = pane->newDemo.get();
    EXPECT_EQ(tour->parent(), s);
    EXPECT_EQ(s->topmost(), tour);
    EXPECT_EQ(tour->slide(1)->findAs<pv::TextField>("heading1")->text(), "Result Filters");
    EXPECT_EQ(pv::json::toText(w.appData().get("FeaturesDemo")), "done");
    // The mark is already written out while the tour is still on its first slide, so quitting
    // halfway uses it up too.
    EXPECT_EQ(w.appData().flushed(), w.appData().contents()) << "marked at once";

    // Its last button takes it away.
    for (int n = 1; n <= 4; ++n)
        tour->slide(n)->find("nextBtn" + std::to_string(n))->click();
    // Slides 1 to 4 are left by nextBtn1 to nextBtn4; the fifth has okBtn instead, which ends the
    // tour.
    tour->slide(5)->find("okBtn")->click();
    w.deliver();
    // The pane's reference empties itself when the tour goes. The raw pointer tour must not be
    // used from here on.
    EXPECT_FALSE(pane->newDemo);
    EXPECT_EQ(s->find("newFeaturesDemo"), nullptr);

    // Later results never show it again.
    w.opener.close();
    // Opens the shotgun screen on purpose: the mark is shared by both kinds of screen that can
    // show the tour.
    auto* again = w.open("shotgunSearchResults", offersText(3));
    EXPECT_FALSE(again->resultsPane->newDemo);
}

TEST(Tour, AfterFiveLaunchesItIsHeadedNewFeatures) {
    ResultsWorld w;
    w.appData().set("launchCount", 6);
    auto* s = w.open("shotgunSearchResults", offersText(2));
    ASSERT_TRUE(s->resultsPane->newDemo);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(
            s->resultsPane->newDemo->slide(n)->findAs<pv::TextField>("heading" + std::to_string(n))->text(),
            "New Features");
}

TEST(Tour, AnEmptyFirstReplyUsesItUpAndOtherLinesNeverShowIt) {
    ResultsWorld w;
    auto* gun = w.open("gunSearchResults", offersText(2));
    EXPECT_FALSE(gun->resultsPane->newDemo);
    // The gun screen leaves the mark unset, so looking at guns first does not cost the user the
    // tour.
    EXPECT_EQ(w.appData().get("FeaturesDemo"), nullptr);
    w.opener.close();
    // A form's "[]": the screen is made (and shows the tour) but never filled.
    auto* empty = w.open("genericSearchResults", "[]", {.fillEmptyReply = false});
    // The tour belongs to making the screen and not to filling it, so it appears over an empty
    // listing and the next opening finds it used up.
    EXPECT_TRUE(empty->resultsPane->newDemo);
    w.opener.close();
    auto* next = w.open("genericSearchResults", offersText(2));
    EXPECT_FALSE(next->resultsPane->newDemo);
}

TEST(Screens, EachClassHoldsItsListingAndParts) {
    struct row {
        const char* screen;
        app::productKind kind;
        app::resultsScreen::generation gen;
    };
    using G = app::resultsScreen::generation;
    using K = app::productKind;
    const std::vector<row> cases = {
        {"genericSearchResults", K::ammo, G::first},     {"ammoSearchResults", K::ammo, G::first},
        {"shotgunSearchResults", K::shotgun, G::second}, {"gunSearchResults", K::guns, G::second},
        {"magSearchResults", K::mags, G::second},        {"brassSearchResults", K::brass, G::second},
        {"bulletsSearchResults", K::bullets, G::second}, {"powderSearchResults", K::powder, G::second},
        {"primerSearchResults", K::primer, G::second},   {"miscSearchResults", K::misc, G::second},
    };
    // One world serves all ten screens, so this also checks that closing one leaves nothing that
    // disturbs the next.
    ResultsWorld w;
    // Marks the tour as seen; otherwise it would come up with the first ammunition screen in the
    // list.
    w.appData().set("FeaturesDemo", "done");
    for (auto& c : cases) {
        SCOPED_TRACE(c.screen);
        auto* s = w.open(c.screen, offersText(1));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name(), c.screen);
        ASSERT_NE(s->resultsPane, nullptr);
        EXPECT_EQ(s->resultsPane->kind(), c.kind);
        EXPECT_EQ(s->screenGeneration(), c.gen);
        EXPECT_NE(s->backBtn, nullptr);
        EXPECT_NE(s->bkgrnd, nullptr);
        ASSERT_NE(s->favBtn, nullptr);
        EXPECT_NE(s->favBtn->btn, nullptr);
        // The gun screen is the one without a topBar; the comparison demands a bar on the other
        // nine.
        EXPECT_EQ(s->topBar == nullptr, std::string(c.screen) == "gunSearchResults");
        // The box holds two fixed children below its rows, which is why ResultsWorld::rows starts
        // at index 2. One offer makes three children.
        EXPECT_EQ(s->resultsPane->myBox->numChildren(), 2 + 1);
        EXPECT_EQ(w.rows().size(), 1u);
        w.opener.close();
    }
    // Favourite types have names of their own: "handgun" leads to the ammunition screen, and an
    // unknown type such as "knives" gives an empty name.
    EXPECT_EQ(app::screenForFavoriteType("handgun"), "ammoSearchResults");
    EXPECT_EQ(app::screenForFavoriteType("bullet"), "bulletsSearchResults");
    EXPECT_EQ(app::screenForFavoriteType("knives"), "");
    // The art of this part of the app is complete (other parts report their own).
    const std::vector<std::string> mine = {"resultsBar",
                                           "resultsBox",
                                           "tourSampleBar",
                                           "showMoreBtn",
                                           "newFeaturesDemo",
                                           "addFavBtn",
                                           "saveFavorite",
                                           "favoritesError2",
                                           "favoritesError3",
                                           "favoritesError4",
                                           "favoritesErrorSave",
                                           "ammoResultsListing",
                                           "shotgunResultsListing",
                                           "gunsResultsListing",
                                           "magsResultsListing",
                                           "bulletsResultsListing",
                                           "brassResultsListing",
                                           "powderResultsListing",
                                           "primerResultsListing",
                                           "miscResultsListing"};
    for (auto& name : mine)
        EXPECT_TRUE(w.rt().hasArt(name)) << name;
    // checkClips reports on the art of the whole app, so problems are narrowed to the names above.
    // The quotes keep a name from matching inside a longer one.
    for (auto& problem : w.rt().checkClips())
        for (auto& name : mine)
            if (problem.find("\"" + name + "\"") != std::string::npos)
                ADD_FAILURE() << problem;
}

TEST(Listing, OnlyShotgunRowsAreKeptWholeAsImages) {
    for (const char* screen : {"shotgunSearchResults", "genericSearchResults", "gunSearchResults"}) {
        SCOPED_TRACE(screen);
        ResultsWorld w;
        w.open(screen, offersText(3));
        auto rows = w.rows();
        ASSERT_EQ(rows.size(), 3u);
        // This is a flag on the row as a whole, separate from the still image inside it. The
        // comparison works both ways: set on the shotgun screen, clear on the other two.
        for (auto* row : rows)
            EXPECT_EQ(row->cacheAsBitmap(), std::string(screen) == "shotgunSearchResults");
    }
}
