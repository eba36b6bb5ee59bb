// What the painter leaves out: art hidden under opaque art, the window's ground under a covered
// stage, and the pixels of still pictures out of sight. A frame painted that way over any old
// window content must be the very frame painted whole.

#include "QtTestSupport.h"
#include "QtPixels.h"

#include "platform/display/Bitmap.h"
#include "platform/display/Clip.h"
#include "platform/display/Stage.h"
#include "platform/qt/display/Painter.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace pv;
using namespace pv::qt;
using namespace pv::qt::test;

namespace {

constexpr int phoneW = 1080, phoneH = 1920;

/// An offer-like row taken out of the tree into a still picture of the backend.
Bitmap* addStillRow(Container& list, Runtime& rt, QtDisplayBackend& backend, double y, int n) {
    auto picture = backend.stillPicture(offerLikeRow(rt, "Offer " + std::to_string(n) + " Bexley 9mm Luger"),
                                        Matrix{}, 630, 329);
    auto* bmp = list.addChild(Owned<Bitmap>(new Bitmap(rt, picture)));
    bmp->setPosition(5, y);
    return bmp;
}

/// A results-like screen: ground, a long list of still rows, a top bar on whole pixels, a
/// translucent badge over the bar, a masked strip, a ground rectangle on fractional pixels partly
/// under the rows, and a cached clip.
struct Screen {
    QtWorld w{1};
    Container* list = nullptr;

    Screen() {
        w.backend.setDeviceScale(phoneW / 640.0, phoneH / 960.0);
        Stage& stage = w.rt.stage();
        addRect(stage, w.rt, {0, 0, 640, 960}, 0xEEF1F4);
        Shape* panel = addRect(stage, w.rt, {-6.3, 10.7, 612.2, 940.1}, 0xD0D8E0);
        panel->add(rectItem({600, 0, 6, 960}, 0x000000, 0.1));
        list = add<Container>(stage, w.rt);
        for (int i = 0; i < 40; ++i)
            addStillRow(*list, w.rt, w.backend, 200 + i * 310, i);
        Container* bar = add<Container>(stage, w.rt);
        addRect(*bar, w.rt, {0, 0, 640, 100}, 0x1D2733);
        addRect(*bar, w.rt, {0, 100, 640, 4}, 0xE8641B);
        Shape* glass = add<Shape>(*bar, w.rt);
        glass->add(roundRectItem({448, 8, 180, 88}, 0xE8641B, 0.6, 18));
        Container* strip = add<Container>(stage, w.rt);
        addRect(*strip, w.rt, {0, 700, 640, 300}, 0x3366CC);
        Shape* window = addRect(stage, w.rt, {100, 760, 300, 80}, 0);
        strip->setMask(window);
        Container* cached = add<Container>(stage, w.rt);
        addRect(*cached, w.rt, {0, 0, 200, 120}, 0x228833);
        addText(*cached, w.rt, {10, 10, 180, 40}, "Kept", 28);
        cached->setPosition(420.35, 860.2);
        cached->setCacheAsBitmap(true);
    }

    /// The frame over a window that holds some other picture already.
    QImage frame(PaintOptions options, QColor before) {
        QImage image(phoneW, phoneH, QImage::Format_ARGB32_Premultiplied);
        image.fill(before);
        QPainter p(&image);
        paintFrame(p, w.rt.stage(), QSizeF(phoneW, phoneH), Qt::white, options);
        return image;
    }
};


} // namespace

// Scrolled to several places, the frame that leaves out hidden art, over a window of garbage, is
// the frame painted whole over a clean one, to the byte.
TEST(QtHiddenArt, FrameLeavingOutHiddenArtIsTheWholeFrame) {
    Screen s;
    for (double y : {0.0, -1234.55, -4800.0, -9000.3}) {
        SCOPED_TRACE(y);
        s.list->setY(y);
        const QImage whole = s.frame({.skipHidden = false}, Qt::white);
        const QImage quick = s.frame({}, QColor(255, 0, 255));
        EXPECT_EQ(differingPixels(whole, quick), 0);
    }
}

