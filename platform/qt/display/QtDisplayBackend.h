#pragma once

#include "platform/display/DisplayBackend.h"
#include "platform/qt/display/DrawingCache.h"
#include "platform/qt/display/QtText.h"

#include <QImage>

#include <algorithm>
#include <functional>

namespace pv::qt {

/// Pixels held in a QImage (premultiplied ARGB). A snapshot holds the device's pixels per unit on
/// each axis, a decoded image one pixel per unit; the size in units is the one asked for, and the
/// image covers it in whole pixels.
class QtPicture : public Picture {
public:
    QtPicture(QImage image, double width, double height, double pixelsPerUnitX, double pixelsPerUnitY)
        : m_image(std::move(image))
        , m_width(width)
        , m_height(height)
        , m_scaleX(pixelsPerUnitX > 0 ? pixelsPerUnitX : 1)
        , m_scaleY(pixelsPerUnitY > 0 ? pixelsPerUnitY : 1) {}
    double width() const override { return m_width; }
    double height() const override { return m_height; }
    std::size_t bytes() const override { return static_cast<std::size_t>(m_image.sizeInBytes()); }
    const QImage& image() const { return m_image; }
    double pixelsPerUnitX() const { return m_scaleX; }
    double pixelsPerUnitY() const { return m_scaleY; }

private:
    QImage m_image;
    double m_width, m_height, m_scaleX, m_scaleY;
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
    std::shared_ptr<Picture> decodeImage(const std::string& bytes) override;
    /// The larger of the two axes' pixels per unit.
    double deviceScale() const override { return std::max(m_scaleX, m_scaleY); }
    void requestPaint() override;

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

private:
    double m_scaleX = 1, m_scaleY = 1;
    std::function<void()> m_paintRequester;
    TextCache m_texts;
    DrawingCache m_drawings;
};

} // namespace pv::qt
