/*
 * Drags and flicks a list vertically inside its panel. A press on a list tall enough to scroll
 * records its bounds and starts the drag, with stage listeners that last until the release. Moves
 * keep the last two pointer samples, from which the release works out a speed that decides whether
 * the list stays, settles or is thrown on.
 */
#include "app/favorites/favorite.h"

#include "app/core/startScreenStatics.h"
#include "app/core/throwTables.h"
#include "platform/display/Runtime.h"

#include <cmath>

namespace app {

using statics = startScreenStatics;

favorite::favorite(pv::Runtime& rt)
    : Clip(rt, "favorite") {
    favContainer = findAs<pv::Container>("favContainer");
    if (favContainer)
        m_press = favContainer->addEventListener(
            pv::EventType::PointerDown, [this](pv::Event& e) { pressed(static_cast<pv::PointerEvent&>(e)); });
}

favorite::~favorite() = default;

favorite::releaseRule favorite::releaseAt(double speed, double travel) {
    if (auto throwBy = throwDistance(favoriteThrows, speed))
        return {throwBy, flungGuard};
    // A release this slow sets the guard to 0 whatever the travel; a NaN speed fails this test and
    // falls through.
    if (std::abs(speed) < 20)
        return {std::nullopt, 0};
    return {std::nullopt, travel}; // 20 to 80, or no number at all
}

// The y is in the panel's own coordinates, whereas travel is in stage units.
favorite::sample favorite::now() const {
    return {globalToLocal(runtime().pointer()).y, runtime().now()};
}

void favorite::pressed(const pv::PointerEvent& e) {
    if (!favContainer || !(favContainer->height() > scrollHeight))
        return;
    if (favContainerHeight == 0)
        favContainerHeight = favContainer->height();
    // A nonzero rest y is kept, so grabbing a displaced list later does not shift its bounds.
    if (favContainerStartY == 0)
        favContainerStartY = favContainer->y();
    origYCord = static_cast<int>(std::trunc(e.stageY));
    statics::favDiff = 0;
    // A tween still running would keep writing y against the finger.
    runtime().tweens().killTweensOf(*favContainer);
    m_last = m_previous = now();
    intYMove = newYMove = e.stageY;
    // Up and down only, with no bound in practice.
    favContainer->startDrag(false, pv::Rect{favContainer->x(), favContainer->y() - 9999, 0, 9999999});
    // The finger may lift anywhere, over the banner too: only the stage hears every move and release.
    pv::Stage& stage = runtime().stage();
    m_move = stage.addEventListener(pv::EventType::PointerMove,
                                    [this](pv::Event& ev) { moved(static_cast<pv::PointerEvent&>(ev)); });
    m_up = stage.addEventListener(pv::EventType::PointerUp,
                                  [this](pv::Event& ev) { released(static_cast<pv::PointerEvent&>(ev)); });
}

void favorite::moved(const pv::PointerEvent& e) {
    m_previous = m_last;
    m_last = now();
    newYMove = e.stageY;
    if (e.stageY < origYCord) {
        origYCord = static_cast<int>(std::trunc(e.stageY));
    } else if (e.stageY > origYCord) {
        double below = e.stageY - origYCord;
        // With the highest point at 300, a finger at 303 writes 0, at 312 writes 12 and at 400
        // writes 50.
        statics::favDiff = below < tapSlack ? 0 : std::min(below, moveGuardCap);
    }
}

void favorite::released(const pv::PointerEvent& e) {
    newYMove = e.stageY;
    const double travel = std::abs(intYMove - newYMove);
    statics::favDiff = travel;
    m_move.reset();
    m_up.reset();
    if (!favContainer)
        return;
    favContainer->stopDrag();
    runtime().tweens().killTweensOf(*favContainer);

    // Speed is taken from the sample before the latest, since a release can coincide with the last
    // move.
    const sample at = now();
    const releaseRule rule = releaseAt(pointerSpeed(at.y - m_previous.y, at.time - m_previous.time), travel);
    statics::favDiff = rule.favDiff;
    if (!rule.throwBy)
        return;
    if (*rule.throwBy == 0)
        checkPOS();
    else
        tweenTo(favContainer->y() + *rule.throwBy, [this] { checkPOS(); });
}

void favorite::checkPOS() {
    if (!favContainer)
        return;
    const double y = favContainer->y();
    const double top = favContainerStartY;
    // Rest y 100 and height 500 give 100 - (500 - 200) = -200, so a list at -250 returns to -200.
    // Both values come from an earlier scrolling press.
    const double bottom = favContainerStartY - (favContainerHeight - scrollHeight);
    if (y > top)
        tweenTo(top);
    else if (y < bottom)
        tweenTo(bottom);
}

void favorite::tweenTo(double y, std::function<void()> then) {
    runtime().tweens().to(*favContainer, tweenSeconds, {{pv::TweenProp::Y, y}}, pv::ease::quintOut,
                          std::move(then));
}

} // namespace app
