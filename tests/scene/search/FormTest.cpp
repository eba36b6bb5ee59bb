/*
 * Runs the ammunition search forms inside the loaded app with a scripted network. A test opens a
 * form from the chooser, sets picker labels and searches; the form turns the labels into catalogue
 * ids and a query, records it in the static saveFavorite fields, and the reply brings results, an
 * offer to save, or an error message. The order matters: load() comes before open(), a label set
 * by hand counts only after time has advanced, and a reply reaches the form through deliver().
 */
#include "AppWorld.h"

#include "app/controls/myBtn.h"
#include "app/results/offerListing.h"
#include "app/results/resultsScreen.h"
#include "app/save/saveFavorite.h"
#include "app/search/form/formChooser.h"
#include "app/search/form/keywordsWindow.h"
#include "app/search/form/searchForm.h"
#include "app/shell/startScreen.h"
#include "platform/display/TextField.h"

#include <gtest/gtest.h>

using app::formChooser;
using app::saveFavorite;
using app::searchForm;
using scene::AppWorld;

namespace {

// The common start of the requests. lastQuery() cuts it off, and checks of favURL put it back,
// since the favourite holds the full address.
const std::string script = "https://api.pluvenar.test/api/vesk.pl?";

// The app loaded, the ammunition chooser open on the home screen.
struct Forms : ::testing::Test {
    AppWorld w;

    // Brings the app to the open chooser. The orientation is set before the start, so the first
    // layout already uses it. A failed ASSERT here leaves only this helper, not the calling test.
    void load(bool landscape = false) {
        if (landscape)
            w.rt().setOrientation(pv::Orientation::RotatedLeft);
        w.start();
        w.answerCatalogue();
        ASSERT_TRUE(w.advanceUntilLoaded());
        ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.ammoBtn"));
        w.advance(2500);
        ASSERT_NE(chooser(), nullptr);
    }
    // Looked up again at each call, so it gives null once the chooser has left the home screen; a
    // test checks just that after going home.
    formChooser* chooser() {
        return dynamic_cast<formChooser*>(w.app().displayStartScreen->getChildByName("ammoSelect"));
    }
    // Opens a form by a tap on its button in the chooser. The reference is good only until that
    // form closes, and opening the same kind again needs a new call.
    searchForm& open(const char* kind) {
        EXPECT_TRUE(w.scene().tap(std::string("Pluvenar.startScreen.ammoSelect.") + kind));
        w.advance(10);
        searchForm* form = chooser()->openForm();
        EXPECT_NE(form, nullptr);
        return *form;
    }
    // Puts the label into the tile without opening its list, and the form notices the change at
    // its next tick. The label is not checked against the list, so a test can also choose
    // something the catalogue lacks.
    void choose(searchForm& f, const char* tile, const std::string& label) {
        f.picker(tile)->myLabel = label;
        w.advance(100); // the tick takes it
    }
    std::string lastQuery(std::string_view family = "find_ammo=1") {
        long i = w.lastRequest(family);
        if (i < 0)
            return "<none>";
        const std::string& url = w.http.requests()[static_cast<size_t>(i)].url;
        return url.rfind(script, 0) == 0 ? url.substr(script.size()) : url;
    }
    // Taps the real search button. Without a reply the request stays open, so the caller can look
    // at the spinner or answer or fail it later; with one, the reply has been handled on return.
    // "[]" counts as a reply, since the text is not empty.
    void search(searchForm& f, const std::string& reply = "") {
        ASSERT_TRUE(w.scene().tap(pathOf(f) + ".vornBtn"));
        if (!reply.empty()) {
            ASSERT_TRUE(w.http.respondMatching("find_ammo=1", reply));
            w.deliver();
        }
    }
    std::string pathOf(searchForm& f) { return "Pluvenar.startScreen.ammoSelect." + f.name(); }
    // Counts exact names only, so a longer page name that begins the same is not included.
    int pageCount(const std::string& page) {
        return static_cast<int>(std::count(w.pages().begin(), w.pages().end(), page));
    }
    // The first column of the grain tile's list, headed by "No Cats" and "ANY". It is a copy, so a
    // list kept from before a reload can be compared with the one after it.
    pv::json::Value grainRows(searchForm& f) { return f.picker("grainBtn")->myArray[0]; }
};

// What an untouched form must send and record, for one kind of ammunition.
struct freshCase {
    const char* kind;
    const char* query;
    const char* favText;
    const char* favType;
};

// GoogleTest finds this by the argument's namespace and prints the kind in a failure instead of
// the raw bytes of the struct. It has to stay in the same namespace as the type.
void PrintTo(const freshCase& c, std::ostream* os) {
    *os << c.kind;
}

// Forms is already a Test, so only the parameter interface is added; TestWithParam would bring in
// a second Test base.
class FreshForm : public Forms, public ::testing::WithParamInterface<freshCase> {};

} // namespace

