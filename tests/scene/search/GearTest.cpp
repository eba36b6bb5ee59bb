/*
 * Runs the gun, magazine and reloading searches through a simulated app, from the tap on a tile to
 * the request sent and the screens its reply brings up. A fixture loads the app, opens a form and
 * hands back a reference to it; the tests then set labels, let time pass so that the form's tick
 * sees them, and search. Replies come when a test gives them, and deliver() follows before the
 * outcome is checked. The static fields of saveFavorite are shared state: they describe the latest
 * search and tell whether a save dialog is up.
 */
#include "AppWorld.h"

#include "app/controls/myBtn.h"
#include "app/results/resultsScreen.h"
#include "app/save/addFavBtn.h"
#include "app/save/favoriteName.h"
#include "app/save/saveFavorite.h"
#include "app/search/form/formChooser.h"
#include "app/search/form/keywordsWindow.h"
#include "app/search/form/searchForm.h"
#include "app/shell/startScreen.h"

#include <gtest/gtest.h>

#include <algorithm>

using app::formChooser;
using app::saveFavorite;
using app::searchForm;
using scene::AppWorld;

namespace {

// Expected addresses are this prefix plus a query. lastQuery() takes it off again, so most
// expectations can spell out the query alone.
const std::string script = "https://api.pluvenar.test/api/vesk.pl?";

// The app loaded; the gun and magazine forms open from their home tiles, the reloading forms from
// the reloading chooser.
struct Gear : ::testing::Test {
    AppWorld w;

