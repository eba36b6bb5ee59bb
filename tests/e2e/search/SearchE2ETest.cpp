// A handgun search through the real window: the app on the Qt backend, offscreen, taps on the stage
// window, the catalogue, the grain list and the search from the stand-in service over HTTPS, and the
// chosen offer's redirect page on the service's web host.

#include "StageSearch.h"

#include "app/results/offerListing.h"
#include "app/results/resultsBar.h"
#include "app/results/resultsScreen.h"
#include "app/search/form/formChooser.h"
#include "app/shell/startScreen.h"


#include <cmath>
#include <iostream>

namespace {

using V = pv::json::Value;

// Takes one handgun search from the first tile to the web page of the offer found. The labels
// picked on the form are turned into catalogue ids afterwards, and those rebuild the query that
// the service's log must contain; the reply is then checked against the same labels and against
// the rows on screen. The last part leaves the app and requests the tapped row's address with a
// plain HTTP client, where htmlEscaped() makes the offer's description comparable with the page's
// title.
std::string htmlEscaped(const std::string& text) {
    std::string out;
    // Each source character is replaced once, so the ampersands that the replacements bring in are
    // not escaped again: A & "B" becomes A &amp; &quot;B&quot;.
    for (char c : text)
        out += c == '&'   ? "&amp;"
               : c == '<' ? "&lt;"
               : c == '>' ? "&gt;"
               : c == '"' ? "&quot;"
                          : std::string(1, c);
    return out;
}

TEST_F(SearchE2E, HandgunSearchShowsFittingOffersAndARowOpensItsRedirectPage) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(waitFor([&] { return !application->displayLoading; }, 30000)) << "loading did not end";
    app::startScreen& home = *application->displayStartScreen.get();

    // The ammunition tile, then the handgun form.
    ASSERT_NO_FATAL_FAILURE(tap(*home.find("ammoBtn"), "the ammunition tile"));
    ASSERT_TRUE(waitFor([&] { return home.ammoSelectScreen.get() != nullptr; }));
    auto& chooser = dynamic_cast<app::formChooser&>(*home.ammoSelectScreen.get());
    ASSERT_NO_FATAL_FAILURE(tap(*chooser.find("handgun"), "the handgun button"));
    ASSERT_TRUE(waitFor([&] { return chooser.openForm() != nullptr; }));
    app::searchForm& form = *chooser.openForm();

    // The first popular caliber; its grain list comes from the service.
    const std::string caliber =
        pick(form, "caliberBtn", [](const app::listRow&, int section) { return section > 0; });
    ASSERT_FALSE(caliber.empty());
    // The tile's text alone is not enough: choosing a caliber also starts the request for its
    // grain list, and the form stays busy until that is done.
    ASSERT_TRUE(waitFor([&] { return form.shownText("caliberBtn") == caliber && !form.busy(); }))
        << "the caliber tile shows " << form.shownText("caliberBtn");
    // The first brand of the list.
    const std::string brand =
        pick(form, "brandBtn", [](const app::listRow& r, int) { return r.btnName != "ANY"; });
    ASSERT_FALSE(brand.empty());
    ASSERT_TRUE(waitFor([&] { return form.shownText("brandBtn") == brand; }))
        << "the brand tile shows " << form.shownText("brandBtn");

    ASSERT_NO_FATAL_FAILURE(tap(*form.vornBtn, "the search button"));
    app::resultsScreen* results = nullptr;
    // The screen can exist before its reply does, so the wait also covers the pane, the end of the
    // request and an array in resultObj.
    ASSERT_TRUE(waitFor([&] {
        results = form.newResults();
        return results && results->resultsPane && !form.busy() && results->resultsPane->resultObj.is_array();
    })) << "no results screen";
    std::cout << "[ measure ] start to results shown: " << sinceStart.elapsed() << " ms (" << brand << ", "
              << caliber << ": " << results->resultsPane->resultObj.size() << " offers)\n";

    // The query went out with the catalogue's ids of the two choices.
    const auto& catalog = app::startScreen::catalog;
    const std::string caliberId =
        idOfRecord(catalog.handgunAmmoCalibersObject, "label", caliber, "caliber_id");
    const std::string brandId = idOfRecord(catalog.brandsObject, "name", brand, "id");
    ASSERT_FALSE(caliberId.empty());
    ASSERT_FALSE(brandId.empty());
    // The log is compared with this exact text, so the order of the parameters counts. Fields left
    // untouched still go out, as grains=0 or as empty values.
    const std::string query = "find_ammo=1&gun=handgun&grains=0&mfg_id=" + brandId +
                              "&caliber_id=" + caliberId +
                              "&type=&include_kw=&exclude_kw=&shipping=&casing=&condition=&rounds=";
    int searches = 0, grainLists = 0;
    for (const auto& entry : requestLog()) {
        // Requests for other paths are passed over before their remaining fields are read.
        if (entry.value("path", "") != "/api/vesk.pl")
            continue;
        // Each comparison adds 0 or 1. A search counts only with an accepted key and status 200,
        // so a refused or failed attempt leaves the sum short of 1.
        searches += entry["query"] == query && entry["keyOk"] == true && entry["status"] == 200;
        grainLists += entry["query"] == "list_grains=1&gun=handgun&caliber_id=" + caliberId;
    }
    EXPECT_EQ(searches, 1) << query;
    // Exactly one shows that the grain list was fetched for the picked caliber and not fetched
    // again by the search.
    EXPECT_EQ(grainLists, 1);
    EXPECT_EQ(service.readStateFile("requests.jsonl").find(service.accessKey()), std::string::npos);

