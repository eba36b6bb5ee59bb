#pragma once

#include "platform/display/Stage.h"

#include <functional>

namespace app {

/// Runs `portrait` when the device turns upright or upside down and `landscape` when it turns to
/// either side, for as long as the handle is kept. Other orientations change nothing.
inline pv::Handle onTurn(pv::Stage& stage, std::function<void()> portrait, std::function<void()> landscape) {
    return stage.addEventListener(
        pv::EventType::OrientationChange,
        [portrait = std::move(portrait), landscape = std::move(landscape)](pv::Event& e) {
            auto& turn = static_cast<pv::OrientationEvent&>(e);
            if (pv::isPortrait(turn.afterOrientation))
                portrait();
            else if (pv::isLandscape(turn.afterOrientation))
                landscape();
        });
}

} // namespace app
