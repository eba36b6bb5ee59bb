/*
 * Shows a shared picture at its own size and takes taps anywhere in that rectangle its mask leaves
 * open.
 */
#include "platform/display/Bitmap.h"

namespace pv {

Bitmap::Bitmap(Runtime& rt, std::shared_ptr<Picture> picture)
    : DisplayObject(rt, Kind::Bitmap)
    , m_picture(std::move(picture)) {}

void Bitmap::setPicture(std::shared_ptr<Picture> picture) {
    m_picture = std::move(picture);
    changed();
}

Rect Bitmap::contentBounds() const {
    if (!m_picture)
        return {};
    return {0, 0, m_picture->width(), m_picture->height()};
}

DisplayObject::Hit Bitmap::hitTest(Point p) {
    if (clippedByMask(p) || !contentBounds().contains(p))
        return {};
    // With no target, the enclosing container decides who gets the tap.
    return {true, nullptr};
}

} // namespace pv
