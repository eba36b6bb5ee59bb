// The app on the Qt backend, offscreen, against the stand-in service over HTTPS.

#include "../service/ServiceProcess.h"

#include "app/assets/registry.h"
#include "app/shell/Pluvenar.h"
#include "app/shell/startScreen.h"
#include "platform/device/AppControl.h"
#include "platform/device/LinkOpener.h"
#include "platform/device/PageTracker.h"
#include "platform/device/Random.h"
#include "platform/display/AssetLibrary.h"
#include "platform/qt/display/QtDisplayBackend.h"
#include "platform/qt/display/RuntimeFolder.h"
#include "platform/qt/net/QtHttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/store/MemoryStore.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace {

/// One app on the real network and the Qt display backend; the clock follows real time.
struct QtApp {
    explicit QtApp(const pv::settings::Settings& s)
        : settings(s)
        , assets(pv::AssetLibrary::loadFolder(app::defaultAssetsFolder()))
        , rt(backend, assets)
        , network(manager, options(s))
        , services{s, network, stores, links, control, random, pv::device::headlessFacts(), {}} {
        services.makeTracker = [](const std::string& account) {
            return std::make_unique<pv::device::RecordingTracker>(account);
        };
        app::registerAppClasses(rt, context);
    }

    static pv::qt::QtHttpOptions options(const pv::settings::Settings& s) {
        pv::qt::QtHttpOptions o;
        o.caFile = s.caFile;
        o.timeoutMs = 10000;
        return o;
    }

    /// Runs the event loop, advancing the app's clock with real time, until `done` or `limitMs`.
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
    QNetworkAccessManager manager;
    pv::qt::QtHttpNetwork network;
    pv::store::MemoryStoreProvider stores;
    pv::device::RecordingLinkOpener links;
    pv::device::RecordingAppControl control;
    pv::device::SeededRandom random{7};
    app::AppServices services;
    app::appContext context{services};
};

pv::settings::Settings loadSettings(const pv::service::testing::ServiceProcess& service) {
    auto loaded = pv::settings::load(service.settingsFile());
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded.ok() ? loaded.settings() : pv::settings::Settings{};
}

} // namespace

TEST(StartupE2E, LoadingEndsWithTheCatalogueFilledOverHttps) {
    pv::service::testing::ServiceProcess service;
    ASSERT_TRUE(service.running()) << service.error();
    QtApp qt(loadSettings(service));
    QElapsedTimer sinceStart;
    sinceStart.start();
    app::Pluvenar* application = app::Pluvenar::start(qt.rt, qt.context);
    ASSERT_TRUE(qt.runUntil([&] { return !application->displayLoading; }, 30000)) << "loading did not end";
    // The closing part of the loading clip (frames 51 on, at 60 a second) is not the service's time.
    double closingMs = (application->loaderCounter >= 14 ? 10 * 1000.0 / 60 : 0);
    std::cout << "[ measure ] start to home screen revealed: " << sinceStart.elapsed() << " ms, closing part "
              << closingMs << " ms excluded: " << (double(sinceStart.elapsed()) - closingMs) << " ms\n";
    EXPECT_EQ(application->loaderCounter, 14);
    EXPECT_FALSE(app::startScreen::catalog.handgunAmmoCalibersArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.popHandgunAmmoCalibersArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.bulletCalibersArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.bulletCalibersGenericCartridgeArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.brandsArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.shotgunAmmoShotArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.rimfireAmmoGrainArray.empty());
    EXPECT_TRUE(app::startScreen::catalog.rifleAmmoCalibersObject.is_object());
    EXPECT_EQ(application->displayStartScreen->x(), 0);
    EXPECT_FALSE(application->tryAgainUp());
}

TEST(StartupE2E, RefusedConnectionBringsUpTheOverlayAndTheRetrySucceeds) {
    // The service's HTTPS port refuses connections until its control address lifts the fault.
    pv::service::testing::ServiceProcess service({"--fault", "all=refused"});
    ASSERT_TRUE(service.running()) << service.error();
    QtApp qt(loadSettings(service));
    app::Pluvenar* application = app::Pluvenar::start(qt.rt, qt.context);
    ASSERT_TRUE(qt.runUntil([&] { return application->tryAgainUp() || !application->displayLoading; }, 30000))
        << "counter " << application->loaderCounter;
    ASSERT_TRUE(application->tryAgainUp()) << "counter " << application->loaderCounter;
    EXPECT_EQ(application->loaderCounter, 0);
    EXPECT_TRUE(application->displayLoading);

    service.control("/control/reset"); // the service takes connections again
    auto* tryBtn = application->showTry()->find("tryBtn");
    ASSERT_NE(tryBtn, nullptr);
    tryBtn->click();
    ASSERT_TRUE(qt.runUntil([&] { return !application->displayLoading; }, 30000));
    EXPECT_EQ(application->loaderCounter, 14);
    EXPECT_FALSE(application->tryAgainUp());
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
