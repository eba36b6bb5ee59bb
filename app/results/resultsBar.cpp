#include "app/results/resultsBar.h"

#include "app/core/appContext.h"
#include "app/core/startScreenStatics.h"
#include "platform/display/Runtime.h"

namespace app {

resultsBar::resultsBar(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "resultsBar")
    , m_ctx(ctx) {
    // The drawn parts never take taps, the price box included: the whole row is one tap area.
    if (auto* box = findAs<pv::Container>("vectorBox")) {
        box->setMouseEnabled(false);
        box->setMouseChildren(false);
    }
    m_touchPanel = find("touchPanel");
    if (m_touchPanel)
        m_tap = m_touchPanel->addEventListener(pv::EventType::Click, [this](pv::Event&) { tapped(); });
}

resultsBar::~resultsBar() = default;

void resultsBar::tapped() {
    // The results screen wrote the guard as the finger lifted, just before this click.
    if (!startScreenStatics::tapAllowed(startScreenStatics::resultsDiff) || myURL.empty())
        return;
    m_ctx.services.links.open(myURL);
}

} // namespace app
