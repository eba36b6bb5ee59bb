#include "app/favorites/quickVornTab.h"

#include "app/core/appContext.h"
#include "app/core/onTurn.h"
#include "app/core/startScreenStatics.h"
#include "app/core/throwTables.h"
#include "app/favorites/favBarWithLP.h"
#include "platform/display/Runtime.h"
#include "platform/text/JsText.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using statics = startScreenStatics;

// The overlay is drawn for the portrait stage with a dim that reaches well past it; on the wide
// stage it is centred and raised, as the catalogue's overlay is.
constexpr double tryLandscapeY = -50;

// One twentieth of a unit, the grain in which positions are held (with room for rounding).
constexpr double lastStep = 0.05 + 1e-9;

} // namespace

quickVornTab::quickVornTab(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "quickVornTab")
    , qvPosTimer(rt.juggler(), snapTickMs)
    , m_ctx(ctx) {
    if (auto* toucher = find("background.toucher"))
        m_press = toucher->addEventListener(pv::EventType::PointerDown, [this](pv::Event&) { pressed(); });
    qvPosTimer.onTick([this] { checkQV(); });

    myBox = findAs<pv::Container>("myBox");
    if (myBox) {
        if (auto* refresh = myBox->find("refreshBtn"))
            m_refresh = refresh->addEventListener(pv::EventType::Click, [this](pv::Event&) {
                // The button scrolls with the list: a drag that ends on it is no tap.
                if (statics::tapAllowed(statics::favDiff))
                    refreshData();
            });
        m_boxPress =
            myBox->addEventListener(pv::EventType::PointerDown, [this](pv::Event&) { boxPressed(); });
    }
    if (auto* blackOut = find("blackOut"))
        blackOut->setVisible(false);
    m_tryOwned = rt.createAs<pv::Clip>("errorTryAgain");
}

quickVornTab::~quickVornTab() {
    // The overlay lives on the stage while it is up: it goes with the tab.
    if (pv::Clip* overlay = m_tryOnStage.get(); overlay && overlay->parent())
        overlay->parent()->removeChild(overlay);
}

// The handle

quickVornTab::Sample quickVornTab::sample() const {
    const pv::Container* home = parent();
    pv::Point at = runtime().pointer();
    return {home ? home->globalToLocal(at).x : at.x, runtime().now()};
}

void quickVornTab::pressed() {
    if (pv::Container* home = parent())
        home->addChild(this); // on top of the home screen's other parts
    qvPosTimer.stop();
    pv::Tweener& tweens = runtime().tweens();
    tweens.killTweensOf(*this);
    tweens.to(*this, slideTime, {{pv::TweenProp::Alpha, 1}}, pv::ease::quadOut);
    m_last = m_previous = sample();
    // Sideways only, with no bound in practice.
    startDrag(false, pv::Rect{x() - 9999, y(), 9999999, 0});
    // The finger may lift anywhere, over the banner or a dialog too: only the stage hears every
    // release, so the tab never stays stuck to the finger.
    pv::Stage& stage = runtime().stage();
    m_move = stage.addEventListener(pv::EventType::PointerMove, [this](pv::Event&) { moved(); });
    m_up = stage.addEventListener(pv::EventType::PointerUp, [this](pv::Event&) { released(); });
}

void quickVornTab::moved() {
    m_previous = m_last;
    m_last = sample();
}

void quickVornTab::released() {
    m_move.reset();
    m_up.reset();
    pv::Tweener& tweens = runtime().tweens();
    tweens.killTweensOf(*this);
    stopDrag();

    Sample now = sample();
    double v = pointerSpeed(now.at - m_previous.at, now.time - m_previous.time);
    double throwBy = throwDistance(homeTabThrows, v).value_or(0);
    if (throwBy != 0)
        tweens.to(*this, slideTime, {pv::by(pv::TweenProp::X, throwBy)}, pv::ease::quintOut);
    qvPosTimer.start();
}

void quickVornTab::checkQV() {
    qvPosTimer.stop();
    pv::Tweener& tweens = runtime().tweens();
    const double rest = orgX;
    const double at = x();
    pv::DisplayObject* blackOut = find("blackOut");
    // Each tick starts a fresh tween from where the tab is. When fewer frames fall inside a tick,
    // such a tween can leave the last twentieth of a unit uncovered at every tick, and the tab
    // would never arrive: that last step is taken at once.
    auto closeIn = [&](double target) {
        if (std::abs(target - at) <= lastStep)
            setX(target);
        else
            tweens.to(*this, slideTime, {{pv::TweenProp::X, target}}, pv::ease::quintOut);
    };
    if (at > rest / 2 && at != 0) {
        if (blackOut && startScreenStatics::isLandscape())
            blackOut->setVisible(true);
        tweens.killTweensOf(*this);
        closeIn(0);
        tweens.to(*this, slideTime, {{pv::TweenProp::Alpha, 1}});
        qvPosTimer.start();
        m_ctx.track("/AppQuickVorn");
    } else if (at < rest / 2 && at != rest) {
        if (blackOut)
            blackOut->setVisible(false);
        tweens.killTweensOf(*this);
        closeIn(rest);
        tweens.to(*this, slideTime, {{pv::TweenProp::Alpha, 0.4}});
        qvPosTimer.start();
    }
}

