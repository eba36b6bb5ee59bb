// A gun search and a bullet search through the real window, against the stand-in service over
// HTTPS: choices made by taps on the tiles and list rows, the bullet grain list as it arrives, and
// rows whose redirect addresses carry the product line's suffix.

#include "StageSearch.h"

#include "app/results/offerListing.h"
#include "app/results/resultsBar.h"
#include "app/results/resultsScreen.h"
#include "app/search/form/formChooser.h"
#include "app/shell/startScreen.h"

#include <iostream>
#include <map>
#include <set>

namespace {

using V = pv::json::Value;

// Runs two product searches that share one pattern: pick values from the tiles, ask the service
// the wider query directly, narrow that answer in the test and expect the app's results to equal
// it. The fixture's search() taps the button and hands back the loaded results screen, and
// expectRowsOpenTheirOffers() then follows the first row to the web host. The app must be past
// loading before any tap, and each pick must show on its tile before the next step relies on it.
class GearSearchE2E : public SearchE2E {
protected:
    app::startScreen& home() { return *application->displayStartScreen.get(); }

    /// Taps search and waits for the results screen to hold the reply.
    app::resultsScreen* search(app::searchForm& form) {
        // A fatal assertion in tap() leaves only tap() itself, and the macro that passes it on
        // cannot be used in a function that returns a value. The check below does that job, and
        // callers see a null pointer.
        tap(*form.vornBtn, "the search button");
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        app::resultsScreen* results = nullptr;
        // The pointer is fetched anew on each turn, because the screen, its pane and the reply
        // come into being at different times; reading the reply before it is an array would
        // compare an unfinished state.
        const bool shown = waitFor([&] {
            results = form.newResults();
            return results && results->resultsPane && !form.busy() &&
                   results->resultsPane->resultObj.is_array();
        });
        EXPECT_TRUE(shown) << "no results screen";
        return shown ? results : nullptr;
    }

    /// The ids of the offers of a reply, in reply order.
    static std::vector<std::string> idsOf(const V& offers) {
        std::vector<std::string> ids;
        for (const V& offer : offers)
            ids.push_back(pv::json::memberText(offer, "id"));
        return ids;
    }

    /// The rows the results screen shows: each opens the offer's redirect address, which ends in
    /// the line's suffix, and that address leads to the offer's page on the web host.
    void expectRowsOpenTheirOffers(app::resultsScreen& results, const std::string& suffix) {
        const V& offers = results.resultsPane->resultObj;
        std::vector<app::resultsBar*> rows;
        // The box may hold children other than offer rows, so the cast picks the rows out. Their
        // child order is what is matched against the reply's order below.
        for (int i = 0; i < results.resultsPane->myBox->numChildren(); ++i)
            if (auto* row = dynamic_cast<app::resultsBar*>(results.resultsPane->myBox->getChildAt(i)))
                rows.push_back(row);
        // A reply longer than firstPage shows only its first page, a shorter one all its offers.
        // This equality also keeps offers[i] in range in the loop below.
        ASSERT_EQ(rows.size(), std::min<size_t>(offers.size(), app::offerListing::firstPage));
        const std::string base = qt->settings.redirectBase;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i]->myURL, base + pv::json::memberText(offers[i], "id") + suffix) << i;

        ASSERT_TRUE(waitFor([] { return !std::isnan(app::startScreen::resultsDiff); }));
        ASSERT_NO_FATAL_FAILURE(tap(*rows[0]->touchPanel(), "the first offer row"));
        ASSERT_TRUE(waitFor([&] { return !qt->links.links().empty(); }, 2000)) << "no link opened";
        // Comparing the whole list, not just its last entry, shows that one tap opened exactly one
        // link.
        ASSERT_EQ(qt->links.links(), std::vector<std::string>{rows[0]->myURL});
        httplib::Client web("127.0.0.1", service.httpPort());
        auto redirect = web.Get(rows[0]->myURL.substr(base.size() - 1));
        ASSERT_TRUE(redirect);
        // The client does not follow redirects unless told to, so the 302 itself is visible here.
        EXPECT_EQ(redirect->status, 302) << rows[0]->myURL;
        EXPECT_EQ(redirect->get_header_value("Location"), "/store/" + pv::json::memberText(offers[0], "id"));
    }
};

