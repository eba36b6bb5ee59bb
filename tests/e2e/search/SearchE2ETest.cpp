// A handgun search through the real window: the app on the Qt backend, offscreen, taps on the stage
// window, the catalogue, the grain list and the search from the stand-in service over HTTPS, and the
// chosen offer's redirect page on the service's web host.

#include "../support/QtAppOnService.h"

#include "app/controls/listGlow.h"
#include "app/controls/listItems.h"
#include "app/controls/listRow.h"
#include "app/controls/myBtn.h"
#include "app/controls/pickerList.h"
#include "app/results/offerListing.h"
#include "app/results/resultsBar.h"
#include "app/results/resultsScreen.h"
#include "app/search/form/formChooser.h"
#include "app/search/form/searchForm.h"
#include "app/shell/Pluvenar.h"
#include "app/shell/startScreen.h"
#include "platform/display/Stage.h"
#include "platform/json/Json.h"
#include "platform/qt/display/RuntimeFolder.h"
#include "platform/qt/display/StageWindow.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>

namespace {

using pv::service::testing::ServiceProcess;
using V = pv::json::Value;

class SearchE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.running()) << service.error();
        qt = std::make_unique<pv::e2e::QtApp>(pv::e2e::loadSettings(service));
        // An installation that has seen the results tour: the tour would lie over the offer rows.
        qt->stores.open("appData").set("FeaturesDemo", "done");
        window = std::make_unique<pv::qt::StageWindow>(qt->rt, qt->backend);
        window->resize(320, 480);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        application = app::Pluvenar::start(qt->rt, qt->context);
    }

    /// Runs the event loop, in which the window's frame loop advances the app with real time.
    bool waitFor(const std::function<bool()>& done, int limitMs = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            qt->rt.flush();
            if (done())
                return true;
        }
        return done();
    }

    static bool within(const pv::DisplayObject* obj, const pv::DisplayObject* container) {
        for (; obj; obj = obj->parent())
            if (obj == container)
                return true;
        return false;
    }

    /// Taps the middle of the object with the mouse on the window, once the object has come to
    /// rest there and nothing else would take the tap.
    void tap(pv::DisplayObject& obj, const std::string& what) {
        pv::Rect last{};
        int still = 0;
        pv::Point middle{};
        const bool ready = waitFor([&] {
            const pv::Rect b = obj.bounds(&qt->rt.stage());
            middle = {b.x + b.width / 2, b.y + b.height / 2};
            const bool same =
                b.x == last.x && b.y == last.y && b.width == last.width && b.height == last.height;
            still = same ? still + 1 : 0;
            last = b;
            return still >= 3 && within(qt->rt.hitTarget(middle), &obj);
        });
        ASSERT_TRUE(ready) << what << " cannot be tapped: at its middle lies "
                           << qt->rt.hitTarget(middle)->name();
        const QPointF at = window->stageToWindow().map(QPointF(middle.x, middle.y));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    }

    /// Opens a tile's picker and taps the row that `choose` picks among its rows, in list order;
    /// returns the label of that row.
    std::string pick(app::searchForm& form, const std::string& tile,
                     const std::function<bool(const app::listRow&, bool afterHeading)>& choose) {
        app::myBtn* button = form.picker(tile);
        EXPECT_NE(button, nullptr) << tile;
        if (!button)
            return {};
        tap(*form.find(tile), tile);
        if (::testing::Test::HasFatalFailure())
            return {};
        app::listRow* row = nullptr;
        waitFor([&] {
            app::listGlow* glow = button->window();
            if (!glow || !glow->list() || !glow->list()->listing())
                return false;
            bool afterHeading = false;
            app::listItems* rows = glow->list()->listing();
            for (int i = 0; i < rows->numChildren() && !row; ++i) {
                pv::DisplayObject* child = rows->getChildAt(i);
                afterHeading |= dynamic_cast<app::listHeading*>(child) != nullptr;
                if (auto* r = dynamic_cast<app::listRow*>(child); r && choose(*r, afterHeading))
                    row = r;
            }
            return row != nullptr;
        });
        EXPECT_NE(row, nullptr) << "no row to pick in " << tile;
        if (!row)
            return {};
        const std::string label = row->btnName;
        tap(*row, tile + " row " + label);
        return ::testing::Test::HasFatalFailure() ? std::string() : label;
    }

    /// The entries of the service's request log, oldest first.
    std::vector<nlohmann::json> requestLog() const {
        std::vector<nlohmann::json> out;
        std::istringstream lines(service.readStateFile("requests.jsonl"));
        std::string line;
        while (std::getline(lines, line)) {
            auto entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_object())
                out.push_back(entry);
        }
        return out;
    }

    ServiceProcess service;
    std::unique_ptr<pv::e2e::QtApp> qt;
    std::unique_ptr<pv::qt::StageWindow> window;
    app::Pluvenar* application = nullptr;
};

std::string idOfRecord(const V& records, std::string_view labelKey, const std::string& label,
                       std::string_view idKey) {
    std::string id;
    for (const V& record : records) {
        std::string text = pv::json::memberText(record, labelKey);
        std::erase(text, '"');
        if (text == label)
            id = pv::json::memberText(record, idKey);
    }
    return id;
}