TEST_P(FreshForm, SendsItsKeysInItsOwnOrderAndDescribesTheSearch) {
    const freshCase& c = GetParam();
    load();
    searchForm& f = open(c.kind);
    search(f);
    EXPECT_EQ(lastQuery(), c.query);
    // No reply has been given yet, so the favourite's values are recorded when the search is sent,
    // not when it succeeds.
    EXPECT_EQ(saveFavorite::favURL, script + c.query);
    EXPECT_EQ(saveFavorite::favText, c.favText);
    EXPECT_EQ(saveFavorite::favType, c.favType);
    EXPECT_NE(f.spinner()->parent(), nullptr) << "the spinner covers the form while the request runs";
    // The last child is drawn over the others, so the spinner must hold the highest index to cover
    // the form.
    EXPECT_EQ(f.getChildIndex(f.spinner()), f.numChildren() - 1);
}

// The whole query is compared because the key order differs by form: handgun sends mfg_id before
// caliber_id and adds type, rifle and rimfire send caliber_id first, and shotgun has shot_size and
// shell_length in place of grains. An "ANY" goes out as 0, an unset filter or keyword as an empty
// value. The last argument names each case after its kind.
INSTANTIATE_TEST_SUITE_P(
    EveryAmmunitionForm, FreshForm,
    ::testing::Values(
        freshCase{"handgun",
                  "find_ammo=1&gun=handgun&grains=0&mfg_id=0&caliber_id=0&type=&include_kw=&exclude_kw=&"
                  "shipping=&casing="
                  "&condition=&rounds=",
                  "ANY ANY, ANY Grain Ammo, keywords(), exclude()", "ammo"},
        freshCase{"rifle",
                  "find_ammo=1&gun=rifle&grains=0&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=&shipping=&"
                  "casing=&condition="
                  "&rounds=",
                  "ANY ANY, ANY Grain Ammo, keywords(), exclude()", "ammo"},
        freshCase{
            "rimfire",
            "find_ammo=1&gun=rimfire&grains=0&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=&shipping=&casing="
            "&condition=&rounds=",
            "ANY ANY, ANY Grain Ammo, keywords(), exclude()", "ammo"},
        freshCase{
            "shotgun",
            "find_ammo=1&gun=shotgun&shot_size=0&shell_length=0&mfg_id=0&caliber_id=0&include_kw=&exclude_kw="
            "&shipping=&casing=&condition=&rounds=",
            "ANY ANY, ANY\", ANY Shot Ammo, keywords(), exclude()", "shotgun"}),
    [](const ::testing::TestParamInfo<freshCase>& info) { return std::string(info.param.kind); });

