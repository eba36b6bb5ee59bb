#include "app/core/appContext.h"
#include "app/favorites/QVOverlay2.h"
#include "app/favorites/favBar.h"
#include "app/favorites/favBarWithLP.h"
#include "app/favorites/favorite.h"
#include "app/favorites/quickVornTab.h"
#include "platform/display/Runtime.h"

namespace app {

// Links the classes of this part of the app to their drawn clips.
void registerFavoritesClasses(pv::Runtime& rt, appContext& ctx) {
    rt.registerClass<favorite>("favorite");
    registerWith<favBar>(rt, "favBar", ctx);
    registerWith<quickVornTab>(rt, "quickVornTab", ctx);
    registerWith<favBarWithLP>(rt, "favBarWithLP", ctx);
    rt.registerClass<QVOverlay2>("QVOverlay2");
}

} // namespace app
