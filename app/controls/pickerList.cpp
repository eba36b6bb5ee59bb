/*
 * Scrolls the picker's rows by finger, by throw or by thumb. A press on the listing starts a drag
 * and adds stage listeners; moves keep the last two samples, and the release turns them into a
 * throw that ends in checkScrollerPOS, which pulls the list back within its bounds. moveSlider
 * sets the thumb from the listing and thumbMoved sets the listing from the thumb, both through
 * overflow and thumbTravel.
 */
#include "app/controls/pickerList.h"

#include "app/controls/listItems.h"
#include "app/core/startScreenStatics.h"
#include "app/core/throwTables.h"
#include "platform/display/Runtime.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {
constexpr double thumbFade = 0.8;
constexpr double throwTime = 0.7;
constexpr double settleTime = 0.7;
// The listing follows the finger with no bound in practice.
pv::Rect dragBand(double x) {
    return {x, -99999, 0, 9900000 + 99999};
}
} // namespace

pickerList::pickerList(pv::Runtime& rt)
    : Clip(rt, "pickerList") {
    m_listing = dynamic_cast<listItems*>(getChildByName("listing"));
    m_mask = getChildByName("theMask");
    m_background = getChildByName("myBackground");
    m_slider = getChildByName("slider");
    if (auto* outer = dynamic_cast<pv::Container*>(m_slider))
        m_thumb = outer->getChildByName("slider");

    if (m_listing)
        m_press = m_listing->addEventListener(
            pv::EventType::PointerDown, [this](pv::Event& e) { press(static_cast<pv::PointerEvent&>(e)); });
    if (m_slider)
        m_thumbPress =
            m_slider->addEventListener(pv::EventType::PointerDown, [this](pv::Event&) { thumbPressed(); });
}

pickerList::Sample pickerList::sampleAt(double stageX, double stageY) const {
    return {globalToLocal({stageX, stageY}).y, runtime().now()};
}

double pickerList::overflow() const {
    return (m_listing ? m_listing->height() : 0) - startScreenStatics::sHeight;
}

double pickerList::thumbTravel() const {
    return (m_mask ? m_mask->height() : 0) - (m_thumb ? m_thumb->height() : 0);
}

void pickerList::press(const pv::PointerEvent& e) {
    pv::Tweener& tweens = runtime().tweens();
    if (m_slider)
        tweens.to(*m_slider, thumbFade, {{pv::TweenProp::Alpha, 0}}, pv::ease::quintOut);
    // A list still gliding from a throw stops under the finger; otherwise the tween and the drag
    // would both set its y.
    tweens.killTweensOf(*m_listing);
    m_last = m_previous = sampleAt(e.stageX, e.stageY);
    m_pressStageY = e.stageY;
    m_listing->startDrag(false, dragBand(m_listing->x()));
    // Listened to on the stage, so that a move or release away from the listing still reaches the
    // drag.
    pv::Stage& stage = runtime().stage();
    m_stageMove = stage.addEventListener(
        pv::EventType::PointerMove, [this](pv::Event& ev) { moved(static_cast<pv::PointerEvent&>(ev)); });
    m_stageUp = stage.addEventListener(
        pv::EventType::PointerUp, [this](pv::Event& ev) { released(static_cast<pv::PointerEvent&>(ev)); });
}

void pickerList::moved(const pv::PointerEvent& e) {
    moveSlider();
    m_previous = m_last;
    m_last = sampleAt(e.stageX, e.stageY);
}

void pickerList::released(const pv::PointerEvent& e) {
    moveSlider();
    // myBtn::closeCheck passes this to tapAllowed when the click arrives, so it must hold the
    // finger's travel: pressed at 500 and released at 380 gives 120.
    startScreenStatics::btnDiff = std::abs(e.stageY - m_pressStageY);
    pv::Tweener& tweens = runtime().tweens();
    tweens.killTweensOf(*m_listing);
    m_listing->stopDrag();
    m_stageMove.reset();
    m_stageUp.reset();

    Sample now = sampleAt(e.stageX, e.stageY);
    // Measured from the sample before the last one, since a release can land where the last move
    // did. Moves to 300 at time 1000 and 340 at 1016, then a release at 340 at 1020, give 40 over
    // 20; against the last sample the distance would be 0.
    double v = pointerSpeed(now.y - m_previous.y, now.time - m_previous.time);
    // A slow release settles the list at once; no number leaves it where it was let go.
    if (std::optional<double> distance = throwDistance(pickerThrows, v)) {
        if (*distance == 0)
            checkScrollerPOS();
        else
            tweens.to(*m_listing, throwTime, {pv::by(pv::TweenProp::Y, *distance)}, pv::ease::quintOut,
                      [this] { checkScrollerPOS(); });
    }

    moveSlider();
    if (m_slider)
        tweens.to(*m_slider, thumbFade, {{pv::TweenProp::Alpha, 0.8}}, pv::ease::quintOut);
}

void pickerList::checkScrollerPOS() {
    if (!m_listing)
        return;
    pv::Tweener& tweens = runtime().tweens();
    auto settleTo = [&](double y) {
        tweens.killTweensOf(*m_listing);
        moveSlider();
        tweens.to(*m_listing, settleTime, {{pv::TweenProp::Y, y}}, pv::ease::quintOut,
                  [this] { moveSlider(); });
    };
    if (m_listing->y() > 0)
        settleTo(0);
    double height = m_listing->height();
    // The y at which the listing's lower end meets sHeight: 1500 high on a 960 screen gives -540.
    // After the branch below it is at most 0, so no more than one of the two settles runs.
    double lowest = startScreenStatics::sHeight - height;
    if (height <= startScreenStatics::sHeight) {
        if (m_slider)
            m_slider->setVisible(false);
        lowest = 0;
    } else if (m_slider) {
        m_slider->setVisible(true);
    }
    if (m_listing->y() < lowest)
        settleTo(lowest);
}

void pickerList::moveSlider() {
    if (!m_slider || !m_listing)
        return;
    double travel = thumbTravel();
    double range = overflow();
    double y = m_slider->y();
    // Halfway down, a listing y of -270 with range 540 and travel 920 puts the thumb at 460.
    if (y >= 0 && y <= travel) {
        // A list that does not overflow has no thumb to place; keep the thumb at the top rather
        // than at a position that is no number.
        y = range > 0 ? std::abs(m_listing->y()) * travel / range : 0;
    }
    // The upper bound is raised to 0 because std::clamp needs it no lower than the lower one.
    y = std::clamp(y, 0.0, std::max(travel, 0.0));
    if (m_listing->y() > 0)
        y = 0;
    m_slider->setY(y);
}

void pickerList::thumbPressed() {
    double travel = thumbTravel();
    m_slider->startDrag(false, pv::Rect{m_slider->x(), 0, 0, std::max(travel, 0.0)});
    m_thumbMove = addEventListener(pv::EventType::PointerMove, [this](pv::Event&) { thumbMoved(); });
    m_thumbUp = addEventListener(pv::EventType::PointerUp, [this](pv::Event&) {
        m_slider->stopDrag();
        m_thumbMove.reset();
        m_thumbUp.reset();
    });
}

// The inverse of moveSlider: the thumb at 460 of 920 with an overflow of 540 sets the listing to
// -270.
void pickerList::thumbMoved() {
    double travel = thumbTravel();
    double y = std::clamp(m_slider->y(), 0.0, std::max(travel, 0.0));
    m_slider->setY(y);
    if (travel > 0)
        m_listing->setY(-overflow() * y / travel);
}

} // namespace app