TEST_F(Forms, ChoicesFiltersAndKeywordsGoIntoTheQueryInPlace) {
    load();
    searchForm& f = open("handgun");
    choose(f, "caliberBtn", "9mm Luger");
    // The grain list has to be answered before going on: a running request holds back the search,
    // and a caliber change resets the grain, so the grain is chosen after it.
    ASSERT_TRUE(w.http.respondMatching("list_grains=1", "[124, 115]"));
    w.deliver();
    choose(f, "grainBtn", "124");
    choose(f, "typeBtn", "Defense");
    choose(f, "brandBtn", "Bexley");
    // The filter values are sent as they stand, so "1000%2B" is already encoded here. The keywords
    // below are plain text and are encoded by the form: "a&b" becomes a%26b. The two flags come
    // out as showblanks=1 and hidelimits=1.
    f.filters = {"steel", "new", "free", "1000%2B", true, true};
    f.keywordWords().includeWords = "hollow point";
    f.keywordWords().excludeWords = "a&b";
    search(f);
    EXPECT_EQ(lastQuery(),
              "find_ammo=1&gun=handgun&grains=124&showblanks=1&mfg_id=12&caliber_id=201&type=defense"
              "&include_kw=hollow%20point&exclude_kw=a%26b&shipping=free&casing=steel&condition=new"
              "&rounds=1000%2B&hidelimits=1");
    // The description keeps the keywords as typed; only the address carries the encoded form.
    EXPECT_EQ(saveFavorite::favText,
              "Bexley 9mm Luger, 124 Grain Ammo, keywords(hollow point), exclude(a&b)");
    EXPECT_EQ(saveFavorite::favURL, script + lastQuery()) << "the flags stand in the last search too";
}

TEST_F(Forms, ACaliberChangeReloadsTheGrainsAndAnyBringsTheCatalogueBackWithoutARequest) {
    load();
    searchForm& f = open("handgun");
    EXPECT_EQ(grainRows(f), pv::json::Value::array({"No Cats", "ANY", "115", "124", "147"}));
    choose(f, "grainBtn", "147");
    choose(f, "caliberBtn", ".45 Auto");
    EXPECT_EQ(lastQuery("list_grains=1"), "list_grains=1&gun=handgun&caliber_id=202")
        << "found without its inch mark";
    EXPECT_EQ(f.picker("grainBtn")->myLabel, "ANY") << "a caliber change resets the grain";
    // Numbers, a number as text, an empty text and a duplicate in one reply. Sorted as text, "150"
    // would come before "40"; as numbers it comes last.
    ASSERT_TRUE(w.http.respondMatching("list_grains=1", R"([150, "40", "", 62, 55, 40])"));
    w.deliver();
    EXPECT_EQ(grainRows(f), pv::json::Value::array({"No Cats", "ANY", "40", "40", "55", "62", "150"}))
        << "sorted as numbers, duplicates kept, empty texts left out";
    EXPECT_EQ(f.spinner()->parent(), nullptr);

    const size_t before = w.http.requests().size();
    // The grains for "ANY" come from the catalogue loaded at the start, which is why no request is
    // needed to bring them back.
    choose(f, "caliberBtn", "ANY");
    EXPECT_EQ(w.http.requests().size(), before) << "\"ANY\" sends nothing";
    EXPECT_EQ(grainRows(f), pv::json::Value::array({"No Cats", "ANY", "115", "124", "147"}));
    choose(f, "caliberBtn", "ANY");
    EXPECT_EQ(w.http.requests().size(), before) << "the shown caliber again changes nothing";
}

TEST_F(Forms, AGrainWhileTheCaliberIsAnyIsSentWithCaliberZero) {
    load();
    searchForm& f = open("rifle");
    // No caliber is chosen, so its label is still "ANY" and its id 0. The grain can be picked all
    // the same, because the catalogue's own list is shown.
    choose(f, "grainBtn", "62");
    search(f);
    EXPECT_NE(lastQuery().find("&grains=62&caliber_id=0&"), std::string::npos) << lastQuery();
}

TEST_F(Forms, AQuotedCaliberIsFoundFromEitherList) {
    load();
    searchForm& f = open("rimfire");
    // The rimfire list keeps the inch mark; a quick-search preset uses the raw label as well.
    for (const char* label : {".22\" LR", ".22 LR"}) {
        SCOPED_TRACE(label);
        choose(f, "caliberBtn", label);
        w.http.respondMatching("list_grains=1", "[36]");
        w.deliver();
        EXPECT_EQ(f.caliberId(), "501");
        // Back to "ANY", so the second label starts from the same state as the first and has to be
        // looked up anew.
        choose(f, "caliberBtn", "ANY");
    }
}

