#include "app/favorites/quickVornTab.h"

#include "app/core/appContext.h"
#include "app/core/startScreenStatics.h"
#include "app/core/throwTables.h"
#include "platform/display/Runtime.h"

namespace app {

quickVornTab::quickVornTab(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "quickVornTab")
    , qvPosTimer(rt.juggler(), snapTickMs)
    , m_ctx(ctx) {
    if (auto* toucher = find("background.toucher"))
        m_press = toucher->addEventListener(pv::EventType::PointerDown, [this](pv::Event&) { pressed(); });
    qvPosTimer.onTick([this] { checkQV(); });
}

quickVornTab::~quickVornTab() = default;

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
    double v = pointerSpeed(now.x - m_previous.x, now.time - m_previous.time);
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
    if (at > rest / 2 && at != 0) {
        if (blackOut && startScreenStatics::isLandscape())
            blackOut->setVisible(true);
        tweens.killTweensOf(*this);
        tweens.to(*this, slideTime, {{pv::TweenProp::X, 0}}, pv::ease::quintOut);
        tweens.to(*this, slideTime, {{pv::TweenProp::Alpha, 1}});
        qvPosTimer.start();
        m_ctx.track("/AppQuickVorn");
    } else if (at < rest / 2 && at != rest) {
        if (blackOut)
            blackOut->setVisible(false);
        tweens.killTweensOf(*this);
        tweens.to(*this, slideTime, {{pv::TweenProp::X, rest}}, pv::ease::quintOut);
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

} // namespace app
