#pragma once

// Searches through the real window: the app on the Qt backend, offscreen, in a stage window whose
// frame loop advances it with real time, against the stand-in service over HTTPS. Taps land as
// mouse clicks on the window, where the object lies on the stage.
//
//   TEST_F(SearchE2E, ...) {
//       ASSERT_TRUE(waitFor([&] { return !application->displayLoading; }, 30000));
//       tap(*home.find("gunsBtn"), "the guns tile");
//       pick(form, "caliberBtn", [](const app::listRow& r, int section) { return section == 1; });
//   }

#include "../support/QtAppOnService.h"

#include "app/controls/listGlow.h"
#include "app/controls/listItems.h"
#include "app/controls/listRow.h"
#include "app/controls/myBtn.h"
#include "app/controls/pickerList.h"
#include "app/search/form/searchForm.h"
#include "app/shell/Pluvenar.h"
#include "platform/display/Stage.h"
#include "platform/json/Json.h"
#include "platform/qt/display/StageWindow.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

/// The id of the last record whose label, double quotes left out, is `label`: the forms' lookup.
inline std::string idOfRecord(const pv::json::Value& records, std::string_view labelKey,
                              const std::string& label, std::string_view idKey) {
    std::string id;
    for (const pv::json::Value& record : records) {
        std::string text = pv::json::memberText(record, labelKey);
        std::erase(text, '"');
        if (text == label)
            id = pv::json::memberText(record, idKey);
    }
    return id;
}

