#include "app/assets/registry.h"

#include "platform/display/Runtime.h"
#include "app/shell/ads.h"
#include "app/shell/logoWVersion.h"
#include "app/shell/startScreen.h"

namespace app {

void registerControlsClasses(pv::Runtime& rt);
void registerResultsClasses(pv::Runtime& rt);
void registerFavoritesClasses(pv::Runtime& rt);

void registerAppClasses(pv::Runtime& rt) {
    registerControlsClasses(rt);
    registerResultsClasses(rt);
    registerFavoritesClasses(rt);
    rt.registerClass<startScreen>("startScreen");
    rt.registerClass<logoWVersion>("logoWVersion");
    rt.registerClass<ads>("ads");
    rt.registerClass<ad1>("ad1");
    rt.registerClass<ad2>("ad2");
    rt.registerClass<ad3>("ad3");
    rt.registerClass<ad4>("ad4");
}

const char* defaultAssetsFolder() {
    return PLUVENAR_ASSETS_DIR;
}

} // namespace app