TEST_F(Forms, TheRimfireGrainTileWaitsForTheNextGrainListAfterAny) {
    load();
    searchForm& f = open("rimfire");
    EXPECT_TRUE(f.picker("grainBtn")->enabled()) << "enabled at creation";
    choose(f, "caliberBtn", ".22\" LR");
    w.http.respondMatching("list_grains=1", "[36, 40]");
    w.deliver();
    // "ANY" sends no request, so no reply follows that could enable the tile; it stays off until a
    // later caliber's list arrives.
    choose(f, "caliberBtn", "ANY");
    EXPECT_FALSE(f.picker("grainBtn")->enabled());
    ASSERT_TRUE(w.scene().tap(pathOf(f) + ".grainBtn.grainBtn"));
    // Time enough for a list to open, so that its absence means something.
    w.advance(300);
    EXPECT_EQ(f.picker("grainBtn")->window(), nullptr) << "a disabled tile opens no list";
    choose(f, "caliberBtn", ".22\" LR");
    EXPECT_FALSE(f.picker("grainBtn")->enabled()) << "until the list has arrived";
    w.http.respondMatching("list_grains=1", "[36]");
    w.deliver();
    EXPECT_TRUE(f.picker("grainBtn")->enabled());

    // The same steps on the handgun form, to show that the tile is turned off by the kind of form
    // and not by "ANY" in general.
    ASSERT_TRUE(w.scene().tap(pathOf(f) + ".backBtn"));
    searchForm& handgun = open("handgun");
    choose(handgun, "caliberBtn", "9mm Luger");
    w.http.respondMatching("list_grains=1", "[115]");
    w.deliver();
    choose(handgun, "caliberBtn", "ANY");
    EXPECT_TRUE(handgun.picker("grainBtn")->enabled()) << "only the rimfire form turns it off";
}

TEST_F(Forms, AFailedGrainReloadShowsTheMessageAndKeepsTheOldListAndTheNewCaliber) {
    load();
    searchForm& f = open("handgun");
    // Kept from before the change, to show later that the failed request left the list alone.
    const auto catalogueGrains = grainRows(f);
    choose(f, "caliberBtn", "10mm Auto");
    ASSERT_TRUE(w.http.failMatching("list_grains=1"));
    w.deliver();
    ASSERT_NE(f.errorMessage.get(), nullptr);
    EXPECT_EQ(f.errorMessage->parent(), &f);
    EXPECT_EQ(f.spinner()->parent(), nullptr);
    EXPECT_EQ(grainRows(f), catalogueGrains);
    EXPECT_EQ(f.shownText("grainBtn"), "ANY");
    EXPECT_EQ(f.shownText("caliberBtn"), "10mm Auto");
    const size_t before = w.http.requests().size();
    // The caliber counts as taken although its grains never came, so the same label is no change
    // and does not repeat the request.
    choose(f, "caliberBtn", "10mm Auto");
    EXPECT_EQ(w.http.requests().size(), before) << "choosing it again sends nothing";
    ASSERT_TRUE(w.scene().tap(pathOf(f) + ".errorScreen.box.closeBtn"));
    EXPECT_EQ(f.errorMessage.get(), nullptr);
}

TEST_F(Forms, ResultsComeOverTheChooserAndTheBackButtonWaitsForThem) {
    load();
    searchForm& f = open("handgun");
    search(f,
           R"([{"id":"7","descr":"9mm FMJ","price":"12.50","cpr":"0.25","num_rounds":"50","grains":"115"}])");
    app::resultsScreen* results = f.newResults();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->parent(), chooser());
    // Results opened from the chooser's form sit at -216; with quickvorn set, another test finds
    // them at 0.
    EXPECT_EQ(results->y(), -216);
    EXPECT_EQ(results->name(), "genericSearchResults");
    EXPECT_EQ(results->resultsPane->totalCountOfObjects, 1);
    EXPECT_EQ(f.spinner()->parent(), nullptr);
    auto* back = dynamic_cast<pv::Button*>(f.backBtn);
    ASSERT_NE(back, nullptr);
    // The form's back button is off while its results are up, so the form cannot be left from
    // under them. Closing the results turns it on again.
    EXPECT_FALSE(back->enabled());
    EXPECT_EQ(chooser()->topLayer().layer, results);
    results->backBtn->click();
    w.deliver();
    EXPECT_EQ(f.newResults(), nullptr);
    EXPECT_TRUE(back->enabled());
    ASSERT_TRUE(w.scene().tap(pathOf(f) + ".backBtn"));
    EXPECT_EQ(chooser()->openForm(), nullptr);
}

