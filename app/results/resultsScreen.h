#pragma once

#include "app/lines/productLines.h"
#include "platform/display/Clip.h"
#include "platform/events/Event.h"
#include "platform/time/Juggler.h"

#include <cstdint>
#include <limits>

namespace app {

class addFavBtn;
class offerListing;

/// The layer that shows one search reply: drag-and-flick scrolling of its listing with a
/// spring-back into bounds, the tap guard `startScreen::resultsDiff` for the offer rows, the
/// add-favourite control, and its own clean-up when `backBtn` is clicked (by a tap, the back key,
/// an opener, or by itself 52.5 minutes after it was made). Openers use resultsOpener.
///
/// Two generations: the first (ammunition) stops its bounds check once it has sprung back and
/// starts it again at the next release; the second keeps checking until the close.
class resultsScreen : public pv::Clip {
public:
    using generation = scrollGeneration;

    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    static constexpr double scrollableHeight = 950;
    static constexpr uint32_t heightPollMs = 100;
    static constexpr uint32_t boundsCheckMs = 500;
    static constexpr uint32_t autoCloseMs = 3150000;
    static constexpr double springSeconds = 0.7;
    /// How far the listing's bottom may rise above its resting top before it springs back.
    static constexpr double bottomReach = 300;

    /// One of the results screens of `line`, drawn as `screenClip`.
    resultsScreen(pv::Runtime& rt, const productLine& line, std::string_view screenClip);
    ~resultsScreen() override;

    const productLine& line() const { return m_line; }
    generation screenGeneration() const { return m_line.generation; }

    /// The press and latest positions of a drag on the stage, shared by the screens of one name.
    struct dragShared {
        double intYMove = NaN;
        double newYMove = NaN;
    };
    static dragShared& sharedOf(std::string_view screenClip);

    /// The close sequence: rows dropped, every timer stopped, listeners off. Runs on the click on
    /// `backBtn`, before the opener's handler; a quick-search Modify runs it on its own.
    void stopTimer();
    bool closed() const { return m_closed; }
    /// Whether presses on the listing drag it (it was found taller than 950).
    bool scrollable() const { return static_cast<bool>(m_press); }

    pv::DisplayObject* backBtn = nullptr;
    pv::DisplayObject* bkgrnd = nullptr;
    addFavBtn* favBtn = nullptr;
    offerListing* resultsPane = nullptr;
    pv::DisplayObject* topBar = nullptr;

    double _y1 = NaN;
    double _y2 = NaN;
    uint32_t _t1 = 0;
    uint32_t _t2 = 0;
    double intY = 0;
    pv::Timer btnTimer;
    pv::Timer heightPoll;
    pv::Timer killResultsTimer;

private:
    void checkBoxSize();
    void checkPos();
    void _mouseDownHandler(const pv::PointerEvent& e);
    void _mouseMoveHandler(const pv::PointerEvent& e);
    void _mouseUpHandler(const pv::PointerEvent& e);
    void throwBy(double distance);
    void springTo(double y);
    double localY(double stageX, double stageY) const;
    void endDrag();

    const productLine& m_line;
    dragShared& m_drag;
    bool m_closed = false;
    pv::Handle m_back, m_favClick, m_press, m_stageMove, m_stageUp;
};

} // namespace app
