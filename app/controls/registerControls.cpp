#include "display/Runtime.h"

namespace app {

// Links the classes of this part of the app to their drawn clips.
void registerControlsClasses(pv::Runtime& rt) {
    (void)rt;
}

} // namespace app
