#pragma once

#include "platform/display/Clip.h"

namespace app {

/// The logo of the loading screen, with the app's version under it.
class logoWVersion : public pv::Clip {
public:
    explicit logoWVersion(pv::Runtime& rt);
};

} // namespace app