class SearchE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.running()) << service.error();
        pv::settings::Settings settings = pv::e2e::loadSettings(service);
        adjustSettings(settings);
        qt = std::make_unique<pv::e2e::QtApp>(settings);
        // An installation that has seen the results tour: the tour would lie over the offer rows.
        qt->stores.open("appData").set("FeaturesDemo", "done");
        window = std::make_unique<pv::qt::StageWindow>(qt->rt, qt->backend);
        window->resize(320, 480);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        application = app::Pluvenar::start(qt->rt, qt->context);
    }

    /// The settings as the service wrote them, before the app starts on them.
    virtual void adjustSettings(pv::settings::Settings&) {}

    /// Runs the event loop, in which the window's frame loop advances the app with real time.
    /// `longestTurnMs` keeps the longest time one turn of the loop took.
    bool waitFor(const std::function<bool()>& done, int limitMs = 10000) {
        QElapsedTimer clock;
        clock.start();
        qint64 turnStart = 0;
        while (clock.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            qt->rt.flush();
            const qint64 now = clock.elapsed();
            longestTurnMs = std::max(longestTurnMs, now - turnStart);
            turnStart = now;
            if (done())
                return true;
        }
        return done();
    }
    qint64 longestTurnMs = 0;

    static bool within(const pv::DisplayObject* obj, const pv::DisplayObject* container) {
        for (; obj; obj = obj->parent())
            if (obj == container)
                return true;
        return false;
    }

    static pv::Point middleOf(const pv::Rect& b) { return {b.x + b.width / 2, b.y + b.height / 2}; }

    QPoint onWindow(pv::Point stagePoint) const {
        return window->stageToWindow().map(QPointF(stagePoint.x, stagePoint.y)).toPoint();
    }

    /// Waits until the object's place on the stage has stayed the same for a few frames.
    bool atRest(const pv::DisplayObject& obj, int limitMs = 10000) {
        pv::Rect last{};
        QElapsedTimer still;
        still.start();
        return waitFor(
            [&] {
                const pv::Rect b = obj.bounds(&qt->rt.stage());
                if (b.x != last.x || b.y != last.y || b.width != last.width || b.height != last.height)
                    still.restart();
                last = b;
                return still.elapsed() >= 120;
            },
            limitMs);
    }

    /// Taps the middle of the object with the mouse on the window, once the object has come to
    /// rest there and nothing else would take the tap.
    void tap(pv::DisplayObject& obj, const std::string& what) {
        pv::Rect last{};
        int still = 0;
        pv::Point middle{};
        const bool ready = waitFor([&] {
            const pv::Rect b = obj.bounds(&qt->rt.stage());
            middle = middleOf(b);
            const bool same =
                b.x == last.x && b.y == last.y && b.width == last.width && b.height == last.height;
            still = same ? still + 1 : 0;
            last = b;
            return still >= 3 && within(qt->rt.hitTarget(middle), &obj);
        });
        ASSERT_TRUE(ready) << what << " cannot be tapped: at its middle lies "
                           << qt->rt.hitTarget(middle)->name();
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, onWindow(middle));
    }

    /// Drags the picker's rows by `by` stage units (down when positive) in small steps, holding
    /// still before letting go: the list throws on by the speed of the last steps, and this
    /// release is too slow for that.
    void dragRows(app::pickerList& list, double by) {
        const pv::Point from = middleOf(list.theMask()->bounds(&qt->rt.stage()));
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, onWindow(from));
        const int steps = std::max(12, static_cast<int>(std::abs(by) / 20));
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(window.get(), onWindow({from.x, from.y + by * i / steps}));
            waitFor([] { return false; }, 8);
        }
        waitFor([] { return false; }, 400);
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, onWindow({from.x, from.y + by}));
    }

    /// Drags the picker's rows until `row` lies whole in the visible list, where a tap reaches it.
    void bringIntoView(app::pickerList& list, pv::DisplayObject& row, const std::string& what) {
        for (int attempt = 0; attempt < 30; ++attempt) {
            ASSERT_TRUE(atRest(*list.listing())) << "the rows of " << what << " do not come to rest";
            const pv::Rect view = list.theMask()->bounds(&qt->rt.stage());
            const pv::Rect r = row.bounds(&qt->rt.stage());
            if (r.y >= view.y && r.bottom() <= view.bottom() && within(qt->rt.hitTarget(middleOf(r)), &row))
                return;
            // Far enough that the release is no tap on a row; the pressed point stays on the list.
            const double shift = middleOf(view).y - middleOf(r).y;
            const double by = std::copysign(std::clamp(std::abs(shift), 100.0, view.height * 0.6), shift);
            const double before = list.listing()->y();
            ASSERT_NO_FATAL_FAILURE(dragRows(list, by));
            ASSERT_TRUE(atRest(*list.listing()));
            ASSERT_NE(list.listing()->y(), before) << what << " lies past the end the list scrolls to";
        }
        FAIL() << what << " does not come into view";
    }

    /// Opens a tile's picker and taps the row that `choose` picks among its rows, in list order,
    /// after dragging it into view; `section` counts the headings above the row. Returns the row's
    /// label.
    std::string pick(app::searchForm& form, const std::string& tile,
                     const std::function<bool(const app::listRow&, int section)>& choose) {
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
            int section = 0;
            app::listItems* rows = glow->list()->listing();
            for (int i = 0; i < rows->numChildren() && !row; ++i) {
                pv::DisplayObject* child = rows->getChildAt(i);
                section += dynamic_cast<app::listHeading*>(child) != nullptr;
                if (auto* r = dynamic_cast<app::listRow*>(child); r && choose(*r, section))
                    row = r;
            }
            return row != nullptr;
        });
        EXPECT_NE(row, nullptr) << "no row to pick in " << tile;
        if (!row)
            return {};
        const std::string label = row->btnName;
        bringIntoView(*button->window()->list(), *row, tile + " row " + label);
        if (::testing::Test::HasFatalFailure())
            return {};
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

    /// How often the app sent this query over HTTPS with its key and got an answer.
    int timesAnswered(const std::string& query) const {
        int n = 0;
        for (const auto& entry : requestLog())
            n += entry.value("listener", "") == "https" && entry.value("path", "") == "/api/vesk.pl" &&
                 entry["query"] == query && entry["keyOk"] == true && entry["status"] == 200;
        return n;
    }

    /// The service's own answer to a query, asked beside the app.
    nlohmann::json askService(const std::string& query) const {
        httplib::SSLClient client("127.0.0.1", service.port());
        client.set_ca_cert_path(service.caFile().c_str());
        client.enable_server_certificate_verification(true);
        auto reply = client.Get(pv::service::testing::ServiceProcess::apiPath(query),
                                {{"X-key", service.accessKey()}});
        EXPECT_TRUE(reply && reply->status == 200) << query;
        return reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json();
    }

    pv::service::testing::ServiceProcess service;
    std::unique_ptr<pv::e2e::QtApp> qt;
    std::unique_ptr<pv::qt::StageWindow> window;
    app::Pluvenar* application = nullptr;
};