TEST_F(GearSearchE2E, GunSearchShowsTheMakersGunsOfTheCaliber) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(waitFor([&] { return !application->displayLoading; }, 30000)) << "loading did not end";
    ASSERT_NO_FATAL_FAILURE(tap(*home().find("gunsBtn"), "the guns tile"));
    ASSERT_TRUE(waitFor([&] { return home().gunsSearchScreen.get() != nullptr; }));
    auto& form = dynamic_cast<app::searchForm&>(*home().gunsSearchScreen.get());
    const auto& catalog = app::startScreen::catalog;

    // The first popular caliber.
    const std::string caliber =
        pick(form, "caliberBtn", [](const app::listRow&, int section) { return section == 1; });
    ASSERT_FALSE(caliber.empty());
    // The search reads the form's state, so the choice must have reached the tile before the next
    // picker is opened.
    ASSERT_TRUE(waitFor([&] { return form.shownText("caliberBtn") == caliber; }))
        << "the caliber tile shows " << form.shownText("caliberBtn");
    // idOfRecord() strips double quotes from the records' labels before comparing, so a picker
    // label without them still finds its record; with several matches the last one counts.
    const std::string caliberId = idOfRecord(catalog.calibersObject, "label", caliber, "caliber_id");
    ASSERT_FALSE(caliberId.empty()) << caliber;
    // The label is read again by id because the picker's text lacks the double quotes that the
    // record's label may have, and the offer descriptions are searched for the record's own
    // spelling.
    std::string recordLabel;
    for (const V& record : catalog.calibersObject)
        if (pv::json::memberText(record, "caliber_id") == caliberId)
            recordLabel = pv::json::memberText(record, "label");

    // The first maker of the list that has guns of that caliber, as the service tells beside the app.
    const nlohmann::json ofCaliber =
        askService("find_guns=1&caliber_id=" + caliberId + "&mfg_id=0&include_kw=&exclude_kw=");
    // Choosing only among makers that occur in the caliber's answer guarantees that the search
    // finds something, whatever the catalogue holds.
    std::set<std::string> makers;
    for (const auto& offer : ofCaliber)
        makers.insert(offer["mfg_name"].get<std::string>());
    ASSERT_FALSE(makers.empty()) << "no guns of " << caliber;
    const std::string maker =
        pick(form, "brandBtn", [&](const app::listRow& r, int) { return makers.count(r.btnName) > 0; });
    ASSERT_FALSE(maker.empty());
    ASSERT_TRUE(waitFor([&] { return form.shownText("brandBtn") == maker; }))
        << "the maker tile shows " << form.shownText("brandBtn");
    const std::string makerId = idOfRecord(catalog.gunBrandsObject, "name", maker, "id");
    ASSERT_FALSE(makerId.empty()) << maker;

    app::resultsScreen* results = search(form);
    ASSERT_NE(results, nullptr);
    // One accepted request means that one tap sent one search. The direct question above used
    // mfg_id=0, so it is a different query and does not add to this count.
    EXPECT_EQ(timesAnswered("find_guns=1&caliber_id=" + caliberId + "&mfg_id=" + makerId +
                            "&include_kw=&exclude_kw="),
              1);
    // The log must record that a key was valid without ever writing the key itself.
    EXPECT_EQ(service.readStateFile("requests.jsonl").find(service.accessKey()), std::string::npos);

    // Every gun of that maker and caliber, and no other.
    const V& offers = results->resultsPane->resultObj;
    // Built by filtering the wider answer in its own order, so the comparison below checks the
    // order of the app's reply as well as its content.
    std::vector<std::string> expected;
    for (const auto& offer : ofCaliber)
        if (offer["mfg_name"] == maker)
            expected.push_back(std::to_string(offer["id"].get<long>()));
    // If one maker had all the caliber's guns, the comparison would also hold for a search that
    // ignored the maker.
    EXPECT_LT(expected.size(), ofCaliber.size()) << "the maker leaves none of the caliber's guns out";
    EXPECT_EQ(idsOf(offers), expected);
    for (const V& offer : offers) {
        EXPECT_EQ(pv::json::memberText(offer, "mfg_name"), maker);
        EXPECT_NE(pv::json::memberText(offer, "descr").find(recordLabel), std::string::npos)
            << pv::json::memberText(offer, "descr");
    }
    ASSERT_NO_FATAL_FAILURE(expectRowsOpenTheirOffers(*results, "/gu"));
    std::cout << "[ measure ] whole run: " << sinceStart.elapsed() << " ms (" << maker << ", " << caliber
              << ": " << offers.size() << " guns)\n";
}

