// Pixel buffers handed back and reused: a buffer serves the next image of its size, the pool keeps
// only what it may, and a still picture made in a buffer full of old pixels is the very picture
// made on clear memory.

#include "QtTestSupport.h"
#include "QtPixels.h"

#include "platform/qt/display/PixelPool.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace pv;
using namespace pv::qt;
using namespace pv::qt::test;

namespace {

TEST(QtPixelPool, ALetGoBufferServesTheNextImageOfItsSize) {
    auto pool = std::make_shared<PixelPool>(1 << 20);
    const uchar* bits = nullptr;
    {
        QImage first = pool->image(QSize(100, 50));
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(first.bytesPerLine(), 400);
        bits = first.constBits();
        QImage copy = first; // the buffer goes back only once the last copy lets go
        first = QImage();
        EXPECT_EQ(pool->keptBytes(), 0u);
    }
    EXPECT_EQ(pool->keptBytes(), 100u * 50 * 4);
    QImage other = pool->image(QSize(60, 50)); // another size: its own buffer
    EXPECT_NE(other.constBits(), bits);
    EXPECT_EQ(pool->keptBytes(), 100u * 50 * 4);
    QImage again = pool->image(QSize(100, 50));
    EXPECT_EQ(again.constBits(), bits);
    EXPECT_EQ(pool->keptBytes(), 0u);
}

TEST(QtPixelPool, KeepsAtMostItsBytesTheOldestGoingFirst) {
    auto pool = std::make_shared<PixelPool>(3 * 40000);
    std::vector<QImage> images;
    std::vector<const uchar*> bits;
    for (int i = 0; i < 5; ++i) {
        images.push_back(pool->image(QSize(100, 100)));
        bits.push_back(images.back().constBits());
    }
    images.clear(); // let go in order: 0 first
    EXPECT_EQ(pool->keptBytes(), 3u * 40000);
    std::vector<QImage> reused;
    for (int i = 0; i < 3; ++i)
        reused.push_back(pool->image(QSize(100, 100)));
    for (const QImage& image : reused)
        EXPECT_TRUE(image.constBits() == bits[2] || image.constBits() == bits[3] || image.constBits() == bits[4])
            << "the newest three are kept";
    pool->setKeepBytes(0);
    reused.clear();
    EXPECT_EQ(pool->keptBytes(), 0u) << "nothing kept once the pool may keep nothing";
    pool->setKeepBytes(1 << 20);
    QImage big = pool->image(QSize(1000, 1000)); // larger than the pool may keep
    big = QImage();
    EXPECT_EQ(pool->keptBytes(), 0u);
}

TEST(QtPixelPool, AnImageOutlivesItsPoolAndImpossibleSizesAreNull) {
    QImage kept;
    {
        auto pool = std::make_shared<PixelPool>(1 << 20);
        kept = pool->image(QSize(64, 64));
        kept.fill(Qt::red);
        EXPECT_TRUE(pool->image(QSize(0, 10)).isNull());
        EXPECT_TRUE(pool->image(QSize(100000, 100000)).isNull()) << "over what an image can address";
    }
    EXPECT_EQ(kept.pixelColor(10, 10), QColor(Qt::red));
    kept = QImage(); // its buffer is freed, not handed to a pool that is gone
}

struct ReuseCase {
    const char* name;
    double scaleX, scaleY;
    Matrix matrix;
};

class QtStillReuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(QtStillReuse, APictureMadeOverOldPixelsIsThePictureMadeOnClearMemory) {
    const ReuseCase& c = GetParam();
    QtWorld w(1);
    w.backend.setDeviceScale(c.scaleX, c.scaleY);
    const double width = 630, height = 329;

    // A picture of the same size that fills every pixel with a loud colour, then goes.
    auto junkSource = Owned<Container>(new Container(w.rt));
    addRect(*junkSource, w.rt, {-10, -10, width + 20, height + 20}, 0xFF00FF);
    auto junk = std::dynamic_pointer_cast<QtStillPicture>(
        w.backend.stillPicture(std::move(junkSource), Matrix{}, width, height));
    ASSERT_NE(junk, nullptr);
    const uchar* junkBits = w.backend.stillPixels(*junk).constBits();
    EXPECT_EQ(w.backend.stillPixels(*junk).pixelColor(0, 0), QColor(0xFF, 0x00, 0xFF));
    junk.reset();
    ASSERT_GT(w.backend.pixelPool().keptBytes(), 0u);

    auto row = std::dynamic_pointer_cast<QtStillPicture>(
        w.backend.stillPicture(offerLikeRow(w.rt, "Arrowfield 9mm Luger 115gr"), c.matrix, width, height));
    const QImage& pixels = w.backend.stillPixels(*row);
    ASSERT_EQ(pixels.constBits(), junkBits) << "the let-go buffer is the one reused";

    auto reference = offerLikeRow(w.rt, "Arrowfield 9mm Luger 115gr");
    auto snap = w.backend.snapshot(*reference, c.matrix, width, height);
    const QImage& clear = dynamic_cast<QtPicture&>(*snap).image();
    EXPECT_EQ(differingPixels(pixels, clear), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, QtStillReuse,
    ::testing::Values(ReuseCase{"Unit", 1, 1, Matrix{}},
                      ReuseCase{"Phone", 1080 / 640.0, 1920 / 960.0, Matrix{1, 0, 0, 1, 0, 3}},
                      ReuseCase{"FractionalOffset", 1.5, 1.5, Matrix{1, 0, 0, 1, 0.37, 2.6}},
                      ReuseCase{"Tablet", 2.4, 2.4, Matrix{1, 0, 0, 1, 0, 3}}),
    [](const ::testing::TestParamInfo<ReuseCase>& info) { return std::string(info.param.name); });

} // namespace
