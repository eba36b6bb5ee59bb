#pragma once

#include "platform/display/DisplayBackend.h"
#include "platform/qt/display/Backdrop.h"
#include "platform/qt/display/DrawingCache.h"
#include "platform/qt/display/PixelPool.h"
#include "platform/qt/display/ShapeCache.h"
#include "platform/qt/display/QtText.h"

#include <QImage>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace pv::qt {

/// Pixels held in a QImage (premultiplied ARGB). A snapshot holds the device's pixels per unit on
/// each axis, a decoded image one pixel per unit; the size in units is the one asked for, and the
/// image covers it in whole pixels. `opaqueArea` is where every pixel is known to be opaque, so
/// that what lies under it need not be painted.
class QtPicture : public Picture {
public:
    QtPicture(QImage image, double width, double height, double pixelsPerUnitX, double pixelsPerUnitY,
              QRegion opaqueArea = {})
        : m_image(std::move(image))
        , m_width(width)
        , m_height(height)
        , m_scaleX(pixelsPerUnitX > 0 ? pixelsPerUnitX : 1)
        , m_scaleY(pixelsPerUnitY > 0 ? pixelsPerUnitY : 1)
        , m_opaque(std::move(opaqueArea)) {}
    double width() const override { return m_width; }
    double height() const override { return m_height; }
    std::size_t bytes() const override { return static_cast<std::size_t>(m_image.sizeInBytes()); }
    const QImage& image() const { return m_image; }
    double pixelsPerUnitX() const { return m_scaleX; }
    double pixelsPerUnitY() const { return m_scaleY; }
    const QRegion& opaqueArea() const { return m_opaque; }

protected:
    QImage m_image;
    double m_width, m_height, m_scaleX, m_scaleY;
    QRegion m_opaque;
};

/// A still picture of objects taken out of the tree. It keeps them, draws its pixels when it is
/// first painted (at the device scale of that moment) and may let them go while out of sight; the
/// backend draws them again when it is painted once more.
class QtStillPicture : public QtPicture, public std::enable_shared_from_this<QtStillPicture> {
public:
    QtStillPicture(Owned<DisplayObject> source, const Matrix& matrix, double width, double height)
        : QtPicture(QImage(), width, height, 1, 1)
        , m_source(std::move(source))
        , m_matrix(matrix) {}
    const DisplayObject& source() const { return *m_source; }
    const Matrix& matrix() const { return m_matrix; }
    bool hasPixels() const { return !m_image.isNull(); }
    /// How many times the pixels have been drawn.
    int draws() const { return m_draws; }

private:
    friend class QtDisplayBackend;
    Owned<DisplayObject> m_source;
    Matrix m_matrix;
    double m_opaqueScaleX = 0, m_opaqueScaleY = 0; // the device scale that m_opaque was found at
    uint64_t m_lastPaint = 0;
    int m_draws = 0;
};

/// The display backend on Qt: text metrics from QTextLayout, snapshots and images in QImages, the
/// clipboard and the input method of the application. The stage window sets the device scale,
/// hears paint requests and answers the input method's queries.
///
///     pv::qt::QtDisplayBackend backend;
///     pv::Runtime rt(backend, assets);
///     pv::qt::StageWindow window(rt, backend);
class QtDisplayBackend : public DisplayBackend {
public:
    explicit QtDisplayBackend(double deviceScale = 1)
        : QtDisplayBackend(deviceScale, deviceScale) {}
    QtDisplayBackend(double scaleX, double scaleY) { setDeviceScale(scaleX, scaleY); }

