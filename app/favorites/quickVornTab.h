#pragma once

#include "platform/display/Clip.h"
#include "platform/time/Juggler.h"

#include <cstdint>
#include <limits>

namespace app {

class appContext;

/// The quick-search tab at the side of the home screen. Its handle is dragged sideways and thrown
/// by the speed of the release; a snap check every 100 ms then opens it whole (x 0) or slides it
/// back to its rest x, where only the handle shows. The home screen places it, records its rest x
/// and stops or starts the snap check as the tiles slide.
class quickVornTab : public pv::Clip {
public:
    static constexpr uint32_t snapTickMs = 100;
    static constexpr double slideTime = 0.7;
    static constexpr double restXPortrait = -640;
    static constexpr double restXLandscape = -463.85;

    quickVornTab(pv::Runtime& rt, appContext& ctx);
    ~quickVornTab() override;

    /// Slides the tab shut, without its snap check.
    void slideBack();

    /// Runs the snap check every 100 ms while the tab settles.
    pv::Timer qvPosTimer;
    /// The rest x of the current layout, where only the handle shows.
    double orgX = std::numeric_limits<double>::quiet_NaN();

private:
    struct Sample {
        double x = 0;
        uint32_t time = 0;
    };
    Sample sample() const;
    void pressed();
    void moved();
    void released();
    void checkQV();

    appContext& m_ctx;
    Sample m_last, m_previous;
    pv::Handle m_press, m_move, m_up;
};

} // namespace app
