/*
 * Shows the share panel on the home screen and turns presses into outgoing links. The link buttons
 * act on the press, through listeners made in the constructor; closing hangs on the release,
 * through listeners that open adds because they need the home screen. The home screen's
 * `sharePanel` marks the panel as up: open returns while it is set, and close empties it.
 */
#include "app/shell/shareSocial.h"

#include "app/core/appContext.h"
#include "app/shell/startScreen.h"
#include "app/shell/supportLinks.h"
#include "platform/display/Runtime.h"

namespace app {

namespace {
// The panel is drawn on the 640-wide portrait canvas.
constexpr double panelWidth = 640;
constexpr double landscapeY = -100;
} // namespace

shareSocial::shareSocial(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "shareSocial")
    , m_ctx(ctx) {
    auto onPress = [this](const char* name, std::function<void()> act) {
        pv::DisplayObject* button = find(name);
        return button ? button->addEventListener(pv::EventType::PointerDown, [act](pv::Event&) { act(); })
                      : pv::Handle();
    };
    const auto& s = ctx.services.settings;
    pv::device::LinkOpener& links = ctx.services.links;
    // The handlers hold references to the settings and the link opener, so a link is built from
    // the settings as they stand at the press.
    m_fbPress = onPress("fbBtn", [&links, &s] { openPage(links, facebookShareLink(s), "_popup"); });
    m_tweetPress = onPress("tweetBtn", [&links, &s] { openPage(links, tweetLink(s), "_popup"); });
    m_smsPress =
        onPress("smsBtn", [&links, &s] { links.open(smsLink(s, isIosDevice(startScreen::thisDeviceMan))); });
}

void shareSocial::openPage(pv::device::LinkOpener& links, const std::string& url, const std::string& window) {
    // Any window name leaves for the browser; "_popup" becomes its new window ("_blank").
    (void)window;
    links.open(url);
}

void shareSocial::open(startScreen& home) {
    if (home.sharePanel)
        return;
    auto made = home.runtime().createAs<shareSocial>("shareSocial");
    if (!made)
        return;
    shareSocial* panel = home.addChild(std::move(made));
    home.sharePanel = panel;
    home.hideBannerForDialog();
    place(*panel, startScreen::isLandscape());
    // `smsBtn` is absent, so its release leaves the panel up. Each entry uses the slot of the same
    // index in `m_closeReleases`, which has room for three.
    const char* closers[] = {"closeBtn", "fbBtn", "tweetBtn"};
    for (size_t i = 0; i < std::size(closers); ++i)
        if (pv::DisplayObject* button = panel->find(closers[i]))
            panel->m_closeReleases[i] = button->addEventListener(
                pv::EventType::PointerUp, [panel, &home](pv::Event&) { panel->close(home); });
}

// With sWidth at 960 the landscape x is (960 - 640) / 2 = 160, so sWidth must be up to date before
// the call.
void shareSocial::place(pv::DisplayObject& panel, bool landscape) {
    if (landscape)
        panel.setPosition((startScreen::sWidth - panelWidth) / 2, landscapeY);
    else
        panel.setPosition(0, 0);
}

void shareSocial::close(startScreen& home) {
    for (pv::Handle& h : m_closeReleases)
        h.reset();
    home.removeChild(this);
    home.showBannerAfterDialog();
    home.sharePanel.reset();
}

} // namespace app