// The form keeps its spinner for the next search; off the form it stands still, so that nothing
// off the screen animates and makes the window paint.
TEST_F(Forms, TheSpinnerTurnsOnlyWhileItCoversTheForm) {
    load();
    searchForm& f = open("handgun");
    auto* dots = dynamic_cast<pv::Clip*>(f.spinner()->find("box.dots"));
    ASSERT_NE(dots, nullptr);
    EXPECT_FALSE(dots->isPlaying()) << "made ahead, not shown yet";
    search(f);
    EXPECT_TRUE(dots->isPlaying());
    ASSERT_TRUE(w.http.failMatching("find_ammo=1"));
    w.deliver();
    EXPECT_EQ(f.spinner()->parent(), nullptr);
    EXPECT_FALSE(dots->isPlaying());
    // The first second lets anything still settling come to rest; the revision is then compared
    // over a second one in which nothing should move.
    w.advance(1000);
    const uint64_t painted = w.rt().revision();
    w.advance(1000);
    EXPECT_EQ(w.rt().revision(), painted) << "nothing moves on the screen";
    ASSERT_NE(f.errorMessage.get(), nullptr);
    f.errorMessage->find("box.closeBtn")->click();
    w.deliver();
    search(f);
    EXPECT_TRUE(dots->isPlaying()) << "the next search turns it again";
}

TEST_F(Forms, ExactlyEmptyBracketsOfferToSaveAndASpacedOneIsAListingWithoutRows) {
    load();
    searchForm& f = open("handgun");
    // To a JSON parser "[ ]" and "[]" are the same empty array, yet only the exact text "[]"
    // brings the offer to save. The space therefore decides between an empty listing alone and a
    // listing with the dialog over it.
    search(f, "[ ]");
    ASSERT_NE(f.newResults(), nullptr);
    EXPECT_EQ(f.newErr.get(), nullptr);
    f.newResults()->backBtn->click();
    w.deliver();

    search(f, "[]");
    ASSERT_NE(f.newResults(), nullptr);
    ASSERT_NE(f.newErr.get(), nullptr);
    EXPECT_EQ(f.newErr->parent(), chooser());
    EXPECT_EQ(chooser()->topLayer().closeControl, f.newErr->find("noBtn"));
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.ammoSelect.searchError.noBtn"));
    w.deliver();
    EXPECT_EQ(f.newErr.get(), nullptr);
    EXPECT_EQ(f.newResults(), nullptr) << "no closes the empty results too";
}

TEST_F(Forms, SavingFromNoResultsClosesTheDialogAndTheResultsTogether) {
    load();
    searchForm& f = open("shotgun");
    search(f, "[]");
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.ammoSelect.searchError.yesBtn"));
    // The dialog is added last and so lies on top, which makes the highest index the place to find
    // it. The cast gives null if something else is there.
    auto* dialog = dynamic_cast<saveFavorite*>(chooser()->getChildAt(chooser()->numChildren() - 1));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(saveFavorite::onStage);
    EXPECT_TRUE(chooser()->topLayer().answersItself);
    dialog->cancelBtn->click();
    w.deliver();
    EXPECT_FALSE(saveFavorite::onStage);
    EXPECT_EQ(f.newResults(), nullptr);
    // drawnChildren() counts the chooser's own parts, so one child more means just the open form:
    // dialog, offer and results are all gone.
    EXPECT_EQ(chooser()->numChildren(), chooser()->drawnChildren() + 1) << "only the form is left";
}

