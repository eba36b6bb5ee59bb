#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/display/Runtime.h"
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

/// From the object's first arrival on the stage on, runs `portrait` and `landscape` at the device's
/// turns (a screen that lays itself out only once it stands on the stage). `arrival` and `turns`
/// are the object's own handles; the listeners live as long as they do.
inline void followTurnsFromArrival(pv::DisplayObject& self, pv::Handle& arrival, pv::Handle& turns,
                                   std::function<void()> portrait, std::function<void()> landscape) {
    arrival = self.addEventListener(pv::EventType::AddedToStage,
                                    [&self, &arrival, &turns, portrait = std::move(portrait),
                                     landscape = std::move(landscape)](pv::Event& e) {
                                        if (e.target() != &self)
                                            return;
                                        turns = onTurn(self.runtime().stage(), portrait, landscape);
                                        arrival.reset();
                                    });
}

} // namespace app
