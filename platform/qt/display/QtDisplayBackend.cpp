/*
 * Connects the display tree to Qt: text metrics, clipboard, input method, decoded images and
 * pictures drawn from display objects. A snapshot is drawn at once, while a still picture keeps
 * its source objects and gets pixels when stillPixels() is called, at the device scale then set.
 * paintEnded() closes a paint: it advances the count that dates each picture's last use and drops
 * the oldest pixels over budget, so it has to follow that paint's stillPixels() calls.
 */
#include "platform/qt/display/QtDisplayBackend.h"

#include "platform/display/TextField.h"
#include "platform/qt/display/Painter.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>

#include <algorithm>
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
    // Without an application object there is no clipboard to ask, so the text reads as empty.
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
    // Written as !(x > 0) so that NaN is caught too. The caller still gets a picture, one without
    // pixels, and std::max with 0.0 first turns a NaN size into 0.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return std::make_shared<QtPicture>(QImage(), std::max(0.0, width), std::max(0.0, height), m_scaleX,
                                           m_scaleY);
    QImage image(pixelsFor(width, m_scaleX), pixelsFor(height, m_scaleY),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) // too large to allocate
        return std::make_shared<QtPicture>(QImage(), width, height, m_scaleX, m_scaleY);
    // A new QImage starts with undefined pixels, and the content may not cover them all.
    image.fill(Qt::transparent);
    // The left factor applies first, so the device scale also stretches the matrix's offset: 10
    // units at scale 2 land on pixel 20.
    const QTransform toImage = toQTransform(matrix) * QTransform::fromScale(m_scaleX, m_scaleY);
    {
        // The block ends the painter before the image is moved into the picture.
        QPainter p(&image);
        paintContent(p, source, toImage);
    }
    QRegion opaque = opaqueContent(source, toImage, image.size());
    return std::make_shared<QtPicture>(std::move(image), width, height, m_scaleX, m_scaleY, std::move(opaque));
}

std::shared_ptr<Picture> QtDisplayBackend::stillPicture(Owned<DisplayObject> source, const Matrix& matrix,
                                                        double width, double height) {
    if (!source)
        return nullptr;
    // These sizes take the snapshot path, which gives a picture without pixels, so a still picture
    // made here has a positive, finite size.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return snapshot(*source, matrix, width, height);
    return std::make_shared<QtStillPicture>(std::move(source), matrix, width, height);
}

const QRegion& QtDisplayBackend::stillOpaqueArea(QtStillPicture& picture) {
    // The area has its own scale fields, apart from those of the pixels, so it can be found before
    // any are drawn and stays valid after they are let go. The fields start at 0, which the device
    // scale never is, so the first call computes it.
    if (picture.m_opaqueScaleX != m_scaleX || picture.m_opaqueScaleY != m_scaleY) {
        const QSize size(pixelsFor(picture.width(), m_scaleX), pixelsFor(picture.height(), m_scaleY));
        picture.m_opaque = opaqueContent(picture.source(),
                                         toQTransform(picture.matrix()) * QTransform::fromScale(m_scaleX, m_scaleY),
                                         size);
        picture.m_opaqueScaleX = m_scaleX;
        picture.m_opaqueScaleY = m_scaleY;
    }
    return picture.m_opaque;
}