TEST_F(Forms, ResultsThatCloseThemselvesUnderADialogAreNotClosedTwice) {
    load();
    searchForm& f = open("handgun");
    search(f, "[]");
    // Just past the time limit, so the results are gone while the offer to save is still up.
    w.advance(app::resultsScreen::autoCloseMs + 100);
    EXPECT_EQ(f.newResults(), nullptr) << "closed by their time limit";
    EXPECT_TRUE(dynamic_cast<pv::Button*>(f.backBtn)->enabled());
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.ammoSelect.searchError.yesBtn"));
    auto* dialog = dynamic_cast<saveFavorite*>(chooser()->getChildAt(chooser()->numChildren() - 1));
    ASSERT_NE(dialog, nullptr);
    // Cancel would normally close the results together with the dialog. Here they are gone
    // already, and the child count below shows that nothing else was removed in their place.
    dialog->cancelBtn->click();
    w.deliver();
    EXPECT_EQ(chooser()->numChildren(), chooser()->drawnChildren() + 1);
}

TEST_F(Forms, AFailedSearchShowsTheMessageOnTheFormAndKeepsTheLastSearch) {
    load();
    searchForm& f = open("rifle");
    search(f);
    // Recorded at sending, so it must still hold after the failure for the search to be worth
    // saving.
    const std::string sent = saveFavorite::favURL;
    ASSERT_TRUE(w.http.failMatching("find_ammo=1"));
    w.deliver();
    ASSERT_NE(f.errorMessage.get(), nullptr);
    EXPECT_EQ(f.newResults(), nullptr);
    EXPECT_TRUE(dynamic_cast<pv::Button*>(f.backBtn)->enabled());
    EXPECT_EQ(saveFavorite::favURL, sent);
    // A reply that is no list of offers takes the same path.
    ASSERT_TRUE(w.scene().tap(pathOf(f) + ".errorScreen.box.closeBtn"));
    // Valid JSON, but an object where a list is expected, so being readable is not enough to open
    // results.
    search(f, R"({"error":"busy"})");
    EXPECT_NE(f.errorMessage.get(), nullptr);
    EXPECT_EQ(f.newResults(), nullptr);
}

TEST_F(Forms, OneRequestAtATime) {
    load();
    searchForm& f = open("handgun");
    choose(f, "caliberBtn", "9mm Luger"); // a grain list is out
    const size_t before = w.http.requests().size();
    // Called directly, because the spinner covers the form while a request runs and a tap would
    // not reach the button.
    f.searchIt();
    EXPECT_EQ(w.http.requests().size(), before) << "no second request while one runs";
    // The new label waits: nothing goes out until the 9mm list has been answered, and the next
    // tick then asks for caliber 203.
    choose(f, "caliberBtn", "10mm Auto");
    EXPECT_EQ(w.http.requests().size(), before) << "a caliber change waits for the request";
    w.http.respondMatching("list_grains=1", "[115]");
    w.deliver();
    w.advance(100);
    EXPECT_EQ(lastQuery("list_grains=1"), "list_grains=1&gun=handgun&caliber_id=203") << "taken after it";
    w.http.respondMatching("list_grains=1", "[180]");
    w.deliver();
    search(f, "[]");
    ASSERT_TRUE(w.scene().tap(pathOf(f) + ".vornBtn")); // lands on the dialog over the form
    EXPECT_FALSE(w.http.respondMatching("find_ammo=1", "[]")) << "no second search left";
    int screens = 0;
    // The comparison counts as 1 or 0, so this sums the results screens among the children.
    for (int i = 0; i < chooser()->numChildren(); ++i)
        screens += dynamic_cast<app::resultsScreen*>(chooser()->getChildAt(i)) != nullptr;
    EXPECT_EQ(screens, 1) << "the second tap landed on the dialog, not on a second search";
}

