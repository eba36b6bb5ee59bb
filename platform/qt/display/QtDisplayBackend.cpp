#include "platform/qt/display/QtDisplayBackend.h"

#include "platform/qt/display/Painter.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>

#include <cmath>

namespace pv::qt {

namespace {
int pixelsFor(double units, double scale) {
    // A hair under a whole pixel is that pixel, not one more.
    return std::max(1, static_cast<int>(std::ceil(units * scale - 1e-6)));
}
} // namespace

TextLayout QtDisplayBackend::layoutText(const std::string& text, const TextStyle& style, double width,
                                        bool wordWrap, bool multiline) {
    return m_texts.get(text, style, width, wordWrap, multiline).metrics;
}

TextGeometry QtDisplayBackend::textGeometry(const std::string& text, const TextStyle& style, double width,
                                            bool wordWrap, bool multiline) {
    return m_texts.geometry(text, style, width, wordWrap, multiline);
}

std::string QtDisplayBackend::clipboardText() const {
    if (!QGuiApplication::instance())
        return {};
    return QGuiApplication::clipboard()->text().toStdString();
}

void QtDisplayBackend::setClipboardText(const std::string& text) {
    if (QGuiApplication::instance())
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtDisplayBackend::textInputFocus(TextField* field) {
    if (!QGuiApplication::instance())
        return;
    QInputMethod* im = QGuiApplication::inputMethod();
    im->update(Qt::ImQueryAll);
    if (field)
        im->show();
    else
        im->hide();
}

void QtDisplayBackend::textInputChanged() {
    if (QGuiApplication::instance())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void QtDisplayBackend::textInputReset() {
    if (QGuiApplication::instance())
        QGuiApplication::inputMethod()->reset();
}

std::shared_ptr<Picture> QtDisplayBackend::snapshot(const DisplayObject& source, const Matrix& matrix,
                                                    double width, double height) {
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return std::make_shared<QtPicture>(QImage(), std::max(0.0, width), std::max(0.0, height), m_scaleX,
                                           m_scaleY);
    QImage image(pixelsFor(width, m_scaleX), pixelsFor(height, m_scaleY),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) // too large to allocate
        return std::make_shared<QtPicture>(QImage(), width, height, m_scaleX, m_scaleY);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        paintContent(p, source, toQTransform(matrix) * QTransform::fromScale(m_scaleX, m_scaleY));
    }
    return std::make_shared<QtPicture>(std::move(image), width, height, m_scaleX, m_scaleY);
}

std::shared_ptr<Picture> QtDisplayBackend::decodeImage(const std::string& bytes) {
    QImage image;
    if (bytes.empty() ||
        !image.loadFromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        return nullptr;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double w = image.width(), h = image.height();
    return std::make_shared<QtPicture>(std::move(image), w, h, 1, 1);
}

void QtDisplayBackend::requestPaint() {
    if (m_paintRequester)
        m_paintRequester();
}

} // namespace pv::qt
