// A part of the stage that only moves (a list dragged inside a window over a screen and a tint) is
// painted over the kept picture of what lies before it and beside its mask. Every such frame must
// be the very frame painted whole, also when something before the moving part or beside it
// changes during the drag, when something painted over it leaves its mask, when the device changes
// scale or turns, and when the moving part goes.

#include "QtTestSupport.h"
#include "QtPixels.h"

#include "platform/display/Stage.h"
#include "platform/qt/display/Painter.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace pv;
using namespace pv::qt;
using namespace pv::qt::test;

namespace {

/// A screen with tiles and a title under a translucent tint, and over them a window: a panel with
/// soft side shadows, a masked list of rows, a thumb over the list and a tab beside it.
struct PickerLike {
    QtWorld w{1};
    QSize size{1080, 1920}; // in the window's units
    double dpr = 1;         // device pixels to a unit of the window
    Container* home = nullptr;
    Shape* tile = nullptr;
    TextField* title = nullptr;
    Shape* tint = nullptr;
    Container* window = nullptr;
    Container* frame = nullptr;
    Shape* panel = nullptr;
    Container* list = nullptr;
    Shape* mask = nullptr;
    Shape* thumb = nullptr;
    Shape* tab = nullptr;
    Owned<DisplayObject> taken; // an object taken out of the tree, kept alive

    PickerLike() {
        w.backend.setDeviceScale(size.width() / 640.0, size.height() / 960.0);
        Stage& stage = w.rt.stage();
        home = add<Container>(stage, w.rt);
        addRect(*home, w.rt, {0, 0, 640, 960}, 0xEEF1F4);
        for (int i = 0; i < 4; ++i) {
            Shape* s = add<Shape>(*home, w.rt);
            s->add(roundRectItem({30.0 + (i % 2) * 300, 200.0 + (i / 2) * 330, 280, 300}, 0x2E6DA4, 1, 24));
            if (i == 0)
                tile = s;
        }
        title = addText(*home, w.rt, {20, 20, 600, 60}, "Find offers", 40);
        tint = add<Shape>(stage, w.rt);
        tint->add(rectItem({-300, -400, 1240, 1760}, 0x000000, 0.55));
        window = add<Container>(stage, w.rt);
        frame = add<Container>(*window, w.rt);
        panel = add<Shape>(*frame, w.rt);
        panel->add(rectItem({-6, 0, 6, 960}, 0x000000, 0.1));
        panel->add(rectItem({600, 0, 6, 960}, 0x000000, 0.1));
        panel->add(rectItem({0, 0, 600, 960}, 0xFFFFFF));
        list = add<Container>(*frame, w.rt);
        for (int i = 0; i < 120; ++i) {
            Container* row = add<Container>(*list, w.rt);
            row->setY(i * 88.0);
            addRect(*row, w.rt, {0, 0, 600, 86}, i % 2 ? 0xFFFFFF : 0xF4F6F8);
            addText(*row, w.rt, {24, 20, 540, 50}, ".22 Long Rifle, lot " + std::to_string(i * 7), 28);
        }
        mask = addRect(*frame, w.rt, {0, 0, 600, 1120}, 0);
        list->setMask(mask);
        thumb = add<Shape>(*frame, w.rt);
        thumb->add(roundRectItem({584, 4, 8, 120}, 0x8899AA, 1, 4));
        tab = add<Shape>(*window, w.rt);
        tab->add(rectItem({600, 0, 40, 960}, 0xFFFFFF, 0));
        tab->add(roundRectItem({604, 24, 32, 120}, 0x000000, 0.2, 16));
        tab->add(roundRectItem({604, 20, 32, 120}, 0xFFFFFF, 1, 16));
    }

    QImage paint(PaintOptions options) {
        QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(QColor(255, 0, 255)); // what the window held before: never to show through
        QPainter p(&image);
        paintFrame(p, w.rt.stage(), QSizeF(size), Qt::white, options);
        return image;
    }

    /// One frame of the drag: the list and its thumb move.
    void drag(double dy) {
        list->setY(list->y() + dy);
        thumb->setY(thumb->y() - dy / 10);
    }

    /// Drags until a picture is kept, painting each frame as the window does.
    void dragUntilKept() {
        for (int f = 0; f < 6; ++f) {
            drag(-9);
            paint({});
        }
    }
};


// Layers that stand still are kept as images after a few paints, and a layer drawn from its image
// may differ from one drawn on the frame by a level in its soft edges; both frames here draw every
// layer, so that the frame over the kept backdrop can be held to the whole frame to the byte.
const PaintOptions overBackdrop{.keepLayers = false};
const PaintOptions wholeFrame{.skipHidden = false, .keepBackdrop = false, .keepLayers = false};

struct MidDrag {
    const char* what;
    std::function<void(PickerLike&)> change;
    bool keptAfter; // whether a picture is still kept after the frame that shows the change
};

} // namespace

