/*
 * Ties the app's classes to one runtime by running each feature's registration function in turn,
 * and hands out the asset folder path fixed at build time. Registration has to come before the
 * first clip is created by name, since it tells the runtime which class to build.
 */
#include "app/assets/registry.h"

#include "app/core/appContext.h"
#include "platform/display/Runtime.h"

namespace app {

// A new group needs both a declaration here and a call in registerAppClasses.
void registerControlsClasses(pv::Runtime& rt, appContext& ctx);
void registerSaveClasses(pv::Runtime& rt, appContext& ctx);
void registerResultsClasses(pv::Runtime& rt, appContext& ctx);
void registerKeywordClasses(pv::Runtime& rt);
void registerAmmoClasses(pv::Runtime& rt, appContext& ctx);
void registerAmmoFilterClasses(pv::Runtime& rt, appContext& ctx);
void registerGearClasses(pv::Runtime& rt, appContext& ctx);
void registerFavoritesClasses(pv::Runtime& rt, appContext& ctx);
void registerShellClasses(pv::Runtime& rt, appContext& ctx);

void registerAppClasses(pv::Runtime& rt, appContext& ctx) {
    registerControlsClasses(rt, ctx);
    registerSaveClasses(rt, ctx);
    registerResultsClasses(rt, ctx);
    registerKeywordClasses(rt);
    registerAmmoClasses(rt, ctx);
    registerAmmoFilterClasses(rt, ctx);
    registerGearClasses(rt, ctx);
    registerFavoritesClasses(rt, ctx);
    registerShellClasses(rt, ctx);
}

const char* defaultAssetsFolder() {
    return PLUVENAR_ASSETS_DIR;
}

} // namespace app
