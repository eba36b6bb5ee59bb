#pragma once

namespace pv {
class Runtime;
}

namespace app {

/// Links the app's classes to their drawn clips, so creating a clip by name builds its class.
void registerAppClasses(pv::Runtime& rt);

/// The folder of the drawn clips in the source tree (the build knows it).
const char* defaultAssetsFolder();

} // namespace app
