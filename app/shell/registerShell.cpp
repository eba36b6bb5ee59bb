/*
 * Ties clip names to the classes that serve them, so that creating "shareSocial" through the
 * runtime, say, yields a shareSocial object.
 */
#include "app/core/appContext.h"
#include "app/shell/ads.h"
#include "app/shell/emailConfirmation.h"
#include "app/shell/logoWVersion.h"
#include "app/shell/shareSocial.h"
#include "app/shell/startScreen.h"
#include "platform/display/Runtime.h"

namespace app {

// Links the classes of this part of the app to their drawn clips.
void registerShellClasses(pv::Runtime& rt, appContext& ctx) {
    registerWith<startScreen>(rt, "startScreen", ctx);
    rt.registerClass<logoWVersion>("logoWVersion");
    registerWith<ads>(rt, "ads", ctx);
    registerWith<emailConfirmation>(rt, "emailConfirmation", ctx);
    registerWith<shareSocial>(rt, "shareSocial", ctx);
    // `slot` is captured by value because the factory can run after the loop has ended; `ctx` is
    // held by reference and must outlive the registrations.
    for (int slot = 1; slot <= 4; ++slot)
        rt.registerClass("ad" + std::to_string(slot), [&ctx, slot](pv::Runtime& r) {
            return pv::Owned<pv::DisplayObject>(new adSlot(r, ctx, slot));
        });
}

} // namespace app