    // Must run before the other helpers, since the home screen is reached through the started app.
    // The orientation is set before start(), so the app comes up in landscape rather than being
    // turned later. ASSERT macros work only in functions returning void, as here; the helpers that
    // return a form use EXPECT.
    void load(bool landscape = false) {
        if (landscape)
            w.rt().setOrientation(pv::Orientation::RotatedLeft);
        w.start();
        w.answerCatalogue();
        ASSERT_TRUE(w.advanceUntilLoaded());
    }
    app::startScreen& home() { return *w.app().displayStartScreen.get(); }
    // Taps the tile by its path in the display tree, gives the form 2500 ms to come up, then finds
    // it as a direct child of the home screen. The reference points into that tree and is good
    // only while the form is open.
    searchForm& openTile(const char* tile, const char* form) {
        EXPECT_TRUE(w.scene().tap(std::string("Pluvenar.startScreen.") + tile));
        w.advance(2500);
        auto* f = dynamic_cast<searchForm*>(home().getChildByName(form));
        EXPECT_NE(f, nullptr);
        return *f;
    }
    // Null while the chooser is closed; openReload() uses that to decide whether to open it, and
    // the home logo test to see that it is gone.
    formChooser* chooser() { return dynamic_cast<formChooser*>(home().getChildByName("reloadType")); }
    // Can be called again while the chooser is up: the home tile is tapped only when there is no
    // chooser yet, so a loop can open one form after another.
    searchForm& openReload(const char* kind) {
        if (!chooser()) {
            EXPECT_TRUE(w.scene().tap("Pluvenar.startScreen.reloadBtn"));
            w.advance(2500);
        }
        EXPECT_TRUE(w.scene().tap(std::string("Pluvenar.startScreen.reloadType.") + kind));
        w.advance(100); // the first tick
        EXPECT_NE(chooser()->openForm(), nullptr);
        return *chooser()->openForm();
    }
    // Sets the label directly instead of working through the picker's list, then advances 100 ms
    // so that the form's tick notices the change and looks up the id. A test that wants the state
    // before the tick sets myLabel itself.
    void choose(searchForm& f, const char* tile, const std::string& label) {
        f.picker(tile)->myLabel = label;
        w.advance(100);
    }
    std::string lastQuery(std::string_view part) {
        long i = w.lastRequest(part);
        if (i < 0)
            return "<none>";
        const std::string& url = w.http.requests()[static_cast<size_t>(i)].url;
        return url.rfind(script, 0) == 0 ? url.substr(script.size()) : url;
    }
    void closeReload(searchForm& f) {
        f.backBtn->click();
        w.deliver();
    }
    // Counts exact matches among the recorded pages, so a page recorded twice shows up as 2 and
    // not merely as present.
    int pageCount(const std::string& page) {
        return static_cast<int>(std::count(w.pages().begin(), w.pages().end(), page));
    }
};

// One row for a form that is searched untouched: how to open it, and what the search must send,
// describe and propose as a name.
struct freshGear {
    const char* tile;   // a home tile, or "" for the reloading chooser
    const char* opener; // the form (home tile) or the chooser's button
    const char* query;
    const char* favText;
    const char* favType;
    const char* proposed; // the name the save dialog offers
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// freshGear. Failure messages then show the opener instead of the struct's raw bytes.
void PrintTo(const freshGear& c, std::ostream* os) {
    *os << c.opener;
}

// Gear already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class FreshGear : public Gear, public ::testing::WithParamInterface<freshGear> {};

} // namespace

TEST_P(FreshGear, SendsItsKeysAndDescribesTheSearch) {
    const freshGear& c = GetParam();
    load();
    // Rows that name a home tile go through openTile(); the others go through the chooser, with
    // the opener as the button's name.
    searchForm& f = *c.tile ? openTile(c.tile, c.opener) : openReload(c.opener);
    f.searchIt();
    // The address kept for a favorite and the one actually requested must be the same text,
    // including the order of the keys.
    EXPECT_EQ(saveFavorite::favURL, script + c.query);
    EXPECT_EQ(w.http.requests().back().url, script + c.query);
    EXPECT_EQ(saveFavorite::favText, c.favText);
    EXPECT_EQ(saveFavorite::favType, c.favType);
    // The proposed name drops each "ANY" and the keyword part. It isn't simply the text before the
    // first comma: "ANY ANY, ANY Grain Bullet, keywords(), exclude()" gives "Bullet".
    EXPECT_EQ(app::proposeFavoriteName(saveFavorite::favText), c.proposed);
}

// The forms differ in their keys: powder, primers and misc send no caliber_id, and bullets adds
// grains and type. The favorite's type isn't always the reloading type either: "bullets" is saved
// as "bullet", "reloading_misc" as "misc". The last argument names each test after its opener, so
// openers must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryGearForm, FreshGear,
    ::testing::Values(
        freshGear{"gunsBtn", "gunsSearchForm", "find_guns=1&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=",
                  "ANY ANY Gun, keywords(), exclude()", "gun", "Gun"},
        freshGear{"magsBtn", "magsSearchForm",
                  "find_magazines=1&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=",
                  "ANY ANY Mag, keywords(), exclude()", "mags", "Mag"},
        freshGear{"", "brass",
                  "find_reloading=1&reloading_type=brass&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=",
                  "ANY ANY Brass, keywords(), exclude()", "brass", "Brass"},
        freshGear{"", "bullets",
                  "find_reloading=1&reloading_type=bullets&grains=0&caliber_id=0&mfg_id=0&type=&include_kw="
                  "&exclude_kw=",
                  "ANY ANY, ANY Grain Bullet, keywords(), exclude()", "bullet", "Bullet"},
        freshGear{"", "powder", "find_reloading=1&reloading_type=powder&mfg_id=0&include_kw=&exclude_kw=",
                  "ANY Powder, keywords(), exclude()", "powder", "Powder"},
        freshGear{"", "primers", "find_reloading=1&reloading_type=primers&mfg_id=0&include_kw=&exclude_kw=",
                  "ANY Primers, keywords(), exclude()", "primer", "Primers"},
        freshGear{"", "misca",
                  "find_reloading=1&reloading_type=reloading_misc&mfg_id=0&include_kw=&exclude_kw=",
                  "ANY Misc Reloading, keywords(), exclude()", "misc", "Misc Reloading"}),
    [](const ::testing::TestParamInfo<freshGear>& info) { return std::string(info.param.opener); });

