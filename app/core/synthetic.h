#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/display/Stage.h"
#include "platform/events/Event.h"

#include <string>

namespace app {

/// A release dispatched by code, where a finger would lift over the middle of the object: the
/// same listeners run as for a real one.
inline void sendRelease(pv::DisplayObject& obj) {
    const pv::DisplayObject* space =
        obj.stage() ? static_cast<const pv::DisplayObject*>(obj.stage()) : obj.root();
    pv::Rect b = obj.bounds(space);
    pv::PointerEvent e(std::string(pv::EventType::PointerUp), b.x + b.width / 2, b.y + b.height / 2);
    obj.dispatchEvent(e);
}

} // namespace app