const QImage& QtDisplayBackend::stillPixels(QtStillPicture& picture) {
    if (!picture.hasPixels() || picture.m_scaleX != m_scaleX || picture.m_scaleY != m_scaleY) {
        const bool had = picture.hasPixels();
        // Up to two screens of let-go pixels wait for the next pictures made.
        m_pixels->setKeepBytes(stillBudget() / 2);
        QImage image = m_pixels->image(QSize(pixelsFor(picture.width(), m_scaleX), pixelsFor(picture.height(), m_scaleY)));
        const QRegion& opaque = stillOpaqueArea(picture); // found from the art, at this scale
        // If no buffer could be had, the picture stays without pixels, the caller gets a null
        // image, and the next call tries again.
        if (!image.isNull()) {
            QPainter p(&image);
            // A reused buffer holds old pixels. Opaque art paints over every pixel of its area
            // whatever lies beneath, so only the rest is cleared: most of an offer row is its card.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            // Under SourceOver a transparent fill would leave the old pixels as they are, hence
            // the Source mode.
            for (const QRect& r : QRegion(image.rect()) - opaque)
                p.fillRect(r, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            paintContent(p, picture.source(), toQTransform(picture.matrix()) * QTransform::fromScale(m_scaleX, m_scaleY));
            ++picture.m_draws;
        }
        picture.m_image = std::move(image);
        picture.m_scaleX = m_scaleX;
        picture.m_scaleY = m_scaleY;
        // Made by this backend as shared objects, so that it can let go of their pixels later.
        if (!had && picture.hasPixels())
            m_withPixels.push_back(picture.weak_from_this());
    }
    // Marked on every call, not only when drawn, since paintEnded() chooses by last use.
    picture.m_lastPaint = currentPaint();
    return picture.m_image;
}

std::size_t QtDisplayBackend::stillBudget() const {
    // Setting a budget of 0 brings back the default.
    if (m_stillBudget > 0)
        return m_stillBudget;
    // At scale 2 by 2 this is 4 screens * 1280 * 1920 pixels * 4 bytes = 39321600 bytes.
    return 4 * static_cast<std::size_t>(640 * m_scaleX) * static_cast<std::size_t>(960 * m_scaleY) * 4;
}

std::size_t QtDisplayBackend::drawingBudget() const {
    return 2 * stillBudget();
}

std::size_t QtDisplayBackend::stillBytes() const {
    std::size_t total = 0;
    for (const auto& kept : m_withPixels)
        if (auto picture = kept.lock())
            total += picture->bytes();
    return total;
}

void QtDisplayBackend::stageStill() {
    // A quarter of a second at sixty frames: a finger that only pauses keeps it.
    constexpr int stillTurnsToLetGo = 15;
    // paintEnded() sets the count back to 0, so only turns in a row without a paint add up; the
    // fifteenth releases the backdrop.
    if (++m_stillTurns >= stillTurnsToLetGo)
        m_backdrop.release();
}

void QtDisplayBackend::paintEnded() {
    // Raised first, so that m_paints now equals the number stillPixels() stamped through
    // currentPaint(): after 7 paints the stamp is 8, and here m_paints becomes 8.
    ++m_paints;
    m_stillTurns = 0;
    m_drawings.trim(drawingBudget(), m_paints);
    std::erase_if(m_withPixels, [](const std::weak_ptr<QtStillPicture>& kept) {
        auto picture = kept.lock();
        return !picture || !picture->hasPixels();
    });
    std::size_t total = stillBytes();
    if (total <= stillBudget())
        return;
    // The least recently painted let go first; none painted in this paint.
    std::vector<std::shared_ptr<QtStillPicture>> byAge;
    for (const auto& kept : m_withPixels)
        if (auto picture = kept.lock())
            byAge.push_back(std::move(picture));
    std::sort(byAge.begin(), byAge.end(),
              [](const auto& a, const auto& b) { return a->m_lastPaint < b->m_lastPaint; });
    for (auto& picture : byAge) {
        // In age order, the first picture used in this paint means the rest were too, so the total
        // may stay over budget. With a budget of 100 and pictures of 60, 50 and 40 bytes, oldest
        // first, dropping the 60 leaves 90 and the loop stops.
        if (total <= stillBudget() || picture->m_lastPaint >= m_paints)
            break;
        // The size has to be read before the image is cleared, as it is 0 afterwards. The source
        // objects stay, so the pixels can be drawn again.
        total -= picture->bytes();
        picture->m_image = QImage();
    }
}

std::shared_ptr<Picture> QtDisplayBackend::decodeImage(const std::string& bytes) {
    QImage image;
    // fromRawData() wraps the bytes without copying, which holds because `bytes` outlives the
    // load. Empty or undecodable data gives null.
    if (bytes.empty() ||
        !image.loadFromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        return nullptr;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double w = image.width(), h = image.height();
    return std::make_shared<QtPicture>(std::move(image), w, h, 1, 1);
}

void QtDisplayBackend::prepare(const DisplayObject& obj) {
    // A hidden object ends the walk for its children as well.
    if (!obj.visible())
        return;
    if (obj.kind() == DisplayObject::Kind::Text) {
        const auto& field = static_cast<const TextField&>(obj);
        // Called only to fill the text cache, so the result is dropped. An empty field is skipped
        // unless it takes input.
        if (!field.text().empty() || field.isInput())
            (void)m_texts.drawn(field);
        return;
    }
    if (const auto* container = dynamic_cast<const Container*>(&obj))
        for (int i = 0, n = container->numChildren(); i < n; ++i)
            prepare(*container->getChildAt(i));
}

void QtDisplayBackend::requestPaint() {
    if (m_paintRequester)
        m_paintRequester();
}

} // namespace pv::qt