TEST_F(Gear, BlanksGoAsPercent20AndAQuotedCaliberIsFound) {
    load();
    searchForm& f = openTile("magsBtn", "magsSearchForm");
    choose(f, "caliberBtn", "12 Gauge");
    choose(f, "brandBtn", "Bexley");
    f.keywordWords().includeWords = "drum mag";
    f.searchIt();
    // The blank in "drum mag" is escaped as %20 in the query, while the favorite's text below
    // keeps it as typed. The labels have become ids: "12 Gauge" is 401 and "Bexley" is 12.
    EXPECT_EQ(lastQuery("find_magazines"),
              "find_magazines=1&caliber_id=401&mfg_id=12&include_kw=drum%20mag&exclude_kw=");
    EXPECT_EQ(saveFavorite::favText, "Bexley 12 Gauge Mag, keywords(drum mag), exclude()");
}

TEST_F(Gear, TheGunFormUsesTheGunMakersAndLooksUpAtTheTick) {
    load();
    searchForm& f = openTile("gunsBtn", "gunsSearchForm");
    // The first entry of a section is its heading, here "No Cats"; the choices follow it.
    EXPECT_EQ(f.picker("brandBtn")->myArray[0], pv::json::Value::array({"No Cats", "ANY", "Corvane Arms"}));
    choose(f, "brandBtn", "Corvane Arms");
    EXPECT_EQ(f.brandId(), 21) << "looked up as soon as the label changed";
    choose(f, "caliberBtn", "9mm Luger");
    // Ids belong to the list of the form: "9mm Luger" is 201 here, while the bullet form finds 103
    // for an alias of the same caliber.
    EXPECT_EQ(f.caliberId(), "201");
}

TEST_F(Gear, TheMiscFormTakesTheMakerOfItsLastTick) {
    load();
    searchForm& f = openReload("misca");
    choose(f, "brandBtn", "Arrowfield");
    EXPECT_EQ(f.brandId(), 11);
    f.picker("brandBtn")->myLabel = "Bexley"; // searched before the next tick
    f.searchIt();
    // The query carries 11, the id of "Arrowfield" stored at the last tick, although the label
    // already reads "Bexley". searchIt() sends the stored id and doesn't look the label up again.
    EXPECT_EQ(lastQuery("find_reloading"),
              "find_reloading=1&reloading_type=reloading_misc&mfg_id=11&include_kw=&exclude_kw=");
}

TEST_F(Gear, TheBulletFormFindsAnAliasAndFetchesThatCalibersGrains) {
    load();
    searchForm& f = openReload("bullets");
    const auto& sections = f.picker("caliberBtn")->myArray;
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0][0], "Diameter");
    EXPECT_EQ(sections[1][0], "Generic Caliber");
    EXPECT_EQ(sections[2][0], "Cartridge/Shot");
    choose(f, "caliberBtn", "9x19"); // an alias of "9mm Luger"
    EXPECT_EQ(f.caliberId(), "103");
    // Nothing has been searched yet: the tick that saw the new caliber sent this request by
    // itself, with the id it had just looked up.
    EXPECT_EQ(lastQuery("list_bullet_grains"), "list_bullet_grains=1&bullet_caliber_id=103");
    // The reply is out of order and holds an empty entry. The picker must drop that entry, sort
    // the numbers as 115, 124, 147 and put "No Cats" and "ANY" in front.
    ASSERT_TRUE(w.http.respondMatching("list_bullet_grains", R"([147, "", 115, 124])"));
    w.deliver();
    EXPECT_EQ(f.picker("grainBtn")->myArray[0],
              pv::json::Value::array({"No Cats", "ANY", "115", "124", "147"}));
    choose(f, "grainBtn", "124");
    choose(f, "typeBtn", "Target");
    f.searchIt();
    // The type goes out in lower case, "Target" as "target", and the grain as the chosen number in
    // place of 0.
    EXPECT_EQ(
        lastQuery("find_reloading"),
        "find_reloading=1&reloading_type=bullets&grains=124&caliber_id=103&mfg_id=0&type=target&include_kw="
        "&exclude_kw=");

    // Back to "ANY": the full list, no request.
    ASSERT_TRUE(w.http.respondMatching("find_reloading", "[ ]"));
    w.deliver();
    // An empty reply also brings up a results screen, which is closed here before the form is used
    // again.
    f.newResults()->backBtn->click();
    w.deliver();
    // Counted after the search and its reply, so one more request could only come from choosing
    // "ANY". The grains must return to 55, 62, 115 without asking the server.
    const size_t before = w.http.requests().size();
    choose(f, "caliberBtn", "ANY");
    EXPECT_EQ(w.http.requests().size(), before);
    EXPECT_EQ(f.picker("grainBtn")->myArray[0],
              pv::json::Value::array({"No Cats", "ANY", "55", "62", "115"}));
}

