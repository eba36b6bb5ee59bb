#pragma once

#include "platform/display/Clip.h"

#include <string>

namespace app {

/// One stored favourite in the favourites panel: its name is drawn in `favName`; the panel also
/// gives it the stored request address and favourite type.
class favBar : public pv::Clip {
public:
    explicit favBar(pv::Runtime& rt)
        : Clip(rt, "favBar") {}

    std::string myURL;
    std::string myType;
};

} // namespace app
