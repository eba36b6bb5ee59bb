#include "display/Runtime.h"
#include "favorites/addFavBtn.h"
#include "favorites/saveFavorite.h"

namespace app {

// Links the classes of this part of the app to their drawn clips.
void registerFavoritesClasses(pv::Runtime& rt) {
    rt.registerClass<saveFavorite>("saveFavorite");
    rt.registerClass<addFavBtn>("addFavBtn");
}

} // namespace app