TEST_F(Gear, AFailedBulletGrainRequestKeepsTheOldList) {
    load();
    searchForm& f = openReload("bullets");
    // Taken before the caliber is chosen, so it is the list that the failed request must leave in
    // place.
    const auto before = f.picker("grainBtn")->myArray;
    choose(f, "caliberBtn", ".224 diam.");
    ASSERT_TRUE(w.http.failMatching("list_bullet_grains"));
    w.deliver();
    EXPECT_NE(f.errorMessage.get(), nullptr);
    EXPECT_EQ(f.picker("grainBtn")->myArray, before);
    EXPECT_EQ(f.shownText("grainBtn"), "ANY");
}

TEST_F(Gear, TheGunFormKeepsItsLayersAndPutsItsDialogsOnTheHomeScreenAt216) {
    load();
    searchForm& f = openTile("gunsBtn", "gunsSearchForm");
    f.searchIt();
    // An empty list brings up two things: the results screen, and the no-results dialog held in
    // newErr.
    ASSERT_TRUE(w.http.respondMatching("find_guns", "[]"));
    w.deliver();
    ASSERT_NE(f.newResults(), nullptr);
    EXPECT_EQ(f.newResults()->parent(), &f);
    // Each y counts from its own parent, so -216 and 216 don't contradict each other: the results
    // are a child of the form, the dialog a child of the home screen.
    EXPECT_EQ(f.newResults()->y(), -216);
    ASSERT_NE(f.newErr.get(), nullptr);
    EXPECT_EQ(f.newErr->parent(), &home());
    EXPECT_EQ(f.newErr->y(), 216);
    EXPECT_FALSE(dynamic_cast<pv::Button*>(f.backBtn)->enabled()) << "no taps while the results are up";
    f.newErr->find("yesBtn")->click();
    // The save dialog was added last, so it is the home screen's last child and is drawn above the
    // others.
    auto* dialog = dynamic_cast<saveFavorite*>(home().getChildAt(home().numChildren() - 1));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->y(), 216);
    EXPECT_EQ(dialog->bookmarkName->text(), "Gun");
    // Cancelling takes down more than the dialog: the results go too, and the form's back button
    // takes taps again.
    dialog->cancelBtn->click();
    w.deliver();
    EXPECT_FALSE(saveFavorite::onStage);
    EXPECT_EQ(f.newResults(), nullptr);
    EXPECT_TRUE(dynamic_cast<pv::Button*>(f.backBtn)->enabled());

    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.gunsSearchForm.keywords"));
    ASSERT_NE(f.keywordWords().window(), nullptr);
    EXPECT_EQ(f.keywordWords().window()->parent(), &f) << "the gun form holds its own keyword window";
}