/// The bullet caliber record a picker label names: the last one whose label or alias it is.
const V* bulletRecordOf(const V& groups, const std::string& label, bool& byAlias) {
    // The search does not stop at the first hit, so a later record replaces an earlier one. Within
    // one record an alias equal to its label is checked second and leaves byAlias true. With no
    // match byAlias is not written, so callers set it to false beforehand.
    const V* found = nullptr;
    for (const V& group : groups)
        for (const V& record : group) {
            if (pv::json::memberText(record, "label") == label) {
                found = &record;
                byAlias = false;
            }
            // Records without aliases, or with something other than an array there, are matched by
            // label alone.
            if (const V* aliases = pv::json::member(record, "aliases"); aliases && aliases->is_array())
                for (const V& alias : *aliases)
                    if (pv::json::toText(alias) == label) {
                        found = &record;
                        byAlias = true;
                    }
        }
    return found;
}

TEST_F(GearSearchE2E, BulletSearchByACartridgeAliasAndAGrainShowsThoseBullets) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(waitFor([&] { return !application->displayLoading; }, 30000)) << "loading did not end";
    ASSERT_NO_FATAL_FAILURE(tap(*home().find("reloadBtn"), "the reloading tile"));
    ASSERT_TRUE(waitFor([&] { return home().reloadTypeScreen.get() != nullptr; }));
    auto& chooser = dynamic_cast<app::formChooser&>(*home().reloadTypeScreen.get());
    ASSERT_NO_FATAL_FAILURE(tap(*chooser.find("bullets"), "the bullets button"));
    ASSERT_TRUE(waitFor([&] { return chooser.openForm() != nullptr; }));
    app::searchForm& form = *chooser.openForm();
    const V& groups = app::startScreen::catalog.bulletCalibersObject;

    // In the "Cartridge/Shot" section, the first alias that holds an inch mark: the form matches
    // it as it stands, quote included.
    const std::string caliber = pick(form, "caliberBtn", [&](const app::listRow& r, int section) {
        // The && chain fixes the order: bulletRecordOf() has to run before byAlias is read, since
        // that call is what sets it.
        bool byAlias = false;
        return section == 3 && r.btnName.find('"') != std::string::npos &&
               bulletRecordOf(groups, r.btnName, byAlias) && byAlias;
    });
    ASSERT_FALSE(caliber.empty());
    // The lookup is repeated because the flag inside the picker's lambda was local to each row
    // tried.
    bool byAlias = false;
    const V* record = bulletRecordOf(groups, caliber, byAlias);
    ASSERT_TRUE(record && byAlias) << caliber;
    const std::string caliberId = pv::json::memberText(*record, "caliber_id");
    std::string name = pv::json::memberText(*record, "label");
    ASSERT_FALSE(name.empty()) << "an alias of a record without a label is not offered";

    // The grain list of that caliber arrives from the service and replaces the full one.
    const std::string grainQuery = "list_bullet_grains=1&bullet_caliber_id=" + caliberId;
    // The count has to be read before the test asks the same query itself further down; that
    // question uses the valid key too and would be counted as a second answer.
    ASSERT_TRUE(waitFor([&] {
        return form.shownText("caliberBtn") == caliber && !form.busy() && timesAnswered(grainQuery) == 1;
    })) << "no grain list for "
        << caliber;
    std::vector<double> grains;
    for (const auto& g : askService(grainQuery))
        grains.push_back(g.get<double>());
    // Sorted as numbers, not as text, where "115" would come before "90".
    std::sort(grains.begin(), grains.end());
    ASSERT_FALSE(grains.empty());
    // The picker holds one list inside an outer array: grains 90 and 115 give [["No Cats", "ANY",
    // "90", "115"]]. Equality also rules out grains left over from the full list.
    V expectedList = V::array({"No Cats", "ANY"});
    for (double g : grains)
        expectedList.push_back(pv::json::toText(V(g)));
    EXPECT_EQ(form.picker("grainBtn")->myArray, V::array({expectedList}));

    // The grain of the list that most of the caliber's bullets have, as the service tells beside
    // the app.
    const nlohmann::json ofCaliber =
        askService("find_reloading=1&reloading_type=bullets&grains=0&caliber_id=" + caliberId +
                   "&mfg_id=0&type=&include_kw=&exclude_kw=");
    // Keyed by the grain as whole-number text, the same form in which the picker's rows show it.
    std::map<std::string, int> bulletsOf;
    for (const auto& offer : ofCaliber)
        ++bulletsOf[std::to_string(offer["grains"].get<int>())];
    // Only a strictly higher count replaces the choice, so a tie goes to the lighter grain: with
    // 90 twice, 115 five times and 124 five times, common goes from "90" to "115" and stays there.
    // A grain without bullets counts as zero.
    std::string common;
    for (double g : grains)
        if (const std::string text = pv::json::toText(V(g));
            common.empty() || bulletsOf[text] > bulletsOf[common])
            common = text;
    const std::string grain =
        pick(form, "grainBtn", [&](const app::listRow& r, int) { return r.btnName == common; });
    ASSERT_FALSE(grain.empty());
    ASSERT_TRUE(waitFor([&] { return form.shownText("grainBtn") == grain; }))
        << "the grain tile shows " << form.shownText("grainBtn");

    app::resultsScreen* results = search(form);
    ASSERT_NE(results, nullptr);
    // The wider question above had grains=0, so only the app's own search matches this text.
    EXPECT_EQ(timesAnswered("find_reloading=1&reloading_type=bullets&grains=" + grain +
                            "&caliber_id=" + caliberId + "&mfg_id=0&type=&include_kw=&exclude_kw="),
              1);
    EXPECT_EQ(service.readStateFile("requests.jsonl").find(service.accessKey()), std::string::npos);

    // Every bullet of that caliber and grain, and no other.
    std::vector<std::string> expected;
    // Filtering keeps the service's order, which the app's reply has to match too.
    for (const auto& offer : ofCaliber)
        if (std::to_string(offer["grains"].get<int>()) == grain)
            expected.push_back(std::to_string(offer["id"].get<long>()));
    const V& offers = results->resultsPane->resultObj;
    ASSERT_FALSE(expected.empty()) << caliber << " " << grain;
    // Guards against a caliber with a single grain, where a search that dropped the grain would
    // still pass.
    EXPECT_LT(expected.size(), ofCaliber.size()) << "the grain leaves none of the caliber's bullets out";
    EXPECT_EQ(idsOf(offers), expected);
    for (const V& offer : offers) {
        EXPECT_EQ(pv::json::memberText(offer, "grains"), grain);
        // The descriptions carry the record's label, not the cartridge alias that was picked, so
        // this shows that the alias was resolved to its caliber.
        EXPECT_NE(pv::json::memberText(offer, "descr").find(name), std::string::npos)
            << pv::json::memberText(offer, "descr");
    }
    ASSERT_NO_FATAL_FAILURE(expectRowsOpenTheirOffers(*results, "/bu"));
    std::cout << "[ measure ] whole run: " << sinceStart.elapsed() << " ms (" << caliber << " of " << name
              << ", " << grain << " gr: " << offers.size() << " offers)\n";
}

} // namespace
