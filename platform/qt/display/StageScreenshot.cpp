#include "platform/qt/display/StageScreenshot.h"

#include "platform/qt/display/Painter.h"

#include <QString>

namespace pv::qt {

bool renderStageToPng(Runtime& rt, int width, int height, const std::string& path) {
    // Larger than any screen, small enough that the image is allocated.
    constexpr int maxSide = 16384;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return false;
    QImage image = renderStage(rt, QSize(width, height), Qt::white);
    if (image.isNull())
        return false;
    return image.save(QString::fromStdString(path), "PNG");
}

} // namespace pv::qt