TEST_F(Gear, InLandscapeTheResultsAndTheDialogAreScaled) {
    load(true);
    searchForm& f = openReload("powder");
    f.searchIt();
    ASSERT_TRUE(w.http.respondMatching("find_reloading", "[]"));
    w.deliver();
    // Unlike the gun form, a reloading form puts its results on its parent, the chooser.
    EXPECT_EQ(f.newResults()->parent(), chooser());
    EXPECT_EQ(f.newResults()->scaleX(), 0.75);
    EXPECT_EQ(f.newResults()->x(), 200);
    EXPECT_EQ(f.newErr->scaleX(), 0.65);
    EXPECT_EQ(f.newErr->x(), 240);
    EXPECT_EQ(f.newErr->y(), -150);
    // The form's own controls are scaled as well, not just the screens laid over it.
    EXPECT_EQ(f.find("brandBtn")->scaleX(), 0.75);
    // Turning the device rearranges the results and the dialog that are already open; no new
    // search is needed.
    w.rt().setOrientation(pv::Orientation::Default);
    EXPECT_EQ(f.newResults()->scaleX(), 1);
    EXPECT_EQ(f.newErr->y(), 0);
}

TEST_F(Gear, TheReloadingChooserOpensAndClosesEachFormAndRecordsItsPage) {
    load();
    const std::pair<const char*, const char*> kinds[] = {{"bullets", "/AppReloadBulletsSearch"},
                                                         {"brass", "/AppReloadBrassSearch"},
                                                         {"primers", "/AppReloadPrimersSearch"},
                                                         {"powder", "/AppReloadPowderSearch"},
                                                         {"misca", "/AppReloadMiscSearch"}};
    for (auto& [kind, page] : kinds) {
        SCOPED_TRACE(kind);
        searchForm& f = openReload(kind);
        // The chooser has seven children of its own, and the open form is the eighth.
        EXPECT_EQ(chooser()->numChildren(), 8);
        // The top layer names the control that closes it: the form's back button while a form is
        // open, the chooser's own once it has closed.
        EXPECT_EQ(chooser()->topLayer().closeControl, f.backBtn);
        closeReload(f);
        // Closing has to remove the form and also leave each of the seven chooser children
        // visible, or the next round couldn't tap its button.
        EXPECT_EQ(chooser()->numChildren(), 7);
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(chooser()->getChildAt(i)->visible());
        EXPECT_EQ(pageCount(page), 1);
    }
    EXPECT_EQ(chooser()->topLayer().closeControl, chooser()->getChildByName("backBtn"));
}

TEST_F(Gear, TheHomeLogoClosesTheChooserWithItsFormAndResults) {
    load();
    searchForm& f = openReload("brass");
    f.searchIt();
    // One offer in the reply, so real results are up when the logo is used.
    ASSERT_TRUE(w.http.respondMatching("find_reloading", R"([{"id":"1"}])"));
    w.deliver();
    ASSERT_NE(f.newResults(), nullptr);
    // Closes the chooser with what it holds, so f must not be used after this.
    app::startScreen::goHome();
    w.deliver();
    EXPECT_EQ(chooser(), nullptr);
}

