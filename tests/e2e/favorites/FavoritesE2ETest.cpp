// A favourite from start to end through the real window: the app on the Qt backend, offscreen,
// mouse events on the stage window, the stand-in service over HTTPS. A magazine search is saved
// from its results, the favourites panel opened, the favourite run again against the service and
// then deleted by a swipe.

#include "../support/QtAppOnService.h"

#include "app/assets/registry.h"
#include "app/favorites/favBar.h"
#include "app/favorites/favorite.h"
#include "app/results/offerListing.h"
#include "app/results/resultsScreen.h"
#include "app/save/addFavBtn.h"
#include "app/save/saveFavorite.h"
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
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>

namespace {

using pv::service::testing::ServiceProcess;
using V = pv::json::Value;

// The app on the service; the window's frame loop advances it with real time.
using pv::e2e::QtApp;

class FavoritesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.running()) << service.error();
        qt = std::make_unique<QtApp>(pv::e2e::loadSettings(service));
        // An installation that has seen the results tour: the tour would lie over the offers.
        qt->stores.open("appData").set("FeaturesDemo", true);
        window = std::make_unique<pv::qt::StageWindow>(qt->rt, qt->backend);
        window->resize(320, 480);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        application = app::Pluvenar::start(qt->rt, qt->context);
    }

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

    /// Waits until the object has come to rest and nothing lies over its middle; its middle on the
    /// window.
    QPointF restingMiddle(pv::DisplayObject& obj, const std::string& what) {
        pv::Rect last{};
        QElapsedTimer still;
        still.start();
        pv::Point middle{};
        const bool ready = waitFor([&] {
            const pv::Rect b = obj.bounds(&qt->rt.stage());
            middle = {b.x + b.width / 2, b.y + b.height / 2};
            if (b.x != last.x || b.y != last.y || b.width != last.width || b.height != last.height)
                still.restart(); // a frame comes every 16 ms: unchanged for longer is at rest
            last = b;
            return still.elapsed() >= 150 && within(qt->rt.hitTarget(middle), &obj);
        });
        EXPECT_TRUE(ready) << what << " cannot be reached: at its middle lies "
                           << qt->rt.hitTarget(middle)->name();
        return window->stageToWindow().map(QPointF(middle.x, middle.y));
    }

    void tap(pv::DisplayObject& obj, const std::string& what) {
        const QPointF at = restingMiddle(obj, what);
        if (!::testing::Test::HasFailure())
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    }

    void sendMouse(QEvent::Type type, QPointF pos, quint64 timestamp) {
        Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, pos, pos, window->mapToGlobal(pos), button, held, Qt::NoModifier);
        e.setTimestamp(timestamp);
        QGuiApplication::sendEvent(window.get(), &e);
    }

    /// A quick flick to the left across the object, as a finger swipes.
    void swipeLeft(pv::DisplayObject& obj, const std::string& what) {
        const QPointF from = restingMiddle(obj, what);
        if (::testing::Test::HasFailure())
            return;
        const double travel = window->width() * 0.3; // about 190 stage units
        quint64 t = 100000;
        sendMouse(QEvent::MouseButtonPress, from, t);
        for (int i = 1; i <= 4; ++i)
            sendMouse(QEvent::MouseMove, from - QPointF(travel * i / 4, 0), t += 30);
        sendMouse(QEvent::MouseButtonRelease, from - QPointF(travel, 0), t += 30);
    }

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

    /// The favourites panel's rows, once built.
    std::vector<app::favBar*> rows() {
        std::vector<app::favBar*> out;
        auto* panel = dynamic_cast<app::favorite*>(home().favBtn.get());
        if (!panel || !panel->favContainer)
            return out;
        for (int i = 1; i < panel->favContainer->numChildren(); ++i)
            if (auto* row = dynamic_cast<app::favBar*>(panel->favContainer->getChildAt(i)))
                out.push_back(row);
        return out;
    }

    app::startScreen& home() { return *application->displayStartScreen.get(); }

    ServiceProcess service;
    std::unique_ptr<QtApp> qt;
    std::unique_ptr<pv::qt::StageWindow> window;
    app::Pluvenar* application = nullptr;
};