TEST_F(Forms, AReplyAfterTheFormClosedIsDropped) {
    load();
    searchForm& f = open("handgun");
    search(f);
    // If the home button cannot be tapped, goHome() is called instead, and the comma makes that
    // side true. Either way the chooser must be gone afterwards.
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.homeBtn") || (app::startScreen::goHome(), true));
    w.deliver();
    ASSERT_EQ(chooser(), nullptr);
    // The return value is left unchecked, since the request may have gone with the form. What
    // counts is that no results appear on the home screen.
    w.http.respondMatching("find_ammo=1", R"([{"id":"1"}])");
    w.deliver();
    for (int i = 0; i < w.app().displayStartScreen->numChildren(); ++i)
        EXPECT_EQ(dynamic_cast<app::resultsScreen*>(w.app().displayStartScreen->getChildAt(i)), nullptr);
}

TEST_F(Forms, TheShotgunFormEncodesLengthAndShotAndFindsTheGauge) {
    load();
    searchForm& f = open("shotgun");
    // Sorted by character, unlike the grains: "#" comes before the digits and "0" before "7".
    EXPECT_EQ(f.picker("shotBtn")->myArray[0],
              pv::json::Value::array({"No Cats", "ANY", "#4", "00 Buck", "7.5"}))
        << "in text order";
    choose(f, "gaugeBtn", "20 Gauge");
    // The length needs encoding for its space, slash and inch mark, giving 2%203%2F4%22. The "#"
    // of the shot size becomes %23, as a bare one would start the fragment and end the query
    // there.
    choose(f, "lengthBtn", "2 3/4\"");
    choose(f, "shotBtn", "#4");
    choose(f, "brandBtn", "Arrowfield");
    f.filters.blanksIncluded = true;
    search(f);
    EXPECT_EQ(lastQuery(),
              "find_ammo=1&gun=shotgun&shot_size=%234&shell_length=2%203%2F4%22&showblanks=1&mfg_id=11"
              "&caliber_id=402&include_kw=&exclude_kw=&shipping=&casing=&condition=&rounds=");
    // The description puts an inch mark after the length, as in the "ANY\"" of a fresh form, so a
    // label that has its own shows two.
    EXPECT_EQ(saveFavorite::favText, "Arrowfield 20 Gauge, 2 3/4\"\", #4 Shot Ammo, keywords(), exclude()");
    EXPECT_EQ(saveFavorite::favType, "shotgun");
}

TEST_F(Forms, ABrandNeverFoundIsSentAsNaN) {
    load();
    searchForm& f = open("rifle");
    // A label that the catalogue lacks has no id, and the query then says NaN. That keeps it apart
    // from "ANY", which sends 0.
    choose(f, "brandBtn", "Nobody Makes This");
    search(f);
    EXPECT_NE(lastQuery().find("&mfg_id=NaN&"), std::string::npos) << lastQuery();
}

TEST_F(Forms, AQuickSearchFormPutsItsResultsAtTheTopAndItsKeywords217Lower) {
    load();
    searchForm& f = open("handgun");
    // Set before the search, because the results take their place when they open.
    f.quickvorn = true;
    search(f, R"([{"id":"1"}])");
    ASSERT_NE(f.newResults(), nullptr);
    EXPECT_EQ(f.newResults()->y(), 0);
    f.newResults()->backBtn->click();
    w.deliver();
    ASSERT_TRUE(w.scene().tap(pathOf(f) + ".keywords"));
    auto* window = f.keywordWords().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parent(), chooser());
    EXPECT_EQ(window->y(), 217);
}

TEST_F(Forms, APresetCaliberIsTakenAtTheFirstTick) {
    load();
    // The form is made and given its label before it goes on the screen, so the preset is there at
    // its first tick.
    auto form = w.rt().createAs<searchForm>("handgunSearchForm");
    form->quickvorn = true;
    form->picker("caliberBtn")->myLabel = ".45\" Auto"; // the catalogue's raw label
    // The screen takes over the form, leaving the owning pointer empty; from here on only the
    // returned pointer may be used.
    searchForm* f = w.app().displayStartScreen->addChild(std::move(form));
    w.advance(100);
    EXPECT_EQ(f->shownText("caliberBtn"), ".45\" Auto");
    EXPECT_EQ(lastQuery("list_grains=1"), "list_grains=1&gun=handgun&caliber_id=202");
}

