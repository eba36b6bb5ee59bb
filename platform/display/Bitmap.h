#pragma once

#include "platform/display/DisplayObject.h"

#include <cstddef>
#include <memory>

namespace pv {

/// Pixels the backend made: a snapshot of drawn objects or a decoded image. Its size is in units;
/// the backend keeps it at the device's pixel scale.
class Picture {
public:
    virtual ~Picture() = default;
    virtual double width() const = 0;
    virtual double height() const = 0;
    virtual std::size_t bytes() const = 0;
};

class Bitmap : public DisplayObject {
public:
    explicit Bitmap(Runtime& rt, std::shared_ptr<Picture> picture = nullptr);
    const std::shared_ptr<Picture>& picture() const { return m_picture; }
    void setPicture(std::shared_ptr<Picture> picture);
    bool smoothing() const { return m_smoothing; }
    void setSmoothing(bool v) { m_smoothing = v; }

    Rect contentBounds() const override;
    Hit hitTest(Point p) override;

private:
    std::shared_ptr<Picture> m_picture;
    bool m_smoothing = true;
};

} // namespace pv