    TextLayout layoutText(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                          bool multiline) override;
    TextGeometry textGeometry(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                              bool multiline) override;
    /// Qt's clipboard.
    std::string clipboardText() const override;
    void setClipboardText(const std::string& text) override;
    /// Qt's input method: shown for a focused field, hidden without one, told of every change.
    void textInputFocus(TextField* field) override;
    void textInputChanged() override;
    void textInputReset() override;
    std::shared_ptr<Picture> snapshot(const DisplayObject& source, const Matrix& matrix, double width,
                                      double height) override;
    /// Drawn when first painted; see stillPixels().
    std::shared_ptr<Picture> stillPicture(Owned<DisplayObject> source, const Matrix& matrix, double width,
                                          double height) override;
    std::shared_ptr<Picture> decodeImage(const std::string& bytes) override;
    /// The larger of the two axes' pixels per unit.
    double deviceScale() const override { return std::max(m_scaleX, m_scaleY); }
    void requestPaint() override;
    /// Shapes the texts that `obj` shows, so that its first frame only draws them: their fonts
    /// are loaded and their lines laid out, as the painter would on that frame.
    void prepare(const DisplayObject& obj) override;

    /// Pixels per unit on each axis. The canvas stretches exactly onto the screen, so the two
    /// differ where the screen's proportions are not the canvas's (1.6875 by 2 on a 1080x1920
    /// phone); snapshots are made at both, so a bitmap shows one pixel for one pixel.
    void setDeviceScale(double scaleX, double scaleY) {
        m_scaleX = scaleX > 0 ? scaleX : 1;
        m_scaleY = scaleY > 0 ? scaleY : 1;
    }
    void setDeviceScale(double scale) { setDeviceScale(scale, scale); }
    double deviceScaleX() const { return m_scaleX; }
    double deviceScaleY() const { return m_scaleY; }
    void setPaintRequester(std::function<void()> fn) { m_paintRequester = std::move(fn); }
    /// Shaped texts shared by the painter and the metrics, so both see the same lines.
    TextCache& textCache() { return m_texts; }
    DrawingCache& drawingCache() { return m_drawings; }
    ShapeCache& shapeCache() { return m_shapes; }
    /// The kept picture under the part of the stage that moves.
    Backdrop& backdrop() { return m_backdrop; }
    const Backdrop& backdrop() const { return m_backdrop; }
    /// The window's frame loop calls it on each turn that paints nothing: once the stage has stood
    /// still for a moment (the drag has ended), the kept backdrop is let go.
    void stageStill();

    /// The painter asks for a still picture's pixels as it draws it: drawn now when the picture
    /// has none or holds them at another device scale, and marked as used in this paint.
    const QImage& stillPixels(QtStillPicture& picture);
    /// Where the picture's pixels will be opaque at the device scale of now, found from its source
    /// without drawing them.
    const QRegion& stillOpaqueArea(QtStillPicture& picture);
    /// Counts the stage's paints; the painter calls it once a paint has ended. Still pictures and
    /// kept drawings not used in this paint are then let go, the least recently used first, while
    /// they hold more than their budget.
    void paintEnded();
    /// The number of the paint under way (or of the next one).
    uint64_t currentPaint() const { return m_paints + 1; }
    /// Bytes of pixels that still pictures may hold while out of sight: four screens by default.
    std::size_t stillBudget() const;
    void setStillBudget(std::size_t bytes) { m_stillBudget = bytes; }
    /// Bytes that kept drawings of cached objects and still layers may hold: eight screens.
    std::size_t drawingBudget() const;
    /// Bytes the still pictures hold now.
    std::size_t stillBytes() const;
    /// Let-go pixel buffers kept for the next still pictures.
    const PixelPool& pixelPool() const { return *m_pixels; }

private:
    double m_scaleX = 1, m_scaleY = 1;
    std::function<void()> m_paintRequester;
    TextCache m_texts;
    DrawingCache m_drawings;
    ShapeCache m_shapes;
    Backdrop m_backdrop;
    int m_stillTurns = 0;
    uint64_t m_paints = 0;
    std::size_t m_stillBudget = 0; // 0: four screens at the device scale
    std::vector<std::weak_ptr<QtStillPicture>> m_withPixels;
    std::shared_ptr<PixelPool> m_pixels = std::make_shared<PixelPool>(0);
};

} // namespace pv::qt