TEST(QtHiddenArt, ArtWhollyUnderOpaqueArtIsNotPainted) {
    Screen s;
    s.list->setY(-1234.55);
    // Under the top bar, which is opaque.
    auto hidden = Owned<Shape>(new Shape(s.w.rt));
    hidden->add(rectItem({20, 10, 300, 80}, 0xFF0000));
    s.w.rt.stage().addChildAt(std::move(hidden), 1);
    QImage image(phoneW, phoneH, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const PaintStats whole = paintFrame(p, s.w.rt.stage(), QSizeF(phoneW, phoneH), Qt::white, {.skipHidden = false});
    const PaintStats quick = paintFrame(p, s.w.rt.stage(), QSizeF(phoneW, phoneH), Qt::white);
    EXPECT_EQ(quick.painted, whole.painted - 1);
    EXPECT_EQ(quick.culled, whole.culled + 1);
}

// A still picture draws its pixels only when it is painted, lets them go when far out of sight
// and over its budget, and draws the same pixels again when it comes back.
TEST(QtHiddenArt, StillPicturesHoldPixelsOnlyNearTheView) {
    Screen s;
    auto picture = [&](int row) {
        auto* bmp = dynamic_cast<Bitmap*>(s.list->getChildAt(row));
        return dynamic_cast<QtStillPicture*>(bmp->picture().get());
    };
    EXPECT_EQ(s.w.backend.stillBytes(), 0u) << "nothing painted yet";
    EXPECT_FALSE(picture(0)->hasPixels());
    EXPECT_EQ(picture(0)->source().kind(), DisplayObject::Kind::Container) << "the source is kept";

    const QImage first = s.frame({}, Qt::white);
    EXPECT_TRUE(picture(0)->hasPixels());
    EXPECT_TRUE(picture(2)->hasPixels());
    EXPECT_FALSE(picture(5)->hasPixels()) << "below the screen";
    const QImage rowPixels = picture(0)->image();

    // Through the whole list: the pixels held stay within the budget.
    const std::size_t budget = s.w.backend.stillBudget();
    for (double y = 0; y > -40 * 310; y -= 480) {
        s.list->setY(y);
        s.frame({}, Qt::white);
        EXPECT_LE(s.w.backend.stillBytes(), budget + 6 * picture(0)->bytes()) << "at most the rows in view over it";
    }
    EXPECT_FALSE(picture(0)->hasPixels()) << "let go far out of sight";
    EXPECT_EQ(picture(0)->draws(), 1);

    s.list->setY(0);
    EXPECT_EQ(differingPixels(s.frame({}, Qt::white), first), 0);
    EXPECT_EQ(picture(0)->draws(), 2) << "drawn again on its way back";
    EXPECT_EQ(picture(0)->image(), rowPixels);
}

// A still picture shows what a snapshot of its source shows.
TEST(QtHiddenArt, StillPictureMatchesASnapshot) {
    QtWorld w(1);
    w.backend.setDeviceScale(phoneW / 640.0, phoneH / 960.0);
    auto make = [&] {
        auto box = Owned<Container>(new Container(w.rt));
        Shape* card = box->addChild(Owned<Shape>(new Shape(w.rt)));
        card->add(roundRectItem({0, 4, 630, 300}, 0x000000, 0.18, 18));
        card->add(roundRectItem({0.5, 0.5, 629, 299}, 0xFFFFFF, 1, 18));
        addText(*box, w.rt, {20, 12, 430, 62}, "Arrowfield 9mm", 26);
        return box;
    };
    auto box = make();
    auto snap = w.backend.snapshot(*box, Matrix{1, 0, 0, 1, 0, 3}, 630, 329);
    auto still = std::dynamic_pointer_cast<QtStillPicture>(w.backend.stillPicture(make(), Matrix{1, 0, 0, 1, 0, 3}, 630, 329));
    ASSERT_NE(still, nullptr);
    const QImage& pixels = w.backend.stillPixels(*still);
    EXPECT_EQ(pixels, dynamic_cast<QtPicture&>(*snap).image());
    EXPECT_EQ(still->opaqueArea(), dynamic_cast<QtPicture&>(*snap).opaqueArea());
    EXPECT_FALSE(still->opaqueArea().isEmpty());
    // Every pixel said to be opaque is.
    for (const QRect& r : still->opaqueArea())
        for (int y = r.top(); y <= r.bottom(); y += 7)
            for (int x = r.left(); x <= r.right(); x += 7)
                ASSERT_EQ(qAlpha(pixels.pixel(x, y)), 255) << x << "," << y;
}
