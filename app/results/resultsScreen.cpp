/*
 * Scrolls a listing by drag and flick, and shuts that machinery down when the screen closes. A
 * poll waits until the listing is tall enough and only then connects the press; a press starts the
 * drag and listens on the stage for moves and the release, and the release turns the pointer's
 * speed into a throw and starts the bounds check. Along the way resultsDiff, shared through
 * startScreenStatics, is updated for the offer rows to judge a tap by. stopTimer() ends all of it.
 */
#include "app/results/resultsScreen.h"

#include "app/core/startScreenStatics.h"
#include "app/core/throwTables.h"
#include "app/results/offerListing.h"
#include "app/save/addFavBtn.h"
#include "platform/display/Runtime.h"

#include <cmath>
#include <map>
#include <string>

namespace app {

using statics = startScreenStatics;

// Entries are made at first use and never erased. A std::map keeps its elements in place as it
// grows, so the reference a screen holds in m_drag stays valid.
resultsScreen::dragShared& resultsScreen::sharedOf(std::string_view screenClip) {
    static std::map<std::string, dragShared, std::less<>> shared;
    auto it = shared.find(screenClip);
    if (it == shared.end())
        it = shared.emplace(std::string(screenClip), dragShared{}).first;
    return it->second;
}

resultsScreen::resultsScreen(pv::Runtime& rt, const productLine& line, std::string_view screenClip)
    : Clip(rt, screenClip)
    , btnTimer(rt.juggler(), boundsCheckMs)
    , heightPoll(rt.juggler(), heightPollMs)
    , killResultsTimer(rt.juggler(), autoCloseMs)
    , m_line(line)
    , m_drag(sharedOf(screenClip)) {
    backBtn = find("backBtn");
    bkgrnd = find("bkgrnd");
    favBtn = findAs<addFavBtn>("favBtn");
    resultsPane = findAs<offerListing>("resultsPane");
    topBar = find("topBar");
    // A tour that the listing made when it was built goes over this screen.
    if (resultsPane)
        resultsPane->placeDemo();

    // Stops itself so that it fires once, and closes through a click so that the opener's handler
    // runs as well.
    killResultsTimer.onTick([this] {
        killResultsTimer.stop();
        if (backBtn)
            backBtn->click();
    });
    killResultsTimer.start();

    // First of all the listeners of backBtn, so the clean-up runs before any opener's handler.
    if (backBtn)
        m_back = backBtn->addEventListener(pv::EventType::Click, [this](pv::Event&) { stopTimer(); });
    if (favBtn && favBtn->btn)
        m_favClick = favBtn->btn->addEventListener(pv::EventType::Click,
                                                   [this](pv::Event& e) { favBtn->showAddFav(e); });

    // The rows come only after construction, and later pages add more, so the height is checked
    // repeatedly until it passes the limit.
    heightPoll.onTick([this] { checkBoxSize(); });
    heightPoll.start();
    btnTimer.onTick([this] { checkPos(); });
}

resultsScreen::~resultsScreen() = default;

void resultsScreen::checkBoxSize() {
    if (!resultsPane)
        return;
    if (resultsPane->height() > scrollableHeight) {
        statics::resultsDiff = 50;
        // The resting y, read before a press can drag the listing; checkPos() measures the lower
        // bound from it.
        intY = resultsPane->y();
        heightPoll.stop();
        m_press = resultsPane->addEventListener(pv::EventType::PointerDown, [this](pv::Event& e) {
            _mouseDownHandler(static_cast<pv::PointerEvent&>(e));
        });
    } else {
        // Too short to scroll: every tap on a row counts.
        statics::resultsDiff = 5;
    }
}

// Undoes the screen's scale: at 0.75 on an unscaled host, a move of 75 on the stage is 100 here.
double resultsScreen::localY(double stageX, double stageY) const {
    return globalToLocal({stageX, stageY}).y;
}

void resultsScreen::_mouseDownHandler(const pv::PointerEvent& e) {
    statics::resultsDiff = 100;
    runtime().tweens().killTweensOf(*resultsPane);
    _y1 = _y2 = localY(e.stageX, e.stageY);
    m_drag.intYMove = m_drag.newYMove = e.stageY;
    _t1 = _t2 = runtime().now();
    // Vertical only, and in practice without bound.
    resultsPane->startDrag(false, pv::Rect{resultsPane->x(), resultsPane->y() - 9999, 0, 9999999});
    pv::Stage& stage = runtime().stage();
    m_stageMove = stage.addEventListener(pv::EventType::PointerMove, [this](pv::Event& ev) {
        _mouseMoveHandler(static_cast<pv::PointerEvent&>(ev));
    });
    m_stageUp = stage.addEventListener(pv::EventType::PointerUp, [this](pv::Event& ev) {
        _mouseUpHandler(static_cast<pv::PointerEvent&>(ev));
    });
}

void resultsScreen::_mouseMoveHandler(const pv::PointerEvent& e) {
    // Keeps the sample before the latest, so a release is measured over more than the last step.
    // With moves to 400 at 100 ms and 380 at 116 ms, then a release at 376 at 120 ms, the flick is
    // -24 in 20 ms.
    _y2 = _y1;
    _t2 = _t1;
    _y1 = localY(e.stageX, e.stageY);
    _t1 = runtime().now();
    m_drag.newYMove = e.stageY;
}

void resultsScreen::_mouseUpHandler(const pv::PointerEvent& e) {
    // The row's click comes right after this release and reads the distance of this very touch.
    statics::resultsDiff = std::abs(e.stageY - m_drag.intYMove);
    m_drag.newYMove = e.stageY;
    runtime().tweens().killTweensOf(*resultsPane);
    endDrag();

    const double speed = pointerSpeed(localY(e.stageX, e.stageY) - _y2, runtime().now() - _t2);
    throwBy(throwDistance(resultsThrows, speed).value_or(0));

    if (!btnTimer.running())
        btnTimer.start();
}

void resultsScreen::endDrag() {
    if (resultsPane)
        resultsPane->stopDrag();
    m_stageMove.reset();
    m_stageUp.reset();
}

void resultsScreen::throwBy(double distance) {
    if (distance == 0)
        return;
    springTo(resultsPane->y() + distance);
}

void resultsScreen::springTo(double y) {
    runtime().tweens().killTweensOf(*resultsPane);
    runtime().tweens().to(*resultsPane, springSeconds, {{pv::TweenProp::Y, y}}, pv::ease::quintOut);
}

void resultsScreen::checkPos() {
    if (!resultsPane)
        return;
    bool sprang = false;
    if (resultsPane->y() > 0) {
        springTo(0);
        sprang = true;
    }
    // The lower bound follows the listing's height, so a new page lets it go further.
    const double lowest = intY - resultsPane->height() + bottomReach;
    // With a resting y of 0 and a height of 2000, lowest is -1700: a listing at -1900 springs back
    // to -1700, which leaves its bottom at 300.
    if (resultsPane->y() < lowest) {
        springTo(lowest);
        sprang = true;
    }
    if (sprang && m_line.generation == generation::first)
        btnTimer.stop();
}

// Takes effect once, whether the click or dismiss() comes first. The screen stays on its host, as
// removing it is the opener's part.
void resultsScreen::stopTimer() {
    if (m_closed)
        return;
    m_closed = true;
    if (resultsPane && resultsPane->myBox) {
        pv::Container* box = resultsPane->myBox;
        while (box->numChildren() > 2)
            box->removeChildAt(box->numChildren() - 1);
    }
    // Left running, the poll would go on writing resultsDiff, which is shared beyond this screen.
    heightPoll.stop();
    btnTimer.stop();
    killResultsTimer.stop();
    m_back.reset();
    m_favClick.reset();
    // A finger still down on the listing lets go of it; the closed screen moves no more.
    endDrag();
    m_press.reset();
    if (resultsPane)
        runtime().tweens().killTweensOf(*resultsPane);
    runtime().collectGarbage();
}

} // namespace app
