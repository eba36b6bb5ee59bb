#pragma once

#include "app/core/appContext.h"
#include "app/shell/catalogChain.h"
#include "platform/display/Clip.h"
#include "platform/display/Runtime.h"
#include "platform/time/Juggler.h"

#include <memory>

namespace app {

class startScreen;
class ads;

/// The application: the root of the display tree. It sets the stage up, holds the loading clip
/// until the reference catalogue is complete, reveals the home screen, counts the launch, may ask
/// for a store review, and keeps the loading clip, the spinner, the home screen and the banner
/// fitted to the orientation; the loading backdrop, the try-again overlay and the review prompt
/// cover the whole stage in either orientation.
class Pluvenar : public pv::Clip {
public:
    Pluvenar(pv::Runtime& rt, appContext& ctx);
    ~Pluvenar() override;

    /// Creates the app as the root of the stage and runs its start-up. The classes of `rt` were
    /// registered with the same context.
    static Pluvenar* start(pv::Runtime& rt, appContext& ctx);

    AppServices& services() { return m_ctx.services; }
    void track(const std::string& page) { m_ctx.track(page); }

    /// Puts the try-again overlay on top of everything, unless it is up already.
    void showTryAgain();
    bool tryAgainUp() const;

    pv::device::PageTracker& tracker() { return *m_ctx.tracker(); }

    double orgPortraitScale = 0;
    double orgLandscapeScale = 0;
    bool isAmazonApp = false;
    pv::Weak<pv::Clip> displayLoading;
    pv::Weak<startScreen> displayStartScreen;
    pv::Weak<ads> myAds;
    double loaderCounter = 0;

    pv::Clip* showBulletLoader() const { return m_spinner.get(); }
    pv::Clip* showTry() const { return m_tryOverlay ? m_tryOverlay.get() : m_tryOnStage.get(); }
    pv::Clip* reviewPrompt() const { return m_review.get(); }

private:
    void init();
    void loadingFrame();
    void gateTick();
    void endOfLoading();
    void countLaunch();
    void showReviewPrompt();
    void closeReviewPrompt();
    void retry();
    void listenForRetry();
    void retryWaitTick();
    void takeDownTryAgain();
    /// The overlay's button, or while a retry after loading runs, its own spinner.
    void showTryBusy(bool busy);
    void onOrientation(const pv::OrientationEvent& e);
    void fitScreens(const pv::OrientationEvent& e);
    void fitBanner(bool landscape);
    void layFullScreenLayers();

    appContext& m_ctx;
    AppServices& m_services;
    pv::store::KeyValueStore& m_appData;
    catalogChain m_chain;
    pv::Timer m_gate;
    pv::Timer m_retryWait; // a retry after loading, until the catalogue is in
    bool m_gateOpen = false;

    pv::Weak<pv::DisplayObject> m_loadingBackdrop; // with the loading clip
    pv::Weak<pv::Clip> m_spinner;
    pv::Owned<pv::Clip> m_tryOverlay;           // while off the stage
    pv::Weak<pv::Clip> m_tryOnStage;            // while up
    pv::Weak<pv::DisplayObject> m_retrySpinner; // on the overlay while a retry after loading runs
    pv::Owned<ads> m_adsOffStage;               // until the end of loading
    pv::Weak<pv::Clip> m_review;

    struct Size {
        double width = 0, height = 0;
    };
    static void fitLandscape(pv::DisplayObject& obj, const Size& size);
    static void centreDialogLayer(pv::DisplayObject& layer, const pv::Stage& stage);
    Size m_homeSize, m_adsSize, m_loadingSize, m_spinnerSize;

    pv::Handle m_loadingTick, m_orientation, m_tryClick, m_yes, m_no, m_countLater;
};

} // namespace app
