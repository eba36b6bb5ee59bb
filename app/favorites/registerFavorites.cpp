#include "display/Runtime.h"
#include "favorites/addFavBtn.h"
#include "favorites/saveFavorite.h"

namespace app {

// Links the classes of this part of the app to their drawn clips.
void registerFavoritesClasses(pv::Runtime& rt) {
    // A new world of the app has sent no search yet and shows no save dialog.
    saveFavorite::resetStatics();
    rt.registerClass<saveFavorite>("saveFavorite");
    rt.registerClass<addFavBtn>("addFavBtn");
}

} // namespace app
