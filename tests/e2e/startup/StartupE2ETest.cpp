// The app on the Qt backend, offscreen, against the stand-in service over HTTPS.

#include "../support/QtAppOnService.h"

#include "app/shell/Pluvenar.h"
#include "app/shell/startScreen.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <iostream>

using pv::e2e::loadSettings;
using pv::e2e::QtApp;

// Uses a real service and real time, so the wait is bounded at 30 s. The loader's final count and
// the filled catalogue are checked separately, since loading could end without the lists having
// arrived.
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
    // Ten frames at 60 a second are about 166.7 ms, so 900 ms measured would be printed as about
    // 733.3 ms. Nothing is subtracted when the counter stays below 14.
    std::cout << "[ measure ] start to home screen revealed: " << sinceStart.elapsed() << " ms, closing part "
              << closingMs << " ms excluded: " << (double(sinceStart.elapsed()) - closingMs) << " ms\n";
    // The same number as the queries listed in catalogueChain().
    EXPECT_EQ(application->loaderCounter, 14);
    EXPECT_FALSE(app::startScreen::catalog.handgunAmmoCalibersArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.popHandgunAmmoCalibersArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.bulletCalibersArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.bulletCalibersGenericCartridgeArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.brandsArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.shotgunAmmoShotArray.empty());
    EXPECT_FALSE(app::startScreen::catalog.rimfireAmmoGrainArray.empty());
    EXPECT_TRUE(app::startScreen::catalog.rifleAmmoCalibersObject.is_object());
    // At 0 the home screen has reached its place on the stage.
    EXPECT_EQ(application->displayStartScreen->x(), 0);
    EXPECT_FALSE(application->tryAgainUp());
}

TEST(StartupE2E, RefusedConnectionBringsUpTheOverlayAndTheRetrySucceeds) {
    // The service's HTTPS port refuses connections until its control address lifts the fault.
    pv::service::testing::ServiceProcess service({"--fault", "all=refused"});
    ASSERT_TRUE(service.running()) << service.error();
    QtApp qt(loadSettings(service));
    app::Pluvenar* application = app::Pluvenar::start(qt.rt, qt.context);
    // Waits for either outcome, so an app that wrongly finishes loading stops the wait early; the
    // next assertion then tells the two apart.
    ASSERT_TRUE(qt.runUntil([&] { return application->tryAgainUp() || !application->displayLoading; }, 30000))
        << "counter " << application->loaderCounter;
    ASSERT_TRUE(application->tryAgainUp()) << "counter " << application->loaderCounter;
    // No step of the loading was counted, and the app is still in its loading state behind the
    // overlay.
    EXPECT_EQ(application->loaderCounter, 0);
    EXPECT_TRUE(application->displayLoading);

    // Must come before the click, or the retry would meet the same refusal. The control call uses
    // the plain HTTP port, which the fault leaves reachable.
    service.control("/control/reset"); // the service takes connections again
    auto* tryBtn = application->showTry()->find("tryBtn");
    ASSERT_NE(tryBtn, nullptr);
    tryBtn->click();
    ASSERT_TRUE(qt.runUntil([&] { return !application->displayLoading; }, 30000));
    EXPECT_EQ(application->loaderCounter, 14);
    EXPECT_FALSE(application->tryAgainUp());
}
