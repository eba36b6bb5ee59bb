#pragma once

#include "platform/display/Clip.h"

#include <string>

namespace app {

/// One offer of a listing. Its drawn content `vectorBox` is filled once by the listing and then
/// replaced by a still image of itself; `touchPanel`, above it, hears the taps. A tap opens the
/// offer's redirect address in the browser, unless the finger was dragging the list.
class resultsBar : public pv::Clip {
public:
    explicit resultsBar(pv::Runtime& rt);
    ~resultsBar() override;

    /// The offer's redirect address; a row without one opens nothing.
    std::string myURL;

    pv::DisplayObject* touchPanel() const { return m_touchPanel; }

private:
    void tapped();

    pv::DisplayObject* m_touchPanel = nullptr;
    pv::Handle m_tap;
};

} // namespace app
