#include "app/core/appContext.h"
#include "app/save/addFavBtn.h"
#include "app/save/saveFavorite.h"
#include "platform/display/Runtime.h"

namespace app {

// Links the classes of this part of the app to their drawn clips.
void registerSaveClasses(pv::Runtime& rt, appContext& ctx) {
    registerWith<saveFavorite>(rt, "saveFavorite", ctx);
    rt.registerClass<addFavBtn>("addFavBtn");
}

} // namespace app
