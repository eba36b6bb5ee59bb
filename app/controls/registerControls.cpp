/*
 * Maps the names of the picker's drawn clips, and of the more-options tile, to the classes that
 * run them; the tile is the one that needs ctx.
 */
#include "app/controls/listGlow.h"
#include "app/controls/listItems.h"
#include "app/controls/listRow.h"
#include "app/controls/moreOpsBtn.h"
#include "app/controls/myBtn.h"
#include "app/controls/pickerList.h"
#include "app/core/appContext.h"
#include "platform/display/Runtime.h"

namespace app {

// Links the classes of this part of the app to their drawn clips.
void registerControlsClasses(pv::Runtime& rt, appContext& ctx) {
    registerWith<moreOpsBtn>(rt, "moreOpsBtn", ctx);
    rt.registerClass<myBtn>("myBtn");
    // The same class as myBtn on other art, so a factory passes the art name that the default
    // argument would otherwise set to myBtn.
    rt.registerClass("pickerTile",
                     [](pv::Runtime& r) { return pv::Owned<pv::DisplayObject>(new myBtn(r, "pickerTile")); });
    rt.registerClass<listGlow>("listGlow");
    rt.registerClass<pickerList>("pickerList");
    rt.registerClass<listItems>("listItems");
    rt.registerClass<lightListBtn>("lightListBtn");
    rt.registerClass<darkListBtn>("darkListBtn");
    rt.registerClass<listHeading>("listHeading");
}

} // namespace app
