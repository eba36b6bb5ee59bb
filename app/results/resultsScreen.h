#pragma once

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
    enum class generation { first, second };

    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    static constexpr double scrollableHeight = 950;
    static constexpr uint32_t heightPollMs = 100;
    static constexpr uint32_t boundsCheckMs = 500;
    static constexpr uint32_t autoCloseMs = 3150000;
    static constexpr double springSeconds = 0.7;
    /// How far the listing's bottom may rise above its resting top before it springs back.
    static constexpr double bottomReach = 300;

    resultsScreen(pv::Runtime& rt, const std::string& artName, generation gen);
    ~resultsScreen() override;

    generation screenGeneration() const { return m_generation; }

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

protected:
    // The press and latest positions on the stage, shared by the screens of one class.
    virtual double& intYMoveShared() = 0;
    virtual double& newYMoveShared() = 0;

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

    generation m_generation;
    bool m_closed = false;
    pv::Handle m_back, m_favClick, m_press, m_stageMove, m_stageUp;
};

/// One screen class: its own pair of drag statics.
template <class Self> class resultsScreenOf : public resultsScreen {
public:
    static inline double intYMove = NaN;
    static inline double newYMove = NaN;

protected:
    resultsScreenOf(pv::Runtime& rt, const std::string& artName, generation gen)
        : resultsScreen(rt, artName, gen) {}
    double& intYMoveShared() override { return intYMove; }
    double& newYMoveShared() override { return newYMove; }
};

// Handgun, rifle and rimfire results from the forms and quick search.
class genericSearchResults final : public resultsScreenOf<genericSearchResults> {
public:
    explicit genericSearchResults(pv::Runtime& rt)
        : resultsScreenOf(rt, "genericSearchResults", generation::first) {}
};
// The same screen under the name the ammunition favourites re-run into.
class ammoSearchResults final : public resultsScreenOf<ammoSearchResults> {
public:
    explicit ammoSearchResults(pv::Runtime& rt)
        : resultsScreenOf(rt, "ammoSearchResults", generation::first) {}
};
class shotgunSearchResults final : public resultsScreenOf<shotgunSearchResults> {
public:
    explicit shotgunSearchResults(pv::Runtime& rt)
        : resultsScreenOf(rt, "shotgunSearchResults", generation::second) {}
};
// The one screen without a top bar.
class gunSearchResults final : public resultsScreenOf<gunSearchResults> {
public:
    explicit gunSearchResults(pv::Runtime& rt)
        : resultsScreenOf(rt, "gunSearchResults", generation::second) {}
};
class magSearchResults final : public resultsScreenOf<magSearchResults> {
public:
    explicit magSearchResults(pv::Runtime& rt)
        : resultsScreenOf(rt, "magSearchResults", generation::second) {}
};
class brassSearchResults final : public resultsScreenOf<brassSearchResults> {
public:
    explicit brassSearchResults(pv::Runtime& rt)
        : resultsScreenOf(rt, "brassSearchResults", generation::second) {}
};
class bulletsSearchResults final : public resultsScreenOf<bulletsSearchResults> {
public:
    explicit bulletsSearchResults(pv::Runtime& rt)
        : resultsScreenOf(rt, "bulletsSearchResults", generation::second) {}
};
class powderSearchResults final : public resultsScreenOf<powderSearchResults> {
public:
    explicit powderSearchResults(pv::Runtime& rt)
        : resultsScreenOf(rt, "powderSearchResults", generation::second) {}
};
class primerSearchResults final : public resultsScreenOf<primerSearchResults> {
public:
    explicit primerSearchResults(pv::Runtime& rt)
        : resultsScreenOf(rt, "primerSearchResults", generation::second) {}
};
class miscSearchResults final : public resultsScreenOf<miscSearchResults> {
public:
    explicit miscSearchResults(pv::Runtime& rt)
        : resultsScreenOf(rt, "miscSearchResults", generation::second) {}
};

} // namespace app
