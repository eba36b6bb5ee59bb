#pragma once

#include "platform/display/Clip.h"

#include <string>

namespace app {

class appContext;

/// One offer of a listing. Its drawn content `vectorBox` is filled once by the listing and then
/// replaced by a still image of itself; `touchPanel`, above it, hears the taps. A tap opens the
/// offer's redirect address in the browser, unless the finger was dragging the list.
class resultsBar : public pv::Clip {
public:
    resultsBar(pv::Runtime& rt, appContext& ctx);
    ~resultsBar() override;

    /// The offer's redirect address; a row without one opens nothing.
    std::string myURL;

    pv::DisplayObject* touchPanel() const { return m_touchPanel; }

private:
    void tapped();

    appContext& m_ctx;
    pv::DisplayObject* m_touchPanel = nullptr;
    pv::Handle m_tap;
};

} // namespace app
