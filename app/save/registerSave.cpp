#include "platform/display/Runtime.h"
#include "app/save/addFavBtn.h"
#include "app/save/saveFavorite.h"

namespace app {

// Links the classes of this part of the app to their drawn clips.
void registerFavoritesClasses(pv::Runtime& rt) {
    rt.registerClass<saveFavorite>("saveFavorite");
    rt.registerClass<addFavBtn>("addFavBtn");
}

} // namespace app
