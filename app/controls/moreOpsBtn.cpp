#include "app/controls/moreOpsBtn.h"

#include "app/core/appContext.h"
#include "platform/display/Runtime.h"

namespace app {

namespace {
constexpr const char* appDataStore = "appData";
} // namespace

moreOpsBtn::moreOpsBtn(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "moreOpsBtn")
    , m_ctx(ctx) {
    auto& appData = ctx.services.stores.open(appDataStore);
    const bool shownBefore = pv::json::toBoolean(appData.get("optionsDemo"));
    // An unset count (loading never finished) is no number, and NaN is not above 5.
    if (shownBefore || !(pv::json::toNumber(appData.get("launchCount")) > 5))
        return;
    m_tip = rt.createAs<pv::Clip>("optionsDemo");
    // The tile is built with its form's art, before it stands on the form: the tip goes over the
    // whole form once the form has been built, at the next tick.
    m_added = rt.juggler().delay(0, [this] {
        if (parent())
            showTip();
    });
}

moreOpsBtn::~moreOpsBtn() = default;

void moreOpsBtn::showTip() {
    m_added.reset();
    if (!m_tip)
        return;
    pv::Clip* shown = parent()->addChild(std::move(m_tip));
    m_tipShown = shown;
    if (auto* ok = shown->find("okBtn"))
        m_ok = ok->addEventListener(pv::EventType::Click, [this](pv::Event&) {
            m_ok.reset();
            if (pv::Clip* tip = m_tipShown.get())
                tip->setX(parkedX);
        });
    auto& appData = m_ctx.services.stores.open(appDataStore);
    appData.set("optionsDemo", "completed");
    appData.flush();
}

} // namespace app