TEST_F(FavoritesE2E, ASavedSearchRunsAgainFromThePanelAndIsDeletedByASwipe) {
    ASSERT_TRUE(waitFor([&] { return !application->displayLoading; }, 30000)) << "loading did not end";

    // A magazine search with every tile at ANY, from the home tile.
    ASSERT_NO_FATAL_FAILURE(tap(*home().find("magsBtn"), "the magazines tile"));
    ASSERT_TRUE(waitFor([&] { return home().magsSearchScreen.get() != nullptr; }));
    auto& form = dynamic_cast<app::searchForm&>(*home().magsSearchScreen.get());
    ASSERT_NO_FATAL_FAILURE(tap(*form.vornBtn, "the search button"));
    app::resultsScreen* results = nullptr;
    ASSERT_TRUE(waitFor([&] {
        results = form.newResults();
        return results && !form.busy() && results->resultsPane && results->resultsPane->resultObj.is_array();
    })) << "no results screen";
    const size_t offers = results->resultsPane->resultObj.size();
    ASSERT_GT(offers, 0u) << "the fixture has magazines";
    const std::string searched = app::saveFavorite::favURL;
    ASSERT_EQ(searched.rfind("https://" + qt->settings.serviceHost + "/api/vesk.pl?find_magazines=1", 0), 0u)
        << searched;

    // Saved from the results under its proposed name.
    ASSERT_NE(results->favBtn, nullptr);
    ASSERT_NO_FATAL_FAILURE(tap(*results->favBtn->btn, "the add-favourite button"));
    ASSERT_TRUE(waitFor([&] { return results->favBtn->newFav.get() != nullptr; }));
    app::saveFavorite& dialog = *results->favBtn->newFav.get();
    const std::string name = dialog.bookmarkName->text();
    ASSERT_FALSE(name.empty());
    ASSERT_NO_FATAL_FAILURE(tap(*dialog.saveBtn, "the save button"));
    ASSERT_TRUE(waitFor([&] { return !app::saveFavorite::onStage; })) << "the dialog did not close";
    const V* stored = qt->stores.open("favorites").get("favArray");
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(*stored, V::array({V::array({name, searched, "mags"})}));

    // Back home: the results, then the form.
    ASSERT_NO_FATAL_FAILURE(tap(*results->backBtn, "the results' back button"));
    ASSERT_TRUE(waitFor([&] { return form.newResults() == nullptr; }));
    ASSERT_NO_FATAL_FAILURE(tap(*form.backBtn, "the form's back button"));
    ASSERT_TRUE(waitFor([&] { return home().magsSearchScreen.get() == nullptr; }));

    // The panel shows the favourite; a tap runs it against the service.
    ASSERT_NO_FATAL_FAILURE(tap(*home().favBtn->find("myFav"), "the favourites header"));
    ASSERT_TRUE(waitFor([&] { return rows().size() == 1; })) << "no row";
    app::favBar* row = rows()[0];
    EXPECT_EQ(row->favName->text(), name);
    const size_t logged = requestLog().size();
    ASSERT_NO_FATAL_FAILURE(tap(*row->btn, "the favourite row"));
    app::resultsScreen* rerun = nullptr;
    ASSERT_TRUE(waitFor([&] {
        rerun = row->newResults();
        return rerun && rerun->resultsPane && rerun->resultsPane->resultObj.is_array();
    })) << "the favourite did not show its results";
    EXPECT_EQ(rerun->name(), "magSearchResults");
    EXPECT_EQ(rerun->resultsPane->resultObj.size(), offers) << "the same search again";
    EXPECT_TRUE(app::favBar::resultsOnStage);
    EXPECT_EQ(rerun->scaleX(), 1);
    EXPECT_FALSE(rerun->favBtn->btn->visible());
    EXPECT_EQ(row->btn->alpha(), 1) << "not dimmed";
    // Sent as stored, with the key, and accepted.
    int reruns = 0;
    const auto log = requestLog();
    const std::string storedQuery = searched.substr(searched.find('?') + 1);
    for (size_t i = logged; i < log.size(); ++i)
        reruns += log[i].value("query", "") == storedQuery && log[i].value("keyOk", false) &&
                  log[i].value("status", 0) == 200;
    EXPECT_EQ(reruns, 1) << storedQuery;
    EXPECT_EQ(service.control("/control/stats").value("keyMismatches", -1), 0);

    // Its back button closes the results; the panel is still open under them.
    ASSERT_NO_FATAL_FAILURE(tap(*rerun->backBtn, "the favourite results' back button"));
    ASSERT_TRUE(waitFor([&] { return row->newResults() == nullptr; }));
    EXPECT_FALSE(app::favBar::resultsOnStage);
    ASSERT_EQ(rows().size(), 1u);

    // A swipe reveals the delete button; a tap on it deletes the favourite and closes the panel.
    pv::Weak<pv::Clip> panel = home().favBtn;
    ASSERT_NO_FATAL_FAILURE(swipeLeft(*row->btn, "the favourite row"));
    ASSERT_TRUE(waitFor([&] { return row->deleteBtn->alpha() == 1; }, 3000)) << "no delete button";
    EXPECT_EQ(row->newResults(), nullptr) << "the swipe did not run the favourite";
    ASSERT_NO_FATAL_FAILURE(tap(*row->deleteBtn, "the delete button"));
    ASSERT_TRUE(waitFor([&] { return !panel; })) << "the panel did not close";
    EXPECT_EQ(qt->stores.open("favorites").get("favArray"), nullptr) << "the only favourite: the key goes";

    // Opened again, the panel has nothing to show but its notice.
    ASSERT_TRUE(waitFor([&] { return home().favBtn && home().favBtn->y() == 680; }, 3000));
    ASSERT_NO_FATAL_FAILURE(tap(*home().favBtn->find("myFav"), "the favourites header"));
    ASSERT_TRUE(waitFor([&] { return home().topmost()->name() == "favoritesError"; }, 3000));
}

} // namespace