TEST_F(Forms, TheChooserOpensAFormPerKindAndComesBackWhenItCloses) {
    load();
    // Handgun comes twice to show that a form can be opened again after closing, and that its page
    // is then counted a second time.
    for (const char* kind : {"handgun", "rifle", "rimfire", "shotgun", "handgun"}) {
        SCOPED_TRACE(kind);
        searchForm& f = open(kind);
        EXPECT_EQ(chooser()->numChildren(), chooser()->drawnChildren() + 1);
        // The chooser's own parts have the first indexes and the form comes after them, so this
        // loop leaves the form out. They are hidden, not removed, and the loop after the back
        // button finds them visible again.
        for (int i = 0; i < chooser()->drawnChildren(); ++i)
            EXPECT_FALSE(chooser()->getChildAt(i)->visible());
        EXPECT_EQ(chooser()->topLayer().closeControl, f.backBtn);
        ASSERT_TRUE(w.scene().tap(pathOf(f) + ".backBtn"));
        for (int i = 0; i < chooser()->drawnChildren(); ++i)
            EXPECT_TRUE(chooser()->getChildAt(i)->visible());
        EXPECT_EQ(chooser()->topLayer().layer, chooser());
    }
    EXPECT_EQ(pageCount("/AppHandGunSearch"), 2) << "one per opening, none on closing";
    EXPECT_EQ(pageCount("/AppRifleSearch"), 1);
    EXPECT_EQ(pageCount("/AppRimfireSearch"), 1);
    EXPECT_EQ(pageCount("/AppShotGunSearch"), 1);
}

TEST_F(Forms, TurningWithAFormOpenReLaysTheFormAndTheHiddenChooser) {
    load();
    searchForm& f = open("handgun");
    // Only the change of place matters, so the portrait values are read here instead of being
    // written out.
    const double portraitGrainX = f.find("grainBtn")->x();
    const double portraitRifleY = chooser()->getChildByName("rifle")->y();
    w.rt().setOrientation(pv::Orientation::RotatedLeft);
    EXPECT_NE(f.find("grainBtn")->x(), portraitGrainX);
    EXPECT_EQ(f.find("grainBtn")->scaleX(), 0.75);
    EXPECT_NE(chooser()->getChildByName("rifle")->y(), portraitRifleY) << "the hidden buttons too";
    // These results open in landscape and take its scale and place at once; turning back then
    // moves them from 200 to 0 and from 0.75 to 1 while they are open.
    search(f, R"([{"id":"1"}])");
    EXPECT_EQ(f.newResults()->scaleX(), 0.75);
    EXPECT_EQ(f.newResults()->x(), 200);
    w.rt().setOrientation(pv::Orientation::Default);
    EXPECT_EQ(f.newResults()->scaleX(), 1);
    EXPECT_EQ(f.newResults()->x(), 0);
}

TEST_F(Forms, TheFilterScreenWritesTheFormsFiltersAndTheNextSearchSendsThem) {
    load();
    searchForm& f = open("handgun");
    ASSERT_TRUE(w.scene().tap(pathOf(f) + ".advancedBtn"));
    pv::Clip* screen = f.newAdvSettings.get();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->parent(), &f);
    auto* casing = screen->findAs<app::myBtn>("casingBtn.casingBtn");
    ASSERT_NE(casing, nullptr);
    // The label and the dataReturned event, given by hand, stand for a choice made in the tile's
    // list. The filter keeps it in lower case, "steel", as the query needs it.
    casing->myLabel = "Steel";
    pv::Event returned(app::myBtn::dataReturned, false);
    casing->dispatchEvent(returned);
    ASSERT_TRUE(w.scene().tap(pathOf(f) + ".advancedSearchOptions.saveBtn"));
    w.deliver();
    EXPECT_EQ(f.newAdvSettings.get(), nullptr) << "the save closes the screen through its back button";
    EXPECT_EQ(f.filters.casingType, "steel");
    // The filters belong to the form, so they outlast the closed filter screen and go into the
    // next search.
    search(f);
    EXPECT_NE(lastQuery().find("&casing=steel&"), std::string::npos) << lastQuery();
}
