#include "app/core/appContext.h"
#include "app/search/ammo/advancedSearchOptions.h"
#include "platform/display/Runtime.h"

namespace app {

// Links the classes of the ammunition search to their drawn clips. The filter screen needs
// nothing of the app's services; the forms of this folder will.
void registerAmmoFilterClasses(pv::Runtime& rt, appContext& /*ctx*/) {
    rt.registerClass<advancedSearchOptions>("advancedSearchOptions");
}

} // namespace app