void quickVornTab::slideBack() {
    pv::Tweener& tweens = runtime().tweens();
    tweens.to(*this, slideTime, {{pv::TweenProp::Alpha, 0.4}});
    tweens.to(*this, slideTime,
              {{pv::TweenProp::X,
                startScreenStatics::sWidth < startScreenStatics::sHeight ? restXPortrait : restXLandscape}},
              pv::ease::quintOut);
    if (auto* blackOut = find("blackOut"))
        blackOut->setVisible(false);
}

// The list

std::string quickVornTab::rowAddress(const pv::settings::Settings& settings, const popularCaliber& record) {
    const std::string query =
        "find_ammo=1&gun=" + pv::text::encodeURIComponent(pv::json::toText(record.gun)) +
        "&caliber_id=" + pv::text::encodeURIComponent(pv::json::toText(record.caliber_id)) +
        "&pw=" + settings.quickSearchPass;
    return apiRequest::address(settings.serviceHost, query);
}

void quickVornTab::showBox(bool shown) {
    if (myBox)
        myBox->setVisible(shown);
    // The tab keeps its title while the list is away.
    if (auto* idle = find("background.idleHead"))
        idle->setVisible(!shown);
}

void quickVornTab::getQV() {
    vornArray.clear();
    showBox(false);
    m_request = std::make_unique<apiRequest>(m_ctx.services);
    m_request->send(
        popularQuery, this, [this](const apiRequest::Reply& reply) { listReceived(reply); },
        [this] { listFailed(); });
}

void quickVornTab::listReceived(const apiRequest::Reply& reply) {
    // An error report or anything else that is no list names no caliber: the service is at fault.
    if (!reply.value.is_array()) {
        listFailed();
        return;
    }
    for (const pv::json::Value& element : reply.value) {
        if (vornArray.size() == popularCount)
            break;
        if (!element.is_object())
            continue;
        auto value = [&element](const char* key) {
            const pv::json::Value* v = pv::json::member(element, key);
            return v ? *v : pv::json::Value();
        };
        vornArray.push_back({value("caliber_id"), value("caliber_name"), value("gun"), value("cpr")});
    }
    loadFavs();
}

void quickVornTab::listFailed() {
    if (!tryUp())
        noInternet();
}

void quickVornTab::loadFavs() {
    if (!myBox)
        return;
    pv::Runtime& rt = runtime();
    const pv::settings::Settings& settings = m_ctx.services.settings;
    for (size_t i = 0; i < vornArray.size(); ++i) {
        const popularCaliber& record = vornArray[i];
        auto owned = rt.createAs<favBarWithLP>("favBarWithLP");
        if (!owned)
            continue;
        owned->setPosition(rowX, firstRowY + rowPitch * static_cast<double>(i));
        owned->setAlpha(0);
        favBarWithLP* row = myBox->addChild(std::move(owned));
        rt.tweens().to(*row, rowFadeTime, {{pv::TweenProp::Alpha, 1}}, pv::ease::quintOut);
        row->setCaliberName(pv::json::toText(record.caliber_name));
        row->myURL = rowAddress(settings, record);
        row->myType = pv::json::toText(record.gun);
        row->favType = "QUICKVORN";
        row->caliberID = pv::json::toText(record.caliber_id);
        row->setPrice(record.cpr);
    }
    if (!vornArray.empty())
        showBox(true);
}

void quickVornTab::refreshData() {
    if (!myBox)
        return;
    pv::Runtime& rt = runtime();
    rt.tweens().to(*myBox, refreshTime, {{pv::TweenProp::Y, 0}}, pv::ease::quintOut);
    while (myBox->numChildren() > drawnBoxChildren) {
        auto owned = myBox->removeChildAt(myBox->numChildren() - 1);
        auto* row = dynamic_cast<favBarWithLP*>(owned.get());
        if (!row || (!row->stackUp() && !row->running()))
            continue; // dropped here
        // Its stack's controls are its listeners: it stays until that stack has closed.
        row->onSettled = [this] {
            m_sweep = runtime().juggler().delay(0, [this] {
                std::erase_if(m_retired, [](const pv::Owned<pv::DisplayObject>& kept) {
                    auto* r = static_cast<favBarWithLP*>(kept.get());
                    return !r->stackUp() && !r->running();
                });
            });
        };
        m_retired.push_back(std::move(owned));
    }
    rt.collectGarbage();
    getQV();
}