std::string htmlEscaped(const std::string& text) {
    std::string out;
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
        pick(form, "caliberBtn", [](const app::listRow&, bool afterHeading) { return afterHeading; });
    ASSERT_FALSE(caliber.empty());
    ASSERT_TRUE(waitFor([&] { return form.shownText("caliberBtn") == caliber && !form.busy(); }))
        << "the caliber tile shows " << form.shownText("caliberBtn");
    // The first brand of the list.
    const std::string brand =
        pick(form, "brandBtn", [](const app::listRow& r, bool) { return r.btnName != "ANY"; });
    ASSERT_FALSE(brand.empty());
    ASSERT_TRUE(waitFor([&] { return form.shownText("brandBtn") == brand; }))
        << "the brand tile shows " << form.shownText("brandBtn");

    ASSERT_NO_FATAL_FAILURE(tap(*form.vornBtn, "the search button"));
    app::resultsScreen* results = nullptr;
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
    const std::string query = "find_ammo=1&gun=handgun&grains=0&mfg_id=" + brandId +
                              "&caliber_id=" + caliberId +
                              "&type=&include_kw=&exclude_kw=&shipping=&casing=&condition=&rounds=";
    int searches = 0, grainLists = 0;
    for (const auto& entry : requestLog()) {
        if (entry.value("path", "") != "/api/vesk.pl")
            continue;
        searches += entry["query"] == query && entry["keyOk"] == true && entry["status"] == 200;
        grainLists += entry["query"] == "list_grains=1&gun=handgun&caliber_id=" + caliberId;
    }
    EXPECT_EQ(searches, 1) << query;
    EXPECT_EQ(grainLists, 1);
    EXPECT_EQ(service.readStateFile("requests.jsonl").find(service.accessKey()), std::string::npos);

    // Every offer of the reply fits the choice, and the rows are those offers.
    const V& offers = results->resultsPane->resultObj;
    ASSERT_GT(offers.size(), 0u) << brand << " " << caliber << " found nothing";
    const V& grainList = form.picker("grainBtn")->myArray;
    ASSERT_TRUE(grainList.is_array() && grainList.size() == 1);
    std::vector<std::string> grains;
    for (const V& g : grainList[0])
        grains.push_back(pv::json::toText(g));
    for (const V& offer : offers) {
        EXPECT_EQ(pv::json::memberText(offer, "mfg_name"), brand);
        EXPECT_NE(pv::json::memberText(offer, "descr").find(caliber), std::string::npos)
            << pv::json::memberText(offer, "descr");
        const std::string grain = pv::json::memberText(offer, "grains");
        if (grain != "0") {
            EXPECT_NE(std::find(grains.begin(), grains.end(), grain), grains.end())
                << "grain " << grain << " is not in the caliber's grain list";
        }
    }
    std::vector<app::resultsBar*> rows;
    for (int i = 0; i < results->resultsPane->myBox->numChildren(); ++i)
        if (auto* row = dynamic_cast<app::resultsBar*>(results->resultsPane->myBox->getChildAt(i)))
            rows.push_back(row);
    ASSERT_EQ(rows.size(), std::min<size_t>(offers.size(), app::offerListing::firstPage));
    const std::string redirectBase = qt->settings.redirectBase;
    EXPECT_EQ(redirectBase, "http://127.0.0.1:" + std::to_string(service.httpPort()) + "/");
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->myURL, redirectBase + pv::json::memberText(offers[i], "id")) << i;

    // A tap on the first row hands its redirect address to the link handler.
    ASSERT_TRUE(waitFor([] { return !std::isnan(app::startScreen::resultsDiff); }));
    ASSERT_NE(rows[0]->touchPanel(), nullptr);
    ASSERT_NO_FATAL_FAILURE(tap(*rows[0]->touchPanel(), "the first offer row"));
    ASSERT_TRUE(waitFor([&] { return !qt->links.links().empty(); }, 2000)) << "no link opened";
    ASSERT_EQ(qt->links.links(), std::vector<std::string>{rows[0]->myURL});

    // That address is the service's redirect page of the offer: it leads to the offer's page.
    const std::string id = pv::json::memberText(offers[0], "id");
    ASSERT_EQ(qt->links.links()[0].rfind(redirectBase, 0), 0u);
    const std::string path = qt->links.links()[0].substr(redirectBase.size() - 1);
    EXPECT_EQ(path, "/" + id);
    httplib::Client web("127.0.0.1", service.httpPort());
    auto redirect = web.Get(path);
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->get_header_value("Location"), "/store/" + id);
    web.set_follow_location(true);
    auto page = web.Get(path);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<title>" + htmlEscaped(pv::json::memberText(offers[0], "descr")) + "</title>"),
              std::string::npos)
        << page->body;
    bool logged = false;
    for (const auto& entry : requestLog())
        logged |= entry.value("listener", "") == "http" && entry.value("path", "") == path &&
                  entry.value("status", 0) == 302;
    EXPECT_TRUE(logged) << "the redirect page's request is not in the log";
    std::cout << "[ measure ] whole run: " << sinceStart.elapsed() << " ms\n";
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
