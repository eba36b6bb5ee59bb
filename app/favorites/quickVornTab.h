#pragma once

#include "app/core/apiRequest.h"
#include "app/core/homeHooks.h"
#include "platform/display/Clip.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"
#include "platform/time/Juggler.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace app {

class appContext;

/// One element of the popular-calibers reply, each value as received (text or number).
struct popularCaliber {
    pv::json::Value caliber_id;
    pv::json::Value caliber_name;
    pv::json::Value gun;
    pv::json::Value cpr;
};

/// The quick-search tab at the side of the home screen. Its handle is dragged sideways and thrown
/// by the speed of the release; a snap check every 100 ms then opens it whole (x 0) or slides it
/// back to its rest x, where only the handle shows. The home screen places it, records its rest x
/// and stops or starts the snap check as the tiles slide.
///
/// The tab lists the popular calibers that the service names, one `favBarWithLP` row each with its
/// price per round, in `myBox`, which scrolls by drag and flick and settles inside a 900-unit view.
/// A failed list request puts the tab's own try-again overlay on the stage.
class quickVornTab : public pv::Clip, public quickVornList {
public:
    static constexpr uint32_t snapTickMs = 100;
    static constexpr double slideTime = 0.7;
    static constexpr double restXPortrait = -640;
    static constexpr double restXLandscape = -463.85;

    static constexpr const char* popularQuery = "list_popular_calibers=15";
    /// The request asks for 15; a longer reply is cut there.
    static constexpr size_t popularCount = 15;
    static constexpr double rowX = 78;
    static constexpr double firstRowY = 140;
    static constexpr double rowPitch = 80;
    static constexpr double rowFadeTime = 0.5;
    static constexpr double refreshTime = 0.3;
    static constexpr double settleTime = 0.7;
    /// The height of the list's view, in the tab's units.
    static constexpr double viewHeight = 900;
    /// The guard value of a flick: never a tap.
    static constexpr double flickDiff = 90;
    /// The list box's own drawn children, before the rows.
    static constexpr int drawnBoxChildren = 2;

    quickVornTab(pv::Runtime& rt, appContext& ctx);
    ~quickVornTab() override;

    /// Slides the tab shut, without its snap check.
    void slideBack();

    /// Runs the snap check every 100 ms while the tab settles.
    pv::Timer qvPosTimer;
    /// The rest x of the current layout, where only the handle shows.
    double orgX = std::numeric_limits<double>::quiet_NaN();

    /// Requests the list and builds the rows; the box is hidden until they are built.
    void getQV() override;
    /// Puts the try-again overlay on the stage, unless it is there already.
    void noInternet();
    void tryAgain();
    /// One row per record of `vornArray`.
    void loadFavs();
    /// The refresh button: the box back to the top, the rows removed, the list requested again.
    void refreshData();
    /// The settle step of the list.
    void checkPOS();

    std::vector<popularCaliber> vornArray;
    pv::Container* myBox = nullptr;
    /// The try-again overlay, made once with the tab; on the stage while a failure is shown.
    pv::Clip* showTry() const { return m_tryOwned ? m_tryOwned.get() : m_tryOnStage.get(); }
    bool tryUp() const { return static_cast<bool>(m_tryOnStage); }

    /// Stage y at the press on the list and at its latest move or release.
    static inline double intYMove = std::numeric_limits<double>::quiet_NaN();
    static inline double newYMove = std::numeric_limits<double>::quiet_NaN();

    /// The service address of a record's search, with the quick-search pass value. The values from
    /// the reply are URI-component encoded, so that no reply can add keys to the query.
    static std::string rowAddress(const pv::settings::Settings& settings, const popularCaliber& record);
    /// Where the settle step takes a box at `y` that is `height` high: 0 at the top, 900 - height
    /// at the bottom of a box taller than the view; `y` itself when it is inside.
    static double settledY(double y, double height);

private:
    struct Sample {
        double at = 0;
        uint32_t time = 0;
    };
    Sample sample() const;
    Sample boxSample() const;
    void pressed();
    void moved();
    void released();
    void checkQV();
    void listReceived(const apiRequest::Reply& reply);
    void listFailed();
    void boxPressed();
    void boxMoved();
    void boxReleased();
    void layTryOverlay();
    void showBox(bool shown);

    appContext& m_ctx;
    Sample m_last, m_previous;
    Sample m_boxLast, m_boxPrevious;
    std::unique_ptr<apiRequest> m_request;
    pv::Owned<pv::Clip> m_tryOwned;
    pv::Weak<pv::Clip> m_tryOnStage;
    /// Rows a refresh took out while their stack is up; each goes when its stack closes.
    std::vector<pv::Owned<pv::DisplayObject>> m_retired;
    pv::Handle m_press, m_move, m_up;
    pv::Handle m_refresh, m_boxPress, m_boxMove, m_boxUp, m_tryClick, m_tryTurn, m_sweep;
};

} // namespace app
