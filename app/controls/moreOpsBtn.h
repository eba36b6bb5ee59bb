#pragma once

#include "platform/display/Clip.h"

namespace app {

class appContext;

/// The more-options tile of the ammunition forms (the form's `advancedBtn`; its clicks are the
/// form's). The first time such a tile is built after the app was launched more than five times,
/// it shows the one-time tip `optionsDemo` over the form; "completed" is stored the moment it
/// shows, and its `okBtn` parks it off the screen, where it stays until the form goes.
class moreOpsBtn : public pv::Clip {
public:
    static constexpr double parkedX = 1900;

    moreOpsBtn(pv::Runtime& rt, appContext& ctx);
    ~moreOpsBtn() override;

    /// The tip while this tile has one (shown or parked).
    pv::DisplayObject* tip() const { return m_tipShown.get(); }

private:
    void showTip();

    appContext& m_ctx;
    pv::Owned<pv::Clip> m_tip{nullptr}; // until the tile stands on its form
    pv::Weak<pv::Clip> m_tipShown;
    pv::Handle m_added, m_ok;
};

} // namespace app
