#pragma once

#include "platform/device/LinkOpener.h"
#include "platform/display/Clip.h"

#include <string>

namespace app {

class appContext;
class startScreen;

/// The share panel of the home screen: a press on `fbBtn` or `tweetBtn` opens the app's share
/// page on that site, a press on `smsBtn` the SMS composer with the store links. The home screen
/// closes it on a release of `closeBtn`, `fbBtn` or `tweetBtn`, so the back key closes it with a
/// release on `closeBtn`.
///
///     shareSocial::open(home);   // the click on the home screen's shareBtn
class shareSocial : public pv::Clip {
public:
    shareSocial(pv::Runtime& rt, appContext& ctx);

    /// Opens `url` outside the app. "_popup" asks for a new window, which on a device is the
    /// browser's new window; the app never runs inside a web page, so there is no pop-up bridge.
    static void openPage(pv::device::LinkOpener& links, const std::string& url, const std::string& window);

    /// Puts a fresh panel on top of the home screen, unless one is up, and hides the banner.
    static void open(startScreen& home);
    /// Where the panel stands: centred on the wide stage and raised into it in landscape.
    static void place(pv::DisplayObject& panel, bool landscape);

private:
    void close(startScreen& home);

    appContext& m_ctx;
    pv::Handle m_fbPress, m_tweetPress, m_smsPress;
    pv::Handle m_closeReleases[3];
};

} // namespace app
