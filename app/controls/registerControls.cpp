#include "controls/listGlow.h"
#include "controls/listItems.h"
#include "controls/listRow.h"
#include "controls/myBtn.h"
#include "controls/pickerList.h"
#include "display/Runtime.h"

namespace app {

// Links the classes of this part of the app to their drawn clips.
void registerControlsClasses(pv::Runtime& rt) {
    rt.registerClass<myBtn>("myBtn");
    rt.registerClass<listGlow>("listGlow");
    rt.registerClass<pickerList>("pickerList");
    rt.registerClass<listItems>("listItems");
    rt.registerClass<lightListBtn>("lightListBtn");
    rt.registerClass<darkListBtn>("darkListBtn");
    rt.registerClass<listHeading>("listHeading");
}

} // namespace app
