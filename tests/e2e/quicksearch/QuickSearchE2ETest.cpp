// The quick-search tab against the stand-in service over HTTPS, in the real stage window on Qt's
// offscreen platform: the window's frame loop runs the app on the real clock, and the touches
// reach it as window events.

#include "../support/QtAppOnService.h"

#include "app/assets/registry.h"
#include "app/controls/myBtn.h"
#include "app/favorites/favBarWithLP.h"
#include "app/favorites/quickVornTab.h"
#include "app/results/offerListing.h"
#include "app/results/resultsScreen.h"
#include "app/search/form/searchForm.h"
#include "app/shell/Pluvenar.h"
#include "app/shell/startScreen.h"
#include "platform/device/AppControl.h"
#include "platform/device/LinkOpener.h"
#include "platform/device/PageTracker.h"
#include "platform/device/Random.h"
#include "platform/display/AssetLibrary.h"
#include "platform/display/TextField.h"
#include "platform/qt/display/QtDisplayBackend.h"
#include "platform/qt/display/StageWindow.h"
#include "platform/qt/net/QtHttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/store/MemoryStore.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using app::favBarWithLP;
using app::quickVornTab;
using app::startScreen;

/// The app on the real network in a shown stage window whose frame loop keeps the app's time.
struct WindowApp : pv::e2e::QtApp {
    explicit WindowApp(const pv::settings::Settings& s)
        : QtApp(s) {
        stores.open("appData").set("FeaturesDemo", "done"); // no tour over the first results
        window = std::make_unique<pv::qt::StageWindow>(rt, backend);
        window->resize(540, 960);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get(), 5000);
        application = app::Pluvenar::start(rt, context);
    }
    ~WindowApp() { window.reset(); }

    /// Runs the event loop; the window's frame loop keeps the app's time.
    bool runUntil(const std::function<bool()>& done, int limitMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (done())
                return true;
        }
        return done();
    }
    void waitMs(int ms) {
        runUntil([] { return false; }, ms);
    }

    QPoint inWindow(pv::Point stagePoint) const {
        return window->stageToWindow().map(QPointF(stagePoint.x, stagePoint.y)).toPoint();
    }
    QPoint centreOf(pv::DisplayObject& obj) {
        pv::Rect b = obj.bounds(&rt.stage());
        return inWindow({b.x + b.width / 2, b.y + b.height / 2});
    }
    void tap(pv::DisplayObject& obj) {
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(obj));
    }

    quickVornTab* tab() const { return dynamic_cast<quickVornTab*>(startScreen::quickVornWindow.get()); }
    int rows() const {
        quickVornTab* t = tab();
        return t && t->myBox ? t->myBox->numChildren() - quickVornTab::drawnBoxChildren : 0;
    }
    favBarWithLP* row(int i) const {
        return dynamic_cast<favBarWithLP*>(tab()->myBox->getChildAt(quickVornTab::drawnBoxChildren + i));
    }

    /// Drags the tab's handle out with the mouse, as a person does, until the tab is open.
    bool openTab() {
        pv::Rect handle = tab()->find("background.toucher")->bounds(&rt.stage());
        pv::Point from{std::max(handle.x, 0.0) + 20, handle.y + handle.height / 2};
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, inWindow(from));
        for (int i = 1; i <= 8; ++i) {
            waitMs(20);
            QTest::mouseMove(window.get(), inWindow({from.x + 50.0 * i, from.y}));
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, inWindow({from.x + 400, from.y}));
        return runUntil([this] { return tab()->x() == 0 && !tab()->qvPosTimer.running(); }, 5000);
    }

    std::unique_ptr<pv::qt::StageWindow> window;
    app::Pluvenar* application = nullptr;
};

using pv::e2e::loadSettings;

std::vector<nlohmann::json> logEntries(const pv::service::testing::ServiceProcess& service,
                                       const std::string& family) {
    std::vector<nlohmann::json> out;
    std::istringstream lines(service.readStateFile("requests.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        auto entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_object() && entry.value("family", "") == family)
            out.push_back(std::move(entry));
    }
    return out;
}

} // namespace