// Frame by frame through a drag, with one change in its middle: each frame over the kept picture
// is the frame painted whole, to the byte; a change before the moving list lets the picture go.
TEST(QtBackdrop, EveryFrameOfADragIsTheFramePaintedWhole) {
    const MidDrag cases[] = {
        {"nothing changes", [](PickerLike&) {}, true},
        {"the screen's title changes", [](PickerLike& s) { s.title->setText("Find other offers"); }, false},
        {"a tile of the screen moves", [](PickerLike& s) { s.tile->setX(12.35); }, false},
        {"the tint fades", [](PickerLike& s) { s.tint->setAlpha(0.3); }, false},
        {"the panel goes", [](PickerLike& s) { s.panel->setVisible(false); }, false},
        {"the window moves", [](PickerLike& s) { s.window->setX(-20.5); }, false},
        {"a layer comes between the screen and the window",
         [](PickerLike& s) {
             auto cover = Owned<Shape>(new Shape(s.w.rt));
             cover->add(rectItem({100, 300, 300, 300}, 0xCC3333));
             s.w.rt.stage().addChildAt(std::move(cover), 2);
         },
         false},
        {"the tab beside the list changes", [](PickerLike& s) { s.tab->setAlpha(0.5); }, false},
        {"the thumb over the list grows", [](PickerLike& s) { s.thumb->setScaleY(1.5); }, true},
        {"the thumb leaves the list's reach", [](PickerLike& s) { s.thumb->setX(40); }, false},
        {"the list's mask grows", [](PickerLike& s) { s.mask->setScaleY(0.6); }, true},
        {"the list goes",
         [](PickerLike& s) {
             s.taken = s.frame->removeChild(s.list);
             s.list = nullptr;
         },
         false},
        {"the device's scale changes",
         [](PickerLike& s) {
             s.size = QSize(720, 1280);
             s.w.backend.setDeviceScale(720 / 640.0, 1280 / 960.0);
         },
         false},
        {"the window's pixels grow twice as dense",
         [](PickerLike& s) {
             s.size = QSize(540, 960);
             s.dpr = 2;
         },
         false},
        {"the device turns",
         [](PickerLike& s) {
             s.size = QSize(1920, 1080);
             s.w.rt.setOrientation(Orientation::RotatedLeft);
             s.w.backend.setDeviceScale(1920 / 960.0, 1080 / 640.0);
         },
         false},
    };
    for (const MidDrag& c : cases) {
        SCOPED_TRACE(c.what);
        PickerLike s;
        for (int f = 0; f < 16; ++f) {
            if (f == 8) {
                ASSERT_TRUE(s.w.backend.backdrop().holdsPicture()) << "the drag paints over a kept picture";
                c.change(s);
            } else if (s.list) {
                s.drag(f < 12 ? -9.35 : 9.35);
            }
            const QImage quick = s.paint(overBackdrop);
            if (f == 8) {
                EXPECT_EQ(s.w.backend.backdrop().holdsPicture(), c.keptAfter);
            }
            const QImage whole = s.paint(wholeFrame);
            ASSERT_EQ(differingPixels(quick, whole), 0) << "frame " << f;
        }
        if (s.list) {
            EXPECT_TRUE(s.w.backend.backdrop().holdsPicture()) << "the drag goes on over a picture kept anew";
        }
    }
}

// The kept picture is one screen of the device, and goes once the stage has stood still a moment.
TEST(QtBackdrop, KeptPictureIsOneScreenAndGoesWhenTheStageStandsStill) {
    PickerLike s;
    s.dragUntilKept();
    ASSERT_TRUE(s.w.backend.backdrop().holdsPicture());
    EXPECT_EQ(s.w.backend.backdrop().bytes(), std::size_t(s.size.width()) * s.size.height() * 4);
    for (int turn = 0; turn < 5; ++turn)
        s.w.backend.stageStill();
    EXPECT_TRUE(s.w.backend.backdrop().holdsPicture()) << "a finger that only pauses keeps it";
    for (int turn = 0; turn < 15; ++turn)
        s.w.backend.stageStill();
    EXPECT_FALSE(s.w.backend.backdrop().holdsPicture());
    EXPECT_EQ(s.w.backend.backdrop().bytes(), 0u);
}

// A frame that paints only part of the window, or over a ground that lets the old window show
// through, is painted whole: a kept picture stands for every pixel of the device.
TEST(QtBackdrop, PartialOrTranslucentFramesArePaintedWhole) {
    PickerLike s;
    s.dragUntilKept();
    ASSERT_TRUE(s.w.backend.backdrop().holdsPicture());
    s.drag(-9);
    QImage image(s.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setClipRect(QRect(0, 0, 500, 500));
        paintFrame(p, s.w.rt.stage(), QSizeF(s.size), Qt::white);
    }
    EXPECT_FALSE(s.w.backend.backdrop().holdsPicture());
    s.dragUntilKept();
    ASSERT_TRUE(s.w.backend.backdrop().holdsPicture());
    s.drag(-9);
    QImage over(s.size, QImage::Format_ARGB32_Premultiplied);
    over.fill(QColor(0, 0, 255));
    QImage ref = over;
    {
        QPainter p(&over);
        paintFrame(p, s.w.rt.stage(), QSizeF(s.size), QColor(255, 255, 255, 128));
    }
    {
        QPainter p(&ref);
        paintFrame(p, s.w.rt.stage(), QSizeF(s.size), QColor(255, 255, 255, 128),
                   {.skipHidden = false, .keepBackdrop = false});
    }
    EXPECT_FALSE(s.w.backend.backdrop().holdsPicture());
    EXPECT_EQ(differingPixels(over, ref), 0);
}
