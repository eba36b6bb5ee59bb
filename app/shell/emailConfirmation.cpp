/*
 * Puts a yes/no mail dialog on the home screen and takes it down again. The screen's `confExit`
 * holds the open dialog and doubles as the guard against a second one. "Yes" opens the mail link
 * and then clicks "no", so both answers end in the one close path that brings the banner back.
 */
#include "app/shell/emailConfirmation.h"

#include "app/core/appContext.h"
#include "app/shell/startScreen.h"
#include "app/shell/supportLinks.h"
#include "platform/display/Runtime.h"

namespace app {

emailConfirmation::emailConfirmation(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "emailConfirmation")
    , m_ctx(ctx) {}

void emailConfirmation::open(startScreen& home) {
    if (home.confExit) // the exit prompt or another mail dialog
        return;
    auto made = home.runtime().createAs<emailConfirmation>("emailConfirmation");
    if (!made)
        return;
    emailConfirmation* dialog = home.addChild(std::move(made));
    home.confExit = dialog;
    home.hideBannerForDialog();
    // A fresh dialog has to be placed here, since the home screen's layout moves only one that is
    // already up.
    startScreen::placeConfirmation(*dialog, startScreen::isLandscape());
    if (pv::DisplayObject* yes = dialog->find("yesBtn"))
        dialog->m_yes =
            yes->addEventListener(pv::EventType::Click, [dialog, &home](pv::Event&) { dialog->send(home); });
    if (pv::DisplayObject* no = dialog->find("noBtn"))
        dialog->m_no =
            no->addEventListener(pv::EventType::Click, [dialog, &home](pv::Event&) { dialog->close(home); });
}

void emailConfirmation::send(startScreen& home) {
    const std::string& address = m_ctx.services.settings.supportAddress;
    m_ctx.services.links.open(mailLink(address, thisDeviceReport(home.appVersion)));
    if (pv::DisplayObject* no = find("noBtn"))
        no->click();
}

void emailConfirmation::close(startScreen& home) {
    home.showBannerAfterDialog();
    m_yes.reset();
    m_no.reset();
    home.removeChild(this);
    home.confExit.reset();
}

} // namespace app