TEST(QuickSearchE2E, TheTabFillsFromTheServiceAndARowRunsItsSearchThroughTheWindow) {
    pv::service::testing::ServiceProcess service;
    ASSERT_TRUE(service.running()) << service.error();
    WindowApp qt(loadSettings(service));
    ASSERT_TRUE(qt.runUntil([&] { return !qt.application->displayLoading && qt.rows() > 0; }, 30000))
        << "rows " << qt.rows();
    ASSERT_EQ(qt.rows(), 15);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        const std::string price = qt.row(i)->findAs<pv::TextField>("favPrice")->text();
        ASSERT_GT(price.size(), 1u);
        EXPECT_EQ(price[0], '$');
        EXPECT_GT(std::stod(price.substr(1)), 0) << price;
        EXPECT_FALSE(qt.row(i)->findAs<pv::TextField>("favName")->text().empty());
    }
    EXPECT_FALSE(qt.tab()->tryUp());

    ASSERT_TRUE(qt.openTab());
    qt.waitMs(300);
    favBarWithLP* chosen = qt.row(0);
    const std::string name = chosen->findAs<pv::TextField>("favName")->text();
    qt.tap(*chosen->find("btn"));
    ASSERT_TRUE(qt.runUntil([&] { return chosen->newResults() != nullptr || !chosen->running(); }, 15000));
    app::resultsScreen* results = chosen->newResults();
    ASSERT_NE(results, nullptr) << "the run failed: the row is dimmed";
    EXPECT_TRUE(favBarWithLP::searchFormOnStage);
    EXPECT_TRUE(favBarWithLP::searchResultsOnStage);
    EXPECT_GT(results->resultsPane->myBox->numChildren(), 2) << "offers of that caliber";

    app::searchForm* form = chosen->newSearchForm.get();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->quickvorn);
    EXPECT_EQ(form->picker(form->row().tiles[0].name)->myLabel, name)
        << "the catalogue's record of the row's caliber presets the tile";

    // The service saw the pass value the settings hold; its own log keeps the value out.
    auto runs = logEntries(service, "find_ammo");
    ASSERT_FALSE(runs.empty());
    EXPECT_TRUE(runs.back().value("passOk", false));
    EXPECT_EQ(service.readStateFile("requests.jsonl").find(service.pass()), std::string::npos);

    // Back through the results' back control: all three layers go, the tab is still open.
    qt.tap(*results->backBtn);
    ASSERT_TRUE(qt.runUntil([&] { return !favBarWithLP::searchFormOnStage; }, 5000));
    EXPECT_FALSE(favBarWithLP::searchResultsOnStage);
    EXPECT_EQ(chosen->newSearchForm.get(), nullptr);
    EXPECT_EQ(qt.tab()->x(), 0);

    // The refresh button asks the service again and builds the rows afresh. The reply is held
    // back a little, so that a fast service cannot answer inside the tap and hide the empty list.
    ASSERT_TRUE(
        service.control("/control/fault?family=list_popular_calibers&mode=delay&arg=300").value("ok", false));
    qt.tap(*qt.tab()->myBox->find("refreshBtn"));
    EXPECT_EQ(qt.rows(), 0);
    ASSERT_TRUE(qt.runUntil([&] { return qt.rows() == 15 && qt.tab()->myBox->visible(); }, 15000));
    EXPECT_EQ(logEntries(service, "list_popular_calibers").size(), 2u);
}

struct faultCase {
    const char* rule;       // after "list_popular_calibers="
    bool overlay;           // the tab's try-again overlay shows
    int rows;               // rows once the reply is in
    bool transport = false; // the connection itself breaks
};

void PrintTo(const faultCase& c, std::ostream* os) {
    *os << "list_popular_calibers=" << c.rule;
}

class QuickSearchFault : public ::testing::TestWithParam<faultCase> {};

TEST_P(QuickSearchFault, ReachesTheTabsOwnRequestAndItsTryAgain) {
    const faultCase& c = GetParam();
    // The fault is set on the tab's own request only.
    pv::service::testing::ServiceProcess service({"--fault", std::string("list_popular_calibers=") + c.rule});
    ASSERT_TRUE(service.running()) << service.error();
    WindowApp qt(loadSettings(service));
    const auto settled = [&] {
        const bool tabDone = qt.tab()->tryUp() || qt.rows() > 0 || c.rows == 0;
        return tabDone && (!qt.application->displayLoading || qt.application->tryAgainUp());
    };
    ASSERT_TRUE(qt.runUntil(settled, 30000));
    if (qt.application->tryAgainUp()) {
        // A broken connection can take a catalogue request that waited on it along; the
        // catalogue's own overlay repeats only the catalogue.
        EXPECT_TRUE(c.transport) << "only a fault of the connection reaches the catalogue";
        service.control("/control/reset");
        qt.application->showTry()->find("tryBtn")->click();
    }
    ASSERT_TRUE(qt.runUntil([&] { return !qt.application->displayLoading; }, 30000));
    qt.waitMs(c.rows == 0 ? 1500 : 0);
    EXPECT_EQ(qt.tab()->tryUp(), c.overlay);
    EXPECT_FALSE(qt.application->tryAgainUp());
    if (c.overlay) {
        EXPECT_FALSE(qt.tab()->myBox->visible());
        service.control("/control/reset"); // a lasting fault is lifted
        qt.tap(*qt.tab()->showTry()->find("tryBtn"));
        ASSERT_TRUE(qt.runUntil([&] { return qt.rows() == 15; }, 15000));
        EXPECT_FALSE(qt.tab()->tryUp());
    }
    EXPECT_EQ(qt.rows(), c.overlay ? 15 : c.rows);
    EXPECT_EQ(qt.tab()->myBox->visible(), qt.rows() > 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, QuickSearchFault,
                         // Qt sends a GET again once when its connection closes before any reply
                         // byte: a close that the app sees lasts.
                         ::testing::Values(faultCase{"close", true, 0, true},
                                           faultCase{"cut@1", true, 0, true}, faultCase{"cut", true, 0, true},
                                           faultCase{"html@1", true, 0}, faultCase{"invalid@1", true, 0},
                                           faultCase{"error@1", true, 0}, faultCase{"empty", false, 0},
                                           faultCase{"blank", false, 0},
                                           faultCase{"delay:1500@1", false, 15}),
                         [](const auto& info) {
                             std::string n = info.param.rule;
                             return n.substr(0, n.find_first_of(":@")) +
                                    (n.find("@") == std::string::npos ? "Lasting" : "");
                         });
