#pragma once

#include "platform/display/Clip.h"

namespace app {

class appContext;
class startScreen;

/// The mail dialog of the home screen: "yes" hands the support mail with the device report to
/// the mail app and closes the dialog, "no" only closes it. The home screen holds it in
/// `confExit` while it is up.
///
///     emailConfirmation::open(home);   // the click on the home screen's emailBtn
class emailConfirmation : public pv::Clip {
public:
    emailConfirmation(pv::Runtime& rt, appContext& ctx);

    /// Puts a fresh dialog on top of the home screen, unless a dialog is up, and hides the banner.
    static void open(startScreen& home);

private:
    void send(startScreen& home);
    void close(startScreen& home);

    appContext& m_ctx;
    pv::Handle m_yes, m_no;
};

} // namespace app
