#include "app/results/resultsBar.h"

#include "platform/display/Runtime.h"
#include "app/shell/Pluvenar.h"
#include "app/shell/startScreen.h"

namespace app {

resultsBar::resultsBar(pv::Runtime& rt)
    : Clip(rt, "resultsBar") {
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
    if (!startScreen::tapAllowed(startScreen::resultsDiff) || myURL.empty())
        return;
    if (void* ctx = runtime().appContext())
        static_cast<Pluvenar*>(ctx)->services().links.open(myURL);
}

} // namespace app
