// The home screen's first frame on the Qt backend, offscreen, at a phone's size: its texts and the
// banner's were shaped while the loading clip closed, so the frame only draws them.

#include "QtWorld.h"

#include "platform/qt/display/Painter.h"

#include <gtest/gtest.h>

TEST(HomePaint, TheFirstFrameAfterLoadingShapesNoText) {
    for (const QSize device : {QSize(1080, 1920), QSize(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << device.width() << "x" << device.height());
        scene::QtWorld w(device.width(), device.height()); // runs until the loading clip has gone
        ASSERT_FALSE(w.root->displayLoading);
        const std::size_t shaped = w.backend.textCache().size();
        EXPECT_GT(shaped, 0u);
        (void)pv::qt::renderStage(*w.rt, device);
        EXPECT_EQ(w.backend.textCache().size(), shaped);
    }
}
