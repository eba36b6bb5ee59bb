/*
 * Paints the sample art without a window and probes single pixels of the result. One path goes
 * through a PNG on disk and is compared with a direct rendering of the same stage; the other
 * renders twice around a change of button look and then checks that the list stops at its mask.
 */
#include "QtTestSupport.h"

#include "platform/display/Clip.h"
#include "platform/display/Stage.h"
#include "platform/qt/display/Painter.h"
#include "platform/qt/display/StageScreenshot.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pv;
using namespace pv::qt;
using namespace pv::qt::test;

TEST(QtRender, SampleArtLoadsWithoutErrors) {
    QtWorld w;
    EXPECT_TRUE(w.assets.errors().empty());
    EXPECT_TRUE(w.assets.missingReferences().empty());
    EXPECT_TRUE(w.assets.has("sampleScreen"));
}

TEST(QtRender, StageToPngWritesTheStageAtTheGivenSize) {
    // 1080 pixels over a canvas 640 wide give 1.6875.
    QtWorld w(1.6875);
    auto screen = w.rt.create("sampleScreen");
    w.rt.stage().addChild(std::move(screen));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string path = dir.filePath("shot.png").toStdString();
    ASSERT_TRUE(renderStageToPng(w.rt, 1080, 1920, path));
    QImage shot(QString::fromStdString(path));
    ASSERT_EQ(shot.size(), QSize(1080, 1920));
    // The dark top bar spans the width at the top; the ground shows below it.
    QRgb bar = shot.pixel(540, 20);
    EXPECT_LT(qGray(bar), 80);
    EXPECT_EQ(shot.pixel(5, 20), bar);
    EXPECT_GT(qGray(shot.pixel(5, 1900)), 200);
    EXPECT_EQ(shot.pixel(540, 1900), renderStage(w.rt, QSize(1080, 1920)).pixel(540, 1900));

    // A width of zero and a folder that does not exist are both reported by the return value.
    EXPECT_FALSE(renderStageToPng(w.rt, 0, 100, path));
    EXPECT_FALSE(renderStageToPng(w.rt, 100, 100, dir.filePath("missing/dir/shot.png").toStdString()));
}

// The drawn button's look and the masked list of the sample art paint as drawn.
TEST(QtRender, SampleScreenPaintsItsButtonAndClipsItsList) {
    QtWorld w;
    DisplayObject* screen = w.rt.stage().addChild(w.rt.create("sampleScreen"));
    auto* root = dynamic_cast<Container*>(screen);
    ASSERT_NE(root, nullptr);
    auto* button = root->findAs<Button>("searchBtn");
    ASSERT_NE(button, nullptr);
    Rect b = button->bounds(&w.rt.stage());
    // At 640 by 960 one pixel is one stage unit, so bounds on the stage serve directly as pixel
    // positions.
    QImage up = renderStage(w.rt, QSize(640, 960));
    button->showLook(Button::Look::Down);
    QImage down = renderStage(w.rt, QSize(640, 960));
    QPoint inside(int(b.x + 10), int(b.y + b.height / 2));
    EXPECT_NE(up.pixel(inside), down.pixel(inside));

    DisplayObject* list = root->find("list");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->mask(), nullptr);
    Rect window = list->mask()->bounds(&w.rt.stage());
    Rect all = list->bounds(&w.rt.stage());
    // The probe sits 10 below the mask; without this much overflow it would find bare ground even
    // if nothing were clipped.
    ASSERT_GT(all.bottom(), window.bottom() + 20) << "the sample list should overflow its mask";
    // Below the mask the ground shows, not a row.
    QRgb ground = up.pixel(int(window.x + 5), int(window.bottom() + 10));
    // Two points at the same height, near the left edge and in the middle, must show the same
    // colour.
    EXPECT_EQ(ground, up.pixel(int(window.x + window.width / 2), int(window.bottom() + 10)));
}
