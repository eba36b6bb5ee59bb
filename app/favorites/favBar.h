#pragma once

#include "app/core/apiRequest.h"
#include "app/results/resultsOpener.h"
#include "platform/display/Clip.h"
#include "platform/time/Juggler.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pv {
class TextField;
}

namespace app {

class appContext;
class resultsScreen;

/// One stored favourite in the favourites panel. A tap sends its stored search again and shows
/// the reply on the results screen of its favourite type, on the home screen; a swipe reveals its
/// delete button, and a later tap on the row hides it again. Taps and swipes count only while the
/// panel's tap guard `startScreen::favDiff` says the finger did not drag the list.
///
/// The home screen fills `favName`, `myURL` and `myType` from one stored favourite.
class favBar : public pv::Clip {
public:
    static constexpr uint32_t checkMs = 100;
    static constexpr uint32_t runDelayMs = 100;
    static constexpr uint32_t deleteGuardMs = 1000;
    static constexpr uint32_t noticeMs = 4000;
    static constexpr double oneLineY = 8.85;
    static constexpr double twoLinesY = -4.15;
    /// How much narrower the row gets to reveal its delete button.
    static constexpr double deleteRoom = 75;
    static constexpr double noticeY = 300;
    /// How far to the side a finger may go between press and release and still tap the row.
    static constexpr double sidewaysSlack = 50;
    /// The drawn placeholder of the name.
    static constexpr const char* placeholder = "Title";

    favBar(pv::Runtime& rt, appContext& ctx);
    ~favBar() override;

    /// Runs the favourite: the spinner, then 100 ms later the request, then the results.
    void loadSearch();
    /// Sends `myURL` as stored.
    void getObj();
    void btnSwipe();
    void cancelDelete();
    void deleteFav();

    std::string myURL;
    std::string myType;

    pv::DisplayObject* btn = nullptr;
    pv::TextField* favName = nullptr;
    pv::DisplayObject* deleteBtn = nullptr;
    pv::TextField* removeSwitch = nullptr;

    /// The reply of the current run, once it has come (its text tells the empty result "[]").
    std::optional<apiRequest::Reply> resultObj;
    /// The results screen this row has up, if any.
    resultsScreen* newResults() const { return m_results.screen(); }
    /// The spinner of a run under way.
    pv::DisplayObject* spinner() const { return m_spinner.get(); }

    /// A results screen that a favourite row opened is up (the back key leaves the panel alone).
    static inline bool resultsOnStage = false;

private:
    pv::Container* homeScreen() const;
    void listenForRuns();
    void placeName();
    void checkReply();
    void showResults();
    void failed();
    void resultsClosed();
    void showNotice(resultsScreen& over);
    void addSide(pv::Container& home);
    void removeSide();
    void addSpinner();
    void removeSpinner();
    void resizeTo(double shift, double seconds);

    appContext& m_ctx;
    std::unique_ptr<apiRequest> m_request;
    resultsOpener m_results;
    pv::Timer m_nameCheck;
    pv::Timer m_poll;
    pv::Weak<pv::DisplayObject> m_spinner;
    pv::Weak<pv::Container> m_side;
    // Each run waits for its own reply: a late one of an earlier run is not shown.
    uint64_t m_run = 0;
    double m_btnWidth = 0, m_nameWidth = 0;
    double m_pressX = std::numeric_limits<double>::quiet_NaN();
    struct notice {
        pv::Weak<pv::DisplayObject> clip;
        pv::Handle timer;
    };
    std::vector<notice> m_notices;
    pv::Handle m_press, m_click, m_swipe, m_runDelay, m_guard, m_cancelClick, m_deleteClick, m_backKey;
};

} // namespace app
