#include "app/core/appContext.h"
#include "app/search/ammo/ammoForms.h"
#include "app/search/ammo/ammoSelect.h"
#include "app/search/form/searchForm.h"
#include "platform/display/Runtime.h"

namespace app {

// Links the ammunition chooser and the four ammunition forms to their drawn clips.
void registerAmmoClasses(pv::Runtime& rt, appContext& ctx) {
    registerWith<ammoSelect>(rt, "ammoSelect", ctx);
    for (const formRow& row : ammoFormRows())
        registerForm(rt, ctx, row);
}

} // namespace app