// In landscape the form beside its results can search again while the save dialog of the first
// results is up; the next results come over the dialog, and their own save control opens no second
// dialog while that one is up (one dialog, one `onStage`).
TEST_F(Gear, OneSaveDialogAtATimeWhenNewResultsComeOverTheFirstOnesDialog) {
    load(true);
    searchForm& f = openReload("primers");
    const std::string offers = R"([{"id":"7","descr":"Primers","price":"12.50","cp":"0.25","count":"1000"}])";
    const std::string form = "Pluvenar.startScreen.reloadType." + f.name();
    // Tapped through the scene instead of calling searchIt(), which also proves that the button
    // can be reached.
    ASSERT_TRUE(w.scene().tap(form + ".vornBtn"));
    ASSERT_TRUE(w.http.respondMatching("find_reloading=1", offers));
    w.deliver();
    app::resultsScreen* first = f.newResults();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(w.scene().tap(form + ".vornBtn")) << "the search button stands beside the results";
    // Counts answered and waiting requests alike: the first search was answered above, the second
    // is still waiting.
    ASSERT_EQ(std::count_if(w.http.requests().begin(), w.http.requests().end(),
                            [](auto& r) { return r.url.find("find_reloading=1") != std::string::npos; }),
              2);
    // The order matters: the dialog has to open from the first results while the second request
    // waits. Once that reply is delivered, newResults() is another screen.
    first->favBtn->btn->click();
    w.deliver();
    ASSERT_TRUE(saveFavorite::onStage);
    ASSERT_TRUE(w.http.respondMatching("find_reloading=1", offers));
    w.deliver();
    app::resultsScreen* second = f.newResults();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);

    // Counts the dialogs by type among the chooser's children, because onStage is a single flag
    // and can't tell one dialog from two.
    auto dialogs = [&] {
        int n = 0;
        for (int i = 0; i < chooser()->numChildren(); ++i)
            if (dynamic_cast<saveFavorite*>(chooser()->getChildAt(i)))
                ++n;
        return n;
    };
    second->favBtn->btn->click();
    w.deliver();
    EXPECT_EQ(dialogs(), 1);
    EXPECT_TRUE(saveFavorite::onStage);

    // The first dialog still closes by its cancel, and then the new results may open one.
    auto* dialog = dynamic_cast<saveFavorite*>(chooser()->getChildByName("saveFavorite"));
    ASSERT_NE(dialog, nullptr);
    dialog->cancelBtn->click();
    w.deliver();
    EXPECT_EQ(dialogs(), 0);
    EXPECT_FALSE(saveFavorite::onStage);
    // The same click that did nothing a moment ago now opens a dialog, so it was the open dialog
    // that held it back, not the button.
    second->favBtn->btn->click();
    w.deliver();
    EXPECT_EQ(dialogs(), 1);
    EXPECT_TRUE(saveFavorite::onStage);
}

// The same with an empty second reply: its no-results dialog's yes opens no second save dialog.
TEST_F(Gear, NoResultsYesOpensNoSecondSaveDialog) {
    load(true);
    searchForm& f = openReload("primers");
    const std::string form = "Pluvenar.startScreen.reloadType." + f.name();
    ASSERT_TRUE(w.scene().tap(form + ".vornBtn"));
    ASSERT_TRUE(w.http.respondMatching(
        "find_reloading=1", R"([{"id":"7","descr":"Primers","price":"12.50","cp":"0.25","count":"1000"}])"));
    w.deliver();
    app::resultsScreen* first = f.newResults();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(w.scene().tap(form + ".vornBtn"));
    // As in the test above, the save dialog goes up before the second reply is delivered.
    first->favBtn->btn->click();
    w.deliver();
    ASSERT_TRUE(saveFavorite::onStage);
    ASSERT_TRUE(w.http.respondMatching("find_reloading=1", "[]"));
    w.deliver();
    // The no-results dialog is a child of the chooser and lies there together with the first
    // results' save dialog.
    auto* noResults = dynamic_cast<pv::Container*>(chooser()->getChildByName("searchError"));
    ASSERT_NE(noResults, nullptr);
    noResults->find("yesBtn")->click();
    w.deliver();
    // Counted rather than looked up by name: getChildByName() would find one dialog and not reveal
    // a second.
    int dialogs = 0;
    for (int i = 0; i < chooser()->numChildren(); ++i)
        if (dynamic_cast<saveFavorite*>(chooser()->getChildAt(i)))
            ++dialogs;
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(saveFavorite::onStage);
    auto* dialog = dynamic_cast<saveFavorite*>(chooser()->getChildByName("saveFavorite"));
    ASSERT_NE(dialog, nullptr);
    dialog->cancelBtn->click();
    w.deliver();
    // Cancelling the one dialog leaves none behind, so no second one was waiting under it.
    EXPECT_EQ(chooser()->getChildByName("saveFavorite"), nullptr);
    EXPECT_FALSE(saveFavorite::onStage);
}