double quickVornTab::settledY(double y, double height) {
    const double bottom = height > viewHeight ? viewHeight - height : 0;
    if (y > 0)
        return 0;
    if (y < bottom)
        return bottom;
    return y;
}

void quickVornTab::checkPOS() {
    if (!myBox)
        return;
    const double target = settledY(myBox->y(), myBox->height());
    if (target != myBox->y())
        runtime().tweens().to(*myBox, settleTime, {{pv::TweenProp::Y, target}}, pv::ease::quintOut);
}

// Scrolling the list

quickVornTab::Sample quickVornTab::boxSample() const {
    return {globalToLocal(runtime().pointer()).y, runtime().now()};
}

void quickVornTab::boxPressed() {
    statics::favDiff = 0;
    pv::Tweener& tweens = runtime().tweens();
    tweens.killTweensOf(*myBox);
    m_boxLast = m_boxPrevious = boxSample();
    intYMove = newYMove = runtime().pointer().y;
    // Up and down only, with no bound in practice.
    myBox->startDrag(false, pv::Rect{myBox->x(), myBox->y() - 9999, 0, 9999999});
    // Heard on the stage: a finger that lifts over the banner or above the tab must still end the
    // drag, or the list would stay stuck to it.
    pv::Stage& stage = runtime().stage();
    m_boxMove = stage.addEventListener(pv::EventType::PointerMove, [this](pv::Event&) { boxMoved(); });
    m_boxUp = stage.addEventListener(pv::EventType::PointerUp, [this](pv::Event&) { boxReleased(); });
}

void quickVornTab::boxMoved() {
    m_boxPrevious = m_boxLast;
    m_boxLast = boxSample();
    newYMove = runtime().pointer().y;
}

void quickVornTab::boxReleased() {
    const double releaseY = runtime().pointer().y;
    newYMove = releaseY;
    // The travel of the finger decides whether the release ends a tap.
    statics::favDiff = std::abs(intYMove - releaseY);
    myBox->stopDrag();
    pv::Tweener& tweens = runtime().tweens();
    tweens.killTweensOf(*myBox);
    m_boxMove.reset();
    m_boxUp.reset();

    const Sample now = boxSample();
    const double v = pointerSpeed(now.at - m_boxPrevious.at, now.time - m_boxPrevious.time);
    const auto further = throwDistance(quickListThrows, std::abs(v));
    if (!further)
        return; // slow: the list stays where it was let go
    statics::favDiff = flickDiff;
    if (*further == 0) {
        checkPOS();
        return;
    }
    tweens.to(*myBox, settleTime, {pv::by(pv::TweenProp::Y, v > 0 ? *further : -*further)}, pv::ease::quadOut,
              [this] { checkPOS(); });
}

// The try-again overlay

void quickVornTab::noInternet() {
    if (!m_tryOwned)
        return;
    pv::Stage& stage = runtime().stage();
    m_tryOnStage = stage.addChild(std::move(m_tryOwned));
    layTryOverlay();
    m_tryTurn =
        stage.addEventListener(pv::EventType::OrientationChange, [this](pv::Event&) { layTryOverlay(); });
    if (auto* tryBtn = m_tryOnStage->find("tryBtn"))
        m_tryClick = tryBtn->addEventListener(pv::EventType::Click, [this](pv::Event&) { tryAgain(); });
}

void quickVornTab::layTryOverlay() {
    pv::Clip* overlay = m_tryOnStage.get();
    if (!overlay)
        return;
    const pv::Stage& stage = runtime().stage();
    const bool landscape = stage.stageWidth() > stage.stageHeight();
    overlay->setPosition((stage.stageWidth() - 640) / 2, landscape ? tryLandscapeY : 0);
}

void quickVornTab::tryAgain() {
    m_tryClick.reset(); // the button drops its own listener
    m_tryTurn.reset();
    if (pv::Clip* overlay = m_tryOnStage.get(); overlay && overlay->parent()) {
        auto owned = overlay->parent()->removeChild(overlay);
        m_tryOwned = pv::Owned<pv::Clip>(static_cast<pv::Clip*>(owned.release()));
    }
    m_tryOnStage.reset();
    getQV();
}

} // namespace app
