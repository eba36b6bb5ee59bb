// The list picker dragged over the home screen on the Qt backend, offscreen, at a phone's size:
// each frame, painted over the kept picture of the home screen, the tint and the window's panel,
// is the frame painted whole, also after something beneath the list changes during the drag and
// after the device turns.

#include "QtWorld.h"
#include "QtPixels.h"

#include "app/controls/myBtn.h"
#include "platform/qt/display/Painter.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using pv::qt::test::differingPixels;

struct Phone {
    scene::QtWorld w{1080, 1920};
    QSize size{1080, 1920};
    app::myBtn* button = nullptr;

    Phone() {
        auto owned = w.rt->createAs<app::myBtn>("myBtn");
        owned->setPosition(40, 300);
        pv::json::Value section = pv::json::Value::array({"No Cats", "ANY"});
        for (int i = 1; i < 120; ++i)
            section.push_back(".22" + std::to_string(i) + " Long Rifle, lot " + std::to_string(i * 7));
        owned->myArray = pv::json::Value::array({section});
        button = w.root->addChild(std::move(owned));
        const pv::Rect b = button->bounds(&w.rt->stage());
        w.rt->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
        w.rt->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
        w.advance(1000);
    }

    QImage paint(pv::qt::PaintOptions options) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(255, 0, 255));
        QPainter p(&image);
        pv::qt::paintFrame(p, w.rt->stage(), QSizeF(size), Qt::white, options);
        return image;
    }

    void step() {
        w.rt->advance(16);
        w.http.deliverAll();
        w.rt->flush();
    }
};


// Layers that stand still are kept as images after a few paints, and a layer drawn from its image
// may differ from one drawn on the frame by a level in its soft edges; both frames here draw every
// layer, so that the frame over the kept backdrop can be held to the whole frame to the byte.
const pv::qt::PaintOptions overBackdrop{.keepLayers = false};
const pv::qt::PaintOptions wholeFrame{.skipHidden = false, .keepBackdrop = false, .keepLayers = false};

pv::DisplayObject* homeChild(Phone& p, const char* name) {
    return p.w.home().getChildByName(name);
}

} // namespace

TEST(PickerPaint, EachDragFrameOverTheHomeScreenIsTheFramePaintedWhole) {
    struct Case {
        const char* what;
        std::function<void(Phone&)> change;
    };
    const Case cases[] = {
        {"nothing changes", [](Phone&) {}},
        {"a home tile hides", [](Phone& p) { homeChild(p, "gunsBtn")->setVisible(false); }},
        {"the home logo moves", [](Phone& p) { homeChild(p, "myLogo")->setX(300.35); }},
        {"the device turns",
         [](Phone& p) {
             p.size = QSize(1920, 1080);
             p.w.backend.setDeviceScale(1920 / 960.0, 1080 / 640.0);
             p.w.rt->setOrientation(pv::Orientation::RotatedLeft);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Phone p;
        ASSERT_TRUE(p.button->window()) << "the picker opened";
        double y = 700;
        p.w.rt->pointerDown(200, y);
        for (int f = 0; f < 20; ++f) {
            if (f == 10) {
                ASSERT_TRUE(p.w.backend.backdrop().holdsPicture()) << "the drag paints over a kept picture";
                c.change(p);
            }
            y += f < 14 ? -9 : 9;
            p.w.rt->pointerMove(200, y);
            p.step();
            const QImage quick = p.paint(overBackdrop);
            const QImage whole = p.paint(wholeFrame);
            ASSERT_EQ(differingPixels(quick, whole), 0) << "frame " << f;
        }
        p.w.rt->pointerUp(200, y);
    }
}
