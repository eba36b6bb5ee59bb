#include "app/shell/Pluvenar.h"

#include "app/controls/listGlow.h"
#include "app/favorites/favBarWithLP.h"
#include "app/save/saveFavorite.h"
#include "app/shell/ads.h"
#include "app/shell/startScreen.h"
#include "platform/display/Stage.h"

#include <algorithm>

namespace app {

namespace {
constexpr const char* appDataStore = "appData";
// A frame and a bit: a wait that still ends before the frame it was set in has been painted
// would only be so if that frame ran late by a whole frame.
constexpr uint32_t afterTheFrameMs = 1000 / pv::Juggler::frameRate + 1;
} // namespace

Pluvenar::Pluvenar(pv::Runtime& rt, appContext& ctx)
    : Clip(rt)
    , m_ctx(ctx)
    , m_services(ctx.services)
    , m_appData(ctx.services.stores.open(appDataStore))
    , m_chain(ctx.services, *this, loaderCounter, [this] { showTryAgain(); })
    , m_gate(rt.juggler(), 100)
    , m_retryWait(rt.juggler(), 100) {
    setName("Pluvenar");
}

Pluvenar::~Pluvenar() {
    ads::resetStatics();
}

Pluvenar* Pluvenar::start(pv::Runtime& rt, appContext& ctx) {
    startScreenStatics::resetStatics(ctx.services.facts);
    listGlow::resetStatics();
    saveFavorite::resetStatics();
    favBarWithLP::resetStatics();
    ads::resetStatics();
    auto app = pv::Owned<Pluvenar>(new Pluvenar(rt, ctx));
    Pluvenar* raw = rt.stage().addChild(std::move(app));
    raw->init();
    return raw;
}

void Pluvenar::init() {
    pv::Stage& stage = runtime().stage();
    startScreenStatics::sWidth = stage.stageWidth();
    startScreenStatics::sHeight = stage.stageHeight();

    m_ctx.setTracker(m_services.makeTracker(m_services.settings.analyticsAccount));

    isAmazonApp = m_services.settings.isAmazonApp;
    if (m_services.facts.manufacturer.find("iOS") != std::string::npos)
        isAmazonApp = false;

    m_services.control.keepRunningInBackground(true);

    auto loading = runtime().createAs<pv::Clip>("loading");
    auto home = runtime().createAs<startScreen>("startScreen");
    m_adsOffStage = runtime().createAs<ads>("ads");
    myAds = m_adsOffStage.get();
    if (myAds)
        myAds->onListFailure = [this] { showTryAgain(); };
    home->banner = myAds.get();
    home->bannerHiddenForGood = isAmazonApp;
    // The loading clip keeps its portrait proportions; its backdrop fills what it leaves free.
    m_loadingBackdrop = addChild(runtime().create("loadingBackdrop"));
    displayLoading = addChild(std::move(loading));
    // The home screen reaches the stage here and runs its own arrival.
    displayStartScreen = addChild(std::move(home));

    m_homeSize = {displayStartScreen->width(), displayStartScreen->height()};
    if (myAds)
        m_adsSize = {myAds->width(), myAds->height()};
    m_loadingSize = {displayLoading->width(), displayLoading->height()};

    m_orientation = stage.addEventListener(pv::EventType::OrientationChange, [this](pv::Event& e) {
        onOrientation(static_cast<pv::OrientationEvent&>(e));
    });
    stage.setAutoOrients(true);
    startScreenStatics::sWidth = stage.stageWidth();
    startScreenStatics::sHeight = stage.stageHeight();

    if (myAds)
        myAds->setY(960 - myAds->height());
    // Started in landscape, no turn places the banner: put it on the 640-high stage now.
    if (startScreenStatics::isLandscape())
        fitBanner(true);
    displayStartScreen->setX(10000);

    m_spinner = addChild(runtime().createAs<pv::Clip>("smallBulletLoader"));
    m_spinnerSize = {m_spinner->width(), m_spinner->height()};
    if (startScreenStatics::isLandscape())
        fitLandscape(*m_spinner.get(), m_spinnerSize);
    m_spinner->setAlpha(0);
    layFullScreenLayers();

    m_loadingTick = displayLoading->onEveryFrame([this] { loadingFrame(); });

    loaderCounter = 0;
    m_gate.onTick([this] { gateTick(); });
    m_gate.start();

    m_tryOverlay = runtime().createAs<pv::Clip>("errorTryAgain");
    m_retryWait.onTick([this] { retryWaitTick(); });

    m_chain.start();
}

void Pluvenar::loadingFrame() {
    pv::Clip* loading = displayLoading.get();
    if (!loading)
        return;
    int frame = loading->currentFrame();
    if (pv::Clip* spinner = m_spinner.get()) {
        if (frame == 50)
            spinner->setAlpha(tryAgainUp() ? 0 : 1);
        else if (frame > 50)
            spinner->setAlpha(0);
    }
    if (frame == loading->totalFrames())
        endOfLoading();
}

void Pluvenar::gateTick() {
    m_gate.stop();
    pv::Clip* loading = displayLoading.get();
    if (!m_gateOpen && loaderCounter >= 14 && loading && loading->currentFrame() < 51) {
        m_gateOpen = true; // the gate opens once and its timer is dropped
        loading->gotoAndPlay(51);
        // Got ready now, while the loading clip closes, so that the first frame of the home
        // screen and its banner is quick.
        if (startScreen* home = displayStartScreen.get())
            runtime().backend().prepare(*home);
        if (m_adsOffStage)
            runtime().backend().prepare(*m_adsOffStage);
        return;
    }
    m_gate.start();
}

void Pluvenar::endOfLoading() {
    m_loadingTick.reset();
    if (pv::Clip* loading = displayLoading.get()) {
        loading->stop();
        removeChild(loading);
    }
    displayLoading.reset();
    if (pv::DisplayObject* backdrop = m_loadingBackdrop.get())
        removeChild(backdrop);
    m_loadingBackdrop.reset();

    if (startScreen* home = displayStartScreen.get())
        home->setX(0);

    // Counted once the revealed home screen is painted: the store's first write to a new
    // install waits on the disk.
    m_countLater = runtime().juggler().delay(afterTheFrameMs, [this] {
        countLaunch();
        if (isAmazonApp) {
            m_appData.set("launchCount", 999999);
            m_appData.flush();
        }
    });

    if (pv::Clip* spinner = m_spinner.get())
        removeChild(spinner);
    m_spinner.reset();

    if (m_adsOffStage) {
        ads* banner = runtime().stage().addChild(std::move(m_adsOffStage));
        banner->requestList();
    }

    if (isAmazonApp) {
        if (ads* banner = myAds.get())
            banner->setVisible(false);
    }
}

void Pluvenar::countLaunch() {
    const pv::json::Value* stored = m_appData.get("launchCount");
    if (!stored || stored->is_null()) {
        m_appData.set("launchCount", 0);
        m_appData.set("reviewLeft", false);
        m_appData.flush();
    }
    double count = pv::json::toNumber(m_appData.get("launchCount"));
    bool askNow = count == 8 || count == 14 || count == 20 || count == 50;
    m_appData.set("launchCount", count + 1);
    m_appData.flush();
    if (askNow && !pv::json::toBoolean(m_appData.get("reviewLeft")))
        showReviewPrompt();
}

void Pluvenar::showReviewPrompt() {
    auto prompt = runtime().createAs<pv::Clip>("reviewScreen");
    int above = displayStartScreen ? getChildIndex(displayStartScreen.get()) + 1 : numChildren();
    m_review = addChildAt(std::move(prompt), above);
    layFullScreenLayers();
    if (auto* yes = m_review->find("yesBtn")) {
        m_yes = yes->addEventListener(pv::EventType::Click, [this](pv::Event&) {
            m_appData.set("reviewLeft", true);
            m_appData.flush();
            closeReviewPrompt();
            const auto& s = m_services.settings;
            bool ios = startScreen::thisDeviceMan.find("iOS") != std::string::npos;
            m_services.links.open(ios ? s.iosReviewLink : s.androidReviewLink);
        });
    }
    if (auto* no = m_review->find("noBtn"))
        m_no = no->addEventListener(pv::EventType::Click, [this](pv::Event&) { closeReviewPrompt(); });
}

void Pluvenar::closeReviewPrompt() {
    m_yes.reset();
    m_no.reset();
    if (pv::Clip* prompt = m_review.get())
        removeChild(prompt);
    m_review.reset();
}

bool Pluvenar::tryAgainUp() const {
    return m_tryOnStage.get() != nullptr;
}

void Pluvenar::showTryAgain() {
    if (pv::Clip* spinner = m_spinner.get())
        spinner->setAlpha(0);
    if (tryAgainUp()) {
        // A retry after loading failed again: its spinner gives way to the button.
        if (m_retryWait.running()) {
            m_retryWait.stop();
            showTryBusy(false);
            listenForRetry();
        }
        return;
    }
    if (!m_tryOverlay)
        return;
    m_tryOnStage = runtime().stage().addChild(std::move(m_tryOverlay));
    layFullScreenLayers();
    listenForRetry();
}

void Pluvenar::listenForRetry() {
    if (auto* tryBtn = m_tryOnStage ? m_tryOnStage->find("tryBtn") : nullptr)
        m_tryClick = tryBtn->addEventListener(pv::EventType::Click, [this](pv::Event&) { retry(); });
}

void Pluvenar::retry() {
    m_tryClick.reset(); // the button removes its own listener
    loaderCounter = 0;
    if (!displayLoading) {
        // Loading has ended, so its spinner is gone: the overlay stays up with a spinner of its
        // own in place of its button until the whole catalogue is in again.
        showTryBusy(true);
        m_retryWait.start();
        m_chain.start();
        return;
    }
    takeDownTryAgain();
    if (pv::Clip* spinner = m_spinner.get())
        spinner->setAlpha(1);
    m_chain.start();
}

void Pluvenar::retryWaitTick() {
    if (loaderCounter < 14)
        return;
    m_retryWait.stop();
    takeDownTryAgain();
}

void Pluvenar::takeDownTryAgain() {
    if (pv::Clip* overlay = m_tryOnStage.get()) {
        auto owned = runtime().stage().removeChild(overlay);
        m_tryOverlay = pv::Owned<pv::Clip>(static_cast<pv::Clip*>(owned.release()));
    }
    m_tryOnStage.reset();
    showTryBusy(false);
}

void Pluvenar::showTryBusy(bool busy) {
    pv::Clip* overlay = showTry();
    if (!overlay)
        return;
    if (auto* tryBtn = overlay->find("tryBtn")) {
        tryBtn->setVisible(!busy);
        if (busy && !m_retrySpinner) {
            // Made for the wait and dropped after it: a spinner that turns unseen would still
            // make the window paint.
            auto spinner = runtime().create("spinnerDots");
            spinner->setName("retrySpinner");
            pv::Rect at = tryBtn->bounds(overlay);
            spinner->setPosition(at.x + at.width / 2, at.y + at.height / 2);
            m_retrySpinner = overlay->addChild(std::move(spinner));
        }
    }
    if (!busy)
        if (pv::DisplayObject* spinner = m_retrySpinner.get())
            overlay->removeChild(spinner);
}

void Pluvenar::fitLandscape(pv::DisplayObject& obj, const Size& size) {
    // The stage itself turns to 960 by 640, so a portrait layer is scaled evenly to the height
    // and centred, never stretched.
    double scale = size.height > 0 ? 640 / size.height : 1;
    obj.setScaleX(1);
    obj.setScaleY(1);
    obj.setWidth(size.width * scale);
    obj.setHeight(size.height * scale);
    obj.setPosition((960 - size.width * scale) / 2, 0);
}

void Pluvenar::centreDialogLayer(pv::DisplayObject& layer, const pv::Stage& stage) {
    // Drawn for the portrait stage with a dim that reaches well past it: centred on the wider
    // stage, and raised so that the panel sits in the middle of the lower one.
    bool landscape = stage.stageWidth() > stage.stageHeight();
    layer.setPosition((stage.stageWidth() - 640) / 2, landscape ? -50 : 0);
}

void Pluvenar::layFullScreenLayers() {
    pv::Stage& stage = runtime().stage();
    if (pv::DisplayObject* backdrop = m_loadingBackdrop.get()) {
        // The clip's own ground, as wide as the stage and as tall as the clip stands, so that its
        // shading at the foot lines up with the clip's.
        pv::Clip* loading = displayLoading.get();
        double height = loading ? loading->y() + loading->height() : 0;
        backdrop->setScaleX(1);
        backdrop->setScaleY(1);
        backdrop->setPosition(0, 0);
        backdrop->setWidth(stage.stageWidth());
        backdrop->setHeight(std::max(height, stage.stageHeight()));
    }
    if (pv::Clip* overlay = m_tryOnStage.get())
        centreDialogLayer(*overlay, stage);
    if (pv::Clip* prompt = m_review.get())
        centreDialogLayer(*prompt, stage);
}

void Pluvenar::onOrientation(const pv::OrientationEvent& e) {
    fitScreens(e);
    if (pv::isPortrait(e.afterOrientation) || pv::isLandscape(e.afterOrientation))
        layFullScreenLayers();
}

void Pluvenar::fitBanner(bool landscape) {
    ads* banner = myAds.get();
    if (!banner)
        return;
    // At its drawn size in either orientation (the stage turns itself), along the foot of the
    // stage: the whole width in portrait, the right-hand 640 units in landscape.
    banner->setWidth(m_adsSize.width);
    banner->setHeight(m_adsSize.height);
    if (landscape)
        banner->setPosition(960 - m_adsSize.width, 640 - m_adsSize.height);
    else
        banner->setPosition(0, 960 - m_adsSize.height);
}

void Pluvenar::fitScreens(const pv::OrientationEvent& e) {
    startScreen* home = displayStartScreen.get();
    if (!home)
        return;
    pv::Stage& stage = runtime().stage();
    if (pv::isPortrait(e.beforeOrientation) && orgPortraitScale == 0)
        orgPortraitScale = home->scaleY();
    if (pv::isLandscape(e.beforeOrientation) && orgLandscapeScale == 0)
        orgLandscapeScale = home->scaleY();

    pv::Clip* loading = displayLoading.get();
    pv::Clip* spinner = m_spinner.get();
    if (pv::isPortrait(e.afterOrientation)) {
        if (orgPortraitScale == 0)
            orgPortraitScale = home->scaleY();
        startScreenStatics::sWidth = stage.stageWidth();
        startScreenStatics::sHeight = stage.stageHeight();
        fitBanner(false);
        if (loading) {
            loading->setWidth(m_loadingSize.width);
            loading->setHeight(m_loadingSize.height);
            loading->setPosition(0, 0);
            if (spinner) {
                spinner->setWidth(m_spinnerSize.width);
                spinner->setHeight(m_spinnerSize.height);
                spinner->setPosition(0, 0);
            }
            home->setX(2000);
        } else {
            home->setX(0);
        }
        home->setY(0);
        home->setScaleX(1);
        home->setScaleY(orgPortraitScale);
    } else if (pv::isLandscape(e.afterOrientation)) {
        if (orgLandscapeScale == 0)
            orgLandscapeScale = home->scaleY();
        startScreenStatics::sWidth = stage.stageWidth();
        startScreenStatics::sHeight = stage.stageHeight();
        fitBanner(true);
        if (loading) {
            fitLandscape(*loading, m_loadingSize);
            if (spinner)
                fitLandscape(*spinner, m_spinnerSize);
        }
        home->setScaleX(1);
        home->setScaleY(orgLandscapeScale);
    }
}

} // namespace app
