#pragma once

// The app on the Qt backend with the real network, against the stand-in service over HTTPS; stores,
// links and the app's other services are recorders in memory.
//
//   pv::service::testing::ServiceProcess service;
//   pv::e2e::QtApp qt(pv::e2e::loadSettings(service));
//   app::Pluvenar* application = app::Pluvenar::start(qt.rt, qt.context);
//   qt.runUntil([&] { return !application->displayLoading; }, 30000);

#include "../service/ServiceProcess.h"

#include "app/assets/registry.h"
#include "app/core/AppServices.h"
#include "app/core/appContext.h"
#include "platform/device/AppControl.h"
#include "platform/device/LinkOpener.h"
#include "platform/device/PageTracker.h"
#include "platform/device/Random.h"
#include "platform/display/AssetLibrary.h"
#include "platform/qt/display/QtDisplayBackend.h"
#include "platform/qt/net/QtHttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/store/MemoryStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace pv::e2e {

/// One app on the real network and the Qt display backend; the clock follows real time.
struct QtApp {
    explicit QtApp(const pv::settings::Settings& s)
        : settings(s)
        , assets(pv::AssetLibrary::loadFolder(app::defaultAssetsFolder()))
        , rt(backend, assets)
        , network(options(s))
        , services{s, network, stores, links, control, random, pv::device::headlessFacts(), {}} {
        services.makeTracker = [](const std::string& account) {
            return std::make_unique<pv::device::RecordingTracker>(account);
        };
        app::registerAppClasses(rt, context);
    }

    static pv::qt::QtHttpOptions options(const pv::settings::Settings& s) {
        pv::qt::QtHttpOptions o;
        o.caFile = s.caFile;
        // At most 10 s, so that a test waits out no product time-out; a test that waits for a
        // time-out sets a shorter one in the settings.
        o.timeoutMs = std::min(s.timeoutMs, 10000);
        o.maxReplyBytes = s.maxReplyBytes;
        return o;
    }

    /// Runs the event loop, advancing the app's clock with real time, until `done` or `limitMs`. For an
    /// app without a window: a StageWindow advances the clock itself.
    bool runUntil(const std::function<bool()>& done, int limitMs) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        while (clock.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            qint64 now = clock.elapsed();
            rt.advance(static_cast<uint64_t>(now - last));
            last = now;
            if (done())
                return true;
        }
        return done();
    }

    pv::settings::Settings settings;
    pv::AssetLibrary assets;
    pv::qt::QtDisplayBackend backend;
    pv::Runtime rt;
    pv::qt::QtHttpNetwork network;
    pv::store::MemoryStoreProvider stores;
    pv::device::RecordingLinkOpener links;
    pv::device::RecordingAppControl control;
    pv::device::SeededRandom random{7};
    app::AppServices services;
    app::appContext context{services};
};

inline pv::settings::Settings loadSettings(const pv::service::testing::ServiceProcess& service) {
    auto loaded = pv::settings::load(service.settingsFile());
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded.ok() ? loaded.settings() : pv::settings::Settings{};
}

} // namespace pv::e2e
