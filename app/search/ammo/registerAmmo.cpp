#include "app/core/appContext.h"
#include "app/search/ammo/ammoForms.h"
#include "app/search/form/formChooser.h"
#include "app/search/form/searchForm.h"
#include "platform/display/Runtime.h"

namespace app {

namespace {

// Portrait: one column; landscape: handgun and shotgun, then rimfire and rifle.
constexpr chooserKind ammoKinds[] = {
    {"handgun", "handgunSearchForm", "/AppHandGunSearch", 92, 120, 20, 120},
    {"rifle", "rifleSearchForm", "/AppRifleSearch", 92, 236, 484, 240},
    {"rimfire", "rimfireSearchForm", "/AppRimfireSearch", 92, 352, 20, 240},
    {"shotgun", "shotgunSearchForm", "/AppShotGunSearch", 92, 468, 484, 120},
};
constexpr chooserRow ammoChooser = {"ammoSelect", "ammoType", ammoKinds, true};

} // namespace

// Links the ammunition chooser and the four ammunition forms to their drawn clips.
void registerAmmoClasses(pv::Runtime& rt, appContext& ctx) {
    registerChooser(rt, ctx, ammoChooser);
    for (const formRow& row : ammoFormRows())
        registerForm(rt, ctx, row);
}

} // namespace app
