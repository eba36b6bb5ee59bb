#pragma once

namespace pv {
class Runtime;
}

namespace app {

class appContext;

/// Links the app's classes to their drawn clips, so creating a clip by name builds its class. The
/// classes reach the app through `ctx`, which must outlive `rt`'s clips.
void registerAppClasses(pv::Runtime& rt, appContext& ctx);

/// The folder of the drawn clips in the source tree (the build knows it).
const char* defaultAssetsFolder();

} // namespace app