    // Every offer of the reply fits the choice, and the rows are those offers.
    const V& offers = results->resultsPane->resultObj;
    ASSERT_GT(offers.size(), 0u) << brand << " " << caliber << " found nothing";
    const V& grainList = form.picker("grainBtn")->myArray;
    // The grains sit in a single inner list; the check comes first because the loop below reads
    // element 0.
    ASSERT_TRUE(grainList.is_array() && grainList.size() == 1);
    std::vector<std::string> grains;
    for (const V& g : grainList[0])
        grains.push_back(pv::json::toText(g));
    for (const V& offer : offers) {
        EXPECT_EQ(pv::json::memberText(offer, "mfg_name"), brand);
        EXPECT_NE(pv::json::memberText(offer, "descr").find(caliber), std::string::npos)
            << pv::json::memberText(offer, "descr");
        const std::string grain = pv::json::memberText(offer, "grains");
        // An offer whose grain is "0" is let through, as the picker's list is not expected to
        // contain that value.
        if (grain != "0") {
            EXPECT_NE(std::find(grains.begin(), grains.end(), grain), grains.end())
                << "grain " << grain << " is not in the caliber's grain list";
        }
    }
    std::vector<app::resultsBar*> rows;
    for (int i = 0; i < results->resultsPane->myBox->numChildren(); ++i)
        if (auto* row = dynamic_cast<app::resultsBar*>(results->resultsPane->myBox->getChildAt(i)))
            rows.push_back(row);
    // Besides checking the page size, this makes offers[i] valid for every row, and with the
    // non-empty reply above it makes rows[0] valid too.
    ASSERT_EQ(rows.size(), std::min<size_t>(offers.size(), app::offerListing::firstPage));
    const std::string redirectBase = qt->settings.redirectBase;
    // Pins the base to the service's own web host, closing slash included; the path cut out
    // further down depends on that slash.
    EXPECT_EQ(redirectBase, "http://127.0.0.1:" + std::to_string(service.httpPort()) + "/");
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->myURL, redirectBase + pv::json::memberText(offers[i], "id")) << i;

    // A tap on the first row hands its redirect address to the link handler.
    ASSERT_TRUE(waitFor([] { return !std::isnan(app::startScreen::resultsDiff); }));
    ASSERT_NE(rows[0]->touchPanel(), nullptr);
    ASSERT_NO_FATAL_FAILURE(tap(*rows[0]->touchPanel(), "the first offer row"));
    // Opening the link follows the tap through the event loop, so it is awaited rather than read
    // at once.
    ASSERT_TRUE(waitFor([&] { return !qt->links.links().empty(); }, 2000)) << "no link opened";
    ASSERT_EQ(qt->links.links(), std::vector<std::string>{rows[0]->myURL});

    // That address is the service's redirect page of the offer: it leads to the offer's page.
    const std::string id = pv::json::memberText(offers[0], "id");
    // rfind with position 0 can match only at the very start, so this tests for a prefix; without
    // it the cut below could fall in the wrong place.
    ASSERT_EQ(qt->links.links()[0].rfind(redirectBase, 0), 0u);
    // One less than the base's length keeps the slash, so a row for id 17 yields "/17".
    const std::string path = qt->links.links()[0].substr(redirectBase.size() - 1);
    EXPECT_EQ(path, "/" + id);
    httplib::Client web("127.0.0.1", service.httpPort());
    auto redirect = web.Get(path);
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->get_header_value("Location"), "/store/" + id);
    // The first request left redirects alone to show the 302 and its target; now the same client
    // follows them, so the status checked is that of the final page.
    web.set_follow_location(true);
    auto page = web.Get(path);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<title>" + htmlEscaped(pv::json::memberText(offers[0], "descr")) + "</title>"),
              std::string::npos)
        << page->body;
    bool logged = false;
    // One matching entry is enough, since the path was requested twice. The defaults given to
    // value() let entries without these fields simply fail to match.
    for (const auto& entry : requestLog())
        logged |= entry.value("listener", "") == "http" && entry.value("path", "") == path &&
                  entry.value("status", 0) == 302;
    EXPECT_TRUE(logged) << "the redirect page's request is not in the log";
    std::cout << "[ measure ] whole run: " << sinceStart.elapsed() << " ms\n";
}

} // namespace
