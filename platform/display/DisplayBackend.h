#pragma once

#include "platform/display/Bitmap.h"
#include "platform/display/Geometry.h"
#include "platform/display/TextField.h"

#include <memory>
#include <string>

namespace pv {

struct TextLayout {
    int numLines = 1;
    double textWidth = 0;
    double textHeight = 0;
};

/// What the runtime needs of the device's display: text metrics, snapshots and images. The Qt
/// backend implements it for real; the headless one serves the tests.
class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    /// Lays `text` out as the painter will draw it, in a box `width` units wide.
    virtual TextLayout layoutText(const std::string& text, const TextStyle& style, double width,
                                  bool wordWrap, bool multiline) = 0;
    /// Draws `source` (and its children) through `matrix` into a new picture `width` by `height`
    /// units, at the device's pixel scale; transparent where nothing is drawn.
    virtual std::shared_ptr<Picture> snapshot(const DisplayObject& source, const Matrix& matrix, double width,
                                              double height) = 0;
    /// Decodes PNG, JPEG or GIF bytes; null when they are not an image.
    virtual std::shared_ptr<Picture> decodeImage(const std::string& bytes) = 0;
    /// Device pixels per unit along each axis (snapshots are made at this scale).
    virtual double deviceScale() const { return 1; }
    /// Something visible changed: a frame should be painted.
    virtual void requestPaint() {}
};

} // namespace pv
